// ivs-audiofile: shows what the sampler's readers make of an audio file, or converts one to 16-bit WAV.
//
//   ivs-audiofile info FILE          format, rate, channels, bits, length, then the metadata as key=value
//   ivs-audiofile convert IN OUT.wav 16-bit WAV of IN's rate and channels; prints the tempo found
//
// Exit status: 0 done, 1 the file could not be read or written, 2 wrong usage.

#include "engine/AppleAudioFileReader.h"
#include "engine/AudioConverter.h"
#include "engine/SamplerFormats.h"

#include <cstdio>
#include <thread>

namespace
{

int usage()
{
    std::fputs("usage: ivs-audiofile info FILE\n       ivs-audiofile convert IN OUT.wav\n", stderr);
    return 2;
}

juce::File fileFromArgument(const char* argument)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argument));
}

int info(const juce::File& file)
{
    auto reader = orvane::createSamplerReader(file);
    if (reader == nullptr)
    {
        std::fprintf(stderr, "ivs-audiofile: no reader takes %s\n", file.getFullPathName().toRawUTF8());
        return 1;
    }
    std::printf("format: %s\n", reader->getFormatName().toRawUTF8());
    if (auto* system = dynamic_cast<orvane::AppleAudioFileReader*>(reader.get()))
        std::printf("decoded from: %s at %g Hz\n", system->getFileFormatName().toRawUTF8(),
                    system->getFileSampleRate());
    std::printf("sample rate: %g\n", reader->sampleRate);
    std::printf("channels: %u\n", reader->numChannels);
    std::printf("bits: %u%s\n", reader->bitsPerSample, reader->usesFloatingPointData ? " float" : "");
    std::printf("length: %lld frames\n", static_cast<long long>(reader->lengthInSamples));
    std::printf("metadata: %d\n", reader->metadataValues.size());
    const auto keys = reader->metadataValues.getAllKeys();
    const auto values = reader->metadataValues.getAllValues();
    for (int i = 0; i < keys.size(); ++i)
        std::printf("%s=%s\n", keys[i].toRawUTF8(), values[i].toRawUTF8());
    return 0;
}

int convert(const juce::File& in, const juce::File& out)
{
    // No message loop here: this thread plays the main thread and runs the converter's messages itself.
    platform::ManualMainThreadQueue mainThread;
    orvane::AudioConverter converter(in.getFullPathName(), out.getFullPathName(), mainThread);

    struct Reporter : orvane::AudioConverterDelegate
    {
        void audioConverterDone(orvane::AudioConverter&) override {}
        void audioConverterProgress(orvane::AudioConverter& c) override
        {
            std::fprintf(stderr, "\r%3d%%", static_cast<int>(c.getProgress() * 100.0f + 0.5f));
        }
    } reporter;
    converter.setDelegate(&reporter);
    converter.start();
    while (!converter.isDone())
    {
        mainThread.runPending();
        std::this_thread::yield();
    }
    converter.waitUntilDone();
    mainThread.runPending();
    std::fputs("\r", stderr);

    if (converter.hasFailed())
    {
        std::fprintf(stderr, "ivs-audiofile: could not convert %s to %s\n", in.getFullPathName().toRawUTF8(),
                     out.getFullPathName().toRawUTF8());
        return 1;
    }
    std::printf("frames: %lld\ntempo: %.1f\n", static_cast<long long>(converter.getFramesConverted()),
                static_cast<double>(converter.getTempo()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && juce::String(argv[1]) == "info")
        return info(fileFromArgument(argv[2]));
    if (argc == 4 && juce::String(argv[1]) == "convert")
        return convert(fileFromArgument(argv[2]), fileFromArgument(argv[3]));
    return usage();
}
