#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace orvane
{

/** Sets up a new format manager the way the sampler opens its files: WAV (the default), AIFF, then
    WavPack. Files none of them takes go to the system reader (AppleAudioFileReader). */
void registerSamplerFormats(juce::AudioFormatManager& manager);

} // namespace orvane
