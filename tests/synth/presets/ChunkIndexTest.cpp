/*
 * Checks the tag, length and value chunk format at two levels: single chunks, and the preset index
 * made of them. The chunk tests go both ways through chunks.bin, comparing what the codec writes
 * with literal bytes and reading hand-made bytes back. The index tests build a preset tree over a
 * temporary store, which writes ambt.dat as it is constructed, or hand candidate bytes to
 * loadIndex and look at the resulting tree. A stream has to be open before a codec is attached to
 * it.
 */
#include "PresetStoreFixture.h"

#include "synth/presets/vrtxChunkIO.h"

#include <cstring>

namespace vrtx::testing
{
namespace
{

using IO = vrtxCCPFileIO;

// The environment variable wins, so a test run can name the source tree. Otherwise four steps up
// from this file's path pass presets, synth and tests and end at the root.
fs::path chunkSourceFolder()
{
    if (const char* fromTestRun = std::getenv("IVS_SOURCE_DIR"))
        return fromTestRun;
    return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
}

// A file that can't be opened gives an empty string, not an error, so a wrong source folder shows
// up as a failed comparison.
std::string fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

class ChunkIOTest : public PresetStoreTest
{
protected:
    /** Writes chunks with a fresh codec and answers the file's bytes. */
    template <typename Body> std::string written(Body body)
    {
        auto io = IO::create(settings);
        EXPECT_EQ(io->openRelative("chunks.bin", "wb"), 0);
        vrtxChunkIO codec;
        EXPECT_EQ(codec.attach(io.get()), 0);
        body(codec);
        // Closing comes before reading back because close itself can report a failed write, and
        // the file may then not exist, as the full.bin case below shows.
        EXPECT_EQ(io->close(), 0);
        return readRaw("chunks.bin").value_or("");
    }

