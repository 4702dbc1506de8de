/*
 * Connects the AIFF reader and writer to JUCE's format interface. A reader is built first and then
 * asked whether its parse found a playable file, while a writer is built only once its arguments
 * have passed, because constructing it already writes a header.
 */
#include "engine/AiffAudioFormat.h"

#include "engine/AiffAudioFormatReader.h"
#include "engine/AiffAudioFormatWriter.h"

#include <memory>

namespace orvane
{

AiffAudioFormat::AiffAudioFormat() : juce::AudioFormat("AIFF file", juce::StringArray{ ".aiff", ".aif" })
{
}

juce::Array<int> AiffAudioFormat::getPossibleSampleRates()
{
    return { 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000 };
}

juce::Array<int> AiffAudioFormat::getPossibleBitDepths()
{
    return { 8, 16, 24 };
}

juce::AudioFormatReader* AiffAudioFormat::createReaderFor(juce::InputStream* sourceStream,
                                                          bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;
    auto reader = std::make_unique<AiffAudioFormatReader>(sourceStream);
    // Parsing ran in the constructor, so this only asks for the outcome.
    if (reader->isOpen())
        return reader.release();
    // The reader owns the stream by now and would take it down when the unique_ptr goes out of
    // scope; clearing input hands it back to the caller.
    if (!deleteStreamIfOpeningFails)
        reader->input = nullptr;
    return nullptr;
}

juce::AudioFormatWriter* AiffAudioFormat::createWriterFor(juce::OutputStream* streamToWriteTo,
                                                          double sampleRateToUse,
                                                          unsigned int numberOfChannels, int bitsPerSample,
                                                          const juce::StringPairArray& metadataValues,
                                                          int qualityOptionIndex)
{
    juce::ignoreUnused(qualityOptionIndex);
    // Refused before a writer exists, since its constructor takes over the stream.
    if (streamToWriteTo == nullptr || (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 24))
        return nullptr;
    return new AiffAudioFormatWriter(streamToWriteTo, sampleRateToUse, numberOfChannels,
                                     static_cast<unsigned int>(bitsPerSample), metadataValues);
}

} // namespace orvane
