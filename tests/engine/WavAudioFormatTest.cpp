/*
 * Checks a WAV writer and reader against exact bytes and against hand-built files. The header
 * tests read fields at fixed offsets, the round-trip and rounding tests write samples and then
 * read them back or pick them out of the bytes, and the failure tests swap in a stream that
 * refuses writes or seeks. The reading tests assemble RIFF and RF64 chunks as strings, so that
 * lengths, chunk order and format fields can be bent one at a time. Where a test makes its own
 * writer, the inner scope must end before the memory block is examined, because destroying the
 * writer finishes the file and releases the stream that fills the block. The offset 104, where
 * samples start in files from this writer, runs through the whole suite.
 */
#include "WavTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace orvane
{
namespace
{

using namespace wavtest;

// Gives seeded pseudo-random values rather than a rising sequence, so a failing run can be
// repeated with the same data. It needs at least 2 frames, because the first two entries are
// overwritten by index.
std::vector<int> ramp(int frames, int seed)
{
    std::vector<int> values;
    juce::Random random(seed);
    for (int i = 0; i < frames; ++i)
        values.push_back(random.nextInt());
    // The two extremes are forced in because random values would hardly ever hit them, and they
    // are where rounding to a smaller depth could wrap round to the opposite sign.
    values[0] = std::numeric_limits<int>::min();
    values[1] = std::numeric_limits<int>::max();
    return values;
}

//==============================================================================
TEST(WavHeader, AnEmptyMapGivesThe104ByteHeaderWithTheSamplesRightAfterIt)
{
    // Samples are full-range 32-bit values, so 16-bit output keeps the upper half: 0x10000 becomes
    // 1 and -0x10000 becomes 0xffff. Three frames of two channels at 2 bytes each make the 12 data
    // bytes.
    const auto file = writeWav(2, 16, { { 0x10000, 0x20000, 0x30000 }, { -0x10000, -0x20000, -0x30000 } });
    ASSERT_EQ(file.getSize(), 104u + 12u);

    EXPECT_EQ(text(file, 0, 4), "RIFF");
    // The RIFF size leaves out its own 8-byte id and length, so a 116-byte file states 108.
    EXPECT_EQ(u32(file, 4), 104u - 8u + 12u);
    EXPECT_EQ(text(file, 8, 4), "WAVE");
    EXPECT_EQ(text(file, 12, 4), "JUNK");
    // The filler body ends at 12 + 8 + 52 = 72, where the format chunk starts. That chunk takes 8
    // + 16 bytes, which puts the data chunk at 96 and the samples at 104.
    EXPECT_EQ(u32(file, 16), 52u);
    EXPECT_EQ(text(file, 20, 52), std::string(52, '\0'));
    EXPECT_EQ(text(file, 72, 4), "fmt ");
    EXPECT_EQ(u32(file, 76), 16u);
    EXPECT_EQ(u16(file, 80), 1u);      // integer PCM
    EXPECT_EQ(u16(file, 82), 2u);      // channels
    EXPECT_EQ(u32(file, 84), 44100u);  // rate
    EXPECT_EQ(u32(file, 88), 176400u); // bytes per second
    EXPECT_EQ(u16(file, 92), 4u);      // block alignment
    EXPECT_EQ(u16(file, 94), 16u);     // bits
    EXPECT_EQ(text(file, 96, 4), "data");
    EXPECT_EQ(u32(file, 100), 12u);
    // Samples are interleaved in 4-byte frames: 104 is left of frame 0, 106 is right of frame 0,
    // and 112 is left of frame 2.
    EXPECT_EQ(u16(file, 104), 1u);
    EXPECT_EQ(u16(file, 106), 0xffffu);
    EXPECT_EQ(u16(file, 112), 3u);
}

// The filler shrinks by as much as the format chunk grows: 52 + 16 and 28 + 40 are both 68. That
// sum is what keeps the data chunk at offset 96 whichever format is written.
TEST(WavHeader, ThirtyTwoBitFilesAreFloatAndMoreThanTwoChannelsAreExtensibleInTheSameRoom)
{
    struct Case
    {
        unsigned int channels;
        int bits;
        uint16_t tag;
        uint32_t formatLength;
        uint32_t junkLength;
    };
    for (const auto& c : { Case{ 1, 32, 3, 16, 52 }, Case{ 2, 8, 1, 16, 52 }, Case{ 3, 24, 0xfffe, 40, 28 },
                           Case{ 6, 32, 0xfffe, 40, 28 } })
    {
        SCOPED_TRACE(::testing::Message() << c.channels << " channels, " << c.bits << " bits");
        const auto file = writeWav(c.channels, c.bits, {});
        ASSERT_EQ(file.getSize(), 104u);
        EXPECT_EQ(u32(file, 16), c.junkLength);
        // Skips the 12-byte RIFF header, the 8-byte filler header and the filler itself, giving 72
        // for the plain format and 48 for the extensible one.
        const size_t format = 20 + c.junkLength;
        EXPECT_EQ(text(file, format, 4), "fmt ");
        EXPECT_EQ(u32(file, format + 4), c.formatLength);
        EXPECT_EQ(u16(file, format + 8), c.tag);
        EXPECT_EQ(text(file, 96, 4), "data");
    }
}

TEST(WavHeader, TheChannelMaskFollowsTheChannelCount)
{
    // The reader reports the mask as decimal text. Up to 8 channels the mask has one bit set per
    // channel, for example 51 is binary 110011 for 4 channels; for 9 channels it is 0, which
    // assigns no speakers. The list starts at 3 because smaller counts get the plain format, which
    // has no mask field.
    const std::pair<unsigned int, const char*> masks[] = { { 3, "7" },  { 4, "51" },   { 5, "55" },
                                                           { 6, "63" }, { 7, "1591" }, { 8, "1599" },
                                                           { 9, "0" } };
    for (const auto& [channels, mask] : masks)
    {
        const auto reader = openWav(writeWav(channels, 16, {}));
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->metadataValues["ChannelMask"], mask) << channels;
        EXPECT_EQ(reader->metadataValues["MetaDataSource"], "WAV");
    }
}

TEST(WavHeader, PastFourGigabytesOfSamplesTheHeaderTurnsRf64WithTheDataAtTheSameOffset)
{
    // This is 2^30 + 1 frames of 4 bytes, so 2^32 + 4 bytes of samples, just more than a 32-bit
    // length can hold. Only the header is built, so no such amount of audio is needed.
    const juce::uint64 frames = (juce::uint64(1) << 32) / 4 + 1;
    const auto header = WavAudioFormatWriter::createHeader({}, 44100.0, 2, 16, frames, frames * 4);
    ASSERT_EQ(header.getSize(), 104u);
    EXPECT_EQ(text(header, 0, 4), "RF64");
    // The 32-bit sizes here and at offset 100 are filled with ones to say that the real values are
    // in the ds64 chunk.
    EXPECT_EQ(u32(header, 4), 0xffffffffu);
    EXPECT_EQ(text(header, 12, 4), "ds64");
    EXPECT_EQ(u32(header, 16), 28u);
    // The ds64 body starts at 20 with the 64-bit RIFF size, followed at 28 by the 64-bit data
    // size. The RIFF size is the 104-byte header less 8, plus the samples.
    const auto riffSize = juce::ByteOrder::littleEndianInt64(static_cast<const char*>(header.getData()) + 20);
    EXPECT_EQ(riffSize, 96u + frames * 4);
    EXPECT_EQ(juce::ByteOrder::littleEndianInt64(static_cast<const char*>(header.getData()) + 28),
              frames * 4);
    // The 28-byte ds64 body ends at 48. The format chunk is extensible here even for 16-bit
    // stereo, and 28 + 40 again makes the 68 bytes that keep the data chunk at 96.
    EXPECT_EQ(text(header, 48, 4), "fmt ");
    EXPECT_EQ(u32(header, 52), 40u);
    EXPECT_EQ(u16(header, 56), 0xfffeu);
    EXPECT_EQ(text(header, 96, 4), "data");
    EXPECT_EQ(u32(header, 100), 0xffffffffu);

    const auto below = WavAudioFormatWriter::createHeader({}, 44100.0, 2, 16, frames - 2, frames * 4 - 8);
    EXPECT_EQ(text(below, 0, 4), "RIFF");
}

//==============================================================================
TEST(WavRoundTrip, EveryDepthAndChannelCountReadsBackWhatItKeeps)
{
    for (const int bits : { 8, 16, 24, 32 })
        for (const unsigned int channels : { 1u, 2u, 3u })
        {
            SCOPED_TRACE(::testing::Message() << channels << " channels, " << bits << " bits");
            std::vector<std::vector<int>> written;
            // Each channel gets its own seed, so swapped or duplicated channels would show up as
            // mismatches.
            for (unsigned int c = 0; c < channels; ++c)
                written.push_back(ramp(3001, int(c) + bits)); // several conversion pieces and an odd count

            const auto reader = openWav(writeWav(channels, bits, written));
            ASSERT_NE(reader, nullptr);
            EXPECT_EQ(reader->numChannels, channels);
            EXPECT_EQ(reader->bitsPerSample, unsigned(bits));
            EXPECT_EQ(reader->sampleRate, 44100.0);
            EXPECT_EQ(reader->usesFloatingPointData, bits == 32);
            // At 8 bits in mono the data is 3001 bytes plus a pad byte. A length of 3002 would
            // mean that the pad had been counted as a frame.
            ASSERT_EQ(reader->lengthInSamples, 3001);

            const auto read = readAll(*reader);
            // ASSERT stops at the first bad sample; otherwise one wrong conversion could report
            // thousands of failures.
            for (unsigned int c = 0; c < channels; ++c)
                for (size_t i = 0; i < written[c].size(); ++i)
                    ASSERT_EQ(read[c][i], keptBits(written[c][i], bits)) << "channel " << c << " frame " << i;
        }
}

TEST(WavRoundTrip, FloatBuffersKeepTheirValuesAndIntegerFilesScaleByFullRange)
{
    juce::AudioBuffer<float> buffer(2, 4);
    // The value 2.0 lies outside full scale on purpose: a float file must carry it unchanged,
    // while a 16-bit file has to limit it.
    const float values[] = { 0.0f, 0.5f, -1.0f, 2.0f };
    for (int i = 0; i < 4; ++i)
    {
        buffer.setSample(0, i, values[i]);
        buffer.setSample(1, i, -values[i]);
    }

    for (const int bits : { 16, 32 })
    {
        // The block is declared outside the scope because the writer owns the stream, and the
        // stream fits the block to its final size only when it is destroyed with the writer.
        juce::MemoryBlock file;
        {
            WavAudioFormat format;
            std::unique_ptr<juce::AudioFormatWriter> writer(
                format.createWriterFor(new juce::MemoryOutputStream(file, false), 44100.0, 2, bits, {}, 0));
            ASSERT_TRUE(writer->writeFromAudioSampleBuffer(buffer, 0, 4));
        }
        const auto reader = openWav(file);
        ASSERT_NE(reader, nullptr);
        juce::AudioBuffer<float> back(2, 4);
        reader->read(&back, 0, 4, 0, true, true);
        if (bits == 32)
        {
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(back.getSample(0, i), values[i]);
        }
        else
        {
            // The top 16 bits of the value scaled by 2147483647, limited to full scale.
            EXPECT_EQ(u16(file, 104 + 4), 0x4000u);
            // With 4 bytes per frame, +8 is left of frame 2 (-1.0), +12 is left of frame 3 (2.0,
            // limited to the top) and +14 is its right channel (-2.0, limited to the bottom).
            EXPECT_EQ(u16(file, 104 + 8), 0x8000u);
            EXPECT_EQ(u16(file, 104 + 12), 0x7fffu);
            EXPECT_EQ(u16(file, 104 + 14), 0x8000u);
        }
    }
}

TEST(WavRounding, IntegerDepthsKeepTheNearestStepAndFullScaleStaysInRange)
{
    struct Case
    {
        int bits;
        int value;
        int step;
    };
    // Ties go upward: at 16 bits a step is 0x10000, so 0x18000 (1.5 steps) gives 2, while -0x8000
    // (-0.5) gives 0 and -0x18000 (-1.5) gives -1. The -1 case separates rounding from a bare
    // right shift, which would give -1. The 0x7fffffff cases must stop at the top step, since
    // rounding them up would overflow.
    const Case cases[] = {
        { 16, 0x00017fff, 1 },
        { 16, 0x00018000, 2 },
        { 16, -1, 0 },
        { 16, -0x8000, 0 },
        { 16, -0x8001, -1 },
        { 16, -0x18000, -1 },
        { 16, 0x7fffffff, 0x7fff },
        { 16, INT32_MIN, -0x8000 },
        { 24, 0x7f, 0 },
        { 24, 0x80, 1 },
        { 24, -0x81, -1 },
        { 24, 0x7fffffff, 0x7fffff },
        { 8, 0x007fffff, 0 },
        { 8, 0x00800000, 1 },
        { 8, -0x00800001, -1 },
        { 8, 0x7fffffff, 0x7f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.bits << " bits, value " << c.value);
        const auto file = writeWav(1, c.bits, { { c.value } });
        const int bytes = c.bits / 8;
        int step = 0;
        // 8-bit WAV samples are unsigned with 128 as zero, so the offset is taken off. Wider
        // samples are little-endian, so the loop runs from the last byte down to the first to
        // build the number.
        if (c.bits == 8)
            step = int(uint8_t(static_cast<const char*>(file.getData())[104])) - 128;
        else
            for (int b = bytes - 1; b >= 0; --b)
                step = step * 256 + int(uint8_t(static_cast<const char*>(file.getData())[104 + b]));
        // Turns the unsigned number into a signed one: at 16 bits 0xffff is 65535, which is at
        // least 32768, so 65536 is subtracted and -1 remains.
        if (c.bits > 8 && step >= (1 << (c.bits - 1)))
            step -= 1 << c.bits;
        EXPECT_EQ(step, c.step);
    }
}

TEST(WavRounding, AQuietTailBelowHalfAStepWritesSilenceWithoutAnOffset)
{
    // A tail at -100 dBFS, under half a 16-bit step: nothing of it may stay, least of all a negative DC.
    constexpr int frames = 4410;
    juce::AudioBuffer<float> buffer(1, frames);
    // The peak of 0.00001 is about 0.33 of a 16-bit step (1/32768). Rounding down instead of to
    // the nearest step would turn each negative half-wave into -1, which is the offset this test
    // rules out.
    for (int i = 0; i < frames; ++i)
        buffer.setSample(0, i, 1.0e-5f * std::sin(0.0627f * float(i)));
    juce::MemoryBlock file;
    {
        WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            format.createWriterFor(new juce::MemoryOutputStream(file, false), 44100.0, 1, 16, {}, 0));
        ASSERT_TRUE(writer->writeFromAudioSampleBuffer(buffer, 0, frames));
    }
    int nonZero = 0;
    for (int i = 0; i < frames; ++i)
        nonZero += u16(file, 104 + size_t(2 * i)) != 0 ? 1 : 0;
    EXPECT_EQ(nonZero, 0);
}

