/*
 * Checks that the preset manager, the preset tree, the store on disk and a VorthelV instrument
 * stay in step while presets are selected, loaded, saved and deleted. A test calls open() to lay
 * out the files and build tree, manager and instrument, then acts through the manager, the tree or
 * MIDI and compares positions, names, sound and bytes on disk. A load has two stages: a loader
 * thread reads the file, then a rendered block puts the result in place, so tests wait for the
 * loader before they render. The switches and the thread log of AuditedFileIO are static, and the
 * fixture resets them around each test.
 */
#include "synth/presets/vrtxPresetManager.h"

#include "InstrumentMidi.h"
#include "PresetStoreFixture.h"
#include "synth/ParameterDispatch.h"
#include "synth/VorthelV.h"
#include "synth/presets/vrtxPresetTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vrtx::testing
{
namespace
{

// The parameter that serves as the mark of a sound: open() writes a different value into each
// preset file, so reading it back tells which file a program came from.
constexpr int kChorusRateId = 96;
// Frames per rendered block, about 1.45 ms at the 44100 Hz that open() sets.
constexpr int kBlock = 64;

// Host callback that answers the version query with 2400 and any other request with 0.
intptr_t quietHost(platform::EffectRecord*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == platform::HostOpcode::version ? 2400 : 0;
}

/** The file layer with the fixture's faults, which also notes on which threads parameter files are read
    and can refuse a save's parameter file: its opening, or the commit of what was written to it. A store
    change that makes a new, empty parameter file is let through either way. */
class AuditedFileIO : public FaultyFileIO
{
public:
    using FaultyFileIO::FaultyFileIO;

    // Guards readers, which the loader thread appends to while the test thread may clear or copy
    // it. The switches are atomic instead, as they are read on whichever thread opens or commits a
    // file.
    static inline std::mutex mutex;
    static inline std::vector<std::thread::id> readers;
    // Refuses to open an existing parameter file for writing. A path that does not exist yet
    // passes, so a creation gets as far as its empty file and fails at the step that fills it.
    static inline std::atomic<bool> refuseOpening{ false };
    // Refuses to move a written, non-empty temporary file over a parameter file, so the failure
    // comes after the data was written but before the target changes.
    static inline std::atomic<bool> refuseCommit{ false };

    static std::unique_ptr<vrtxCCPFileIO> make(const vrtxFileSettings& settings)
    {
        return std::make_unique<AuditedFileIO>(settings);
    }

    static void reset()
    {
        const std::lock_guard<std::mutex> held(mutex);
        readers.clear();
        refuseOpening = false;
        refuseCommit = false;
    }

    // Returns a copy made under the lock, so a caller can go through it while the loader is still
    // running.
    static std::vector<std::thread::id> readingThreads()
    {
        const std::lock_guard<std::mutex> held(mutex);
        return readers;
    }

    // Looks at the last path component only, so it works for the relative paths of openRelative as
    // well as for the paths given to replaceFile.
    static bool isParameterFile(const std::string& path) { return fs::path(path).filename() == "Parametres"; }

    int openRelative(const char* path, const char* mode) override
    {
        const bool writing = std::strchr(mode, 'w') != nullptr;
        // The existence check has to use the full path, since path is relative to the base folder.
        // It comes before the base class is called, because opening with 'w' would already have
        // emptied the file.
        if (isParameterFile(path) && writing && refuseOpening && fs::exists(fs::path(getBaseFolder()) / path))
            return operationFailed;
        if (isParameterFile(path) && !writing)
        {
            // The thread is noted before the file is opened, so an attempt that fails counts as a
            // read too.
            const std::lock_guard<std::mutex> held(mutex);
            readers.push_back(std::this_thread::get_id());
        }
        return FaultyFileIO::openRelative(path, mode);
    }

protected:
    bool replaceFile(const std::string& temporaryPath, const std::string& targetPath) override
    {
        std::error_code error;
        // A size of 0 marks the empty file of a creation, which passes. If the size cannot be
        // read, file_size returns the largest value, so that commit is refused as well. A refused
        // commit never reaches FaultyFileIO::replaceFile.
        if (refuseCommit && isParameterFile(targetPath) && fs::file_size(temporaryPath, error) > 0)
            return false;
        return FaultyFileIO::replaceFile(temporaryPath, targetPath);
    }
};

/** Factory banks first, then user banks; the "All" bank (position 2) merges Bass and Pads. */
const std::vector<BankSpec> kStore = {
    { "Classic", true, { { "Bass", { "Deep", "Round" } }, { "Pads", { "Air", "Warm" } } } },
    { "Strings", false, { { "Pads", { "Soft", "Thin", "Wide" } } } },
};
// Positions in kStore as the tree sorts it. They hold only until a test adds or removes a bank:
// once a bank has sorted in between, Strings is at 2 and the All bank at 3.
constexpr int kClassic = 0;
constexpr int kStrings = 1;
constexpr int kAll = 2;

// The folder numbers are the positions in the sorted tree, so parameterPath(1, 0, 2) gives
// save/P1/B0/I2/Parametres, which is Strings/Pads/Wide in kStore. A change that shifts positions
// shifts the folders too. For a preset of the All bank, pass the position in its home bank.
std::string parameterPath(int bank, int subBank, int preset)
{
    return "save/P" + std::to_string(bank) + "/B" + std::to_string(subBank) + "/I" + std::to_string(preset) +
           "/Parametres";
}

// Makes a parameter file of one line, for example "RATE_CHORUS 5.000000e-02" for 0.05. The six
// decimals of %e give seven significant digits, so tests compare the value read back with
// EXPECT_FLOAT_EQ, which allows a few units in the last place.
std::string chorusRateFile(float rate)
{
    char line[64];
    std::snprintf(line, sizeof line, "RATE_CHORUS %e\n", double(rate));
    return line;
}

class PresetManagerTest : public PresetStoreTest
{
protected:
    // The factory is in place before any test body runs, so the tree and the manager that open()
    // makes work through AuditedFileIO.
    PresetManagerTest() : audited(&AuditedFileIO::make) { AuditedFileIO::reset(); }

    ~PresetManagerTest() override
    {
        // The instrument goes first, and the manager it owns with it, so that no load is left to
        // add to the thread log after the reset below.
        instrument.reset();
        AuditedFileIO::reset();
    }

    /** Lays out the store, gives every preset its own chorus rate, and makes the instrument. */
    void open(const std::vector<BankSpec>& store = kStore)
    {
        // The files below are written by index in this list, so a store must already be in the
        // tree's order, with factory banks first and names sorted. Otherwise a rate would land in
        // another preset's folder.
        makeStore(store);
        // The rate grows by 0.05 per preset across all banks. In kStore, Deep gets 0.05, Round
        // 0.10, Air 0.15, Warm 0.20, Soft 0.25, Thin 0.30 and Wide 0.35.
        float rate = 0.05f;
        for (std::size_t b = 0; b < store.size(); ++b)
            for (std::size_t s = 0; s < store[b].subBanks.size(); ++s)
                for (std::size_t p = 0; p < store[b].subBanks[s].second.size(); ++p, rate += 0.05f)
                    writeRaw(parameterPath(int(b), int(s), int(p)), chorusRateFile(rate));
        tree = std::make_unique<vrtxPresetTree>(settings);
        // The manager works on this tree, so an earlier instrument must be gone before open() is
        // called again and replaces the tree. The instrument takes ownership of the manager, and
        // the raw pointer kept here is only a view of it.
        auto owned = std::make_unique<vrtxPresetManager>(*tree, settings);
        manager = owned.get();
        instrument = std::make_unique<VorthelV>(&quietHost, std::move(owned));
        instrument->setSampleRate(44100.0f);
        // The hooks are set after construction, so both counters start with what the test itself
        // causes.
        instrument->hostHooks.refreshBanksPatches.set(&countRefresh, this);
        instrument->hostHooks.programDoneChanging.set(&countDone, this);
    }

    static void countRefresh(void* context) { ++static_cast<PresetManagerTest*>(context)->refreshes; }
    static void countDone(void* context) { ++static_cast<PresetManagerTest*>(context)->programsDone; }

    /** The chorus rate a file of open() gives the preset at that place in kStore. */
    static float rateOf(int bank, int subBank, int preset)
    {
        // Repeats the additions of open() in the same order rather than multiplying, so rounding
        // gives the same floats. It knows kStore only: the answer does not fit another store, and
        // the positions are those of the store as it was laid out, before any change.
        float rate = 0.05f;
        for (std::size_t b = 0; b < kStore.size(); ++b)
            for (std::size_t s = 0; s < kStore[b].subBanks.size(); ++s)
                for (std::size_t p = 0; p < kStore[b].subBanks[s].second.size(); ++p, rate += 0.05f)
                    if (int(b) == bank && int(s) == subBank && int(p) == preset)
                        return rate;
        // No preset was given a negative rate, so a wrong position makes the comparison fail
        // instead of matching by chance.
        return -1.0f;
    }

    /** One block; answers the loudest sample. */
    float render(int frames = kBlock)
    {
        // The buffers start at 9, so an output the instrument does not write shows up as a peak of
        // 9. A result of 0 therefore proves that silence was really written.
        std::vector<float> left(std::size_t(frames), 9.0f), right(std::size_t(frames), 9.0f);
        float* outputs[2] = { left.data(), right.data() };
        instrument->processReplacing(nullptr, outputs, frames);
        float peak = 0.0f;
        for (int i = 0; i < frames; ++i)
            peak = std::max({ peak, std::fabs(left[std::size_t(i)]), std::fabs(right[std::size_t(i)]) });
        return peak;
    }

    void sendMidi(uint8_t status, uint8_t d1, uint8_t d2 = 0) { sendMidiTo(*instrument, status, d1, d2); }

    /** Waits for the loader, then one block puts the read preset in place. */
    void finishLoad()
    {
        // The order matters: a block rendered before the loader has finished finds nothing to put
        // in place. Do not call this while the test holds tree->lock(), because the loader needs
        // the tree to read and the wait would not end.
        manager->waitForLoads();
        render();
    }

    void selectAndLoad(int bank, int subBank, int preset)
    {
        // The last argument asks for the load. With 0 the selection moves but no file is read, as
        // the wrapping test checks.
        manager->selectPreset(bank, subBank, preset, 1);
        finishLoad();
    }

    /** The machine's way of saving a user preset. */
    int saveUserPreset(const char* subBank, const char* preset)
    {
        // The names must be set before the save, because they decide where the preset goes. The
        // positions 0, 0, 0 passed below do not: saving this way leaves the bank at position 0 as
        // it was.
        manager->setPresetNames(vrtxPresetManager::userBankName, subBank, preset);
        if (manager->indexOfBank(vrtxPresetManager::userBankName) != -1)
            return manager->savePresetAt(0, 0, 0);
        // Reached only while the user bank does not exist yet. Either way the result is 0 on
        // success.
        return manager->savePresetToNewBank();
    }

    const PresetSelection& selection() const { return instrument->getSelection(); }

    std::vector<int> positions() const
    {
        return { selection().currentBank, selection().currentSubBank, selection().currentPreset };
    }

    std::vector<std::string> currentNames() const
    {
        return { selection().currentBankName, selection().currentSubBankName, selection().currentPresetName };
    }

    // Reads the program in place now, which during a load is still the old one.
    float chorusRate() const { return instrument->getCurrentProgram().getParameter(kChorusRateId); }

    /** Every file of the store with its bytes, every folder as "/". */
    std::map<std::string, std::string> disk() const
    {
        std::map<std::string, std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(base()))
        {
            const auto relative = fs::relative(entry.path(), base()).string();
            if (relative == "ambt.dat")
                continue;
            // A file that cannot be read is entered as "?", so it still shows up as a difference
            // when two snapshots are compared.
            entries[relative] = entry.is_directory() ? "/" : readRaw(relative).value_or("?");
        }
        return entries;
    }

    // Declared before the tree and the instrument, so it is constructed before them and destroyed
    // after them.
    ScopedFileIOFactory audited;
    std::unique_ptr<vrtxPresetTree> tree;
    std::unique_ptr<VorthelV> instrument;
    // Owned by the instrument: it dangles after instrument.reset() until open() sets it again.
    vrtxPresetManager* manager = nullptr;
    int refreshes = 0;
    int programsDone = 0;
};

// ---- Selection -----------------------------------------------------------------------------------------

struct WrapCase
{
    const char* name;
    std::vector<int> requested;
    std::vector<int> selected;
};

TEST_F(PresetManagerTest, SelectionWrapsEachPositionIntoItsList)
{
    // A user bank without sub-banks sorts after Strings: banks Classic, Strings, Zero, All.
    std::vector<BankSpec> store = kStore;
    store.push_back({ "Zero", false, {} });
    open(store);
    // With four banks, -1 wraps to 3 and 4 wraps to 0. The lists of the newly selected bank set
    // the range for the rest, so -1 for the preset gives 1 in Classic/Pads, which has two, and 4
    // in All/Pads, which has five. The Zero bank has no lists, so 5 and -1 both become 0.
    const WrapCase cases[] = {
        { "in range", { 1, 0, 2 }, { 1, 0, 2 } },
        { "-1 is the last bank", { -1, 0, 0 }, { 3, 0, 0 } },
        { "the count is the first bank", { 4, 1, 1 }, { 0, 1, 1 } },
        { "-1 is the last sub-bank and preset", { 0, -1, -1 }, { 0, 1, 1 } },
        { "the count is the first sub-bank and preset", { 0, 2, 2 }, { 0, 0, 0 } },
        { "an empty list has only position 0", { 2, 5, -1 }, { 2, 0, 0 } },
        { "the All bank wraps against its own lists", { 3, 1, -1 }, { 3, 1, 4 } },
    };
    for (const WrapCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        manager->selectPreset(c.requested[0], c.requested[1], c.requested[2], 0);
        EXPECT_EQ(positions(), c.selected);
        const PresetSelection& s = selection();
        const ProgramRecord& program = instrument->getCurrentProgram();
        // The program stores each position as a fraction of its count, so bank 3 of 4 is 0.75. The
        // fraction stays below 1, and an empty list gives 0 rather than a division by zero.
        EXPECT_FLOAT_EQ(program.getParameter(ParameterDispatch::kBankId),
                        float(s.currentBank) / float(s.bankCount));
        EXPECT_FLOAT_EQ(program.getParameter(ParameterDispatch::kSubBankId),
                        s.subBankCount > 0 ? float(s.currentSubBank) / float(s.subBankCount) : 0.0f);
        EXPECT_FLOAT_EQ(program.getParameter(ParameterDispatch::kPresetId),
                        s.presetCount > 0 ? float(s.currentPreset) / float(s.presetCount) : 0.0f);
        EXPECT_FALSE(instrument->isProcessLocked()) << "a selection without load reads nothing";
    }
}

TEST_F(PresetManagerTest, LoadingTakesTheFileNamesAndSoundAndAPresetOfTheAllBankFromItsHome)
{
    open();
    selectAndLoad(kStrings, 0, 1);
    EXPECT_EQ(manager->getLastLoadResult(), 0);
    EXPECT_EQ(currentNames(), (std::vector<std::string>{ "Strings", "Pads", "Thin" }));
    EXPECT_EQ(std::string(selection().targetPresetName), "Thin");
    EXPECT_FLOAT_EQ(chorusRate(), rateOf(kStrings, 0, 1));
    EXPECT_EQ(programsDone, 1);

    // All/Pads lists Classic's Air and Warm, then Strings' Soft.
    selectAndLoad(kAll, 1, 2);
    // The sound comes from the home file, Strings/Pads/Soft with 0.25, while the names and the
    // program's path keep the All bank the user chose.
    EXPECT_EQ(currentNames(), (std::vector<std::string>{ "All", "Pads", "Soft" }));
    EXPECT_FLOAT_EQ(chorusRate(), rateOf(kStrings, 0, 0));
    char path[ProgramRecord::kPathSize];
    instrument->getCurrentProgram().getPath(path, sizeof path);
    EXPECT_STREQ(path, "All/Pads/Soft");
}

TEST_F(PresetManagerTest, AFileThatCannotBeOpenedLeavesTheDefaultProgram)
{
    open();
    selectAndLoad(kStrings, 0, 1);
    // Only the file goes. The tree still lists Wide, so it can be selected and the failure appears
    // at the load.
    ASSERT_TRUE(fs::remove(base() / parameterPath(kStrings, 0, 2)));
    selectAndLoad(kStrings, 0, 2);
    EXPECT_EQ(manager->getLastLoadResult(), 1);
    EXPECT_EQ(positions(), (std::vector<int>{ kStrings, 0, 2 }));
    // The sound must be the baseline and not the 0.30 of Thin, which was loaded before. The
    // position moves to Wide all the same, so after a failed load position and names disagree.
    EXPECT_FLOAT_EQ(chorusRate(), LoadedPreset::loadBaseline().getParameter(kChorusRateId));
    EXPECT_EQ(currentNames(), (std::vector<std::string>{ "Strings", "Pads", "Thin" })) << "names kept";
}

// ---- Re-location ---------------------------------------------------------------------------------------

TEST_F(PresetManagerTest, SelectionFollowsItsNamesWhenTheTreeSortsOrInserts)
{
    open();
    selectAndLoad(kStrings, 0, 1); // Strings/Pads/Thin
    const int refreshesBefore = refreshes;
    const int doneBefore = programsDone;

    std::string bank = "Alpha", subBank = "Keys", preset = "One";
    ASSERT_EQ(tree->createBank(bank, subBank, preset), 0); // sorts before Strings
    // Alpha is a user bank, so it sorts after the factory bank Classic and before Strings, which
    // moves from 1 to 2. The three banks, All included, become four.
    EXPECT_EQ(positions(), (std::vector<int>{ 2, 0, 1 }));
    EXPECT_EQ(selection().bankCount, 4);

    std::string early = "Arp", earlyPreset = "Up";
    ASSERT_EQ(tree->createSubBank(early, earlyPreset, 2), 0); // sorts before Pads
    EXPECT_EQ(positions(), (std::vector<int>{ 2, 1, 1 }));
    EXPECT_EQ(selection().subBankCount, 2);

    std::string first = "Aaa";
    ASSERT_EQ(tree->createPreset(first, 2, 1), 0); // sorts before Thin
    // The sub-bank now holds Aaa, Soft, Thin and Wide, so Thin moves from 1 to 2.
    EXPECT_EQ(positions(), (std::vector<int>{ 2, 1, 2 }));
    EXPECT_EQ(selection().presetCount, 4);
    EXPECT_EQ(manager->getPresetName(2, 1, 2), "Thin");

    EXPECT_GT(refreshes, refreshesBefore);
    // The sound in place is still the right one, so following a moved preset must only change
    // positions and tell the host to refresh its lists.
    EXPECT_EQ(programsDone, doneBefore) << "re-location reloads nothing";
    EXPECT_FALSE(instrument->isProcessLocked());
}

TEST_F(PresetManagerTest, TheAllBankStaysSelectedWhenBanksComeAndGo)
{
    open();
    ASSERT_EQ(selection().currentBank, kAll); // where a new instrument starts
    std::string bank = "Alpha", subBank = "Keys", preset = "One";
    ASSERT_EQ(tree->createBank(bank, subBank, preset), 0);
    EXPECT_EQ(selection().currentBank, 3);
    // Position 1 is Alpha, just created between Classic and Strings, so the All bank goes from 3
    // back to 2.
    ASSERT_EQ(tree->deleteBank(1), 0);
    EXPECT_EQ(selection().currentBank, 2);
    EXPECT_EQ(manager->getBankName(selection().currentBank), "All");
}

// ---- Saving --------------------------------------------------------------------------------------------

TEST_F(PresetManagerTest, UserPresetIsCreatedInMyPresetsThenOverwrittenInPlace)
{
    open();
    selectAndLoad(kClassic, 1, 1);
    // Taken before any save, as the reference for the byte comparison at the end.
    const auto before = disk();

    // Changes the program in memory only. The new value reaches the disk through the save, so
    // finding it in the file proves that the current sound was written.
    instrument->getCurrentProgram().setParameter(kChorusRateId, 0.25f);
    ASSERT_EQ(saveUserPreset("Leads", "Saw"), 0);
    const int myPresets = manager->indexOfBank("MyPresets");
    ASSERT_EQ(myPresets, 1) << "user banks sort after factory banks";
    EXPECT_EQ(positions(), (std::vector<int>{ myPresets, 0, 0 }));
    EXPECT_EQ(currentNames(), (std::vector<std::string>{ "MyPresets", "Leads", "Saw" }));
    const std::string saved = readRaw(parameterPath(myPresets, 0, 0)).value_or("");
    // rfind with start position 0 matches only at the beginning, so this checks that the three
    // name lines open the file, in this order.
    EXPECT_EQ(saved.rfind("Nom du fichier      : MyPresets\nNom de la banque    : Leads\n"
                          "Nom de l'instrument : Saw\n",
                          0),
              0u);
    EXPECT_NE(saved.find("RATE_CHORUS 2.500000e-01\n"), std::string::npos);
    // One for the load at the start and one for the save, which also puts a preset in place.
    EXPECT_EQ(programsDone, 2);
    const auto treeAfterCreate = describe(*tree);
    const auto diskAfterCreate = disk();

    // Saving again under the same names: bank 0 (Classic) is selected first, and must stay untouched.
    instrument->getCurrentProgram().setParameter(kChorusRateId, 0.75f);
    ASSERT_EQ(saveUserPreset("Leads", "Saw"), 0);
    EXPECT_EQ(describe(*tree), treeAfterCreate);
    EXPECT_EQ(positions(), (std::vector<int>{ myPresets, 0, 0 }));
    auto diskAfterOverwrite = disk();
    EXPECT_NE(diskAfterOverwrite[parameterPath(myPresets, 0, 0)].find("RATE_CHORUS 7.500000e-01\n"),
              std::string::npos);
    // Puts the old bytes back for the one file that may differ, so that comparing the whole maps
    // shows whether anything else changed.
    diskAfterOverwrite[parameterPath(myPresets, 0, 0)] = diskAfterCreate.at(parameterPath(myPresets, 0, 0));
    EXPECT_EQ(diskAfterOverwrite, diskAfterCreate) << "only the saved preset's file changed";
    EXPECT_EQ(readRaw("save/P0/NomPreset"), "Classic FACTORY");

    // Every bank that was there before is byte for byte what it was (Strings moved from P1 to P2).
    for (const auto& [path, bytes] : before)
    {
        std::string now = path;
        // Turns save/P1/B0/I2/Parametres into save/P2/B0/I2/Parametres. The prefix would also
        // match P10, so this works only while the store has fewer than eleven banks.
        if (path.rfind("save/P1", 0) == 0)
            now.replace(0, 7, "save/P2");
        EXPECT_EQ(diskAfterOverwrite.count(now), 1u) << now;
        // A missing path has already been reported by the count above. The check keeps at() from
        // throwing, so the other files are still compared.
        if (diskAfterOverwrite.count(now) == 1)
        {
            EXPECT_EQ(diskAfterOverwrite.at(now), bytes) << now;
        }
    }

    // A new name in the same sub-bank adds one preset and selects it.
    ASSERT_EQ(saveUserPreset("Leads", "Brass"), 0);
    EXPECT_EQ(describe(*tree).size(), treeAfterCreate.size() + 1);
    EXPECT_EQ(positions(), (std::vector<int>{ myPresets, 0, 0 })); // Brass sorts before Saw
    EXPECT_EQ(manager->getPresetName(myPresets, 0, 1), "Saw");
}

TEST_F(PresetManagerTest, AnEmptyPresetNameSavesUnderTheTreesDefaultName)
{
    open();
    ASSERT_EQ(saveUserPreset("Leads", ""), 0);
    // The second save must not find and overwrite Default0. Without a name it makes a new preset,
    // Default1, and selects it.
    ASSERT_EQ(saveUserPreset("Leads", ""), 0);
    const int myPresets = manager->indexOfBank("MyPresets");
    EXPECT_EQ(manager->getPresetName(myPresets, 0, 0), "Default0");
    EXPECT_EQ(manager->getPresetName(myPresets, 0, 1), "Default1");
    EXPECT_EQ(positions(), (std::vector<int>{ myPresets, 0, 1 }));
    EXPECT_EQ(std::string(selection().currentPresetName), "Default1");
    EXPECT_NE(readRaw(parameterPath(myPresets, 0, 1)).value_or("").find("Nom de l'instrument : Default1\n"),
              std::string::npos);
}

TEST_F(PresetManagerTest, SavingFromTheAllBankWritesTheHomeFileAndStaysOnAll)
{
    open();
    selectAndLoad(kAll, 1, 2); // Strings/Pads/Soft
    const auto treeBefore = describe(*tree);
    instrument->getCurrentProgram().setParameter(kChorusRateId, 0.5f);
    ASSERT_EQ(manager->saveCurrentPreset(), 0);
    EXPECT_EQ(describe(*tree), treeBefore) << "no bank named All";
    EXPECT_EQ(positions(), (std::vector<int>{ kAll, 1, 2 }));
    const std::string saved = readRaw(parameterPath(kStrings, 0, 0)).value_or("");
    // The file names its home bank, not the All bank it was saved from.
    EXPECT_EQ(saved.rfind("Nom du fichier      : Strings\n", 0), 0u);
    EXPECT_NE(saved.find("RATE_CHORUS 5.000000e-01\n"), std::string::npos);
}

/** Both banks have a preset named Air in a sub-bank named Pads, so the merged list repeats the name. */
const std::vector<BankSpec> kRepeatedNames = {
    { "Classic", true, { { "Pads", { "Air", "Warm" } } } },
    { "Strings", false, { { "Pads", { "Air", "Soft" } } } },
};

struct AllBankSaveCase
{
    const char* name;
    // The merged list is Classic's Air and Warm at 0 and 1, then Strings' Air and Soft at 2 and 3.
    int preset;           ///< position in All/Pads
    const char* saveName; ///< nullptr: the loaded preset's own name
    // Where the preset must be after the save, in real banks. For a created preset this is its
    // sorted place: Warm comes third after Air and Soft, Breeze second between them.
    std::vector<int> home;
    // Left empty, it skips the comparison of the whole tree.
    std::vector<std::string> treeAfter;
};

TEST_F(PresetManagerTest, SavingFromTheAllBankWritesOnlyTheSelectedRecordsHomeEvenWhenNamesRepeat)
{
    const std::vector<std::string> unchanged = {
        "Classic[F]", "Classic[F]/Pads", "Classic[F]/Pads/Air", "Classic[F]/Pads/Warm",
        "Strings",    "Strings/Pads",    "Strings/Pads/Air",    "Strings/Pads/Soft"
    };
    std::vector<std::string> withBreeze = unchanged;
    // Index 7 is Strings/Pads/Soft, and Breeze sorts just before it.
    withBreeze.insert(withBreeze.begin() + 7, "Strings/Pads/Breeze");
    const AllBankSaveCase cases[] = {
        { "first Air is Classic's", 0, nullptr, { kClassic, 0, 0 }, unchanged },
        { "Warm", 1, nullptr, { kClassic, 0, 1 }, unchanged },
        { "second Air is Strings'", 2, nullptr, { kStrings, 0, 0 }, unchanged },
        { "Soft", 3, nullptr, { kStrings, 0, 1 }, unchanged },
        { "Warm is a name of another bank only", 3, "Warm", { kStrings, 0, 2 }, {} },
        { "a new name goes to the home sub-bank", 3, "Breeze", { kStrings, 0, 1 }, withBreeze },
    };
    for (const AllBankSaveCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case needs an untouched store. The instrument goes first because it still uses the
        // tree and the files that are about to be replaced.
        instrument.reset();
        fs::remove_all(base());
        open(kRepeatedNames);
        ASSERT_EQ(manager->getNumPresets(kAll, 0), 4);
        selectAndLoad(kAll, 0, c.preset);
        // Copied now, because the save may change the names in the selection.
        const std::string loadedName = selection().currentPresetName;
        const auto before = disk();

        const std::string saveName = c.saveName != nullptr ? c.saveName : loadedName;
        manager->setPresetNames("All", "Pads", saveName.c_str());
        instrument->getCurrentProgram().setParameter(kChorusRateId, 0.5f);
        ASSERT_EQ(manager->savePresetAt(kAll, 0, c.preset), 0);

        if (!c.treeAfter.empty())
        {
            EXPECT_EQ(describe(*tree), c.treeAfter);
        }
        const std::string homeFile = parameterPath(c.home[0], c.home[1], c.home[2]);
        EXPECT_NE(readRaw(homeFile).value_or("").find("RATE_CHORUS 5.000000e-01\n"), std::string::npos);
        // The name is looked up at the home position after the save, which catches a preset
        // written to the right file but listed elsewhere.
        EXPECT_EQ(manager->getPresetName(c.home[0], c.home[1], c.home[2]), saveName);
        // Every other file that was there is as it was (a created preset may shift its neighbours' folders,
        // so only the unchanged trees are compared file by file).
        if (c.treeAfter == unchanged)
        {
            const auto after = disk();
            EXPECT_EQ(after.size(), before.size());
            for (const auto& [path, bytes] : before)
            {
                if (path != homeFile)
                {
                    EXPECT_TRUE(after.count(path) == 1 && after.at(path) == bytes) << path << " changed";
                }
            }
        }
        else
        {
            // Saving as Warm from Strings' Soft must make a new Warm in Strings. A search by name
            // through the merged list would have hit this file instead.
            EXPECT_EQ(readRaw(parameterPath(kClassic, 0, 1)), before.at(parameterPath(kClassic, 0, 1)))
                << "Classic's Warm";
        }
        // The selection stays on the All bank, on the record that was written.
        ASSERT_EQ(selection().currentBank, kAll);
        ASSERT_EQ(selection().currentSubBank, 0);
        // A name cannot tell the two Airs apart, so the record's origin is compared with the
        // expected home.
        const vrtxPreset* selected = tree->getBank(kAll)->getSubBank(0)->getPreset(selection().currentPreset);
        ASSERT_NE(selected, nullptr);
        EXPECT_EQ((std::vector<int>{ selected->originBank, selected->originSubBank, selected->originPreset }),
                  c.home);
        EXPECT_EQ(std::string(selection().currentPresetName), saveName);
        expectTreeMatchesDisk(*tree);
    }
}

struct FailedSaveCase
{
    const char* name;
    const char* bank;
    const char* subBank;
    const char* preset;
    // Selects the call: savePresetToNewBank when true, otherwise savePresetAt, where the names
    // decide whether a sub-bank or a preset is created or an existing preset is overwritten.
    bool toNewBank;
    bool commitFails; ///< otherwise the parameter file cannot be opened
};

class FailedSaveTest : public PresetManagerTest, public ::testing::WithParamInterface<FailedSaveCase>
{
};

TEST_P(FailedSaveTest, LeavesTreeStoreAndSelectionAsTheyWere)
{
    const FailedSaveCase& c = GetParam();
    open();
    selectAndLoad(kStrings, 0, 1);
    manager->selectPreset(0, 0, 0, 0); // where savePresetAt puts the selection before it saves
    // Everything is recorded after the selection has moved to 0, 0, 0, so the checks below see
    // only what the failed save changed.
    const auto treeBefore = describe(*tree);
    const auto diskBefore = disk();
    const std::vector<int> countsBefore{ selection().bankCount, selection().subBankCount,
                                         selection().presetCount };
    const int doneBefore = programsDone;

    instrument->getCurrentProgram().setParameter(kChorusRateId, 0.9f);
    manager->setPresetNames(c.bank, c.subBank, c.preset);
    (c.commitFails ? AuditedFileIO::refuseCommit : AuditedFileIO::refuseOpening) = true;
    const int result = c.toNewBank ? manager->savePresetToNewBank() : manager->savePresetAt(0, 0, 0);
    // Both switches are cleared before the first check, so the comparisons run on a file layer
    // that works normally.
    AuditedFileIO::refuseCommit = false;
    AuditedFileIO::refuseOpening = false;

    EXPECT_EQ(result, 1);
    EXPECT_EQ(describe(*tree), treeBefore);
    // A failed creation must have removed its folders and moved shifted neighbours back. A failed
    // overwrite must leave the old file's bytes intact.
    EXPECT_EQ(disk(), diskBefore);
    expectTreeMatchesDisk(*tree);
    EXPECT_EQ(positions(), (std::vector<int>{ 0, 0, 0 }));
    EXPECT_EQ((std::vector<int>{ selection().bankCount, selection().subBankCount, selection().presetCount }),
              countsBefore);
    // A failed save to a new bank must not leave this flag set.
    EXPECT_FALSE(selection().saveToNewBank);
    EXPECT_EQ(programsDone, doneBefore);
}

// Runs each of the four targets, new bank, new sub-bank, new preset and overwrite, once with a
// refused opening and once with a refused commit. The name field becomes the end of the test's
// name, so it must be unique and contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    EachCreation, FailedSaveTest,
    ::testing::Values(FailedSaveCase{ "NewBankCannotOpen", "Fresh", "Keys", "One", true, false },
                      FailedSaveCase{ "NewBankCannotCommit", "Fresh", "Keys", "One", true, true },
                      FailedSaveCase{ "NewSubBankCannotOpen", "Strings", "Keys", "One", false, false },
                      FailedSaveCase{ "NewSubBankCannotCommit", "Strings", "Keys", "One", false, true },
                      FailedSaveCase{ "NewPresetCannotOpen", "Strings", "Pads", "New", false, false },
                      FailedSaveCase{ "NewPresetCannotCommit", "Strings", "Pads", "New", false, true },
                      FailedSaveCase{ "OverwriteCannotOpen", "Strings", "Pads", "Soft", false, false },
                      FailedSaveCase{ "OverwriteCannotCommit", "Strings", "Pads", "Soft", false, true }),
    [](const ::testing::TestParamInfo<FailedSaveCase>& info) { return std::string(info.param.name); });

