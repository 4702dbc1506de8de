/*
 * Connects a plug-in host to the synth core. Host events become queued notes or parameter changes,
 * and render posts the notes at sub-block borders while pulling audio from the core. Parameter
 * changes pass through takeParameters: the audio thread only tries the lock and keeps a change for
 * later when it is busy, while other threads wait. A preset change runs through three stages,
 * playing, fading and silent, and lands during the silence. initEngine must finish before render
 * produces sound, and the destructor closes that gate again before it releases the core.
 */
#include "synth/VorthelV.h"

#include "protocol/PresetPositionEvent.h"
#include "synth/EngineController.h"
#include "synth/ParameterTable.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace vrtx
{

namespace
{
namespace TextSize = platform::TextSize;

constexpr int kNoteOnKind = 3;
constexpr int kNoteOffKind = 4;
constexpr int32_t kOutputPinFlags = platform::PinFlags::isActive | platform::PinFlags::isStereo;
constexpr const char* kOutputLabelFormat = "Vorthel-V2 %1d";
constexpr const char* kParameterLabel = " ";

/** What the instrument tells a host it can do. */
constexpr const char* capabilities[] = { "receiveVstEvents", "receiveVstMidiEvent", "midiProgramNames" };

/** Ids whose edits the host is not told about: the preset selection and two panel-only ids. */
struct QuietEditRange
{
    int first;
    int last;
};
constexpr QuietEditRange quietEditRanges[] = { { ParameterId::kBank, ParameterId::kPreset }, { 5006, 5007 } };

// Both ends of a range are included.
bool isQuietEdit(int id)
{
    for (const QuietEditRange& range : quietEditRanges)
        if (id >= range.first && id <= range.last)
            return true;
    return false;
}

/** Host vendor strings the panels ask about. */
constexpr const char* kFxpansionVendor = "FXpansion Audio";
constexpr const char* kProToolsVendor = "ProTools";
constexpr const char* kDigitalPerformerVendor = "DigitalPerformer";
constexpr const char* kMarovexAudioUnitVendor = "MarovexAudioUnit";
constexpr const char* kImageLineVendor = "Image-Line";
constexpr const char* kLogicProductPrefix = "Logic";

/** MIDI status kinds (high nibble). */
enum : int
{
    kNoteOff = 0x80,
    kNoteOn = 0x90,
    kPolyPressure = 0xA0,
    kController = 0xB0,
    kProgramChange = 0xC0,
    kChannelPressure = 0xD0,
    kPitchBend = 0xE0,
};
constexpr int kDataMask = 0x7F;
constexpr int kPitchBendMask = 0x3FFF;
constexpr float kPi = 3.14159265358979f;
constexpr float kDefaultSampleRate = 44100.0f;

// Cuts the text to size - 1 characters and ends it with a zero. The fixed "%s" keeps percent signs
// in a name from being read as a format.
void copyText(char* destination, const char* source, std::size_t size)
{
    std::snprintf(destination, size, "%s", source);
}

// Inverse of picking entry value * count: entry 3 of 8 is 0.375. The last entry stays below 1, and
// an empty list gives 0.
float position(int index, int count)
{
    return count > 0 ? float(index) / float(count) : 0.0f;
}

/** What a player sends: notes, pressure, the wheels and the sustain pedal. The receive channel picks the
    player's channel; the panel's own traffic (selection, editing, channel modes) is heard on any. */
bool isPerformanceInput(int status, int d1)
{
    // The mask drops the channel, so 0x93 is tested as 0x90.
    switch (status & 0xF0)
    {
    case kNoteOff:
    case kNoteOn:
    case kPolyPressure:
    case kChannelPressure:
    case kPitchBend:
        return true;
    case kController:
        return d1 == VorthelV::kModWheelController || d1 == VorthelV::kSustainController;
    default:
        return false;
    }
}
} // namespace

void VorthelV::HostHooks::clearAll()
{
    overdriveValueChanged.clear();
    overdrivePostValueChanged.clear();
    overdriveValue.clear();
    overdrivePostValue.clear();
    refreshBanksPatches.clear();
    programDoneChanging.clear();
}

// A null store is replaced by an empty one, and without an injected target the core's own
// controller is used. engineTarget is set from injectedTarget and core, not from the moved-from
// argument, so both have to be declared before it in the class.
VorthelV::VorthelV(platform::HostCallback host, std::unique_ptr<PresetStoreAccess> store,
                   std::unique_ptr<DispatchTarget> engine)
    : AudioEffectX(host, kProgramSlots, kDeclaredParameters),
      presetStore(store != nullptr ? std::move(store) : PresetStoreAccess::createEmpty()),
      injectedTarget(std::move(engine)),
      engineTarget(injectedTarget != nullptr ? injectedTarget.get() : core.getController()),
      dispatch(program, selection, *engineTarget, *this)
{
    // The host is asked who it is once at start; the identity queries ask again when they need it.
    char vendor[TextSize::string];
    AudioEffectX::getHostVendorString(vendor);

    presetStore->attach(*this);

    if (hasHost())
    {
        setNumInputs(kChannels);
        setNumOutputs(kChannels);
        setUniqueId(kUniqueId);
        canProcessReplacing();
        programsAreChunks();
        isSynth();
        hasEditor(false);
    }

    initEngine();
    currentProgram = 0;
    program.setParameter(ProgramRecord::kMidiChannelId, 0.0f);
    initSelection();
    hostHooks.clearAll();
}

VorthelV::~VorthelV()
{
    presetStore->detach(*this);
    // A render that starts from here on returns early, so the flag has to be cleared before the
    // core is released.
    engineReady.store(0);
    core.release();
}

void VorthelV::initEngine()
{
    core.init();
    // From here on a render may run at any moment: settings from other threads wait for its next block.
    core.getController()->startHandOver();
    queueCount = 0;
    queueReadIndex = 0;
    noteQueue.fill(QueuedNote{});
    dispatch.setProgramChangePending(false);
    dispatch.setHostTempo(ParameterDispatch::kDefaultTempo);
    setFadeLength(kDefaultSampleRate);
    changeStage = ChangeStage::playing;
    notesBeforeChange = -1;
    // Set last: until then render drops the queued notes and returns without pulling from the
    // core.
    engineReady.store(1);
}

void VorthelV::setFadeLength(float rate)
{
    // A rate that is zero, negative, infinite or not a number gives 0 frames here, which the clamp
    // raises to 1. renderChangeFade divides by this length, so it must not be 0.
    const float frames = std::isfinite(rate) && rate > 0.0f ? rate * kChangeFadeSeconds : 0.0f;
    fadeLength = std::clamp(int(std::lround(frames)), 1, kLongestChangeFade);
}

void VorthelV::initSelection()
{
    // Start on the last bank, the combined one holding every preset.
    selection.bankCount = getNumBanks();
    // With no banks at all the selection stays at 0 instead of -1.
    selection.currentBank = std::max(selection.bankCount - 1, 0);
    selection.currentSubBank = 0;
    selection.currentPreset = 0;
    selection.subBankCount = getNumSubBanks(selection.currentBank);
    selection.presetCount = getNumPresets(selection.currentBank, selection.currentSubBank);
    // Written straight into the program record, not through setParameter, so that setting up the
    // selection does not go through the dispatch as a change.
    program.setParameter(ParameterDispatch::kBankId, position(selection.currentBank, selection.bankCount));
    program.setParameter(ParameterDispatch::kSubBankId,
                         position(selection.currentSubBank, selection.subBankCount));
    program.setParameter(ParameterDispatch::kPresetId,
                         position(selection.currentPreset, selection.presetCount));
    publishSelection();

    // A negative count from the store is taken as 0, so it cannot lower the total.
    int total = 0;
    for (int b = 0; b < selection.bankCount; ++b)
    {
        const int subBanks = getNumSubBanks(b);
        for (int s = 0; s < subBanks; ++s)
            total += std::max(getNumPresets(b, s), 0);
    }
    setProgramCount(total);
}

// ---- Audio ---------------------------------------------------------------------------------------------

void VorthelV::setSampleRate(float rate)
{
    // While this is set render returns at once, without pulling from the core, whose rate and fade
    // length change here.
    sampleRateChanging.store(1);
    AudioEffectX::setSampleRate(rate);
    core.setSampleRate(rate);
    setFadeLength(rate);
    sampleRateChanging.store(0);
}

void VorthelV::setBlockSize(int32_t size)
{
    AudioEffectX::setBlockSize(size);
}

void VorthelV::processReplacing(float**, float** outputs, int32_t frames)
{
    render<false>(outputs, frames);
}

void VorthelV::process(float**, float** outputs, int32_t frames)
{
    render<true>(outputs, frames);
}

// Each pass of the loop handles a preset change, takes waiting parameters, posts the notes that
// are due and pulls what the core hands out, which may be less than asked. done is the number of
// frames finished. Notes therefore start at the border after their frame: with 32 frames per pull,
// a note at frame 40 is posted when done is 64. With accumulate the sound is added to the host's
// buffers, otherwise it replaces them.
template <bool accumulate> void VorthelV::render(float** outputs, int32_t frames)
{
    markAudioThread();
    if (sampleRateChanging.load() != 0)
        return;
    if (engineReady.load() == 0 || outputs == nullptr || outputs[0] == nullptr || outputs[1] == nullptr)
    {
        // Notes that arrive while nothing can play are dropped, so they do not all sound at once
        // later.
        queueCount = 0;
        return;
    }
    // Decaying feedback can reach denormal numbers, which many processors handle far more slowly;
    // they are flushed to zero until this returns.
    juce::ScopedNoDenormals noDenormals;
    float* left = outputs[0];
    float* right = outputs[1];

    ProcessLockImpl::CallbackScope lockScope(*this);

    // Notes go to the engine at the sub-block where their frame falls.
    queueReadIndex = 0;
    int done = 0;
    bool tempoTaken = false;
    for (;;)
    {
        // A preset change fades the sound out, then keeps the instrument silent and reset until the new
        // preset is in place; it lands at the first sub-block after its read, and the notes played after
        // the change wait for it.
        if (changeStage == ChangeStage::playing && isChangeOnItsWay())
            beginChangeFade();
        if (changeStage == ChangeStage::fading)
        {
            // The fade can be longer than the host's block. fadePosition then carries it into the
            // next call.
            if (done >= frames)
                break;
            done += renderChangeFade<accumulate>(left + done, right + done, frames - done);
            continue;
        }
        if (changeStage == ChangeStage::silent)
        {
            // On the audio thread the lock is only tried. If another thread holds it the output
            // stays silent, and the next sub-block tries again.
            if (isChangeOnItsWay())
            {
                const std::unique_lock<std::recursive_mutex> parameters = takeParameters();
                if (parameters.owns_lock())
                    landWaitingPreset();
            }
            // Asked again, because the landing above may have ended the wait or may not have taken
            // place.
            if (isChangeOnItsWay())
            {
                if (done >= frames)
                    break;
                // Silence is written in short pieces so that the new preset can land in the middle
                // of a host block.
                const int silent = std::min(frames - done, SynthCore::kBlockFrames);
                // When adding to the host's buffers, silence means leaving them as they are.
                if constexpr (!accumulate)
                {
                    std::fill(left + done, left + done + silent, 0.0f);
                    std::fill(right + done, right + done + silent, 0.0f);
                }
                done += silent;
                continue;
            }
            // The same pass goes on below, so notes that waited for the new preset are posted
            // before its first frame is pulled.
            changeStage = ChangeStage::playing;
        }

        {
            // A busy parameter side keeps the tempo and the control-map values waiting.
            const std::unique_lock<std::recursive_mutex> parameters = takeParameters();
            if (parameters.owns_lock())
            {
                // The host is asked once per call however many sub-blocks there are. The flag is
                // set only under the lock, so a busy first sub-block leaves the question to a
                // later one.
                if (!std::exchange(tempoTaken, true))
                    takeHostTempo();
                flushControlValues();
            }
        }
        // postNote comes last in the condition and returns false when the engine takes no more.
        // The index then stays on that note, which is tried again at the next sub-block, and the
        // notes behind it keep their order.
        while (queueReadIndex < queueCount && noteQueue[std::size_t(queueReadIndex)].frame <= done &&
               postNote(noteQueue[std::size_t(queueReadIndex)].note,
                        noteQueue[std::size_t(queueReadIndex)].velocity))
            ++queueReadIndex;

        // Once done equals frames, one more pass posts the notes due by the end of the block and
        // asks for 0 frames; the check on produced then leaves the loop.
        int produced = frames - done;
        int more = 0;
        if constexpr (accumulate)
            core.pullAccumulating(left + done, right + done, &produced, &more);
        else
            core.pullReplacing(left + done, right + done, &produced, &more);
        if (produced <= 0)
            break;
        done += produced;
    }
    // The mark is an index into this block's queue and would point at the wrong notes in the next
    // one.
    notesBeforeChange = -1;
    keepRefusedNotes(done);
}

bool VorthelV::isChangeOnItsWay()
{
    // Either condition is enough: a process lock that is held, or a preset that has been read and
    // waits to land.
    return lockCount.load() != 0 || presetStore->hasPresetWaiting();
}

void VorthelV::beginChangeFade()
{
    // Nothing audible needs no fade: the change goes straight to its silence.
    changeStage = ChangeStage::fading;
    // Starting at fadeLength leaves no frames to fade, so the next renderChangeFade call goes
    // directly to the silent stage.
    fadePosition = core.isOutputSilent() ? fadeLength : 0;
    // Notes that came before the change in this block belong to the sound being replaced; the ones after it
    // wait for the new preset.
    if (notesBeforeChange > queueReadIndex)
    {
        // Notes already posted lie before queueReadIndex and stay. With five queued, one posted
        // and the change after the third, two are dropped, the last two move to index 1 and the
        // count becomes 3. A mark of -1, when no event in the block asked for the change, drops
        // nothing.
        const int dropped = std::min(notesBeforeChange, queueCount) - queueReadIndex;
        std::copy(noteQueue.begin() + queueReadIndex + dropped, noteQueue.begin() + queueCount,
                  noteQueue.begin() + queueReadIndex);
        queueCount -= dropped;
    }
    notesBeforeChange = -1;
}

// Renders one piece of the fade and returns its length, which may be 0. The position is kept in
// fadePosition, so a fade can span several pieces and host blocks. The piece that reaches the end
// also resets the engine and moves to the silent stage.
template <bool accumulate> int VorthelV::renderChangeFade(float* left, float* right, int frames)
{
    // Pulled into a scratch block so that adding to the host's buffer also fades.
    float scratchLeft[SynthCore::kBlockFrames];
    float scratchRight[SynthCore::kBlockFrames];
    // Limited by the room in the host's block, by what is left of the fade and by the size of the
    // scratch arrays.
    int produced = std::min({ frames, fadeLength - fadePosition, SynthCore::kBlockFrames });
    int more = 0;
    if (produced > 0)
        core.pullReplacing(scratchLeft, scratchRight, &produced, &more);
    if (produced > 0)
    {
        for (int i = 0; i < produced; ++i)
        {
            // Raised cosine from 1 down to 0 at the fade's last frame.
            const float gain = 0.5f + 0.5f * std::cos(kPi * float(fadePosition + i + 1) / float(fadeLength));
            // In a fade of 100 frames, the 50th has a gain of 0.5 and the 100th a gain of 0.
            const float l = scratchLeft[i] * gain;
            const float r = scratchRight[i] * gain;
            if constexpr (accumulate)
            {
                left[i] += l;
                right[i] += r;
            }
            else
            {
                left[i] = l;
                right[i] = r;
            }
        }
        fadePosition += produced;
    }
    else
    {
        produced = 0;
        // Ends the fade at once. Otherwise render would keep calling with the same position and
        // never move on.
        fadePosition = fadeLength; // nothing left to fade
    }
    if (fadePosition >= fadeLength)
    {
        // Nothing of the old sound may follow the silence: not its notes, its queued output or its echoes.
        changeStage = ChangeStage::silent;
        core.silenceVoices();
        core.reset();
    }
    return produced;
}

void VorthelV::landWaitingPreset()
{
    presetStore->landWaitingPreset(*this);
}

void VorthelV::keepRefusedNotes(int done)
{
    // Notes that were due but found the engine full go first in the next block, in their order; notes
    // beyond the block's end are dropped as before.
    int kept = 0;
    for (int i = queueReadIndex; i < queueCount; ++i)
    {
        // Taken as a copy because the list is compacted in place: kept never runs ahead of i, but
        // the two can be equal.
        QueuedNote entry = noteQueue[std::size_t(i)];
        if (entry.frame > done)
            continue;
        // For example, a refused note at frame 10 becomes frame 0 of the next block, ahead of the
        // notes that arrive for it.
        entry.frame = 0;
        noteQueue[std::size_t(kept++)] = entry;
    }
    queueCount = kept;
    queueReadIndex = 0;
}

void VorthelV::takeHostTempo()
{
    const platform::TimeInfo* time = getTimeInfo(kTimeRequest);
    // Without a usable tempo from the host the last one stays in force.
    if (time == nullptr || (time->flags & platform::TimeInfoFlags::tempoValid) == 0 ||
        !std::isfinite(time->tempo))
        return;
    // Limited before it is compared, so a host that stays outside the range does not set off the
    // updates below on every call.
    const double bpm = std::clamp(time->tempo, kMinTempo, kMaxTempo);
    if (bpm == dispatch.getHostTempo())
        return;
    dispatch.setHostTempo(bpm);
    // Sending the same values again makes the dispatch work them out with the new tempo, so
    // setHostTempo has to come first.
    for (int id : ParameterDispatch::kTempoDependentIds)
        setParameter(id, program.getParameter(id));
}

void VorthelV::flushControlValues()
{
    presetStore->flushPendingValues(*this);
}

// ---- MIDI intake ---------------------------------------------------------------------------------------

int32_t VorthelV::processEvents(platform::EventList* events)
{
    // Parameter changes made below then only try the lock instead of making the audio thread wait.
    markAudioThread();
    if (events == nullptr || events->events == nullptr)
        return 1;
    for (int32_t i = 0; i < events->count; ++i)
    {
        if (const platform::SysExEvent* sysEx = platform::asSysExEvent(events->events[i]))
        {
            handleSysExEvent(*sysEx);
            continue;
        }
        const platform::MidiEvent* event = platform::asMidiEvent(events->events[i]);
        if (event == nullptr)
            continue;
        const int status = event->midiData[0];
        const int d1 = event->midiData[1];
        const int d2 = event->midiData[2];
        const int frame = event->header.deltaFrames;
        const int channel = status & 0x0F;

        const int receive = dispatch.getReceiveChannel();
        // Channels are 0-15 in the status byte and 1-16 in the setting. With receive channel 3, a
        // note-on 0x92 passes and 0x93 is skipped, while a program change 0xC3 still gets through.
        // A setting outside 1-16 lets all channels in.
        if (receive >= 1 && receive <= kHighestMidiChannel && channel + 1 != receive &&
            isPerformanceInput(status, d1))
            continue;

        switch (status & 0xF0)
        {
        case kNoteOff:
            queueNote(d1 & kDataMask, 0, channel, frame);
            break;
        // A note-on with velocity 0 needs no special case: postNote sends velocity 0 as a
        // note-off, as MIDI defines it.
        case kNoteOn:
            queueNote(d1 & kDataMask, d2 & kDataMask, channel, frame);
            break;
        case kController:
            handleControllerEvent(d1, d2, channel, frame);
            break;
        case kProgramChange:
            // Remembers how many notes came before the change, so that beginChangeFade can drop
            // those and keep the later ones for the new preset. It has to be set before the
            // selection.
            notesBeforeChange = queueCount;
            selectPresetAt(d1);
            break;
        case kChannelPressure:
            setParameter(ParameterDispatch::kPressureId, float(d1) * kMidiValueScale);
            break;
        // The pressure is in the second data byte, since the first holds the key. It drives the
        // same parameter as channel pressure, so the last message of either kind counts for all
        // notes.
        case kPolyPressure:
            setParameter(ParameterDispatch::kPressureId, float(d2) * kMidiValueScale);
            break;
        case kPitchBend:
            // The second data byte holds the upper seven bits and the first the lower seven: 64
            // and 0 give 8192, the centre of the 14-bit range.
            setParameter(ParameterDispatch::kPitchBendId,
                         float(((d2 << 7) & kPitchBendMask) | (d1 & kDataMask)) * kPitchBendScale);
            break;
        default:
            break;
        }
    }
    return 1;
}

void VorthelV::selectPresetAt(int64_t position)
{
    // An empty preset list has no position to pick: the selection goes to 0.
    const int count = selection.presetCount;
    DeferredChange change{ Deferred::ProgramChange };
    // A position past the end picks the last preset: with 10 presets, position 12 becomes 9/10.
    // The limit is applied in 64 bits, before anything is narrowed.
    change.value = count > 0 ? float(std::min<int64_t>(position, count - 1)) / float(count) : 0.0f;
    setOrDefer(ParameterDispatch::kPresetId, change);
}

void VorthelV::handleSysExEvent(const platform::SysExEvent& event)
{
    using orvane::PresetPositionEvent;
    PresetPositionEvent::Decoded decoded;
    // Any other system-exclusive message is ignored.
    if (!PresetPositionEvent::read(event.sysexDump, event.dumpBytes, decoded))
        return;
    // Taken as controller 0, controller 32 or a program change would be, with the whole position.
    switch (decoded.which)
    {
    case PresetPositionEvent::Which::bank:
        selectFromController(ParameterDispatch::kBankId, decoded.position, selection.bankCount);
        break;
    case PresetPositionEvent::Which::subBank:
        selectFromController(ParameterDispatch::kSubBankId, decoded.position, selection.subBankCount);
        break;
    case PresetPositionEvent::Which::preset:
        // Same mark as for a program change, so that earlier notes go with the old preset.
        notesBeforeChange = queueCount;
        selectPresetAt(decoded.position);
        break;
    }
}

void VorthelV::queueNote(int note, int velocity, int channel, int frame)
{
    // Past the cap every note lands on the spare last entry, which is never played.
    noteQueue[std::size_t(queueCount)] = QueuedNote{ note, velocity, channel, frame };
    // The count stops at kMaxQueuedNotes, so the array needs one entry more than that. The loops
    // stop below the count and do not read the spare one.
    queueCount = std::min(queueCount + 1, kMaxQueuedNotes);
}

void VorthelV::handleControllerEvent(int number, int value, int channel, int frame)
{
    // The store sees every controller first, since an NRPN arrives spread over several messages;
    // what it consumes has no further effect here.
    const bool consumed = presetStore->handleNrpnController(number, value);
    if (consumed)
        return;

    if (number > kLastPlainController)
    {
        // Sent through the note queue, not directly, so that it takes its turn among the notes
        // around it. Velocity 0 makes postNote send it as a note-off.
        queueNote(kAllNotesOffNote, 0, channel, frame);
        return;
    }
    if (number == kSustainController)
    {
        // Pedals differ in polarity: whatever the first message says is "up".
        const float r = float(value) * kMidiValueScale;
        // If the first message is 0, then 0 gives 1.0 and a later 127 gives 0.0; if the first is
        // 127 it is the other way round. The exact comparison works because equal bytes give equal
        // floats.
        if (sustainReference == kNoSustainReference)
            sustainReference = r;
        setParameter(ParameterDispatch::kFootExpressionId, r == sustainReference ? 1.0f : 0.0f);
    }
    else if (number == kModWheelController)
    {
        setParameter(ParameterDispatch::kModWheelId, float(value) * kMidiValueScale);
    }
    // The modulation wheel goes on as well, so it can also be learned and mapped. The pedal is
    // turned away in there.
    handleController(number, value);
}

void VorthelV::handleController(int number, int value)
{
    if (number == kBankSelectController)
    {
        selectFromController(ParameterDispatch::kBankId, value, selection.bankCount);
        return;
    }
    if (number == kBankSelectLsbController)
    {
        selectFromController(ParameterDispatch::kSubBankId, value, selection.subBankCount);
        return;
    }
    if (number == kSustainController)
        return;

    const float v = float(value) * kMidiValueScale;
    // handleNRPN adds kNrpnOffset to its numbers, so one number range carries both kinds and this
    // test tells them apart.
    const int type = number < kNrpnOffset ? kControllerType : kNrpnType;
    // Learning comes first; the same message then goes to the mapping as usual.
    if (presetStore->isLearning())
        presetStore->learnController(type, number, v);
    presetStore->handleController(type, number, v);
}

void VorthelV::selectFromController(int id, int64_t position, int count)
{
    // Without entries there is nothing to divide by: such a list has only position 0.
    const float requested = count > 0 ? float(position) / float(count) : 0.0f;
    // Repeating a selection does nothing, so a controller that resends its bank does not start
    // another change.
    if (requested == getParameter(id))
        return;
    const float last = count > 0 ? float(count - 1) / float(count) : 0.0f;
    DeferredChange change{ Deferred::ProgramChange };
    // With 4 entries, position 6 would be 1.5 and becomes 3/4, the last entry.
    change.value = position >= count ? last : requested;
    setOrDefer(id, change);
}

// ---- Parameters ----------------------------------------------------------------------------------------

void VorthelV::setParameter(int32_t id, float value)
{
    DeferredChange change{ Deferred::Value };
    change.value = value;
    setOrDefer(id, change);
}

// The audio thread must not wait, so it only tries the lock; any other thread waits and always
// gets it. Callers therefore have to check owns_lock. When the audio thread succeeds, the changes
// it kept earlier are made first, so they cannot overwrite the newer one the caller is about to
// make. The mutex is recursive because many of these calls nest.
std::unique_lock<std::recursive_mutex> VorthelV::takeParameters()
{
    if (!onAudioThread())
        return std::unique_lock<std::recursive_mutex>(parameterMutex);
    std::unique_lock<std::recursive_mutex> lock(parameterMutex, std::try_to_lock);
    if (lock.owns_lock())
        applyDeferredParameters();
    return lock;
}

void VorthelV::setOrDefer(int id, const DeferredChange& change)
{
    const std::unique_lock<std::recursive_mutex> parameters = takeParameters();
    if (parameters.owns_lock())
        applyParameterChange(id, change);
    else
        deferParameterChange(id, change);
}

// To be called with the parameter lock held.
void VorthelV::applyParameterChange(int id, const DeferredChange& change)
{
    switch (change.how)
    {
    case Deferred::Value:
        dispatch.setParameter(id, change.value);
        break;
    case Deferred::IntValue:
        dispatch.setIntParameter(id, change.intValue);
        break;
    case Deferred::ProgramChange:
        // Raised first, so that it is already set while the dispatch handles the selection.
        dispatch.setProgramChangePending(true);
        dispatch.setParameter(id, change.value);
        break;
    // Reached when a nested applyDeferredParameters has already emptied a slot that the order list
    // still names.
    case Deferred::None:
        break;
    }
}

// Runs on the audio thread alone, since only there can takeParameters come back without the lock.
// Each id has one slot: changes to 7, 3 and 7 again are kept as 7, 3 with the last value for 7.
void VorthelV::deferParameterChange(int id, const DeferredChange& change)
{
    // Ids without a place change nothing, now or later.
    if (id < 0 || id >= kParameterSlots)
        return;
    DeferredChange& slot = deferred[std::size_t(id)];
    // An id enters the order list only while its slot is empty, so the list cannot outgrow the
    // number of slots.
    if (slot.how == Deferred::None)
        deferredOrder[std::size_t(deferredCount++)] = int16_t(id);
    slot = change;
}

void VorthelV::applyDeferredParameters()
{
    // Each slot is emptied before its change is made, so a change made meanwhile is never taken for a kept
    // one, and a nested call finds only what is still waiting.
    for (int i = 0; i < deferredCount; ++i)
    {
        DeferredChange& slot = deferred[std::size_t(deferredOrder[std::size_t(i)])];
        const DeferredChange change = std::exchange(slot, DeferredChange{});
        applyParameterChange(deferredOrder[std::size_t(i)], change);
    }
    // A nested call has also made the remaining changes by the time it sets this to 0, and that
    // ends the loop of the outer call.
    deferredCount = 0;
    // After the values, so that the program is applied with them. The flag is cleared first,
    // because applyProgram takes the lock again and would otherwise start itself over.
    if (std::exchange(programApplyDeferred, false))
        applyProgram();
}

float VorthelV::getParameter(int32_t id)
{
    return dispatch.getParameter(id);
}

void VorthelV::setParameterAutomated(int32_t id, float value)
{
    AudioEffectX::setParameterAutomated(id, value);
}

void VorthelV::setIntParameter(int32_t id, int32_t value)
{
    DeferredChange change{ Deferred::IntValue };
    change.intValue = value;
    setOrDefer(id, change);
}

int32_t VorthelV::getIntParameter(int32_t id)
{
    return dispatch.getIntParameter(id);
}

void VorthelV::getParameterLabel(int32_t, char* text)
{
    copyText(text, kParameterLabel, TextSize::parameterText);
}

void VorthelV::getParameterDisplay(int32_t, char* text)
{
    // Display texts come from getParameterDisplayText; hosts see none.
    text[0] = '\0';
}

void VorthelV::getParameterName(int32_t id, char* text)
{
    ParameterTable::formatShortName(id, text, TextSize::parameterText);
}

bool VorthelV::beginEdit(int32_t id)
{
    // For quiet ids the edit counts as successful without the host hearing of it.
    return isQuietEdit(id) ? true : AudioEffectX::beginEdit(id);
}

bool VorthelV::endEdit(int32_t id)
{
    return isQuietEdit(id) ? true : AudioEffectX::endEdit(id);
}

// The text lives in textBuffer, shared with getParameterFullName: the pointer is good until either
// is called again, so keep a copy if both texts are needed.
const char* VorthelV::getParameterDisplayText(int32_t id)
{
    ParameterTable::formatDisplayText(id, program, textBuffer, sizeof(textBuffer));
    return textBuffer;
}

const char* VorthelV::getParameterFullName(int32_t id)
{
    copyText(textBuffer, ParameterTable::fullName(id), sizeof(textBuffer));
    return textBuffer;
}

bool VorthelV::isParameterControllable(int32_t id)
{
    return ParameterTable::isControllable(id);
}

void VorthelV::playNote(int note, int velocity)
{
    // The answer is dropped: unlike a queued note, one the engine refuses here is not tried again.
    postNote(note, velocity);
}

bool VorthelV::postNote(int note, int velocity)
{
    // Returns false when the engine does not take the event, which tells render to keep the note.
    // Velocity 0 or less is a note-off.
    if (velocity > 0)
        return engineTarget->postNoteEvent(kNoteOnKind, note, velocity);
    return engineTarget->postNoteEvent(kNoteOffKind, note, 0);
}

void VorthelV::overdriveValueChanged(int id, float value)
{
    // Any id other than kDriveId ends up at the post hook.
    Hook<ValueChangedFunction>& hook = id == ParameterDispatch::kDriveId
                                           ? hostHooks.overdriveValueChanged
                                           : hostHooks.overdrivePostValueChanged;
    hook.call(value);
}

float VorthelV::overdriveValue(int id)
{
    Hook<ValueFunction>& hook =
        id == ParameterDispatch::kDriveId ? hostHooks.overdriveValue : hostHooks.overdrivePostValue;
    return hook.callOr(0.0f);
}

// ---- Programs ------------------------------------------------------------------------------------------

void VorthelV::setProgram(int32_t)
{
    // If the audio thread finds the lock busy, the request is remembered and carried out after the
    // kept parameter changes.
    const std::unique_lock<std::recursive_mutex> parameters = takeParameters();
    if (parameters.owns_lock())
        applyProgram();
    else
        programApplyDeferred = true;
}

void VorthelV::applyProgram()
{
    // One program slot: whatever number the host asks for, slot 0 is re-applied.
    currentProgram = 0;
    // Stays set for the whole run, so that the dispatch can tell these repeated values from single
    // edits.
    dispatch.setProgramApplying(true);
    for (int id = 0; id < ProgramRecord::kFirstSelectorId; ++id)
        setParameterAutomated(id, getParameter(id));
    // These ids are read as integers and passed on as whole numbers; the last id is included.
    for (int id = ProgramRecord::kFirstSelectorId; id <= ProgramRecord::kLastSelectorId; ++id)
        setParameterAutomated(id, float(getIntParameter(id)));
    dispatch.setProgramApplying(false);
}

// The three positions share one atomic word, so a reader on another thread gets a set that belongs
// together, not a new bank with an old preset. The acquire pairs with the release in
// publishSelection.
VorthelV::PresetPositions VorthelV::getPublishedPositions() const
{
    const uint64_t word = publishedPositions.load(std::memory_order_acquire);
    const auto field = [word](int index)
    { return int((word >> (21 * index)) & uint64_t(kLargestPublishedPosition)); };
    return PresetPositions{ field(0), field(1), field(2) };
}

void VorthelV::publishSelection()
{
    // Each position takes 21 bits: bank 2, sub-bank 1, preset 5 become 2 + (1 << 21) + (5 << 42).
    // The clamp keeps a large or negative position from spilling into its neighbours.
    const auto field = [](int position, int index)
    { return uint64_t(std::clamp(position, 0, kLargestPublishedPosition)) << (21 * index); };
    publishedPositions.store(field(selection.currentBank, 0) | field(selection.currentSubBank, 1) |
                                 field(selection.currentPreset, 2),
                             std::memory_order_release);
}

int32_t VorthelV::getProgram()
{
    return ProgramRecord::packProgramNumber(selection.currentBank, selection.currentSubBank,
                                            selection.currentPreset);
}

void VorthelV::setProgramName(char* name)
{
    // If the audio thread finds the lock busy, the name stays as it was.
    const std::unique_lock<std::recursive_mutex> parameters = takeParameters();
    if (parameters.owns_lock())
        program.setProgramName(name);
}

void VorthelV::getProgramName(char* name)
{
    program.getProgramName(name, TextSize::programName);
}

int32_t VorthelV::getChunk(void** data, bool)
{
    // The current map is written into the record first so that it is saved with the program; a
    // negative id leaves the stored one. The host receives a pointer to the live record, not a
    // copy, so the memory stays with this object.
    const int mapId = presetStore->getCurrentMapId();
    const std::unique_lock<std::recursive_mutex> parameters = takeParameters();
    if (mapId >= 0 && parameters.owns_lock())
        program.setControlMapIndex(mapId);
    *data = program.data();
    return int32_t(ProgramRecord::kSize);
}

int32_t VorthelV::setChunk(void* data, int32_t byteSize, bool)
{
    // A short chunk would leave part of the program from the default and part from memory beyond it.
    if (data == nullptr || byteSize < 0 || !ProgramRecord::acceptsChunkSize(std::size_t(byteSize)))
        return 0;
    {
        const std::unique_lock<std::recursive_mutex> parameters = takeParameters();
        if (!parameters.owns_lock())
            return 0;
        // The order matters: the defaults go in first, so that whatever the chunk does not set has
        // a known value, and the program is applied only once the record is complete.
        core.reset();
        resetProgramToDefault();
        if (!program.loadChunk(data, std::size_t(byteSize)))
            return 0; // the size was checked above: not reached
        applyProgramPath();
    }
    // Done after the inner scope, so this function no longer holds the parameter lock while the
    // store works. The index is 0 from the reset unless the chunk brought another.
    presetStore->selectMap(program.getControlMapIndex());
    return 0;
}

bool VorthelV::getProgramNameIndexed(int32_t, int32_t index, char* text)
{
    // index packs all three positions, in the form getProgram returns.
    const ProgramRecord::Selection place = ProgramRecord::unpackProgramNumber(index);
    return getProgramNameAt(place.bank, place.subBank, place.preset, text);
}

bool VorthelV::getProgramNameAt(int bank, int subBank, int preset, char* text)
{
    if (bank < 0 || subBank < 0 || preset < 0)
        return false;
    // Tested from left to right, so the store is not asked about the contents of a bank or
    // sub-bank that does not exist.
    if (bank >= getNumBanks() || subBank >= getNumSubBanks(bank) || preset >= getNumPresets(bank, subBank))
        return false;
    return presetStore->getProgramName(bank, subBank, preset, text, TextSize::programName);
}

bool VorthelV::copyProgram(int32_t destination)
{
    // The only slot is the current program itself.
    return destination == 0;
}

intptr_t VorthelV::vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt)
{
    const std::unique_lock<std::recursive_mutex> parameters = takeParameters();
    if (!parameters.owns_lock())
        return 0;
    const ProgramRecord::ExchangeResult result = program.exchange(index, value, ptr, opt);
    // An exchange can replace the whole record. The names and the engine must then follow it, as
    // after setChunk.
    if (result.recordReplaced)
        applyProgramPath();
    return result.answer;
}

