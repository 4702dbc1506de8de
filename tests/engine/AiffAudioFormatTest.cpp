/*
 * Checks an AIFF and AIFC reader and writer byte by byte, through files built by hand, files the
 * writer makes and files exchanged with command-line tools. The first helpers assemble chunks and
 * whole forms from byte vectors; the next ones wrap the writer and reader so that a test passes
 * bytes or sample vectors in and gets the same out. Samples travel as 32-bit integers scaled to
 * the top, whatever the depth of the file, so one signal can be compared across depths and with
 * the output of sox. Writers own their stream and finish the file when destroyed, so tests destroy
 * the writer before they look at the bytes. The damaged-file and golden-header tests read data
 * from the source tree, and the tests that need an outside program skip themselves when it is not
 * installed.
 */
#include "engine/AiffAudioFormat.h"
#include "engine/AiffAudioFormatReader.h"
#include "engine/AiffAudioFormatWriter.h"
#include "engine/AiffChunks.h"
#include "engine/AudioFormatReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvane::testing
{
namespace
{

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The environment variable wins, so a test binary can run away from the tree it was built in.
// Otherwise three steps up from this source file, past the file name, engine and tests, give the
// root.
fs::path sourceFolder()
{
    if (const char* fromTestRun = std::getenv("IVS_SOURCE_DIR"))
        return fromTestRun;
    return fs::path(__FILE__).parent_path().parent_path().parent_path();
}

// ---- Building files by hand ------------------------------------------------------------------------------

void appendBigEndian(Bytes& out, std::uint32_t value, int width)
{
    // The highest byte goes first: 0x1234 with width 2 gives 0x12, then 0x34. Bytes above the
    // width are dropped, which is how a negative int cast to unsigned still fits its field. Width
    // must not exceed 4, because a shift by 32 is undefined.
    for (int i = width - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

Bytes bigEndian(std::uint32_t value, int width)
{
    Bytes out;
    appendBigEndian(out, value, width);
    return out;
}

// The left side is taken by value and extended in place, so a chain of + builds up one vector from
// left to right and leaves named operands unchanged.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

/** A chunk as the reader walks them: identifier, length, body, no pad byte. */
Bytes chunk(const std::string& id, const Bytes& body)
{
    // The length counts the body alone, not the 8 bytes of identifier and length. An odd body
    // leaves the next chunk at an odd offset, so callers that need a pad must put it in the body.
    return text(id) + bigEndian(static_cast<std::uint32_t>(body.size()), 4) + body;
}

Bytes form(const std::string& type, const std::vector<Bytes>& chunks)
{
    // The size field covers the four type letters and the chunks but not the first 8 bytes, so it
    // equals the file size minus 8.
    Bytes body = text(type);
    for (const auto& c : chunks)
        body = body + c;
    return text("FORM") + bigEndian(static_cast<std::uint32_t>(body.size()), 4) + body;
}

// The same ten bytes that the golden table in the sample rate tests expects for 44100.
Bytes rate44100()
{
    return { 0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0 };
}

// The plain body is 2 + 4 + 2 + 10 = 18 bytes. A compression type adds its four letters and an
// empty counted name with its pad, which makes 24; use that form for AIFC only.
Bytes comm(int channels, std::uint32_t frames, int bits, const std::string& compression = {})
{
    Bytes body = bigEndian(static_cast<std::uint32_t>(channels), 2) + bigEndian(frames, 4) +
                 bigEndian(static_cast<std::uint32_t>(bits), 2) + rate44100();
    if (!compression.empty())
        body = body + text(compression) + Bytes{ 0, 0 };
    return chunk("COMM", body);
}

// Two zero words, the offset and the block size, stand before the samples, so the chunk length is
// the sample bytes plus 8. With an offset of zero the samples start right after them.
Bytes ssnd(const Bytes& samples)
{
    return chunk("SSND", bigEndian(0, 4) + bigEndian(0, 4) + samples);
}

// The version the reader accepts; the tests that put 7 here instead see the scan end.
Bytes fver()
{
    return chunk("FVER", bigEndian(0xA2805140, 4));
}

Bytes markChunk(const std::vector<std::pair<int, std::string>>& markers)
{
    Bytes body = bigEndian(static_cast<std::uint32_t>(markers.size()), 2);
    // Markers are placed at 0, 10, 20 and so on, in list order.
    int position = 0;
    for (const auto& [id, label] : markers)
    {
        body = body + bigEndian(static_cast<std::uint32_t>(id), 2) +
               bigEndian(static_cast<std::uint32_t>(position), 4);
        // The count is a single byte, so a label can hold at most 255 bytes. Unlike the writer
        // under test, this helper adds no zero byte to the text.
        body.push_back(static_cast<std::uint8_t>(label.size()));
        body = body + text(label);
        // The count byte and the text together must be even. An even label makes an odd total and
        // needs the pad; "a" takes 1 + 1 = 2 bytes and needs none.
        if (label.size() % 2 == 0)
            body.push_back(0);
        position += 10;
    }
    return chunk("MARK", body);
}

Bytes bytesOf(const juce::MemoryBlock& data)
{
    const auto* p = static_cast<const std::uint8_t*>(data.getData());
    return Bytes(p, p + data.getSize());
}

std::uint32_t bigEndianAt(const Bytes& bytes, size_t offset, int width)
{
    // The bounds-checked at() turns a file that is too short into an exception, and so into a
    // failed test, instead of a read past the end. More than 4 bytes would push the first ones out
    // of the value.
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | bytes.at(offset + static_cast<size_t>(i));
    return value;
}

// Takes four bytes without a bounds check, so the caller must know that offset + 4 lies within the
// file.
std::string tagAt(const Bytes& bytes, size_t offset)
{
    return std::string(bytes.begin() + static_cast<long>(offset),
                       bytes.begin() + static_cast<long>(offset) + 4);
}

// ---- Our writer and reader -------------------------------------------------------------------------------

using Channels = std::vector<std::vector<int>>;

// Keys and values are taken as UTF-8, so labels with accented letters reach the writer as the
// characters meant and not as single bytes.
juce::StringPairArray mapOf(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    juce::StringPairArray map;
    for (const auto& [key, value] : pairs)
        map.set(juce::String::fromUTF8(key), juce::String::fromUTF8(value));
    return map;
}

// Passes the channels as the pointer list the writer expects, closed by a null pointer. The frame
// count comes from the first channel, so the others must be at least as long.
bool writeFrames(juce::AudioFormatWriter& writer, const Channels& channels)
{
    std::vector<const int*> pointers;
    for (const auto& c : channels)
        pointers.push_back(c.data());
    pointers.push_back(nullptr);
    return writer.write(pointers.data(), channels.empty() ? 0 : static_cast<int>(channels[0].size()));
}

// Writes a complete file in memory and returns its bytes. With no channels nothing is written
// after the header, which gives a file of zero frames. A refused writer fails the test and returns
// no bytes.
Bytes writeAiff(const juce::StringPairArray& metadata, int numChannels, int bits,
                const Channels& channels = {}, double rate = 44100.0)
{
    juce::MemoryBlock out;
    AiffAudioFormat format;
    // The stream stays in the unique_ptr until a writer exists, because a refusal leaves it with
    // the caller. After release() below, the writer owns it and deletes it.
    auto stream = std::make_unique<juce::MemoryOutputStream>(out, false);
    std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(
        stream.get(), rate, static_cast<unsigned int>(numChannels), bits, metadata, 0));
    if (writer == nullptr)
    {
        ADD_FAILURE() << "no writer for " << bits << " bits";
        return {};
    }
    stream.release();
    if (!channels.empty())
    {
        EXPECT_TRUE(writeFrames(*writer, channels));
    }
    // The writer must go before the block is read: its end completes the file and deletes the
    // stream, and the stream brings the block to its final size when it is destroyed.
    writer.reset();
    return bytesOf(out);
}

// Returns null when the file is refused. The stream keeps its own copy of the bytes, so a
// temporary such as the result of writeAiff may be passed; the last argument has the stream
// deleted on a refusal.
std::unique_ptr<juce::AudioFormatReader> openAiff(const Bytes& bytes)
{
    AiffAudioFormat format;
    return std::unique_ptr<juce::AudioFormatReader>(
        format.createReaderFor(new juce::MemoryInputStream(bytes.data(), bytes.size(), true), true));
}

Channels readAll(juce::AudioFormatReader& reader)
{
    const int frames = static_cast<int>(reader.lengthInSamples);
    // The fill value is neither silence nor a likely sample, so frames that the reader leaves
    // untouched show up in a comparison.
    Channels channels(reader.numChannels, std::vector<int>(static_cast<size_t>(frames), 0x5A5A5A5A));
    std::vector<int*> pointers;
    for (auto& c : channels)
        pointers.push_back(c.data());
    // The last argument turns off the copying of channels into spare ones; there are exactly as
    // many destinations as the file has channels.
    EXPECT_TRUE(reader.read(pointers.data(), static_cast<int>(pointers.size()), 0, frames, false));
    return channels;
}

/** Samples that use every bit the depth keeps, different in each channel, scaled to the top of 32 bits. */
Channels testSignal(int numChannels, int frames, int bits)
{
    Channels channels(static_cast<size_t>(numChannels));
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < frames; ++i)
        {
            // The product wraps modulo 2^32, and its odd factor makes the low bits change from
            // frame to frame. The shift then keeps the lowest bits of the value: at 16 bits, frame
            // 1 of channel 0 is 0x9E3779B1 and becomes 0x79B10000. Bits must lie between 1 and 32.
            const auto raw =
                static_cast<std::uint32_t>(i * 2654435761u + static_cast<std::uint32_t>(c) * 40503u);
            channels[static_cast<size_t>(c)].push_back(static_cast<int>(raw << (32 - bits)));
        }
    return channels;
}

// ---- Outside tools ---------------------------------------------------------------------------------------

bool haveTool(const std::string& name)
{
    // The shell itself looks the name up, and its exit status is zero when it finds the command.
    // Output is thrown away so that test logs stay readable.
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

/** Runs a shell command and returns its standard output; status is its exit status. */
std::string run(const std::string& command, int& status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        // A pipe that cannot be opened gives -1, which callers see as a failure like any other
        // non-zero status.
        status = -1;
        return output;
    }
    char piece[4096];
    size_t got;
    while ((got = std::fread(piece, 1, sizeof piece, pipe)) > 0)
        output.append(piece, got);
    // pclose gives a wait status, not the bare exit code, so compare it with zero and nothing
    // else. Error output reaches the returned text only if the command redirects it with 2>&1.
    status = pclose(pipe);
    return output;
}

// A temporary directory that lives as long as the object. Tests use it to hand files to outside
// programs, and it is removed with its contents even when an assertion leaves the test early.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        // mkdtemp replaces the six X letters in the buffer it is given, so it needs a writable
        // string. The root is set only after success; otherwise it stays empty and the destructor
        // finds nothing to remove.
        std::string pattern = (fs::temp_directory_path() / "aiff-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            root = pattern;
    }
    ~ScratchFolder()
    {
        // The overload with an error code reports trouble through it, so a file that cannot be
        // removed does not make the destructor throw.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    std::string path(const std::string& name) const { return (root / name).string(); }

    void write(const std::string& name, const Bytes& bytes) const
    {
        // The stream is flushed and closed at the end of this function, so a program started
        // afterwards sees the whole file.
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    Bytes read(const std::string& name) const
    {
        // A file that is missing gives an empty vector, which the reader then refuses.
        std::ifstream in(path(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    fs::path root;
};

// The skip returns from the function it stands in, so use this directly in a test body and before
// any work that needs the tool.
#define REQUIRE_TOOL(name)                                                                                   \
    if (!haveTool(name))                                                                                     \
    GTEST_SKIP() << name << " is not installed (scripts/setup installs it); this check of the files needs it"

/** Samples as sox prints them: signed 32-bit big-endian, channels interleaved. */
Channels soxSamples(const std::string& file, int numChannels)
{
    int status = 0;
    // sox widens every depth to 32 bits with the sample at the top, the scale testSignal uses, so
    // the result can be compared without conversion.
    const auto raw = run("sox '" + file + "' -t raw -e signed-integer -b 32 -B - 2>/dev/null", status);
    EXPECT_EQ(status, 0) << "sox could not read " << file;
    Channels channels(static_cast<size_t>(numChannels));
    // Four bytes make one sample, and an incomplete group at the end is left out. The sample
    // number modulo the channel count undoes the interleaving: with two channels, byte 4 starts
    // sample 1, which belongs to channel 1.
    for (size_t i = 0; i + 4 <= raw.size(); i += 4)
    {
        const auto value = bigEndianAt(
            Bytes(raw.begin() + static_cast<long>(i), raw.begin() + static_cast<long>(i) + 4), 0, 4);
        channels[(i / 4) % static_cast<size_t>(numChannels)].push_back(static_cast<int>(value));
    }
    return channels;
}

// ---- Header and chunk layout -----------------------------------------------------------------------------

std::string readGoldenHex(const std::string& name)
{
    // Lines starting with # are notes in the data file; the rest are joined as they stand. They
    // must hold lower-case digits without spaces to match toHex. A missing file gives an empty
    // string, and the comparison fails.
    std::ifstream in(sourceFolder() / "tests/data" / name);
    std::string hex;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            hex += line;
    return hex;
}

// Converts at most count bytes and stops early at the end of the data, so a short file shows as a
// short string in the failure message.
std::string toHex(const Bytes& bytes, size_t count)
{
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < count && i < bytes.size(); ++i)
    {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    return hex;
}

/** Hex written in groups for the reader of a test. */
std::string unspaced(std::string hex)
{
    hex.erase(std::remove(hex.begin(), hex.end(), ' '), hex.end());
    return hex;
}

// The 54 bytes are 12 for the form, 26 for COMM and 16 for the start of SSND. Two stereo frames of
// 16 bits add 8, channels interleaved, each sample being the top half of its 32-bit value: -65536
// is 0xFFFF0000 and is stored as FF FF.
TEST(AiffWriterLayout, AnEmptyMapWritesTheFiftyFourByteHeaderAndTheSamples)
{
    const auto file = writeAiff({}, 2, 16, { { 0x12340000, -65536 }, { 0x7FFF0000, 0 } });
    ASSERT_EQ(file.size(), 54u + 8u);
    EXPECT_EQ(toHex(file, 54), readGoldenHex("aiff_header_16bit_stereo_2_frames.hex"));
    EXPECT_EQ(tagAt(file, 12), "COMM");
    EXPECT_EQ(tagAt(file, 38), "SSND");
    const Bytes samples(file.begin() + 54, file.end());
    EXPECT_EQ(samples, (Bytes{ 0x12, 0x34, 0x7F, 0xFF, 0xFF, 0xFF, 0x00, 0x00 }));
}

// A single key that no chunk uses is enough to bring in these extra chunks, while an empty map
// gives the bare header. Chunks that depend on their own keys, such as MARK or INST, stay out.
TEST(AiffWriterLayout, AnyMapWritesLoopTempoTransientAndFillerChunksOnly)
{
    const auto file = writeAiff(mapOf({ { "unrelated", "1" } }), 1, 16);
    std::vector<std::pair<std::string, std::uint32_t>> chunks;
    // Walks the chunks as a reader would: 8 bytes of identifier and length, then the body. The
    // condition makes sure that identifier and length lie within the file before they are read.
    for (size_t at = 12; at + 8 <= file.size();)
    {
        const auto length = bigEndianAt(file, at + 4, 4);
        chunks.emplace_back(tagAt(file, at), length);
        at += 8 + (tagAt(file, at) == "SSND" ? 8 : length);
    }
    const std::vector<std::pair<std::string, std::uint32_t>> expected = {
        { "COMM", 18 }, { "basc", 84 }, { "trns", 76 }, { "FLLR", 3464 }, { "SSND", 8 }
    };
    EXPECT_EQ(chunks, expected);
    EXPECT_EQ(bigEndianAt(file, 4, 4), file.size() - 8);
    // Form header 12, COMM 8 + 18 = 26 and basc 8 + 84 = 92 put the start of trns at byte 130.
    // These sizes and the list above must change together.
    const size_t trns = 12 + 26 + 92;
    // Version words, the two letters of the writer, its version, then zeros up to the entry count.
    EXPECT_EQ(toHex(file, trns + 8 + 12).substr((trns + 8) * 2), "00010000000100004f560125");
    // The entry count is the last word of the 76-byte body, at offset 72. No transient keys were
    // given, so it is zero and no entries follow.
    EXPECT_EQ(bigEndianAt(file, trns + 8 + 72, 4), 0u);
    const size_t fllr = trns + 8 + 76;
    EXPECT_TRUE(std::all_of(file.begin() + static_cast<long>(fllr) + 8,
                            file.begin() + static_cast<long>(fllr) + 8 + 3464,
                            [](std::uint8_t b) { return b == 0; }));
}

// The first 16 bytes hold two 4-byte and four 2-byte fields in the order of the keys: 16 beats
// give 00000010 and key 50 gives 0032. Without keys, loopable is 1, key is 48 and scale is 3,
// while beats and both time signature numbers are 0. Two fixed fields follow, and the remaining 64
// bytes are zero.
TEST(AiffWriterLayout, LoopTempoChunkHoldsTheValuesOrTheirDefaults)
{
    const auto withDefaults = aiff::buildBascChunk(mapOf({ { "unrelated", "1" } }));
    const auto withValues = aiff::buildBascChunk(mapOf({ { "loopable", "0" },
                                                         { "beats", "16" },
                                                         { "key", "50" },
                                                         { "scale", "1" },
                                                         { "numerator", "6" },
                                                         { "denominator", "8" } }));
    ASSERT_EQ(withDefaults.getSize(), 84u);
    const auto d = bytesOf(withDefaults);
    const auto v = bytesOf(withValues);
    EXPECT_EQ(toHex(d, 20), unspaced("00000001 00000000 0030 0003 0000 0000 0001 0031"));
    EXPECT_EQ(toHex(v, 16), "00000000000000100032000100060008");
    EXPECT_TRUE(std::all_of(d.begin() + 20, d.end(), [](std::uint8_t b) { return b == 0; }));
}

// "abc" counts 4 with its zero byte, which makes 5 bytes with the count itself, so a pad follows.
// "abcd" makes 6 and needs none, and the empty label still stores its zero byte with a count of 1.
TEST(AiffWriterLayout, MarkerLabelsAreCountedWithTheirZeroByteAndPaddedToEven)
{
    struct Case
    {
        const char* label;
        std::string expectedHex; // identifier, position, count, text, zero, pad
    };
    const Case cases[] = {
        { "abc", "0001 00000007 04 616263 00 00" },
        { "abcd", "0001 00000007 05 61626364 00" },
        { "", "0001 00000007 01 00" },
    };
    for (const auto& c : cases)
    {
        const auto body = bytesOf(aiff::buildMarkChunk(mapOf({ { "NumCuePoints", "1" },
                                                               { "Cue0Identifier", "1" },
                                                               { "Cue0Offset", "7" },
                                                               { "NumCueLabels", "1" },
                                                               { "CueLabel0Identifier", "1" },
                                                               { "CueLabel0Text", c.label } })));
        // The body starts with the two-byte number of markers, here 1, before the marker itself.
        EXPECT_EQ(toHex(body, body.size()), "0001" + unspaced(c.expectedHex)) << c.label;
    }
}

// The length of a text includes its zero byte: "abc" gives 4 and "ab" gives 3. The second comment
// has no stamp or identifier key, and both fields become 0.
TEST(AiffWriterLayout, CommentsCarryStampIdentifierAndZeroEndedText)
{
    const auto body = bytesOf(aiff::buildComtChunk(mapOf({ { "NumCueNotes", "2" },
                                                           { "CueNote0TimeStamp", "258" },
                                                           { "CueNote0Identifier", "3" },
                                                           { "CueNote0Text", "abc" },
                                                           { "CueNote1Text", "ab" } })));
    // The first comment is 12 bytes with no pad; the second's 3 text bytes leave the block odd, so a pad
    // follows.
    EXPECT_EQ(toHex(body, body.size()),
              unspaced("0002 00000102 0003 0004 61626300 00000000 0000 0003 616200 00"));
}

TEST(AiffWriterLayout, InstrumentChunkIsWrittenOnlyWithAUnityNoteAndHoldsTwentyBytes)
{
    // Note limits alone do not bring the chunk in. An empty block is the builder's sign that there
    // is nothing to write.
    EXPECT_EQ(aiff::buildInstChunk(mapOf({ { "LowNote", "1" }, { "HighNote", "2" } })).getSize(), 0u);
    // Six single bytes come first: note 61, detune 0, notes 0 to 127, velocities 1 to 127. The
    // gain of -3 follows as fffd, then two loops of three 2-byte fields, the last of them 513 =
    // 0x0201. That makes 6 + 2 + 12 = 20 bytes.
    const auto body = bytesOf(aiff::buildInstChunk(
        mapOf({ { "midiunitynote", "61" }, { "Gain", "-3" }, { "Loop1EndIdentifier", "513" } })));
    // Written when the key is spelt in any case; absent values take their defaults.
    EXPECT_EQ(toHex(body, body.size()), unspaced("3d00007f017f fffd 0000 0000 0000 0000 0000 0201"));
}

// ---- Sample rate field -----------------------------------------------------------------------------------

TEST(AiffSampleRate, WholeRatesEncodeAsExtendedNumbersAndDecodeBack)
{
    // The first two bytes hold the exponent plus 16383, the rest the number shifted until its top
    // bit is set. For 8000 = 0x1F40 the shift by 3 gives 0xFA00 and the exponent is 12, hence
    // 400b. The table also pins the edges: 0 is written like 1, and 2^30 gets no mantissa bits.
    const std::map<double, std::string> golden = {
        { 44100.0, "400eac44000000000000" },      { 48000.0, "400ebb80000000000000" },
        { 8000.0, "400bfa00000000000000" },       { 2.0, "40008000000000000000" },
        { 1.0, "3fff8000000000000000" },          { 0.0, "3fff8000000000000000" },
        { 1073741824.0, "401d0000000000000000" },
    };
    for (const auto& [rate, hex] : golden)
    {
        const auto bytes = aiff::encodeSampleRate(rate);
        EXPECT_EQ(toHex(Bytes(bytes.begin(), bytes.end()), 10), hex) << rate;
    }
    // Includes values next to powers of two, where a wrong exponent or a lost low bit would show:
    // 65537 is 2^16 + 1, the two near 536870912 surround 2^29, and 1073741823 is the last whole
    // number below 2^30.
    for (const std::uint32_t rate : { 2u, 3u, 7u, 11025u, 22050u, 44100u, 88200u, 96000u, 176400u, 192000u,
                                      12345u, 65537u, 1234567u, 536870911u, 536870913u, 1073741823u })
    {
        const auto bytes = aiff::encodeSampleRate(rate);
        EXPECT_EQ(aiff::decodeSampleRate(bytes.data()), rate) << rate;
    }
    // A fraction is dropped when written.
    EXPECT_EQ(aiff::decodeSampleRate(aiff::encodeSampleRate(44100.75).data()), 44100u);
}

// Zero is the decoder's sign for a refused rate. The cases are a rate of 1, a rate of 2^30, 44100
// with the sign bit set, and ten zero bytes.
TEST(AiffSampleRate, RatesOutsideTheUsualFormAreRefused)
{
    for (const char* hex :
         { "3fff8000000000000000", "401d8000000000000000", "c00eac44000000000000", "00000000000000000000" })
    {
        juce::MemoryBlock raw;
        raw.loadFromHexString(hex);
        EXPECT_EQ(aiff::decodeSampleRate(static_cast<const std::uint8_t*>(raw.getData())), 0u) << hex;
    }
}

TEST(AiffSampleRate, OddRatesSurviveAFileAndOneOrLessIsRefusedOnReading)
{
    for (const double rate : { 7.0, 12345.0, 22050.0, 192000.0, 1073741823.0 })
    {
        const auto reader = openAiff(writeAiff({}, 1, 16, { { 1, 2 } }, rate));
        ASSERT_NE(reader, nullptr) << rate;
        EXPECT_EQ(reader->sampleRate, rate);
    }
    // The writer accepts a rate of 1, but the decoder turns it into 0, and so the file does not
    // open.
    EXPECT_EQ(openAiff(writeAiff({}, 1, 16, { { 1, 2 } }, 1.0)), nullptr);
}

// ---- Samples ---------------------------------------------------------------------------------------------

TEST(AiffSamples, EveryDepthAndChannelCountReadsBackWhatWasWritten)
{
    for (const int bits : { 8, 16, 24 })
        for (const int numChannels : { 1, 2, 3 })
        {
            // An odd frame count: 8-bit mono and 24-bit with odd channels need the pad byte.
            const auto signal = testSignal(numChannels, 1001, bits);
            const auto reader = openAiff(writeAiff({}, numChannels, bits, signal));
            ASSERT_NE(reader, nullptr) << bits << " bits, " << numChannels << " channels";
            EXPECT_EQ(reader->bitsPerSample, static_cast<unsigned int>(bits));
            EXPECT_EQ(reader->numChannels, static_cast<unsigned int>(numChannels));
            // The frame count must not include the pad: 1001 mono frames of 8 bits are stored as
            // 1002 bytes and still read as 1001.
            EXPECT_EQ(reader->lengthInSamples, 1001);
            EXPECT_EQ(readAll(*reader), signal) << bits << " bits, " << numChannels << " channels";
        }
}

// Three data bytes get one zero byte, and both size fields include it. The frame count stays at 3,
// and that is what lets a reader tell the pad from a sample.
TEST(AiffSamples, OddSampleDataIsPaddedAndTheSizesCountThePad)
{
    const auto file = writeAiff({}, 1, 8, { { 0x01000000, 0x7F000000, static_cast<int>(0x80000000) } });
    ASSERT_EQ(file.size(), 54u + 4u);
    EXPECT_EQ(bigEndianAt(file, 4, 4), 50u);  // 46 + 4 data bytes
    EXPECT_EQ(bigEndianAt(file, 22, 4), 3u);  // frames
    EXPECT_EQ(bigEndianAt(file, 42, 4), 12u); // 8 + 4
    EXPECT_EQ(Bytes(file.begin() + 54, file.end()), (Bytes{ 0x01, 0x7F, 0x80, 0x00 }));
}

// The pointer list ends at its first null, so the third channel is silent although a valid pointer
// for it follows. A caller cannot mute one channel in the middle by passing null.
TEST(AiffSamples, ChannelsFromTheFirstNullPointerOnAreSilent)
{
    juce::MemoryBlock out;
    AiffAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(new juce::MemoryOutputStream(out, false), 44100.0, 3, 16, {}, 0));
    const std::vector<int> a{ 0x11110000, 0x22220000 };
    const std::vector<int> c{ 0x33330000, 0x44440000 };
    const int* pointers[] = { a.data(), nullptr, c.data() };
    ASSERT_TRUE(writer->write(pointers, 2));
    writer.reset();
    const auto file = bytesOf(out);
    EXPECT_EQ(Bytes(file.begin() + 54, file.end()),
              (Bytes{ 0x11, 0x11, 0, 0, 0, 0, 0x22, 0x22, 0, 0, 0, 0 }));
}

TEST(AiffSamples, FloatReadsUseTheUsualScaling)
{
    // Full scale is 2^31, so 0x40000000 reads as 0.5 and 0xC0000000, which is -2^30, as -0.5.
    const auto reader = openAiff(writeAiff({}, 1, 16, { { 0x40000000, static_cast<int>(0xC0000000), 0 } }));
    ASSERT_NE(reader, nullptr);
    juce::AudioBuffer<float> buffer(1, 3);
    ASSERT_TRUE(reader->read(&buffer, 0, 3, 0, true, true));
    EXPECT_NEAR(buffer.getSample(0, 0), 0.5f, 1e-6f);
    EXPECT_NEAR(buffer.getSample(0, 1), -0.5f, 1e-6f);
    EXPECT_EQ(buffer.getSample(0, 2), 0.0f);
}

TEST(AiffSamples, FramesOutsideTheFileReadAsSilenceAndReadsCrossPieces)
{
    // 3000 stereo 24-bit frames: 18000 bytes, several conversion pieces.
    const auto signal = testSignal(2, 3000, 24);
    auto reader = openAiff(writeAiff({}, 2, 24, signal));
    ASSERT_NE(reader, nullptr);
    // The fill of 7 is not silence, so frames outside the file pass the checks below only if the
    // reader really writes zeros there.
    std::vector<int> left(4000, 7);
    std::vector<int> right(4000, 7);
    int* pointers[] = { left.data(), right.data() };
    // The read starts ten frames before the file, so frame 0 lands at index 10 and frame 2999 at
    // index 3009. Everything from index 3010 up to 3999 lies past the end.
    ASSERT_TRUE(reader->readSamples(pointers, 2, 0, -10, 4000));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(left[static_cast<size_t>(i)], 0);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(left[static_cast<size_t>(i + 10)], signal[0][static_cast<size_t>(i)]) << i;
    for (int i = 3010; i < 4000; ++i)
        ASSERT_EQ(right[static_cast<size_t>(i)], 0) << i;
    EXPECT_EQ(right[10 + 2999], signal[1][2999]);
}

// Even for a 16-bit stereo file this path answers with zero frames and leaves the destination as
// it was. Callers have to look at the returned count before they use the buffer.
TEST(AiffSamples, TheInterleavedSixteenBitReadGivesNoFrames)
{
    const auto reader = openAiff(writeAiff({}, 2, 16, testSignal(2, 10, 16)));
    ASSERT_NE(reader, nullptr);
    std::vector<std::int16_t> destination(20, 5);
    EXPECT_EQ(readInterleavedInt16From(*reader, destination.data(), 10, 0), 0);
    EXPECT_EQ(destination, std::vector<std::int16_t>(20, 5));
}

// ---- Writer refusals and failures ------------------------------------------------------------------------

TEST(AiffWriterFailures, OnlyEightSixteenAndTwentyFourBitWritersAreMade)
{
    AiffAudioFormat format;
    for (const int bits : { 0, 4, 12, 32, 64 })
    {
        // The stream lives on the stack, so this also relies on a refusal leaving it alone; a
        // factory that deleted it would break the test at once.
        juce::MemoryOutputStream stream;
        EXPECT_EQ(format.createWriterFor(&stream, 44100.0, 2, bits, {}, 0), nullptr) << bits;
        EXPECT_EQ(stream.getDataSize(), 0u) << "nothing written for " << bits << " bits";
    }
    EXPECT_EQ(format.createWriterFor(nullptr, 44100.0, 2, 16, {}, 0), nullptr);
}

/** What a counting stream saw; it outlives the stream, which the writer deletes. */
struct CountedBytes
{
    // Enough for the header fields that the test looks at, the last of which ends at byte 46.
    static constexpr size_t kept = 1 << 12;
    Bytes head = Bytes(kept, 0);
    // The furthest position reached, not the sum of all writes, so going back to rewrite the
    // header does not change it.
    juce::int64 end = 0;
};

/** Keeps the first bytes written and counts the rest, so sizes near the 32-bit limit need no real bytes. */
class CountingStream : public juce::OutputStream
{
public:
    explicit CountingStream(CountedBytes& record) : seen(record) {}

    bool write(const void* data, size_t numBytes) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        // Stores just the part of a write that falls within the kept range. Since the index is the
        // stream position, a rewritten header replaces the earlier one, as it would in a file.
        for (size_t i = 0; i < numBytes && static_cast<size_t>(position) + i < CountedBytes::kept; ++i)
            seen.head[static_cast<size_t>(position) + i] = bytes[i];
        position += static_cast<juce::int64>(numBytes);
        seen.end = std::max(seen.end, position);
        return true;
    }
    // Accepts any position, because the writer has to be able to go back to the header.
    bool setPosition(juce::int64 newPosition) override
    {
        position = newPosition;
        return true;
    }
    juce::int64 getPosition() override { return position; }
    void flush() override {}

private:
    CountedBytes& seen;
    juce::int64 position = 0;
};

TEST(AiffWriterFailures, DataPastTheThirtyTwoBitLimitFailsAndTheHeaderKeepsTheDataSoFar)
{
    CountedBytes seen;
    AiffAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(new CountingStream(seen), 44100.0, 2, 24, {}, 0));
    ASSERT_NE(writer, nullptr);
    // 100 stereo frames of 24 bits are 600 bytes, the amount the header must still report after
    // the refusal.
    ASSERT_TRUE(writeFrames(*writer, testSignal(2, 100, 24)));
    // Null channels write silence, so a huge count needs no source. 600 + 6 x 715,653,020 bytes is one byte
    // more than 0xFFEFFFFF.
    const int* silent[] = { nullptr };
    EXPECT_FALSE(writer->write(silent, 715653020));
    EXPECT_FALSE(writer->write(silent, 1)) << "a failed writer refuses every later write";
    // Destroying the writer must neither add bytes nor change the sizes to cover the refused
    // frames. 600 is even, so no pad is due either.
    writer.reset();
    EXPECT_EQ(seen.end, 54 + 600) << "nothing of the refused writes reached the stream";
    EXPECT_EQ(bigEndianAt(seen.head, 4, 4), 46u + 600u);
    EXPECT_EQ(bigEndianAt(seen.head, 22, 4), 100u);
    EXPECT_EQ(bigEndianAt(seen.head, 42, 4), 608u);
}

/** A memory stream that refuses the next write once armed, as a full disk does. */
class RefusingStream : public juce::MemoryOutputStream
{
public:
    using juce::MemoryOutputStream::MemoryOutputStream;
    bool write(const void* data, size_t numBytes) override
    {
        if (refuseNext)
        {
            // Disarms itself, so one write fails and the later ones, such as a rewrite of the
            // header, go through.
            refuseNext = false;
            return false;
        }
        return juce::MemoryOutputStream::write(data, numBytes);
    }
    // Set by the test through its own pointer to the stream, just before the write that should
    // fail.
    bool refuseNext = false;
};

TEST(AiffWriterFailures, ARefusedWriteRewritesTheHeaderAndThePadLandsAfterTheData)
{
    juce::MemoryBlock out;
    // The writer takes ownership, and this plain pointer is kept just to arm the refusal. It must
    // not be used after writer.reset().
    auto* stream = new RefusingStream(out, false);
    AiffAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(stream, 44100.0, 1, 8, {}, 0));
    const std::vector<int> first{ 0x01000000, 0x02000000, 0x03000000 };
    const int* pointers[] = { first.data(), nullptr };
    ASSERT_TRUE(writer->write(pointers, 3));
    stream->refuseNext = true;
    EXPECT_FALSE(writer->write(pointers, 3));
    // The stream would accept this write again, so the refusal comes from the writer, which
    // remembers that it failed.
    EXPECT_FALSE(writer->write(pointers, 3));
    writer.reset();
    const auto file = bytesOf(out);
    // 54 header bytes, the three samples of the first write and one pad. A pad put at a wrong
    // position would change the size or the bytes compared below.
    ASSERT_EQ(file.size(), 58u);
    EXPECT_EQ(bigEndianAt(file, 22, 4), 3u);
    EXPECT_EQ(Bytes(file.begin() + 54, file.end()), (Bytes{ 1, 2, 3, 0 }));
    const auto reader = openAiff(file);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(readAll(*reader), (Channels{ first }));
}

// ---- Metadata --------------------------------------------------------------------------------------------

juce::StringPairArray metadataOf(const Bytes& file)
{
    // The map is copied out because the reader dies at the end of this function. A refused file
    // fails the test and gives an empty map, so the checks that follow can still run.
    const auto reader = openAiff(file);
    if (reader == nullptr)
    {
        ADD_FAILURE() << "the file was refused";
        return {};
    }
    return reader->metadataValues;
}

TEST(AiffMetadata, EveryChunksKeysSurviveARoundTrip)
{
    struct Case
    {
        const char* chunk;
        juce::StringPairArray written;
    };
    // Many values sit beyond the signed range of their field, such as offset 4000000000 or
    // identifier 65535, to catch a sign error on either side. The label with the accent is split
    // in two literals because the letter b would otherwise be read as part of the hex escape.
    const Case cases[] = {
        { "MARK", mapOf({ { "NumCuePoints", "2" },
                          { "Cue0Identifier", "3" },
                          { "Cue0Offset", "100" },
                          { "Cue1Identifier", "5" },
                          { "Cue1Offset", "4000000000" },
                          { "NumCueLabels", "2" },
                          { "CueLabel0Identifier", "3" },
                          { "CueLabel0Text", "d\xc3\xa9"
                                             "but" },
                          { "CueLabel1Identifier", "5" },
                          { "CueLabel1Text", "end" } }) },
        { "COMT", mapOf({ { "NumCueNotes", "2" },
                          { "CueNote0TimeStamp", "3000000000" },
                          { "CueNote0Identifier", "3" },
                          { "CueNote0Text", "first note" },
                          { "CueNote1TimeStamp", "7" },
                          { "CueNote1Identifier", "0" },
                          { "CueNote1Text", "" } }) },
        { "INST", mapOf({ { "MidiUnityNote", "61" },
                          { "Detune", "-12" },
                          { "LowNote", "10" },
                          { "HighNote", "100" },
                          { "LowVelocity", "2" },
                          { "HighVelocity", "126" },
                          { "Gain", "-30000" },
                          { "Loop0Type", "1" },
                          { "Loop0StartIdentifier", "3" },
                          { "Loop0EndIdentifier", "5" },
                          { "Loop1Type", "2" },
                          { "Loop1StartIdentifier", "65535" },
                          { "Loop1EndIdentifier", "7" } }) },
        { "basc", mapOf({ { "loopable", "0" },
                          { "beats", "32" },
                          { "key", "55" },
                          { "scale", "2" },
                          { "numerator", "7" },
                          { "denominator", "8" } }) },
        { "trns", mapOf({ { "transient0", "0" }, { "transient1", "512" }, { "transient2", "4294967295" } }) },
    };
    for (const auto& c : cases)
    {
        // Each set of keys goes into a file of its own, so a failure points to one kind of chunk.
        const auto read = metadataOf(writeAiff(c.written, 2, 16, testSignal(2, 8, 16)));
        // The fallback "(absent)" keeps a missing key apart from an empty text, which CueNote1Text
        // holds on purpose. Keys that the reader adds on its own are not compared.
        for (const auto& key : c.written.getAllKeys())
            EXPECT_EQ(read.getValue(key, "(absent)"), c.written.getValue(key, {})) << c.chunk << ": " << key;
        EXPECT_EQ(read.getValue("MetaDataSource", {}), "AIFF") << c.chunk;
    }
}

TEST(AiffMetadata, TheCueLabelsKeysFollowTheirMarkers)
{
    // Labels are matched to markers by identifier; a marker without a label keeps its own name.
    const auto read = metadataOf(writeAiff(mapOf({ { "NumCuePoints", "2" },
                                                   { "Cue0Identifier", "3" },
                                                   { "Cue1Identifier", "5" },
                                                   { "NumCueLabels", "1" },
                                                   { "CueLabel0Identifier", "5" },
                                                   { "CueLabel0Text", "end" } }),
                                           1, 16));
    EXPECT_EQ(read["NumCuePoints"], "2");
    // One label was written and two are read: the reader gives each marker a label entry, numbered
    // like the marker itself. That is why "end", written as label 0, comes back as label 1.
    EXPECT_EQ(read["NumCueLabels"], "2");
    EXPECT_EQ(read["CueLabel0Identifier"], "3");
    EXPECT_EQ(read["CueLabel0Text"], "CueLabel0");
    EXPECT_EQ(read["CueLabel1Identifier"], "5");
    EXPECT_EQ(read["CueLabel1Text"], "end");
    EXPECT_EQ(read["Cue1Offset"], "0");
}

TEST(AiffMetadata, MarkerLabelsAreFoundByIdentifierWhateverTheLabelCountClaims)
{
    struct Case
    {
        const char* markerIdentifier;
        const char* numLabels;
        const char* expectedLabel;
    };
    // With a count of 1 just label 0 is looked at; its identifier 7 does not match marker 1, so
    // the marker gets its default name. A count of 2 brings label 1 into reach.
    const Case cases[] = {
        { "1", "1", "CueLabel0" },
        // Label 1 has no identifier key, which counts as identifier 1.
        { "1", "2", "one" },
        { "7", "2000000000", "seven" },
        // No label has identifier 9: the search ends with the map instead of two billion lookups later.
        { "9", "2000000000", "CueLabel0" },
    };
    for (const auto& c : cases)
    {
        const auto read = metadataOf(writeAiff(mapOf({ { "NumCuePoints", "1" },
                                                       { "Cue0Identifier", c.markerIdentifier },
                                                       { "NumCueLabels", c.numLabels },
                                                       { "CueLabel0Identifier", "7" },
                                                       { "CueLabel0Text", "seven" },
                                                       { "CueLabel1Text", "one" } }),
                                               1, 16));
        EXPECT_EQ(read["CueLabel0Text"], c.expectedLabel) << c.markerIdentifier << ", " << c.numLabels;
    }
}

TEST(AiffMetadata, MarkerIdentifiersCountedFromZeroAreMovedUpByOne)
{
    struct Case
    {
        const char* first;
        const char* second;
        const char* readFirst;
        const char* readSecond;
    };
    // One identifier of 0 moves all of them, so 0 and 1 become 1 and 2. Without a zero, 3 and 5
    // stay as they are.
    for (const auto& c : { Case{ "0", "1", "1", "2" }, Case{ "3", "5", "3", "5" } })
    {
        const auto read = metadataOf(writeAiff(mapOf({ { "NumCuePoints", "2" },
                                                       { "Cue0Identifier", c.first },
                                                       { "Cue1Identifier", c.second },
                                                       { "NumCueLabels", "2" },
                                                       { "CueLabel0Identifier", c.first },
                                                       { "CueLabel0Text", "a" },
                                                       { "CueLabel1Identifier", c.second },
                                                       { "CueLabel1Text", "b" } }),
                                               1, 16));
        EXPECT_EQ(read["Cue0Identifier"], c.readFirst);
        EXPECT_EQ(read["Cue1Identifier"], c.readSecond);
        EXPECT_EQ(read["CueLabel0Text"], "a") << "labels still find their markers after the move";
        EXPECT_EQ(read["CueLabel1Text"], "b");
    }
}

TEST(AiffMetadata, AnInstrumentChunkAlwaysReadsAsTwoLoops)
{
    // The chunk has room for exactly two loops, so the written loop count of 7 has no effect. The
    // note and velocity limits come back as the defaults that the writer filled in.
    const auto read =
        metadataOf(writeAiff(mapOf({ { "MidiUnityNote", "60" }, { "NumSampleLoops", "7" } }), 1, 16));
    EXPECT_EQ(read["NumSampleLoops"], "2");
    EXPECT_EQ(read["HighNote"], "127");
    EXPECT_EQ(read["LowVelocity"], "1");
}

// After the gap at index 2 nothing more survives the round trip. The value 40 is neither kept
// under its own key nor moved down into the free index.
TEST(AiffMetadata, TransientsStopAtTheFirstMissingIndex)
{
    const auto read = metadataOf(
        writeAiff(mapOf({ { "transient0", "10" }, { "transient1", "20" }, { "transient3", "40" } }), 1, 16));
    EXPECT_EQ(read["transient0"], "10");
    EXPECT_EQ(read["transient1"], "20");
    EXPECT_FALSE(read.containsKey("transient2"));
    EXPECT_FALSE(read.containsKey("transient3"));
}

TEST(AiffMetadata, TransientEntriesAreCountedFromTheChunkLength)
{
    // An entry is 24 bytes: a fixed word, the position and 16 zero bytes.
    const auto entry = [](std::uint32_t position)
    { return bigEndian(0x10000, 4) + bigEndian(position, 4) + Bytes(16, 0); };
    const auto withEntries = [&](const Bytes& entries)
    {
        // A header claiming many entries: the reader goes by the length.
        Bytes header(72, 0);
        return metadataOf(form("AIFF", { comm(1, 2, 16), ssnd(Bytes(4, 0)),
                                         chunk("trns", header + bigEndian(99, 4) + entries) }));
    };
    // The body is 76 + 3 x 24 = 148 bytes, and (148 - 76) / 24 gives the three entries, whatever
    // the claimed 99 says.
    const auto three = withEntries(entry(5) + entry(6) + entry(7));
    EXPECT_EQ(three["transient0"], "5");
    EXPECT_EQ(three["transient2"], "7");
    EXPECT_FALSE(three.containsKey("transient3"));
    const auto none = withEntries({});
    EXPECT_FALSE(none.containsKey("transient0"));
    EXPECT_FALSE(none.containsKey("MetaDataSource")) << "no key read, so no source either";
}

TEST(AiffReading, ReadingAFileWithTransientAndFillerChunksPrintsNothing)
{
    // The writer puts both chunks in every file it writes with metadata.
    const auto file = writeAiff(mapOf({ { "transient0", "10" } }), 1, 16, testSignal(1, 8, 16));
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The file was written before the capture began, so the check covers the reading alone.
    const auto read = metadataOf(file);
    // Both captures have to end before the expectations, or a failure message would disappear into
    // the captured text.
    const auto printed = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(read["transient0"], "10");
    EXPECT_EQ(printed, "");
}

TEST(AiffMetadata, TextsThatAreNotUtf8ReadAsOneCharacterAByte)
{
    // An older single-byte label keeps its letters instead of turning into nothing.
    const auto read =
        metadataOf(form("AIFF", { comm(1, 1, 16), ssnd({ 0, 0 }), markChunk({ { 1, "caf\xe9!" } }) }));
    // The byte E9 followed by an exclamation mark is not valid UTF-8. Read as one character a byte
    // it is U+00E9, which UTF-8 writes as C3 A9.
    EXPECT_EQ(read["CueLabel0Text"], juce::String::fromUTF8("caf\xc3\xa9!"));
}

TEST(AiffMetadata, AnEmptyMapReadsBackEmpty)
{
    // An empty map writes no optional chunks, so there is nothing to read and not even the
    // MetaDataSource key appears.
    EXPECT_EQ(metadataOf(writeAiff({}, 2, 16, testSignal(2, 4, 16))).size(), 0);
}

// ---- Reading AIFC and the chunk scan ---------------------------------------------------------------------

TEST(AiffReading, LittleEndianAifcSamplesReadRight)
{
    struct Case
    {
        int bits;
        Bytes samples; // two stereo frames, least significant byte first
        Channels expected;
    };
    // In the 16-bit case CC ED is 0xEDCC, which is -0x1234, and the expected value is that number
    // times 65536. Negative values are multiplied because shifting them left is not defined in
    // older C++. The second sample of each frame belongs to channel 1, so the expected lists read
    // across the bytes.
    const Case cases[] = {
        { 16,
          { 0x01, 0x00, 0xFE, 0xFF, 0x34, 0x12, 0xCC, 0xED },
          { { 1 << 16, 0x1234 << 16 }, { -2 * 65536, -0x1234 * 65536 } } },
        { 24,
          { 0x03, 0x02, 0x01, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x56, 0x34, 0x12 },
          { { 0x010203 << 8, static_cast<int>(0x80000000) }, { -256, 0x123456 << 8 } } },
        { 32,
          { 0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0x78, 0x56, 0x34, 0x12 },
          { { 0x01020304, static_cast<int>(0x80000000) }, { -1, 0x12345678 } } },
    };
    for (const auto& c : cases)
    {
        const auto reader = openAiff(form("AIFC", { fver(), comm(2, 2, c.bits, "sowt"), ssnd(c.samples) }));
        ASSERT_NE(reader, nullptr) << c.bits;
        EXPECT_EQ(readAll(*reader), c.expected) << c.bits;
    }
}

TEST(AiffReading, CompressionTypesDecideWhetherAFileIsRead)
{
    struct Case
    {
        const char* compression;
        bool opens;
        int firstSample;
    };
    // The bytes 1, 2 make the order visible: "NONE" and "twos" give 0x0102 and "sowt" gives
    // 0x0201. The refused types hold coded or float samples, which must not be read as plain
    // integers.
    const Case cases[] = {
        { "NONE", true, 0x0102 << 16 }, { "twos", true, 0x0102 << 16 }, { "sowt", true, 0x0201 << 16 },
        { "ulaw", false, 0 },           { "fl32", false, 0 },           { "ima4", false, 0 },
    };
    for (const auto& c : cases)
    {
        const auto reader = openAiff(form("AIFC", { fver(), comm(1, 1, 16, c.compression), ssnd({ 1, 2 }) }));
        ASSERT_EQ(reader != nullptr, c.opens) << c.compression;
        if (reader != nullptr)
        {
            EXPECT_EQ(readAll(*reader)[0][0], c.firstSample) << c.compression;
        }
    }
}

TEST(AiffReading, InAifcAnUnknownChunkAfterTheSoundEndsTheScan)
{
    // The same marker chunk closes all three files, so whether its keys appear shows whether the
    // scan got that far.
    const auto mark = markChunk({ { 1, "a" } });
    const auto before = openAiff(
        form("AIFC", { fver(), comm(1, 1, 16, "NONE"), ssnd({ 0, 0 }), chunk("APPL", { 1, 2 }), mark }));
    ASSERT_NE(before, nullptr);
    EXPECT_FALSE(before->metadataValues.containsKey("NumCuePoints"));
    // A plain AIFF file, or an unknown chunk before the sound data, keeps the scan going.
    const auto plain =
        openAiff(form("AIFF", { comm(1, 1, 16), ssnd({ 0, 0 }), chunk("APPL", { 1, 2 }), mark }));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->metadataValues["NumCuePoints"], "1");
    const auto early = openAiff(
        form("AIFC", { fver(), chunk("APPL", { 1, 2 }), comm(1, 1, 16, "NONE"), ssnd({ 0, 0 }), mark }));
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->metadataValues["NumCuePoints"], "1");
}

