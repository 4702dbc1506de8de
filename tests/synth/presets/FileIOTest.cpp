/*
 * Pins down how vrtxCCPFileIO reads, writes and manages files, using real files that the fixture's
 * helpers lay out and read back. The text reader is driven by a table: a case holds file content
 * and a list of calls, and one parameterised test plays them in order on a single open reader. The
 * other tests call the object directly to check return codes, folder handling and paths. Writing
 * has a strict order: openRelative, write, then close to put the content under its final name, or
 * discard to drop it. Disk failures are simulated through the static switches of FileFaults.
 */
#include "PresetStoreFixture.h"

#include <clocale>
#include <cstring>

namespace vrtx::testing
{
namespace
{

using IO = vrtxCCPFileIO;

enum class Op
{
    token,
    token4, // a word read into a 4-byte buffer
    integer,
    number,
    skipLine,
    exhausted
};

struct Step
{
    Op op;
    // Expected return code. For exhausted it is not looked at, because that call answers through
    // text instead.
    int result;
    std::string text; // the word, the integer in decimal, the float as written, or "1"/"0" for exhausted
};

struct ReaderCase
{
    // Becomes the last part of the test's name, so GoogleTest needs it to be unique and made of
    // letters, digits or underscores.
    const char* name;
    // A std::string rather than a C string, so that a case can hold a zero byte when it passes the
    // length explicitly.
    std::string content;
    std::vector<Step> steps;
};

// Steps of a case share one read position, so a result depends on what the earlier steps consumed.
// In the first case readInt takes 12 together with its line end, and the next token is therefore
// NEXT. An integer read uses up its line even when it yields 0 or is refused, which is why 8
// follows the line "abc". Literals are split after \x7f because a hex escape would otherwise
// swallow the following f as another digit.
const std::vector<ReaderCase> readerCases = {
    { "WordThenNumberOnTheSameLine",
      "  KEY 12\nNEXT",
      { { Op::token, 0, "KEY" },
        { Op::integer, 0, "12" },
        { Op::token, 0, "NEXT" },
        { Op::token, IO::endOfData, "" } } },
    { "WordAtTheEndWithoutLineEnd", "last", { { Op::token, 0, "last" }, { Op::exhausted, 0, "1" } } },
    { "BracesBarAndTildeSplitWords",
      "a{b|c}d~e\x7f"
      "f\xc3\xa9g",
      { { Op::token, 0, "a" },
        { Op::token, 0, "b" },
        { Op::token, 0, "c" },
        { Op::token, 0, "d" },
        { Op::token, 0, "e" },
        { Op::token, 0, "f" },
        { Op::token, 0, "g" } } },
    { "NumberSignAndAtSignBelongToWords",
      "#x@y @ATTR",
      { { Op::token, 0, "#x@y" }, { Op::token, 0, "@ATTR" } } },
    { "ZeroByteInsideTheFileGivesAnEmptyWord",
      std::string("\0abc", 4),
      { { Op::token, 0, "" }, { Op::token, 0, "abc" } } },
    { "OnlySeparatorsIsEndOfData", " \t\r\n ", { { Op::token, IO::endOfData, "" } } },
    { "FloatAtTheVeryEndIsRefused", "0.5", { { Op::number, IO::endOfData, "" } } },
    { "FloatWithLineEnd", "0.5\n", { { Op::number, 0, "0.5" } } },
    { "FloatInTheCLocale", " -12.25 x", { { Op::number, 0, "-12.25" }, { Op::token, 0, "x" } } },
    { "FloatOfAWordIsZero", "abc\n", { { Op::number, 0, "0" } } },
    { "IntegerOnAnEmptyLine", "\n7\n", { { Op::integer, IO::endOfData, "" }, { Op::integer, 0, "7" } } },
    { "IntegerOnALetterLine", "abc\n8\n", { { Op::integer, 0, "0" }, { Op::integer, 0, "8" } } },
    { "IntegerStopsAtTheFirstOtherByte", "  -42abc\n", { { Op::integer, 0, "-42" } } },
    { "CarriageReturnLineFeedIsOneLineEnd",
      "12\r\n34\r\nW",
      { { Op::integer, 0, "12" }, { Op::integer, 0, "34" }, { Op::token, 0, "W" } } },
    { "LoneCarriageReturnEndsALine", "5\r6\n", { { Op::integer, 0, "5" }, { Op::integer, 0, "6" } } },
    { "IntegerAtTheEndWithoutLineEnd", "9", { { Op::integer, 0, "9" }, { Op::integer, IO::endOfData, "" } } },
    { "IntegerThatDoesNotFitIsRefused",
      "99999999999\n-2147483648\n2147483647\n2147483648\n",
      { { Op::integer, IO::operationFailed, "" },
        { Op::integer, 0, "-2147483648" },
        { Op::integer, 0, "2147483647" },
        { Op::integer, IO::operationFailed, "" } } },
    { "SkipLinePassesCommentsAndLineEnds",
      "# comment\r\nname line\nVALUE",
      { { Op::skipLine, 0, "" }, { Op::skipLine, 0, "" }, { Op::token, 0, "VALUE" } } },
    { "LongWordIsCutToTheBufferAndPassedOver",
      "ABCDEFGHIJ K",
      { { Op::token4, 0, "ABC" }, { Op::token4, 0, "K" }, { Op::token4, IO::endOfData, "" } } },
};

// Joins the fixture's file helpers and settings with a table row as parameter.
class ReaderTableTest : public PresetStoreTest, public ::testing::WithParamInterface<ReaderCase>
{
};

TEST_P(ReaderTableTest, ReadsAsTheTableSays)
{
    const auto& readerCase = GetParam();
    writeRaw("reader.txt", readerCase.content);
    auto io = IO::create(settings);
    // ASSERT rather than EXPECT, since no step means anything without an open reader.
    ASSERT_EQ(io->openRelative("reader.txt", "rt"), 0);

    // A failed expectation does not stop the loop. Later steps may then fail only because the
    // position is already off, so look at the first reported step.
    for (std::size_t i = 0; i < readerCase.steps.size(); ++i)
    {
        const auto& step = readerCase.steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        switch (step.op)
        {
        case Op::token:
        case Op::token4:
        {
            char buffer[256];
            // The fill leaves no zero byte in the buffer, so the string comparison below works
            // only if readToken terminates its output. That includes the endOfData steps, which
            // expect an empty string.
            std::memset(buffer, 'X', sizeof(buffer));
            // The capacity includes the terminator: with 4, "ABCDEFGHIJ K" gives "ABC". The rest
            // of the long word is passed over, so the next read gives "K" and not "DEF".
            const int capacity = step.op == Op::token4 ? 4 : 256;
            EXPECT_EQ(io->readToken(buffer, capacity), step.result);
            EXPECT_EQ(std::string(buffer), step.text);
            break;
        }
        case Op::integer:
        {
            // A marker that shows whether the output was touched: on a non-zero result the value
            // must still be -777.
            int value = -777;
            EXPECT_EQ(io->readInt(&value), step.result);
            // The text is parsed only when success is expected; std::stoi and std::stof throw on
            // the empty text of the failure steps.
            EXPECT_EQ(value, step.result == 0 ? std::stoi(step.text) : -777);
            break;
        }
        case Op::number:
        {
            float value = -777.0f;
            EXPECT_EQ(io->readFloat(&value), step.result);
            // Exact comparison is fine because the table's values, such as 0.5 and -12.25, have
            // exact binary forms. std::stof follows the current C locale, so the table relies on a
            // decimal point being in force.
            EXPECT_EQ(value, step.result == 0 ? std::stof(step.text) : -777.0f);
            break;
        }
        case Op::skipLine:
        {
            char buffer[8];
            // The size comes first here, unlike in readToken. Only the return code and the
            // position seen by later steps are checked, not the buffer.
            EXPECT_EQ(io->skipLine(sizeof(buffer), buffer), step.result);
            break;
        }
        case Op::exhausted:
            EXPECT_EQ(io->isExhausted(), step.text == "1");
            break;
        }
    }
    EXPECT_EQ(io->close(), 0);
}

INSTANTIATE_TEST_SUITE_P(FileIO, ReaderTableTest, ::testing::ValuesIn(readerCases),
                         [](const auto& info) { return std::string(info.param.name); });

using FileIOTest = PresetStoreTest;

// Under a decimal comma, a locale-dependent parse of "0.75" would stop at the point and give 0.
TEST_F(FileIOTest, FloatsIgnoreTheUsersDecimalComma)
{
    // The returned pointer may be overwritten by the next setlocale call, hence the copy into a
    // string.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    // A setlocale call that fails leaves the locale as it was, so skipping here needs no restore.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr &&
        std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    writeRaw("numbers.txt", "0.75\n");
    auto io = IO::create(settings);
    ASSERT_EQ(io->openRelative("numbers.txt", "rb"), 0);
    float value = 0.0f;
    EXPECT_EQ(io->readFloat(&value), 0);
    // The locale belongs to the whole process, so it is put back before the value is judged and
    // before other tests run.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(value, 0.75f);
}

// One object passes through three states: nothing open, open for reading, and closed again. The
// codes differ by operation: with nothing open, read and skipLine answer noInput, while write and
// the parsing calls answer operationFailed.
TEST_F(FileIOTest, EveryOperationAnswersItsFailureCode)
{
    auto io = IO::create(settings);
    char buffer[16];
    int integer = 0;
    float number = 0.0f;
    IO::NameBuffer names[1];

    // A failed open leaves nothing open, which the calls below depend on.
    EXPECT_EQ(io->openRelative("missing.txt", "rb"), IO::fileNotFound);
    EXPECT_EQ(io->close(), IO::nothingOpen);
    EXPECT_EQ(io->read(buffer, 1, 1), IO::noInput);
    EXPECT_EQ(io->write("x", 1, 1), IO::operationFailed);
    EXPECT_EQ(io->readToken(buffer, sizeof(buffer)), IO::operationFailed);
    EXPECT_EQ(io->readInt(&integer), IO::operationFailed);
    EXPECT_EQ(io->readIntValue(&integer), IO::operationFailed);
    EXPECT_EQ(io->readFloat(&number), IO::operationFailed);
    EXPECT_EQ(io->skipLine(sizeof(buffer), buffer), IO::noInput);
    EXPECT_EQ(io->getPosition(&integer), IO::operationFailed);
    EXPECT_EQ(io->setPosition(0), IO::operationFailed);
    // Room for one name but no array to put it in is refused, whereas a missing folder simply
    // counts as empty.
    EXPECT_EQ(io->listFiles("save", 1, nullptr), IO::noInput);
    EXPECT_EQ(io->listFolders("save", 1, nullptr), IO::noInput);
    EXPECT_EQ(io->listEntries("save", 1, nullptr), IO::noInput);
    EXPECT_EQ(io->countFiles("missing"), 0);
    EXPECT_EQ(io->listEntries("missing", 1, names), 0);
    EXPECT_EQ(io->reservedOperation1(), 0);
    EXPECT_EQ(io->reservedOperation2(), 0);

    writeRaw("three.bin", "abc");
    ASSERT_EQ(io->openRelative("three.bin", "rb"), 0);
    EXPECT_EQ(io->getState(), IO::stateOpen);
    EXPECT_EQ(io->readToken(nullptr, 16), IO::operationFailed);
    EXPECT_EQ(io->readInt(nullptr), IO::operationFailed);
    EXPECT_EQ(io->readFloat(nullptr), IO::operationFailed);
    EXPECT_EQ(io->skipLine(1, nullptr), IO::noInput);
    EXPECT_EQ(io->read(nullptr, 1, 1), IO::noInput);
    EXPECT_EQ(io->write("x", 1, 1), IO::operationFailed);
    // The refused seek must not move the position: the next read starts at 0 and ends at 2.
    EXPECT_EQ(io->setPosition(-1), IO::operationFailed);
    // Arguments follow fread: item size, then count. A good read returns the number of items, so
    // one item of two bytes gives 1. A good write returns 0 instead.
    EXPECT_EQ(io->read(buffer, 2, 1), 1);
    EXPECT_EQ(io->getPosition(&integer), 0);
    EXPECT_EQ(integer, 2);
    // Only "c" is left of the three bytes. Asking for four gives endOfData rather than a short
    // count of 1, and seeking back still works afterwards.
    EXPECT_EQ(io->read(buffer, 1, 4), IO::endOfData);
    EXPECT_EQ(io->setPosition(1), 0);
    EXPECT_EQ(io->read(buffer, 1, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "bc");
    // Reading exactly up to the last byte is enough; no further read has to fail first.
    EXPECT_TRUE(io->isExhausted());

    EXPECT_EQ(io->close(), 0);
    EXPECT_EQ(io->getState(), IO::stateClosed);
    EXPECT_EQ(io->close(), IO::nothingOpen);
    EXPECT_EQ(io->readToken(buffer, sizeof(buffer)), IO::operationFailed);
}

// On POSIX systems fopen can open a folder for reading and only the read itself fails, so the open
// has to tell the two apart.
TEST_F(FileIOTest, AFolderIsNotAFileToRead)
{
    writeRaw("folder/inside.txt", "x");
    auto io = IO::create(settings);
    EXPECT_EQ(io->openRelative("folder", "rb"), IO::fileNotFound);
}

TEST_F(FileIOTest, WritingCreatesMissingFoldersAndReplacesTheWholeFile)
{
    writeRaw("deep/old.txt", "a long old content that must vanish");
    auto io = IO::create(settings);
    ASSERT_EQ(io->openRelative("deep/old.txt", "wb"), 0);
    // Three bytes replace 35, so any tail left from the old content would show up in the
    // comparison.
    EXPECT_EQ(io->write("new", 1, 3), 0);
    EXPECT_EQ(io->close(), 0);
    EXPECT_EQ(readRaw("deep/old.txt"), "new");

    auto second = IO::create(settings);
    ASSERT_EQ(second->openRelative("a/b/c/new.bin", "wb"), 0);
    EXPECT_EQ(second->write("\x01\x02", 1, 2), 0);
    EXPECT_EQ(second->close(), 0);
    EXPECT_EQ(readRaw("a/b/c/new.bin"), std::string("\x01\x02"));
    // A single entry also shows that no working file stays behind under a visible name.
    EXPECT_EQ(visibleEntries("a/b/c"), std::vector<std::string>{ "new.bin" });
}

TEST_F(FileIOTest, TheOldFileStaysUntilTheNewOneIsClosed)
{
    writeRaw("name.txt", "old");
    auto io = IO::create(settings);
    ASSERT_EQ(io->openRelative("name.txt", "wb"), 0);
    EXPECT_EQ(io->write("new", 1, 3), 0);
    // Flushing must not publish anything: a reader sees the old content until close() succeeds.
    io->flush();
    EXPECT_EQ(readRaw("name.txt"), "old");
    EXPECT_EQ(io->close(), 0);
    EXPECT_EQ(readRaw("name.txt"), "new");
}

TEST_F(FileIOTest, ADiscardedWriteLeavesTheOldFileOrNoneAndNoTemporary)
{
    for (const bool fileWasThere : { true, false })
    {
        SCOPED_TRACE(fileWasThere ? "replacing a file" : "a new file");
        fs::remove_all(base() / "store");
        // The explicit length of 9 keeps the zero byte and the five characters behind it, so the
        // comparison covers the whole binary content.
        if (fileWasThere)
            writeRaw("store/out.bin", std::string("old\0bytes", 9));
        // Gives the round without an old file a folder too; in the other round it already exists.
        fs::create_directories(base() / "store");
        auto io = IO::create(settings);
        ASSERT_EQ(io->openRelative("store/out.bin", "wb"), 0);
        EXPECT_EQ(io->write("new", 1, 3), 0);
        EXPECT_EQ(io->discard(), 0);
        EXPECT_EQ(io->getState(), IO::stateClosed);
        EXPECT_EQ(io->close(), IO::nothingOpen) << "nothing left to commit";
        EXPECT_EQ(readRaw("store/out.bin"),
                  fileWasThere ? std::optional<std::string>(std::string("old\0bytes", 9)) : std::nullopt);
        // An iterator equal to the default one means an empty folder. It also sees dot files, so
        // in the round without an old file any hidden leftover fails the test.
        EXPECT_EQ(fs::directory_iterator(base() / "store") == fs::directory_iterator(), !fileWasThere);
        EXPECT_EQ(visibleEntries("store"),
                  fileWasThere ? std::vector<std::string>{ "out.bin" } : std::vector<std::string>{});
    }

    // A read ends as with close(); with nothing open there is nothing to discard.
    writeRaw("read.txt", "text");
    auto reader = IO::create(settings);
    ASSERT_EQ(reader->openRelative("read.txt", "rb"), 0);
    EXPECT_EQ(reader->discard(), 0);
    EXPECT_EQ(reader->discard(), IO::nothingOpen);
    EXPECT_EQ(readRaw("read.txt"), "text");
}

// Leaving the inner block without close() still commits the content. Code that wants to abandon a
// half-written file must therefore call discard() itself.
TEST_F(FileIOTest, DroppingAnOpenWriterKeepsWhatWasWritten)
{
    {
        auto io = IO::create(settings);
        ASSERT_EQ(io->openRelative("kept.txt", "wb"), 0);
        EXPECT_EQ(io->write("kept", 1, 4), 0);
    }
    EXPECT_EQ(readRaw("kept.txt"), "kept");
}

// A full disk, a failing sync or close, and a failing rename all leave the old file whole and no stray
// temporary file, and reach the caller.
TEST_F(FileIOTest, AFailedWriteKeepsTheOldFileAndIsReported)
{
    struct Fault
    {
        const char* name;
        // Lambdas without captures convert to this plain pointer; they can only set the static
        // FileFaults switches.
        void (*arm)();
        // Tells whether write() already reports the fault. Otherwise close() is the first call to
        // do so.
        bool writeFails;
    };
    const Fault faults[] = {
        { "disk full at once", [] { FileFaults::bytesLeftOnDisk = 0; }, true },
        { "disk full midway", [] { FileFaults::bytesLeftOnDisk = 3; }, true },
        { "sync or close fails", [] { FileFaults::failFinish = true; }, false },
        { "rename fails", [] { FileFaults::failReplace = true; }, false },
    };
    for (const auto& fault : faults)
    {
        SCOPED_TRACE(fault.name);
        // The switches are static and would carry over from the previous round.
        FileFaults::reset();
        writeRaw("store/Parametres", "OLD CONTENT");
        fault.arm();
        auto io = IO::create(settings);
        ASSERT_EQ(io->openRelative("store/Parametres", "wb"), 0);
        EXPECT_EQ(io->write("NEW CONTENT", 1, 11), fault.writeFails ? IO::writeFailed : 0);
        // The failure sticks: after the 11 bytes did not fit, even a single further byte is
        // refused.
        EXPECT_EQ(io->write("!", 1, 1), fault.writeFails ? IO::writeFailed : 0);
        // Callers may check close() alone, since it reports the fault even if an earlier write()
        // already did.
        EXPECT_EQ(io->close(), IO::writeFailed);
        EXPECT_EQ(readRaw("store/Parametres"), "OLD CONTENT");
        EXPECT_EQ(visibleEntries("store"), std::vector<std::string>{ "Parametres" });
        EXPECT_EQ(fs::directory_iterator(base() / "store")->path().filename(), "Parametres");
    }
}

// No folder can be made where a file of that name stands. The answer is operationFailed, not
// fileNotFound, and the object is left with nothing open.
TEST_F(FileIOTest, OpeningForWritingBelowAFileFails)
{
    writeRaw("blocker", "a file where a folder should be");
    auto io = IO::create(settings);
    EXPECT_EQ(io->openRelative("blocker/name.txt", "wb"), IO::operationFailed);
    EXPECT_EQ(io->write("x", 1, 1), IO::operationFailed);
    EXPECT_EQ(io->close(), IO::nothingOpen);
    EXPECT_EQ(readRaw("blocker"), "a file where a folder should be");
}

TEST_F(FileIOTest, ListingFillsUpToTheCapacityAndCountsAll)
{
    for (const char* name : { "a", "b", "c", "d", ".hidden" })
        writeRaw(std::string("list/") + name, "x");
    // The nested files must not count: listing covers one level, so the totals are 5 files and 2
    // folders.
    writeRaw("list/sub1/x", "x");
    writeRaw("list/sub2/x", "x");
    auto io = IO::create(settings);

    IO::NameBuffer names[2];
    std::memset(names, 0, sizeof(names));
    // The result is the full count, not the number of names stored. A caller with room for 2
    // learns that there are 5 and must not read past its own array.
    EXPECT_EQ(io->listFiles("list", 2, names), 5);
    const std::vector<std::string> all = { ".hidden", "a", "b", "c", "d" };
    // The file system gives no fixed order, so any two different names out of the five are
    // accepted.
    for (const auto& name : names)
        EXPECT_NE(std::find(all.begin(), all.end(), std::string(name)), all.end()) << name;
    EXPECT_NE(std::string(names[0]), std::string(names[1]));

    IO::NameBuffer folders[4];
    EXPECT_EQ(io->listFolders("list", 4, folders), 2);
    // Only the first two of the four slots were filled; the others are uninitialised and must not
    // be read.
    std::vector<std::string> folderNames = { folders[0], folders[1] };
    std::sort(folderNames.begin(), folderNames.end());
    EXPECT_EQ(folderNames, (std::vector<std::string>{ "sub1", "sub2" }));
    // A capacity of 0 stores nothing and just counts: 5 files plus 2 folders.
    EXPECT_EQ(io->listEntries("list", 0, folders), 7);
    EXPECT_EQ(io->countFiles("list"), 5);
    EXPECT_EQ(io->countFolders("list"), 2);
}

TEST_F(FileIOTest, FolderOperations)
{
    auto io = IO::create(settings);
    EXPECT_EQ(io->createFolder("save/P0", "B0"), 0);
    EXPECT_TRUE(fs::is_directory(base() / "save/P0/B0"));
    // Creating a folder that exists is a success, but a file in its place is an error.
    EXPECT_EQ(io->createFolder("save/P0", "B0"), 0);
    writeRaw("save/P0/file", "x");
    EXPECT_EQ(io->createFolder("save/P0", "file"), IO::operationFailed);

    writeRaw("save/P0/B0/I0/NomInstrument", "x");
    // A folder is refused, while a missing file counts as deleted, so a cleanup can be repeated
    // without special cases.
    EXPECT_EQ(io->deleteFile("save/P0/B0"), IO::operationFailed);
    EXPECT_EQ(io->deleteFile("save/P0/missing"), 0);
    EXPECT_EQ(io->deleteFile("save/P0/file"), 0);
    EXPECT_FALSE(exists("save/P0/file"));

    // Renames: same name, into place of a file, onto a non-empty folder, from a missing entry.
    EXPECT_EQ(io->rename("save/P0", "B0", "B0"), 0);
    writeRaw("save/P0/target", "x");
    // POSIX rename() refuses to put a folder over a file, so the file in the way has to be removed
    // as part of this operation.
    EXPECT_EQ(io->rename("save/P0", "B0", "target"), 0);
    EXPECT_TRUE(exists("save/P0/target/I0/NomInstrument"));
    writeRaw("save/P0/full/x", "x");
    // A folder with content is not overwritten, and the source must stay where it was.
    EXPECT_EQ(io->rename("save/P0", "target", "full"), IO::operationFailed);
    EXPECT_TRUE(exists("save/P0/target/I0/NomInstrument"));
    EXPECT_EQ(io->rename("save/P0", "missing", "other"), IO::operationFailed);

    // Deletes the whole tree, including the nested folders left by the renames; a second call
    // finds nothing and still succeeds.
    EXPECT_EQ(io->deleteFolder("save/P0"), 0);
    EXPECT_FALSE(exists("save/P0"));
    EXPECT_EQ(io->deleteFolder("save/P0"), 0);
}

TEST_F(FileIOTest, PathsLieUnderTheBaseFolderInTheCaches)
{
    auto io = IO::create(settings);
    EXPECT_EQ(io->getBaseFolder(), (root / "Caches" / "Marovex-Lumenbay-VorthelVS").string());
    // The path is reduced to save/name.txt, so the folder x need not exist.
    ASSERT_EQ(io->openRelative("save/./x/../name.txt", "wb"), 0);
    EXPECT_EQ(io->close(), 0);
    EXPECT_TRUE(exists("save/name.txt"));

    // An absolute path is taken as it is instead of being placed below the base folder, hence the
    // check with fs::exists.
    const auto absolute = (root / "elsewhere.txt").string();
    auto second = IO::create(settings);
    ASSERT_EQ(second->openRelative(absolute.c_str(), "wb"), 0);
    EXPECT_EQ(second->close(), 0);
    EXPECT_TRUE(fs::exists(absolute));

    EXPECT_EQ(vrtxCIOSFileIO(settings).getBundlePath(), (root / "Bundle").string());
}

TEST_F(FileIOTest, SettingsCarryTheStoreNames)
{
    // The same name ends the base path expected in the previous test, so the two have to change
    // together.
    EXPECT_EQ(settings.baseFolderName, "Marovex-Lumenbay-VorthelVS");
    EXPECT_EQ(settings.chunkTag, "VORTHELV");
    EXPECT_EQ(settings.bankFileExtension, ".vortbank");
    // Pairs of description and pattern separated by bars, closed by a double bar, as Windows MFC
    // file dialogs expect. The pattern repeats the extension above.
    EXPECT_EQ(settings.bankFileFilter, "Vorthel-V2 Preset File (*.vortbank)|*.vortbank||");
    EXPECT_EQ(settings.storeRoot, "save");
    EXPECT_EQ(settings.separator, "/");
    EXPECT_EQ(settings.indexFileName, "ambt.dat");
}

} // namespace
} // namespace vrtx::testing
