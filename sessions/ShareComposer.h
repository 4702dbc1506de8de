#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace orvane
{

/** Shares a rendered song with an audio-sharing service and answers the shared track. This platform has no
    composer of its own: the one we make answers that sharing is not available here. */
class ShareComposer
{
public:
    static constexpr const char* notAvailableText = "Sharing is not available here";

    /** What the composer is filled with. */
    struct Track
    {
        juce::Image cover;
        juce::String title;
        juce::StringArray tags;
        juce::String description;
        int tempo = 0;
    };

    /** The shared track's identifier and the sharing user, or why nothing was shared. */
    struct Shared
    {
        bool succeeded = false;
        juce::String trackId;
        juce::String userName;
        juce::String error;
    };

    virtual ~ShareComposer() = default;
    virtual bool isAvailable() const = 0;
    virtual Shared share(const Track& track) = 0;

    /** The session's name, the machines' names followed by ours, a link and the whole tempo. */
    static Track trackFor(const juce::String& sessionName, const juce::StringArray& machineNames,
                          double tempo, const juce::Image& cover);
    /** The composer of this platform. */
    static std::unique_ptr<ShareComposer> platformComposer();
};

} // namespace orvane