TEST(AiffReading, AnUnknownFormatVersionEndsTheScanKeepingWhatWasRead)
{
    // COMM and SSND come before the bad version, so the file opens, and the markers behind it are
    // not seen. In the second file the scan stops before COMM, and without it there is nothing to
    // open.
    const auto reader = openAiff(form("AIFC", { comm(1, 1, 16, "NONE"), ssnd({ 0, 0 }),
                                                chunk("FVER", bigEndian(7, 4)), markChunk({ { 1, "a" } }) }));
    ASSERT_NE(reader, nullptr);
    EXPECT_FALSE(reader->metadataValues.containsKey("NumCuePoints"));
    EXPECT_EQ(
        openAiff(form("AIFC", { chunk("FVER", bigEndian(7, 4)), comm(1, 1, 16, "NONE"), ssnd({ 0, 0 }) })),
        nullptr);
}

TEST(AiffReading, AFrameWiderThanOneConversionPieceIsRefusedAtOpen)
{
    // 1440 channels of 32 bits fill a 5760-byte piece exactly; one more channel could never be read.
    const auto frameOf = [](int channels)
    {
        Bytes frame;
        for (int c = 0; c < channels; ++c)
            appendBigEndian(frame, static_cast<std::uint32_t>(c), 4);
        return frame;
    };
    EXPECT_EQ(openAiff(form("AIFF", { comm(1441, 2, 32), ssnd(frameOf(1441) + frameOf(1441)) })), nullptr);
    const auto widest = openAiff(form("AIFF", { comm(1440, 2, 32), ssnd(frameOf(1440) + frameOf(1440)) }));
    ASSERT_NE(widest, nullptr);
    const auto channels = readAll(*widest);
    EXPECT_EQ(channels[1439], (std::vector<int>{ 1439, 1439 }));
}

