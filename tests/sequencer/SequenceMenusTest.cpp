/*
 * Drives the sequence menu, its quantize grid list, the quantizer and its time wheel, and checks
 * what reaches the machine panel, the loops and the undo history. Most menu tests share a fixture
 * that puts a panel with real loops into a window and opens the menu in a popover; a touch then
 * runs from the dispatcher through the menu to its delegate. That delegate is the panel itself, or
 * a recorder where only the sent values matter. Time moves only when a test advances the manual
 * clock, so repeats and animations are exact. The undo history is shared by the whole process, so
 * it is emptied before and after every fixture test.
 */
#include "sequencer/QuantizeMenuController.h"
#include "sequencer/Quantizer.h"
#include "sequencer/SequenceMenuController.h"
#include "sequencer/SequenceMenuPictures.h"

#include "app/orvaneViewController.h"
#include "engine/Transport.h"
#include "host/CopyManager.h"
#include "host/HistoryManager.h"
#include "host/MachineViewController.h"
#include "host/MachineViewPictures.h"
#include "host/OVMachineView.h"
#include "host/SequenceProtocol.h"
#include "platform/Clock.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"
#include "ui/controls/MenuPictures.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace orvane
{
namespace
{

using platform::ui::ArrowDirection;
using platform::ui::Button;
using platform::ui::Control;
using platform::ui::TouchScript;
using platform::ui::View;
using Rect = juce::Rectangle<float>;

/** A panel with a machine view, as every machine on the surface has. */
class MenuPanel : public MachineViewController
{
public:
    // Asking for the view here has it loaded before the fixture calls machineView(). While this
    // constructor runs, virtual calls resolve to MenuPanel, so loadView below is the one used,
    // also when an OtherMenuPanel is being built.
    explicit MenuPanel(int bufferSize) : MachineViewController(bufferSize) { view(); }

protected:
    void loadView() override
    {
        setView(std::make_unique<OVMachineView>(juce::Rectangle<float>(0, 0, 200, 200)));
    }
};

/** Another class of panel: its clips are not ours to paste. */
class OtherMenuPanel final : public MenuPanel
{
public:
    using MenuPanel::MenuPanel;
};

// Pairs a panel type with a processor type under one name. The factory captures nothing and builds
// a new pair on every call, so one class description can serve for several machines.
template <typename Panel, typename Processor> MachineClass menuClassOf(const juce::String& name)
{
    return {
        name,
        [](int bufferSize) {
            return MachineClass::Parts{ std::make_unique<Panel>(bufferSize), std::make_unique<Processor>() };
        }
    };
}

/** A delegate that keeps what it is sent and answers what it is told to. */
struct MenuRecordingDelegate : SequenceProtocol
{
    void setSequenceQuantizeNote(int n, bool t) override { notes.emplace_back(n, t); }
    bool answersTriplets() const override { return triplets; }
    int sequenceQuantizeNote() const override { return note; }
    bool tripletSelected() const override { return false; }
    void setSequenceQuantizeAmount(float a) override { amounts.push_back(a); }
    float sequenceQuantizeAmount() const override { return amount; }
    void setSequenceOverdub(bool o) override { overdubs.push_back(o); }
    bool isSequenceOverdub() const override { return false; }
    void sequenceCopy() override {}
    void sequenceCut() override {}
    void sequencePaste() override {}
    void sequencePasteToFillLoop() override {}
    bool hasSequenceClipboard() const override { return false; }
    void sequenceClear() override {}
    void sequenceClearPitchForLoop() override {}
    void sequenceClearForTable() override {}
    void quantize(double, double) override {}

    // The setters above leave these answers alone and only append to the lists below. A test can
    // therefore send many values while the controller goes on reading the same answer, until the
    // test itself changes it.
    bool triplets = true;
    int note = 0;
    float amount = 0.0f;
    std::vector<std::pair<int, bool>> notes;
    std::vector<float> amounts;
    std::vector<bool> overdubs;
};

// Turns events into text that can be compared and printed: the time stamp, then each raw byte in
// hex without padding. Note 60 struck at 0 with velocity 100 on channel 1 reads "0: 90 3c 64".
// Links between note-ons and note-offs don't show, so two lists can read alike and still be paired
// differently.
std::vector<std::string> describeNotes(const MidiMessageSequence& events)
{
    std::vector<std::string> out;
    for (const auto& e : events)
    {
        juce::String line(e->message.getTimeStamp());
        line << ":";
        for (int i = 0; i < e->message.getRawDataSize(); ++i)
            line << " " << juce::String::toHexString(static_cast<int>(e->message.getRawData()[i]));
        out.push_back(line.toStdString());
    }
    return out;
}

// Both events go in on channel 1, the note-on with velocity 100 and the note-off with velocity 0,
// which describeNotes writes as a last byte of "64" and "0".
void addNotePair(MidiMessageSequence& list, int note, double on, double off)
{
    list.addNotePair(MidiMessage(juce::MidiMessage::noteOn(1, note, std::uint8_t(100)), on),
                     MidiMessage(juce::MidiMessage::noteOff(1, note), off));
}

/** A window with a button that opens the sequence menu of a machine panel on a real loop. */
class SequenceMenus : public ::testing::Test
{
protected:
    // The order counts: pictures are registered before any view is built, and the transport is
    // added and given to the root before the panel joins it.
    SequenceMenus()
    {
        auto& pictures = platform::ui::ImageLibrary::shared();
        registerMenuPictures(pictures);
        registerMachineViewPictures(pictures);
        registerSequenceMenuPictures(pictures);
        window.setWindowRoot(true);
        window.addSubview(anchor);

        auto& transportPanel =
            root.addMachineOfClass(menuClassOf<MenuPanel, Transport>("TransportViewController"));
        transport = static_cast<Transport*>(transportPanel.audioProcessor());
        // The tests fill and read loops 0 to 3, so at least four are needed.
        transport->setNumSequences(4);
        root.setTransport(transport);
        panel = &static_cast<MenuPanel&>(
            root.addMachineOfClass(menuClassOf<MenuPanel, MachineAudioProcessor>("MenuPanel")));
        panel->machineView()->setSurfacePosition(5);
        // The clipboard belongs to the fixture rather than to a panel, so a second panel given the
        // same one can replace what this panel copied.
        panel->setCopyManager(&clipboard);
        machine = panel->audioProcessor();
        // Cleared after the machines are set up, so that a test that counts undo items counts only
        // those of its own edits.
        history().clear();

        menu = SequenceMenuController::sequenceMenuInPopover();
        menu->setDelegate(panel);
    }
    // This body runs before any member is destroyed: the menu goes while its delegate panel is
    // still there, and the history is emptied before the machines its items were made for.
    ~SequenceMenus() override
    {
        menu.reset();
        history().clear();
    }

    HistoryManager& history() { return HistoryManager::sharedHistoryManager(); }
    // Opens the popover and waits until it stands still, so that a tap straight afterwards finds
    // the buttons in their final places.
    void show()
    {
        menu->containingPopover()->presentFromRect(anchor.bounds(), anchor,
                                                   ArrowDirection::left | ArrowDirection::right, false);
        settle();
    }
    // Lets timers due within a second fire first, then ends whatever animations are running. The
    // second is real time to the menu too: an amount button still held would go on stepping
    // through it.
    void settle()
    {
        clock.advance(1.0);
        platform::ui::Animator::finishAll();
    }
    // The dispatcher works on the window, so the centre is converted out of the view's own
    // coordinates. The view must be on screen by then, or the touch would land elsewhere.
    void tap(View& target)
    {
        const auto centre = target.convertRectTo(target.bounds(), nullptr).getCentre();
        TouchScript().tap(centre).play(dispatcher, clock);
        settle();
    }
    // Adds to what the loop holds and doesn't clear it first. With 60 it puts in note 60 from 0 to
    // 100, note 64 from 480 to 600 and a pitch wheel event at 240, five events in all. The pairs
    // are matched again at the end, since the list was changed by hand.
    void fillLoop(int index, int firstNote)
    {
        auto& loop = machine->getSequence(index);
        addNotePair(loop.notes, firstNote, 0, 100);
        addNotePair(loop.notes, firstNote + 4, 480, 600);
        loop.notes.addEvent(MidiMessage(juce::MidiMessage::pitchWheel(1, 1000), 240));
        loop.notes.updateMatchedPairs();
    }
    std::vector<std::string> notesOf(int index) { return describeNotes(machine->getSequence(index).notes); }
    bool menuShows() const { return menu->containingPopover()->isVisible(); }

    // Members are built from here down and destroyed from the bottom up. JUCE must be up before
    // any view exists, the clocks before anything that asks the time, and the clipboard before the
    // root whose panels point to it.
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    // The platform clock takes its time from the toolkit clock, so a single advance() moves both.
    platform::ScopedClock scopedClock{ clock.time() };
    View window{ Rect(0, 0, 1024, 768) };
    View anchor{ Rect(20, 300, 80, 40) };
    platform::ui::TouchDispatcher dispatcher{ window };
    CopyManager clipboard;
    orvaneViewController root;
    // These three point to objects added to the root; the fixture doesn't delete them.
    Transport* transport = nullptr;
    MenuPanel* panel = nullptr;
    MachineAudioProcessor* machine = nullptr;
    std::unique_ptr<SequenceMenuController> menu;
};

//==============================================================================
// Grids and their titles

TEST(SequenceMenuTitles, EachQuantizeNoteReadsAsItsGrid)
{
    // Both 0 and 1920 mean no grid. 12 and 24 are the triplets: 1920 / 12 = 160 ticks is a 1/4T
    // and 1920 / 24 = 80 ticks a 1/8T. Any other number is simply written into the title, so 48
    // gives "1/48 NOTE" and not a triplet.
    const std::vector<std::pair<int, const char*>> cases{
        { 0, "NONE" },       { 1920, "NONE" }, { 1, "WHOLE NOTE" }, { 2, "1/2 NOTE" }, { 16, "1/16 NOTE" },
        { 64, "1/64 NOTE" }, { 12, "1/4T" },   { 24, "1/8T" },      { 5, "1/5 NOTE" }, { 48, "1/48 NOTE" },
    };
    for (const auto& [note, title] : cases)
        EXPECT_EQ(SequenceMenuController::stringForQuantizeNote(note), juce::String(title)) << note;
}

// Follows a choice the whole way round: a tap on a row, the panel's note, the machine's tick grid,
// the title on the menu's button, and the checkmark when the list is opened again.
TEST_F(SequenceMenus, EachGridChosenInTheListReachesThePanelAndComesBackTitledAndMarked)
{
    show();
    EXPECT_EQ(menu->quantizeButton().currentTitle(), "1/16 NOTE") << "a panel starts on 1/16";

    // The grid the panel keeps (in ticks) after each choice.
    const float ticks[] = { 0.0f, 1920.0f, 960.0f, 480.0f, 240.0f, 120.0f, 60.0f, 30.0f, 160.0f, 80.0f };
    // The row indexes both the list's grids and the ten tick values, so the two must keep the same
    // order and length. The straight grids are 1920 / n, so 1/16 is 120 ticks, and the last two
    // rows are the triplets, 160 and 80.
    for (int row = 0; row < QuantizeMenuController::gridCount; ++row)
    {
        const auto& grid = QuantizeMenuController::grids[static_cast<size_t>(row)];
        SCOPED_TRACE(grid.title);
        tap(menu->quantizeButton());
        auto* list = menu->quantizeMenu();
        // These two stop the test at once, because the lines after them use the list and tap a row
        // that must be on top.
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(menu->navigation()->topController(), list);
        tap(list->button(row));

        EXPECT_EQ(menu->navigation()->topController(), menu.get()) << "the list goes back once chosen";
        EXPECT_EQ(panel->sequenceQuantizeNote(), grid.readBack);
        EXPECT_EQ(machine->quantizeNotes.load(), grid.note != 0);
        // Choosing none switches quantizing off, so the tick grid left in the machine is not
        // compared and the first tick value is only a filler.
        if (grid.note != 0)
        {
            EXPECT_FLOAT_EQ(machine->quantizeGrid.load(), ticks[row]);
        }
        EXPECT_EQ(menu->quantizeButton().currentTitle(),
                  SequenceMenuController::stringForQuantizeNote(grid.readBack));

        // Opened again, the list marks the grid just chosen.
        tap(menu->quantizeButton());
        // Fetched again because the list on show now need not be the object that was popped after
        // the choice.
        list = menu->quantizeMenu();
        EXPECT_FALSE(list->checkmark().isHidden());
        EXPECT_FLOAT_EQ(list->checkmark().center().y, list->button(row).center().y);
        // Goes back without choosing, so the next row starts with the menu on top and this row's
        // grid still set.
        menu->navigation()->pop(false);
        settle();
    }
}

// A note that has no row falls back to row 0. This is checked twice, by asking for the button
// directly and by where the checkmark lands when the list appears.
TEST(QuantizeMenu, AGridOutsideTheListMarksNone)
{
    juce::ScopedJuceInitialiser_GUI gui;
    MenuRecordingDelegate delegate;
    QuantizeMenuController list;
    list.setDelegate(&delegate);
    for (const int note : { 0, 3, 5, 1920, -7 })
    {
        // The note is set before the appearance, which is when the checkmark is placed. Each pass
        // also ends with a disappearance, so that the next one is a true appearance and reads the
        // new note.
        delegate.note = note;
        list.beginAppearanceTransition(true, false);
        list.endAppearanceTransition();
        EXPECT_EQ(&list.buttonForQuantizeNote(note), &list.button(0)) << note;
        EXPECT_FLOAT_EQ(list.checkmark().center().y, list.button(0).center().y) << note;
        list.beginAppearanceTransition(false, false);
        list.endAppearanceTransition();
    }
}

TEST(QuantizeMenu, ADelegateWithoutTripletsGetsStraightNotesAndAWarning)
{
    juce::ScopedJuceInitialiser_GUI gui;
    MenuRecordingDelegate delegate;
    delegate.triplets = false;
    QuantizeMenuController list;
    list.setDelegate(&delegate);
    list.view(); // only the warning goes to the stream captured below

    std::ostringstream captured;
    // The old buffer is put back before the expectations run, since captured is a local and
    // std::cerr must not be left writing to it after the test.
    auto* previous = std::cerr.rdbuf(captured.rdbuf());
    // Row 8 alone would carry a triplet flag, and it is sent as the straight 1/4 instead. The
    // warning depends on the delegate and not on the row, so the straight choice in row 3 prints
    // it as well.
    list.quantizeAmountPressed(&list.button(8)); // 1/4T
    list.quantizeAmountPressed(&list.button(3)); // 1/4
    std::cerr.rdbuf(previous);

    const std::vector<std::pair<int, bool>> sent{ { 4, false }, { 4, false } };
    EXPECT_EQ(delegate.notes, sent);
    EXPECT_EQ(captured.str(), "WARNING: No triplet support!\nWARNING: No triplet support!\n");
}

// A sender that is no row of the list, or null, is not ignored: it is sent on as note 0 without
// triplets, once per press.
TEST(QuantizeMenu, AnUnknownSenderCountsAsNone)
{
    juce::ScopedJuceInitialiser_GUI gui;
    MenuRecordingDelegate delegate;
    QuantizeMenuController list;
    list.setDelegate(&delegate);
    Button stranger;
    list.quantizeAmountPressed(&stranger);
    list.quantizeAmountPressed(nullptr);
    const std::vector<std::pair<int, bool>> sent{ { 0, false }, { 0, false } };
    EXPECT_EQ(delegate.notes, sent);
}

// The list is destroyed inside its own call to the delegate. This holds quantizeAmountPressed to
// reading nothing of its own once it has sent the note, both with triplets and on the path that
// prints the warning.
TEST(QuantizeMenu, AnOwnerThatLetsTheListGoOnHearingTheChoiceIsLeftAlone)
{
    juce::ScopedJuceInitialiser_GUI gui;
    /** As the piano roll does: the grid menu goes as soon as the grid is set. */
    struct ClosingOwner final : MenuRecordingDelegate
    {
        // The note is stored in the owner before the list is deleted, so it can still be examined
        // afterwards.
        void setSequenceQuantizeNote(int n, bool t) override
        {
            MenuRecordingDelegate::setSequenceQuantizeNote(n, t);
            list.reset();
        }
        std::unique_ptr<QuantizeMenuController> list;
    };
    // Both passes press row 9, the 1/8T. With triplets it arrives as (8, true); without them it
    // becomes the straight 1/8, (8, false). The output is captured only to keep the warning off
    // the console.
    for (const bool triplets : { true, false })
    {
        ClosingOwner owner;
        owner.triplets = triplets;
        owner.list = QuantizeMenuController::quantizeMenuInPopover(&owner);
        std::ostringstream captured;
        auto* previous = std::cerr.rdbuf(captured.rdbuf());
        owner.list->quantizeAmountPressed(&owner.list->button(9));
        std::cerr.rdbuf(previous);
        EXPECT_EQ(owner.list, nullptr);
        ASSERT_EQ(owner.notes.size(), 1u);
        EXPECT_EQ(owner.notes[0], std::make_pair(8, triplets));
    }
}

//==============================================================================
// Amount

TEST_F(SequenceMenus, TheAmountShowsInTensOfPercentWithinZeroToAHundred)
{
    // The label rounds to the nearest ten: 0.34 is 3.4 tens and shows 30, 0.36 is 3.6 tens and
    // shows 40. Values outside 0 to 1 are brought to the nearer end, in the amount itself as well
    // as in the label.
    const std::vector<std::pair<float, const char*>> cases{
        { 0.34f, "30" }, { 0.36f, "40" }, { 0.0f, "0" }, { 1.0f, "100" }, { -0.5f, "0" }, { 1.7f, "100" },
    };
    for (const auto& [amount, shown] : cases)
    {
        menu->setQuantizeAmount(amount);
        EXPECT_EQ(menu->amountLabel().text(), juce::String(shown)) << amount;
        EXPECT_GE(menu->quantizeAmount(), 0.0f);
        EXPECT_LE(menu->quantizeAmount(), 1.0f);
    }
}

// The repeat speeds up by halving its wait: the first step comes with the press, the second 0.3 s
// later, the third after another 0.15 s, and from then on one every 0.075 s. Ten steps of ten thus
// reach 100 at 0.975 s.
TEST_F(SequenceMenus, HoldingAmountUpStepsAtOnceThenFasterUntilAHundred)
{
    MenuRecordingDelegate delegate;
    menu->setDelegate(&delegate);
    show();
    ASSERT_EQ(menu->amountLabel().text(), "0");

    // The action is sent straight to the button, without a finger or settle(), so the only time
    // that passes is what the loop below advances.
    menu->amountUpButton().sendActions(Control::touchDown);
    // Seconds since the press, and what shows then.
    const std::vector<std::pair<double, const char*>> steps{
        { 0.0, "10" },   { 0.299, "10" }, { 0.3, "20" },    { 0.449, "20" }, { 0.45, "30" },
        { 0.524, "30" }, { 0.525, "40" }, { 0.6, "50" },    { 0.675, "60" }, { 0.75, "70" },
        { 0.825, "80" }, { 0.9, "90" },   { 0.975, "100" }, { 2.0, "100" },
    };
    double now = 0.0;
    for (const auto& [at, shown] : steps)
    {
        // The table counts from the press, so the clock moves by the difference from the row
        // before. Pairs such as 0.299 and 0.3 catch a step that comes too early or too late.
        clock.advance(at - now);
        now = at;
        EXPECT_EQ(menu->amountLabel().text(), juce::String(shown)) << at;
    }
    // The steps change only the menu while the button is held; the release hands over the final
    // amount, in one call.
    EXPECT_TRUE(delegate.amounts.empty()) << "nothing goes to the delegate while held";
    menu->amountUpButton().sendActions(Control::touchUpInside);
    EXPECT_FALSE(menu->isRepeating());
    ASSERT_EQ(delegate.amounts.size(), 1u);
    EXPECT_FLOAT_EQ(delegate.amounts[0], 1.0f);
}

TEST_F(SequenceMenus, EveryWayAFingerLeavesAnAmountButtonEndsTheRepeat)
{
    MenuRecordingDelegate delegate;
    delegate.amount = 0.5f;
    menu->setDelegate(&delegate);
    show();
    for (const auto ending : { Control::touchUpInside, Control::touchUpOutside, Control::touchCancel })
    {
        delegate.amounts.clear();
        menu->amountDownButton().sendActions(Control::touchDown);
        // By now there have been two steps, one with the press and one at 0.3 s, so the amount has
        // gone from 50 to 30. That leaves room below, and a repeat still running would show in the
        // two seconds waited further down.
        clock.advance(0.3);
        menu->amountDownButton().sendActions(ending);
        EXPECT_FALSE(menu->isRepeating()) << ending;
        const auto shown = menu->amountLabel().text();
        clock.advance(2.0);
        EXPECT_EQ(menu->amountLabel().text(), shown) << ending;
        EXPECT_EQ(delegate.amounts.size(), 1u) << ending;
        // Back to the middle, so that every ending starts from the same amount and never from the
        // bottom, where a running repeat couldn't be seen.
        menu->setQuantizeAmount(0.5f);
    }
}

TEST_F(SequenceMenus, TheEndlessKnobTrimsTheAmountByAHundredthPerStep)
{
    show();
    menu->setQuantizeAmount(0.5f);
    auto& knob = menu->quantizeKnob();
    const auto centre = knob.convertRectTo(knob.bounds(), nullptr).getCentre();
    TouchScript()
        .down(0, centre)
        .move(0, centre.translated(0, -20))
        .move(0, centre.translated(0, -40))
        .up(0, centre.translated(0, -40))
        .play(dispatcher, clock);
    EXPECT_NEAR(menu->quantizeAmount(), 0.52f, 1e-4f);
    // The finger comes down on the centre again and the amount carries on from 0.52, because the
    // knob follows movement and not position.
    TouchScript()
        .down(0, centre)
        .move(0, centre.translated(0, 20))
        .up(0, centre.translated(0, 20))
        .play(dispatcher, clock);
    EXPECT_NEAR(menu->quantizeAmount(), 0.51f, 1e-4f);
}

TEST_F(SequenceMenus, ClosingTheMenuWhileAnAmountButtonIsHeldEndsTheRepeatAndHandsTheAmountOver)
{
    MenuRecordingDelegate delegate;
    menu->setDelegate(&delegate);
    show();
    // No release follows anywhere in this test; the dismissal alone has to stop the repeat and
    // send the amount.
    menu->amountUpButton().sendActions(Control::touchDown);
    clock.advance(0.3);
    ASSERT_EQ(menu->amountLabel().text(), "20");

    // The panel closes its popovers (a page change, the editor opening) while the finger is still down.
    menu->containingPopover()->dismiss(false);
    settle();
    // Another 0.8 s or so of stepping would bring the label to 100, so a repeat that survived the
    // dismissal couldn't go unnoticed here.
    clock.advance(5.0);
    EXPECT_FALSE(menu->isRepeating());
    EXPECT_EQ(menu->amountLabel().text(), "20");
    ASSERT_EQ(delegate.amounts.size(), 1u);
    EXPECT_FLOAT_EQ(delegate.amounts[0], 0.2f);
}

//==============================================================================
// Overdub, clipboard and commands on a real loop

TEST_F(SequenceMenus, OverdubAndReplaceShowThePanelsModeAndSetIt)
{
    for (const bool replacing : { true, false })
    {
        // Set on the machine while the menu is closed, since the buttons take up the mode when the
        // menu is shown.
        machine->replaceMode = replacing;
        show();
        EXPECT_EQ(menu->replaceButton().isSelected(), replacing);
        EXPECT_EQ(menu->overdubButton().isSelected(), !replacing);
        // Taps the button that isn't lit, so the mode must turn round; the two buttons must then
        // still differ.
        tap(replacing ? menu->overdubButton() : menu->replaceButton());
        EXPECT_EQ(machine->replaceMode.load(), !replacing);
        EXPECT_NE(menu->replaceButton().isSelected(), menu->overdubButton().isSelected());
        menu->containingPopover()->dismiss(false);
        settle();
    }
}

TEST_F(SequenceMenus, PasteIsOfferedOnlyForAClipOfThePanelsOwnClass)
{
    auto& other =
        root.addMachineOfClass(menuClassOf<OtherMenuPanel, MachineAudioProcessor>("OtherMenuPanel"));
    other.setCopyManager(&clipboard);
    fillLoop(0, 60);

    struct Case
    {
        const char* what;
        MachineViewController* copier;
        bool offered;
    };
    // The order matters because the clipboard isn't emptied between cases. It starts empty, then
    // holds the panel's own clip, and the last copy has to withdraw an offer that was standing.
    const Case cases[] = { { "empty", nullptr, false },
                           { "own class", panel, true },
                           { "other class", &other, false } };
    for (const auto& c : cases)
    {
        if (c.copier != nullptr)
            c.copier->sequenceCopy();
        show();
        // The menu is closed and shown again for each case, so the buttons are judged on what the
        // clipboard holds at that moment.
        EXPECT_EQ(menu->pasteButton().isEnabled(), c.offered) << c.what;
        EXPECT_EQ(menu->pasteToFillLoopButton().isEnabled(), c.offered) << c.what;
        menu->containingPopover()->dismiss(false);
        settle();
    }
}

// One round per command: fill the loops, press the button, then step the history back and forth
// and compare the loops as text. Loop 0 is the current one; loop 2 is watched as well because
// clearing for the table reaches beyond the current loop.
TEST_F(SequenceMenus, EachCommandActsOnTheCurrentLoopAndItsUndoBringsTheLoopBack)
{
    struct Case
    {
        const char* name;
        Button& (SequenceMenuController::*button)() const;
        bool closes;
        const char* undoName; // none: the command keeps no undo
    };
    // Cut and copy close the menu, while the clear commands leave it open for more. Cut keeps its
    // undo under the same name as clear loop.
    const Case cases[] = {
        { "cut", &SequenceMenuController::cutButton, true, "CLEAR LOOP" },
        { "copy", &SequenceMenuController::copyButton, true, nullptr },
        { "clear loop", &SequenceMenuController::clearButton, false, "CLEAR LOOP" },
        { "clear pitch", &SequenceMenuController::clearPitchEventsButton, false, "CLEAR PITCH WHEEL" },
        { "clear all", &SequenceMenuController::clearForTableButton, false, "CLEAR FOR TABLE" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        history().clear();
        // All four loops are rebuilt, since the case before may have changed any of them. Each
        // gets its own notes, starting at 60, 61, 62 and 63, so a loop restored into the wrong
        // place would show.
        for (int loop = 0; loop < 4; ++loop)
        {
            machine->getSequence(loop).notes.clear();
            fillLoop(loop, 60 + loop);
        }
        const auto before = notesOf(0);
        const auto secondBefore = notesOf(2);
        show();
        // A unique_ptr has no ->* operator, so the member pointer is applied to the raw pointer.
        tap((menu.get()->*c.button)());
        EXPECT_EQ(menuShows(), !c.closes);

        const auto after = notesOf(0);
        if (c.undoName == nullptr)
        {
            EXPECT_EQ(after, before);
            EXPECT_EQ(history().getItemCount(), 0);
        }
        else
        {
            EXPECT_NE(after, before);
            ASSERT_EQ(history().getItemCount(), 1);
            EXPECT_EQ(history().getItem(0)->displayName(), c.undoName);
            // Position -1 lies before the first item, which undoes the command; going to 0
            // afterwards does it again.
            history().setCurrentItem(-1);
            EXPECT_EQ(notesOf(0), before);
            EXPECT_EQ(notesOf(2), secondBefore);
            history().setCurrentItem(0);
            EXPECT_EQ(notesOf(0), after);
        }
        menu->containingPopover()->dismiss(false);
        settle();
    }
}

// Loop 3 is filled as well as the current loop, to show that clearing all goes past the current
// one.
TEST_F(SequenceMenus, ClearingPitchKeepsTheNotesAndClearingAllEmptiesEveryLoop)
{
    fillLoop(0, 60);
    fillLoop(3, 70);
    show();
    tap(menu->clearPitchEventsButton());
    // These are the events of fillLoop without the pitch wheel at 240: 3c is note 60, 40 is note
    // 64, and 64 is velocity 100 in hex.
    const std::vector<std::string> notesOnly{ "0: 90 3c 64", "100: 80 3c 0", "480: 90 40 64",
                                              "600: 80 40 0" };
    EXPECT_EQ(notesOf(0), notesOnly);
    tap(menu->clearForTableButton());
    for (int loop = 0; loop < 4; ++loop)
        EXPECT_TRUE(notesOf(loop).empty()) << loop;
}

TEST_F(SequenceMenus, CopyThenPasteToFillLaysTheClipAgainIntoAnotherLoop)
{
    fillLoop(0, 60);
    const auto copied = notesOf(0);
    show();
    tap(menu->copyButton());
    ASSERT_FALSE(menuShows());
    // The loop is changed while the menu is closed, so the paste that follows goes to loop 1,
    // which was empty. The events must arrive there at the same times as in loop 0.
    machine->currentSequence = 1;
    show();
    ASSERT_TRUE(menu->pasteButton().isEnabled());
    tap(menu->pasteButton());
    EXPECT_FALSE(menuShows());
    EXPECT_EQ(notesOf(1), copied);
}

//==============================================================================
// The quantizer and its wheel

TEST_F(SequenceMenus, TheQuantizerMovesTheLoopsNoteOnsByItsGridAndAmount)
{
    Quantizer quantizer;
    // The go button makes the quantizer report a changed value, and this handler passes its grid
    // and amount to the panel, which works on the current loop. The returned handle stays in scope
    // for as long as presses are to be heard.
    auto listening = quantizer.addTarget(
        [this](Control& sender, Control::Event)
        {
            auto& q = static_cast<Quantizer&>(sender);
            panel->quantize(q.quantium(), q.amount());
        },
        Control::valueChanged);
    struct Case
    {
        int grid;      // the button's 1/n, 0 for none chosen
        float wheel;   // the wheel's value
        double noteOn; // before
        double movedTo;
    };
    // The target is the nearest multiple of 1920 / grid, and the wheel gives the share of the way
    // in tenths. For grid 2 that is 960 ticks: 500 is nearer to 960 than to 0, and wheel 1 goes a
    // tenth of those 460 ticks, to 546. With no grid chosen 240 ticks are used, and wheel 4.6
    // counts as 5, so 130 goes halfway to 120.
    const Case cases[] = {
        { 16, 10.0f, 130, 120 }, { 16, 5.0f, 130, 125 }, { 8, 10.0f, 130, 240 }, { 4, 10.0f, 130, 0 },
        { 2, 10.0f, 500, 960 },  { 2, 1.0f, 500, 546 },  { 0, 10.0f, 130, 240 }, { 16, 4.6f, 130, 125 },
    };
    for (const auto& c : cases)
    {
        auto& loop = machine->getSequence(0);
        loop.notes.clear();
        addNotePair(loop.notes, 60, c.noteOn, 1000);
        loop.notes.addEvent(MidiMessage(juce::MidiMessage::noteOn(1, 62, std::uint8_t(90)), c.noteOn));
        // The pairing must be current before quantizing, since it separates the note-on that moves
        // from the one that stays.
        loop.notes.updateMatchedPairs();

        // No button press leads to a state without a grid here, so the buttons are deselected
        // directly.
        if (c.grid == 0)
            for (const int tag : Quantizer::gridTags)
                quantizer.gridButton(tag)->setSelected(false);
        else
            quantizer.intervalPressed(*quantizer.gridButton(c.grid));
        quantizer.amountWheel().setWheelValue(c.wheel);
        quantizer.goButton().sendActions(Control::touchUpInside);

        // The paired note-on moves; its note-off and the unpaired note-on stay.
        SCOPED_TRACE(juce::String(c.grid) + " " + juce::String(c.wheel) + " " + juce::String(c.noteOn));
        // Events are told apart by kind and pairing, not by index, because a moved note-on may
        // change places with the unpaired one that began at the same time.
        for (const auto& e : machine->getSequence(0).notes)
        {
            const auto& m = e->message;
            if (m.isNoteOff())
                EXPECT_EQ(m.getTimeStamp(), 1000.0);
            else if (e->noteOffObject != nullptr)
                EXPECT_NEAR(m.getTimeStamp(), c.movedTo, 1e-3);
            else
                EXPECT_EQ(m.getTimeStamp(), c.noteOn);
        }
    }
}

TEST(QuantizerView, GridsWheelAndShuffleShowWhatIsChosen)
{
    juce::ScopedJuceInitialiser_GUI gui;
    registerSequenceMenuPictures(platform::ui::ImageLibrary::shared());
    Quantizer quantizer;
    EXPECT_TRUE(quantizer.gridButton(4)->isSelected()) << "1/4 to start";
    EXPECT_FLOAT_EQ(quantizer.quantium(), 480.0f);
    EXPECT_TRUE(quantizer.shuffleOn().isSelected());
    EXPECT_FALSE(quantizer.shuffleOff().isSelected());

    // The ticks are 1920 / n, so a quarter note is 480. Counting the lit buttons in the loop below
    // proves that a new choice puts out the one before.
    const std::vector<std::pair<int, float>> grids{
        { 2, 960.0f }, { 4, 480.0f }, { 8, 240.0f }, { 16, 120.0f }
    };
    for (const auto& [tag, ticks] : grids)
    {
        quantizer.intervalPressed(*quantizer.gridButton(tag));
        EXPECT_FLOAT_EQ(quantizer.quantium(), ticks);
        int chosen = 0;
        for (const int other : Quantizer::gridTags)
            chosen += quantizer.gridButton(other)->isSelected() ? 1 : 0;
        EXPECT_EQ(chosen, 1);
    }
    quantizer.shuffleOffPressed();
    EXPECT_TRUE(quantizer.shuffleOff().isSelected());
    EXPECT_FALSE(quantizer.shuffleOn().isSelected());

    // The wheel is rounded to whole tenths for the picture as well as for the amount: 4.4 gives
    // percent_40 and 0.4, while 4.6 gives percent_50 and 0.5.
    const std::vector<std::pair<float, const char*>> wheels{
        { 1.0f, "percent_10" }, { 4.4f, "percent_40" }, { 4.6f, "percent_50" }, { 10.0f, "percent_100" }
    };
    for (const auto& [wheel, picture] : wheels)
    {
        quantizer.amountWheel().setWheelValue(wheel);
        quantizer.amountChanged();
        EXPECT_EQ(quantizer.percentageName(), juce::String(picture));
        EXPECT_NEAR(quantizer.amount(), std::round(wheel) * 0.1f, 1e-6f);
    }
}

// The wheel's height of 150 points stands for its whole range. From 1 to 10, a drag of 50 points
// up is a third of 9, so the value goes from 1 to 4.
TEST(TimeWheelControl, ADragTurnsTheValueWithinItsRangeAndReportsEachChange)
{
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    View window{ Rect(0, 0, 400, 400) };
    window.setWindowRoot(true);
    TimeWheel wheel{ Rect(100, 100, 40, 150) };
    window.addSubview(wheel);
    platform::ui::TouchDispatcher dispatcher{ window };
    int changes = 0;
    auto counting =
        wheel.addTarget([&changes](Control&, Control::Event) { ++changes; }, Control::valueChanged);

    struct Case
    {
        float minimum, maximum, start, dragUp, expected;
        bool changed;
    };
    const Case cases[] = {
        { 1, 10, 1, 50, 4, true },    // a third of the travel, a third of the range
        { 1, 10, 5, -150, 1, true },  // down past the bottom: the minimum
        { 1, 10, 10, 30, 10, false }, // at the top already
        { 3, 3, 3, 80, 3, false },    // one value: nothing to turn
        { 5, 2, 9, 60, 5, false },    // a maximum below the minimum is the minimum
    };
    for (const auto& c : cases)
    {
        wheel.setRange(c.minimum, c.maximum);
        wheel.setWheelValue(c.start);
        // Reset after the range and start value are set, so only changes made by the drag are
        // counted.
        changes = 0;
        // This is the middle of the wheel, which covers 100 to 140 across and 100 to 250 down. The
        // longest drag ends at 325, well below it, and the wheel must go on following the finger
        // there.
        const juce::Point<float> from{ 120, 175 };
        TouchScript()
            .down(0, from)
            .move(0, from.translated(0, -c.dragUp))
            .up(0, from.translated(0, -c.dragUp))
            .play(dispatcher, clock);
        EXPECT_NEAR(wheel.wheelValue(), c.expected, 1e-4f) << c.minimum << ".." << c.maximum;
        // Tells only whether the drag was reported at all; the number of reports is left open.
        EXPECT_EQ(changes > 0, c.changed);
        // A range of a single value has zero width, and a division by it would show up here as
        // infinity or NaN.
        EXPECT_TRUE(std::isfinite(wheel.wheelValue()));
    }
}

} // namespace
} // namespace orvane