// The new bank made for a save whose parameter file fails cannot be taken away again either: it stays, and
// the selection stays on the sound it was on, which has moved one place on.
TEST_F(PresetManagerTest, AFailedSaveWhoseNewBankMustStayKeepsTheSelectionOnItsSound)
{
    open();
    selectAndLoad(kStrings, 0, 1);
    manager->setPresetNames("Aaa", "Keys", "One"); // a user bank that sorts ahead of Strings
    // This refusal makes the save fail, and the rename faults below then stop the clean-up. The
    // refused commit returns before FaultyFileIO::replaceFile, so it does not add a rename there.
    AuditedFileIO::refuseCommit = true;
    FileFaults::failingCall = FileCall::rename;
    FileFaults::failingOccurrence = 5; // the new bank's four renames work, its removal's do not
    FileFaults::keepFailing = true;
    const int result = manager->savePresetToNewBank();
    AuditedFileIO::refuseCommit = false;
    FileFaults::reset();

    EXPECT_EQ(result, 1);
    // kStrings stands here for position 1, which Aaa has taken over. Strings itself is now at
    // kStrings + 1, with Thin still third-level position 1.
    ASSERT_EQ(manager->indexOfBank("Aaa"), kStrings);
    EXPECT_EQ(positions(), (std::vector<int>{ kStrings + 1, 0, 1 }));
    EXPECT_EQ(manager->getBankName(positions()[0]), "Strings");
    EXPECT_EQ(manager->getPresetName(positions()[0], 0, positions()[2]), "Thin");
    expectTreeMatchesDisk(*tree);
}