TEST(WavRoundTrip, ANullChannelPointerSilencesThatChannelAndEveryLaterOne)
{
    for (const int bits : { 8, 16 })
    {
        // Only the top bits of 0x40000000 are set, so the value survives both 8 and 16 bits
        // unchanged and can be compared exactly after the round trip.
        const std::vector<int> loud(5, 0x40000000);
        juce::MemoryBlock file;
        {
            WavAudioFormat format;
            std::unique_ptr<juce::AudioFormatWriter> writer(
                format.createWriterFor(new juce::MemoryOutputStream(file, false), 44100.0, 3, bits, {}, 0));
            // The third pointer is valid but comes after a null, and the channel must still be
            // silent: the first null ends the list. At 8 bits silence is stored as 128, not as a
            // zero byte, so both depths are tried.
            const int* channels[] = { loud.data(), nullptr, loud.data(), nullptr };
            ASSERT_TRUE(writer->write(channels, 5));
        }
        const auto reader = openWav(file);
        ASSERT_NE(reader, nullptr);
        const auto read = readAll(*reader);
        EXPECT_EQ(read[0], loud);
        EXPECT_EQ(read[1], std::vector<int>(5, 0)) << bits;
        EXPECT_EQ(read[2], std::vector<int>(5, 0)) << bits;
    }
}

