/*
 * Opens audio files through the registered formats first and falls back to the system reader when
 * none of them yields a reader.
 */
#include "engine/SamplerFormats.h"

#include "engine/AiffAudioFormat.h"
#include "engine/AppleAudioFileReader.h"
#include "engine/WavAudioFormat.h"
#include "engine/WavPackFormat.h"

namespace orvane
{

void registerSamplerFormats(juce::AudioFormatManager& manager)
{
    // The manager takes ownership of each format; true marks the default one.
    manager.registerFormat(new WavAudioFormat(), true);
    manager.registerFormat(new AiffAudioFormat(), false);
    manager.registerFormat(new WavPackFormat(), false);
}

std::unique_ptr<juce::AudioFormatReader> createSamplerReader(const juce::File& file, int systemReaderMode)
{
    juce::AudioFormatManager manager;
    registerSamplerFormats(manager);
    // The reader belongs to the caller, so it outlives this local manager.
    if (std::unique_ptr<juce::AudioFormatReader> reader{ manager.createReaderFor(file) })
        return reader;
    auto fallback = std::make_unique<AppleAudioFileReader>(file.getFullPathName(), systemReaderMode);
    if (!fallback->isOpen())
        return nullptr;
    return fallback;
}

} // namespace orvane