// ---- Deletion ------------------------------------------------------------------------------------------

TEST_F(PresetManagerTest, DeletingTheSelectedPresetLoadsTheFirstOfItsSubBankLikeASelection)
{
    open();
    selectAndLoad(kStrings, 0, 1); // Thin
    // Drops the read of the load above, so the log holds only what the deletion causes.
    AuditedFileIO::reset();

    {
        // Holding the tree keeps the loader waiting, so the silent stretch can be looked at.
        auto held = tree->lock();
        // This thread already holds the tree, so deletePreset must not block on it. The loader is
        // another thread and does have to wait.
        ASSERT_EQ(manager->deletePreset(kStrings, 0, 1), 0);
        EXPECT_EQ(positions(), (std::vector<int>{ kStrings, 0, 0 }));
        EXPECT_FLOAT_EQ(instrument->getCurrentProgram().getParameter(ParameterDispatch::kPresetId), 0.0f);
        EXPECT_TRUE(instrument->isProcessLocked()) << "silent until the new sound is in place";
        EXPECT_EQ(render(), 0.0f);
        EXPECT_FLOAT_EQ(chorusRate(), rateOf(kStrings, 0, 1)) << "the old program until then";
    }

    finishLoad();
    EXPECT_FALSE(instrument->isProcessLocked());
    EXPECT_EQ(currentNames(), (std::vector<std::string>{ "Strings", "Pads", "Soft" }));
    EXPECT_FLOAT_EQ(chorusRate(), rateOf(kStrings, 0, 0));
    const auto readers = AuditedFileIO::readingThreads();
    // Exactly one read: the file of the new selection is loaded once, not once for the deletion
    // and again for the selection.
    ASSERT_EQ(readers.size(), 1u);
    EXPECT_NE(readers[0], std::this_thread::get_id()) << "read by the loader, not by the deleting thread";
}