// The data length stays at the true 3 bytes so that a reader does not take the pad for a sample,
// whereas the RIFF size counts it: 108 - 8 = 100.
TEST(WavRoundTrip, AnOddDataLengthIsPaddedAndTheSizesCountThePad)
{
    const auto file = writeWav(1, 8, { { 0x01000000, 0x02000000, 0x03000000 } });
    ASSERT_EQ(file.getSize(), 104u + 4u);
    EXPECT_EQ(u32(file, 100), 3u);
    EXPECT_EQ(u32(file, 4), file.getSize() - 8);
    // The bytes are 128 plus 1, 2 and 3. The explicit length of 4 is needed for the closing zero,
    // the pad, to be part of the comparison.
    EXPECT_EQ(text(file, 104, 4), std::string("\x81\x82\x83\0", 4));
}

//==============================================================================
/** A stream that takes bytes up to a limit and refuses the write that would pass it; it can also refuse
    to seek. */
class LimitedStream : public juce::OutputStream
{
public:
    // The target is held by reference and must outlive the stream.
    LimitedStream(juce::MemoryBlock& target, size_t limitBytes, bool canSeek = true)
        : inner(target, false), limit(limitBytes), seekable(canSeek)
    {
    }

    void flush() override { inner.flush(); }
    bool setPosition(juce::int64 position) override { return seekable && inner.setPosition(position); }
    juce::int64 getPosition() override { return inner.getPosition(); }
    // Refuses as a whole: a write that does not fit leaves no partial bytes. The check uses the
    // current position rather than the total written, so after a seek back to the start a header
    // can still be rewritten when the stream is nearly full.
    bool write(const void* data, size_t size) override
    {
        if (size_t(inner.getPosition()) + size > limit)
            return false;
        return inner.write(data, size);
    }

private:
    juce::MemoryOutputStream inner;
    size_t limit;
    bool seekable;
};

