/*
 * Checks that a preset tree's lists, the "All" bank merged from them and the numbered folders on
 * disk stay in step while banks, sub-banks and presets are created, renamed, sorted, deleted or
 * fail to change. A test typically prepares a store, builds a vrtxPresetTree on the fixture's
 * settings, changes it by position, then compares flat text descriptions, raw name files and a
 * second tree built from the same folders. The FileFaults settings are static and shared by all
 * trees, so they are armed just before a change and reset before anything else reads the store.
 * Positions shift whenever a list is sorted, so an index is good only until the next change.
 */
#include "PresetStoreFixture.h"

#include <random>
#include <thread>

namespace vrtx::testing
{
namespace
{

using IO = vrtxCCPFileIO;
using Lines = std::vector<std::string>;

/** Records the notifications, and optionally what another thread's tryLock saw while being told. */
class RecordingListener : public PresetTreeListener
{
public:
    // Without a tree the listener only records names; with one, each notification also probes the
    // lock.
    explicit RecordingListener(vrtxPresetTree* treeToProbe = nullptr) : tree(treeToProbe) {}

    void bankListChanged() override { record("bank"); }
    void subBankListChanged() override { record("subBank"); }
    void presetListChanged() override { record("preset"); }

    std::vector<std::string> heard;
    std::vector<bool> otherThreadGotTheLock;

private:
    void record(const char* what)
    {
        heard.push_back(what);
        if (tree != nullptr)
        {
            // The probe needs a thread of its own, because the question is whether others are shut
            // out while the notifying thread is inside the callback. The join makes the result
            // readable here, and a lock that was obtained is released at the end of the thread's
            // statement.
            bool owned = true;
            std::thread([&] { owned = tree->tryLock().owns_lock(); }).join();
            otherThreadGotTheLock.push_back(owned);
        }
    }

    // Not owned; null switches the probe off.
    vrtxPresetTree* tree;
};

class PresetTreeTest : public PresetStoreTest
{
protected:
    /** The "All" bank as lines "Sub/Preset@b.s.p", checked against the origins. */
    static Lines describeAll(const vrtxPresetTree& tree)
    {
        Lines lines;
        // The "All" bank sits right behind the real banks, so their count is its index: with banks
        // 0 and 1 it is bank 2.
        const auto* all = tree.getBank(tree.getNumBanksWithoutAll());
        for (int s = 0; s < all->getNumSubBanks(); ++s)
        {
            const auto* subBank = all->getSubBank(s);
            // The name gets a line of its own, so a sub-bank without presets still shows up in the
            // comparison.
            lines.push_back(subBank->getNameText());
            for (int p = 0; p < subBank->getNumPresets(); ++p)
            {
                const auto* preset = subBank->getPreset(p);
                lines.push_back(subBank->getNameText() + "/" + preset->getNameText() + "@" +
                                std::to_string(preset->originBank) + "." +
                                std::to_string(preset->originSubBank) + "." +
                                std::to_string(preset->originPreset));
            }
        }
        return lines;
    }

    /** The "All" bank computed from the banks: sub-bank names in order of first appearance, presets bank by
        bank, each pointing back to where it lives. */
    static Lines expectedAll(const vrtxPresetTree& tree)
    {
        // A vector searched by name, not a map, because a map would sort the names and lose the
        // order of first appearance.
        std::vector<std::pair<std::string, Lines>> merged;
        for (int b = 0; b < tree.getNumBanksWithoutAll(); ++b)
            for (int s = 0; s < tree.getNumSubBanks(b); ++s)
            {
                const std::string name = tree.getSubBankName(b, s);
                // Sub-banks of the same name in different banks share one entry. "Bass" in bank 0
                // and again in bank 1 yields one heading, with the presets of bank 0 first.
                auto it = std::find_if(merged.begin(), merged.end(),
                                       [&](const auto& m) { return m.first == name; });
                // The insertion may move the vector's storage, so the iterator is taken anew from
                // its result before the presets are added.
                if (it == merged.end())
                    it = merged.insert(merged.end(), { name, {} });
                for (int p = 0; p < tree.getNumPresets(b, s); ++p)
                    it->second.push_back(name + "/" + tree.getPresetName(b, s, p) + "@" + std::to_string(b) +
                                         "." + std::to_string(s) + "." + std::to_string(p));
            }
        Lines lines;
        for (const auto& [name, presets] : merged)
        {
            lines.push_back(name);
            lines.insert(lines.end(), presets.begin(), presets.end());
        }
        return lines;
    }

