#pragma once

#include "engine/io/AudioOutput.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace orvane
{

/** One installed inter-app program the picker can connect: its description, icon and name, and the handle
    the registry makes an instance from (here the program's JACK client name). Main thread only. */
class RemoteAU
{
public:
    using Description = AudioOutput::ComponentDescription;

    /** The four kinds of program. */
    static constexpr std::uint32_t instrumentType = AudioOutput::fourCharCode("auri");
    static constexpr std::uint32_t generatorType = AudioOutput::fourCharCode("aurg");
    static constexpr std::uint32_t musicEffectType = AudioOutput::fourCharCode("aurm");
    static constexpr std::uint32_t effectType = AudioOutput::fourCharCode("aurx");

    /** The size of the icon, in points. */
    static constexpr int iconSize = 32;

    RemoteAU() = default;
    RemoteAU(const Description& description, const juce::String& component, double lastActiveTime,
             const juce::Image& image, const juce::String& name);

    /** An instrument comes before a generator: 1 (descending) when this is a generator and the other an
        instrument, -1 for the reverse, 0 otherwise. */
    int compare(const RemoteAU& other) const;

    bool matches(std::uint32_t type, std::uint32_t subtype, std::uint32_t manufacturer) const;

    double lastActive = 0.0;
    Description _desc;
    juce::Image _image;
    juce::String _name;
    juce::String _comp;
};

} // namespace orvane