void VorthelV::updateProgramPath()
{
    const std::unique_lock<std::recursive_mutex> parameters = takeParameters();
    if (!parameters.owns_lock())
        return;
    // The opposite direction of applyProgramPath: the names of the selection go into the record.
    program.setPath(selection.currentBankName, selection.currentSubBankName, selection.currentPresetName);
}

void VorthelV::applyProgramPath()
{
    // setChunk already holds this lock when it calls here, and setProgram below takes it once
    // more; the recursive mutex allows both.
    const std::unique_lock<std::recursive_mutex> parameters = takeParameters();
    if (!parameters.owns_lock())
        return;
    const ProgramRecord::PathNames names = program.splitPath();
    copyText(selection.currentBankName, names.bank, PresetSelection::kNameSize);
    copyText(selection.currentSubBankName, names.subBank, PresetSelection::kNameSize);
    copyText(selection.currentPresetName, names.preset, PresetSelection::kNameSize);
    // The target names are set along with the current ones, so both describe the program just
    // loaded.
    copyText(selection.targetBankName, names.bank, PresetSelection::kNameSize);
    copyText(selection.targetSubBankName, names.subBank, PresetSelection::kNameSize);
    copyText(selection.targetPresetName, names.preset, PresetSelection::kNameSize);
    setProgram(0);
    dispatch.setReceiveChannel(program.takeMidiChannel());
}

