#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace orvane
{

/** The AIFF format: reads AIFF and AIFC files (AiffAudioFormatReader) and writes AIFF files
    (AiffAudioFormatWriter), carrying their metadata chunks as keys of the metadata map. */
class AiffAudioFormat : public juce::AudioFormat
{
public:
    AiffAudioFormat();

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }

    /** A reader when the stream holds a readable AIFF or AIFC file, else null; the stream is then deleted
        only when deleteStreamIfOpeningFails is set. */
    juce::AudioFormatReader* createReaderFor(juce::InputStream* sourceStream,
                                             bool deleteStreamIfOpeningFails) override;

    /** A writer that has written its header, or null (the stream left to the caller) for a missing stream
        or a bit depth other than 8, 16 or 24. The quality index is not used. */
    juce::AudioFormatWriter* createWriterFor(juce::OutputStream* streamToWriteTo, double sampleRateToUse,
                                             unsigned int numberOfChannels, int bitsPerSample,
                                             const juce::StringPairArray& metadataValues,
                                             int qualityOptionIndex) override;
    using juce::AudioFormat::createWriterFor;
};

} // namespace orvane