TEST(AiffReading, TheStreamIsDeletedOnARefusalOnlyWhenAskedTo)
{
    AiffAudioFormat format;
    const auto bad = text("FORMxxxxWAVE");
    // This stream does not copy the bytes, so they have to outlive it. It lives on the stack and
    // may not be deleted by the format.
    juce::MemoryInputStream kept(bad.data(), bad.size(), false);
    EXPECT_EQ(format.createReaderFor(&kept, false), nullptr);
    // Asks the stream for its length after the refusal, which works only if it was left alive.
    EXPECT_EQ(kept.getTotalLength(), 12) << "the caller's stream is still there";
    EXPECT_EQ(format.createReaderFor(new juce::MemoryInputStream(bad.data(), bad.size(), false), true),
              nullptr);
    EXPECT_EQ(format.createReaderFor(nullptr, true), nullptr);
}

TEST(AiffReading, TheFormatDescribesItself)
{
    AiffAudioFormat format;
    EXPECT_EQ(format.getFormatName(), "AIFF file");
    EXPECT_EQ(format.getFileExtensions(), (juce::StringArray{ ".aiff", ".aif" }));
    EXPECT_TRUE(format.canHandleFile(juce::File("/tmp/x.AIF")));
    EXPECT_FALSE(format.canHandleFile(juce::File("/tmp/x.wav")));
    // These are the depths that can be written. The reader also takes 32-bit files, as other tests
    // here show.
    EXPECT_EQ(format.getPossibleBitDepths(), (juce::Array<int>{ 8, 16, 24 }));
    EXPECT_EQ(format.getPossibleSampleRates(),
              (juce::Array<int>{ 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000 }));
    EXPECT_TRUE(format.canDoMono());
    EXPECT_TRUE(format.canDoStereo());
}