// The limit of 109 bytes holds the header, the first 3 samples and 2 spare bytes. The second write
// would reach 111 and is refused. The third would end at 108 and fit, so its refusal shows that
// the writer remembers the failure instead of asking the stream again. The pad byte needs one of
// the spare bytes.
TEST(WavWriteFailure, ARefusedWriteLeavesACompleteFileOfWhatWasWrittenAndRefusesLaterWrites)
{
    juce::MemoryBlock file;
    {
        WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            format.createWriterFor(new LimitedStream(file, 104 + 3 + 2), 44100.0, 1, 8, {}, 0));
        const std::vector<int> first{ 0x11000000, 0x22000000, 0x33000000 };
        const std::vector<int> second(4, 0x44000000);
        const int* firstChannels[] = { first.data(), nullptr };
        const int* secondChannels[] = { second.data(), nullptr };
        EXPECT_TRUE(writer->write(firstChannels, 3));
        EXPECT_FALSE(writer->write(secondChannels, 4)); // past the disk's end
        EXPECT_FALSE(writer->write(firstChannels, 1));  // refused from then on, though it would fit
    }
    // The header was rewritten at the failure and again at the end: the pad byte never lands on a sample.
    ASSERT_EQ(file.getSize(), 104u + 4u);
    EXPECT_EQ(u32(file, 100), 3u);
    EXPECT_EQ(text(file, 104, 4), std::string("\x91\xa2\xb3\0", 4));
    const auto reader = openWav(file);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->lengthInSamples, 3);
}

