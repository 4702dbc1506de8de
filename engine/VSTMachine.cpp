/*
 * Hosts one plug-in as a machine: commands go out through dispatch, requests come back through
 * hostCallback, and a block turns its MIDI into plug-in events and parameter changes before the
 * audio is rendered. The effect record carries the machine's address in hostReserved2, which is
 * how a callback finds its machine. The dispatch lock guards commands and the removal of the
 * record, while the block's events, rendering and parameter changes go round it. initialise has to
 * succeed before a block reaches the plug-in. State files are big-endian chunks, and preset lists
 * come from the instrument's operations or from program-number queries.
 */
#include "engine/VSTMachine.h"

#include "engine/ByteText.h"
#include "engine/EngineConstants.h"
#include "engine/PluginAutomation.h"
#include "engine/Transport.h"
#include "platform/Clock.h"
#include "protocol/PresetPositionEvent.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

namespace orvane
{

namespace
{
namespace Op = platform::EffectOpcode;
namespace HostOp = platform::HostOpcode;

// Room for the longest name a plug-in may write: a program name by index is a whole preset path.
constexpr int nameBufferSize = platform::TextSize::programName;
constexpr int parameterNameBufferSize = 256;
constexpr int programNameQueryBufferSize = 4096;
constexpr int programNameLength = 24;
constexpr int hostStringBytes = 63;
constexpr int minimumBlockSizeAtOpen = 32;
constexpr int minimumBlockSizeAtPrepare = 16;
constexpr double defaultTempo = 120.0;
constexpr double defaultSampleRate = 44100.0;
constexpr int driveOffPosition = 0;
constexpr float overdriveControllerScale = 1.0f / 127.0f;
// This is 0.13 / 127, so controller 127 gives the same stage drive, 0.98, as a drive value of 1 in
// setDistortionDrive. Change it together with driveFromValueScale.
constexpr float driveFromControllerScale = 0.001023622f;
constexpr float driveFromValueScale = 0.13f;
constexpr float driveFloor = 0.85f;
constexpr int overdriveMode = LDistortion::filteredHardClipMode;

/** Host requests a machine answers 0 to without further action. */
constexpr int32_t quietOpcodes[] = {
    HostOp::pinConnected, HostOp::setTime,        HostOp::tempoAt,   HostOp::getParameterQuantization,
    HostOp::ioChanged,    HostOp::vendorSpecific, HostOp::setIcon,   HostOp::getLanguage,
    HostOp::openWindow,   HostOp::closeWindow,    HostOp::beginEdit, HostOp::endEdit
};

/** Latency, neighbouring plug-ins, replace or accumulate, process level, automation state and the offline
    requests: a machine answers 0 to all of them. */
constexpr int32_t firstQuietRangeOpcode = 18;
// Both ends of the range are included in the test in handleCallback.
constexpr int32_t lastQuietRangeOpcode = 29;

/** What the host says it can do. */
constexpr const char* hostCapabilities[] = { "supplyIdle",      "sendVstEvents",    "sendVstMidiEvent",
                                             "sendVstTimeInfo", "receiveVstEvents", "receiveVstMidiEvent",
                                             "supportShell",    "shellCategory" };

// State file layout: big-endian 32-bit fields.
constexpr int32_t chunkMagic = platform::fourCharCode('C', 'c', 'n', 'K');
constexpr int32_t programMagic = platform::fourCharCode('F', 'x', 'C', 'k');
constexpr int32_t programChunkMagic = platform::fourCharCode('F', 'P', 'C', 'h');
constexpr int32_t bankMagic = platform::fourCharCode('F', 'x', 'B', 'k');
constexpr int32_t bankChunkMagic = platform::fourCharCode('F', 'B', 'C', 'h');
constexpr int32_t stateFormatVersion = 1;
constexpr size_t stateNameBytes = 28;
constexpr size_t bankReservedBytes = 128;
// Seven fields: magic, size, kind, format version, plug-in id, plug-in version and count, 28 bytes
// in total. A program's parameters or chunk therefore start at byte 56, and a bank's programs or
// chunk at byte 156.
constexpr size_t headerBytes = 7 * 4;                               // magic .. count
constexpr size_t programHeaderBytes = headerBytes + stateNameBytes; // up to the parameters
constexpr size_t bankHeaderBytes = headerBytes + bankReservedBytes; // up to the programs

void writeInt(juce::MemoryOutputStream& out, int32_t value)
{
    out.writeIntBigEndian(value);
}

void writeFloat(juce::MemoryOutputStream& out, float value)
{
    out.writeFloatBigEndian(value);
}

// Puts the value together byte by byte, so the data may start at any alignment and the host's byte
// order does not matter. The bytes are widened to unsigned first, because shifting a set top bit
// in a signed int is not portable.
int32_t readInt(const std::uint8_t* p)
{
    return int32_t((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]));
}

float readFloat(const std::uint8_t* p)
{
    const auto bits = uint32_t(readInt(p));
    float value;
    // Copies the bit pattern; reading the integer through a float pointer would be undefined
    // behaviour.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void writeName(juce::MemoryOutputStream& out, const juce::String& name)
{
    // The field is 28 bytes whatever the name's length: at most 27 bytes of text, then zeros.
    // readName and the fixed header offsets rely on that width.
    char bytes[stateNameBytes] = {};
    name.copyToUTF8(bytes, stateNameBytes);
    bytes[stateNameBytes - 1] = '\0';
    out.write(bytes, stateNameBytes);
}

juce::String readName(const std::uint8_t* p)
{
    return textFromBytes(reinterpret_cast<const char*>(p), stateNameBytes);
}

/** Writes the total size into the second field once the file is complete. */
void finishStateFile(juce::MemoryOutputStream& out, size_t start)
{
    // The size leaves out the magic and the size field itself, hence the 8. A program with 3
    // parameters takes 56 + 12 = 68 bytes and declares 60. The stream goes back to its end
    // afterwards, so that a bank can write its next program there.
    const auto end = out.getPosition();
    out.setPosition(int64_t(start + 4));
    writeInt(out, int32_t(end - start - 8));
    out.setPosition(int64_t(end));
}

float** channelPointers(juce::AudioBuffer<float>& buffer)
{
    return const_cast<float**>(buffer.getArrayOfWritePointers());
}
} // namespace

//==============================================================================
VSTMachine::VSTMachine(const PluginFactory& factory, InstrumentOperations operations)
    : instrument(std::move(operations))
{
    scratchBuffer.setSize(1, 1);

    // The factory runs plug-in code, so an exception from it leaves the machine without a plug-in
    // instead of ending the construction. Callbacks made while it runs find no machine in the
    // record and get the general answers.
    try
    {
        if (factory)
            pluginObject = factory(&VSTMachine::hostCallback);
    }
    catch (...)
    {
        pluginObject = nullptr;
    }

    auto* record = pluginObject != nullptr ? pluginObject->getEffect() : nullptr;
    // A record without the expected magic is not used at all: effect stays null, and the methods
    // that need it return empty or zero results.
    if (record != nullptr && record->magic == platform::EffectRecord::kMagic)
    {
        effect = record;

        char effectName[nameBufferSize] = {};
        dispatch(Op::getEffectName, 0, 0, effectName);
        effectName[nameBufferSize - 1] = '\0';
        setName(textFromBytes(effectName, sizeof(effectName)).trim());

        // From here on callbacks reach this machine. It has to come before initialise, because a
        // plug-in may call its host while it opens.
        effect->hostReserved2 = reinterpret_cast<intptr_t>(this);
        initialise();
    }

    overdriveLeft.setMode(overdriveMode);
    overdriveRight.setMode(overdriveMode);
}

VSTMachine::~VSTMachine()
{
    // The pending update is cancelled first so that it cannot run on a half-destroyed machine. The
    // event list goes last, once no plug-in is left that could still hold its pointers.
    cancelPendingUpdate();
    deletePlugin();
    eventsToPlugin.free();
}

void VSTMachine::deletePlugin()
{
    stopTimer();
    {
        // Nothing may reach the plug-in once it is going: the record dies with it.
        const juce::ScopedLock sl(dispatchLock);
        // With the address cleared, a late callback gets the general answers instead of reaching a
        // machine that is being torn down. The comparison leaves a record alone that points to
        // some other host object.
        if (effect != nullptr && effect->hostReserved2 == reinterpret_cast<intptr_t>(this))
            effect->hostReserved2 = 0;
        effect = nullptr;
    }
    // The object that owns the record is destroyed after effect is null, so a dispatch waiting for
    // the lock finds no record and returns 0.
    pluginObject.reset();
}

void VSTMachine::initialise()
{
    // Called from the constructor and again from prepareToPlay; the flag makes the second call do
    // nothing once the plug-in is open.
    if (isInitialised || effect == nullptr)
        return;

    dispatch(Op::identify);

    // Rate and block size go out before open when they are known, so that the plug-in can open
    // with them. When they are not known yet they are left out here, and prepareToPlay sends both.
    if (getSampleRate() > 0.0)
        dispatch(Op::setSampleRate, 0, 0, nullptr, float(getSampleRate()));
    if (getBlockSize() > 0)
        dispatch(Op::setBlockSize, 0, std::max(minimumBlockSizeAtOpen, getBlockSize()));

    dispatch(Op::open);

    // The pin counts are read after open, since a plug-in may settle them while it opens. The
    // connect calls below use the same counts.
    setPlayConfigDetails(inputCount(), outputCount(), getSampleRate(), getBlockSize());

    for (int i = inputCount(); --i >= 0;)
        dispatch(Op::connectInput, i, 1);
    for (int i = outputCount(); --i >= 0;)
        dispatch(Op::connectOutput, i, 1);

    updateStoredProgramNames();

    // A positive answer turns on event delivery in processAudio. A plug-in that answers otherwise
    // can still turn it on later with the wantMidi request.
    acceptsPluginMidi = dispatch(Op::canDo, 0, 0, const_cast<char*>("receiveVstMidiEvent")) > 0;
    setLatencySamples(effect != nullptr ? effect->initialDelay : 0);

    isInitialised = effect != nullptr;
}

void VSTMachine::updateStoredProgramNames()
{
    if (effect == nullptr || programCount() <= 0)
        return;

    char name[nameBufferSize] = {};
    // A trial query for program 0. If the plug-in answers it, getProgramName can ask by number and
    // no stored list is needed.
    if (dispatch(Op::getProgramNameIndexed, 0, -1, name) != 0)
        return;

    // The plug-in cannot name programs by number: step through them, then put everything back.
    const int oldProgram = getCurrentProgram();
    // Stepping through the programs makes the plug-in load each one, which would lose unsaved
    // edits to the current program. Its parameter values are therefore kept here.
    std::vector<float> oldParameters(static_cast<size_t>(parameterCount()));
    for (size_t i = 0; i < oldParameters.size(); ++i)
        oldParameters[i] = readParameter(int(i));

    for (int i = 0; i < programCount(); ++i)
    {
        // The returned name is not needed: getCurrentProgramName puts it into storedProgramNames
        // as it goes.
        setCurrentProgram(i);
        getCurrentProgramName();
    }

    // The program is selected before the values are written back, because selecting it loads its
    // own parameters over whatever was set.
    setCurrentProgram(oldProgram);
    for (size_t i = 0; i < oldParameters.size(); ++i)
        setParameter(int(i), oldParameters[i]);
}

//==============================================================================
void VSTMachine::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    MachineAudioProcessor::prepareToPlay(sampleRate, samplesPerBlock);

