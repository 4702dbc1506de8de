/*
 * Checks the undo list by recording entries whose undo and redo write their names to a log, moving
 * the position and then comparing list, position and log. The position is the index of the newest
 * entry that is still done, so -1 means that everything is undone. A table of scripts covers the
 * limit of ten entries, the dropped tail and moves beyond the ends. Single tests cover refused
 * entries, observers, removal and tags, and entries that find their machine panel by its surface
 * position, for which a root controller is built.
 */
#include "host/HistoryManager.h"

#include "app/orvaneViewController.h"
#include "host/MachineViewController.h"
#include "host/MachineViewPictures.h"
#include "host/OVMachineView.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ToolkitClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace orvane
{
namespace
{

/** The receiver of every test entry: writes what it is asked to do, by the entry's name. */
struct EditLog
{
    std::vector<std::string> log;
    void undo(HistoryItem& entry) { log.push_back("undo " + entry.displayName().toStdString()); }
    void redo(HistoryItem& entry) { log.push_back("redo " + entry.displayName().toStdString()); }
};

// Keeps both kinds of call in one list, so that a test can compare their order as well as their
// number.
struct HistoryCounter : HistoryManagerDelegate
{
    std::vector<std::string> heard;
    void historyChanged() override { heard.push_back("changed"); }
    void didSelectHistory() override { heard.push_back("selected"); }
};

// The entry acts on the target through its address, so the log has to outlive every move of a
// history that holds the entry.
std::shared_ptr<HistoryItem> logEntry(EditLog& target, const juce::String& name)
{
    return HistoryItem::itemWithName(name, &target, historyAction<&EditLog::undo>,
                                     historyAction<&EditLog::redo>, true);
}

// Lists undone entries as well as done ones, oldest first; the position tells them apart.
std::vector<std::string> namesIn(const HistoryManager& history)
{
    std::vector<std::string> names;
    for (int i = 0; i < history.getItemCount(); ++i)
        names.push_back(history.getItem(i)->displayName().toStdString());
    return names;
}

/** Plays a script of steps on a fresh history: "+name" records an entry, a number moves the position there
    (setCurrentItem), "revert" undoes everything. */
struct HistoryScript
{
    const char* label;
    std::vector<std::string> steps;
    std::vector<std::string> names;   // the list afterwards, oldest first
    int position;                     // currentItem afterwards
    std::vector<std::string> actions; // undo and redo calls, in order
};

void PrintTo(const HistoryScript& script, std::ostream* out)
{
    *out << script.label;
}

class HistoryEdits : public ::testing::TestWithParam<HistoryScript>
{
protected:
    // A step must not be empty, since its first character is read. Whatever is neither a "+name"
    // nor "revert" goes to std::stoi, which throws on text that is not a number; "-1" comes
    // through as a move to before the first entry.
    void play(const std::vector<std::string>& steps)
    {
        for (const auto& step : steps)
        {
            if (step[0] == '+')
                history.pushHistoryItem(logEntry(target, step.substr(1)));
            else if (step == "revert")
                history.revert();
            else
                history.setCurrentItem(std::stoi(step));
        }
    }

    // Declared before the history, so it is destroyed after it and the entries' target stays valid
    // for as long as they do.
    EditLog target;
    HistoryManager history;
};

// Both ends are included: 0 to 10 gives eleven steps, one more than the list holds.
std::vector<std::string> plusNames(int from, int to)
{
    std::vector<std::string> steps;
    for (int i = from; i <= to; ++i)
        steps.push_back("+" + std::to_string(i));
    return steps;
}

std::vector<std::string> names(int from, int to)
{
    std::vector<std::string> result;
    for (int i = from; i <= to; ++i)
        result.push_back(std::to_string(i));
    return result;
}

// The fold over the comma operator appends the lists from left to right, which keeps the steps in
// order. A bare brace list cannot be deduced as an argument here, so the table spells out the
// vector type.
template <typename... Lists> std::vector<std::string> join(Lists... lists)
{
    std::vector<std::string> all;
    (all.insert(all.end(), lists.begin(), lists.end()), ...);
    return all;
}

// Dropping entries, whether at the tail or at the limit, calls no action; the expected calls come
// from moves alone. Traced for the refill case: moving from 9 to 6 undoes 9, 8 and 7, +x drops
// those three and leaves eight entries, +y and +z bring the list to ten, and +w pushes out entry
// 0. A move to -5 stops at -1, and one to 7 in a list of three stops at 2.
const HistoryScript historyScripts[] = {
    { "ElevenEditsKeepTheNewestTen", plusNames(0, 10), names(1, 10), 9, {} },
    { "UndoWalksBackNewestFirst",
      join(plusNames(0, 4), std::vector<std::string>{ "1" }),
      names(0, 4),
      1,
      { "undo 4", "undo 3", "undo 2" } },
    { "RedoWalksForwardOldestFirst",
      join(plusNames(0, 4), std::vector<std::string>{ "0", "3" }),
      names(0, 4),
      3,
      { "undo 4", "undo 3", "undo 2", "undo 1", "redo 1", "redo 2", "redo 3" } },
    { "ANewEditDropsTheUndoneTail",
      join(plusNames(0, 4), std::vector<std::string>{ "1", "+x" }),
      { "0", "1", "x" },
      2,
      { "undo 4", "undo 3", "undo 2" } },
    { "NewEditsAfterAnUndoRefillTheListThenDropTheOldest",
      join(plusNames(0, 9), std::vector<std::string>{ "6", "+x", "+y", "+z", "+w" }),
      { "1", "2", "3", "4", "5", "6", "x", "y", "z", "w" },
      9,
      { "undo 9", "undo 8", "undo 7" } },
    { "TheLimitDropsTheOldestAfterAnUndo",
      join(plusNames(0, 9), std::vector<std::string>{ "8", "+x", "+y" }),
      { "1", "2", "3", "4", "5", "6", "7", "8", "x", "y" },
      9,
      { "undo 9" } },
    { "AfterRevertANewEditStartsAFreshList",
      join(plusNames(0, 2), std::vector<std::string>{ "revert", "+x" }),
      { "x" },
      0,
      { "undo 2", "undo 1", "undo 0" } },
    { "UndoingTheFirstEditToo",
      join(plusNames(0, 2), std::vector<std::string>{ "-1", "+x" }),
      { "x" },
      0,
      { "undo 2", "undo 1", "undo 0" } },
    { "MovingOutsideTheListStopsAtItsEnds",
      join(plusNames(0, 2), std::vector<std::string>{ "-5", "7" }),
      names(0, 2),
      2,
      { "undo 2", "undo 1", "undo 0", "redo 0", "redo 1", "redo 2" } },
};

TEST_P(HistoryEdits, PositionAndListFollowTheEdits)
{
    const auto& script = GetParam();
    play(script.steps);
    EXPECT_EQ(namesIn(history), script.names);
    EXPECT_EQ(history.currentItem(), script.position);
    EXPECT_EQ(target.log, script.actions);
    // Ties the two ways of asking together: at position 1 in a list of five, entries 2, 3 and 4
    // must report themselves undone, and 0 and 1 must not.
    for (int i = 0; i < history.getItemCount(); ++i)
        EXPECT_EQ(history.itemIsUndone(*history.getItem(i)), i > script.position) << "entry " << i;
}

INSTANTIATE_TEST_SUITE_P(Scripts, HistoryEdits, ::testing::ValuesIn(historyScripts),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(HistoryRecording, AnEntryWithoutTargetOrActionIsNotRecorded)
{
    EditLog target;
    const HistoryAction undo = historyAction<&EditLog::undo>;
    const HistoryAction redo = historyAction<&EditLog::redo>;
    // The first three entries each lack one part, and the last has a name and nothing else.
    const std::shared_ptr<HistoryItem> incomplete[] = {
        HistoryItem::itemWithName("no target", nullptr, undo, redo, true),
        HistoryItem::itemWithName("no undo", &target, nullptr, redo, true),
        HistoryItem::itemWithName("no redo", &target, undo, nullptr, true),
        std::make_shared<HistoryItem>("name only"),
    };

    HistoryManager history;
    // One complete entry goes in first, so a refused one that still moved the position or cut the
    // list would show.
    history.pushHistoryItem(logEntry(target, "kept"));
    HistoryCounter counter;
    // Attached after the complete entry was recorded, so the observer must hear nothing at all.
    auto attachment = history.addDelegate(counter);
    for (const auto& entry : incomplete)
    {
        SCOPED_TRACE(entry->displayName());
        history.pushHistoryItem(entry);
        EXPECT_EQ(namesIn(history), std::vector<std::string>{ "kept" });
        EXPECT_EQ(history.currentItem(), 0);
    }
    EXPECT_TRUE(counter.heard.empty());
}

TEST(HistoryRecording, ObserversHearEveryChangeAndEachMove)
{
    EditLog target;
    HistoryManager history;
    HistoryCounter counter;
    auto attachment = history.addDelegate(counter);

    using Heard = std::vector<std::string>;
    history.pushHistoryItem(logEntry(target, "a")); // an empty list is cleared first
    EXPECT_EQ(counter.heard, (Heard{ "changed", "changed" }));
    history.pushHistoryItem(logEntry(target, "b"));
    history.pushHistoryItem(logEntry(target, "c"));

    counter.heard.clear();
    history.setCurrentItem(0);
    // The number of changes does not follow the number of entries: this move undoes two and is
    // heard as two changes, while the revert below undoes three and is heard as one. The selection
    // comes last each time.
    EXPECT_EQ(counter.heard, (Heard{ "changed", "changed", "selected" }));
    counter.heard.clear();
    history.setCurrentItem(2);
    EXPECT_EQ(counter.heard, (Heard{ "changed", "selected" }));
    // A revert undoes as a move back does: what shows the edits hears of it.
    counter.heard.clear();
    history.revert();
    EXPECT_EQ(counter.heard, (Heard{ "changed", "selected" }));

    attachment.reset();
    history.clear();
    // Still the two calls from the revert: the clear after detaching added none.
    EXPECT_EQ(counter.heard, (Heard{ "changed", "selected" }));
}

TEST(HistoryRecording, AnObserverThatLeavesDuringACallIsNotCalledAgain)
{
    EditLog target;
    HistoryManager history;
    HistoryCounter second;
    // Empty for now. It has to exist before the first observer, which keeps its address and resets
    // it during a call.
    HistoryManager::DelegateAttachment secondAttachment;

    struct Leaver : HistoryManagerDelegate
    {
        HistoryManager::DelegateAttachment* other = nullptr;
        void historyChanged() override { other->reset(); }
    } first;
    first.other = &secondAttachment;

    // The first observer is attached before the second, so that its call comes while the second is
    // still waiting for the same change.
    auto firstAttachment = history.addDelegate(first);
    secondAttachment = history.addDelegate(second);
    history.clear();
    EXPECT_TRUE(second.heard.empty());
}

TEST(HistoryRecording, AnObserverMayStayAttachedPastTheHistory)
{
    HistoryCounter counter;
    HistoryManager::DelegateAttachment attachment;
    {
        HistoryManager history;
        // Assigned to the outer variable, so the attachment is still held when the history is
        // destroyed at the end of the block.
        attachment = history.addDelegate(counter);
        history.clear();
    }
    attachment.reset(); // the history is gone: nothing to leave
    EXPECT_EQ(counter.heard, std::vector<std::string>{ "changed" });
}

TEST(HistoryRecording, PopAndRemoveKeepTheDoneEntriesDone)
{
    EditLog target;
    HistoryManager history;
    for (const char* name : { "a", "b", "c", "d" })
        history.pushHistoryItem(logEntry(target, name));

    // Popping the newest entry while it is done moves the position from 3 to 2, without running
    // its undo.
    const auto d = history.popLastItem();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->displayName(), "d");
    EXPECT_EQ(history.currentItem(), 2);

    history.setCurrentItem(0); // b and c undone
    // Index 2 is c, which lies after the position, so the position must stay at 0.
    history.removeItem(*history.getItem(2));
    EXPECT_EQ(namesIn(history), (std::vector<std::string>{ "a", "b" }));
    EXPECT_EQ(history.currentItem(), 0) << "removing an undone entry must not undo a done one";
    // Here b is undone, so popping it leaves the position alone, unlike the pop of d above.
    EXPECT_EQ(history.popLastItem()->displayName(), "b");
    EXPECT_EQ(history.currentItem(), 0);

    history.removeItem(*history.getItem(0));
    EXPECT_EQ(history.getItemCount(), 0);
    EXPECT_EQ(history.currentItem(), -1);
    EXPECT_EQ(history.popLastItem(), nullptr);
    // The shared pointer returned by the pop keeps d alive, so it can still be asked about.
    EXPECT_FALSE(history.itemIsUndone(*d)) << "an entry outside the list is not undone";
}

TEST(HistoryRecording, TagsMatchIgnoringCaseOldestFirst)
{
    EditLog target;
    HistoryManager history;
    for (const auto& [name, tag] :
         { std::pair{ "a", "Loop" }, { "b", "move" }, { "c", "LOOP" }, { "d", "loops" } })
    {
        auto entry = logEntry(target, name);
        entry->setTag(tag);
        history.pushHistoryItem(entry);
    }
    // The whole tag has to match: "LOOP" is found, but "loops" is not, although it begins with the
    // same letters.
    std::vector<std::string> found;
    for (const auto& entry : history.getItemsWithTag("loop"))
        found.push_back(entry->displayName().toStdString());
    EXPECT_EQ(found, (std::vector<std::string>{ "a", "c" }));
}

/** A machine panel on the surface that writes the undo and redo calls it gets. */
class PositionedPanel final : public MachineViewController
{
public:
    // Asking for the view here makes it load during construction, so machineView() is there when a
    // test sets the surface position. The class is final, so the call reaches the loadView below.
    PositionedPanel() { view(); }
    void undo(HistoryItem&) { log.push_back("undo"); }
    void redo(HistoryItem&) { log.push_back("redo"); }
    std::vector<std::string> log;

protected:
    void loadView() override
    {
        setView(std::make_unique<OVMachineView>(juce::Rectangle<float>(0, 0, 200, 200)));
    }
};

TEST(HistoryRecording, AMachineEntryActsOnWhicheverPanelStandsAtItsPosition)
{
    // Declared first and therefore destroyed last, after the root controller, the history and the
    // clock.
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    registerMachineViewPictures(platform::ui::ImageLibrary::shared());
    auto root = std::make_unique<orvaneViewController>();
    // The surface makes its panels through this factory, which builds a PositionedPanel each time;
    // that is what makes the two casts below valid.
    const MachineClass panelClass{ "PositionedPanel", [](int) {
                                      return MachineClass::Parts{ std::make_unique<PositionedPanel>(), {} };
                                  } };
    auto& first = static_cast<PositionedPanel&>(root->addMachineOfClass(panelClass));
    auto& second = static_cast<PositionedPanel&>(root->addMachineOfClass(panelClass));
    first.machineView()->setSurfacePosition(3);
    second.machineView()->setSurfacePosition(4);

    EditLog fixed;
    HistoryManager history;
    // Bound to a fixed target and not to a panel, so it shows whether a move goes on past a
    // machine entry that finds nobody.
    history.pushHistoryItem(logEntry(fixed, "before"));
    // The entry takes the position the panel has now, 3, and looks up a panel there whenever it
    // acts. The positions therefore have to be set before the entry is made.
    const auto entry = HistoryItem::itemWithName("Move", first, machineHistoryAction<&PositionedPanel::undo>,
                                                 machineHistoryAction<&PositionedPanel::redo>, true);
    EXPECT_EQ(entry->surfacePosition(), 3);
    history.pushHistoryItem(entry);
    ASSERT_EQ(history.getItemCount(), 2);

    // The machine leaves the position: its entry is skipped, the older one is still undone.
    first.machineView()->setSurfacePosition(7);
    history.setCurrentItem(-1);
    EXPECT_TRUE(first.log.empty());
    EXPECT_EQ(fixed.log, std::vector<std::string>{ "undo before" });

    // Another machine now stands there and gets the redo.
    second.machineView()->setSurfacePosition(3);
    // Moves from -1 to 1, so it redoes "before" first and then the machine entry, which now finds
    // the second panel at position 3.
    history.setCurrentItem(1);
    EXPECT_TRUE(first.log.empty());
    EXPECT_EQ(second.log, std::vector<std::string>{ "redo" });

    // The history outlives the root controller: its machine entries find nothing.
    root.reset();
    // Both panels belonged to the root's machines, so from here on the test reads the fixed log
    // and no longer touches them.
    history.setCurrentItem(-1);
    EXPECT_EQ(fixed.log, (std::vector<std::string>{ "undo before", "redo before", "undo before" }));
}

TEST(HistoryRecording, AMachineEntryWithoutAPanelThereIsNotRecorded)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PositionedPanel loose; // no root controller to look it up again
    HistoryManager history;
    // Target and both actions are given, so the entry is refused for the one reason left: no panel
    // can be found at its position.
    history.pushHistoryItem(HistoryItem::itemWithName("Move", loose,
                                                      machineHistoryAction<&PositionedPanel::undo>,
                                                      machineHistoryAction<&PositionedPanel::redo>, true));
    EXPECT_EQ(history.getItemCount(), 0);
}

} // namespace
} // namespace orvane