void VorthelV::resetProgramToDefault()
{
    const std::unique_lock<std::recursive_mutex> parameters = takeParameters();
    if (!parameters.owns_lock())
        return;
    program.initDefaults();
    program.setControlMapIndex(0);
}

// ---- Identity ------------------------------------------------------------------------------------------

bool VorthelV::getOutputProperties(int32_t index, platform::PinProperties* properties)
{
    if (index < 0 || index >= kChannels)
        return false;
    // The label counts from 1: index 0 is "Vorthel-V2 1".
    std::snprintf(properties->label, sizeof(properties->label), kOutputLabelFormat, int(index + 1));
    properties->flags = kOutputPinFlags;
    return true;
}

bool VorthelV::getEffectName(char* name)
{
    copyText(name, kEffectName, TextSize::string);
    return true;
}

bool VorthelV::getVendorString(char* text)
{
    copyText(text, kVendorName, TextSize::string);
    return true;
}

bool VorthelV::getProductString(char* text)
{
    copyText(text, kEffectName, TextSize::string);
    return true;
}

int32_t VorthelV::canDo(char* text)
{
    // Answers 1 for a listed ability and -1 for anything else, null included. The match is exact,
    // including case.
    if (text == nullptr)
        return -1;
    for (const char* capability : capabilities)
        if (std::strcmp(text, capability) == 0)
            return 1;
    return -1;
}