// ---- Damaged files ---------------------------------------------------------------------------------------

struct DamagedExpectation
{
    // Frames the reader reports after limiting itself to what the file holds. Zero means that the
    // file opens but has no samples.
    juce::int64 frames;
    int cuePoints; // -1: no such key
    // Uses -1 like the field above. A value of 0 differs from it: the count key is there and says
    // that no complete comment was found.
    int cueNotes;
};

/** What the reader makes of some of the damaged files; the rest need only be read without harm. */
const std::map<std::string, DamagedExpectation>& damagedExpectations()
{
    // Built once and handed out by reference. Each name must exist in the corpus folder, because
    // the test compares the number of files checked with the size of this table.
    static const std::map<std::string, DamagedExpectation> table = {
        { "odd-ssnd-length-past-end.aif", { 4, -1, -1 } }, { "odd-ssnd-offset-past-end.aif", { 0, -1, -1 } },
        { "odd-ssnd-before-comm.aif", { 0, -1, -1 } },     { "odd-truncated-samples.aif", { 4, -1, -1 } },
        { "odd-form-size-short.aif", { 0, -1, -1 } },      { "odd-mark-count-past-chunk.aif", { 4, 2, -1 } },
        { "odd-mark-text-past-chunk.aif", { 4, 0, -1 } },  { "odd-mark-empty.aif", { 4, -1, -1 } },
        { "odd-comt-count-past-chunk.aif", { 4, -1, 1 } }, { "odd-comt-length-past-chunk.aif", { 4, -1, 0 } },
        { "odd-zero-length-chunks.aif", { 4, -1, -1 } },   { "odd-trns-length-past-end.aif", { 4, -1, -1 } },
    };
    return table;
}

