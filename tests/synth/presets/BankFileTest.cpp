/*
 * Sends bank files through the exchange in both directions and checks the return codes, the preset
 * tree and the files on the disk. The helpers at the top build and take apart the chunk stream on
 * their own, so the expected bytes do not rest on the exchange. A test first lays out its store,
 * then builds the tree from it, then an exchange on that tree; a store changed after the tree is
 * built would no longer match it. Failed and refused imports are held against a snapshot of the
 * base folder taken beforehand.
 */
#include "PresetStoreFixture.h"

#include "synth/PresetSelection.h"
#include "synth/ProgramRecord.h"
#include "synth/presets/vrtxBankExchange.h"
#include "synth/presets/vrtxBankFile.h"
#include "synth/presets/vrtxPreset.h"
#include "synth/presets/vrtxPresetFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>

namespace vrtx::testing
{
namespace
{

using Chunks = std::vector<std::pair<std::string, std::string>>;

// Without the environment variable the folder is found from this source's own path: four steps up
// lead from the file through presets, synth and tests to the folder that holds tests. Moving this
// source to another depth means changing the number of steps.
fs::path sourceFolder()
{
    if (const char* fromTestRun = std::getenv("IVS_SOURCE_DIR"))
        return fromTestRun;
    return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
}

// One chunk is a four-byte tag, the value's length in two bytes with the high byte first, then the
// value without a terminator. A value of 600 bytes gets the length bytes 0x02 0x58. Lengths above
// 65535 do not fit and would lose their upper bits.
std::string bankChunk(const std::string& tag, const std::string& value)
{
    std::string bytes = tag.substr(0, 4);
    bytes.push_back(static_cast<char>((value.size() >> 8) & 0xFF));
    bytes.push_back(static_cast<char>(value.size() & 0xFF));
    return bytes + value;
}

// The precision asks for at least two digits and does not cut longer numbers: 3 becomes "03" and
// 100 stays "100".
std::string count(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.2d", n);
    return text;
}

std::string encode(const Chunks& chunks)
{
    std::string bytes;
    for (const auto& [tag, value] : chunks)
        bytes += bankChunk(tag, value);
    return bytes;
}

// The inverse of encode for whole chunks. A rest shorter than the six header bytes is dropped, and
// a value whose length points past the end comes back shortened, so compare the result with a full
// list of chunks to notice a cut file.
Chunks decode(const std::string& bytes)
{
    Chunks chunks;
    for (std::size_t at = 0; at + 6 <= bytes.size();)
    {
        // The casts to unsigned matter where char is signed: a length byte of 0x80 or more would
        // otherwise turn negative and spoil the sum.
        const std::size_t length =
            (static_cast<unsigned char>(bytes[at + 4]) << 8) | static_cast<unsigned char>(bytes[at + 5]);
        chunks.emplace_back(bytes.substr(at, 4), bytes.substr(at + 6, length));
        at += 6 + length;
    }
    return chunks;
}

/** A bank of one sub-bank per entry, each preset with the given parameter pairs. */
struct PresetSpec
{
    // Kept as a list of pairs, so the order is fixed and a name may occur twice.
    std::string name;
    Chunks parameters;
};
// The counts are taken from the list sizes, so the result is consistent in itself; a test that
// wants a wrong count has to patch the chunk afterwards. Each count stands directly before the
// items it counts, behind the name of what holds them.
Chunks bankChunks(const std::string& bank,
                  const std::vector<std::pair<std::string, std::vector<PresetSpec>>>& subBanks)
{
    Chunks chunks{ { "VORT", "0000" },
                   { "BANK", bank },
                   { "NBSB", count(static_cast<int>(subBanks.size())) } };
    for (const auto& [subBank, presets] : subBanks)
    {
        chunks.emplace_back("SBNK", subBank);
        chunks.emplace_back("NBPR", count(static_cast<int>(presets.size())));
        for (const auto& preset : presets)
        {
            chunks.emplace_back("PRST", preset.name);
            chunks.emplace_back("NBPA", count(static_cast<int>(preset.parameters.size())));
            for (const auto& [name, value] : preset.parameters)
            {
                chunks.emplace_back("PARA", name);
                chunks.emplace_back("PARV", value);
            }
        }
    }
    return chunks;
}

// The refused cases below patch this bank by position: 0 is VORT, 1 BANK, 2 NBSB, 3 the first
// SBNK, 4 its NBPR, 5 the first PRST and 6 its NBPA. A change to the first sub-bank's layout moves
// these positions. "Saw" has no parameters, which covers a count of "00" that is allowed.
const Chunks simpleBank =
    bankChunks("Classic", { { "Bass", { { "Deep", { { "WIDTH_OSC1", "5.000000e-01" } } } } },
                            { "Lead", { { "Saw", {} }, { "Sync", { { "@ATTR", "a=b" } } } } } });

// Adds to the store fixture the files that lie outside the store, directly under root, and helpers
// that open, run and close one import or export each.
class BankFileTest : public PresetStoreTest
{
protected:
    std::string incoming(const std::string& name = "in.vortbank") const { return (root / name).string(); }