// The 1 MiB limit is never reached here, so only the refused seek matters.
TEST(WavWriteFailure, AStreamThatCannotSeekBackKeepsTheFirstHeader)
{
    juce::MemoryBlock file;
    {
        WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            format.createWriterFor(new LimitedStream(file, 1 << 20, false), 44100.0, 2, 16, {}, 0));
        const std::vector<int> samples(8, 0x7fff0000);
        const int* channels[] = { samples.data(), samples.data(), nullptr };
        EXPECT_TRUE(writer->write(channels, 8));
    }
    // The size is exactly the header plus 8 frames of 4 bytes, so no second header was appended
    // after the samples when the seek failed. The data length still holds the 0 written at the
    // start.
    ASSERT_EQ(file.getSize(), 104u + 32u);
    EXPECT_EQ(u32(file, 100), 0u);
    EXPECT_EQ(u16(file, 104), 0x7fffu);
}

TEST(WavFormat, WritersAreMadeOnlyForTheFourDepthsAndLeaveTheStreamToTheCallerOtherwise)
{
    WavAudioFormat format;
    EXPECT_EQ(format.getFormatName(), "WAV file");
    EXPECT_TRUE(format.canHandleFile(juce::File("/tmp/a.bwf")));
    EXPECT_TRUE(format.canHandleFile(juce::File("/tmp/a.WAV")));
    for (const int bits : { 0, 4, 12, 20, 64 })
    {
        // The stream lives on the stack, so a format that deleted it when refusing would crash
        // here. It must also be left empty, with no header begun before the depth is checked.
        juce::MemoryOutputStream stream;
        EXPECT_EQ(format.createWriterFor(&stream, 44100.0, 2, bits, {}, 0), nullptr) << bits;
        EXPECT_EQ(stream.getDataSize(), 0u);
    }
    // Any rate is written as given.
    const auto file = writeWav(1, 16, {}, {}, 12345.0);
    EXPECT_EQ(u32(file, 84), 12345u);
}

//==============================================================================
TEST(WavReading, AnOddLengthChunkBeforeTheDataIsSkippedWithItsPad)
{
    // The 3-byte body is followed by a pad byte. A scan that moved on by 3 instead of 4 would read
    // the next chunk id one byte early and miss the data chunk.
    const auto file = riff(chunk("fmt ", formatBody(1, 1, 8000, 16)) + chunk("abcd", "xyz") +
                           chunk("data", le16(0x1234) + le16(0x8000)));
    const auto reader = openWav(block(file));
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->lengthInSamples, 2);
    const auto read = readAll(*reader);
    EXPECT_EQ(read[0][0], 0x12340000);
    EXPECT_EQ(read[0][1], int(0x80000000));
}

TEST(WavReading, AFileEndingInsideItsDataReadsTheMissingFramesAsSilence)
{
    const auto full =
        riff(chunk("fmt ", formatBody(1, 1, 8000, 16)) + chunk("data", le16(0x1111) + le16(0x2222)));
    // Drops the last sample but leaves the data chunk claiming 4 bytes. That claim passes the true
    // end yet is smaller than the 46-byte file, so the stated length is kept, unlike a claim
    // larger than the whole file, which reads as empty.
    const auto cut = full.substr(0, full.size() - 2);
    const auto reader = openWav(block(cut));
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->lengthInSamples, 2);
    const auto read = readAll(*reader);
    EXPECT_EQ(read[0][0], 0x11110000);
    EXPECT_EQ(read[0][1], 0);

    // The 16-bit read says how many frames it found and leaves no stale frame behind them.
    int16_t frames[2] = { 0x5555, 0x5555 };
    EXPECT_EQ(reader->readInterleavedInt16(frames, 2, 0), 1);
    EXPECT_EQ(frames[0], 0x1111);
    EXPECT_EQ(frames[1], 0);
}