TEST(AiffDamagedFiles, BadFilesAreRefusedAndTheRestReadOnlyWhatTheyHold)
{
    const fs::path corpus = sourceFolder() / "tests/fuzz/aiff";
    ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
    int seen = 0;
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(corpus))
    {
        const auto name = entry.path().filename().string();
        const auto extension = entry.path().extension().string();
        if (extension != ".aif" && extension != ".aifc")
            continue;
        ++seen;
        // Binary mode, and in the next line a second pair of parentheses, without which the
        // compiler would take that line for the declaration of a function.
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto reader = openAiff(file);
        // With a start position of 0, rfind tests the beginning of the name alone. The prefix
        // decides the outcome: "bad-" files must be refused, and all others must open.
        if (name.rfind("bad-", 0) == 0)
        {
            EXPECT_EQ(reader, nullptr) << name;
            continue;
        }
        ASSERT_NE(reader, nullptr) << name;
        // The cast gives access to bytesPerFrame, which the base class does not offer.
        auto* ours = dynamic_cast<AiffAudioFormatReader*>(reader.get());
        ASSERT_NE(ours, nullptr);
        // A length taken from a damaged header must not promise more samples than the whole file
        // could hold.
        EXPECT_LE(reader->lengthInSamples * ours->bytesPerFrame, static_cast<juce::int64>(file.size()))
            << name;
        // Read a little past the end: everything is answered, the part outside as silence.
        const int frames = static_cast<int>(reader->lengthInSamples) + 3;
        juce::AudioBuffer<int> buffer(static_cast<int>(reader->numChannels), frames);
        EXPECT_TRUE(reader->read(reinterpret_cast<int* const*>(buffer.getArrayOfWritePointers()),
                                 buffer.getNumChannels(), 0, frames, false))
            << name;
        const auto& keys = reader->metadataValues;
        // A missing key reads as an empty string and counts as 0, so files without markers skip
        // the loop. The point is that the announced count matches the keys that are really there.
        for (int n = 0; n < keys["NumCuePoints"].getIntValue(); ++n)
            EXPECT_TRUE(keys.containsKey("CueLabel" + juce::String(n) + "Text")) << name << " marker " << n;
        for (int n = 0; n < keys["NumCueNotes"].getIntValue(); ++n)
            EXPECT_TRUE(keys.containsKey("CueNote" + juce::String(n) + "Text")) << name << " comment " << n;
        const auto expected = damagedExpectations().find(name);
        if (expected == damagedExpectations().end())
            continue;
        ++checked;
        const auto& e = expected->second;
        EXPECT_EQ(reader->lengthInSamples, e.frames) << name;
        EXPECT_EQ(keys.containsKey("NumCuePoints") ? keys["NumCuePoints"].getIntValue() : -1, e.cuePoints)
            << name;
        EXPECT_EQ(keys.containsKey("NumCueNotes") ? keys["NumCueNotes"].getIntValue() : -1, e.cueNotes)
            << name;
    }
    // Guards against an almost empty folder, in which the loop would check next to nothing and
    // still pass.
    EXPECT_GT(seen, 30);
    // Fails when a file named in the table has been renamed or removed.
    EXPECT_EQ(checked, static_cast<int>(damagedExpectations().size()));
}