    void writeIncoming(const std::string& bytes, const std::string& name = "in.vortbank") const
    {
        std::ofstream(incoming(name), std::ios::binary) << bytes;
    }

    /** Opens the incoming file and runs one of the exchange's imports on it. */
    int import(vrtxBankExchange& exchange, bool asUserBank, const std::string& name = "in.vortbank")
    {
        auto file = vrtxCCPFileIO::create(settings);
        // EXPECT and not ASSERT, because the fatal form can stand only in a function that returns
        // void. After a failed open the import still runs, and its code is answered as well.
        EXPECT_EQ(file->openAbsolute(incoming(name).c_str(), "rb"), 0);
        const int result = asUserBank ? exchange.importUserBank(file.get()) : exchange.importBank(file.get());
        file->close();
        return result;
    }

    /** Exports a stored bank into a file under root and answers its bytes. */
    std::pair<int, std::string> exportBank(vrtxBankExchange& exchange, int position)
    {
        // The bytes are read back after the close, so what is compared is the finished file. The
        // name is fixed, so a second export in the same test writes to the same place.
        const std::string path = (root / "out.vortbank").string();
        auto file = vrtxCCPFileIO::create(settings);
        EXPECT_EQ(file->openAbsolute(path.c_str(), "wb"), 0);
        const int result = exchange.exportCurrentBank(file.get(), position);
        const int closed = file->close();
        // The answer of the close counts only after a successful export; for a failed one it is
        // left open, and the caller judges the first value of the pair.
        if (result == vrtxBankExchange::exportSucceeded)
        {
            EXPECT_EQ(closed, 0);
        }
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return { result, bytes.str() };
    }

    /** Every entry under the base folder, hidden ones included, with the content of each file. */
    std::map<std::string, std::string> snapshot() const
    {
        // Keys are paths relative to the base folder, so two snapshots can be compared directly.
        // Folders count as entries too, so an empty folder left behind makes a difference. If the
        // base folder cannot be opened, the error code ends the walk at once and the map stays
        // empty.
        std::map<std::string, std::string> entries;
        std::error_code error;
        for (fs::recursive_directory_iterator it(base(), error), end; !error && it != end;
             it.increment(error))
        {
            const auto relative = fs::relative(it->path(), base()).string();
            if (relative == "ambt.dat")
                continue; // rewritten by every tree construction
            entries[relative] = it->is_directory() ? "<folder>" : readRaw(relative).value_or("?");
        }
        return entries;
    }

    // The ASSERTs leave only this helper and not the test that called it; the test goes on with
    // whatever file is there.
    void writePresetFile(const std::string& relative, const ProgramRecord& record, const vrtxPreset* preset)
    {
        auto file = vrtxCCPFileIO::create(settings);
        ASSERT_EQ(file->openRelative(relative.c_str(), "wb"), 0);
        ASSERT_EQ(vrtxPresetFile::write(*file, { "B", "S", "P" }, preset, record, nullptr), 0);
        ASSERT_EQ(file->close(), 0);
    }