    setPlayConfigDetails(inputCount(), outputCount(), sampleRate, samplesPerBlock);
    setLatencySamples(effect != nullptr ? effect->initialDelay : 0);

    // Values for a plug-in that asks for the time before the first block. Just the nanoseconds are
    // flagged as valid; updateHostTime adds the tempo, signature and position flags once there is
    // a transport.
    hostTime = {};
    hostTime.tempo = defaultTempo;
    hostTime.timeSigNumerator = 4;
    hostTime.timeSigDenominator = 4;
    hostTime.sampleRate = sampleRate;
    hostTime.samplePosition = 0.0;
    hostTime.flags = platform::TimeInfoFlags::nanosecondsValid;

    initialise();
    if (!isInitialised)
        return;

    // Asked again for a plug-in that did not say yes while it was opening. An earlier yes is kept.
    if (!acceptsPluginMidi.load())
        acceptsPluginMidi = dispatch(Op::canDo, 0, 0, const_cast<char*>("receiveVstMidiEvent")) > 0;

    // The event slots are allocated here, ahead of the blocks, so that filling the list on the
    // audio thread normally finds them ready.
    if (acceptsPluginMidi.load())
        eventsToPlugin.ensureSize(eventsPreparedFor);
    else
        eventsToPlugin.free();

    // Messages left from an earlier run have delta frames that belong to blocks long gone.
    discardMidiFromPlugin();

    dispatch(Op::setSampleRate, 0, 0, nullptr, float(sampleRate));
    // The plug-in is told at least 16 samples, so a block size of 8 is announced as 16. The blocks
    // themselves keep their real length.
    dispatch(Op::setBlockSize, 0, std::max(minimumBlockSizeAtPrepare, samplesPerBlock));

    scratchBuffer.setSize(std::max(1, outputCount()), samplesPerBlock);

    // Power goes on once, and releaseResources switches it off. A second prepareToPlay without a
    // release in between does not send it again.
    if (!isPoweredOn)
    {
        dispatch(Op::mainsChanged, 0, 1);
        isPoweredOn = true;
    }

    // Some plug-ins only wake up once a parameter has moved.
    if (!hasEditor() && parameterCount() > 0)
    {
        // setParameter skips a value the plug-in already holds, so the detour goes to the far end
        // of the range: 0.3 goes to 1 and back, 0.8 goes to 0 and back.
        const float old = getParameter(0);
        setParameter(0, old < 0.5f ? 1.0f : 0.0f);
        setParameter(0, old);
    }

    dispatch(Op::startProcess);
}

void VSTMachine::releaseResources()
{
    // The reverse of prepareToPlay: processing stops before the power goes off. Clearing
    // isPoweredOn lets the next prepareToPlay switch it on again. The plug-in itself stays open.
    if (isInitialised)
    {
        dispatch(Op::stopProcess);
        dispatch(Op::mainsChanged, 0, 0);
        isPoweredOn = false;
    }

    scratchBuffer.setSize(1, 1);
    discardMidiFromPlugin();
    eventsToPlugin.free();
}