TEST(AiffDamagedFiles, ManyMarkersAreReadWithoutSearchingTheMapForEachKey)
{
    // 16384 markers of 8 bytes make 65536 keys from 128 KiB (a file may hold four times as many): added one
    // key at a time, each addition searches the growing map, and the read takes minutes instead of a second.
    constexpr std::uint32_t markers = 16384;
    Bytes body = bigEndian(markers, 2);
    for (std::uint32_t n = 0; n < markers; ++n)
    {
        // Identifiers start at 1, so the reader has no reason to move them up, and marker n has
        // identifier n + 1.
        appendBigEndian(body, n + 1, 2);
        appendBigEndian(body, n, 4);
        appendBigEndian(body, 0, 2); // an empty counted string and its pad
    }
    const auto reader = openAiff(form("AIFF", { comm(1, 1, 16), ssnd({ 0, 0 }), chunk("MARK", body) }));
    ASSERT_NE(reader, nullptr);
    const auto& keys = reader->metadataValues;
    EXPECT_EQ(keys["NumCuePoints"], "16384");
    EXPECT_EQ(keys["Cue16383Identifier"], "16384");
    EXPECT_EQ(keys["Cue16383Offset"], "16383");
    EXPECT_EQ(keys["CueLabel16383Text"], "");
    // Each marker gives four keys, an identifier and an offset plus a label identifier and a label
    // text. The other three are the two counts and MetaDataSource.
    EXPECT_EQ(keys.size(), 4 * 16384 + 3);
}