bool VorthelV::sizeWindow(int32_t width, int32_t height)
{
    return AudioEffectX::sizeWindow(width, height);
}

bool VorthelV::getHostVendorString(char* text)
{
    return AudioEffectX::getHostVendorString(text);
}

vrtxFileSettings* VorthelV::getFileIO()
{
    return presetStore->getFileSettings();
}

namespace
{
// Asks the host anew on each call and wants the whole string to match, including case.
bool hostVendorIs(VorthelV& plugin, const char* vendor)
{
    char text[TextSize::string];
    plugin.getHostVendorString(text);
    return std::strcmp(text, vendor) == 0;
}
} // namespace

bool VorthelV::isHostFxpansion()
{
    return hostVendorIs(*this, kFxpansionVendor);
}

bool VorthelV::isHostProTools()
{
    return hostVendorIs(*this, kProToolsVendor);
}

bool VorthelV::isHostDigitalPerformer()
{
    return hostVendorIs(*this, kDigitalPerformerVendor);
}

bool VorthelV::isHostMarovexAudioUnit()
{
    return hostVendorIs(*this, kMarovexAudioUnitVendor);
}

bool VorthelV::isHostImageLine()
{
    return hostVendorIs(*this, kImageLineVendor);
}

bool VorthelV::isHostLogic()
{
    char text[TextSize::string];
    getHostProductString(text);
    // A host that gives no product name also counts as Logic. Otherwise the prefix is enough, so
    // "Logic Pro" matches.
    return text[0] == '\0' || std::strncmp(text, kLogicProductPrefix, std::strlen(kLogicProductPrefix)) == 0;
}