TEST(WavReading, AnRf64FileTakesItsDataLengthFromDs64AndReadsChunksAfterTheData)
{
    const std::string samples = le16(0x0102) + le16(0x0304) + le16(0x0506);
    // The RIFF size and sample count are left at 0, so the length of 3 can only come from the
    // second field, the 6 data bytes. Three 64-bit fields and a 32-bit table count make the 28
    // bytes.
    const std::string ds64 = le64(0) + le64(samples.size()) + le64(0) + le32(0);
    const std::string after = chunk("Trkn", "info"); // proves the scan went on past the samples
    const std::string body = "WAVE" + chunk("ds64", ds64) + chunk("fmt ", formatBody(1, 1, 8000, 16)) +
                             "data" + le32(0xffffffff) + samples + after;
    const auto file = "RF64" + le32(0xffffffff) + body;

    const auto reader = openWav(block(file));
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->isRF64);
    ASSERT_EQ(reader->lengthInSamples, 3);
    EXPECT_EQ(readAll(*reader)[0][2], 0x05060000);
}

TEST(WavReading, Rf64DataLengthsPastTheWholeFileReadAsEmpty)
{
    const std::string samples = le16(1) + le16(2);
    // INT64_MAX is odd, so adding its pad byte alone would overflow a signed 64-bit number.
    // INT64_MAX - 1 is even but overflows once the data offset is added. 2^62 overflows in neither
    // sum and has to be caught by comparing it with the file size.
    for (const uint64_t claimed : { uint64_t(INT64_MAX), uint64_t(INT64_MAX) - 1, uint64_t(1) << 62 })
    {
        SCOPED_TRACE(claimed);
        const std::string ds64 = le64(0) + le64(claimed) + le64(0) + le32(0);
        const auto file = "RF64" + le32(0xffffffff) + "WAVE" + chunk("ds64", ds64) +
                          chunk("fmt ", formatBody(1, 1, 8000, 16)) + "data" + le32(0xffffffff) + samples;
        const auto reader = openWav(block(file));
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->lengthInSamples, 0);
    }
}

// When the data chunk is met the frame size is not known yet, so its 8 bytes can become 2 frames
// only after the format chunk gives 4 bytes per frame.
TEST(WavReading, AFormatChunkAfterTheDataStillGivesTheLength)
{
    const std::string samples = le16(0x0102) + le16(0x0304) + le16(0x0506) + le16(0x0708);
    const auto reader =
        openWav(block(riff(chunk("data", samples) + chunk("fmt ", formatBody(1, 2, 8000, 16)))));
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->lengthInSamples, 2);
    const auto read = readAll(*reader);
    EXPECT_EQ(read[0][1], 0x05060000);
    EXPECT_EQ(read[1][1], 0x07080000);
}

TEST(WavReading, ChunkLengthsPastTheEndReadAsEmptyAndAnUnknownEmptyChunkEndsTheScan)
{
    // The data chunk claims more than the whole file: it is taken as empty.
    const auto tooLong = riff(chunk("fmt ", formatBody(1, 1, 8000, 16)) + "data" + le32(1000) + le16(7));
    const auto reader = openWav(block(tooLong));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->lengthInSamples, 0);

    // An unknown chunk of length 0 stops the scan before the data chunk after it.
    const auto stopped = riff(chunk("fmt ", formatBody(1, 1, 8000, 16)) + chunk("zero", "") +
                              chunk("data", le16(1) + le16(2)));
    const auto stoppedReader = openWav(block(stopped));
    ASSERT_NE(stoppedReader, nullptr);
    // The format was read before the scan stopped, which is why there is a reader at all, with no
    // samples.
    EXPECT_EQ(stoppedReader->lengthInSamples, 0);
}

//==============================================================================
/** A long file that is mostly zeros, held as its first bytes; it remembers the largest read asked of it. */
class SparseInputStream : public juce::InputStream
{
public:
    SparseInputStream(std::string start, juce::int64 totalLength) : head(std::move(start)), total(totalLength)
    {
    }

    juce::int64 getTotalLength() override { return total; }
    bool isExhausted() override { return position >= total; }
    juce::int64 getPosition() override { return position; }
    // A target outside the file is moved to the nearest end and still reported as success.
    bool setPosition(juce::int64 newPosition) override
    {
        position = juce::jlimit<juce::int64>(0, total, newPosition);
        return true;
    }
    int read(void* destination, int bytes) override
    {
        // Records the size asked for before it is cut to what remains, so an oversized request is
        // noticed even near the end of the file.
        largestRead = std::max(largestRead, bytes);
        const auto n = int(std::min<juce::int64>(std::max(bytes, 0), total - position));
        auto* out = static_cast<char*>(destination);
        // Past the stored head the bytes are made up as zeros, which lets a 6 GB file exist
        // without the memory for it.
        for (int i = 0; i < n; ++i, ++position)
            out[i] = position < juce::int64(head.size()) ? head[size_t(position)] : '\0';
        return n;
    }