TEST_F(PresetManagerTest, DeletingAnotherPresetKeepsTheSelectedOneWithoutReloading)
{
    open();
    selectAndLoad(kStrings, 0, 2); // Wide
    const int doneBefore = programsDone;
    // Thin sits just before Wide: once Wide has moved up, its old place is Thin's.
    ASSERT_EQ(manager->deletePreset(kStrings, 0, 1), 0);
    // Wide moves from 2 to 1. A selection that kept the number 2 would point past the end of the
    // list, which now has two presets.
    EXPECT_EQ(positions(), (std::vector<int>{ kStrings, 0, 1 }));
    EXPECT_EQ(manager->getPresetName(kStrings, 0, 1), "Wide");
    EXPECT_FALSE(instrument->isProcessLocked());
    // Had the deletion asked for a load, waiting and rendering would finish it and raise the
    // counter, so the unchanged count proves that none was asked for.
    manager->waitForLoads();
    render();
    EXPECT_EQ(programsDone, doneBefore);
}

TEST_F(PresetManagerTest, DeletingTheSelectedSubBankOrBankFallsBackToPositionZero)
{
    open();
    selectAndLoad(kClassic, 1, 1); // Classic/Pads/Warm
    // Sub-bank 1 is Pads, the selected one, so the selection falls back to Bass and its first
    // preset, Deep, in the same bank.
    ASSERT_EQ(manager->deleteSubBank(kClassic, 1), 0);
    finishLoad();
    EXPECT_EQ(positions(), (std::vector<int>{ kClassic, 0, 0 }));
    EXPECT_EQ(currentNames(), (std::vector<std::string>{ "Classic", "Bass", "Deep" }));

    selectAndLoad(kStrings, 0, 2);
    ASSERT_EQ(manager->deleteBank(kStrings), 0);
    finishLoad();
    EXPECT_EQ(positions(), (std::vector<int>{ 0, 0, 0 }));
    EXPECT_EQ(currentNames(), (std::vector<std::string>{ "Classic", "Bass", "Deep" }));
    // Classic and the All bank remain.
    EXPECT_EQ(selection().bankCount, 2);
}

