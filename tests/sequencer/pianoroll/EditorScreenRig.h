/*
 * Builds the screen around the piano roll editor for tests, using panels that hold only a bare
 * view. The constructor adds a transport and a machine to the root controller and fills loop 0;
 * open then hands the machine's panel to a new editor. Tests send touches through play and read
 * the outcome from the machine's own sequence. Opening and closing finish running animations, so a
 * test sees the settled screen. Call open before surface, surfaceView, windowAt or close, since
 * editor is null until then.
 */
#pragma once

#include "app/orvaneViewController.h"
#include "engine/Transport.h"
#include "host/CopyManager.h"
#include "host/HistoryManager.h"
#include "host/MachineViewPictures.h"
#include "host/OVMachineView.h"
#include "platform/Clock.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"
#include "sequencer/pianoroll/SequencerView.h"
#include "sequencer/pianoroll/SequencerViewController.h"
#include "tests/sequencer/pianoroll/PianoRollRig.h"
#include "ui/controls/GrabGestureRecognizer.h"
#include "ui/controls/PluckGestureRecognizer.h"

#include <memory>

namespace orvane::pianoroll
{

/** A panel with a machine view and nothing else. */
class BarePanel final : public MachineViewController
{
public:
    // Asking for the view here builds it at once, so machineView can be used as soon as the panel
    // has been added.
    explicit BarePanel(int bufferSize) : MachineViewController(bufferSize) { view(); }

protected:
    void loadView() override
    {
        setView(std::make_unique<OVMachineView>(juce::Rectangle<float>(0, 0, 200, 200)));
    }
};

template <typename Processor> MachineClass bareClass(const juce::String& name)
{
    // The factory makes a new panel and processor on each call; the buffer size goes to the panel
    // alone.
    return { name, [](int bufferSize) {
                return MachineClass::Parts{ std::make_unique<BarePanel>(bufferSize),
                                            std::make_unique<Processor>() };
            } };
}

/** A root controller with a transport and one machine panel, on a manual clock, for opening the editor on
    the machine's loop 0. Touches go through a dispatcher on the root view. */
struct EditorScreenRig
{
    explicit EditorScreenRig(const std::vector<Note>& loop = {}, float loopTicks = 7680.0f)
    {
        registerMachineViewPictures(platform::ui::ImageLibrary::shared());
        auto& transportPanel = root.addMachineOfClass(bareClass<Transport>("TransportViewController"));
        // The cast holds because bareClass was given the same type one line up; change the two
        // together.
        transport = static_cast<Transport*>(transportPanel.audioProcessor());
        root.setTransport(transport);
        panel = &root.addMachineOfClass(bareClass<PreviewMachine>("Machine"));
        panel->machineView()->setSurfacePosition(5);
        panel->setCopyManager(&clipboard);
        machine = static_cast<PreviewMachine*>(panel->audioProcessor());
        transport->getSequence(0).length = loopTicks;
        machine->getSequence(0).length = loopTicks;
        addNotes(machine->getSequence(0).notes, loop);
        machine->getSequence(0).notes.updateMatchedPairs();
        root.view().setWindowRoot(true);
        // Comes last, so nothing recorded during set-up can be undone by a test.
        history.clear();
    }

    ~EditorScreenRig()
    {
        // An editor left open is closed while the root, panel and history it works on still exist.
        if (editor != nullptr && editor->isOpen())
            editor->done();
        platform::ui::Animator::finishAll();
    }

    SequencerViewController& open(int note = 16)
    {
        panel->setSequenceQuantizeNote(note);
        // Replaces an earlier editor, so a reference returned by a previous open ends here.
        editor = std::make_unique<SequencerViewController>(clipboard, &history);
        editor->edit(*panel, "untitled", {}, 48, 72, 24, 97);
        platform::ui::Animator::finishAll();
        return *editor;
    }

    void close()
    {
        // The editor object stays after closing; the destructor's isOpen test keeps done from
        // being called twice.
        editor->done();
        platform::ui::Animator::finishAll();
    }

    Sequencer& surface() { return editor->getSequencer(); }
    SequencerView& surfaceView() { return *editor->surfaceView(); }

    /** A window point in the middle of a row at a tick. */
    juce::Point<float> windowAt(float tick, int row)
    {
        // A tick is already a content x. For y, a row whose top is at 100 with a height of 20
        // gives 110.
        const auto content = juce::Point<float>(tick, surface().rowToPixel(static_cast<float>(row)) +
                                                          surface().getRowHeight() * 0.5f);
        // A null target converts to window coordinates, for which the constructor marked the root
        // view as window root.
        return surfaceView().convertPointTo(surface().contentToSurface(content), nullptr);
    }

    void play(const platform::ui::TouchScript& script) { script.play(dispatcher, clock); }

    std::vector<Note> engineNotes() { return notesIn(machine->getSequence(0).notes); }

    // Members are built in this order and freed in reverse: the clocks precede whatever reads
    // them, the dispatcher needs the root's view, and the editor goes first.
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock{ 5.0 };
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    platform::ScopedClock scopedClock{ clock.time() };
    CopyManager clipboard;
    HistoryManager history;
    orvaneViewController root;
    platform::ui::TouchDispatcher dispatcher{ root.view() };
    Transport* transport = nullptr;
    MachineViewController* panel = nullptr;
    PreviewMachine* machine = nullptr;
    std::unique_ptr<SequencerViewController> editor;
};

} // namespace orvane::pianoroll
