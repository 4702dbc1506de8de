#pragma once

#include "engine/MachineAudioProcessor.h"
#include "engine/MachinePanel.h"
#include "engine/MachinePanelAttachment.h"
#include "host/MidiLearnTargetDelegate.h"
#include "host/OVDeviceManager.h"
#include "host/SequenceProtocol.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"
#include "ui/controls/MachineControlOwner.h"
#include "ui/controls/OnOffSlideButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace orvane
{

class CopyManager;
class Knob;
class MachineRouter;
class MidiLearnMarker;
class MidiLearnTarget;
class MidiManager;
class OVMachinePortView;
class OVMachineView;
class Transport;
class HostRoot;

/** The base of every machine panel: the interface half of one machine processor.

    Each control is mapped to a controller number and channel of a processor. A gesture on a control puts
    its controller in the processor's touched list, a value change becomes a controller message queued for
    the engine (stamped by platform::Clock), and the engine's echo of a controller sets the mapped controls
    without sending anything back: a control shows a value only once the engine has taken it.

    The panel stays in the registered-panel list of its own processor and of every processor a control is
    mapped to, through attachments that unregister it when it goes. The root controller owns the panel; the
    processor, the transport, the graph and the root controller are only used. Message thread only. */
class MachineViewController : public platform::ui::ViewController,
                              public MachinePanel,
                              public MachineControlOwner,
                              public SequenceProtocol
{
public:
    /** Controls a message from the engine may address: number 0-127 on channels 1-16. */
    using ControlList = std::vector<juce::Component::SafePointer<platform::ui::Control>>;

    /** The block size is for subclasses. */
    explicit MachineViewController(int bufferSize = 0);
    ~MachineViewController() override;

    /** The machine view type of the panel's class; none in the base. */
    virtual int machineViewType() const { return -1; }

    // Wiring --------------------------------------------------------------------------------------------
    /** Leaves the old processor's panel list and joins the new one's; nullptr only leaves. */
    void setAudioProcessor(MachineAudioProcessor* processor);
    MachineAudioProcessor* audioProcessor() const { return mAudioProcessor; }

    /** Adds the panel's processor to the graph as a node and keeps that node. A processor handed over here
        becomes the panel's processor, owned by the graph; without one, the panel's processor must already
        be a node of the graph, or is given to it here when it is not (the caller then gives up ownership). */
    virtual void setGraph(juce::AudioProcessorGraph* newGraph,
                          std::unique_ptr<MachineAudioProcessor> processor = nullptr);
    juce::AudioProcessorGraph* graph() const { return mGraph; }
    juce::AudioProcessorGraph::Node::Ptr node() const { return mNode; }
    /** Every port of a machine is on its one node. */
    juce::AudioProcessorGraph::Node::Ptr nodeForPort(int /*portNumber*/) const { return mNode; }
    static int leftChannelForPort(int portNumber) { return 2 * portNumber; }

    /** Leaves every processor's panel list and forgets the processor. Subclasses let go of their own ties to
        the processor first, then call this. */
    virtual void removeFromTable();

    Transport* transport() const { return mTransport; }
    void setTransport(Transport* newTransport) { mTransport = newTransport; }
    HostRoot* orvane() const { return mOrvane; }
    void setOrvane(HostRoot* root) { mOrvane = root; }

    // Control mapping ----------------------------------------------------------------------------------
    void mapControl(platform::ui::Control* control, int number, int channel,
                    MachineAudioProcessor* processor);
    /** With the processor the control is mapped to already, else the panel's own. */
    void mapControl(platform::ui::Control* control, int number, int channel);
    void mapControl(platform::ui::Control* control, int number) { mapControl(control, number, 1); }

    /** Writes the number into the processor's bypass controller and maps the bypass switch (channel 1);
        nothing without a bypass switch. */
    void setupBypassWithControllerNumber(int number);
    /** Gives the knob its filmstrip ("knob_<image>_01.png" on, count frames) and maps it on channel 1. */
    void setupKnob(Knob* knob, const juce::String& imageName, int frameCount, int number);
    /** A slide switch with the picture as its thumb, off, enabled, mapped on channel 1. */
    void setupToggle(OnOffSlideButton* toggle, const juce::String& imageName, int number);

    MachineAudioProcessor* audioProcessorForControl(const platform::ui::Control& control) const;
    /** 0 for a control never mapped. */
    int numberForControl(const platform::ui::Control& control) const;
    int channelForControl(const platform::ui::Control& control) const;
    /** nullptr when no control is mapped to the number. */
    const ControlList* controlsForNumber(int number) const;

    // MachineControlOwner
    int numberForControl(const KUIControl& control) const override;
    int channelForControl(const KUIControl& control) const override;
    ControllerTable* controllerTableForControl(const KUIControl& control) const override;

    /** The controller value of a control: round(value x 127), halves away from zero; a button 127 when
        selected. Subclasses add their own controls and call this one. */
    virtual int getValueOfControl(const platform::ui::Control& control) const;
    /** Shows an engine value on a control without sending anything: a button is selected for any value
        but 0, a value control gets value / 127. */
    virtual void setValueForControl(int value, platform::ui::Control& control);

    // The control actions mapping installs.
    void controlTouched(platform::ui::Control& control);
    void controlReleased(platform::ui::Control& control);
    void controlChanged(platform::ui::Control& control);

    OnOffSlideButton* bypassSwitch() const { return mBypassSwitch.getComponent(); }
    void setBypassSwitch(OnOffSlideButton* newSwitch) { mBypassSwitch = newSwitch; }
    platform::ui::View* bypassLed() const { return mBypassLed.getComponent(); }
    void setBypassLed(platform::ui::View* led) { mBypassLed = led; }
    /** Switches the bypass switch; the lamp goes dark while bypassed. */
    void setIsBypass(bool bypass, bool animated);

    /** Queues bank, sub-bank and preset for the panel's processor, in that order. */
    void selectPreset(int bank, int subBank, int preset);

    // Engine messages ----------------------------------------------------------------------------------
    /** Applies a buffer of engine messages: each controller echo sets its mapped controls. */
    void handleMessages(const juce::MidiBuffer& messages) override;
    /** Only the panel's own processor's messages are applied. */
    void handleMessagesFromProcessor(const juce::MidiBuffer& messages, MachineAudioProcessor& from) override;

    // Presets and settings ------------------------------------------------------------------------------
    const juce::String& presetName() const { return mPresetName; }
    void setPresetName(const juce::String& newName) { mPresetName = newName; }
    bool isPresetFactory() const { return mIsPresetFactory; }
    void setIsPresetFactory(bool factory) { mIsPresetFactory = factory; }
    const juce::String& name() const { return mName; }
    void setName(const juce::String& newName) { mName = newName; }
    bool canRouteToSelf() const { return mCanRouteToSelf; }
    void setCanRouteToSelf(bool can) { mCanRouteToSelf = can; }
    bool isDoneLoading() const { return mIsDoneLoading; }
    virtual bool isAutoRouteDefault() const { return false; }

    // The machine on the surface -------------------------------------------------------------------------
    /** The panel's view when it is loaded and a machine view, else nullptr. */
    OVMachineView* machineView() const;
    /** The position on the surface of the outermost machine view around the panel's view; -1 without one. */
    int surfacePosition() const;

    // Low-resolution mode -------------------------------------------------------------------------------
    /** Lights the enclosure and tells every view of the panel that draws in low resolution, each after its
        own subviews; nothing when the mode is unchanged. */
    void setLowRes(bool lowRes);
    bool lowRes() const { return mLowRes; }
    /** Tells the views under the view (not the view itself), deepest first. */
    static void setLowResOnAllSubviews(platform::ui::View& view, bool lowRes);
    platform::ui::ImageView* enclosure() const { return mEnclosure.getComponent(); }
    void setEnclosure(platform::ui::ImageView* newEnclosure) { mEnclosure = newEnclosure; }

    // Automatic cabling ------------------------------------------------------------------------------------
    /** Whether a cable could join the two machines in either direction. */
    bool canAutoRouteMachine(const MachineViewController& machine) const;
    /** Cables this machine's next free output to the newest other machine that takes cables by default and
        has a free input, unless that machine feeds this one already. */
    bool doAutoRoute(MachineRouter& router);
    /** Cables a machine just placed next to this one: an insert goes after this machine's first output (or
        before its first input), a source into its first free input. */
    bool doAutoRoute(MachineRouter& router, MachineViewController& machine);

    /** The session record of the machine's preset; none in the base. */
    virtual juce::var getPreset() const { return {}; }
    /** A copy of getPreset with its "presetName" (when present) the given name and "isFactory" (when
        present) false. */
    juce::var getPresetForSaving(const juce::String& saveName) const;
    /** Takes "presetName" and "isFactory" from the context; the preset itself is for subclasses. */
    virtual void setPreset(const juce::var& preset, const juce::var& context);

    // The catalogue
    // ------------------------------------------------------------------------------------------
    /** The class name the device catalogue lists the panel under. */
    virtual juce::String machineClassName() const { return "MachineViewController"; }
    OVDeviceManager::Record
    deviceData(const OVDeviceManager& catalogue = OVDeviceManager::sharedDeviceManager()) const;
    /** The catalogue's device name in upper case, or "Unknown Machine". */
    juce::String getName(const OVDeviceManager& catalogue = OVDeviceManager::sharedDeviceManager()) const;

    // Hooks of the host, empty in the base ------------------------------------------------------------------
    virtual void sequenceChanged(int /*sequenceIndex*/) {}
    virtual void sequenceUpdated() {}
    virtual void tempoChanged(double /*bpm*/) {}
    virtual void didStop() {}
    /** The transport passed a clock tick (a sixteenth note, or a jump of the position). */
    virtual void midiClock(int /*tick*/) {}
    virtual void didConnectPort(OVMachinePortView& /*port*/) {}
    virtual void didDisconnectPort(OVMachinePortView& /*port*/) {}
    /** The surface is about to show one screen at full size (true) or every screen (false). */
    virtual void willZoomIn(bool /*zoomingIn*/) {}
    /** A swipe is about to bring the screen with that index into view. */
    virtual void willSwipeToScreen(int /*screenIndex*/) {}
    virtual void willSleep() {}
    virtual void willAwake() {}
    virtual void beginScreenshot() {}
    virtual void endScreenshot() {}
    virtual void didSaveSession() {}
    /** Packing is about to read the session: settle what the panel's files hold. */
    virtual void willZipSession() {}
    /** The files outside the session folder that the machine needs in an archive: a ".plist" is read where
        it is, any other file from the documents folder under its name. None in the base. */
    virtual juce::StringArray pathsToFilesNeedZipping() const { return {}; }
    virtual void doInitialize() {}
    /** Still taking in what it was given (its settings, a preset on its way): what it holds may yet change
        of itself. */
    virtual bool isSettling() const { return false; }

    /** The names in the bundle's "samples" folder that begin with the prefix, in the folder's order. */
    static juce::StringArray samplesNamed(const juce::String& prefix);

    /** The root note a sample file name ends in ("... C3.wav" gives 48), -1 when it ends otherwise. */
    static int rootNoteForFile(const juce::String& fileName);

    // Sequence commands (MachineViewControllerSequences.cpp) -----------------------------------------------
    // They act on the panel's processor and never edit a list the block may be using: each builds the new
    // lists from copies and hands them over at a block boundary.

    /** Record-quantize on a 1/16 grid; sent whenever the panel is given a processor. */
    void setSequenceDefaults();
    void setSequenceQuantizeNote(int note) { setSequenceQuantizeNote(note, false); }
    void setSequenceQuantizeNote(int note, bool triplet) override;
    int sequenceQuantizeNote() const override;
    /** The piano roll's triplet switch; none in the base. */
    bool tripletSelected() const override { return false; }
    /** The panel keeps no quantize amount: recording quantizes fully. */
    void setSequenceQuantizeAmount(float) override {}
    float sequenceQuantizeAmount() const override { return 0.0f; }
    void setSequenceOverdub(bool overdub) override;
    bool isSequenceOverdub() const override;

    void sequenceCopy() override;
    void sequenceCut() override;
    void sequencePaste() override;
    void sequencePasteToFillLoop() override;
    bool hasSequenceClipboard() const override;
    /** Empties the current loop's notes, with an undo entry "CLEAR LOOP". */
    void sequenceClear() override;
    /** Removes the current loop's pitch-wheel events, with an undo entry "CLEAR PITCH WHEEL". */
    void sequenceClearPitchForLoop() override;
    /** Empties the notes of every loop, with an undo entry "CLEAR FOR TABLE" holding the loops in use. */
    void sequenceClearForTable() override;
    /** Flags every controller of the current loop's control list as recorded automation; never clears. */
    void updateHasAutomationData();
    void quantize(double grid, double amount) override;
    virtual void sequenceLengthChanged() {}

    /** The clipboard the commands use: the shared one unless another is set (tests). */
    void setCopyManager(CopyManager* clipboard) { mCopyManager = clipboard; }
    CopyManager& copyManager() const;

    /** Loops in use: the transport's count, all of them without a transport. */
    int sequencesInUse() const;

    /** A snapshot of loops: {"audio": machine MIDI file of note lists, "control": one of control lists}. A
        void var without a processor. */
    juce::var getDataForSequence(int index) const;
    juce::var getDataForAllSequences() const;
    juce::var getDataForAllSequencesForAudioProcessor(MachineAudioProcessor& processor) const;
    /** Restores one loop from the first track of a snapshot; a missing or unreadable key leaves its lists. */
    void setDataForSequence(const juce::var& data, int index);
    /** Restores loops 0 to n - 1 from an n-track snapshot (at most 64); later loops stay. */
    void setDataForAllSequences(const juce::var& data);
    void setDataForAllSequences(const juce::var& data, MachineAudioProcessor& processor);
    /** Empties the notes of all 64 loops and restores the snapshot's loops, in one hand-over. */
    void clearAndRestoreAllSequences(const juce::var& data);
    /** Empties the notes of all 64 loops in one hand-over. */
    void clearAllSequenceNotes();
    /** Puts the list in place of a loop's notes, sorted and linked. */
    void replaceSequenceNotes(int index, const MidiMessageSequence& notes);

    /** Writes "<name>.mid" (note lists) and "<name>_initial.mid" (control lists) of the loops in use into
        the folder; false when either could not be written. */
    [[nodiscard]] bool writeMachineMidiToPath(const juce::File& folder, const juce::String& name) const;
    [[nodiscard]] bool writeMachineMidiToPath(const juce::File& folder, const juce::String& name,
                                              MachineAudioProcessor& processor) const;
    /** Reads the file pair into the panel's processor (a missing or unreadable file leaves the lists it
        would fill), then sends sequenceUpdated. */
    void readMachineMidiForPath(const juce::File& folder, const juce::String& name);
    /** A song read while the panel was settling (its preset still on the way) keeps the starting values
        its files gave the loops, for the landing writes its own over them: they are put back, and once
        settled the stopped machine plays them. */
    void takeBackSongStartingValues(bool settled);

    // MIDI learn (MachineViewControllerLearn.cpp) ----------------------------------------------------------
    /** A learned control is let go this long after the last message of a hardware movement. */
    static constexpr double midiLearnReleaseDelay = 0.5;
    /** The overlays come and go in this time. */
    static constexpr double midiLearnOverlayDuration = 0.3;
    /** Type codes of learned messages; a control that can be learned by neither answers noLearnType. */
    static constexpr int controllerLearnType = 176, noteLearnType = 144, noteOffLearnType = 128,
                         pitchWheelLearnType = 224, noLearnType = -1;

    /** The hub that holds the panel's bindings: the one set here, else the root controller's. */
    void setMidiManager(MidiManager* hub) { mMidiManager = hub; }
    MidiManager* midiManager() const;
    /** What the panel's bindings name as their owner: it answers with the two learn calls below. */
    MidiLearnTargetDelegate& midiLearnDelegate();

    /** Fills the controller-learnable list from the control map; subclasses add their note controls after.
        Called when the view has loaded. */
    virtual void setupMidiLearn();
    void refreshMidiLearnControls();
    /** Lays an overlay over every learnable control that takes one, and takes them away again. */
    virtual void beginMidiLearn();
    virtual void endMidiLearn();
    /** A new overlay already placed over the control, or nullptr for none (hidden, inside a hidden view, or
       an on/off slide switch). */
    virtual std::unique_ptr<MidiLearnMarker> makeMidiLearnOverlayForControl(platform::ui::View& control);
    MidiLearnMarker* midiLearnOverlayForControl(const platform::ui::View& control) const;
    /** The overlays of the current learn mode, in the order they were made. */
    std::vector<MidiLearnMarker*> midiLearnOverlays() const;
    const std::vector<juce::Component::SafePointer<platform::ui::View>>& midiLearnControls() const
    {
        return mMidiLearnControls;
    }
    const std::vector<juce::Component::SafePointer<platform::ui::View>>& midiLearnNoteControls() const
    {
        return mMidiLearnNoteControls;
    }

    /** A note-learnable control (a keyboard); its place in the list is its learn number. */
    void addMidiLearnNoteControl(platform::ui::View& control);
    /** controllerLearnType, noteLearnType or noLearnType. */
    int midiLearnControlType(const platform::ui::View& control) const;
    /** The number a stored binding finds its control by: the controller number of a controller-learnable
        control, the place in the note list of a note-learnable one, else -1. */
    virtual int midiLearnNumberForControl(const platform::ui::View& control) const;
    virtual platform::ui::View* controlForMidiLearnNumber(int number, int controlType) const;

    /** Binds the message's controller or note (from that source) to the control, taking it from any other
        control and replacing the control's own binding. False when nothing new was bound: the message does
       not suit the control, or it already drives it (then it only moves the control). */
    bool midiLearnFromSource(const juce::String& sourceName, const MidiMessage& message,
                             platform::ui::View& control);
    /** Removes every binding of the control. */
    void clearMidiLearnControl(platform::ui::View& control);

    /** A learned controller turns its control as a finger would: touched, moved to the hardware's position
        (value / 127) and sent, and released midiLearnReleaseDelay after the last message. Subclasses add
        what their notes do. */
    virtual void midiLearnTargetDidReceiveMidi(MidiLearnTarget& binding, const MidiMessage& message,
                                               const juce::String& sourceName);
    /** While learning, silences notes the binding may have left sounding and unchecks its control. */
    virtual void didRemoveMidiLearnTarget(MidiLearnTarget& binding);
    void midiLearnControlReleased(platform::ui::Control& control);
    /** Whether learned messages hold the control (it is in the processor's touched list for them). */
    bool isHeldByMidiLearn(const platform::ui::Control& control) const;

    /** The panel's settings as stored in a session: the overdub flag, the layer count of each sequence in
        use, and the learn entries. Subclasses add their own keys. */
    virtual juce::var getDict() const;
    /** Applies stored settings; keys that are missing leave things as they are. */
    virtual void setDict(const juce::var& dict);

    /** Writes "ignoreSources" and, with at least one binding, "midiLearn" into the dictionary. */
    void getMidiLearnDict(juce::var& dict) const;
    /** Replaces the ignored sources and adds the stored bindings; one whose control is gone still binds,
        to no control. */
    void setMidiLearnDict(const juce::var& dict);

protected:
    void viewDidLoad() override;

    /** Echoes an engine message to the hardware behind each binding of the control: on the channel the
        binding was learned on, to the source it was learned from. */
    virtual void sendMidiToExternal(const juce::MidiMessageMetadata& message, platform::ui::Control& control);
    /** The engine recorded an event; the open sequencer refreshes. None in the base. */
    virtual void engineRecordedEvent() {}

private:
    struct ControlEntry
    {
        /** Null once the control is gone, so a new control at the same address is not taken for it. */
        juce::Component::SafePointer<platform::ui::Control> control;
        MachineAudioProcessor* processor = nullptr;
        int channel = 0;
    };

    /** Joins the processor's panel list unless already there. */
    void joinPanelList(MachineAudioProcessor& processor);
    void leavePanelList(MachineAudioProcessor& processor);
    const ControlEntry* entryFor(const platform::ui::Control& control) const;
    bool isBypassSwitch(const platform::ui::Control& control) const;

    /** Hands the loops' new lists over; note-offs go to the engine for the playing loop's notes that the
        new list no longer holds, so none is left sounding. */
    void handOver(MachineAudioProcessor& processor,
                  std::vector<MachineAudioProcessor::LoopReplacement>& loops, bool clearAutomation = false);
    void pasteClip(bool fillLoop);
    void restoreFromData(const juce::var& data, MachineAudioProcessor& processor, int singleIndex,
                         bool clearAllNotes);

    CopyManager* mCopyManager = nullptr;
    /** The control lists a song's files gave the loops while the panel was settling. */
    std::optional<std::vector<MachineAudioProcessor::LoopReplacement>> mSongStartingValues;
    MachineAudioProcessor* mAudioProcessor = nullptr;
    Transport* mTransport = nullptr;
    HostRoot* mOrvane = nullptr;
    juce::AudioProcessorGraph* mGraph = nullptr;
    juce::AudioProcessorGraph::Node::Ptr mNode;

    /** Controller number to the controls mapped to it, in mapping order (a control mapped twice is listed
        twice). Controls are views owned by their superviews, so the lists only watch them. */
    std::map<int, ControlList> controlMap;
    /** Per mapped control: its processor and channel. Keys are only compared, never followed. */
    std::map<const platform::ui::Control*, ControlEntry> controlEntries;
    /** The actions mapping installed; they go when the panel goes. */
    std::vector<platform::ui::Control::TargetAttachment> controlActions;
    /** One per processor whose panel list the panel is in. */
    std::vector<MachinePanelAttachment> panelRegistrations;

    juce::Component::SafePointer<OnOffSlideButton> mBypassSwitch;
    juce::Component::SafePointer<platform::ui::View> mBypassLed;
    juce::Component::SafePointer<platform::ui::ImageView> mEnclosure;
    bool mLowRes = false;

    juce::String mPresetName;
    juce::String mName;
    bool mIsPresetFactory = true;
    bool mCanRouteToSelf = false;
    bool mIsDoneLoading = false;

    // MIDI learn: the learnable controls here, the rest (overlays, held controls, timers) in the learn file.
    struct MidiLearnState;
    platform::ui::Control* learnedControl(const void* identity) const;
    MidiLearnState& midiLearnState();
    std::vector<juce::Component::SafePointer<platform::ui::View>> mMidiLearnControls;
    std::vector<juce::Component::SafePointer<platform::ui::View>> mMidiLearnNoteControls;
    MidiManager* mMidiManager = nullptr;
    struct MidiLearnStateDeleter
    {
        void operator()(MidiLearnState* state) const;
    };
    std::unique_ptr<MidiLearnState, MidiLearnStateDeleter> learnState;
};

} // namespace orvane
