#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace orvane
{

/** WavPack files (".wv"), read only. A stream the library does not open gives no reader, so a format
    manager goes on to its next format. */
class WavPackFormat : public juce::AudioFormat
{
public:
    WavPackFormat();
    ~WavPackFormat() override;

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override;
    bool canDoMono() override;
    bool isCompressed() override;

    juce::AudioFormatReader* createReaderFor(juce::InputStream* sourceStream,
                                             bool deleteStreamIfOpeningFails) override;
    juce::AudioFormatWriter* createWriterFor(juce::OutputStream* streamToWriteTo, double sampleRateToUse,
                                             unsigned int numberOfChannels, int bitsPerSample,
                                             const juce::StringPairArray& metadataValues,
                                             int qualityOptionIndex) override;
};

} // namespace orvane