// ---- Threads -------------------------------------------------------------------------------------------

TEST_F(PresetManagerTest, OutputFadesAndStaysSilentUntilTheReadPresetIsInPlace)
{
    open();
    selectAndLoad(kClassic, 0, 0);
    sendMidi(0x90, 60, 127);
    float loudest = 0.0f;
    for (int i = 0; i < 8; ++i)
        loudest = std::max(loudest, render());
    // Shows that the instrument can be heard at all. Without this, the silence checked below would
    // prove nothing.
    ASSERT_GT(loudest, 0.0f) << "a loaded preset sounds";

    {
        // Holding the tree keeps the loader from reading: the program change cannot complete.
        auto held = tree->lock();
        sendMidi(0xC0, 1); // Classic/Bass/Round
        EXPECT_TRUE(instrument->isProcessLocked());
        // The old sound fades over the first few milliseconds, then nothing sounds.
        const int fadeBlocks = (5 * 44100 / 1000 + kBlock - 1) / kBlock;
        for (int i = 0; i < 12; ++i)
        {
            // A new note in each block tries to break the silence. It must stay unheard for now.
            sendMidi(0x90, 64, 127);
            const float peak = render();
            if (i >= fadeBlocks)
            {
                EXPECT_EQ(peak, 0.0f) << "block " << i;
            }
        }
    }
    finishLoad();
    EXPECT_FALSE(instrument->isProcessLocked());
    EXPECT_EQ(currentNames(), (std::vector<std::string>{ "Classic", "Bass", "Round" }));

    // The notes played while the preset was read sound on it.
    loudest = 0.0f;
    for (int i = 0; i < 8; ++i)
        loudest = std::max(loudest, render());
    EXPECT_GT(loudest, 0.0f) << "plays again once the preset is in place";
}