// ---- MIDI learn ----------------------------------------------------------------------------------------

int VorthelV::selectLearnParameter(int32_t id)
{
    return presetStore->selectParameter(id);
}

void VorthelV::assignController(int type, int number, int id)
{
    presetStore->assign(type, number, id);
}

void VorthelV::clearControllerAssignment(int id)
{
    presetStore->clearAssignment(id);
}

void VorthelV::setControllerRangeLow(float value)
{
    presetStore->setRangeLow(value);
}

float VorthelV::getControllerRangeLow(int id)
{
    return presetStore->getRangeLow(id);
}

void VorthelV::setControllerRangeHigh(float value)
{
    presetStore->setRangeHigh(value);
}

float VorthelV::getControllerRangeHigh(int id)
{
    return presetStore->getRangeHigh(id);
}

bool VorthelV::isLearning()
{
    return presetStore->isLearning();
}

// ---- Control front end faces ---------------------------------------------------------------------------

void VorthelV::handleNRPN(int number, int value)
{
    // Also keeps number + kNrpnOffset from overflowing, and a negative number from posing as a controller.
    if (number < 0 || number > kHighestNrpnNumber)
        return;
    // The offset makes handleController treat the number as an NRPN instead of a plain controller
    // of the same number.
    handleController(number + kNrpnOffset, value);
}