//==============================================================================
void VSTMachine::processAudio(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int numSamples = buffer.getNumSamples();

    // Without a plug-in the input channels pass through unchanged and the outputs beyond them are
    // silenced. With 1 input and 2 outputs, channel 1 is cleared and channel 0 keeps its audio.
    if (!isInitialised || effect == nullptr)
    {
        for (int c = getTotalNumInputChannels();
             c < std::min(getTotalNumOutputChannels(), buffer.getNumChannels()); ++c)
            buffer.clear(c, 0, numSamples);
    }
    else
    {
        // Both flags are handled before the block's own MIDI, so controllers in this block act on
        // the preset just loaded and not on the one it replaces.
        if (reloadPending)
        {
            // The first block brings the instrument's sound back, then the loop's starting controls.
            reloadPending = false;
            initialControlsToSend = true;
            if (instrument.loadCurrentPreset && pluginObject != nullptr)
                instrument.loadCurrentPreset(*pluginObject, 1);
        }
        if (initialControlsToSend)
            sendInitialControls();

        updateHostTime();

        // While the plug-in does not accept MIDI, the block's controllers are not applied either,
        // since their parameter changes are made inside this branch.
        if (acceptsPluginMidi.load())
        {
            // The list starts afresh here and not at the end of the last block: the plug-in may go
            // on reading the events it was handed until its audio call returns.
            eventsToPlugin.clear();
            eventsToPlugin.ensureSize(eventsPerBlockAtLeast);

            // The plug-in knows its audio thread as the one that hands it events. A new render thread (the
            // first block, a restarted device) says so with an empty list before the block's parameter
            // changes reach the plug-in, which would otherwise take them for the interface's and wait.
            const auto thisThread = std::this_thread::get_id();
            if (thisThread != renderThread)
            {
                renderThread = thisThread;
                try
                {
                    // Called on the record directly, because dispatch would make the audio thread
                    // wait whenever another thread holds the lock for a query. The same holds for
                    // the call after the loop.
                    effect->dispatcher(effect, Op::processEvents, 0, 0, &eventsToPlugin.list, 0.0f);
                }
                catch (...)
                {
                }
            }

            for (const auto metadata : midi)
            {
                // Read in place: an extended controller is longer than a MidiMessage keeps inline.
                const MidiBytes message(metadata);
                // Keeps the position inside the block: in a block of 64 samples, 70 becomes 63. A
                // block without samples gives 0.
                const int position = juce::jlimit(0, std::max(0, numSamples - 1), metadata.samplePosition);

                // The plug-in's own events are tested first, so such a controller is not turned
                // into a parameter change as well. Events keep their sample position, whereas
                // parameter changes are made at once and so hold for the whole block. A message of
                // neither kind is dropped.
                if (PluginAutomation::isPluginEvent(message))
                    eventsToPlugin.add(metadata.data, metadata.numBytes, position);
                else if (message.isController())
                    applyController(message, position);
            }

            try
            {
                // Sent before the audio the events belong to, and also when the list is empty.
                effect->dispatcher(effect, Op::processEvents, 0, 0, &eventsToPlugin.list, 0.0f);
            }
            catch (...)
            {
            }
        }

        // The same buffer serves as input and output, so it needs room for the larger count: a
        // plug-in with 2 inputs and 4 outputs needs 4 channels.
        const int needed = std::max(inputCount(), outputCount());
        if (buffer.getNumChannels() < needed)
        {
            // The plug-in would write past the buffer's channels: silence instead.
            buffer.clear();
        }
        else if ((effect->flags & platform::EffectFlags::canProcessReplacing) != 0)
        {
            try
            {
                // Rendering is in place, with the same pointers for input and output. The
                // overdrive then works on the plug-in's result, on the first two channels.
                auto** channels = channelPointers(buffer);
                effect->processReplacing(effect, channels, channels, numSamples);

                if (buffer.getNumChannels() > 0)
                    overdriveLeft.process(buffer.getWritePointer(0), numSamples);
                if (buffer.getNumChannels() > 1)
                    overdriveRight.process(buffer.getWritePointer(1), numSamples);
            }
            catch (...)
            {
            }
        }
        else
        {
            try
            {
                // The last argument keeps the memory already held, so a block no longer than the
                // prepared one does not allocate on the audio thread.
                scratchBuffer.setSize(std::max(1, outputCount()), numSamples, false, false, true);
                // The older process call adds to its outputs, so they have to start at zero. They
                // are kept apart from the inputs, which are still being read, and copied over the
                // buffer afterwards.
                scratchBuffer.clear();
                effect->process(effect, channelPointers(buffer), channelPointers(scratchBuffer), numSamples);
                for (int c = 0; c < outputCount(); ++c)
                    buffer.copyFrom(c, 0, scratchBuffer, c, 0, numSamples);
            }
            catch (...)
            {
            }
        }
    }

    // What the plug-in sent since the last block, at its delta frames; a message it is sending from another
    // thread at this moment leaves with the next block.
    midi.clear();
    // The incoming messages have been cleared by now, so what leaves the machine is the plug-in's
    // own output and none of its input.
    midiFromPlugin.pop([&midi](const std::uint8_t* data, int numBytes, int position)
                       { midi.addEvent(data, numBytes, position); });
}

void VSTMachine::discardMidiFromPlugin() noexcept
{
    // Empties the queue by reading it with a receiver that does nothing.
    midiFromPlugin.pop([](const std::uint8_t*, int, int) {});
}

void VSTMachine::sendInitialControls()
{
    // The loop's list is guarded by the sequence lock; while an edit holds it the controls wait a block.
    const juce::ScopedTryLock sl(getSequenceLock());
    if (!sl.isLocked())
        return;
    // Cleared once the lock is held; returning earlier leaves it set, and the next block tries
    // again.
    initialControlsToSend = false;
    const auto& controls = getSequence(juce::jlimit(0, numSequences - 1, currentSequence.load())).controls;
    // One time stamp for the whole list, so the starting controls count as simultaneous however
    // long the loop takes.
    const double now = platform::absoluteTime();
    for (int i = 0; i < controls.getNumEvents(); ++i)
    {
        const auto& m = controls.getEventPointer(i)->message;
        postBytesToEngine(m.getRawData(), m.getRawDataSize(), now);
    }
}

void VSTMachine::updateHostTime()
{
    auto* t = getTransport();
    if (t == nullptr)
        return;

    SongPosition position;
    t->getCurrentPosition(position);
    hostTime.tempo = position.bpm;
    hostTime.timeSigNumerator = position.timeSigNumerator;
    hostTime.timeSigDenominator = position.timeSigDenominator;
    // Ticks, as the transport keeps them.
    hostTime.ppqPosition = position.songPositionTicks;
    hostTime.barStartPosition = position.lastBarStartTicks;

    namespace Flags = platform::TimeInfoFlags;
    // Added to the flags and not assigned, so the nanosecondsValid flag from prepareToPlay stays
    // set. The playing flag is the one that has to be switched both ways.
    hostTime.flags |=
        Flags::tempoValid | Flags::timeSignatureValid | Flags::ppqPositionValid | Flags::barsValid;
    if (position.isPlaying)
        hostTime.flags |= Flags::transportPlaying;
    else
        hostTime.flags &= ~Flags::transportPlaying;

    // absoluteTime counts in seconds, the plug-in's field in nanoseconds.
    hostTime.nanoseconds = platform::absoluteTime() * 1.0e9;
}