TEST_F(PresetManagerTest, NoPresetFileIsReadOnTheAudioThread)
{
    open();
    // The test thread plays the audio thread's part, since sendMidi and render both run on it.
    const std::thread::id audioThread = std::this_thread::get_id();

    // A program change from MIDI, and the host machine's reload on its first block.
    sendMidi(0xC0, 1);
    render();
    finishLoad();
    // The instrument starts on the All bank, whose Bass lists only Classic's Deep and Round, so
    // program 1 reads Classic's Round with 0.10.
    EXPECT_FLOAT_EQ(chorusRate(), rateOf(kClassic, 0, 1));
    instrument->loadCurrentPreset();
    render();
    finishLoad();
    EXPECT_EQ(manager->getLastLoadResult(), 0);

    // Bank and sub-bank controllers, then the program change that loads.
    sendMidi(0xB0, 0, 1);
    sendMidi(0xB0, 32, 0);
    sendMidi(0xC0, 2);
    finishLoad();
    EXPECT_EQ(currentNames(), (std::vector<std::string>{ "Strings", "Pads", "Wide" }));
    EXPECT_FLOAT_EQ(chorusRate(), rateOf(kStrings, 0, 2));

    const auto readers = AuditedFileIO::readingThreads();
    // One read for each program change and one for loadCurrentPreset. The bank and sub-bank
    // controllers move the selection but read no file.
    EXPECT_EQ(readers.size(), 3u);
    for (const std::thread::id reader : readers)
        EXPECT_NE(reader, audioThread);
}

