#pragma once

#include "host/SynthesizerPanel.h"

#include "app/ProgramRoot.h"
#include "app/StartingMachines.h"
#include "app/orvaneViewController.h"
#include "engine/io/AudioOutputDelegate.h"
#include "platform/ui/Control.h"

#include <array>
#include <functional>
#include <memory>

namespace platform
{
class MainThreadQueue;
class UserDefaults;
namespace ui
{
class Label;
class ToolkitTimer;
} // namespace ui
} // namespace platform

namespace orvane
{

class AudioOutput;
class CycleMidiPublisher;
class MasterOutputController;
class MidiLearnViewController;
class MidiManager;

/** The stand-alone synthesizer's root controller: the fixed graph of transport, master output and
    synthesizer played through the shared audio output (the transport's metronome straight to the output),
    the synthesizer panel alone on screen (the master output panel runs unseen), external MIDI to the
    synthesizer panel, its default controller map, and learn mode with the map stored in the user defaults.

    The inter-app host is a JACK client's peers here: there is no routing service, no host to switch to and
    no host icon, so the host button does nothing and a host shows the generic icon. Main thread, apart from
    interAppMidiReceived. */
class VorthelVSAppViewController final : public orvaneViewController,
                                         public AudioOutputDelegate,
                                         public ProgramRoot
{
public:
    /** The stand-alone program: "ivorthelvs", its about screen for "--show about", the session settings for
        "--show settings", and "--metronome". */
    static ProgramDescription program();

    /** Makes the synthesizer panel; the default makes the synthesizer's own. */
    using PanelFactory = startingMachines::PanelFactory;

    static constexpr const char* transportClassName = startingMachines::transportClassName;
    static constexpr const char* synthesizerClassName = startingMachines::synthesizerClassName;

    /** The hub, the defaults, the main thread's queue and the output (null: no output, e.g. a screenshot)
        must outlive the controller. */
    VorthelVSAppViewController(MidiManager& hub, platform::UserDefaults& defaults,
                               platform::MainThreadQueue& queue, AudioOutput* audioOutput,
                               PanelFactory makePanel = {});
    ~VorthelVSAppViewController() override;

    /** The synthesizer panel and the master output panel; they exist once the view has loaded. */
    SynthesizerPanel* controller() const { return mController; }
    MasterOutputController* masterOutput() const { return mMaster; }

    /** Offers the default controller map to a source. */
    void sourceAdded(const juce::String& sourceName);

    /** Whether an external message goes to the panel's keyboard path: notes 24 to 96, the pitch wheel and
        the modulation wheel. Controllers reach the panel through learn bindings instead. */
    static bool passesToPanel(const MidiMessage& message);

    void beginMidiLearn() override;
    void endMidiLearn() override;
    bool isLearning() const { return learning; }
    /** The learn layer over the panel, from learn mode's start until its banner has slid away. */
    MidiLearnViewController* midiLearnLayer() const { return learnLayer.get(); }

    // Life cycle, from the application: sleep and awake are the host root controller's; these two do nothing.
    void background() override {}
    void foreground() override {}

    // Inter-app buttons: each toggles the host's transport and shows the new state at once.
    void playPressed();
    void recordPressed();
    void hostPressed();
    bool isInterAppConnected() const { return interAppIsConnected; }

    /** Play and record selected as the host's transport stands. */
    void updateTransportUI();
    /** The time label shows the host's position. */
    void timerTick();
    /** The time label's timer: made when a host connects, running while its transport plays. */
    const platform::ui::ToolkitTimer* timeLabelTimer() const { return timer.get(); }
    /** The connected host's icon, or the generic one when the host brings none. */
    juce::Image hostIcon() const;

    static constexpr double timeLabelInterval = 0.05;
    /** A label has no disabled look of its own: a disabled time label is faded as a disabled button is. */
    static constexpr float disabledLabelAlpha = 0.4f;

    /** Plays the transport from the start with its click on, at its tempo (the application's "--metronome").
        False before the view has loaded: there is no transport yet. */
    [[nodiscard]] bool startMetronome() override;

    /** Renders the graph without a device until the start preset shows on the panel, then a little longer
        so every value it sets has come back: a picture taken afterwards is the window as it plays.
        betweenBlocks moves time on (real time in the application, the manual clock in tests) and runs the
        main thread's queue. False when the preset did not show within maxBlocks. */
    [[nodiscard]] bool renderUntilPresetShown(const std::function<void()>& betweenBlocks,
                                              int maxBlocks = 2000);
    static constexpr int settleBlockSize = startingMachines::settleBlockSize;

    /** The master output panel's left and right meters, the louder one. */
    float masterLevel() const override;

    // ProgramRoot
    orvaneViewController& rootController() override { return *this; }
    juce::String presetShown() const override;
    /** Until the start preset shows. */
    [[nodiscard]] bool settle(const std::function<void()>& betweenBlocks, int maxBlocks) override
    {
        return renderUntilPresetShown(betweenBlocks, maxBlocks);
    }
    /** "about": the about screen; "settings": the transport's session settings. */
    bool show(const juce::String& name) override;
    void setStatusReporter(const std::function<void(const juce::String&)>& reporter) override
    {
        statusReporter = reporter;
    }

    // AudioOutputDelegate
    void refresh() override;
    void interAppConnected() override;
    void interAppDisconnected() override;
    void interAppTransportChanged() override;
    void interAppMidiReceived(const MidiMessage& message) override;

    // The hub's monitor
    void didReceiveMidi(const MidiMessage& message, const juce::String& sourceName) override;
    void midiSourceAdded(platform::MidiClient&, const platform::MidiEndpoint& source) override;

    static constexpr int lowestPanelNote = 24;
    static constexpr int highestPanelNote = 96;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    /** The panel names the audio device in use, or says that nothing plays. */
    void showAudioDevice();
    /** The time label's timer runs while the host plays; on a stop the label shows the position once. */
    void followHostTransport();

    platform::UserDefaults& defaults;
    platform::MainThreadQueue& mainThread;
    MidiManager& hub;
    AudioOutput* audioOutput;
    PanelFactory panelFactory;

    SynthesizerPanel* mController = nullptr;
    MasterOutputController* mMaster = nullptr;
    bool learning = false;
    bool interAppIsConnected = false;
    bool outputAttached = false;
    std::unique_ptr<platform::ui::ToolkitTimer> timer;
    /** Plays inter-app notes in the audio cycle they arrive in; goes first. */
    std::unique_ptr<CycleMidiPublisher> cycleMidi;
    std::unique_ptr<MidiLearnViewController> learnLayer;
    std::array<platform::ui::Control::TargetAttachment, 3> interAppButtonTargets;
    platform::ui::Control::TargetAttachment sessionSettingsTarget;
    std::function<void(const juce::String&)> statusReporter;
    /** Posted work holds a weak copy, so none runs after the controller is gone. */
    std::shared_ptr<VorthelVSAppViewController*> alive;
};

} // namespace orvane