void VSTMachine::applyController(const MidiBytes& message, int samplePosition)
{
    using Action = PluginAutomation::Action;
    const auto change = PluginAutomation::changeForController(message);
    // The scaled and stepped actions work on the whole number, while the unscaled and selector
    // actions hand change.value on as it is, fraction included.
    const int value = static_cast<int>(change.value);

    switch (change.action)
    {
    case Action::setScaled:
        setParameterFromBlock(change.parameter, PluginAutomation::scaledValue(value));
        break;
    case Action::setUnscaled:
    case Action::setSelector:
        setParameterFromBlock(change.parameter, change.value);
        break;
    case Action::setStepped:
        setParameterFromBlock(change.parameter, PluginAutomation::steppedValue(value));
        break;
    case Action::bankSelect:
    case Action::subBankSelect:
    {
        const int number = change.action == Action::bankSelect ? PluginAutomation::bankSelectController
                                                               : PluginAutomation::subBankSelectController;
        // A plain controller message on the first channel. The mask keeps the data byte valid: 200
        // would go out as 72. It joins the event list at the original message's position, in order
        // with its neighbours.
        const std::uint8_t bytes[3] = { 0xB0, std::uint8_t(number), std::uint8_t(value & 0x7F) };
        eventsToPlugin.add(bytes, 3, samplePosition);
        break;
    }
    case Action::overdriveDrive:
        setOverdriveDriveFromController(value);
        break;
    case Action::overdriveGain:
        setDistortionOutputGain(float(value) * overdriveControllerScale);
        break;
    case Action::matrixAmounts:
        // One controller moves the whole range of matrix amounts to the same value, both ends
        // included.
        for (int p = PluginAutomation::firstMatrixAmount; p <= PluginAutomation::lastMatrixAmount; ++p)
            setParameterFromBlock(p, PluginAutomation::scaledValue(value));
        break;
    case Action::bankPosition:
    case Action::subBankPosition:
    case Action::presetPosition:
    {
        // A position past 127 travels whole, in the block's order, as our own system-exclusive event.
        const auto which = change.action == Action::bankPosition      ? PresetPositionEvent::Which::bank
                           : change.action == Action::subBankPosition ? PresetPositionEvent::Which::subBank
                                                                      : PresetPositionEvent::Which::preset;
        std::uint8_t bytes[PresetPositionEvent::size];
        PresetPositionEvent::write(bytes, which, change.extendedValue);
        eventsToPlugin.add(bytes, PresetPositionEvent::size, samplePosition);
        break;
    }
    case Action::ignore:
    default:
        break;
    }
}

void VSTMachine::setOverdriveDriveFromController(int controllerValue)
{
    // The stored drive is on the 0 to 1 scale of setDistortionDrive, so it reads the same
    // whichever of the two set it.
    distortionDrive = float(controllerValue) * overdriveControllerScale;
    // Position 0 takes both stages out of the signal, since the formula below would still give a
    // drive of 0.85.
    if (controllerValue == driveOffPosition)
    {
        overdriveLeft.setBypassed(true);
        overdriveRight.setBypassed(true);
        return;
    }

    // Controller 64 gives 64 * 0.001023622 + 0.85, about 0.916.
    const float drive = float(controllerValue) * driveFromControllerScale + driveFloor;
    overdriveLeft.setBypassed(false);
    overdriveRight.setBypassed(false);
    overdriveLeft.setDrive(drive);
    overdriveRight.setDrive(drive);
}

void VSTMachine::setDistortionDrive(float drive)
{
    distortionDrive = drive;
    // As with the controller, exactly 0 bypasses the stages. A drive of 0.5 gives 0.5 * 0.13 +
    // 0.85 = 0.915.
    if (drive == 0.0f)
    {
        overdriveLeft.setBypassed(true);
        overdriveRight.setBypassed(true);
        return;
    }

    const float stageDrive = drive * driveFromValueScale + driveFloor;
    overdriveLeft.setBypassed(false);
    overdriveRight.setBypassed(false);
    overdriveLeft.setDrive(stageDrive);
    overdriveRight.setDrive(stageDrive);
}

void VSTMachine::setDistortionOutputGain(float gain)
{
    overdriveLeft.outputGain = gain;
    overdriveRight.outputGain = gain;
}

//==============================================================================
intptr_t VSTMachine::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    // Held for the whole call, so deletePlugin cannot take the record away from a running command.
    // The lock is re-entrant: a command sent from inside a callback on the same thread does not
    // block itself.
    const juce::ScopedLock sl(dispatchLock);
    if (effect == nullptr)
        return 0;

    try
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    catch (...)
    {
        // An exception gives the same answer as a command the plug-in does not support, so callers
        // need to handle just the one case.
        return 0;
    }
}

intptr_t VSTMachine::hostCallback(platform::EffectRecord* e, int32_t opcode, int32_t index, intptr_t value,
                                  void* ptr, float opt)
{
    // The caller is the plug-in, and an exception must not travel back into its code.
    try
    {
        // The address is 0 while the plug-in is being made and after deletePlugin has cleared it.
        // Requests from those times get answers that need no machine.
        if (e != nullptr && e->hostReserved2 != 0)
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the plug-in record keeps its host as an integer
            return reinterpret_cast<VSTMachine*>(e->hostReserved2)
                ->handleCallback(opcode, index, value, ptr, opt);
        return handleGeneralCallback(opcode, index, value, ptr, opt);
    }
    catch (...)
    {
        return 0;
    }
}

intptr_t VSTMachine::handleCallback(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    // Tested before the switch, so an opcode listed there gets 0 even where handleGeneralCallback
    // has another answer, as it has for getLanguage.
    if (std::find(std::begin(quietOpcodes), std::end(quietOpcodes), opcode) != std::end(quietOpcodes) ||
        (opcode >= firstQuietRangeOpcode && opcode <= lastQuietRangeOpcode))
        return 0;

    switch (opcode)
    {
    case HostOp::automate:
        // The controller is posted for whichever parameters have one, while the listeners are told
        // just about indices the plug-in really has.
        postAutomationAsController(index, opt);
        if (index >= 0 && index < parameterCount())
            sendParamChangeMessageToListeners(index, opt);
        return 0;
    case HostOp::wantMidi:
        // For a plug-in that asks for MIDI instead of declaring it. Nothing is allocated here,
        // because processAudio sizes the event list itself.
        acceptsPluginMidi = true;
        return 0;
    case HostOp::getTime:
        // The plug-in gets a pointer into this machine, not a copy. The contents change with
        // updateHostTime at the start of a block.
        return reinterpret_cast<intptr_t>(&hostTime);
    case HostOp::processEvents:
        handleMidiFromPlugin(static_cast<const platform::EventList*>(ptr));
        return 0;
    case HostOp::needIdle:
        // The timer calls the plug-in's idle command until it answers 0, and another needIdle
        // starts it again.
        startTimer(idlePeriodMs);
        return 0;
    case HostOp::getSampleRate:
        // Before a rate is known the default of 44100 is reported, so that the plug-in does not
        // calculate with 0.
        return getSampleRate() > 0.0 ? intptr_t(getSampleRate()) : intptr_t(defaultSampleRate);
    case HostOp::getBlockSize:
        return getBlockSize() > 0 ? intptr_t(getBlockSize()) : intptr_t(systemBlockSize);
    default:
        return handleGeneralCallback(opcode, index, value, ptr, opt);
    }
}