TEST_F(PresetManagerTest, TheAudioThreadNeverWaitsForATreeHeldElsewhere)
{
    open();
    std::atomic<bool> held{ false };
    std::atomic<bool> release{ false };
    // The tree is held by a second thread, as a thread that holds it itself need not wait for it.
    // Until the join, use only EXPECT checks: a failing ASSERT would return early and destroy a
    // joinable thread, which ends the whole test program.
    std::thread mainThread(
        [&]
        {
            auto lock = tree->lock(); // a save or deletion in progress
            held = true;
            while (!release)
                std::this_thread::yield();
        });
    while (!held)
        std::this_thread::yield();

    // Counts come from what the last change left; bank and sub-bank controllers use them.
    EXPECT_EQ(manager->getNumBanks(), 3);
    EXPECT_EQ(manager->getNumSubBanks(kAll), 2);
    // Classic's two Pads presets and Strings' three.
    EXPECT_EQ(manager->getNumPresets(kAll, 1), 5);
    // Strings has only sub-bank 0, so asking for sub-bank 1 answers -1, which differs from an
    // empty list.
    EXPECT_EQ(manager->getNumPresets(kStrings, 1), -1);
    sendMidi(0xB0, 0, 1);
    // This load is still waiting for the tree when the next program change replaces it.
    sendMidi(0xC0, 0);
    sendMidi(0xC0, 2); // the last program change is the one that loads
    EXPECT_EQ(positions(), (std::vector<int>{ kStrings, 0, 2 }));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(render(), 0.0f);
    EXPECT_TRUE(instrument->isProcessLocked());

    // Must come before the join, since the other thread spins until it sees the flag.
    release = true;
    mainThread.join();
    finishLoad();
    EXPECT_FALSE(instrument->isProcessLocked());
    EXPECT_EQ(currentNames(), (std::vector<std::string>{ "Strings", "Pads", "Wide" }));
    EXPECT_FLOAT_EQ(chorusRate(), rateOf(kStrings, 0, 2));
}