TEST(AiffDamagedFiles, EveryPrefixOfAFullFileIsReadWithoutHarm)
{
    const auto full = writeAiff(mapOf({ { "NumCuePoints", "2" },
                                        { "Cue0Offset", "1" },
                                        { "Cue1Offset", "2" },
                                        { "NumCueNotes", "1" },
                                        { "CueNote0Text", "note" },
                                        { "MidiUnityNote", "60" },
                                        { "transient0", "9" } }),
                                2, 16, testSignal(2, 8, 16));
    // Every cut through the chunks before the filler and through the sound data, and a few in the filler.
    const size_t fillerStart = 400;
    // The end of the file is the 16-byte start of SSND and 8 stereo frames of 16 bits, which are
    // 32 bytes.
    const size_t soundStart = full.size() - 16 - 32;
    for (size_t cut = 0; cut <= full.size(); cut += (cut >= fillerStart && cut < soundStart) ? 61 : 1)
    {
        const Bytes prefix(full.begin(), full.begin() + static_cast<long>(cut));
        const auto reader = openAiff(prefix);
        // A prefix may be refused or opened. If it opens, the checks below hold it to the bytes it
        // has.
        if (reader == nullptr)
            continue;
        // A stereo frame of 16 bits takes 4 bytes, so the reported length must fit in the part
        // that was kept.
        EXPECT_LE(reader->lengthInSamples * 4, static_cast<juce::int64>(cut)) << cut;
        readAll(*reader);
    }
}