intptr_t VSTMachine::handleGeneralCallback(int32_t opcode, int32_t, intptr_t, void* ptr, float)
{
    switch (opcode)
    {
    case HostOp::version:
        return hostVersion;
    case HostOp::getSampleRate:
        return intptr_t(defaultSampleRate);
    case HostOp::getBlockSize:
        return systemBlockSize;
    case HostOp::getAutomationState:
        return 1;
    case HostOp::getVendorString:
    case HostOp::getProductString:
        // The length passed on includes the terminating zero, so at most 62 bytes of text reach
        // the plug-in's buffer.
        if (ptr != nullptr)
            juce::String(opcode == HostOp::getVendorString ? hostVendor : hostProduct)
                .copyToUTF8(static_cast<char*>(ptr), hostStringBytes);
        return 0;
    case HostOp::getVendorVersion:
        return hostVendorVersion;
    case HostOp::canDo:
        if (ptr != nullptr)
        {
            const auto* text = static_cast<const char*>(ptr);
            // The text has to match an entry exactly, letter case included; anything else is
            // answered with 0.
            for (const auto* capability : hostCapabilities)
                if (std::strcmp(text, capability) == 0)
                    return 1;
        }
        return 0;
    case HostOp::getLanguage:
        return 1;
    default:
        return 0;
    }
}

void VSTMachine::handleMidiFromPlugin(const platform::EventList* events)
{
    if (events == nullptr || events->events == nullptr)
        return;

    for (int i = 0; i < events->count; ++i)
    {
        const auto* event = events->events[i];
        if (const auto* m = platform::asMidiEvent(event))
        {
            // The four bytes are queued whatever the message's length. When processAudio empties
            // the queue, MidiBuffer::addEvent takes as many of them as the status byte calls for.
            midiFromPlugin.push(m->midiData, 4, m->header.deltaFrames);
        }
        else if (const auto* s = platform::asSysExEvent(event))
        {
            // An empty dump is passed over, and so is an event that is neither MIDI nor
            // system-exclusive.
            if (s->sysexDump != nullptr && s->dumpBytes > 0)
                midiFromPlugin.push(s->sysexDump, s->dumpBytes, s->header.deltaFrames);
        }
    }
}

void VSTMachine::timerCallback()
{
    // The plug-in answers 0 once it needs no more idle time.
    if (dispatch(Op::idle) == 0)
        stopTimer();
}

void VSTMachine::handleAsyncUpdate()
{
    updateHostDisplay();
}

//==============================================================================
// Events to the plug-in
void VSTMachine::PluginEventList::ensureSize(int count)
{
    if (int(slots.size()) >= count)
        return;

    // Rounds up to the next multiple of eventsPerBlockAtLeast above count, which works just for a
    // power of two. Were it 8, a count of 5 would give 8 slots and a count of 8 would give 16.
    const int newSize = (count + eventsPerBlockAtLeast) & ~(eventsPerBlockAtLeast - 1);
    // Slots are held by pointer, so growing the vector does not move them. The event headers and
    // system-exclusive bytes handed out earlier keep their addresses.
    while (int(slots.size()) < newSize)
        slots.push_back(std::make_unique<EventSlot>());

    // Growing can move the pointer array, so list.events has to be set again below. The entries in
    // use are filled in from their slots, and the rest stay null.
    pointers.resize(slots.size(), nullptr);
    for (int i = 0; i < used; ++i)
        pointers[size_t(i)] =
            slots[size_t(i)]->holdsSysEx ? &slots[size_t(i)]->sysEx.header : &slots[size_t(i)]->midi.header;
    list.events = pointers.data();
    list.count = used;
}

void VSTMachine::PluginEventList::free()
{
    slots.clear();
    pointers.clear();
    pointers.shrink_to_fit();
    // The list must not go on pointing at the array just released. The next ensureSize sets it
    // again.
    list.events = nullptr;
    list.count = 0;
    used = 0;
}

void VSTMachine::PluginEventList::add(const std::uint8_t* bytes, int count, int sampleOffset)
{
    // A message that does not fit a slot is left out whole, since half a system-exclusive message
    // would be of no use to the plug-in.
    if (count < 1 || count > EventSlot::sysExCapacity)
        return;
    ensureSize(used + 1);
    auto& slot = *slots[size_t(used)];
    // A MIDI event has room for four bytes; anything longer goes into the slot's system-exclusive
    // part.
    slot.holdsSysEx = count > 4;

    if (!slot.holdsSysEx)
    {
        // Slots are used again from block to block. Without the reset a two-byte message would
        // carry the third byte of an older one.
        slot.midi = platform::MidiEvent{};
        slot.midi.header.deltaFrames = sampleOffset;
        std::copy(bytes, bytes + count, slot.midi.midiData);
        pointers[size_t(used)] = &slot.midi.header;
    }
    else
    {
        // Copied into the slot: the audio thread hands these on without touching the heap.
        std::copy(bytes, bytes + count, slot.sysExBytes);
        slot.sysEx = platform::SysExEvent{};
        slot.sysEx.header.deltaFrames = sampleOffset;
        slot.sysEx.dumpBytes = count;
        // Points into the same slot, so the bytes live exactly as long as the event that refers to
        // them.
        slot.sysEx.sysexDump = slot.sysExBytes;
        pointers[size_t(used)] = &slot.sysEx.header;
    }

    ++used;
    list.events = pointers.data();
    list.count = used;
}

//==============================================================================
// Parameters, programs and pins
int VSTMachine::parameterCount() const noexcept
{
    // This count and the three below are 0 without a plug-in, so loops over them do nothing and
    // range checks refuse every index.
    return effect != nullptr ? effect->numParams : 0;
}

int VSTMachine::programCount() const noexcept
{
    return effect != nullptr ? effect->numPrograms : 0;
}

int VSTMachine::inputCount() const noexcept
{
    return effect != nullptr ? effect->numInputs : 0;
}

int VSTMachine::outputCount() const noexcept
{
    return effect != nullptr ? effect->numOutputs : 0;
}

int VSTMachine::getNumParameters()
{
    return parameterCount();
}

// NOLINTNEXTLINE(readability-const-return-type): JUCE's signature
const juce::String VSTMachine::getParameterName(int index)
{
    char text[parameterNameBufferSize] = {};
    dispatch(Op::getParameterName, index, 0, text);
    // The plug-in is not told how large the buffer is. Closing the last byte ends the text even if
    // the plug-in filled the buffer without a terminator.
    text[parameterNameBufferSize - 1] = '\0';
    return textFromBytes(text, sizeof(text));
}

float VSTMachine::readParameter(int index)
{
    const juce::ScopedLock sl(dispatchLock);
    // Checked under the lock, so the record cannot go between the test and the call. A bad index
    // or an exception reads as 0.
    if (effect == nullptr || index < 0 || index >= effect->numParams)
        return 0.0f;

    try
    {
        return effect->getParameter(effect, index);
    }
    catch (...)
    {
        return 0.0f;
    }
}

float VSTMachine::getParameter(int index)
{
    return readParameter(index);
}

// NOLINTNEXTLINE(readability-const-return-type): JUCE's signature
const juce::String VSTMachine::getParameterText(int index)
{
    char text[parameterNameBufferSize] = {};
    dispatch(Op::getParameterDisplay, index, 0, text);
    text[parameterNameBufferSize - 1] = '\0';
    return textFromBytes(text, sizeof(text));
}

void VSTMachine::setParameter(int index, float newValue)
{
    // For callers outside the block: they take turns with other commands, then share the block's
    // path with its range check.
    const juce::ScopedLock sl(dispatchLock);
    setParameterFromBlock(index, newValue);
}

