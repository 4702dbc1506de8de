#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace orvane
{

/** Sets up a new format manager the way the sampler opens its files: WAV (the default), AIFF, then
    WavPack. Files none of them takes go to the system reader (AppleAudioFileReader). */
void registerSamplerFormats(juce::AudioFormatManager& manager);

/** Opens a file as the sampler does: the format its extension names, else the system reader in the given
    mode (AppleAudioFileReader). Null when nothing can read it. */
std::unique_ptr<juce::AudioFormatReader> createSamplerReader(const juce::File& file,
                                                             int systemReaderMode = 0);

} // namespace orvane