// ---- Outside tools ---------------------------------------------------------------------------------------

TEST(AiffOutsideTools, FilesSoxWritesReadRight)
{
    REQUIRE_TOOL("sox");
    ScratchFolder folder;
    struct Case
    {
        int bits;
        const char* type;
    };
    // sox also supplies 32-bit files, which our own writer does not make, and AIFC files with
    // their longer COMM chunk.
    for (const auto& c : { Case{ 8, "aiff" }, Case{ 16, "aiff" }, Case{ 24, "aiff" }, Case{ 32, "aiff" },
                           Case{ 16, "aifc" }, Case{ 24, "aifc" } })
    {
        const auto signal = testSignal(2, 500, c.bits);
        Bytes raw;
        // Brings the samples back from the top of 32 bits to their own width: at 24 bits,
        // 0x12345600 is shifted by 8 and leaves as 12 34 56. The shift is done unsigned, so no
        // sign bits come in from above.
        for (size_t i = 0; i < 500; ++i)
            for (const auto& channel : signal)
                appendBigEndian(raw, static_cast<std::uint32_t>(channel[i]) >> (32 - c.bits), c.bits / 8);
        folder.write("in.raw", raw);
        const auto name = "out." + std::string(c.type);
        int status = 0;
        // The options before the first file name describe the raw input, which has no header of
        // its own; -t before the second chooses the container to write. Files from the round
        // before are overwritten.
        run("sox -t raw -r 48000 -e signed-integer -b " + std::to_string(c.bits) + " -c 2 -B '" +
                folder.path("in.raw") + "' -t " + c.type + " '" + folder.path(name) + "' 2>&1",
            status);
        ASSERT_EQ(status, 0) << "sox could not write " << c.bits << "-bit " << c.type;
        const auto reader = openAiff(folder.read(name));
        ASSERT_NE(reader, nullptr) << c.bits << "-bit " << c.type;
        EXPECT_EQ(reader->sampleRate, 48000.0);
        EXPECT_EQ(reader->bitsPerSample, static_cast<unsigned int>(c.bits));
        EXPECT_EQ(readAll(*reader), signal) << c.bits << "-bit " << c.type;
        // In AIFF files sox leaves its name in a comment.
        if (std::string(c.type) == "aiff")
        {
            EXPECT_TRUE(reader->metadataValues["CueNote0Text"].contains("SoX"));
        }
    }
}

TEST(AiffOutsideTools, SoxFloatAifcIsRefusedAndLittleEndianAifcReadsAsSoxReadsIt)
{
    REQUIRE_TOOL("sox");
    ScratchFolder folder;
    int status = 0;
    // A hundredth of a second of sine tone is enough, since the format of the samples alone should
    // lead to the refusal.
    run("sox -n -r 44100 -c 1 -e floating-point -b 32 '" + folder.path("float.aifc") +
            "' synth 0.01 sine 440 2>&1",
        status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(openAiff(folder.read("float.aifc")), nullptr);

    // sox does not write "sowt" data, but reads it: the same file must give both of us the same samples.
    const auto signal = testSignal(2, 300, 16);
    // Built by hand with the low byte first: a sample 0x12340000 becomes 34 12.
    Bytes samples;
    for (size_t i = 0; i < 300; ++i)
        for (const auto& channel : signal)
        {
            const auto value = static_cast<std::uint32_t>(channel[i]) >> 16;
            samples.push_back(static_cast<std::uint8_t>(value));
            samples.push_back(static_cast<std::uint8_t>(value >> 8));
        }
    const auto file = form("AIFC", { fver(), comm(2, 300, 16, "sowt"), ssnd(samples) });
    folder.write("sowt.aifc", file);
    const auto reader = openAiff(file);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(readAll(*reader), signal);
    // Both readers are compared with the signal itself, so an error they share would show as well.
    EXPECT_EQ(soxSamples(folder.path("sowt.aifc"), 2), signal);
}

TEST(AiffOutsideTools, FilesWeWriteReadRightInSoxAndPython)
{
    REQUIRE_TOOL("sox");
    REQUIRE_TOOL("soxi");
    ScratchFolder folder;
    // The markers are read back by Python at the end, so their identifiers, offsets and labels
    // must match the text expected there. The remaining keys put other chunks into the file that
    // the tools have to get past.
    const auto metadata = mapOf({ { "NumCuePoints", "2" },
                                  { "Cue0Identifier", "3" },
                                  { "Cue0Offset", "10" },
                                  { "Cue1Identifier", "5" },
                                  { "Cue1Offset", "20" },
                                  { "NumCueLabels", "2" },
                                  { "CueLabel0Identifier", "3" },
                                  { "CueLabel0Text", "start" },
                                  { "CueLabel1Identifier", "5" },
                                  { "CueLabel1Text", "end" },
                                  { "NumCueNotes", "1" },
                                  { "CueNote0Text", "odd" },
                                  { "MidiUnityNote", "60" },
                                  { "beats", "4" },
                                  { "transient0", "12" } });
    for (const int bits : { 8, 16, 24 })
        for (const int rate : { 44100, 12345 })
        {
            const auto signal = testSignal(2, 333, bits);
            const auto name = std::to_string(bits) + "-" + std::to_string(rate) + ".aiff";
            folder.write(name, writeAiff(metadata, 2, bits, signal, rate));
            int status = 0;
            std::string info;
            // Each option prints one line, so this order fixes the order of the expected text:
            // rate, channels, bits, frames.
            for (const char* option : { "-r", "-c", "-b", "-s" })
            {
                info += run(std::string("soxi ") + option + " '" + folder.path(name) + "' 2>&1", status);
                ASSERT_EQ(status, 0) << info;
            }
            EXPECT_EQ(info, std::to_string(rate) + "\n2\n" + std::to_string(bits) + "\n333\n") << name;
            EXPECT_EQ(soxSamples(folder.path(name), 2), signal) << name;
        }

    // The sox checks above have already run at this point; a skip here marks just the Python part
    // as not done.
    if (!haveTool("python3"))
        GTEST_SKIP() << "python3 is not installed; its aifc check of the markers was not run";
    int status = 0;
    // Prints channels, bytes per sample, rate and frames on the first line and the markers on the
    // second. Error output is merged into the result, so -W ignore is needed to keep warnings out
    // of the compared text.
    const auto python = run("python3 -W ignore -c \"import aifc,sys; f=aifc.open(sys.argv[1]); "
                            "print(f.getnchannels(), f.getsampwidth(), f.getframerate(), f.getnframes()); "
                            "print(f.getmarkers())\" '" +
                                folder.path("16-44100.aiff") + "' 2>&1",
                            status);
    // Looked for before the status is checked, because a failed import ends with a non-zero status
    // too and would otherwise count as a failure.
    if (python.find("No module named") != std::string::npos)
        GTEST_SKIP() << "this python3 has no aifc module; its check of the markers was not run";
    ASSERT_EQ(status, 0) << python;
    // Labels carry their zero byte inside the counted string.
    EXPECT_EQ(python, "2 2 44100 333\n[(3, 10, b'start\\x00'), (5, 20, b'end\\x00')]\n");
}

} // namespace
} // namespace orvane::testing