    // Fills the record and, where one is given, the preset from one parameter file, by way of the
    // reader that belongs to the writer used above. Paths are relative to the base folder, as in
    // writePresetFile.
    void readPresetFile(const std::string& relative, ProgramRecord& record, vrtxPreset* preset)
    {
        auto file = vrtxCCPFileIO::create(settings);
        ASSERT_EQ(file->openRelative(relative.c_str(), "rt"), 0);
        EXPECT_EQ(vrtxPresetFile::read(*file, record, preset, nullptr), 0);
        file->close();
    }
};

// ---- Export ---------------------------------------------------------------------------------------

TEST_F(BankFileTest, ExportWritesTheChunksInFileOrder)
{
    // The parameter file is replaced by hand to mix all kinds of lines. The three header lines and
    // the "# note" line must not come out, while the attribute travels as an ordinary pair named
    // "@ATTR". That makes NBPA "03": one attribute and two parameters.
    makeStore({ { "Classic", false, { { "Bass", { "Deep" } } } } });
    writeRaw("save/P0/B0/I0/Parametres", "Nom du fichier      : Classic\nNom de la banque    : Bass\n"
                                         "Nom de l'instrument : Deep\n# note\n@ATTR mood=dark\n"
                                         "WIDTH_OSC1 5.000000e-01\nMATRIX_LINE_1 12\n");
    vrtxPresetTree tree(settings);
    vrtxBankExchange exchange(tree, settings, nullptr);
    const auto [result, bytes] = exportBank(exchange, 0);
    EXPECT_EQ(result, vrtxBankExchange::exportSucceeded);
    EXPECT_EQ(decode(bytes), (Chunks{ { "VORT", "0000" },
                                      { "BANK", "Classic" },
                                      { "NBSB", "01" },
                                      { "SBNK", "Bass" },
                                      { "NBPR", "01" },
                                      { "PRST", "Deep" },
                                      { "NBPA", "03" },
                                      { "PARA", "@ATTR" },
                                      { "PARV", "mood=dark" },
                                      { "PARA", "WIDTH_OSC1" },
                                      { "PARV", "5.000000e-01" },
                                      { "PARA", "MATRIX_LINE_1" },
                                      { "PARV", "12" } }));
}

TEST_F(BankFileTest, ExportFailsWithoutAFileOrAStoredBank)
{
    makeStore({ { "Classic", false, { { "Bass", { "Deep" } } } } });
    vrtxPresetTree tree(settings);
    vrtxBankExchange exchange(tree, settings, nullptr);
    EXPECT_EQ(exchange.exportCurrentBank(nullptr, 0), vrtxBankExchange::exportFailed);
    // With one stored bank, position 0 is that bank and position 1 the "All" bank behind it, which
    // has no folder of its own to export.
    EXPECT_EQ(exportBank(exchange, 1).first, vrtxBankExchange::exportFailed); // the "All" bank
    EXPECT_EQ(exportBank(exchange, -1).first, vrtxBankExchange::exportFailed);
}

// Opening for writing usually empties a file at once. Here the old content has to survive both the
// open and the close when the export in between fails, and no temporary file may stay beside it.
TEST_F(BankFileTest, AFailedExportLeavesTheDestinationFileByteForByte)
{
    struct Case
    {
        const char* name;
        int position;
        const char* missing; ///< a store file taken away first
    };
    const Case cases[] = {
        { "the All bank", 1, nullptr },
        { "a position past the banks", 7, nullptr },
        { "a preset without its parameter file", 0, "save/P0/B0/I1/Parametres" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh store, since the last one takes a file out of it. The file
        // goes before the tree is built, and the preset beside it stays whole, so the bank is good
        // in part.
        fs::remove_all(base());
        makeStore({ { "Classic", false, { { "Bass", { "Deep", "Sub" } } } } });
        if (c.missing != nullptr)
        {
            ASSERT_TRUE(fs::remove(base() / c.missing));
        }
        vrtxPresetTree tree(settings);
        vrtxBankExchange exchange(tree, settings, nullptr);

        // The length is needed because the text has a NUL inside; without it the string would end
        // at "earlier". The 15 bytes are 7 + 1 + 5 + 1, and the literal's own closing NUL.
        const std::string earlier("earlier\0bytes\xff", 15);
        writeIncoming(earlier, "out.vortbank");
        auto file = vrtxCCPFileIO::create(settings);
        ASSERT_EQ(file->openAbsolute(incoming("out.vortbank").c_str(), "wb"), 0);
        EXPECT_EQ(exchange.exportCurrentBank(file.get(), c.position), vrtxBankExchange::exportFailed);
        file->close(); // as every caller does, whatever the export answered
        // Destroying the file object before looking at the folder gives it its last chance to tidy
        // up, so anything found afterwards has really been left.
        file.reset();

        std::ifstream in(incoming("out.vortbank"), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(bytes.str(), earlier);
        std::vector<std::string> beside;
        // Temporary files are looked for by the destination's name with a dot in front; a change
        // to that naming has to be followed here, or the check finds nothing and passes.
        for (const auto& entry : fs::directory_iterator(root))
        {
            if (entry.path().filename().string().rfind(".out.vortbank", 0) == 0)
                beside.push_back(entry.path().filename().string());
        }
        // The message is put together only when the check fails, so beside[0] is not touched while
        // the list is empty.
        EXPECT_TRUE(beside.empty()) << "a temporary file was left: " << beside[0];
    }
}

// Export and import differ on purpose here: a bank without sub-banks can be written with the count
// "00", but the import takes a count of zero for an error.
TEST_F(BankFileTest, AnEmptyBankExportsWithNoSubBanksAndCannotBeReadBack)
{
    makeStore({ { "Empty", false, {} } });
    vrtxPresetTree tree(settings);
    vrtxBankExchange exchange(tree, settings, nullptr);
    const auto [result, bytes] = exportBank(exchange, 0);
    EXPECT_EQ(result, vrtxBankExchange::exportSucceeded);
    EXPECT_EQ(decode(bytes), (Chunks{ { "VORT", "0000" }, { "BANK", "Empty" }, { "NBSB", "00" } }));
    writeIncoming(bytes);
    EXPECT_EQ(import(exchange, false), vrtxBankFile::badCount);
}

// ---- Round trip -------------------------------------------------------------------------------------

TEST_F(BankFileTest, ExportedBankImportsWithNamesParametersAndAttributes)
{
    makeStore({ { "Synths", false, { { "Bass", { "Deep", "Sub" } }, { "Pads", { "Warm" } } } } });
    const std::vector<std::string> presetFiles = { "save/P0/B0/I0/Parametres", "save/P0/B0/I1/Parametres",
                                                   "save/P0/B1/I0/Parametres" };
    // Every preset gets values of its own, shifted by its number, so presets swapped on the way
    // would be noticed. Parameters are multiples of 1/64, which a float holds exactly; the largest
    // is (193 + 2) / 64 = 3.046875. Word 17 is set after the loop because the loop has already put
    // a float there.
    std::vector<ProgramRecord> records(presetFiles.size());
    for (std::size_t i = 0; i < presetFiles.size(); ++i)
    {
        for (int id = 0; id < 194; ++id)
            records[i].setParameter(id, static_cast<float>(id + static_cast<int>(i)) / 64.0f);
        records[i].setWord(17, 0xC0FFEE00u + static_cast<uint32_t>(i)); // packed
        records[i].setSelector(200, -7 - static_cast<int>(i));
        vrtxPreset preset;
        preset.addAttribute(("index=" + std::to_string(i)).c_str());
        writePresetFile(presetFiles[i], records[i], &preset);
    }

    vrtxPresetTree tree(settings);
    vrtxBankExchange exchange(tree, settings, nullptr);
    const auto [result, bytes] = exportBank(exchange, 0);
    ASSERT_EQ(result, vrtxBankExchange::exportSucceeded);
    writeIncoming(bytes);
    ASSERT_EQ(import(exchange, false), 0);

    // The original still holds the name "Synths", so the copy becomes "Synths0" and lands behind
    // it in folder P1. That is why the loop below swaps "save/P0" for "save/P1" in each path.
    EXPECT_EQ(describe(tree),
              (std::vector<std::string>{ "Synths", "Synths/Bass", "Synths/Bass/Deep", "Synths/Bass/Sub",
                                         "Synths/Pads", "Synths/Pads/Warm", "Synths0", "Synths0/Bass",
                                         "Synths0/Bass/Deep", "Synths0/Bass/Sub", "Synths0/Pads",
                                         "Synths0/Pads/Warm" }));
    expectTreeMatchesDisk(tree);
    for (std::size_t i = 0; i < presetFiles.size(); ++i)
    {
        std::string imported = presetFiles[i];
        imported.replace(0, std::strlen("save/P0"), "save/P1");
        // One line per parameter word: name, a blank, the value; no header lines.
        const std::string text = readRaw(imported).value_or("");
        EXPECT_EQ(text.rfind("@ATTR index=", 0), 0u) << text.substr(0, 40);

        ProgramRecord loaded;
        vrtxPreset preset;
        readPresetFile(imported, loaded, &preset);
        // Compares the whole record byte for byte, so the packed word and the selector are checked
        // as well as the float parameters, and a value changed in its last bit fails.
        EXPECT_EQ(std::memcmp(loaded.data(), records[i].data(), ProgramRecord::kSize), 0) << imported;
        ASSERT_EQ(preset.getNumAttributes(), 1);
        EXPECT_EQ(std::string(preset.getAttribute(0)->getValue()), std::to_string(i));
    }
    // The new bank survives a restart.
    vrtxPresetTree restarted(settings);
    EXPECT_EQ(describe(restarted), describe(tree));
}

// There are two limits. A text of 256 characters becomes empty but its pair still gives a line, so
// the line count stays equal to the pair count; a text of 600 characters, among the refused files
// below, turns the whole file down.
TEST_F(BankFileTest, ImportedParameterFileHoldsOneLinePerPairAndLongTextsArriveEmpty)
{
    const std::string longValue(256, 'x');
    writeIncoming(encode(bankChunks(
        "Long",
        { { "S",
            { { "P", { { "WIDTH_OSC1", "0.5" }, { "WIDTH_OSC2", longValue }, { longValue, "1" } } } } } })));
    vrtxPresetTree tree(settings);
    vrtxBankExchange exchange(tree, settings, nullptr);
    ASSERT_EQ(import(exchange, false), 0);
    EXPECT_EQ(readRaw("save/P0/B0/I0/Parametres"), "WIDTH_OSC1 0.5\nWIDTH_OSC2 \n 1\n");
    EXPECT_EQ(readRaw("save/P0/B0/I0/NomInstrument"), "P");
}

// A value (or name) that carries a line end would be read back as parameter lines of its own: each pair of
// the file is one line, ending where the text's first line ends.
TEST_F(BankFileTest, AValueWithALineEndInItYieldsExactlyOneParameterLine)
{
    // The three pairs cover a line feed in the value, a carriage return before it, and a line feed
    // in the name. In the last one the name is cut to "CUTOFF" while its value "1" is kept.
    writeIncoming(encode(bankChunks("Lines", { { "S",
                                                 { { "P",
                                                     { { "WIDTH_OSC1", "0.5\nVOLUME 1" },
                                                       { "WIDTH_OSC2", "0.25\r\nVOLUME 0" },
                                                       { "CUTOFF\nVOLUME", "1" } } } } } })));
    vrtxPresetTree tree(settings);
    vrtxBankExchange exchange(tree, settings, nullptr);
    ASSERT_EQ(import(exchange, false), 0);
    EXPECT_EQ(readRaw("save/P0/B0/I0/Parametres"), "WIDTH_OSC1 0.5\nWIDTH_OSC2 0.25\nCUTOFF 1\n");
}

TEST_F(BankFileTest, ATakenBankNameGetsTheNextFreeNumber)
{
    // Both "Classic" and "Classic0" are taken, so the search has to go past its first number and
    // ends at "Classic1".
    makeStore({ { "Classic", false, { { "A", { "a" } } } }, { "Classic0", false, { { "A", { "a" } } } } });
    writeIncoming(encode(simpleBank));
    vrtxPresetTree tree(settings);
    vrtxBankExchange exchange(tree, settings, nullptr);
    ASSERT_EQ(import(exchange, false), 0);
    ASSERT_EQ(tree.getNumBanksWithoutAll(), 3);
    EXPECT_STREQ(tree.getBankName(2), "Classic1");
    expectTreeMatchesDisk(tree);
}

// ---- The user bank -------------------------------------------------------------------------------

TEST_F(BankFileTest, UserImportReplacesMyPresetsWhateverTheFileCalledIt)
{
    // The file calls its bank "Classic", yet the result keeps the name "MyPresets". Sub-bank "Old"
    // is gone, which shows a replacement and not a merge, and the factory bank stays as it was.
    makeStore(
        { { "Factory", true, { { "A", { "a" } } } }, { "MyPresets", false, { { "Old", { "Gone" } } } } });
    writeIncoming(encode(simpleBank));
    vrtxPresetTree tree(settings);
    vrtxBankExchange exchange(tree, settings, nullptr);
    ASSERT_EQ(import(exchange, true), 0);
    EXPECT_EQ(describe(tree),
              (std::vector<std::string>{ "Factory[F]", "Factory[F]/A", "Factory[F]/A/a", "MyPresets",
                                         "MyPresets/Bass", "MyPresets/Bass/Deep", "MyPresets/Lead",
                                         "MyPresets/Lead/Saw", "MyPresets/Lead/Sync" }));
    expectTreeMatchesDisk(tree);
}

// With nothing to replace, the user import must still succeed and store the bank under the user
// bank's name.
TEST_F(BankFileTest, UserImportWithoutAUserBankAddsOne)
{
    writeIncoming(encode(simpleBank));
    vrtxPresetTree tree(settings);
    vrtxBankExchange exchange(tree, settings, nullptr);
    ASSERT_EQ(import(exchange, true), 0);
    ASSERT_EQ(tree.getNumBanksWithoutAll(), 1);
    EXPECT_STREQ(tree.getBankName(0), "MyPresets");
    expectTreeMatchesDisk(tree);
}

// ---- Refused files --------------------------------------------------------------------------------

struct BadFile
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in the list.
    const char* name;
    std::string bytes;
    int code;
};

// Takes the chunks by value, so the shared bank stays intact. The other chunks, counts included,
// are left alone, which puts exactly one fault into the file. The position must lie inside the
// list.
Chunks replaced(Chunks chunks, std::size_t at, const std::string& tag, const std::string& value)
{
    chunks[at] = { tag, value };
    return chunks;
}

class RefusedBankFileTest : public BankFileTest, public ::testing::WithParamInterface<BadFile>
{
};

// Each bad file goes through both imports in turn on the same tree, so the second run also shows
// that the first left nothing behind. The file itself must still be there, as a refused import may
// not consume it.
TEST_P(RefusedBankFileTest, NothingIsWrittenAndTheTreeStays)
{
    makeStore(
        { { "Factory", true, { { "A", { "a" } } } }, { "MyPresets", false, { { "Old", { "Kept" } } } } });
    writeIncoming(GetParam().bytes);
    vrtxPresetTree tree(settings);
    vrtxBankExchange exchange(tree, settings, nullptr);
    const auto before = snapshot();
    const auto listed = describe(tree);
    for (bool asUserBank : { false, true })
    {
        EXPECT_EQ(import(exchange, asUserBank), GetParam().code) << asUserBank;
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(describe(tree), listed);
        EXPECT_TRUE(fs::exists(incoming()));
    }
}

// The codes fall into groups: -1 for a chunk with the wrong tag, -5 for a count that is zero,
// negative or not a number, and -2 for a file that ends too early. "99999" is a valid number, so
// that case fails only when the chunks run out, with the same code as the empty file. The overlong
// name is built by hand behind the VORT chunk: 0x0258 is 600, matching the 600 letters, so its
// length is honest and only its size is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedBankFileTest,
    ::testing::Values(
        BadFile{ "SecondChunkIsNotABank", encode(replaced(simpleBank, 1, "SBNK", "Classic")), -1 },
        BadFile{ "ALaterChunkHasTheWrongTag", encode(replaced(simpleBank, 6, "PARV", "02")), -1 },
        BadFile{ "NoSubBanks", encode(replaced(simpleBank, 2, "NBSB", "00")), -5 },
        BadFile{ "SubBankCountWithoutANumber", encode(replaced(simpleBank, 2, "NBSB", "x")), -5 },
        BadFile{ "ASubBankWithoutPresets", encode(replaced(simpleBank, 4, "NBPR", "00")), -5 },
        BadFile{ "ANegativeParameterCount", encode(replaced(simpleBank, 6, "NBPA", "-1")), -5 },
        BadFile{ "MoreSubBanksThanTheFileHolds", encode(replaced(simpleBank, 2, "NBSB", "99999")), -2 },
        BadFile{ "ANameLongerThanTheCodecTakes",
                 encode(Chunks(simpleBank.begin(), simpleBank.begin() + 1)) + "BANK\x02\x58" +
                     std::string(600, 'n'),
                 vrtxChunkIO::storedValueTooLong },
        BadFile{ "Empty", "", -2 }),
    [](const auto& info) { return std::string(info.param.name); });

// A null file and a file object that was not opened get different codes. Neither may create the
// store's folder, which does not exist yet in this test.
TEST_F(BankFileTest, AMissingOrClosedFileIsRefused)
{
    vrtxPresetTree tree(settings);
    vrtxBankExchange exchange(tree, settings, nullptr);
    EXPECT_EQ(exchange.importBank(nullptr), vrtxBankFile::notABankFile);
    auto neverOpened = vrtxCCPFileIO::create(settings);
    EXPECT_EQ(exchange.importBank(neverOpened.get()), vrtxChunkIO::streamNotOpen);
    EXPECT_EQ(exchange.importUserBank(neverOpened.get()), vrtxChunkIO::streamNotOpen);
    EXPECT_EQ(tree.getNumBanksWithoutAll(), 0);
    EXPECT_FALSE(exists("save"));
}

// Some cuts fall exactly between two chunks and leave a file of whole chunks: the first 10 bytes
// are the complete VORT chunk, 4 + 2 + 4. Those have to fail because something announced is
// absent. The full length is left out of the loop, since that file is good.
TEST_F(BankFileTest, EveryTruncationOfAGoodFileIsRefusedWithoutTrace)
{
    makeStore({ { "MyPresets", false, { { "Old", { "Kept" } } } } });
    const std::string good = encode(simpleBank);
    vrtxPresetTree tree(settings);
    vrtxBankExchange exchange(tree, settings, nullptr);
    const auto before = snapshot();
    for (std::size_t length = 0; length < good.size(); ++length)
    {
        writeIncoming(good.substr(0, length));
        EXPECT_NE(import(exchange, true), 0) << length;
    }
    // One comparison after the loop is enough, as a trace left by any of the cuts would still be
    // there.
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(describe(tree),
              (std::vector<std::string>{ "MyPresets", "MyPresets/Old", "MyPresets/Old/Kept" }));
}

TEST_F(BankFileTest, AStoreThatFailsMidWayIsLeftAsItWasAndTheNextImportLandsRight)
{
    makeStore(
        { { "Factory", true, { { "A", { "a" } } } }, { "MyPresets", false, { { "Old", { "Kept" } } } } });
    writeIncoming(encode(simpleBank));
    vrtxPresetTree tree(settings);
    vrtxBankExchange exchange(tree, settings, nullptr);
    const auto before = snapshot();
    const auto listed = describe(tree);
    // The three budgets let the disk fill up at different points of the import: before the first
    // byte and after a few.
    for (long long bytesLeft : { 0LL, 5LL, 20LL })
    {
        FileFaults::bytesLeftOnDisk = bytesLeft;
        EXPECT_NE(import(exchange, true), 0) << bytesLeft;
        // The faults are switched off before the comparison, so that reading the store and the
        // next round start with a working disk.
        FileFaults::reset();
        EXPECT_EQ(snapshot(), before) << bytesLeft;
        EXPECT_EQ(describe(tree), listed);
    }
    // The same tree and exchange are used again after the failures, so a place wrongly kept for
    // one of the lost banks would show here, and again after the restart.
    ASSERT_EQ(import(exchange, false), 0);
    expectTreeMatchesDisk(tree);
    vrtxPresetTree restarted(settings);
    EXPECT_EQ(describe(restarted), describe(tree));
}

TEST_F(BankFileTest, WhenTheOldUserBankCannotGoTheNewOneIsTakenAwayAgain)
{
    makeStore(
        { { "Factory", true, { { "A", { "a" } } } }, { "MyPresets", false, { { "Old", { "Kept" } } } } });
    writeIncoming(encode(simpleBank));
    vrtxPresetTree tree(settings);
    vrtxBankExchange exchange(tree, settings, nullptr);
    const auto before = snapshot();
    const auto listed = describe(tree);
    FileFaults::renamesBeforeFailure = 0; // the old bank's folder will not move aside
    EXPECT_NE(import(exchange, true), 0);
    FileFaults::reset();
    // Undoing has to cover both sides: the tree lists the old bank and not the new one, and the
    // snapshot, which sees hidden entries too, finds no rest of the new bank.
    EXPECT_EQ(describe(tree), listed);
    EXPECT_EQ(snapshot(), before);
    expectTreeMatchesDisk(tree);
}

TEST_F(BankFileTest, AHalfWrittenFolderLeftByAnEarlierRunIsNotImportedInto)
{
    // Folder P1 has sub-banks but no NomPreset file, which is what makes it half written. B1 has
    // no presets at all.
    makeStore({ { "Factory", true, { { "A", { "a" } } } } });
    writeRaw("save/P1/B0/NomBanque", "Stale");
    writeRaw("save/P1/B0/I0/NomInstrument", "Stale");
    writeRaw("save/P1/B1/NomBanque", "Extra");
    writeIncoming(encode(simpleBank));
    vrtxPresetTree tree(settings);
    // What it holds is kept and shown, under a default name, rather than hidden.
    EXPECT_EQ(describe(tree),
              (std::vector<std::string>{ "Factory[F]", "Factory[F]/A", "Factory[F]/A/a", "Default0",
                                         "Default0/Stale", "Default0/Stale/Stale", "Default0/Extra" }));
    vrtxBankExchange exchange(tree, settings, nullptr);
    ASSERT_EQ(import(exchange, false), 0);
    // The new bank takes P1, and the stale folder moves as a whole to P2. The exact lists matter:
    // nothing of "Stale" may be mixed into the new bank, and P2 still has no NomPreset, so its
    // default name has not been written to the disk.
    EXPECT_EQ(visibleEntries("save/P1"), (std::vector<std::string>{ "B0", "B1", "NomPreset" }));
    EXPECT_EQ(readRaw("save/P1/NomPreset"), "Classic");
    EXPECT_EQ(readRaw("save/P1/B1/NomBanque"), "Lead");
    EXPECT_EQ(visibleEntries("save/P2"), (std::vector<std::string>{ "B0", "B1" }));
    EXPECT_EQ(readRaw("save/P2/B0/NomBanque"), "Stale");
    EXPECT_EQ(readRaw("save/P2/B1/NomBanque"), "Extra");
}

// ---- Selection -------------------------------------------------------------------------------------

TEST_F(BankFileTest, TheSelectionFollowsItsNamesAcrossAnImport)
{
    makeStore({ { "Zeta", false, { { "S1", { "p" } }, { "S2", { "q", "r" } } } } });
    writeIncoming(encode(simpleBank)); // "Classic" sorts ahead of "Zeta"
    vrtxPresetTree tree(settings);
    PresetSelection selection;
    // Positions and names must describe the same preset from the start: bank 0 is "Zeta", sub-bank
    // 1 is "S2" and preset 1 is "r".
    selection.currentBank = 0;
    selection.currentSubBank = 1;
    selection.currentPreset = 1;
    std::strcpy(selection.targetBankName, "Zeta");
    std::strcpy(selection.targetSubBankName, "S2");
    std::strcpy(selection.targetPresetName, "r");
    vrtxBankExchange exchange(tree, settings, &selection);
    ASSERT_EQ(import(exchange, false), 0);
    // The count includes "All": "Classic" at 0, "Zeta" at 1 and "All" at 2. Only the bank's
    // position moves; sub-bank and preset keep theirs, because "Zeta" itself has not changed.
    EXPECT_EQ(selection.bankCount, 3);
    EXPECT_EQ(selection.currentBank, 1);
    EXPECT_EQ(selection.subBankCount, 2);
    EXPECT_EQ(selection.currentSubBank, 1);
    EXPECT_EQ(selection.presetCount, 2);
    EXPECT_EQ(selection.currentPreset, 1);
}

// "All" stands behind the stored banks, so its position equals their number and goes from 1 to 2.
// The sub-bank is compared with what the tree answers and not with a fixed number, as the contents
// of "All" grow with the import.
TEST_F(BankFileTest, ASelectionOnTheAllBankStaysThere)
{
    makeStore({ { "Zeta", false, { { "S1", { "p" } } } } });
    writeIncoming(encode(simpleBank));
    vrtxPresetTree tree(settings);
    PresetSelection selection;
    selection.currentBank = 1;
    std::strcpy(selection.targetBankName, "All");
    std::strcpy(selection.targetSubBankName, "S1");
    std::strcpy(selection.targetPresetName, "p");
    vrtxBankExchange exchange(tree, settings, &selection);
    ASSERT_EQ(import(exchange, false), 0);
    EXPECT_EQ(selection.currentBank, 2);
    EXPECT_EQ(selection.currentSubBank, tree.getBank(2)->indexOfSubBank("S1"));
}

// ---- Corpus ------------------------------------------------------------------------------------------

TEST_F(BankFileTest, CorpusFilesAreReadWithoutACrashAndBadOnesChangeNothing)
{
    // The name of a corpus file decides what is expected: "bad-" in front means it must be
    // refused, any other .vortbank file must import. A new sample therefore needs no change here.
    const fs::path corpus = sourceFolder() / "tests/fuzz/presets/banks";
    ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
    makeStore({ { "MyPresets", false, { { "Old", { "Kept" } } } } });
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(corpus))
    {
        if (entry.path().extension() != ".vortbank")
            continue;
        ++seen;
        // The store is carried over from file to file, so a good file's bank is what the next one
        // replaces. Tree and snapshot are made anew in each round for that reason.
        vrtxPresetTree tree(settings);
        vrtxBankExchange exchange(tree, settings, nullptr);
        const auto before = snapshot();
        auto file = vrtxCCPFileIO::create(settings);
        ASSERT_EQ(file->openAbsolute(entry.path().c_str(), "rb"), 0);
        const int result = exchange.importUserBank(file.get());
        file->close();
        const bool bad = entry.path().filename().string().rfind("bad-", 0) == 0;
        if (bad)
        {
            EXPECT_NE(result, 0) << entry.path();
            EXPECT_EQ(snapshot(), before) << entry.path();
        }
        else
        {
            EXPECT_EQ(result, 0) << entry.path();
        }
        expectTreeMatchesDisk(tree);
    }
    // Guards against a corpus that has been emptied or renamed, where the loop would otherwise
    // pass without testing anything; at least six files are needed.
    EXPECT_GT(seen, 5);
}

} // namespace
} // namespace vrtx::testing