    // The caller owns the stream and must keep it alive while a codec is attached, since the codec
    // is given only a raw pointer.
    std::unique_ptr<IO> openForReading(const std::string& bytes)
    {
        writeRaw("chunks.bin", bytes);
        auto io = IO::create(settings);
        EXPECT_EQ(io->openRelative("chunks.bin", "rb"), 0);
        return io;
    }
};

TEST_F(ChunkIOTest, AChunkIsTagBigEndianLengthAndValue)
{
    // 300 is 0x012c, so both length bytes are non-zero and a swapped byte order would show.
    const std::string value(300, 'v');
    const auto bytes = written(
        [&](vrtxChunkIO& codec)
        {
            // The tag has five characters, but only the first four reach the file. Reading with
            // the same five-character tag must still match.
            codec.setTag("BANK ");
            codec.setValue(value.data(), 300);
            EXPECT_EQ(codec.writeChunk(), 0);
            codec.setTag("PRST");
            codec.setValue("", 0);
            EXPECT_EQ(codec.writeChunk(), 0);
        });
    // The second literal contains zero bytes, so its size of 6 is passed; without it the string
    // would end after PRST.
    EXPECT_EQ(bytes, std::string("BANK\x01\x2c") + value + std::string("PRST\x00\x00", 6));

    auto io = openForReading(bytes);
    vrtxChunkIO codec;
    ASSERT_EQ(codec.attach(io.get()), 0);
    char text[vrtxChunkIO::valueCapacity + 1];
    ASSERT_EQ(codec.readChunk("BANK "), 0);
    EXPECT_TRUE(codec.isMatched());
    ASSERT_EQ(codec.getString(text, sizeof(text)), 0);
    EXPECT_EQ(std::string(text), value);

    ASSERT_EQ(codec.readChunk("PRST"), 0);
    ASSERT_EQ(codec.getString(text, sizeof(text)), 0);
    EXPECT_EQ(std::string(text), "");
    // The 42 shows that a failed scan leaves the caller's number untouched.
    int number = 42;
    EXPECT_EQ(codec.getInt(number), vrtxChunkIO::noNumber);
    EXPECT_EQ(number, 42);
    EXPECT_EQ(codec.readChunk("PRST"), vrtxChunkIO::shortRead);
}

// A different tag is not an error: readChunk returns 0 and keeps the value, so callers have to ask
// isMatched before they use it.
TEST_F(ChunkIOTest, AnotherTagIsReadButNotMatched)
{
    // The literal is split because a hex escape takes every hex digit that follows; unsplit, \x02
    // would swallow the 07.
    auto io = openForReading(std::string("SBNK\x00\x02"
                                         "07",
                                         8));
    vrtxChunkIO codec;
    codec.attach(io.get());
    EXPECT_EQ(codec.readChunk("BANK"), 0);
    EXPECT_FALSE(codec.isMatched());
    int number = 0;
    EXPECT_EQ(codec.getInt(number), 0);
    EXPECT_EQ(number, 7);
}

TEST_F(ChunkIOTest, ATooLongValueIsRefusedAndThePreviousOneRepeated)
{
    const std::string tooLong(513, 'x');
    const auto bytes = written(
        [&](vrtxChunkIO& codec)
        {
            codec.setTag("PRST");
            EXPECT_EQ(codec.setValue("Deep", 4), 0);
            // 513 is one byte above the capacity of 512. The refusal leaves "Deep" in the codec,
            // so the next writeChunk succeeds and stores that.
            EXPECT_EQ(codec.setValue(tooLong.data(), 513), vrtxChunkIO::valueTooLong);
            EXPECT_EQ(codec.writeChunk(), 0);
        });
    EXPECT_EQ(bytes, std::string("PRST\x00\x04"
                                 "Deep",
                                 10));
}

TEST_F(ChunkIOTest, AStoredLengthAboveTheBufferIsRefusedBeforeTheValueIsRead)
{
    // The length bytes 02 01 mean 2 * 256 + 1 = 513.
    auto io = openForReading(std::string("BANK\x02\x01", 6) + std::string(513, 'x'));
    vrtxChunkIO codec;
    codec.attach(io.get());
    EXPECT_EQ(codec.readChunk("BANK"), vrtxChunkIO::storedValueTooLong);
    int position = 0;
    EXPECT_EQ(io->getPosition(&position), 0);
    // Four tag bytes and two length bytes were consumed and none of the value. The length of 0
    // checked next means no stale or oversized length stays behind.
    EXPECT_EQ(position, 6);
    EXPECT_EQ(codec.getLength(), 0);
}

TEST_F(ChunkIOTest, AFullBufferValueDoesNotFitATextOfTheSameSize)
{
    // 0x0200 is 512, which just fills the value buffer. As text it needs a 513th byte for the
    // terminator, hence the refusal for the first array and not for the larger one.
    auto io = openForReading(std::string("BANK\x02\x00", 6) + std::string(512, 'x'));
    vrtxChunkIO codec;
    codec.attach(io.get());
    ASSERT_EQ(codec.readChunk("BANK"), 0);
    char text[vrtxChunkIO::valueCapacity];
    EXPECT_EQ(codec.getString(text, sizeof(text)), vrtxChunkIO::valueTooLong);
    char larger[vrtxChunkIO::valueCapacity + 1];
    EXPECT_EQ(codec.getString(larger, sizeof(larger)), 0);
    EXPECT_EQ(std::strlen(larger), 512u);
}

// Leading blanks and trailing characters are tolerated, so " -3x" gives -3. Without digits, or
// with a number too large for an int, the result is noNumber and the initial -1 stays. No stream
// is needed to scan a value.
TEST_F(ChunkIOTest, CountsAreScannedWithACheck)
{
    const struct
    {
        std::string value;
        int expected;
        int result;
    } cases[] = { { "05", 5, 0 },
                  { "100", 100, 0 },
                  { " -3x", -3, 0 },
                  { "abc", -1, vrtxChunkIO::noNumber },
                  { "99999999999", -1, vrtxChunkIO::noNumber } };
    for (const auto& c : cases)
    {
        vrtxChunkIO codec;
        codec.setValue(c.value.data(), static_cast<int>(c.value.size()));
        int number = -1;
        EXPECT_EQ(codec.getInt(number), c.result) << c.value;
        EXPECT_EQ(number, c.expected) << c.value;
    }
}

TEST_F(ChunkIOTest, MissingArgumentsClosedStreamsAndFailedWrites)
{
    // No attach succeeds until the full.bin stream, so the early writeChunk and readChunk calls
    // run without a stream and answer missingArgument.
    vrtxChunkIO codec;
    EXPECT_EQ(codec.attach(nullptr), vrtxChunkIO::missingArgument);
    EXPECT_EQ(codec.setTag(nullptr), vrtxChunkIO::missingArgument);
    EXPECT_EQ(codec.setValue(nullptr, 1), vrtxChunkIO::missingArgument);
    EXPECT_EQ(codec.writeChunk(), vrtxChunkIO::missingArgument);
    EXPECT_EQ(codec.readChunk("BANK"), vrtxChunkIO::missingArgument);
    EXPECT_EQ(codec.getString(nullptr, 10), vrtxChunkIO::missingArgument);

    auto closed = IO::create(settings);
    EXPECT_EQ(codec.attach(closed.get()), vrtxChunkIO::streamNotOpen);

    // With no room on the disk, opening still succeeds; the failure appears at writeChunk and
    // again at close, which leaves no file under the final name.
    FileFaults::bytesLeftOnDisk = 0;
    auto io = IO::create(settings);
    ASSERT_EQ(io->openRelative("full.bin", "wb"), 0);
    ASSERT_EQ(codec.attach(io.get()), 0);
    codec.setTag("NBBK");
    codec.setValue("01", 2);
    EXPECT_EQ(codec.writeChunk(), vrtxChunkIO::writeFailed);
    EXPECT_EQ(io->close(), IO::writeFailed);
    EXPECT_FALSE(exists("full.bin"));
}

using IndexTest = PresetStoreTest;

TEST_F(IndexTest, TheIndexOfAStoreEqualsTheGoldenBytes)
{
    makeStore({ { "MyPresets", false, { { "Bass", { "Deep", "Sub" } } } } });
    vrtxPresetTree tree(settings);
    EXPECT_EQ(tree.getStartUpResult(), 0);
    EXPECT_EQ(readRaw("ambt.dat"),
              fileBytes(chunkSourceFolder() / "tests/synth/presets/data/index-one-user-bank.dat"));
}

TEST_F(IndexTest, AnEmptyStoreHasABankCountOfZero)
{
    vrtxPresetTree tree(settings);
    // Ten bytes for the VORT chunk and eight for the count make 18. Counts have at least two
    // digits, so zero is "00".
    EXPECT_EQ(readRaw("ambt.dat"), std::string("VORT\x00\x04"
                                               "0000"
                                               "NBBK\x00\x02"
                                               "00",
                                               18));
}

TEST_F(IndexTest, FactoryBanksCountsAndNamesWithBlanks)
{
    std::vector<std::string> many;
    // A hundred presets push the count past two digits, so it must be stored as "100" with a
    // length of 3.
    for (int i = 0; i < 100; ++i)
        many.push_back("P" + std::to_string(i));
    makeStore({ { "Vintage Keys", true, { { "Warm Pad", many } } } });
    vrtxPresetTree tree(settings);
    const auto index = readRaw("ambt.dat").value_or("");
    EXPECT_NE(index.find(std::string("BANK\x00\x0c"
                                     "Vintage Keys",
                                     18)),
              std::string::npos);
    EXPECT_NE(index.find(std::string("TYPE\x00\x07"
                                     "FACTORY",
                                     13)),
              std::string::npos);
    EXPECT_NE(index.find(std::string("SBNK\x00\x08"
                                     "Warm Pad",
                                     14)),
              std::string::npos);
    EXPECT_NE(index.find(std::string("NBPR\x00\x03"
                                     "100",
                                     9)),
              std::string::npos);
}

TEST_F(IndexTest, AnIndexThatCannotBeWrittenKeepsTheOldOneAndTheTree)
{
    makeStore({ { "MyPresets", false, { { "Bass", { "Deep", "Sub" } } } } });
    writeRaw("ambt.dat", "previous index");
    // Set only after the store and the old index are in place, so that the limit applies to the
    // new index alone. An index without banks already takes 18 bytes, so 20 can't hold this one.
    FileFaults::bytesLeftOnDisk = 20;
    vrtxPresetTree tree(settings);
    EXPECT_EQ(tree.getStartUpResult(), IO::writeFailed);
    EXPECT_EQ(readRaw("ambt.dat"), "previous index");
    // The tree is complete although its index could not be saved: the failure is reported without
    // discarding the presets found.
    EXPECT_EQ(describe(tree), (std::vector<std::string>{ "MyPresets", "MyPresets/Bass", "MyPresets/Bass/Deep",
                                                         "MyPresets/Bass/Sub" }));
}

class IndexLoadTest : public PresetStoreTest
{
protected:
    /** Loads the bytes into a tree built on an empty store; answers the result and the tree's lines. */
    std::pair<int, std::vector<std::string>> load(const std::string& bytes)
    {
        // The name differs from ambt.dat, which the tree's constructor writes before the candidate
        // is opened.
        writeRaw("candidate.dat", bytes);
        vrtxPresetTree tree(settings);
        auto io = IO::create(settings);
        EXPECT_EQ(io->openRelative("candidate.dat", "rb"), 0);
        const int result = tree.loadIndex(*io);
        return { result, describe(tree) };
    }

