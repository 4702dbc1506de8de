#pragma once

#include "engine/LDistortion.h"
#include "engine/MachineAudioProcessor.h"
#include "engine/MidiBytes.h"
#include "engine/MidiMessageQueue.h"
#include "platform/AudioEffect.h"
#include "platform/AudioEffectTypes.h"
#include "protocol/PresetPositionEvent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace orvane
{

/** A machine that hosts one in-process instrument plug-in: its sequences play and record like any other
    machine's, and at the end of each block the plug-in renders the block's MIDI. Controllers become
    parameter changes, notes become plug-in events, two overdrive stages colour the output, and the MIDI
    the plug-in sends to its host becomes the block's MIDI output.

    The machine reaches the plug-in through its effect record only, except for the few instrument calls
    in InstrumentOperations, which whoever builds the machine binds to the concrete instrument.

    Threads. The audio thread runs prepareToPlay, processBlock and releaseResources. The interface thread
    calls setParameter, the name queries and the preset helpers. Every dispatcher request, and the
    plug-in's getParameter and setParameter called through this class, run under dispatchLock. The audio
    thread never takes it: events, rendering and the parameter changes the block's controllers make go to
    the plug-in without it. The MIDI the plug-in sends reaches the block through a lock-free queue, from
    whatever thread the plug-in calls back on. */
class VSTMachine : public MachineAudioProcessor, public juce::Timer, public juce::AsyncUpdater
{
public:
    /** Makes the plug-in, handing it the host callback; may return nothing or throw. The machine owns what
        it makes. */
    using PluginFactory = std::function<std::unique_ptr<platform::AudioEffect>(platform::HostCallback)>;

    /** A preset's place in the instrument's store, each position whole. */
    using PresetPositions = orvane::PresetPositions;

    /** Calls that go to the instrument object itself rather than through its effect record. Each takes the
        object the factory made; an unset operation does nothing (queries then answer "none"). */
    struct InstrumentOperations
    {
        /** Where the instrument's selection stood when a preset last landed, was saved or was found again
            after a list change; safe on the main thread while blocks run. */
        std::function<PresetPositions(platform::AudioEffect&)> presetPositions;
        /** Whether a preset asked for is still to land (its read requested, or read and waiting); any
            thread. */
        std::function<bool(platform::AudioEffect&)> presetChangePending;
        /** The store's lists by position, so that the name lists go on past the 128 entries a program-number
            query reaches; used only when all four are set. Counts are 0 or less for lists that do not
            exist. programNameAt (bank, sub-bank, preset, a text of platform::TextSize::programName bytes)
            gives "bank/sub-bank/preset", false outside the lists. */
        std::function<int(platform::AudioEffect&)> bankCount;
        std::function<int(platform::AudioEffect&, int)> subBankCount;
        std::function<int(platform::AudioEffect&, int, int)> presetCount;
        std::function<bool(platform::AudioEffect&, int, int, int, char*)> programNameAt;
        std::function<void(platform::AudioEffect&, int)> loadCurrentPreset;
        std::function<void(platform::AudioEffect&)> allNotesOff;
        /** Index of the bank of that name, -1 when there is none. */
        std::function<int(platform::AudioEffect&, const juce::String&)> findBank;
        std::function<bool(platform::AudioEffect&, const juce::String&)> bankExists;
        /** (preset name, bank index, sub-bank index). */
        std::function<bool(platform::AudioEffect&, const juce::String&, int, int)> presetExists;
        /** (bank name, sub-bank name, preset name). */
        std::function<void(platform::AudioEffect&, const juce::String&, const juce::String&,
                           const juce::String&)>
            setPresetNames;
        /** Saves the current sound at (bank, sub-bank, preset); says whether the store took it. */
        std::function<juce::Result(platform::AudioEffect&, int, int, int)> savePresetAt;
        std::function<juce::Result(platform::AudioEffect&)> savePresetToNewBank;
        /** Opens the path for reading ("rb"), imports it as the user bank and closes it. */
        std::function<juce::Result(platform::AudioEffect&, const juce::String&)> importUserBank;
        /** Opens the path for writing ("wb"), writes the selected bank and closes it: only a close that
            succeeded leaves a new file, so a failed close is a failed export. */
        std::function<juce::Result(platform::AudioEffect&, const juce::String&)> exportCurrentBank;
        /** Tells the instrument which machine hosts it. */
        std::function<void(platform::AudioEffect&, VSTMachine*)> linkMachine;
    };

    static constexpr const char* userBankName = "MyPresets";
    static constexpr int hostVersion = 2400;
    static constexpr const char* hostVendor = "Kelvor";
    static constexpr const char* hostProduct = "Orvane";
    static constexpr int hostVendorVersion = 1000;
    static constexpr int idlePeriodMs = 50;
    static constexpr int eventsPreparedFor = 256;
    static constexpr int eventsPerBlockAtLeast = 32;
    /** Short messages the plug-in may send between two blocks. */
    static constexpr int midiFromPluginCapacity = 1024;
    /** Largest plug-in chunk that goes into a saved state. */
    static constexpr size_t maxChunkBytes = 64u * 1024u * 1024u;

    VSTMachine(const PluginFactory& factory, InstrumentOperations operations = {});
    ~VSTMachine() override;

    //==============================================================================
    // juce::AudioProcessor
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    const juce::String getInputChannelName(int channelIndex) const override;
    const juce::String getOutputChannelName(int channelIndex) const override;
    bool isInputChannelStereoPair(int index) const override;
    bool isOutputChannelStereoPair(int index) const override;
    bool acceptsMidi() const override { return acceptsPluginMidi.load(); }
    bool producesMidi() const override;

    int getNumParameters() override;
    const juce::String getParameterName(int index) override;
    float getParameter(int index) override;
    const juce::String getParameterText(int index) override;
    void setParameter(int index, float newValue) override;
    bool isParameterAutomatable(int index) const override;
    using juce::AudioProcessor::getParameterName;
    using juce::AudioProcessor::getParameterText;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;

    /** A bank file of all programs, or of the plug-in's chunk. */
    void getStateInformation(juce::MemoryBlock& destData) override;
    /** A program file of the current program. */
    void getCurrentProgramStateInformation(juce::MemoryBlock& destData) override;
    /** Takes a bank or program file; malformed data changes nothing. */
    void setStateInformation(const void* data, int sizeInBytes) override;
    void setCurrentProgramStateInformation(const void* data, int sizeInBytes) override;
    /** Whether the plug-in took the last state handed over; when not, all or part of it kept what it had. */
    bool lastStateWasRead() const { return stateWasRead; }

    bool hasEditor() const override;

    //==============================================================================
    // The plug-in
    /** The plug-in's answer, 0 without a plug-in or when it throws. */
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);

    /** The callback every hosted plug-in is given. */
    static intptr_t hostCallback(platform::EffectRecord* effect, int32_t opcode, int32_t index,
                                 intptr_t value, void* ptr, float opt);
    intptr_t handleCallback(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    /** What a plug-in hears before it belongs to a machine. */
    static intptr_t handleGeneralCallback(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                          float opt);

    /** Takes the MIDI the plug-in sends to its host; it leaves with the next block. */
    void handleMidiFromPlugin(const platform::EventList* events);

    /** Runs the plug-in on the block; on return the MIDI holds what the plug-in sent, not its input. */
    void processAudio(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    /** The program name the plug-in gives its current program, remembered for later queries. */
    juce::String getCurrentProgramName();

    platform::EffectRecord* getEffect() const noexcept { return effect; }
    platform::AudioEffect* getPluginObject() const noexcept { return pluginObject.get(); }
    bool isPluginInitialised() const noexcept { return isInitialised; }
    bool isPluginPoweredOn() const noexcept { return isPoweredOn; }
    const platform::TimeInfo& getHostTime() const noexcept { return hostTime; }

    //==============================================================================
    // Automation and the preset helpers (interface thread)
    /** Queues the controller that would set this parameter to this value; nothing for parameters that are
        not sent back. */
    void postAutomationAsController(int parameterIndex, float value);

    juce::StringArray getBankNames();
    juce::StringArray getSubBankNames(int bankIndex);
    juce::StringArray getPresetNames(int bankIndex, int subBankIndex);
    int indexOfUserBank();
    bool userPresetExists(const juce::String& subBankName, const juce::String& presetName);
    /** Saves the plug-in's current sound as that preset of the user bank. Fails without a plug-in, without
        an instrument that saves, or when the store could not write the preset; the message says why. */
    [[nodiscard]] juce::Result saveUserPreset(const juce::String& subBankName,
                                              const juce::String& presetName);
    /** Reads a bank file as the user bank; fails, with the user bank as it was, when it could not. */
    [[nodiscard]] juce::Result importBankFile(const juce::String& path);
    /** Writes the selected bank as a bank file; fails, with what was at the path kept, when it could not. */
    [[nodiscard]] juce::Result exportBankFile(const juce::String& path);

    /** 0 bypasses both stages; otherwise both run with drive x x 0.13 + 0.85. */
    void setDistortionDrive(float drive);
    float getDistortionDrive() const noexcept { return distortionDrive.load(); }
    void setDistortionOutputGain(float gain);
    float getDistortionOutputGain() const noexcept { return overdriveLeft.outputGain; }

    LDistortion& getOverdriveLeft() noexcept { return overdriveLeft; }
    LDistortion& getOverdriveRight() noexcept { return overdriveRight; }

    //==============================================================================
    /** Idle for plug-ins that ask for it; stops when the plug-in says it is done. */
    void timerCallback() override;
    /** Tells the listeners that the processor changed. */
    void handleAsyncUpdate() override;

protected:
    /** Cuts the machine off from the plug-in, then deletes the plug-in. */
    void deletePlugin();

    const InstrumentOperations& getInstrumentOperations() const noexcept { return instrument; }

private:
    /** Room for one event of either kind, so that a slot can change kind without allocating. */
    struct EventSlot
    {
        /** The machine's own system-exclusive events (preset positions) fit; nothing longer is handed on. */
        static constexpr int sysExCapacity = 16;

        platform::MidiEvent midi;
        platform::SysExEvent sysEx;
        std::uint8_t sysExBytes[sysExCapacity] = {};
        bool holdsSysEx = false;
    };

    /** The events handed to the plug-in in one block. */
    struct PluginEventList
    {
        std::vector<std::unique_ptr<EventSlot>> slots;
        std::vector<platform::Event*> pointers;
        platform::EventList list;
        int used = 0;

        void ensureSize(int count);
        void clear() noexcept
        {
            used = 0;
            list.count = 0;
        }
        void free();
        /** Messages of up to four bytes become MIDI events, up to sysExCapacity system-exclusive ones;
            longer messages are dropped. */
        void add(const std::uint8_t* bytes, int count, int sampleOffset);
    };

    void initialise();
    void updateStoredProgramNames();
    void applyController(const MidiBytes& message, int samplePosition);
    /** setParameter for the block's controllers, on the audio thread. */
    void setParameterFromBlock(int index, float newValue);
    void sendInitialControls();
    /** Forgets what the plug-in sent (preparation and release, while no block runs). */
    void discardMidiFromPlugin() noexcept;
    void setOverdriveDriveFromController(int controllerValue);
    bool queryProgramName(int programNumber, juce::StringArray& tokens);
    /** True when the instrument answers its lists by position. */
    bool listsByPosition() const;
    /** The same as queryProgramName for any position; call with dispatchLock held. */
    bool queryProgramNameAt(int bank, int subBank, int preset, juce::StringArray& tokens);
    float readParameter(int index);
    int parameterCount() const noexcept;
    int programCount() const noexcept;
    int inputCount() const noexcept;
    int outputCount() const noexcept;
    bool pinProperties(bool isInput, int index, platform::PinProperties& properties) const;
    void updateHostTime();

    // State files
    void writeProgram(juce::MemoryOutputStream& out, bool asChunk);
    void writeBank(juce::MemoryOutputStream& out);
    [[nodiscard]] bool readStateFile(const void* data, int sizeInBytes);
    [[nodiscard]] bool readProgram(const std::uint8_t* data, size_t size, bool setName);

    platform::EffectRecord* effect = nullptr;
    bool stateWasRead = true;
    std::unique_ptr<platform::AudioEffect> pluginObject;
    LDistortion overdriveLeft;
    LDistortion overdriveRight;
    std::atomic<float> distortionDrive{ 0.0f };
    bool reloadPending = true;
    /** The loop's initial controls still go to the engine after the first block's reload. */
    bool initialControlsToSend = false;
    /** The thread that ran the last block (audio thread only). */
    std::thread::id renderThread;
    juce::CriticalSection dispatchLock;
    std::atomic<bool> acceptsPluginMidi{ false };
    bool isInitialised = false;
    bool isPoweredOn = false;
    juce::StringArray storedProgramNames;
    juce::AudioBuffer<float> scratchBuffer;
    /** Any thread the plug-in sends from pushes; the block takes it. */
    MidiMessageQueue midiFromPlugin{ midiFromPluginCapacity };
    PluginEventList eventsToPlugin;
    platform::TimeInfo hostTime;

    InstrumentOperations instrument;

    JUCE_DECLARE_NON_COPYABLE(VSTMachine)
};

} // namespace orvane
