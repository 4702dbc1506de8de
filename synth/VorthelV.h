#pragma once

#include "platform/AudioEffectX.h"
#include "protocol/ParameterIds.h"
#include "protocol/PresetPositionEvent.h"
#include "synth/DispatchTarget.h"
#include "synth/ParameterDispatch.h"
#include "synth/ParameterTable.h"
#include "synth/PresetSelection.h"
#include "synth/PresetStoreAccess.h"
#include "synth/ProcessLockImpl.h"
#include "synth/ProgramRecord.h"
#include "synth/PublishedPointer.h"
#include "synth/SynthCore.h"
#include "synth/VstInstInterface.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace vrtx
{

/** The synthesizer as an in-process instrument plug-in: owns the sound engine, the current program, the
    parameter dispatch and the note queue, and reaches the preset store and the control maps through its
    store access.

    Threads:
    - Audio thread: processEvents, processReplacing, process, and the parameters that MIDI, the control
      maps and a landing preset drive. The thread that last entered processEvents or a render counts as
      the audio thread.
    - Main thread: the dispatcher's other requests, direct parameter calls, the process lock, the hooks.
    - Set-up (nothing renders): construction, destruction, setSampleRate.

    Every parameter change, program apply and direct program edit runs under one parameter lock, so the
    engine controller's hand-over queue has one writer at a time; the controller carries the changes of other
    threads out on the audio thread at the start of its next block. Other
    threads wait for the lock; the audio thread only tries it. When it is busy, the audio thread keeps its
    parameter values (the latest per id) and a requested program apply for the next block that gets the
    lock, and leaves the control-map values and a ready preset waiting in the store. */
class VorthelV : public platform::AudioEffectX,
                 public VstInstInterface,
                 public ProcessLockImpl,
                 private ParameterDispatch::Owner
{
public:
    static constexpr int32_t kUniqueId = platform::fourCharCode('V', '5', 'V', '2');
    static constexpr int32_t kProgramSlots = 1;
    static constexpr int32_t kDeclaredParameters = ParameterId::kLastDeclared + 1;
    static constexpr int32_t kChannels = 2;
    static constexpr int32_t kVendorVersion = 2540;
    static constexpr const char* kEffectName = "Vorthel-V2";
    static constexpr const char* kVendorName = "Marovex";
    static constexpr float kVu = 0.5f;
    /** How long the sound fades out before a preset change silences it. */
    static constexpr float kChangeFadeSeconds = 0.003f;
    static constexpr int kLongestChangeFade = 1024;

    /** Notes one block can queue (counting those a full engine held back from the block before); the entry
        past them takes what arrives once the queue is full. */
    static constexpr int kMaxQueuedNotes = 127;
    static constexpr int kNoteQueueEntries = kMaxQueuedNotes + 1;
    /** Queue entry of a channel-mode controller: releases every note. */
    static constexpr int kAllNotesOffNote = -1;

    /** Host time request: tempo, musical position, transport playing. */
    static constexpr int32_t kTimeRequest = platform::TimeInfoFlags::tempoValid |
                                            platform::TimeInfoFlags::ppqPositionValid |
                                            platform::TimeInfoFlags::transportPlaying;
    static constexpr double kMinTempo = 1.0;
    static constexpr double kMaxTempo = 350.0;
    /** 1 / 127 for 7-bit MIDI values. */
    static constexpr float kMidiValueScale = 0.007874016f;
    static constexpr float kPitchBendScale = 1.0f / 16384.0f;
    static constexpr int kHighestMidiChannel = 16;
    /** The sustain pedal's value first seen: later values equal to it read as a released pedal. */
    static constexpr float kNoSustainReference = -1.0f;

    /** Controller numbers with a meaning of their own. */
    static constexpr int kBankSelectController = MidiController::kBankSelect;
    static constexpr int kModWheelController = MidiController::kModWheel;
    static constexpr int kBankSelectLsbController = MidiController::kBankSelectLsb;
    static constexpr int kSustainController = MidiController::kSustain;
    static constexpr int kLastPlainController = MidiController::kLastPlain;
    static constexpr int kNrpnOffset = 128;
    /** Parameter numbers are 14 bits on the wire. */
    static constexpr int kHighestNrpnNumber = 16383;
    static constexpr int kControllerType = 1;
    static constexpr int kNrpnType = 2;

    static constexpr int kPitchBendRangeMax = 12;
    /** Answered by checkLoadedProgram: the loaded program is always taken as it is. */
    static constexpr int kLoadedProgramAccepted = 3;

    /** Functions the host panel lends the instrument, each with the context passed back on every call.
        Set and cleared on the main thread at any time (the machine binds them first, the panel takes them
        over); any thread calls them. Function and context are one binding, replaced whole, so a caller never
        pairs one binding's function with another's context. */
    template <typename Function> class Hook
    {
    public:
        void set(Function function, void* context)
        {
            binding.publish(function != nullptr
                                ? std::make_unique<const Binding>(Binding{ function, context })
                                : nullptr);
        }
        void clear() { binding.publish(nullptr); }
        bool isSet() const { return static_cast<bool>(binding.read()); }

        /** Calls the function with the arguments and its context; false when the hook is unset. */
        template <typename... Args> bool call(Args... args) const
        {
            const Binding taken = current();
            if (taken.function == nullptr)
                return false;
            taken.function(args..., taken.context);
            return true;
        }
        /** What the function answers, or the fallback when the hook is unset. */
        template <typename Result, typename... Args> Result callOr(Result fallback, Args... args) const
        {
            const Binding taken = current();
            return taken.function != nullptr ? taken.function(args..., taken.context) : fallback;
        }

    private:
        struct Binding
        {
            Function function = nullptr;
            void* context = nullptr;
        };
        Binding current() const
        {
            const auto reader = binding.read();
            return reader ? *reader : Binding{};
        }

        PublishedPointer<Binding> binding;
    };
    using ValueChangedFunction = void (*)(float value, void* context);
    using ValueFunction = float (*)(void* context);
    using NotifyFunction = void (*)(void* context);

    struct HostHooks
    {
        Hook<ValueChangedFunction> overdriveValueChanged;     ///< 194 set
        Hook<ValueChangedFunction> overdrivePostValueChanged; ///< 195 set
        Hook<ValueFunction> overdriveValue;                   ///< 194 read
        Hook<ValueFunction> overdrivePostValue;               ///< 195 read
        Hook<NotifyFunction> refreshBanksPatches;             ///< preset lists changed
        Hook<NotifyFunction> programDoneChanging;             ///< preset loaded or saved

        void clearAll();
    };

    /** Where the selection stands, each position whole (the program number packs them in 8 bits each). */
    using PresetPositions = orvane::PresetPositions;
    /** Positions kept beyond this are published as this. */
    static constexpr int kLargestPublishedPosition = (1 << 21) - 1;

    /** One MIDI note waiting for its frame in the current block. */
    struct QueuedNote
    {
        int32_t note = 0;
        int32_t velocity = 0;
        int32_t channel = 0;
        int32_t frame = 0;
    };

    /** store: the instrument's preset store (nullptr: an empty one). engine: what the parameters drive
        (nullptr: the instrument's own synth core). */
    VorthelV(platform::HostCallback host, std::unique_ptr<PresetStoreAccess> store,
             std::unique_ptr<DispatchTarget> engine = nullptr);
    ~VorthelV() override;

    // ---- Plug-in entry points ------------------------------------------------------------------------
    void setSampleRate(float rate) override;
    void setBlockSize(int32_t size) override;
    void processReplacing(float** inputs, float** outputs, int32_t frames) override;
    void process(float** inputs, float** outputs, int32_t frames) override;
    int32_t processEvents(platform::EventList* events) override;

    void setParameter(int32_t id, float value) override;
    float getParameter(int32_t id) override;
    void setParameterAutomated(int32_t id, float value) override;
    void getParameterLabel(int32_t id, char* text) override;
    void getParameterDisplay(int32_t id, char* text) override;
    void getParameterName(int32_t id, char* text) override;
    float getVu() override { return kVu; }
    bool beginEdit(int32_t id) override;
    bool endEdit(int32_t id) override;

    void setProgram(int32_t program) override;
    int32_t getProgram() override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    int32_t getChunk(void** data, bool isPreset) override;
    int32_t setChunk(void* data, int32_t byteSize, bool isPreset) override;
    bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
    bool copyProgram(int32_t destination) override;

    bool getOutputProperties(int32_t index, platform::PinProperties* properties) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int32_t getVendorVersion() override { return kVendorVersion; }
    int32_t canDo(char* text) override;
    intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) override;
    bool setViewPosition(int32_t, int32_t) override { return true; }
    int32_t getMidiProgramName(int32_t, void*) override { return -1; }
    int32_t getCurrentMidiProgram(int32_t, void*) override { return -1; }
    int32_t getMidiProgramCategory(int32_t, void*) override { return 0; }
    bool hasMidiProgramsChanged(int32_t) override { return false; }
    bool getMidiKeyName(int32_t, void*) override { return false; }

    // ---- Instrument face -----------------------------------------------------------------------------
    void setIntParameter(int32_t id, int32_t value) override;
    int32_t getIntParameter(int32_t id) override;
    void playNote(int note, int velocity) override;
    const char* getParameterDisplayText(int32_t id) override;
    const char* getParameterFullName(int32_t id) override;
    int selectLearnParameter(int32_t id) override;
    bool isParameterControllable(int32_t id) override;
    bool sizeWindow(int32_t width, int32_t height) override;
    bool getHostVendorString(char* text) override;
    vrtxFileSettings* getFileIO() override;
    int checkLoadedProgram() override { return kLoadedProgramAccepted; }

    // ---- MIDI learn ----------------------------------------------------------------------------------
    void assignController(int type, int number, int id);
    void clearControllerAssignment(int id);
    void setControllerRangeLow(float value);
    float getControllerRangeLow(int id);
    void setControllerRangeHigh(float value);
    float getControllerRangeHigh(int id);
    bool isLearning();

    // ---- Host identity -------------------------------------------------------------------------------
    bool isHostFxpansion();
    bool isHostProTools();
    bool isHostDigitalPerformer();
    bool isHostLogic();
    bool isHostMarovexAudioUnit();
    bool isHostOther() { return false; }
    bool isHostImageLine();

    // ---- Faces of the control front end --------------------------------------------------------------
    /** A complete parameter number from the decoder; a number outside 0 to 16383 is no parameter number
        and is ignored. */
    void handleNRPN(int number, int value);
    /** Registered pitch-bend range in semitones. */
    void setPitchBendRange(int semitones);
    /** A control map's value for a parameter. */
    void forwardParameter(int id, float value);
    /** Controllers 0-127, parameter numbers from 128 on (number + 128). */
    void handleController(int number, int value);

    // ---- Direct calls of the host machine and the preset code ------------------------------------------
    void allNotesOff();
    /** 0 = omni, 1..16 = that channel; a change releases every note. */
    void setMidiChannel(int channel);
    bool presetExists(const char* name, int bank, int subBank);
    bool bankExists(const char* name);
    /** Reads a bank file into a new bank of the store. */
    [[nodiscard]] bool tryImportBank(vrtxCCPFileIO* stream);
    int findBank(const char* name);
    int getNumBanks();
    int getNumSubBanks(int bank) override;
    int getNumPresets(int bank, int subBank) override;
    /** The program name ("bank/sub-bank/preset", TextSize::programName bytes) of any position, where the
        program number reaches only the first 256 of each list; false outside the lists. */
    bool getProgramNameAt(int bank, int subBank, int preset, char* text);
    void loadCurrentPreset() override;
    /** Joins the current names with '/' into the program's path. */
    void updateProgramPath();
    /** Takes the names and the MIDI channel from the program and re-applies it. */
    void applyProgramPath();
    void resetProgramToDefault();

    // ---- State for the preset code and the panels ------------------------------------------------------
    /** The selection as it stood when a preset last landed, was saved, or was found again after the lists
        changed: published by the preset code (publishSelection) just before it calls the
        programDoneChanging or refreshBanksPatches hook. Any thread may read it; the three positions always
        belong together. */
    PresetPositions getPublishedPositions() const;
    /** A preset change requested or read and waiting to land. Any thread. */
    bool isPresetChangePending() { return isChangeOnItsWay(); }
    /** Publishes the current selection's positions; called by the thread that just changed the selection
        (the audio thread when a preset lands, the main thread after a save, a deletion or a list change). */
    void publishSelection();
    ProgramRecord& getCurrentProgram() { return program; }
    PresetSelection& getSelection() { return selection; }
    SynthCore& getSynthCore() { return core; }
    PresetStoreAccess& getPresetStore() { return *presetStore; }
    int getReceiveChannel() const { return dispatch.getReceiveChannel(); }
    double getHostTempo() const { return dispatch.getHostTempo(); }
    bool isProgramChangePending() const { return dispatch.isProgramChangePending(); }
    int getQueuedNoteCount() const { return queueCount; }
    const QueuedNote& getQueuedNote(int index) const { return noteQueue[std::size_t(index)]; }

    /** Holds the parameter lock for the caller's scope: for code on the main thread that edits the
        program or the selection directly. The audio thread meanwhile keeps its changes for later. */
    std::unique_lock<std::recursive_mutex> holdParameters()
    {
        return std::unique_lock<std::recursive_mutex>(parameterMutex);
    }
    /** Parameter changes the audio thread is keeping until it gets the lock (for tests). */
    int getDeferredParameterCount() const { return deferredCount; }

    HostHooks hostHooks;

    /** Whether the caller is the thread that renders (the last one that handed the instrument its events):
        a hook called there must neither allocate nor lock. */
    bool onAudioThread() const
    {
        return audioThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }

private:
    /** How a parameter change the audio thread could not make yet is to be made. */
    enum class Deferred : uint8_t
    {
        None,
        Value,         ///< setParameter
        IntValue,      ///< setIntParameter
        ProgramChange, ///< a MIDI program or bank change: marks the change pending, then sets the value
    };
    struct DeferredChange
    {
        Deferred how = Deferred::None;
        float value = 0.0f;
        int32_t intValue = 0;
    };
    static constexpr int kParameterSlots = ParameterDispatch::kMaxId + 1;

    void markAudioThread() { audioThread.store(std::this_thread::get_id(), std::memory_order_relaxed); }
    /** The parameter lock: waited for on other threads, only tried on the audio thread, which then first
        makes the changes it kept. Owns nothing when the audio thread found it busy. */
    std::unique_lock<std::recursive_mutex> takeParameters();
    void setOrDefer(int id, const DeferredChange& change);
    void applyParameterChange(int id, const DeferredChange& change);
    void deferParameterChange(int id, const DeferredChange& change);
    void applyDeferredParameters();
    void applyProgram();

    void overdriveValueChanged(int id, float value) override;
    float overdriveValue(int id) override;

    void initEngine();
    void initSelection();
    void queueNote(int note, int velocity, int channel, int frame);
    /** False when the engine took no more events before its next block. */
    bool postNote(int note, int velocity);
    /** After a block: the due notes the engine refused move to the front of the queue for the next one. */
    void keepRefusedNotes(int done);
    void handleControllerEvent(int number, int value, int channel, int frame);
    /** A bank or sub-bank position, from controller 0 or 32 or a wide position event. */
    void selectFromController(int id, int64_t position, int count);
    /** A preset position, from a program change or a wide position event: selects it and loads it. */
    void selectPresetAt(int64_t position);
    /** Our own system-exclusive events: a bank, sub-bank or preset position too large for 7 bits. */
    void handleSysExEvent(const platform::SysExEvent& event);
    void takeHostTempo();
    template <bool accumulate> void render(float** outputs, int32_t frames);
    void flushControlValues();
    /** A preset change requested (the process lock) or read and waiting to land. */
    bool isChangeOnItsWay();
    void beginChangeFade();
    /** Renders the next part of the fade into the block; returns the frames written. */
    template <bool accumulate> int renderChangeFade(float* left, float* right, int frames);
    void landWaitingPreset();
    void setFadeLength(float sampleRate);

    std::unique_ptr<PresetStoreAccess> presetStore;
    SynthCore core;
    std::unique_ptr<DispatchTarget> injectedTarget; ///< tests: a recording target instead of the engine
    DispatchTarget* engineTarget = nullptr;
    ProgramRecord program;
    PresetSelection selection;
    ParameterDispatch dispatch;

    std::array<QueuedNote, kNoteQueueEntries> noteQueue{};
    int queueCount = 0;
    int queueReadIndex = 0;

    // Audio thread only: where a preset change stands.
    enum class ChangeStage
    {
        playing,
        fading,
        silent,
    };
    ChangeStage changeStage = ChangeStage::playing;
    int fadePosition = 0;
    int fadeLength = 1;
    /** The queued notes that came before a program change in this block; -1 when none came. */
    int notesBeforeChange = -1;

    std::recursive_mutex parameterMutex;
    std::atomic<std::thread::id> audioThread{};
    // Audio thread only: the changes kept while the lock was busy, in the order of their ids' first change.
    std::array<DeferredChange, kParameterSlots> deferred{};
    std::array<int16_t, kParameterSlots> deferredOrder{};
    int deferredCount = 0;
    bool programApplyDeferred = false;

    /** bank, sub-bank, preset, 21 bits each, least significant first: one word so they are read together. */
    std::atomic<uint64_t> publishedPositions{ 0 };

    std::atomic<int32_t> engineReady{ 0 };
    std::atomic<int32_t> sampleRateChanging{ 0 };
    float sustainReference = kNoSustainReference;
    char textBuffer[ParameterTable::kTextBufferSize] = {};
};

/** The plug-in factory the host machine is given: nothing when the host does not answer its version. */
std::unique_ptr<platform::AudioEffect> createEffectInstance(platform::HostCallback host);

} // namespace vrtx