void VorthelV::setPitchBendRange(int semitones)
{
    // Maps 1 to kPitchBendRangeMax semitones evenly onto 0 to 1; values outside are taken as the
    // nearest end.
    const int n = std::min(semitones, kPitchBendRangeMax);
    setParameter(ParameterDispatch::kPitchBendRangeId,
                 n < 1 ? 0.0f : float(n - 1) / float(kPitchBendRangeMax - 1));
}

void VorthelV::forwardParameter(int id, float value)
{
    setParameter(id, value);
}

// ---- Direct calls --------------------------------------------------------------------------------------

void VorthelV::allNotesOff()
{
    // Goes straight to the engine, past the note queue.
    engineTarget->allNotesOff();
}

void VorthelV::setMidiChannel(int channel)
{
    const std::unique_lock<std::recursive_mutex> parameters = takeParameters();
    if (!parameters.owns_lock())
        return;
    // Setting the same channel again must not cut off sounding notes.
    if (channel == dispatch.getReceiveChannel())
        return;
    // Before the change: note-offs for held notes still arrive on the old channel, which
    // processEvents will skip from then on, and the notes would hang.
    allNotesOff();
    program.setParameter(ProgramRecord::kMidiChannelId, float(channel));
    dispatch.setReceiveChannel(channel);
}