TEST_F(PresetManagerTest, AReadPresetWaitsForTheTreeBeforeItTakesItsPlace)
{
    open();
    selectAndLoad(kClassic, 0, 0); // Classic/Bass/Deep
    manager->selectPreset(kStrings, 0, 2, 1);
    // The read has to finish before the tree is taken below, because the loader needs the tree
    // itself.
    manager->waitForLoads(); // read and handed over, not yet in place

    std::atomic<bool> held{ false };
    std::atomic<bool> release{ false };
    std::thread mainThread(
        [&]
        {
            auto lock = tree->lock(); // a save or an import in progress
            held = true;
            while (!release)
                std::this_thread::yield();
        });
    while (!held)
        std::this_thread::yield();

    // These blocks find the tree held. They must neither wait for it nor drop the preset that was
    // read, but try again in a later block.
    for (int i = 0; i < 3; ++i)
        render();
    EXPECT_EQ(currentNames(), (std::vector<std::string>{ "Classic", "Bass", "Deep" })) << "deferred";
    EXPECT_FLOAT_EQ(chorusRate(), rateOf(kClassic, 0, 0));

    release = true;
    mainThread.join();
    // One block is enough once the tree is free, with no new request and no second read.
    render();
    EXPECT_EQ(currentNames(), (std::vector<std::string>{ "Strings", "Pads", "Wide" }));
    EXPECT_EQ(positions(), (std::vector<int>{ kStrings, 0, 2 }));
    EXPECT_FLOAT_EQ(chorusRate(), rateOf(kStrings, 0, 2));
}

struct ChangeBeforeApplyCase
{
    const char* name;
    const std::vector<BankSpec>* store;
    // The position requested before the change. The field expected holds where the same preset is
    // afterwards.
    std::vector<int> loaded;
    // A plain function pointer, so the lambdas assigned to it must not capture anything. kStrings
    // can be used in them because it is a constant at namespace scope.
    void (*change)(vrtxPresetTree&);
    std::vector<int> expected;
    std::vector<std::string> names;
};

TEST_F(PresetManagerTest, AReadPresetIsFoundAgainByItsNamesWhenTheTreeChangedMeanwhile)
{
    // ASSERT_EQ needs a function that returns void, and a failure here leaves only the lambda: the
    // case then goes on to its own checks.
    const auto insertBankInFront = [](vrtxPresetTree& t)
    {
        std::string bank = "Alpha", subBank = "Keys", preset = "One";
        ASSERT_EQ(t.createBank(bank, subBank, preset), 0);
    };
    const auto insertPresetInFront = [](vrtxPresetTree& t)
    {
        std::string preset = "Aaa";
        ASSERT_EQ(t.createPreset(preset, kStrings, 0), 0);
    };
    const auto nothing = [](vrtxPresetTree&) {};
    // Alpha moves Strings from 1 to 2 and the All bank from 2 to 3, but All/Pads stays sub-bank 1
    // and Wide stays fifth in it. In the last case both Airs share their names, so a search by
    // name alone would end at 0 instead of 2.
    const ChangeBeforeApplyCase cases[] = {
        { "a bank sorted in front",
          &kStore,
          { kStrings, 0, 2 },
          insertBankInFront,
          { 2, 0, 2 },
          { "Strings", "Pads", "Wide" } },
        { "a preset sorted in front",
          &kStore,
          { kStrings, 0, 1 },
          insertPresetInFront,
          { kStrings, 0, 2 },
          { "Strings", "Pads", "Thin" } },
        { "the All bank moves back",
          &kStore,
          { kAll, 1, 4 },
          insertBankInFront,
          { 3, 1, 4 },
          { "All", "Pads", "Wide" } },
        { "a repeated name in the All bank keeps its place",
          &kRepeatedNames,
          { kAll, 0, 2 },
          nothing,
          { kAll, 0, 2 },
          { "All", "Pads", "Air" } },
    };
    for (const ChangeBeforeApplyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        instrument.reset();
        fs::remove_all(base());
        open(*c.store);
        manager->selectPreset(c.loaded[0], c.loaded[1], c.loaded[2], 1);
        manager->waitForLoads();
        // The preset has been read but is not in place yet, so its stored position may be out of
        // date by the time the next block applies it.
        c.change(*tree);
        render();

        EXPECT_EQ(positions(), c.expected);
        EXPECT_EQ(currentNames(), c.names);
        const PresetSelection& sel = selection();
        // The counts must come from the changed tree, not from the time of the request, or the
        // next wrap would use the wrong range.
        EXPECT_EQ(sel.bankCount, tree->getNumBanks());
        EXPECT_EQ(sel.subBankCount, tree->getNumSubBanks(sel.currentBank));
        EXPECT_EQ(sel.presetCount, tree->getNumPresets(sel.currentBank, sel.currentSubBank));
        EXPECT_EQ(manager->getPresetName(sel.currentBank, sel.currentSubBank, sel.currentPreset), c.names[2]);
        EXPECT_EQ(std::string(sel.targetPresetName), c.names[2]);
    }
}

} // namespace
} // namespace vrtx::testing