    int largestRead = 0;

private:
    std::string head;
    juce::int64 total;
    juce::int64 position = 0;
};

// Because the file is longer than the claimed chunk, comparing the claim with the file size would
// not reject it. The reader has to limit each read by itself.
TEST(WavReading, ClaimedChunkLengthsDoNotDecideHowMuchIsReadAtOnce)
{
    // A 6 GB file whose format chunk claims 1.5 GB.
    const auto format = formatBody(1, 2, 44100, 16);
    const auto start = "RIFF" + le32(0xffffffff) + "WAVE" + "fmt " + le32(0x60000000) + format;
    auto* stream = new SparseInputStream(start, juce::int64(6) << 30);
    // The reader owns the stream, so the raw pointer stays usable only while the reader is alive.
    WavAudioFormatReader reader(stream);
    EXPECT_EQ(reader.numChannels, 2u);
    EXPECT_EQ(reader.bitsPerSample, 16u);
    EXPECT_LE(stream->largestRead, 64);
}

struct RefusedFile
{
    const char* name;
    std::string bytes;
};

std::vector<RefusedFile> refusedFiles()
{
    // Valid-looking samples go into nearly all the cases, so that a refusal comes from the fault
    // in the entry's name and not from missing data.
    const auto data = chunk("data", std::string(64, '\1'));
    const auto pcmGuid = le32(1) + le16(0) + le16(0x10) + std::string("\x80\x00\x00\xaa\x00\x38\x9b\x71", 8);
    // The 16 basic bytes are followed by the extension size 22, the valid bits, the channel mask
    // and the 16-byte sub-format, 40 in all.
    const auto extensible = [&](uint32_t channels, const std::string& guid)
    { return formatBody(0xfffe, channels, 8000, 16) + le16(22) + le16(16) + le32(4) + guid; };
    // Several entries sit one step past a limit: 1441 channels of 4 bytes are 5764 bytes where
    // 5760 still fit, the short ds64 has 27 of its 28 bytes, and the short extensible chunk loses
    // the last 2 of its 40.
    return {
        { "not RIFF", "RIFX" + le32(4) + "WAVE" + chunk("fmt ", formatBody(1, 1, 8000, 16)) + data },
        { "not WAVE", "RIFF" + le32(4) + "AVI " + chunk("fmt ", formatBody(1, 1, 8000, 16)) + data },
        { "empty", "" },
        { "no format chunk", riff(data) },
        { "rate 0", riff(chunk("fmt ", formatBody(1, 2, 0, 16)) + data) },
        { "channels 0", riff(chunk("fmt ", formatBody(1, 0, 8000, 16)) + data) },
        { "rate 0 with a wide depth", riff(chunk("fmt ", formatBody(1, 2, 0, 80)) + data) },
        { "channels 0 with a wide depth", riff(chunk("fmt ", formatBody(1, 0, 8000, 80)) + data) },
        { "frame wider than a conversion piece", riff(chunk("fmt ", formatBody(1, 1441, 8000, 32)) + data) },
        { "unknown tag", riff(chunk("fmt ", formatBody(2, 1, 8000, 16)) + data) },
        { "12-bit samples", riff(chunk("fmt ", formatBody(1, 1, 8000, 12)) + data) },
        { "16-bit floats", riff(chunk("fmt ", formatBody(3, 1, 8000, 16)) + data) },
        { "64-bit floats", riff(chunk("fmt ", formatBody(3, 1, 8000, 64)) + data) },
        { "short extensible chunk", riff(chunk("fmt ", extensible(1, pcmGuid).substr(0, 38)) + data) },
        { "unknown sub-format", riff(chunk("fmt ", extensible(1, std::string(16, '\7'))) + data) },
        { "short ds64", "RF64" + le32(0xffffffff) + "WAVE" + chunk("ds64", std::string(27, '\0')) +
                            chunk("fmt ", formatBody(1, 1, 8000, 16)) + data },
    };
}

TEST(WavReading, FilesWithoutAUsableFormatAreRefusedAndTheStreamIsLeftWhenAsked)
{
    WavAudioFormat format;
    for (const auto& file : refusedFiles())
    {
        SCOPED_TRACE(file.name);
        auto* kept = new juce::MemoryInputStream(file.bytes.data(), file.bytes.size(), true);
        EXPECT_EQ(format.createReaderFor(kept, false), nullptr);
        delete kept; // still ours: the sanitizer sees a double free if the format deleted it

        // With the flag set the format has to delete the stream even though it refuses the file;
        // nothing here frees it otherwise.
        EXPECT_EQ(format.createReaderFor(
                      new juce::MemoryInputStream(file.bytes.data(), file.bytes.size(), true), true),
                  nullptr);
    }
}

