#include "engine/SamplerFormats.h"

#include "engine/WavPackFormat.h"

namespace orvane
{

void registerSamplerFormats(juce::AudioFormatManager& manager)
{
    manager.registerFormat(new juce::WavAudioFormat(), true);
    manager.registerFormat(new juce::AiffAudioFormat(), false);
    manager.registerFormat(new WavPackFormat(), false);
}

} // namespace orvane
