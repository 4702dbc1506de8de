/*
 * Exercises the map that binds controls, told apart by type and number, to parameters, and the
 * pending values that carry controller input on to a handler. Assignments go into a
 * vrtxControlMap, rebuild() gives a PendingControlValues a slot for each driven parameter,
 * applyController() scales an incoming value into a slot's target, and flush() moves the current
 * value towards that target. A slot has to exist before a value is applied, because a target for a
 * parameter that isn't held is ignored. The XML tests save and load maps through temporary files,
 * including malformed, oversized and out-of-range input.
 */
#include "synth/presets/vrtxControlMap.h"
#include "synth/presets/ControlMapHandler.h"
#include "synth/presets/PendingControlValues.h"
#include "synth/presets/vrtxControlLocks.h"

#include "platform/SafeXml.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vrtx
{
namespace
{

constexpr int mappedCc = vrtxControlMap::typeController;
constexpr int nrpn = vrtxControlMap::typeNRPN;

// Gives a test its own directory and removes it with its contents when the test ends, even if an
// ASSERT returns early. createTempFile() only picks an unused name, so the constructor has to
// create the directory itself.
class MapTempFolder
{
public:
    MapTempFolder() { folder.createDirectory(); }
    ~MapTempFolder() { folder.deleteRecursively(); }
    const juce::File folder = juce::File::createTempFile("controlmap");
};

/** Holds a lock on another thread until released, so a try-lock here finds it busy. */
class BusyLock
{
public:
    // Returns only once the other thread really owns the mutex; without the wait on locked, a test
    // could run its try-lock before the holder got there. The lambda refers to this and to the
    // caller's mutex, so both must outlive the thread.
    explicit BusyLock(RecursivePriorityMutex& mutex)
        : holder(
              [this, &mutex]
              {
                  const std::lock_guard<RecursivePriorityMutex> lock(mutex);
                  locked.set_value();
                  release.get_future().wait();
              })
    {
        locked.get_future().wait();
    }
    // The holder must be told to let go before the join, or the join would wait forever. Joining
    // here also keeps the promises alive until the thread has finished with them.
    ~BusyLock()
    {
        release.set_value();
        holder.join();
    }

private:
    // Both promises are declared before holder because members are built in this order: the thread
    // uses them as soon as it starts.
    std::promise<void> locked;
    std::promise<void> release;
    std::thread holder;
};

// Builds pending values that hold a slot for the parameters the map drives at this moment. Later
// edits to the map don't reach the returned object, so tests that assign afterwards must insert or
// rebuild themselves.
PendingControlValues pendingFor(const vrtxControlMap& map)
{
    PendingControlValues pending;
    pending.rebuild(map);
    return pending;
}

TEST(ControlMap, OneControlDrivesSeveralParametersEachInItsRange)
{
    vrtxControlMap map(3, "Live");
    map.assign(mappedCc, 7, 63);
    map.assign(mappedCc, 7, 96);
    // A minimum above the maximum gives an inverted range: an input of 0.5 lands at 1.0 + 0.5 *
    // (0.5 - 1.0) = 0.75, while parameter 63 keeps the default range of 0 to 1 and gets 0.5.
    map.setRangeMin(mappedCc, 7, 96, 1.0f);
    map.setRangeMax(mappedCc, 7, 96, 0.5f);
    auto pending = pendingFor(map);

    map.applyController(&pending, mappedCc, 7, 0.5f);
    EXPECT_FLOAT_EQ(pending.valueOf(63).target, 0.5f);
    EXPECT_FLOAT_EQ(pending.valueOf(96).target, 0.75f);
    EXPECT_TRUE(pending.valueOf(96).changed);

    // Neither call matches the binding: the first has the right type but number 8, the second has
    // number 7 but the other type. A control is identified by both together.
    map.applyController(&pending, mappedCc, 8, 1.0f);
    map.applyController(&pending, nrpn, 7, 1.0f);
    EXPECT_FLOAT_EQ(pending.valueOf(63).target, 0.5f) << "other controls and types drive nothing";
    map.applyController(nullptr, mappedCc, 7, 1.0f); // no pending values: nothing to do, nothing to crash
}

TEST(ControlMap, LinearTargetsAreNotClamped)
{
    vrtxControlMap map;
    map.assign(nrpn, 261, 10);
    map.setRangeMin(nrpn, 261, 10, 0.2f);
    map.setRangeMax(nrpn, 261, 10, 0.6f);
    auto pending = pendingFor(map);
    // Pairs of input and expected target for min + value * (max - min). The last one goes past the
    // end on purpose: 0.2 + 1.5 * 0.4 = 0.8, which is above the maximum of 0.6.
    const std::pair<float, float> table[] = {
        { 0.0f, 0.2f }, { 1.0f, 0.6f }, { 0.25f, 0.3f }, { 1.5f, 0.8f }
    };
    for (const auto& [value, target] : table)
    {
        map.applyController(&pending, nrpn, 261, value);
        EXPECT_FLOAT_EQ(pending.valueOf(10).target, target) << value;
    }
}

TEST(ControlMap, ReassigningMovesTheParameterAndKeepingItKeepsItsRange)
{
    vrtxControlMap map;
    map.assign(mappedCc, 7, 63);
    map.setRangeMin(mappedCc, 7, 63, 0.25f);
    map.assign(mappedCc, 7, 63);
    EXPECT_FLOAT_EQ(map.getRangeMin(cc, 7, 63), 0.25f) << "same control: the entry keeps its range";

    // A parameter has at most one control, so assigning it to number 10 takes it away from number
    // 7. The new entry starts with the default range, not with the 0.25 minimum set before.
    map.assign(mappedCc, 10, 63);
    EXPECT_FALSE(map.isAssigned(mappedCc, 7, 63));
    EXPECT_TRUE(map.isAssigned(mappedCc, 10, 63));
    vrtxControlMap::ControlEntry entry;
    EXPECT_FALSE(map.findEntry(mappedCc, 7, 63, entry));
    // A parameter of -1 asks for the first entry of the control, whatever parameter it drives.
    // ASSERT is used because the range checks below read the entry this call fills in.
    ASSERT_TRUE(map.findEntry(mappedCc, 10, -1, entry));
    EXPECT_FLOAT_EQ(entry.min, 0.0f);
    EXPECT_FLOAT_EQ(entry.max, 1.0f);
    EXPECT_EQ(map.getControllerOf(63), 10);
    EXPECT_EQ(map.getTypeOf(63), mappedCc);
}

TEST(ControlMap, RemovingAndClearing)
{
    vrtxControlMap map;
    map.assign(mappedCc, 7, 1);
    map.assign(mappedCc, 7, 2);
    map.assign(mappedCc, 8, 3);
    map.removeAssignment(mappedCc, 7, 2);
    EXPECT_TRUE(map.isAssigned(mappedCc, 7, 1));
    // An unassigned parameter reports controller -1 but type 0, so the two getters have different
    // "none" values.
    EXPECT_EQ(map.getControllerOf(2), -1);
    map.assign(mappedCc, 7, 2);
    // With -1 as the parameter, the removal takes out every entry of control 7, here parameters 1
    // and 2, and leaves control 8 alone.
    map.removeAssignment(mappedCc, 7, -1);
    EXPECT_EQ(map.getTypeOf(1), 0);
    EXPECT_EQ(map.getTypeOf(2), 0);
    map.clearParameter(3);
    // Parameter 99 was never assigned; clearing it must be harmless and leave nothing behind.
    map.clearParameter(99);
    EXPECT_TRUE(map.getAssignments().empty());
    // Without an entry the range getters fall back to 0 and 1, the same values a new entry starts
    // with. A caller can't tell a missing entry from a default one by its range.
    EXPECT_FLOAT_EQ(map.getRangeMin(mappedCc, 8, 3), 0.0f);
    EXPECT_FLOAT_EQ(map.getRangeMax(mappedCc, 8, 3), 1.0f);
    map.setRangeMax(mappedCc, 8, 3, 0.2f); // no entry: ignored
    EXPECT_TRUE(map.getAssignments().empty());
}

TEST(ControlMap, LearnQueueHoldsSixteenAndAppliesThemInOrder)
{
    vrtxControlMap map;
    PendingControlValues pending;
    // Makes one request more than the queue holds: i runs from 0 to 16, so the last one would bind
    // control 36 to parameter 116. Nothing is assigned until processAssignments() drains the
    // queue.
    for (int i = 0; i < 17; ++i)
        map.pushAssignment(mappedCc, 20 + i, 100 + i, 0.5f);
    map.processAssignments(&pending);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(map.isAssigned(mappedCc, 20 + i, 100 + i)) << i;
    EXPECT_EQ(map.getTypeOf(116), 0) << "the seventeenth request was dropped";
    // Processing the queue also inserts the newly bound parameters into the pending values, which
    // started out empty here. No separate rebuild() is needed after learning.
    EXPECT_EQ(pending.size(), 16);
    EXPECT_FALSE(pending.valueOf(100).changed) << "a new binding starts with the next controller value";

    // Moving a parameter that already has an entry takes the request's value at once.
    map.pushAssignment(mappedCc, 50, 100, 0.5f);
    map.processAssignments(&pending);
    EXPECT_TRUE(pending.valueOf(100).changed);
    EXPECT_FLOAT_EQ(pending.valueOf(100).target, 0.5f);
}

TEST(ControlMap, AValueGetsThroughWhileAnEditHoldsTheMapLock)
{
    vrtxControlMap map;
    map.assign(mappedCc, 7, 63);
    map.setRangeMax(mappedCc, 7, 63, 0.5f);
    auto pending = pendingFor(map);
    {
        // Another thread now holds the map lock until the end of this scope. If applyController()
        // waited for that lock, this test would hang instead of failing, since busy is released
        // only after the calls below.
        BusyLock busy(vrtxControlLocks::mapLock());
        map.applyController(&pending, mappedCc, 7, 1.0f);
        EXPECT_TRUE(pending.valueOf(63).changed)
            << "the audio thread does not wait for the edit, nor drop it";
        EXPECT_FLOAT_EQ(pending.valueOf(63).target, 0.5f)
            << "read from the entries as the last edit left them";
    }
    map.removeAssignment(mappedCc, 7, 63);
    // Makes sure that a slot for 63 exists, so an unchanged target can only mean that the map
    // drove nothing. Inserting a parameter that is already held leaves its target alone, which is
    // why 0.5 is still expected afterwards.
    pending.insert(63);
    map.applyController(&pending, mappedCc, 7, 0.2f);
    EXPECT_FLOAT_EQ(pending.valueOf(63).target, 0.5f) << "a removed entry drives nothing";
}

TEST(ControlMapXml, SaveWritesTheLayoutAndLoadRestoresIt)
{
    MapTempFolder temp;
    const auto file = temp.folder.getChildFile("Live.xml");
    vrtxControlMap map(3, "Live");
    map.assign(mappedCc, 7, 63);
    map.assign(nrpn, 261, 10);
    map.setRangeMin(nrpn, 261, 10, 0.25f);
    map.setRangeMax(nrpn, 261, 10, 0.5f);
    ASSERT_TRUE(map.saveToXml(file));

    const auto root = juce::XmlDocument::parse(file);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getTagName(), "map");
    EXPECT_EQ(root->getStringAttribute("name"), "Live");
    EXPECT_EQ(root->getIntAttribute("id"), 3);
    // The outer element carries the map's name and id; the controls sit one level deeper, in an
    // inner element that is also tagged "map" and has "map" as its name. The loader looks for that
    // inner name.
    ASSERT_EQ(root->getNumChildElements(), 1);
    const auto* inner = root->getChildElement(0);
    EXPECT_EQ(inner->getStringAttribute("name"), "map");
    ASSERT_EQ(inner->getNumChildElements(), 2);
    const auto* control = inner->getChildElement(0);
    EXPECT_EQ(control->getStringAttribute("type"), "cc");
    EXPECT_EQ(control->getIntAttribute("id"), 7);
    const auto* entry = control->getChildElement(0);
    EXPECT_EQ(entry->getIntAttribute("param"), 63);
    // A range that was never set is still written out in full. This matters because the loader
    // reads a missing max as 0, not as the default 1.
    EXPECT_DOUBLE_EQ(entry->getDoubleAttribute("min"), 0.0);
    EXPECT_DOUBLE_EQ(entry->getDoubleAttribute("max"), 1.0);
    EXPECT_EQ(inner->getChildElement(1)->getStringAttribute("type"), "nrpn");
    EXPECT_TRUE(file.loadFileAsString().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    vrtxControlMap loaded;
    ASSERT_TRUE(loaded.loadFromXml(file));
    EXPECT_EQ(loaded.getName(), "Live");
    EXPECT_EQ(loaded.getId(), 3);
    EXPECT_TRUE(loaded.isAssigned(mappedCc, 7, 63));
    EXPECT_TRUE(loaded.isAssigned(nrpn, 261, 10));
    EXPECT_FLOAT_EQ(loaded.getRangeMin(nrpn, 261, 10), 0.25f);
    EXPECT_FLOAT_EQ(loaded.getRangeMax(nrpn, 261, 10), 0.5f);
}

TEST(ControlMapXml, LoadAddsToTheMapAndReadsLeniently)
{
    MapTempFolder temp;
    const auto file = temp.folder.getChildFile("odd.xml");
    // Tag and attribute names differ in case from what saveToXml() writes, and still have to be
    // found. The content adds an unknown type, a missing type, a negative parameter and a second
    // inner map with another name.
    file.replaceWithText(
        "<MAP NAME=\"Odd\"><Map Name=\"map\">"
        "<control type=\"CC\" id=\"5\"><entry param=\"1\" min=\"0.5\"/></control>"
        "<CONTROL ID=\"6\"><ENTRY PARAM=\"2\" MAX=\"1\"/></CONTROL>"
        "<control type=\"nrpn\" id=\"300\"><entry param=\"-4\" max=\"1\"/></control>"
        "</Map><map name=\"other\"><control type=\"cc\" id=\"9\"><entry param=\"3\"/></control></map>"
        "</MAP>");
    vrtxControlMap map(8, "before");
    map.assign(mappedCc, 1, 50);
    ASSERT_TRUE(map.loadFromXml(file));
    EXPECT_EQ(map.getName(), "Odd");
    EXPECT_EQ(map.getId(), 8) << "no id attribute: the id stays";
    EXPECT_TRUE(map.isAssigned(cc, 1, 50)) << "a load adds to the map";
    EXPECT_TRUE(map.isAssigned(0, 5, 1)) << "type values are compared exactly: CC is no controller";
    EXPECT_FLOAT_EQ(map.getRangeMin(0, 5, 1), 0.5f);
    EXPECT_FLOAT_EQ(map.getRangeMax(0, 5, 1), 0.0f) << "a missing max reads as 0";
    // This control has no type attribute and ends up under type 0, just like the one with the
    // unmatched type "CC".
    EXPECT_TRUE(map.isAssigned(0, 6, 2));
    EXPECT_EQ(map.getTypeOf(3), 0) << "only the inner map named \"map\" is read";
    EXPECT_EQ(map.getTypeOf(-4), 0) << "a negative parameter id is skipped";

    vrtxControlMap untouched(1, "keep");
    EXPECT_FALSE(untouched.loadFromXml(temp.folder.getChildFile("missing.xml")));
    const auto broken = temp.folder.getChildFile("broken.xml");
    // The text stops in the middle of a tag, so it can't be parsed at all. A failed load must
    // leave the name from the constructor in place, as a missing file does.
    broken.replaceWithText("<map name=\"x\"><map");
    EXPECT_FALSE(untouched.loadFromXml(broken));
    EXPECT_EQ(untouched.getName(), "keep");
}

TEST(ControlMapXml, AFileTooDeepOrTooLargeIsRefusedAndChangesNothing)
{
    MapTempFolder temp;
    const auto deep = temp.folder.getChildFile("deep.xml");
    // Deep enough to overflow the stack in the library's recursive parser.
    deep.replaceWithText("<map name=\"deep\"><map name=\"map\">" +
                         juce::String::repeatedString("<control type=\"cc\" id=\"1\">", 40000));
    vrtxControlMap map(2, "keep");
    map.assign(mappedCc, 7, 63);
    EXPECT_FALSE(map.loadFromXml(deep));

    const auto large = temp.folder.getChildFile("large.xml");
    // The file has to exist before truncate() can extend it. One byte over the limit is enough to
    // be refused, although the start of the file is well formed.
    ASSERT_TRUE(large.replaceWithText("<map name=\"large\"/>"));
    // A sparse file: as large as it says, at no cost.
    ASSERT_EQ(::truncate(large.getFullPathName().toRawUTF8(), platform::XmlLimits{}.maxBytes + 1), 0);
    EXPECT_FALSE(map.loadFromXml(large));

    // Name, id and the single assignment are checked together, because a load that fails halfway
    // must not leave part of the file's content in the map.
    EXPECT_EQ(map.getName(), "keep");
    EXPECT_EQ(map.getId(), 2);
    EXPECT_EQ(map.getAssignments().size(), 1u);
}

TEST(ControlMapXml, NumbersOutOfTheirTypesRangeAreNotWrappedIntoOthers)
{
    MapTempFolder temp;
    const auto file = temp.folder.getChildFile("edges.xml");
    // The large numbers are 2^32 plus a small one, so cutting them to 32 bits would give
    // believable values: 4294967299 would become id 3, 4294967303 control 7 and 4294967298
    // parameter 2. The other entries have a min or max that doesn't fit a finite float, except "
    // 3x", which still reads as 3.
    file.replaceWithText("<map name=\"edges\" id=\"4294967299\"><map name=\"map\">"
                         "<control type=\"cc\" id=\"4294967303\"><entry param=\"1\"/></control>"
                         "<control type=\"cc\" id=\"8\"><entry param=\"4294967298\"/>"
                         "<entry param=\" 3x\"/><entry param=\"4\" min=\"1e300\"/>"
                         "<entry param=\"5\" max=\"-inf\"/><entry param=\"6\" max=\"nan\"/></control>"
                         "</map></map>");
    vrtxControlMap map(5, "before");
    ASSERT_TRUE(map.loadFromXml(file));
    EXPECT_EQ(map.getId(), 5) << "an id out of range leaves the id as it was";
    EXPECT_EQ(map.getTypeOf(1), 0) << "a control number out of range is no control 7";
    EXPECT_EQ(map.getTypeOf(2), 0) << "a parameter out of range is no parameter 2";
    // A bad range end drops its whole entry; the entry isn't kept with a default or clamped range.
    for (const int parameter : { 4, 5, 6 })
        EXPECT_EQ(map.getTypeOf(parameter), 0) << "a range end that is no float: " << parameter;
    EXPECT_TRUE(map.isAssigned(cc, 8, 3)) << "otherwise read as leniently as before";
    EXPECT_EQ(map.getAssignments().size(), 1u);
}

TEST(ControlMapXml, TheCorpusOfOutsideFilesIsReadWithoutACrash)
{
    const char* fromTestRun = std::getenv("IVS_SOURCE_DIR");
    // When the variable isn't set, the source root is found from this file's own path by going up
    // four levels: presets, synth, tests and then the root.
    const auto source = fromTestRun != nullptr ? juce::File(fromTestRun)
                                               : juce::File(__FILE__)
                                                     .getParentDirectory()
                                                     .getParentDirectory()
                                                     .getParentDirectory()
                                                     .getParentDirectory();
    const auto corpus = source.getChildFile("tests/fuzz/xml");
    ASSERT_TRUE(corpus.isDirectory()) << corpus.getFullPathName();
    int seen = 0;
    for (const auto& file : corpus.findChildFiles(juce::File::findFiles, false, "*.xml"))
    {
        SCOPED_TRACE(file.getFileName());
        ++seen;
        vrtxControlMap map(5, "before");
        map.assign(mappedCc, 1, 50);
        const bool loaded = map.loadFromXml(file);
        // The file name states the expected result: a name starting with "bad-" must be refused,
        // any other must load. A file added to the corpus has to follow this rule.
        EXPECT_EQ(loaded, !file.getFileName().startsWith("bad-"));
        if (!loaded)
        {
            EXPECT_EQ(map.getName(), "before");
            EXPECT_EQ(map.getAssignments().size(), 1u);
        }
    }
    // Without a lower bound the test would pass on an empty folder, since the loop would check
    // nothing.
    EXPECT_GE(seen, 5);
}

TEST(ControlMapXml, ManyEntriesOnOneControlLoadWithTheirRanges)
{
    MapTempFolder temp;
    const auto file = temp.folder.getChildFile("many.xml");
    constexpr int count = 300;
    juce::String text = "<map name=\"many\"><map name=\"map\"><control type=\"cc\" id=\"7\">";
    // Each entry gets a range of its own, for example min 5 and max -5 for parameter 5, so entries
    // that were mixed up or out of order would show. The values lie well outside 0 to 1 and must
    // come back unclamped; whole numbers this small are exact in a float, hence EXPECT_EQ.
    for (int p = 0; p < count; ++p)
        text << "<entry param=\"" << p << "\" min=\"" << p << "\" max=\"" << -p << "\"/>";
    ASSERT_TRUE(file.replaceWithText(text + "</control></map></map>"));
    vrtxControlMap map;
    ASSERT_TRUE(map.loadFromXml(file));
    const auto entries = map.getAssignments();
    ASSERT_EQ(entries.size(), size_t(count));
    int expected = 0;
    for (const auto& [key, entry] : entries)
    {
        EXPECT_EQ(key, vrtxControlMap::ControlKey(mappedCc, 7));
        EXPECT_EQ(entry.parameter, expected) << "entries keep the file's order";
        EXPECT_EQ(entry.min, float(expected));
        EXPECT_EQ(entry.max, float(-expected));
        ++expected;
    }
}

TEST(ControlMap, EntriesOfOneControlStayInOrderWhileOthersMoveOrGo)
{
    vrtxControlMap map;
    // Control 7 starts with 10, 11, 12, 13, 14. Moving 11 away, clearing 13 and removing 14 leaves
    // 10, 12; assigning 11 again appends it, which gives 10, 12, 11. The range of 12 must survive
    // its neighbours coming and going.
    for (int p = 10; p <= 14; ++p)
        map.assign(mappedCc, 7, p);
    map.setRangeMin(mappedCc, 7, 12, 0.25f);
    map.assign(mappedCc, 8, 11); // moves
    map.clearParameter(13);
    map.removeAssignment(mappedCc, 7, 14);
    map.removeAssignment(mappedCc, 7, 11); // not there any more: nothing
    map.assign(mappedCc, 7, 12);           // already there: keeps its range
    map.assign(mappedCc, 7, 11);           // back, after the others

    const auto parametersOf = [&map](int number)
    {
        std::vector<int> parameters;
        for (const auto& [key, entry] : map.getAssignments())
            if (key == vrtxControlMap::ControlKey(mappedCc, number))
                parameters.push_back(entry.parameter);
        return parameters;
    };
    EXPECT_EQ(parametersOf(7), (std::vector<int>{ 10, 12, 11 }));
    EXPECT_TRUE(parametersOf(8).empty());
    EXPECT_FLOAT_EQ(map.getRangeMin(mappedCc, 7, 12), 0.25f);
    EXPECT_FLOAT_EQ(map.getRangeMin(cc, 8, 12), 0.0f) << "an entry is found only under its own control";
    vrtxControlMap::ControlEntry first;
    ASSERT_TRUE(map.findEntry(mappedCc, 7, -1, first));
    EXPECT_EQ(first.parameter, 10);
    EXPECT_EQ(map.getTypeOf(13), 0);
    // Parameter 11 went to control 8 and back, so the lookup by parameter has to follow each move
    // and not remember the control in between.
    EXPECT_EQ(map.getControllerOf(11), 7);

    map.removeAssignment(mappedCc, 7, -1);
    EXPECT_TRUE(map.getAssignments().empty());
    for (int p = 10; p <= 14; ++p)
        EXPECT_EQ(map.getControllerOf(p), -1) << p;
    EXPECT_FALSE(map.findEntry(mappedCc, 7, -1, first));
}

//==============================================================================
class RecordingHandler final : public ControlMapHandler
{
public:
    // Stores the calls in order, so tests can check both the values sent and how many were sent.
    void setParameter(int parameter, float value) override { calls.emplace_back(parameter, value); }
    std::vector<std::pair<int, float>> calls;
};

TEST(PendingValues, FlushGlidesAndSnapsOntoTheTarget)
{
    PendingControlValues pending;
    pending.insert(63);
    pending.insert(10);
    pending.setTarget(63, 1.0f);
    pending.setTarget(99, 1.0f); // not driven: ignored
    EXPECT_FALSE(pending.contains(99));

    RecordingHandler handler;
    pending.flush(&handler);
    ASSERT_EQ(handler.calls.size(), 1u) << "only changed entries are flushed";
    EXPECT_EQ(handler.calls[0].first, 63);
    // The first flush moves the value only a small way from 0 towards 1, which shows that it
    // glides instead of jumping.
    EXPECT_FLOAT_EQ(handler.calls[0].second, 0.022420576f);

    // Counts from 1 because one flush has already run. The limit of 10000 ends the loop if the
    // value never settles, and the check after the loop then reports it.
    int blocks = 1;
    while (pending.valueOf(63).changed && blocks < 10000)
    {
        pending.flush(&handler);
        ++blocks;
    }
    EXPECT_EQ(pending.valueOf(63).current, 1.0f) << "lands exactly on the target";
    EXPECT_LT(blocks, 10000);
    // The last call carries the target itself, so the one before it is the last gliding step. It
    // must still be at least snapDistance away, otherwise the snap came a block late.
    const float last = handler.calls[handler.calls.size() - 2].second;
    EXPECT_GE(std::fabs(last - 1.0f), PendingControlValues::snapDistance)
        << "the step before was still outside";
    const auto count = handler.calls.size();
    pending.flush(&handler);
    EXPECT_EQ(handler.calls.size(), count) << "at rest nothing is sent";
}

TEST(PendingValues, SnapThresholdIsStrict)
{
    PendingControlValues pending;
    pending.insert(1);
    pending.insert(2);
    // Inside the threshold a slow step of 0.0028 leaves 0.0049... < 0.005: snaps at once.
    pending.setTarget(1, 0.005f);
    // 0.006 away: the step leaves more than 0.005, so it glides.
    pending.setTarget(2, 0.006f);
    // Flushing without a handler still advances the values; there is just nobody to send them to.
    pending.flush(nullptr);
    EXPECT_FALSE(pending.valueOf(1).changed);
    EXPECT_EQ(pending.valueOf(1).current, 0.005f);
    EXPECT_TRUE(pending.valueOf(2).changed);
    EXPECT_LT(pending.valueOf(2).current, 0.001f);
}

TEST(PendingValues, RebuildHoldsExactlyTheDrivenParameters)
{
    vrtxControlMap map;
    map.assign(mappedCc, 7, 63);
    map.assign(mappedCc, 7, 96);
    map.assign(nrpn, 300, 5);
    PendingControlValues pending;
    pending.insert(1);
    pending.rebuild(map);
    // The three are 63, 96 and 5. Parameter 1 was inserted by hand but no control drives it, so
    // rebuild() drops it instead of merging the map into what was there.
    EXPECT_EQ(pending.size(), 3);
    EXPECT_FALSE(pending.contains(1));
    pending.erase(96);
    EXPECT_FALSE(pending.contains(96));
}

} // namespace
} // namespace vrtx