    // The "All" bank is stored in the tree while expectedAll works it out from the real banks, so
    // a change that forgets to rebuild it, or leaves old origins in it, shows up as a difference.
    void expectConsistent(const vrtxPresetTree& tree)
    {
        expectTreeMatchesDisk(tree);
        EXPECT_EQ(describeAll(tree), expectedAll(tree));
    }

    /** What the next start of the program would see. */
    Lines afterRestart()
    {
        // A new tree has no lists in memory to fall back on, so what it describes comes from the
        // folders alone.
        vrtxPresetTree restarted(settings);
        return describe(restarted);
    }
};

TEST_F(PresetTreeTest, AnEmptyStoreHasOnlyTheAllBank)
{
    vrtxPresetTree tree(settings);
    EXPECT_EQ(tree.getNumBanks(), 1);
    EXPECT_EQ(tree.getNumBanksWithoutAll(), 0);
    EXPECT_STREQ(tree.getBankName(0), "All");
    // Index 0 is already the "All" bank here. Names of positions that do not exist come back as
    // the text "Error", counts as -1 and banks as null.
    EXPECT_STREQ(tree.getBankName(1), "Error");
    EXPECT_EQ(tree.getNumSubBanks(0), 0);
    EXPECT_NE(tree.getBank(0), nullptr);
    EXPECT_EQ(tree.getBank(1), nullptr);
    EXPECT_EQ(tree.getBank(-1), nullptr);
    EXPECT_EQ(tree.getNumPresets(0, 0), -1);
    EXPECT_STREQ(tree.getPresetName(0, 0, 0), "Error");
    EXPECT_STREQ(tree.getSubBankName(0, 0), "Error");
    // Looking up a bank by name covers the real banks only, so "All" is not found although it is
    // listed.
    EXPECT_EQ(tree.indexOfBank("All"), -1);
}

TEST_F(PresetTreeTest, EmptyNamesBecomeDefaultNumbered)
{
    vrtxPresetTree tree(settings);
    std::string bank, subBank, preset;
    ASSERT_EQ(tree.createBank(bank, subBank, preset), 0);
    // The names are passed by reference and come back as the ones really used.
    EXPECT_EQ(std::tie(bank, subBank, preset), std::make_tuple("Default0", "Default0", "Default0"));
    // The first call filled the strings in. Without clearing them the second call would ask for
    // "Default0" by name instead of leaving the choice to the tree.
    bank = subBank = preset = "";
    ASSERT_EQ(tree.createBank(bank, subBank, preset), 0);
    // Only the bank's number goes up: names have to be unique within their parent, and the new
    // bank starts with empty lists.
    EXPECT_EQ(std::tie(bank, subBank, preset), std::make_tuple("Default1", "Default0", "Default0"));
    EXPECT_EQ(describe(tree), (Lines{ "Default0", "Default0/Default0", "Default0/Default0/Default0",
                                      "Default1", "Default1/Default0", "Default1/Default0/Default0" }));
    expectConsistent(tree);
}

TEST_F(PresetTreeTest, ATakenNameGetsTheFirstFreeNumber)
{
    vrtxPresetTree tree(settings);
    // The first "Pads" is free and stays as it is; numbering starts at 0 with the second request,
    // so the third gets "Pads1".
    for (const char* expected : { "Pads", "Pads0", "Pads1" })
    {
        std::string bank = "Pads", subBank = "S", preset = "P";
        ASSERT_EQ(tree.createBank(bank, subBank, preset), 0);
        EXPECT_EQ(bank, expected);
    }
    const int b = tree.indexOfBank("Pads");
    // "P" itself was taken when the bank was created, so the first request here already gets a
    // number.
    for (const char* expected : { "P0", "P1" })
    {
        std::string preset = "P";
        ASSERT_EQ(tree.createPreset(preset, b, 0), 0);
        EXPECT_EQ(preset, expected);
    }
    // An empty name has no plain form to try first: it goes straight to "Default0".
    for (const char* expected : { "Default0", "Default1" })
    {
        std::string subBank, preset = "x";
        ASSERT_EQ(tree.createSubBank(subBank, preset, b), 0);
        EXPECT_EQ(subBank, expected);
    }
    // "Default0" and "Default1" sort ahead of "S", which has moved from index 0 to 2 and must be
    // looked up by name. Its three presets are "P", "P0" and "P1".
    EXPECT_EQ(tree.getNumPresets(b, tree.getBank(b)->indexOfSubBank("S")), 3);
    expectConsistent(tree);
}

TEST_F(PresetTreeTest, NamesWithBlanksSurviveARestart)
{
    {
        // The inner block destroys this tree before the restart is simulated.
        vrtxPresetTree tree(settings);
        std::string bank = "Warm Pads", subBank = "Strings Section", preset = "Strings 3";
        ASSERT_EQ(tree.createBank(bank, subBank, preset), 0);
        preset = "Strings 4";
        ASSERT_EQ(tree.createPreset(preset, 0, 0), 0);
        EXPECT_EQ(preset, "Strings 4");
        ASSERT_EQ(tree.renamePreset("Strings  5 ", 0, 0, 1), 0);
    }
    // The renamed preset now comes first: at the ninth character its second blank (0x20) sorts
    // before the "3" (0x33). Double and trailing blanks have to come back unchanged.
    EXPECT_EQ(afterRestart(),
              (Lines{ "Warm Pads", "Warm Pads/Strings Section", "Warm Pads/Strings Section/Strings  5 ",
                      "Warm Pads/Strings Section/Strings 3" }));
}

TEST_F(PresetTreeTest, TheWalkStopsAtAGapAndANewBankFillsIt)
{
    makeStore({ { "A", false, { { "S", { "p" } } } },
                { "B", false, { { "S", { "p" } } } },
                { "Gap", false, {} },
                { "Hidden", false, { { "Kept", { "Precious" } } } } });
    // Folders are read from P0 upwards until one is missing, so P3 is on disk but never listed.
    fs::remove_all(base() / "save/P2");
    vrtxPresetTree tree(settings);
    EXPECT_EQ(tree.getNumBanksWithoutAll(), 2);

    std::string bank = "C", subBank = "S", preset = "p";
    ASSERT_EQ(tree.createBank(bank, subBank, preset), 0);
    // The new bank takes the number after the last listed one, which is the gap. From now on a
    // restart would walk on into P3, so that folder has to be dealt with when its number is
    // needed.
    EXPECT_EQ(readRaw("save/P2/NomPreset"), "C");

    // The next bank takes P3: what lay there unseen is moved aside, not overwritten.
    bank = "D";
    ASSERT_EQ(tree.createBank(bank, subBank, preset), 0);
    EXPECT_EQ(readRaw("save/.orphan-P3-0/B0/I0/NomInstrument"), "Precious");
    EXPECT_EQ(readRaw("save/P3/NomPreset"), "D");
    expectConsistent(tree);
    EXPECT_EQ(afterRestart(), describe(tree));
}

// A name file that is missing or cannot be read costs its own name only: the child is listed under a
// default name, and everything after it is still found.
TEST_F(PresetTreeTest, AMissingNameFileHidesNothingButItsOwnName)
{
    makeStore({ { "A", false, { { "S0", { "p0", "p1", "p2" } }, { "S1", { "q" } }, { "S2", { "r" } } } },
                { "B", false, { { "T", { "t" } } } },
                { "C", false, { { "U", { "u" } } } } });
    fs::remove(base() / "save/P0/B0/I1/NomInstrument");
    fs::remove(base() / "save/P0/B1/NomBanque");
    fs::remove(base() / "save/P1/NomPreset");
    // Ends with a directory where the name file was: the path exists, but no name can be read from
    // it. The three removals above cover the missing file at each level.
    fs::create_directory(base() / "save/P0/B2/I0/NomInstrument.unreadable");
    fs::remove(base() / "save/P0/B2/I0/NomInstrument");
    fs::rename(base() / "save/P0/B2/I0/NomInstrument.unreadable", base() / "save/P0/B2/I0/NomInstrument");
    vrtxPresetTree tree(settings);
    // Default numbers are counted within each parent, so "Default0" appears in several lists.
    // Loading does not sort either: "Default0" stays between "p0" and "p2", where its folder is,
    // although "D" comes before "p".
    EXPECT_EQ(describe(tree), (Lines{ "A", "A/S0", "A/S0/p0", "A/S0/Default0", "A/S0/p2", "A/Default0",
                                      "A/Default0/q", "A/S2", "A/S2/Default0", "Default0", "Default0/T",
                                      "Default0/T/t", "C", "C/U", "C/U/u" }));

    // The lists work as any others: a change renumbers around the nameless children and names them anew.
    ASSERT_EQ(tree.renameBank("Bee", 1), 0);
    // The name "p1" is free again, since the preset that carried it lost its name file.
    std::string preset = "p1";
    ASSERT_EQ(tree.createPreset(preset, 0, 0), 0);
    EXPECT_EQ(afterRestart(), describe(tree));
}

TEST_F(PresetTreeTest, TheAllBankMergesSubBanksByNameInOrderOfFirstAppearance)
{
    makeStore({ { "First", false, { { "Bass", { "b1", "b2" } }, { "Lead", { "l1" } } } },
                { "Second", false, { { "Arp", { "a1" } }, { "Bass", { "b3" } } } } });
    vrtxPresetTree tree(settings);
    EXPECT_EQ(describeAll(tree), (Lines{ "Bass", "Bass/b1@0.0.0", "Bass/b2@0.0.1", "Bass/b3@1.1.0", "Lead",
                                         "Lead/l1@0.1.0", "Arp", "Arp/a1@1.0.0" }));
    EXPECT_STREQ(tree.getBankName(2), "All");
    EXPECT_EQ(tree.getNumSubBanks(2), 3);
    EXPECT_EQ(tree.getNumPresets(2, 0), 3);
    EXPECT_STREQ(tree.getPresetName(2, 0, 2), "b3");
    // The same pointer, not an equal copy: the "All" bank refers to the presets of the real banks.
    EXPECT_EQ(tree.getBank(2)->getSubBank(0)->getPreset(0), tree.getBank(0)->getSubBank(0)->getPreset(0));

    // Rebuilt after every change: a new preset, a rename that re-sorts, a deletion of a bank.
    std::string preset = "b0";
    ASSERT_EQ(tree.createPreset(preset, 1, 1), 0);
    EXPECT_EQ(describeAll(tree), expectedAll(tree));
    ASSERT_EQ(tree.renameSubBank("Aaa", 0, 1), 0);
    EXPECT_EQ(describeAll(tree), expectedAll(tree));
    // "Lead" became "Aaa" and moved ahead of "Bass" in bank 0, which also makes it the first name
    // met when merging.
    EXPECT_EQ(describeAll(tree).front(), "Aaa");
    ASSERT_EQ(tree.deleteBank(0), 0);
    // With bank 0 gone "Second" has moved down, so each origin now starts with 0 instead of 1.
    EXPECT_EQ(describeAll(tree), (Lines{ "Arp", "Arp/a1@0.0.0", "Bass", "Bass/b0@0.1.0", "Bass/b3@0.1.1" }));
    expectConsistent(tree);
}

TEST_F(PresetTreeTest, DeletingTheFirstPresetMovesTheOthersDown)
{
    makeStore({ { "A", false, { { "S", { "one", "three", "two" } } } } });
    vrtxPresetTree tree(settings);
    ASSERT_EQ(tree.deletePreset(0, 0, 0), 0);
    // The remaining folders have to close up: a missing I0 would end the walk at the next start
    // and hide both presets.
    EXPECT_EQ(readRaw("save/P0/B0/I0/NomInstrument"), std::string("three"));
    EXPECT_EQ(readRaw("save/P0/B0/I1/NomInstrument"), std::string("two"));
    EXPECT_FALSE(exists("save/P0/B0/I2"));
    EXPECT_EQ(visibleEntries("save/P0/B0"), (Lines{ "I0", "I1", "NomBanque" }));
    expectConsistent(tree);
}

TEST_F(PresetTreeTest, ARenamedFactoryBankStaysAFactoryBank)
{
    makeStore({ { "Factory1", true, { { "S", { "p" } } } } });
    {
        vrtxPresetTree tree(settings);
        ASSERT_EQ(tree.getBank(0)->isUser, 0);
        ASSERT_EQ(tree.renameBank("Vintage Keys", 0), 0);
        // The rename keeps the marker behind the new name: 12 characters, 8 for " FACTORY" and a
        // closing zero make 21. The length is given because a string built from the bare literal
        // would stop before that zero.
        EXPECT_EQ(readRaw("save/P0/NomPreset"), std::string("Vintage Keys FACTORY\0", 21));
    }
    vrtxPresetTree restarted(settings);
    EXPECT_STREQ(restarted.getBankName(0), "Vintage Keys");
    EXPECT_EQ(restarted.getBank(0)->isUser, 0);
}

TEST_F(PresetTreeTest, TheFactoryMarkerIsReadFromOldAndNewNameFiles)
{
    const struct
    {
        // The name ends at the first zero, so a marker behind it does not count, as in "Mine". The
        // marker also needs a name and a blank before it: "FACTORY" alone is an ordinary user
        // bank. Line ends after the marker are dropped.
        std::string content;
        std::string name;
        bool factory;
    } cases[] = {
        { "Factory1 FACTORY", "Factory1", true },
        { std::string("Vintage Keys FACTORY\0", 21), "Vintage Keys", true },
        { "Old Style FACTORY\r\n", "Old Style", true },
        { std::string("Mine\0 FACTORY", 14), "Mine", false },
        { "FACTORY", "FACTORY", false },
        { "Warm Pad", "Warm Pad", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each round overwrites the same file and reads it with a new tree. A name file alone is
        // enough for a bank to be listed, even without sub-banks.
        writeRaw("save/P0/NomPreset", c.content);
        vrtxPresetTree tree(settings);
        ASSERT_EQ(tree.getNumBanksWithoutAll(), 1);
        EXPECT_EQ(tree.getBank(0)->getNameText(), c.name);
        EXPECT_EQ(tree.getBank(0)->isUser, c.factory ? 0 : 1);
    }
}

TEST_F(PresetTreeTest, UserBanksSortInByteOrder)
{
    vrtxPresetTree tree(settings);
    std::string sub = "S", preset = "P";
    for (std::string name : { "Strings", "bass", "MyPresets", "Zap" })
        ASSERT_EQ(tree.createBank(name, sub, preset), 0);
    // Capitals come before all small letters in byte order, so "Zap" (0x5A) precedes "bass"
    // (0x62).
    EXPECT_EQ(describe(tree),
              (Lines{ "MyPresets", "MyPresets/S", "MyPresets/S/P", "Strings", "Strings/S", "Strings/S/P",
                      "Zap", "Zap/S", "Zap/S/P", "bass", "bass/S", "bass/S/P" }));
    expectConsistent(tree);
}

// The bank order relation lets a factory bank pass a user bank but never the other way round; the
// insertion sort then leaves this order, which a general-purpose sort would not reproduce.
TEST_F(PresetTreeTest, AUserBankNeverPassesAFactoryBank)
{
    makeStore({ { "m", false, {} }, { "z", true, {} }, { "c", true, {} }, { "a", false, {} } });
    vrtxPresetTree tree(settings);
    // Traced from m, z[F], c[F], a: "z" stays behind "m" by name, "c" passes both, and the user
    // bank "a" stops at once behind the factory bank "z".
    ASSERT_EQ(tree.sortBanks(), 0);
    EXPECT_EQ(describe(tree), (Lines{ "c[F]", "m", "z[F]", "a" }));
    expectConsistent(tree);

    std::string sub = "S", preset = "P";
    for (std::string name : { "bass", "Zap" })
        ASSERT_EQ(tree.createBank(name, sub, preset), 0);
    // Lines without a slash are the banks themselves. "Zap" passes "bass" and "a", both user banks
    // with later names, and stops at "z[F]".
    Lines banks;
    for (const auto& line : describe(tree))
        if (line.find('/') == std::string::npos)
            banks.push_back(line);
    EXPECT_EQ(banks, (Lines{ "c[F]", "m", "z[F]", "Zap", "a", "bass" }));
    expectConsistent(tree);
}

TEST_F(PresetTreeTest, ListenersHearEachChangeAfterAllItsSteps)
{
    vrtxPresetTree tree(settings);
    RecordingListener first(&tree), second;
    tree.addListener(&first);
    tree.addListener(&second);
    std::string bank, sub, preset;
    ASSERT_EQ(tree.createBank(bank, sub, preset), 0);
    // One call makes a bank, its sub-bank and its preset, and the notifications run from the
    // innermost list outwards.
    EXPECT_EQ(first.heard, (Lines{ "preset", "subBank", "bank" }));
    // The lock is still held while listeners are told, so a listener that waits for another thread
    // needing it would never return.
    EXPECT_EQ(first.otherThreadGotTheLock, (std::vector<bool>{ false, false, false }));

    tree.removeListener(&first);
    // The strings still hold the names given out above, so this asks for a sub-bank name that is
    // already taken and gets a numbered one.
    ASSERT_EQ(tree.createSubBank(sub, preset, 0), 0);
    ASSERT_EQ(tree.deletePreset(0, 0, 0), 0);
    tree.notifyBankListChanged();
    EXPECT_EQ(first.heard.size(), 3u);
    // Three entries from the new bank, two from the sub-bank, one from the deleted preset and one
    // from the explicit call.
    EXPECT_EQ(second.heard, (Lines{ "preset", "subBank", "bank", "preset", "subBank", "preset", "bank" }));
    // The listener has already left; removing it again has to be accepted.
    tree.removeListener(&first);
}

TEST_F(PresetTreeTest, TheAudioThreadNeverWaitsForTheLock)
{
    vrtxPresetTree tree(settings);
    bool owned = false;
    // The lock object is a temporary and lets go when the statement ends, so the tree can be
    // locked below.
    std::thread([&] { owned = tree.tryLock().owns_lock(); }).join();
    EXPECT_TRUE(owned);
    {
        auto held = tree.lock();
        std::thread([&] { owned = tree.tryLock().owns_lock(); }).join();
        EXPECT_FALSE(owned);
    }
}

TEST_F(PresetTreeTest, PositionsThatDoNotExist)
{
    makeStore({ { "A", false, { { "S", { "p" } } } } });
    vrtxPresetTree tree(settings);
    std::string name = "x", other = "y";
    EXPECT_EQ(tree.createSubBank(name, other, 1), -1);
    EXPECT_EQ(tree.createPreset(name, 1, 0), -1);
    EXPECT_EQ(tree.createPreset(name, 0, 1), -1);
    EXPECT_EQ(tree.renameBank("x", 1), -1);
    EXPECT_EQ(tree.renameSubBank("x", 0, 1), -1);
    EXPECT_EQ(tree.renamePreset("x", 0, 0, 1), -1);
    EXPECT_EQ(tree.deleteSubBank(1, 0), -1);
    // Deleting a bank or preset that does not exist counts as done and answers 0, unlike deleting
    // a sub-bank in a missing bank. The random test relies on this when it picks a sub-bank
    // without presets.
    EXPECT_EQ(tree.deleteBank(1), 0);
    EXPECT_EQ(tree.deletePreset(0, 0, 5), 0);
    EXPECT_EQ(tree.deletePreset(3, 0, 0), 0);
    EXPECT_EQ(tree.getNumPresets(0, 1), -1);
    EXPECT_STREQ(tree.getPresetName(0, 0, 1), "Error");
    EXPECT_EQ(describe(tree), (Lines{ "A", "A/S", "A/S/p" }));
    expectConsistent(tree);
}

TEST_F(PresetTreeTest, NamesTheStoreCannotCarryAreRefused)
{
    vrtxPresetTree tree(settings);
    std::string tooLong(128, 'n'), sub = "S", preset = "P";
    EXPECT_EQ(tree.createBank(tooLong, sub, preset), -1);
    // The explicit length keeps the zero inside the name. Since a name file is read only up to its
    // first zero, such a name would come back as "a".
    std::string withZero("a\0b", 3);
    EXPECT_EQ(tree.createBank(withZero, sub, preset), -1);
    std::string longest(127, 'n');
    // 127 bytes is the longest name accepted.
    ASSERT_EQ(tree.createBank(longest, sub, preset), 0);
    std::string again(127, 'n');
    EXPECT_EQ(tree.createBank(again, sub, preset), -1); // its number would make it 128 long
    EXPECT_EQ(tree.renamePreset(std::string(128, 'r'), 0, 0, 0), -1);
    EXPECT_EQ(tree.getNumBanksWithoutAll(), 1);
    expectConsistent(tree);
}

// Every kind of change fails the same way: the caller hears the code, lists and folders are as before,
// no listener is told, and the next start sees the same store.
TEST_F(PresetTreeTest, AFailedChangeLeavesTreeAndStoreAsTheyWere)
{
    makeStore({ { "Alpha", false, { { "Bass", { "Deep", "Sub" } }, { "Pads", { "Warm Pad" } } } },
                { "Beta", false, { { "Bass", { "Wobble" } } } } });

    struct Failure
    {
        const char* name;
        // Plain function pointers are enough because none of the lambdas below captures anything.
        void (*arm)(PresetStoreTest&);
        int (*change)(vrtxPresetTree&);
    };
    const auto fullDisk = [](PresetStoreTest&) { FileFaults::bytesLeftOnDisk = 0; };
    // Room for the first name file only: the failure comes after the first folder and file were made.
    const auto fullAfterThreeBytes = [](PresetStoreTest&) { FileFaults::bytesLeftOnDisk = 3; };
    const auto syncFails = [](PresetStoreTest&) { FileFaults::failFinish = true; };
    const auto renameFails = [](PresetStoreTest&) { FileFaults::renamesBeforeFailure = 0; };
    // The first rename of a delete takes the folder away and the second starts the renumbering.
    // Each delete below removes the first of two siblings, so there is always one to move down.
    const auto laterRenameFails = [](PresetStoreTest&) { FileFaults::renamesBeforeFailure = 1; };
    const auto renumberFails = [](PresetStoreTest&) { FileFaults::renamesBeforeFailure = 3; };
    const Failure failures[] = {
        { "create bank, disk full", fullDisk,
          [](vrtxPresetTree& t)
          {
              std::string b = "New", s = "S", p = "P";
              return t.createBank(b, s, p);
          } },
        { "create bank, preset file fails", syncFails,
          [](vrtxPresetTree& t)
          {
              std::string b = "New", s = "S", p = "P";
              return t.createBank(b, s, p);
          } },
        { "create bank, disk full at its sub-bank", fullAfterThreeBytes,
          [](vrtxPresetTree& t)
          {
              // "New" fills the three bytes exactly, so the next name file, one byte long, no
              // longer fits.
              std::string b = "New", s = "S", p = "P";
              return t.createBank(b, s, p);
          } },
        { "create bank, renumbering fails", [](PresetStoreTest&) { FileFaults::renamesBeforeFailure = 0; },
          [](vrtxPresetTree& t)
          {
              // "Aardvark" sorts ahead of "Alpha", so the banks must be renumbered; a name that
              // sorts last would not need it.
              std::string b = "Aardvark", s = "S", p = "P";
              return t.createBank(b, s, p);
          } },
        { "create sub-bank, disk full at its preset", fullAfterThreeBytes,
          [](vrtxPresetTree& t)
          {
              std::string s = "Arp", p = "P";
              return t.createSubBank(s, p, 0);
          } },
        { "create sub-bank, disk full", fullDisk,
          [](vrtxPresetTree& t)
          {
              std::string s = "Arp", p = "P";
              return t.createSubBank(s, p, 0);
          } },
        { "create preset, disk full", fullDisk,
          [](vrtxPresetTree& t)
          {
              std::string p = "Aaa";
              return t.createPreset(p, 0, 0);
          } },
        { "create preset, renumbering fails", renumberFails,
          [](vrtxPresetTree& t)
          {
              std::string p = "Aaa";
              return t.createPreset(p, 0, 0);
          } },
        { "rename bank, disk full", fullDisk, [](vrtxPresetTree& t) { return t.renameBank("Zeta", 0); } },
        { "rename sub-bank, sync fails", syncFails,
          [](vrtxPresetTree& t) { return t.renameSubBank("Zz", 0, 0); } },
        { "rename preset, disk full", fullDisk,
          [](vrtxPresetTree& t) { return t.renamePreset("Zz", 0, 0, 0); } },
        { "rename preset, renumbering fails", renumberFails,
          [](vrtxPresetTree& t) { return t.renamePreset("Zz", 0, 0, 0); } },
        { "delete preset, folder stays", renameFails,
          [](vrtxPresetTree& t) { return t.deletePreset(0, 0, 0); } },
        { "delete preset, renumbering fails", laterRenameFails,
          [](vrtxPresetTree& t) { return t.deletePreset(0, 0, 0); } },
        { "delete sub-bank, folder stays", renameFails,
          [](vrtxPresetTree& t) { return t.deleteSubBank(0, 0); } },
        { "delete sub-bank, renumbering fails", laterRenameFails,
          [](vrtxPresetTree& t) { return t.deleteSubBank(0, 0); } },
        { "delete bank, folder stays", renameFails, [](vrtxPresetTree& t) { return t.deleteBank(0); } },
        { "delete bank, renumbering fails", laterRenameFails,
          [](vrtxPresetTree& t) { return t.deleteBank(0); } },
    };

    vrtxPresetTree tree(settings);
    RecordingListener listener;
    tree.addListener(&listener);
    // Taken once for all rounds: the same tree goes through every failure, so anything one leaves
    // behind also upsets the rounds after it.
    const auto before = describe(tree);
    const auto allBefore = describeAll(tree);
    for (const auto& failure : failures)
    {
        SCOPED_TRACE(failure.name);
        FileFaults::reset();
        failure.arm(*this);
        EXPECT_LT(failure.change(tree), 0);
        // The checks below read the store and start a new tree, which must not run into the fault
        // themselves.
        FileFaults::reset();
        EXPECT_EQ(describe(tree), before);
        EXPECT_EQ(describeAll(tree), allBefore);
        // The record is never cleared, so a notification from any earlier round would still be
        // seen here.
        EXPECT_TRUE(listener.heard.empty());
        expectConsistent(tree);
        EXPECT_EQ(afterRestart(), before);
    }
    tree.removeListener(&listener);
}

TEST_F(PresetTreeTest, APresetFolderBlockedByAFileIsReported)
{
    makeStore({ { "A", false, { { "S", { "p" } } } } });
    // I1 is the folder the next preset would get. Unlike the unseen bank folder that is moved
    // aside, a plain file in the way makes the change fail and stays untouched.
    writeRaw("save/P0/B0/I1", "blocker");
    vrtxPresetTree tree(settings);
    std::string preset = "q";
    EXPECT_EQ(tree.createPreset(preset, 0, 0), IO::operationFailed);
    EXPECT_EQ(describe(tree), (Lines{ "A", "A/S", "A/S/p" }));
    EXPECT_EQ(readRaw("save/P0/B0/I1"), "blocker");
}

// A long run of random changes keeps every list sorted, every folder numbered without gaps, the "All" bank
// true to the banks, and the store readable into the same tree at the next start.
TEST_F(PresetTreeTest, RandomChangesKeepListsSortedAndFoldersNumbered)
{
    vrtxPresetTree tree(settings);
    // The fixed seed gives the same numbers on every run, so a failing step can be repeated.
    std::mt19937 random(20261214);
    const std::vector<std::string> names = {
        "", "Bass", "bass", "Warm Pad", "Zap", "Lead 2", "Lead 10", "Pad"
    };
    // Counts can be 0, or -1 for a position that does not exist. Raising them to 1 avoids a
    // division by zero and yields index 0.
    auto pick = [&](int count)
    { return static_cast<int>(random() % static_cast<unsigned>(std::max(count, 1))); };
    auto name = [&] { return names[static_cast<std::size_t>(pick(static_cast<int>(names.size())))]; };

    for (int step = 0; step < 60; ++step)
    {
        SCOPED_TRACE("step " + std::to_string(step));
        const int banks = tree.getNumBanksWithoutAll();
        const int b = pick(banks);
        const int s = pick(tree.getNumSubBanks(b));
        const int p = pick(tree.getNumPresets(b, s));
        std::string first = name(), second = name(), third = name();
        // With no banks left only creating one can succeed, so the draw is skipped.
        switch (banks == 0 ? 0 : pick(8))
        {
        case 0:
            EXPECT_EQ(tree.createBank(first, second, third), 0);
            break;
        case 1:
            EXPECT_EQ(tree.createSubBank(first, second, b), 0);
            break;
        // Two of the eight draws add a preset and one deletes, so the lists tend to grow.
        case 2:
        case 3:
            EXPECT_EQ(tree.createPreset(first, b, s), 0);
            break;
        case 4:
            EXPECT_EQ(tree.deletePreset(b, s, p), 0);
            break;
        case 5:
            // The sub-bank may have run empty; then p is 0 but names nothing, and the rename has
            // to be refused.
            EXPECT_EQ(tree.renamePreset(first + "r", b, s, p), tree.getNumPresets(b, s) > 0 ? 0 : -1);
            break;
        case 6:
            EXPECT_EQ(step % 3 == 0 ? tree.deleteSubBank(b, s) : tree.renameSubBank(first, b, s), 0);
            break;
        case 7:
            EXPECT_EQ(step % 4 == 0 ? tree.deleteBank(b) : tree.renameBank(first + "b", b), 0);
            break;
        }
        expectConsistent(tree);
        // Later steps would build on a tree already known to be wrong and bury the first failure.
        if (HasFailure())
            break;
    }
    EXPECT_EQ(afterRestart(), describe(tree));
}

TEST_F(PresetTreeTest, ParameterFilesOpenByPosition)
{
    makeStore({ { "A", false, { { "S", { "p" } } } } });
    vrtxPresetTree tree(settings);
    auto writer = tree.openPresetForWriting(0, 0, 0);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->write("VOLUME 1\n", 1, 9), 0);
    // Closed before reading, so that the nine bytes are in the file.
    EXPECT_EQ(writer->close(), 0);
    auto reader = tree.openPresetForReading(0, 0, 0);
    ASSERT_NE(reader, nullptr);
    char word[16];
    EXPECT_EQ(reader->readToken(word, sizeof(word)), 0);
    // A token ends at the blank, so the "1" is left for the next read.
    EXPECT_STREQ(word, "VOLUME");
    EXPECT_EQ(tree.openPresetForReading(0, 0, 1), nullptr);
}

TEST_F(PresetTreeTest, AnImportedBankIsAppendedAndItsNameFileWritten)
{
    vrtxPresetTree tree(settings);
    auto bank = std::make_unique<vrtxBank>(&settings);
    bank->setName("Imported");
    tree.addBank(std::move(bank));
    // Null is ignored: the count below stays at 1.
    tree.addBank(nullptr);
    EXPECT_EQ(tree.getNumBanksWithoutAll(), 1);
    EXPECT_EQ(tree.getBank(0)->index, 0);
    // The name file is written by a separate call that takes a position, so the bank must already
    // be in the list. Position 1 is past the last real bank and is refused below.
    EXPECT_EQ(tree.writeBankNameFile("Imported", 0), 0);
    EXPECT_EQ(readRaw("save/P0/NomPreset"), std::string("Imported\0", 9));
    EXPECT_EQ(tree.writeBankNameFile("x", 1), -1);
}

} // namespace
} // namespace vrtx::testing