void VSTMachine::setParameterFromBlock(int index, float newValue)
{
    // Without the dispatcher lock: the plug-in takes parameter changes from its audio thread as it takes its
    // events, and the interface thread holds the lock for long runs of name queries.
    if (effect == nullptr || index < 0 || index >= effect->numParams)
        return;

    try
    {
        // A value the plug-in already holds is not sent again, which spares it the work and any
        // automation message it would send in reply.
        if (effect->getParameter(effect, index) != newValue)
            effect->setParameter(effect, index, newValue);
    }
    catch (...)
    {
    }
}

bool VSTMachine::isParameterAutomatable(int index) const
{
    // dispatch takes the lock and so is not const, while JUCE's signature is.
    return const_cast<VSTMachine*>(this)->dispatch(Op::canBeAutomated, index) != 0;
}

int VSTMachine::getNumPrograms()
{
    return programCount();
}

int VSTMachine::getCurrentProgram()
{
    return int(dispatch(Op::getProgram));
}

void VSTMachine::setCurrentProgram(int index)
{
    // Selecting the current program again is skipped, because that would reload it over unsaved
    // edits. Otherwise the index is held in range: of 128 programs, 200 selects 127.
    if (programCount() > 0 && index != getCurrentProgram())
        dispatch(Op::setProgram, 0, juce::jlimit(0, programCount() - 1, index));
}

juce::String VSTMachine::getCurrentProgramName()
{
    juce::String name;
    if (effect != nullptr)
    {
        char text[nameBufferSize] = {};
        dispatch(Op::getProgramName, 0, 0, text);
        text[nameBufferSize - 1] = '\0';
        name = textFromBytes(text, sizeof(text)).trim();
    }

    const int index = getCurrentProgram();
    // Reading beyond the end of a StringArray gives an empty string, so this also covers a list
    // that is still too short. A name already stored is left as it is.
    if (index >= 0 && storedProgramNames[index].isEmpty())
    {
        // Fills the gap with empty names so that the position matches the program number: with 1
        // name stored and index 3, two empty ones go in before the name is added at 3.
        while (storedProgramNames.size() < index)
            storedProgramNames.add({});
        storedProgramNames.set(index, name);
    }
    return name;
}

// NOLINTNEXTLINE(readability-const-return-type): JUCE's signature
const juce::String VSTMachine::getProgramName(int index)
{
    // Tries three sources in turn: the plug-in's current program, its name by number, then the
    // list that updateStoredProgramNames gathered by stepping through the programs.
    if (index == getCurrentProgram())
        return getCurrentProgramName();

    if (effect != nullptr)
    {
        char text[nameBufferSize] = {};
        if (dispatch(Op::getProgramNameIndexed, juce::jlimit(0, programCount(), index), -1, text) != 0)
        {
            text[nameBufferSize - 1] = '\0';
            return textFromBytes(text, sizeof(text)).trim();
        }
    }
    return storedProgramNames[index];
}

void VSTMachine::changeProgramName(int index, const juce::String& newName)
{
    // The rename command acts on the current program, so a request for another index is ignored,
    // as is a name that would not change.
    if (index != getCurrentProgram() || newName == getProgramName(index))
        return;

    char text[nameBufferSize] = {};
    // Names are cut to 24 characters before they go to the plug-in.
    newName.substring(0, programNameLength).copyToUTF8(text, sizeof(text));
    dispatch(Op::setProgramName, 0, 0, text);
}

bool VSTMachine::pinProperties(bool isInput, int index, platform::PinProperties& properties) const
{
    // False for a pin that does not exist and for one the plug-in does not describe. The name
    // methods return an empty string in both cases, while the stereo tests tell them apart.
    if (index < 0 || index >= (isInput ? inputCount() : outputCount()))
        return false;
    return const_cast<VSTMachine*>(this)->dispatch(isInput ? Op::getInputProperties : Op::getOutputProperties,
                                                   index, 0, &properties) != 0;
}

// NOLINTNEXTLINE(readability-const-return-type): JUCE's signature
const juce::String VSTMachine::getInputChannelName(int channelIndex) const
{
    platform::PinProperties properties;
    if (!pinProperties(true, channelIndex, properties))
        return {};
    properties.label[sizeof(properties.label) - 1] = '\0';
    return textFromBytes(properties.label, sizeof(properties.label));
}

// NOLINTNEXTLINE(readability-const-return-type): JUCE's signature
const juce::String VSTMachine::getOutputChannelName(int channelIndex) const
{
    platform::PinProperties properties;
    if (!pinProperties(false, channelIndex, properties))
        return {};
    properties.label[sizeof(properties.label) - 1] = '\0';
    return textFromBytes(properties.label, sizeof(properties.label));
}

bool VSTMachine::isInputChannelStereoPair(int index) const
{
    if (index < 0 || index >= inputCount())
        return false;
    platform::PinProperties properties;
    // A pin that exists but is not described counts as part of a stereo pair; an index out of
    // range does not.
    if (!pinProperties(true, index, properties))
        return true;
    return (properties.flags & platform::PinFlags::isStereo) != 0;
}

bool VSTMachine::isOutputChannelStereoPair(int index) const
{
    if (index < 0 || index >= outputCount())
        return false;
    platform::PinProperties properties;
    if (!pinProperties(false, index, properties))
        return true;
    return (properties.flags & platform::PinFlags::isStereo) != 0;
}

bool VSTMachine::producesMidi() const
{
    return const_cast<VSTMachine*>(this)->dispatch(Op::canDo, 0, 0, const_cast<char*>("sendVstMidiEvent")) >
           0;
}

bool VSTMachine::hasEditor() const
{
    return effect != nullptr && (effect->flags & platform::EffectFlags::hasEditor) != 0;
}

//==============================================================================
// State files
void VSTMachine::writeProgram(juce::MemoryOutputStream& out, bool asChunk)
{
    // The start is remembered because a bank writes its programs one after another into the same
    // stream. The caller must have made sure that effect is not null.
    const auto start = out.getPosition();
    writeInt(out, chunkMagic);
    // A placeholder for the size, which finishStateFile fills in once the length is known.
    writeInt(out, 0);
    writeInt(out, asChunk ? programChunkMagic : programMagic);
    writeInt(out, stateFormatVersion);
    writeInt(out, effect->uniqueId);
    writeInt(out, effect->version);
    writeInt(out, parameterCount());
    writeName(out, getCurrentProgramName());

    if (asChunk)
    {
        void* chunk = nullptr;
        // Index 1 asks for the current program's data, index 0, as in writeBank, for the whole
        // bank. The memory belongs to the plug-in, so it is written out straight away.
        const auto bytes = dispatch(Op::getChunk, 1, 0, &chunk);
        // A chunk that is missing, empty or larger than maxChunkBytes is written as a length of 0
        // with no bytes after it, which keeps the file's layout intact.
        const bool usable = chunk != nullptr && bytes > 0 && size_t(bytes) <= maxChunkBytes;
        writeInt(out, usable ? int32_t(bytes) : 0);
        if (usable)
            out.write(chunk, size_t(bytes));
    }
    else
    {
        for (int i = 0; i < parameterCount(); ++i)
            writeFloat(out, getParameter(i));
    }

    finishStateFile(out, size_t(start));
}