TEST(WavReading, TheWidestFrameThatFitsAConversionPieceStillReads)
{
    // 1440 channels of 32 bits: 5760 bytes, one frame per piece.
    std::string frames;
    for (int frame = 0; frame < 2; ++frame)
        for (int channel = 0; channel < 1440; ++channel)
            frames += le32(uint32_t(frame * 1000 + channel));
    const auto reader =
        openWav(block(riff(chunk("fmt ", formatBody(1, 1440, 8000, 32)) + chunk("data", frames))));
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->lengthInSamples, 2);
    const auto read = readAll(*reader);
    // The last channel of the second frame holds 1 * 1000 + 1439, so it is right only if the
    // second piece starts at the correct byte.
    EXPECT_EQ(read[1439][1], 2439);
    EXPECT_EQ(read[0][0], 0);
}

TEST(WavReading, ExtensibleFilesOfEveryKnownSubFormatRead)
{
    const auto tail = std::string("\x80\x00\x00\xaa\x00\x38\x9b\x71", 8);
    const std::pair<const char*, std::string> guids[] = {
        { "pcm", le32(1) + le16(0) + le16(0x10) + tail },
        { "float", le32(3) + le16(0) + le16(0x10) + tail },
        { "ambisonic",
          le32(1) + le16(0x0721) + le16(0x11d3) + std::string("\x86\x44\xc8\xc1\xca\x00\x00\x00", 8) },
    };
    for (const auto& [name, guid] : guids)
    {
        SCOPED_TRACE(name);
        const auto format = formatBody(0xfffe, 1, 8000, 32) + le16(22) + le16(32) + le32(4) + guid;
        const auto reader = openWav(block(riff(chunk("fmt ", format) + chunk("data", le32(0x3f800000)))));
        ASSERT_NE(reader, nullptr);
        // Compared as a std::string because comparing two char pointers would test addresses, not
        // text.
        EXPECT_EQ(reader->usesFloatingPointData, std::string(name) == "float");
        EXPECT_EQ(reader->metadataValues["ChannelMask"], "4");
        // The same bits come back for integer and float files alike, so usesFloatingPointData is
        // what tells a caller how to interpret them.
        EXPECT_EQ(readAll(*reader)[0][0], 0x3f800000);
    }
}

//==============================================================================
TEST(WavInterleaved16, AReadPastTheEndGivesTheFramesThereAndZeroesTheRest)
{
    std::vector<int> left, right;
    for (int i = 0; i < 50; ++i)
    {
        left.push_back((i + 1) << 16);
        // Multiplied rather than shifted, since shifting a negative number left is undefined
        // before C++20.
        right.push_back(-(i + 1) * 65536);
    }
    const auto reader = openWav(writeWav(2, 16, { left, right }));
    ASSERT_NE(reader, nullptr);

    std::vector<int16_t> destination(200, 0x5555);
    // Asks for 100 frames from frame 40 of 50, so 10 are found. They fill the first 20 values, and
    // the other 180 must be overwritten with zeros.
    EXPECT_EQ(reader->readInterleavedInt16(destination.data(), 100, 40), 10);
    for (int frame = 0; frame < 10; ++frame)
    {
        EXPECT_EQ(destination[size_t(frame * 2)], 41 + frame);
        EXPECT_EQ(destination[size_t(frame * 2 + 1)], -(41 + frame));
    }
    for (size_t i = 20; i < 200; ++i)
        ASSERT_EQ(destination[i], 0) << i;

    // Through the base, as the gain-fade reader asks.
    std::vector<int16_t> whole(100, 0);
    EXPECT_EQ(readInterleavedInt16From(*reader, whole.data(), 50, 0), 50);
    // The right channel of frame 49, the last one. The next call starts exactly at the end and
    // must find nothing.
    EXPECT_EQ(whole[99], -50);
    EXPECT_EQ(reader->readInterleavedInt16(whole.data(), 10, 50), 0);
}

// A return of 0 has two meanings: past the end of a 16-bit file the destination is zeroed, but at
// another depth it is left as it was. The 0x5555 filling makes that difference visible.
TEST(WavInterleaved16, OtherDepthsReadNothingAndLeaveTheDestinationAlone)
{
    for (const int bits : { 8, 24, 32 })
    {
        const auto reader =
            openWav(writeWav(2, bits, { std::vector<int>(50, 1 << 24), std::vector<int>(50, 0) }));
        ASSERT_NE(reader, nullptr);
        std::vector<int16_t> destination(200, 0x5555);
        EXPECT_EQ(reader->readInterleavedInt16(destination.data(), 100, 0), 0) << bits;
        EXPECT_EQ(destination, std::vector<int16_t>(200, 0x5555)) << bits;
    }
}

} // namespace
} // namespace orvane
