#pragma once

#include "app/SynthGraph.h"
#include "app/SynthesizerPanel.h"

#include "engine/io/AudioOutputDelegate.h"
#include "host/MidiLearnObserver.h"
#include "host/MidiManagerMonitorDelegate.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>

namespace platform
{
class MainThreadQueue;
class UserDefaults;
} // namespace platform

namespace orvane
{

class AudioOutput;
class MidiManager;

/** The stand-alone synthesizer's root controller: the fixed graph of transport, master output and
    synthesizer played through the shared audio output, the synthesizer panel as the only thing on screen,
    external MIDI to that panel, its default controller map, and learn mode with the map stored in the user
    defaults.

    The inter-app host is a JACK client's peers here: there is no routing service and no host to switch to,
    so those buttons do nothing visible. Main thread, apart from interAppMidiReceived. */
class VorthelVSAppViewController final : public platform::ui::ViewController,
                                         public AudioOutputDelegate,
                                         private MidiManagerMonitorDelegate,
                                         private MidiLearnObserver
{
public:
    /** Makes the panel once the graph exists; the default makes the placeholder. */
    using PanelFactory = std::function<std::unique_ptr<SynthesizerPanel>(SynthGraph&)>;

    /** The hub, the defaults, the main thread's queue and the output (null: no output, e.g. a screenshot)
        must outlive the controller. */
    VorthelVSAppViewController(MidiManager& hub, platform::UserDefaults& defaults,
                               platform::MainThreadQueue& mainThread, AudioOutput* audioOutput,
                               PanelFactory makePanel = {});
    ~VorthelVSAppViewController() override;

    SynthGraph& graph() { return synthGraph; }
    /** The synthesizer panel; exists once the view has loaded. */
    SynthesizerPanel* controller() const { return mController.get(); }

    /** Offers the default controller map to a source. */
    void sourceAdded(const juce::String& sourceName);

    /** Whether an external message goes to the panel's keyboard path: notes 24 to 96, the pitch wheel and
        the modulation wheel. Controllers reach the panel through learn bindings instead. */
    static bool passesToPanel(const MidiMessage& message);

    void beginMidiLearn();
    void endMidiLearn();
    bool isLearning() const { return learning; }

    // Life cycle, from the application.
    void awake() {}
    void sleep() {}
    void background() {}
    void foreground() {}

    // Inter-app buttons.
    void playPressed();
    void recordPressed();
    void hostPressed() {}
    bool isInterAppConnected() const { return interAppIsConnected; }

    /** The master's level as its meter reads it, the louder side: tanh(5 x RMS). */
    float masterLevel() const;

    // AudioOutputDelegate
    void interAppConnected() override;
    void interAppDisconnected() override;
    void interAppMidiReceived(const MidiMessage& message) override;

    static constexpr int lowestPanelNote = 24;
    static constexpr int highestPanelNote = 96;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void didReceiveMidi(const MidiMessage& message, const juce::String& sourceName) override;
    void midiSourceAdded(platform::MidiClient&, const platform::MidiEndpoint& source) override;
    void midiLearnNotification(const juce::String& name, MidiManager& hub) override;

    /** Undoes a registration when it goes. */
    class Registration
    {
    public:
        Registration() = default;
        explicit Registration(std::function<void()> undo) : undoIt(std::move(undo)) {}
        Registration(Registration&&) = default;
        Registration& operator=(Registration&& other)
        {
            reset();
            undoIt = std::move(other.undoIt);
            other.undoIt = nullptr;
            return *this;
        }
        ~Registration() { reset(); }
        void reset()
        {
            if (undoIt)
                std::exchange(undoIt, nullptr)();
        }

    private:
        std::function<void()> undoIt;
    };

    MidiManager& hub;
    platform::UserDefaults& defaults;
    platform::MainThreadQueue& mainThread;
    AudioOutput* audioOutput;
    PanelFactory panelFactory;

    SynthGraph synthGraph;
    std::unique_ptr<SynthesizerPanel> mController;
    platform::ui::View masterArea;
    platform::ui::Label masterCaption;
    bool learning = false;
    bool interAppIsConnected = false;
    /** Posted work holds a weak copy, so none runs after the controller is gone. */
    std::shared_ptr<VorthelVSAppViewController*> alive;

    // Last: undone first, before anything they point to goes.
    Registration monitorRegistration;
    Registration learnRegistration;
    Registration outputRegistration;
};

} // namespace orvane