void VSTMachine::writeBank(juce::MemoryOutputStream& out)
{
    const bool asChunk = (effect->flags & platform::EffectFlags::programsAreChunks) != 0;
    writeInt(out, chunkMagic);
    writeInt(out, 0);
    writeInt(out, asChunk ? bankChunkMagic : bankMagic);
    writeInt(out, stateFormatVersion);
    writeInt(out, effect->uniqueId);
    writeInt(out, effect->version);
    writeInt(out, programCount());
    out.writeRepeatedByte(0, bankReservedBytes);

    if (asChunk)
    {
        void* chunk = nullptr;
        const auto bytes = dispatch(Op::getChunk, 0, 0, &chunk);
        const bool usable = chunk != nullptr && bytes > 0 && size_t(bytes) <= maxChunkBytes;
        writeInt(out, usable ? int32_t(bytes) : 0);
        if (usable)
            out.write(chunk, size_t(bytes));
    }
    else
    {
        // Parameters can be read just for the selected program, so saving steps through them all
        // and then returns to the one that was selected.
        const int oldProgram = getCurrentProgram();
        for (int i = 0; i < programCount(); ++i)
        {
            setCurrentProgram(i);
            writeProgram(out, false);
        }
        setCurrentProgram(oldProgram);
    }

    finishStateFile(out, 0);
}

void VSTMachine::getStateInformation(juce::MemoryBlock& destData)
{
    destData.reset();
    if (effect == nullptr)
        return;

    // The stream writes into destData, which gets its final size when the stream is destroyed at
    // the end of the method.
    juce::MemoryOutputStream out(destData, false);
    writeBank(out);
}

void VSTMachine::getCurrentProgramStateInformation(juce::MemoryBlock& destData)
{
    destData.reset();
    if (effect == nullptr)
        return;

    juce::MemoryOutputStream out(destData, false);
    writeProgram(out, (effect->flags & platform::EffectFlags::programsAreChunks) != 0);
}

void VSTMachine::setStateInformation(const void* data, int sizeInBytes)
{
    // JUCE's method returns nothing, so the outcome is kept in stateWasRead. This method and the
    // next take either kind of file, since the magic inside decides how it is read.
    stateWasRead = readStateFile(data, sizeInBytes);
}

void VSTMachine::setCurrentProgramStateInformation(const void* data, int sizeInBytes)
{
    stateWasRead = readStateFile(data, sizeInBytes);
}

bool VSTMachine::readProgram(const std::uint8_t* data, size_t size, bool setName)
{
    if (size < programHeaderBytes || readInt(data) != chunkMagic)
        return false;

    const auto magic = readInt(data + 8);
    const auto count = readInt(data + 24);
    const auto name = readName(data + headerBytes);
    const auto* body = data + programHeaderBytes;
    const size_t bodySize = size - programHeaderBytes;

    if (magic == programMagic)
    {
        // Divides the space instead of multiplying the count, which could overflow on a 32-bit
        // size. A body of 40 bytes holds at most 10 parameters.
        if (count < 0 || size_t(count) > bodySize / 4)
            return false;
        if (setName)
            changeProgramName(getCurrentProgram(), name);
        // Parameters beyond the plug-in's own count are ignored by setParameter. Those the file
        // does not mention keep their values.
        for (int i = 0; i < count; ++i)
            setParameter(i, readFloat(body + size_t(i) * 4));
        return true;
    }

    if (magic == programChunkMagic)
    {
        if (bodySize < 4)
            return false;
        const auto chunkSize = readInt(body);
        // The subtraction cannot wrap, because a body shorter than 4 bytes was refused just above.
        if (chunkSize < 0 || size_t(chunkSize) > bodySize - 4)
            return false;
        dispatch(Op::setChunk, 1, chunkSize, const_cast<std::uint8_t*>(body + 4));
        // The name follows the chunk, because loading the chunk may bring a program name of its
        // own.
        changeProgramName(getCurrentProgram(), name);
        return true;
    }

    return false;
}

bool VSTMachine::readStateFile(const void* data, int sizeInBytes)
{
    if (effect == nullptr || data == nullptr || sizeInBytes < int(headerBytes))
        return false;

    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const size_t available = size_t(sizeInBytes);
    if (readInt(bytes) != chunkMagic)
        return false;

    // A file shorter than its own header says is refused.
    const auto declared = readInt(bytes + 4);
    // The declared size leaves out the first 8 bytes, so a file of 100 bytes may declare up to 92.
    // Bytes after the declared end are ignored.
    if (declared < 0 || size_t(declared) + 8 > available)
        return false;
    const size_t size = size_t(declared) + 8;

    const auto magic = readInt(bytes + 8);
    if (magic == programMagic || magic == programChunkMagic)
        return readProgram(bytes, size, true);

    if (size < bankHeaderBytes)
        return false;
    const auto* body = bytes + bankHeaderBytes;
    const size_t bodySize = size - bankHeaderBytes;

    if (magic == bankChunkMagic)
    {
        if (bodySize < 4)
            return false;
        const auto chunkSize = readInt(body);
        if (chunkSize < 0 || size_t(chunkSize) > bodySize - 4)
            return false;
        dispatch(Op::setChunk, 0, chunkSize, const_cast<std::uint8_t*>(body + 4));
        // The stored names belong to the replaced bank. They have to go first, because
        // getCurrentProgramName fills in empty entries and leaves the others alone.
        storedProgramNames.clear();
        updateStoredProgramNames();
        return true;
    }

    if (magic != bankMagic)
        return false;

    const auto programs = readInt(bytes + 24);
    if (programs < 0)
        return false;

    // Every program block is checked before anything is applied.
    std::vector<std::pair<size_t, size_t>> blocks;
    size_t offset = 0;
    for (int i = 0; i < programs; ++i)
    {
        // offset cannot pass bodySize, since a block is checked against the remaining space before
        // offset moves on. The subtraction therefore stays in range.
        if (bodySize - offset < programHeaderBytes || readInt(body + offset) != chunkMagic)
            return false;
        const auto blockDeclared = readInt(body + offset + 4);
        if (blockDeclared < 0 || size_t(blockDeclared) + 8 > bodySize - offset)
            return false;
        blocks.emplace_back(offset, size_t(blockDeclared) + 8);
        offset += size_t(blockDeclared) + 8;
    }

    const int oldProgram = getCurrentProgram();
    bool everyProgramRead = true;
    // A file with more programs than the plug-in has is read as far as they go: with 128 blocks
    // and 64 programs, the first 64 are used. A plug-in that reports no programs still gets the
    // first block.
    for (int i = 0; i < programs && i < std::max(1, programCount()); ++i)
    {
        setCurrentProgram(i);
        // readProgram stands to the left of the && so that it runs even after an earlier block has
        // failed.
        everyProgramRead =
            readProgram(body + blocks[size_t(i)].first, blocks[size_t(i)].second, true) && everyProgramRead;
    }
    setCurrentProgram(oldProgram);
    return everyProgramRead;
}

//==============================================================================
// Automation back to controllers, and the preset helpers
void VSTMachine::postAutomationAsController(int parameterIndex, float value)
{
    // Usually on the audio thread (a preset landing): the bytes go to the queue without a MidiMessage.
    PluginAutomation::ControllerBytes controller;
    // A parameter without a matching controller posts nothing.
    if (PluginAutomation::controllerBytesForParameter(parameterIndex, value, controller))
        postBytesToEngine(controller.data, controller.size, platform::absoluteTime());
}

bool VSTMachine::queryProgramName(int programNumber, juce::StringArray& tokens)
{
    char text[programNameQueryBufferSize] = {};
    if (dispatch(Op::getProgramNameIndexed, programNumber, -1, text) == 0)
        return false;

    text[programNameQueryBufferSize - 1] = '\0';
    // The plug-in answers with a path whose parts are divided by slashes; the callers take part 0
    // as the bank, 1 as the sub-bank and 2 as the preset. A missing part reads as an empty string.
    tokens = juce::StringArray::fromTokens(textFromBytes(text, sizeof(text)).trim(), "/", "");
    return true;
}

