/*
 * Offers WavPack to JUCE as a format that reads but does not write: createReaderFor builds a
 * WavPackFileReader and hands it on only if it opened.
 */
#include "engine/WavPackFormat.h"

#include "engine/WavPackFileReader.h"

#include <memory>

namespace orvane
{

WavPackFormat::WavPackFormat() : juce::AudioFormat("WavPack", "wv")
{
}

WavPackFormat::~WavPackFormat() = default;

juce::Array<int> WavPackFormat::getPossibleSampleRates()
{
    return { 44100 };
}

juce::Array<int> WavPackFormat::getPossibleBitDepths()
{
    return { 16 };
}

bool WavPackFormat::canDoStereo()
{
    return true;
}

bool WavPackFormat::canDoMono()
{
    return false;
}

bool WavPackFormat::isCompressed()
{
    return true;
}

juce::AudioFormatReader* WavPackFormat::createReaderFor(juce::InputStream* sourceStream,
                                                        bool deleteStreamIfOpeningFails)
{
    auto reader = std::make_unique<WavPackFileReader>(sourceStream);
    if (reader->openedOk())
        return reader.release();
    // The reader took the stream when it was built and would delete it on leaving this method, so
    // its pointer must be cleared first.
    if (!deleteStreamIfOpeningFails)
        reader->input = nullptr; // the caller keeps its stream for the next format
    return nullptr;
}

// The output stream is not touched and stays the caller's.
juce::AudioFormatWriter* WavPackFormat::createWriterFor(juce::OutputStream*, double, unsigned int, int,
                                                        const juce::StringPairArray&, int)
{
    return nullptr;
}

} // namespace orvane
