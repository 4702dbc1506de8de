#pragma once

#include "engine/ADSR.h"
#include "engine/Arp.h"
#include "engine/MachineAudioProcessor.h"
#include "engine/MachinePanelAttachment.h"
#include "engine/kSamplerSound.h"
#include "host/ElementPaths.h"
#include "host/OVDeviceManager.h"
#include "host/SequenceProtocol.h"
#include "platform/ui/Control.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace orvane
{

class CopyManager;
class OVMachinePortView;
class Synthesiser;
class Transport;

/** A machine without a panel: it owns what a machine panel holds on the engine side (a processor and its
    graph node, a transport, a controller map, a MIDI collector), so a machine can live in the graph, be
    stored in sessions and be played through controller numbers with no view at all.

    Controls are mapped on channel 1. A gesture on a control puts its controller in the processor's touched
    list and a value change is queued for the engine, stamped by platform::Clock; the engine's controller
    echoes reach setValueForControl. The object stays in its processor's registered-panel list while it has
    the processor. Sequence commands never edit a list a block may be using (see SequenceCommands).

    Main thread only. The processor, the transport and the graph are only used. */
class MachineObject : public MachinePanel, public SequenceProtocol
{
public:
    /** The block size is not used. */
    explicit MachineObject(int bufferSize = 0);
    ~MachineObject() override;

    // Life and graph ------------------------------------------------------------------------------------
    /** Leaves the old processor's panel list and joins the new one's; nullptr only leaves. */
    void setAudioProcessor(MachineAudioProcessor* processor);
    MachineAudioProcessor* audioProcessor() const { return mAudioProcessor; }
    void removeFromTable() { setAudioProcessor(nullptr); }

    /** Adds a processor handed over here to the graph as a new node (the graph owns it) and makes it the
        object's processor; without one, finds the node of the object's processor in the graph. */
    void setGraph(juce::AudioProcessorGraph* graph,
                  std::unique_ptr<MachineAudioProcessor> processor = nullptr);
    juce::AudioProcessorGraph::Node::Ptr node() const { return mNode; }
    /** Every port of a machine is on its one node. */
    juce::AudioProcessorGraph::Node::Ptr nodeForPort(int /*portNumber*/) const { return mNode; }
    juce::AudioProcessorGraph::Node::Ptr nodeForPortId(int /*portId*/) const { return mNode; }
    /** Ports are stereo pairs: port n starts at channel 2n. */
    static int leftChannelForPort(int portNumber) { return 2 * portNumber; }
    /** A port id is signed (the sign tells the side); its magnitude minus 1 is the port number. */
    static int portId(int signedId) { return std::abs(signedId) - 1; }
    static int leftChannelForPortId(int signedId) { return leftChannelForPort(portId(signedId)); }

    Transport* transport() const { return mTransport; }
    void setTransport(Transport* newTransport) { mTransport = newTransport; }

    const juce::String& name() const { return mName; }
    void setName(const juce::String& newName) { mName = newName; }
    const juce::String& presetName() const { return mPresetName; }
    void setPresetName(const juce::String& newName) { mPresetName = newName; }
    bool isPresetFactory() const { return mIsPresetFactory; }
    void setIsPresetFactory(bool factory) { mIsPresetFactory = factory; }

    /** Reset to 44,100 Hz when the object is made. */
    juce::MidiMessageCollector& midiCollector() { return mMidiCollector; }

    /** The class name the device catalogue lists the machine under. */
    virtual juce::String machineClassName() const { return "MachineObject"; }
    /** The catalogue's device name in upper case, or "Unknown Machine". */
    juce::String getName(const OVDeviceManager& catalogue = OVDeviceManager::sharedDeviceManager()) const;

    /** The names in the bundle's "samples" folder that begin with the prefix, in the folder's order. */
    static juce::StringArray samplesNamed(const juce::String& prefix);
    /** The root note a sample file name ends in ("... C3.wav" gives 48), -1 when it ends otherwise. */
    static int rootNoteForFile(const juce::String& fileName);

    // Controls --------------------------------------------------------------------------------------------
    /** Writes the control's value as controller number (channel 1) into every loop and the processor's
        initial values, and maps the control under the number, replacing a control mapped there before.
        Numbers outside 0-127 are refused: they would index the processor's controller tables. */
    void mapControl(platform::ui::Control* control, int number);
    /** Unhooks every mapped control and empties the map. */
    void unmapControls();
    /** 0 for a control never mapped. */
    int numberForControl(const platform::ui::Control& control) const;
    /** nullptr when no (living) control is mapped to the number. */
    platform::ui::Control* controlForNumber(int number) const;
    MachineAudioProcessor* audioProcessorForControl(const platform::ui::Control&) const
    {
        return mAudioProcessor;
    }

    /** The controller value of a control; 0 here, subclasses read their controls. */
    virtual int getValueOfControl(const platform::ui::Control&) const { return 0; }
    /** Shows an engine value on a control; nothing here, subclasses show it. */
    virtual void setValueForControl(int /*value*/, platform::ui::Control& /*control*/) {}

    void controlTouched(platform::ui::Control& control);
    void controlReleased(platform::ui::Control& control);
    void controlChanged(platform::ui::Control& control);

    /** Each controller echo whose number has a mapped control goes to setValueForControl. */
    void handleMessages(const juce::MidiBuffer& messages) override;

    // Sequences
    // ----------------------------------------------------------------------------------------------
    /** The object keeps no quantize note or amount. */
    void setSequenceQuantizeNote(int, bool) override {}
    int sequenceQuantizeNote() const override { return 0; }
    bool tripletSelected() const override { return false; }
    void setSequenceQuantizeAmount(float) override {}
    float sequenceQuantizeAmount() const override { return 0.0f; }
    void setSequenceOverdub(bool overdub) override;
    bool isSequenceOverdub() const override;

    void sequenceCopy() override;
    void sequenceCut() override;
    void sequencePaste() override;
    void sequencePasteToFillLoop() override;
    bool hasSequenceClipboard() const override;
    /** Empties the current loop's notes and control list; no undo entry. */
    void sequenceClear() override;
    void sequenceClearPitchForLoop() override;
    /** Empties the notes of every loop and the current loop's control list; no undo entry. */
    void sequenceClearForTable() override;
    void quantize(double grid, double amount) override;

    /** The clipboard the commands use: the shared one unless another is set (tests). */
    void setCopyManager(CopyManager* clipboard) { mCopyManager = clipboard; }
    CopyManager& copyManager() const;

    /** Loops in use: the transport's count, all of them without a transport. */
    int sequencesInUse() const;

    /** Snapshots as the machine panels make them; void without a processor. */
    juce::var getDataForSequence(int index) const;
    juce::var getDataForAllSequences() const;
    /** Restores one loop from the snapshot's first tracks; an index outside the loops changes nothing. */
    void setDataForSequence(const juce::var& data, int index);
    /** Restores loop i from track i; tracks past the 64th are ignored. */
    void setDataForAllSequences(const juce::var& data);

    // State dictionaries
    // -------------------------------------------------------------------------------------
    /** "overdub_enabled", "currentLayers", "presetName" when there is one, "isFactory". */
    juce::var getDict() const;
    /** The sequence settings as a panel takes them, then the preset name ("Untitled" when absent) and the
        factory mark (set when absent). */
    void setDict(const juce::var& dict);

    static juce::var saveADSR(const ADSR& envelope);
    static void loadADSR(const juce::var& dictionary, ADSR& envelope);
    static juce::var saveMidiBuffer(const juce::MidiBuffer& buffer);
    static juce::MidiBuffer loadMidiBuffer(const juce::var& eventList);
    /** The older form: the events go under "seq" as an event list. */
    static juce::var saveArpPattern(const ArpPattern& pattern);
    /** Reads either form. */
    static void loadIntoArpPattern(const juce::var& dictionary, ArpPattern& pattern);
    /** Every pattern in the older form. */
    static juce::var saveArp(const Arp& arp);
    /** Appends the stored patterns. */
    static void loadIntoArp(const juce::var& dictionary, Arp& arp);

    /** The older sound form: fewer keys, "gain" and "pitchShift" taken from the sound's second gain factor
        and pitch term, and the path stored as the preset store names it. */
    static juce::var savekSound(const kSamplerSound& sound, const ElementPaths& paths);
    /** Always a new sound, on the file found under the stored name (no second try in lower case), with its
        envelopes derived from gate and length; none when no readable file is there. */
    static kSamplerSound::Ptr loadkSound(const juce::var& dictionary, const ElementPaths& paths);
    /** Every sampler sound of the synthesiser in the older form. */
    static juce::var saveSynthesizer(const Synthesiser& synth, const ElementPaths& paths);
    /** Appends the stored sampler sounds that load, under the synthesiser's lock; their outputs stay as
        stored. */
    static void loadIntoSynthesizer(const juce::var& dictionary, Synthesiser& synth,
                                    const ElementPaths& paths);

    // Hooks, empty here
    // ----------------------------------------------------------------------------------------
    virtual void sequenceChanged(int /*sequenceIndex*/) {}
    virtual void sequenceUpdated() {}
    virtual void sequenceLengthChanged() {}
    virtual void didConnectPort(OVMachinePortView& /*port*/) {}
    virtual void didDisconnectPort(OVMachinePortView& /*port*/) {}
    virtual void didStop() {}
    virtual void willSleep() {}
    virtual void willAwake() {}

private:
    void restore(const juce::var& data, int singleIndex);

    MachineAudioProcessor* mAudioProcessor = nullptr;
    MachinePanelAttachment mRegistration;
    juce::AudioProcessorGraph* mGraph = nullptr;
    juce::AudioProcessorGraph::Node::Ptr mNode;
    Transport* mTransport = nullptr;
    CopyManager* mCopyManager = nullptr;

    juce::String mName;
    juce::String mPresetName;
    bool mIsPresetFactory = true;

    /** Controller number to its control; controls are views owned elsewhere, so the map only watches them. */
    std::map<int, juce::Component::SafePointer<platform::ui::Control>> mControlMap;
    /** The actions mapping installed, per control; they go with unmapControls or the object. */
    std::map<const platform::ui::Control*, std::vector<platform::ui::Control::TargetAttachment>>
        mControlActions;

    juce::MidiMessageCollector mMidiCollector;

    JUCE_DECLARE_NON_COPYABLE(MachineObject)
};

/** One step of a one-pole follower from reference towards value: faster when they are more than 0.05
    apart. */
float smoothedStep(float value, float reference);

} // namespace orvane