namespace
{
constexpr int namesPerLevel = 128;
// A program number packs the bank into the lowest byte, the sub-bank into the next and the preset
// above them. Bank 3, sub-bank 2, preset 5 is 3 + 512 + 327680 = 328195.
constexpr int subBankStride = 256;
constexpr int presetStride = 65536;
constexpr int indexMask = 255;
} // namespace

bool VSTMachine::listsByPosition() const
{
    // The lists use these four operations together, so if one is missing they fall back to program
    // numbers altogether.
    return instrument.bankCount && instrument.subBankCount && instrument.presetCount &&
           instrument.programNameAt && pluginObject != nullptr && effect != nullptr;
}

bool VSTMachine::queryProgramNameAt(int bank, int subBank, int preset, juce::StringArray& tokens)
{
    char text[programNameQueryBufferSize] = {};
    // The operation is not given the buffer's size, so it has to stay within
    // programNameQueryBufferSize bytes. On failure tokens keeps its old contents.
    if (!instrument.programNameAt(*pluginObject, bank, subBank, preset, text))
        return false;
    text[programNameQueryBufferSize - 1] = '\0';
    tokens = juce::StringArray::fromTokens(textFromBytes(text, sizeof(text)).trim(), "/", "");
    return true;
}

// Asked by position, the lists go on past what a program number can say; otherwise a bank or sub-bank is
// named by the first preset the program-number queries find in it.

juce::StringArray VSTMachine::getBankNames()
{
    juce::StringArray names;
    juce::StringArray tokens;
    if (listsByPosition())
    {
        // Held for the whole listing, so the plug-in cannot be deleted halfway. Name queries
        // nested inside may take the lock again.
        const juce::ScopedLock sl(dispatchLock);
        const int banks = instrument.bankCount(*pluginObject);
        for (int b = 0; b < banks; ++b)
            for (int s = 0; s < instrument.subBankCount(*pluginObject, b); ++s)
                if (instrument.presetCount(*pluginObject, b, s) > 0 && queryProgramNameAt(b, s, 0, tokens))
                {
                    // The first sub-bank with a readable preset names the bank, and the search
                    // moves on to the next. A bank without one adds no entry.
                    names.add(tokens[0]);
                    break;
                }
        return names;
    }

    // Tries preset 0 in up to 128 sub-banks per bank, so a plug-in that answers nothing is asked
    // 128 * 128 = 16384 times.
    for (int b = 0; b < namesPerLevel; ++b)
        for (int s = 0; s < namesPerLevel; ++s)
            if (queryProgramName(b + s * subBankStride, tokens))
            {
                names.add(tokens[0]);
                break;
            }
    return names;
}

juce::StringArray VSTMachine::getSubBankNames(int bankIndex)
{
    juce::StringArray names;
    juce::StringArray tokens;
    if (listsByPosition())
    {
        const juce::ScopedLock sl(dispatchLock);
        const int subBanks = instrument.subBankCount(*pluginObject, bankIndex);
        for (int s = 0; s < subBanks; ++s)
            if (instrument.presetCount(*pluginObject, bankIndex, s) > 0 &&
                queryProgramNameAt(bankIndex, s, 0, tokens))
                names.add(tokens[1]);
        return names;
    }

    // Keeps the bank within its byte of the program number, since a larger one would spill into
    // the sub-bank: 300 becomes 44.
    const int b = bankIndex & indexMask;
    for (int s = 0; s < namesPerLevel; ++s)
        for (int p = 0; p < namesPerLevel; ++p)
            if (queryProgramName(b + s * subBankStride + p * presetStride, tokens))
            {
                // The first preset that answers names the sub-bank, so a gap at preset 0 does not
                // hide it.
                names.add(tokens[1]);
                break;
            }
    return names;
}

juce::StringArray VSTMachine::getPresetNames(int bankIndex, int subBankIndex)
{
    juce::StringArray names;
    juce::StringArray tokens;
    if (listsByPosition())
    {
        const juce::ScopedLock sl(dispatchLock);
        const int presets = instrument.presetCount(*pluginObject, bankIndex, subBankIndex);
        for (int p = 0; p < presets; ++p)
            if (queryProgramNameAt(bankIndex, subBankIndex, p, tokens))
                names.add(tokens[2]);
        return names;
    }

    const int b = bankIndex & indexMask;
    const int s = subBankIndex & indexMask;
    // Preset numbers that give no answer are skipped and leave no blank entry in the list.
    for (int p = 0; p < namesPerLevel; ++p)
        if (queryProgramName(b + s * subBankStride + p * presetStride, tokens))
            names.add(tokens[2]);
    return names;
}

int VSTMachine::indexOfUserBank()
{
    // A missing operation or plug-in is reported as -1, which userPresetExists takes as no user
    // bank.
    if (!instrument.findBank || pluginObject == nullptr || effect == nullptr)
        return -1;
    return instrument.findBank(*pluginObject, userBankName);
}

bool VSTMachine::userPresetExists(const juce::String& subBankName, const juce::String& presetName)
{
    const int b = indexOfUserBank();
    if (b < 0)
        return false;

    int s = 0;
    for (;; ++s)
    {
        const auto subBanks = getSubBankNames(b);
        // Reaching the end of the list means there is no such sub-bank. Otherwise s stops at the
        // first name that matches exactly, and that position is passed on as the sub-bank index.
        if (s >= subBanks.size())
            return false;
        if (subBanks[s] == subBankName)
            break;
    }

    return instrument.presetExists && instrument.presetExists(*pluginObject, presetName, b, s);
}

juce::Result VSTMachine::saveUserPreset(const juce::String& subBankName, const juce::String& presetName)
{
    if (pluginObject == nullptr || effect == nullptr)
        return juce::Result::fail("no instrument to save from");

    // The names go in first, because the save operations below are not given them.
    if (instrument.setPresetNames)
        instrument.setPresetNames(*pluginObject, userBankName, subBankName, presetName);

    // An existing user bank and a new one are saved by different operations. If the one needed is
    // not there, control falls through to the failure at the end.
    if (instrument.bankExists && instrument.bankExists(*pluginObject, userBankName))
    {
        if (instrument.savePresetAt)
            return instrument.savePresetAt(*pluginObject, 0, 0, 0);
    }
    else if (instrument.savePresetToNewBank)
    {
        return instrument.savePresetToNewBank(*pluginObject);
    }
    return juce::Result::fail("the instrument cannot save presets");
}

juce::Result VSTMachine::importBankFile(const juce::String& path)
{
    // The two failures are kept apart so that the user can tell a missing instrument from one
    // without this ability. The operation's own result is passed on unchanged, and exportBankFile
    // works the same way.
    if (pluginObject == nullptr || effect == nullptr)
        return juce::Result::fail("no instrument to import into");
    if (!instrument.importUserBank)
        return juce::Result::fail("the instrument cannot import banks");
    return instrument.importUserBank(*pluginObject, path);
}

juce::Result VSTMachine::exportBankFile(const juce::String& path)
{
    if (pluginObject == nullptr || effect == nullptr)
        return juce::Result::fail("no instrument to export from");
    if (!instrument.exportCurrentBank)
        return juce::Result::fail("the instrument cannot export banks");
    return instrument.exportCurrentBank(*pluginObject, path);
}

} // namespace orvane