bool VorthelV::presetExists(const char* name, int bank, int subBank)
{
    return presetStore->presetExists(name, bank, subBank);
}

bool VorthelV::bankExists(const char* name)
{
    return presetStore->indexOfBank(name) != -1;
}

bool VorthelV::tryImportBank(vrtxCCPFileIO* stream)
{
    return presetStore->importBank(stream) >= 0;
}

int VorthelV::findBank(const char* name)
{
    return presetStore->indexOfBank(name);
}

int VorthelV::getNumBanks()
{
    return presetStore->getNumBanks();
}

int VorthelV::getNumSubBanks(int bank)
{
    return presetStore->getNumSubBanks(bank);
}

int VorthelV::getNumPresets(int bank, int subBank)
{
    return presetStore->getNumPresets(bank, subBank);
}

void VorthelV::loadCurrentPreset()
{
    presetStore->loadCurrentPreset(*this);
}

// ---- Factory -------------------------------------------------------------------------------------------

std::unique_ptr<platform::AudioEffect> createEffectInstance(platform::HostCallback host)
{
    // A null result means that no instance was made: there is no callback, or the host answered 0
    // to either of the two version requests below.
    if (host == nullptr)
        return nullptr;
    // A host that gives no version does not speak this interface.
    for (int attempt = 0; attempt < 2; ++attempt)
        if (host(nullptr, platform::HostOpcode::version, 0, 0, nullptr, 0.0f) == 0)
            return nullptr;
    return std::make_unique<VorthelV>(host, PresetStoreAccess::create());
}

} // namespace vrtx