    const std::string golden =
        fileBytes(chunkSourceFolder() / "tests/synth/presets/data/index-one-user-bank.dat");
};

TEST_F(IndexLoadTest, TheGoldenIndexLoads)
{
    const auto [result, lines] = load(golden);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(lines, (std::vector<std::string>{ "MyPresets", "MyPresets/Bass", "MyPresets/Bass/Deep",
                                                "MyPresets/Bass/Sub" }));
}

// This includes cuts that fall between two chunks, where each remaining chunk is whole but the
// index is incomplete.
TEST_F(IndexLoadTest, EveryTruncationIsRefusedAndAddsNothing)
{
    for (std::size_t length = 0; length < golden.size(); ++length)
    {
        const auto [result, lines] = load(golden.substr(0, length));
        EXPECT_NE(result, 0) << "cut at " << length;
        EXPECT_TRUE(lines.empty()) << "cut at " << length;
    }
}

TEST_F(IndexLoadTest, ChangedBytesNeverCrashAndAFailureAddsNothing)
{
    for (std::size_t position = 0; position < golden.size(); ++position)
        for (const unsigned char replacement : { 0x00, 0x7f, 0xff })
        {
            auto bytes = golden;
            bytes[position] = static_cast<char>(replacement);
            const auto [result, lines] = load(bytes);
            // Not every change is an error: a zero written over a zero length byte changes
            // nothing. Only a refused load has to leave the tree empty.
            if (result != 0)
            {
                EXPECT_TRUE(lines.empty()) << "byte " << position;
            }
        }
}

TEST_F(IndexLoadTest, TheCorpusOfMalformedIndexesIsRefused)
{
    const auto folder = chunkSourceFolder() / "tests/fuzz/presets/index";
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(folder))
    {
        const auto name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const auto [result, lines] = load(fileBytes(entry.path()));
        // The file name carries the expectation: a "bad-" prefix means refusal, and any other name
        // must load.
        if (name.rfind("bad-", 0) == 0)
        {
            EXPECT_NE(result, 0);
            EXPECT_TRUE(lines.empty());
        }
        else
            EXPECT_EQ(result, 0);
        ++seen;
    }
    // Guards against passing because the corpus folder is empty or has lost files.
    EXPECT_GE(seen, 15);
}

TEST_F(ChunkIOTest, TheCorpusOfChunkStreamsIsReadWithoutACrash)
{
    const auto folder = chunkSourceFolder() / "tests/fuzz/presets/chunk";
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(folder))
    {
        SCOPED_TRACE(entry.path().filename().string());
        auto io = openForReading(fileBytes(entry.path()));
        vrtxChunkIO codec;
        codec.attach(io.get());
        char text[vrtxChunkIO::valueCapacity + 1];
        int chunks = 0;
        int result = 0;
        // Chunks with other tags also return 0, so the loop runs on to the first error or the end
        // of the stream. If 1000 chunks are read and another still succeeds, result stays 0 and
        // the check after the loop fails, instead of the test hanging.
        while ((result = codec.readChunk("BANK")) == 0 && chunks < 1000)
        {
            EXPECT_LE(codec.getLength(), vrtxChunkIO::valueCapacity);
            EXPECT_EQ(codec.getString(text, sizeof(text)), 0);
            ++chunks;
        }
        EXPECT_NE(result, 0);
        ++seen;
    }
    EXPECT_GE(seen, 5);
}

} // namespace
} // namespace vrtx::testing
