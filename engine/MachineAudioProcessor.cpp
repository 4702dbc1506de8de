#include "engine/MachineAudioProcessor.h"

#include "engine/EngineMessage.h"
#include "engine/Transport.h"
#include "platform/Clock.h"

#include <cmath>
#include <iostream>
#include <mutex>

namespace orvane
{

namespace
{
// Room in each MIDI buffer of the block, so that a busy block does not allocate.
constexpr int midiBufferBytes = 8192;
constexpr int scratchChannels = 32;
constexpr int allNotesOffController = 123;
constexpr int modulationWheelController = 1;

bool isValidControllerNumber(int number) noexcept
{
    return number >= 0 && number < numControllers;
}
bool isValidSequenceIndex(int index) noexcept
{
    return index >= 0 && index < numSequences;
}
} // namespace

MachineAudioProcessor::MachineAudioProcessor()
{
    engineToInterface.reset(engineSampleRate);
    interfaceToEngine.reset(engineSampleRate);

    for (auto* buffer : { &scheduledEvents, &pendingNoteOffs, &blockArpOutput, &scratchMidi, &interfaceInput,
                          &blockOutput, &scratchMidi2, &recentLiveNotes })
        buffer->ensureSize(midiBufferBytes);

    for (auto& channel : channelEnable)
        channel.fill(1);

    touchedControls.ensureStorageAllocated(numControllers);
    countInNotes.ensureStorageAllocated(numControllers);
}

MachineAudioProcessor::~MachineAudioProcessor() = default;

juce::AudioBuffer<float>& MachineAudioProcessor::sharedScratchBuffer()
{
    static juce::AudioBuffer<float> buffer(scratchChannels, 2 * systemBlockSize);
    return buffer;
}

void MachineAudioProcessor::prepareToPlay(double, int)
{
    if (auto* t = getTransport())
    {
        const juce::ScopedLock sl(sequenceLock);
        currentSequence = t->currentSequence.load();
        const int count = juce::jlimit(0, numSequences, t->getNumSequences());
        for (int i = 0; i < count; ++i)
            sequences[static_cast<size_t>(i)].length = t->getSequence(i).length;
    }

    sharedScratchBuffer();
}

void MachineAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Without the block engine yet: the interface's messages pass the channel filter to the audio hook.
    const int numSamples = buffer.getNumSamples();
    interfaceInput.clear();
    interfaceToEngine.removeNextBlockOfMessages(interfaceInput, numSamples);
    blockOutput.clear();
    filterMidiChannels(interfaceInput, blockOutput, numSamples);
    processAudio(buffer, blockOutput);
}

const juce::String MachineAudioProcessor::getInputChannelName(int channelIndex) const
{
    return juce::String(channelIndex + 1);
}

const juce::String MachineAudioProcessor::getOutputChannelName(int channelIndex) const
{
    return juce::String(channelIndex + 1);
}

void MachineAudioProcessor::processAudio(juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
}

void MachineAudioProcessor::setTransport(Transport* newTransport)
{
    transport = newTransport;
    setPlayHead(newTransport);
}

//==============================================================================
void MachineAudioProcessor::postMessageToEngine(const MidiMessage& message)
{
    interfaceToEngine.addMessageToQueue(message);
}

void MachineAudioProcessor::postMessageToUI(const MidiMessage& message)
{
    if (!hasRegisteredPanels())
        return;

    MidiMessage copy(message);
    copy.setPostingProcessor(this);
    engineToInterface.addMessageToQueue(copy);
}

void MachineAudioProcessor::registerPanel(MachinePanel* panel)
{
    const juce::ScopedLock sl(panelLock);
    panels.addIfNotAlreadyThere(panel);
    numRegisteredPanels = panels.size();
}

void MachineAudioProcessor::unregisterPanel(MachinePanel* panel)
{
    const juce::ScopedLock sl(panelLock);
    panels.removeFirstMatchingValue(panel);
    numRegisteredPanels = panels.size();
}

juce::Array<MachinePanel*> MachineAudioProcessor::getRegisteredPanels() const
{
    const juce::ScopedLock sl(panelLock);
    return panels;
}

//==============================================================================
void MachineAudioProcessor::addTouchedControl(int controllerNumber, int channel)
{
    const juce::ScopedLock sl(sequenceLock);
    touchedControls.addIfNotAlreadyThere(makeKey(controllerNumber, channel));
}

void MachineAudioProcessor::removeTouchedControl(int controllerNumber, int channel)
{
    const juce::ScopedLock sl(sequenceLock);
    touchedControls.removeFirstMatchingValue(makeKey(controllerNumber, channel));
}

bool MachineAudioProcessor::isTouchedControl(std::int32_t controllerKey) const
{
    const juce::ScopedLock sl(sequenceLock);
    return touchedControls.contains(controllerKey);
}

void MachineAudioProcessor::setMidiChannel(int channel)
{
    constexpr std::uint32_t allChannels = 0xFFFF;
    channelMask = isValidChannel(channel) ? (allChannels & ~(1u << (channel - 1))) : allChannels;
}

void MachineAudioProcessor::setChannelConnected(int side, int channel, bool connected)
{
    if (side >= 0 && side < 2 && channel >= 0 && channel < 256)
        connectedChannels[static_cast<size_t>(side)][static_cast<size_t>(channel)] = connected;
}

bool MachineAudioProcessor::isChannelConnected(int side, int channel) const
{
    if (side >= 0 && side < 2 && channel >= 0 && channel < 256)
        return connectedChannels[static_cast<size_t>(side)][static_cast<size_t>(channel)];
    return false;
}

bool MachineAudioProcessor::isControllerEnabled(int channel, int controllerNumber) const noexcept
{
    return isValidChannel(channel) && isValidControllerNumber(controllerNumber) &&
           channelEnable[static_cast<size_t>(channel - 1)][static_cast<size_t>(controllerNumber)] != 0;
}

void MachineAudioProcessor::setControllerEnabled(int channel, int controllerNumber, bool enabled)
{
    if (isValidChannel(channel) && isValidControllerNumber(controllerNumber))
    {
        const juce::ScopedLock sl(sequenceLock);
        channelEnable[static_cast<size_t>(channel - 1)][static_cast<size_t>(controllerNumber)] =
            enabled ? 1 : 0;
    }
}

void MachineAudioProcessor::setLayerCount(int sequenceIndex, int count)
{
    if (isValidSequenceIndex(sequenceIndex))
        layerCounts[static_cast<size_t>(sequenceIndex)] =
            static_cast<std::uint8_t>(juce::jlimit(0, 255, count));
}

bool MachineAudioProcessor::controllerInNotesAt(int sequenceIndex, int controllerNumber, int channel) const
{
    return controllerInNotes[static_cast<size_t>(sequenceIndex)][static_cast<size_t>(controllerNumber)]
                            [static_cast<size_t>(channel - 1)] != 0;
}

void MachineAudioProcessor::setControllerInNotes(int sequenceIndex, int controllerNumber, int channel,
                                                 bool present)
{
    controllerInNotes[static_cast<size_t>(sequenceIndex)][static_cast<size_t>(controllerNumber)]
                     [static_cast<size_t>(channel - 1)] = present ? 1 : 0;
}

void MachineAudioProcessor::clearNoteTable()
{
    const juce::ScopedLock sl(sequenceLock);
    for (auto& sequence : controllerInNotes)
        for (auto& controller : sequence)
            controller.fill(0);
}

//==============================================================================
void MachineAudioProcessor::filterMidiChannels(const juce::MidiBuffer& input, juce::MidiBuffer& output, int)
{
    const std::uint32_t mask = channelMask.load();
    for (const auto metadata : input)
    {
        const MidiMessage m(metadata.getMessage());
        const bool filtered =
            m.isNoteOnOrOff() || m.isPitchWheel() || m.isControllerOfType(modulationWheelController);
        const int channel = m.getChannel();
        if (filtered && channel >= 1 && (mask & (1u << (channel - 1))) != 0)
            continue;
        output.addEvent(metadata.data, metadata.numBytes, metadata.samplePosition);
    }
}

//==============================================================================
void MachineAudioProcessor::removeControllerEvents(MidiMessageSequence& events, int controllerNumber,
                                                   int channel)
{
    events.removeEventsIf(
        [controllerNumber, channel](const MidiMessage& m) {
            return m.isController() && m.getControllerNumber() == controllerNumber &&
                   m.getChannel() == channel;
        });
}

void MachineAudioProcessor::setSequenceController(int sequenceIndex, const MidiMessage& controller)
{
    if (!controller.isController() || !isValidSequenceIndex(sequenceIndex))
        return;

    const int number = controller.getControllerNumber();
    const int channel = controller.getChannel();
    if (!isControllerEnabled(channel, number))
        return;

    const juce::ScopedLock sl(sequenceLock);
    auto& sequence = sequences[static_cast<size_t>(sequenceIndex)];

    // A set value replaces the recorded automation of that controller.
    if (controllerInNotesAt(sequenceIndex, number, channel))
    {
        removeControllerEvents(sequence.notes, number, channel);
        setControllerInNotes(sequenceIndex, number, channel, false);
    }

    removeControllerEvents(sequence.controls, number, channel);
    sequence.controls.addEvent(MidiMessage(controller, 0.0));
}

void MachineAudioProcessor::setSequenceControllerValue(int sequenceIndex, int channel, int controllerNumber,
                                                       int value)
{
    if (isValidChannel(channel))
        setSequenceController(sequenceIndex, MidiMessage::controllerEvent(channel, controllerNumber, value));
}

void MachineAudioProcessor::setControllerValueEverywhere(int channel, int controllerNumber, int value)
{
    for (int s = 0; s < numSequences; ++s)
        setSequenceControllerValue(s, channel, controllerNumber, value);

    if (isControllerEnabled(channel, controllerNumber))
    {
        const juce::ScopedLock sl(sequenceLock);
        removeControllerEvents(initialControls, controllerNumber, channel);
        initialControls.addEvent(MidiMessage::controllerEvent(channel, controllerNumber, value));
    }
}

void MachineAudioProcessor::clearPitchWheelEvents(int sequenceIndex)
{
    if (!isValidSequenceIndex(sequenceIndex))
        return;
    const juce::ScopedLock sl(sequenceLock);
    sequences[static_cast<size_t>(sequenceIndex)].notes.removeEventsIf([](const MidiMessage& m)
                                                                       { return m.isPitchWheel(); });
}

//==============================================================================
void MachineAudioProcessor::insertSequence(int index)
{
    if (index < 0 || index > numSequences - 2)
        return;

    // Sequence 63 is lost; index and index + 1 both hold the old content of index. Copy outside the lock,
    // then shift by swapping, so the block waits only for pointer swaps.
    Sequence copyOfInserted(sequences[static_cast<size_t>(index)]);
    {
        const juce::ScopedLock sl(sequenceLock);
        for (int c = numSequences - 2; c >= index; --c)
        {
            auto& from = sequences[static_cast<size_t>(c)];
            auto& to = sequences[static_cast<size_t>(c + 1)];
            to.notes.swapWith(from.notes);
            to.controls.swapWith(from.controls);
            to.length = from.length;
            to.numerator = from.numerator;
            to.denominator = from.denominator;
            to.tempo = from.tempo;
            controllerInNotes[static_cast<size_t>(c + 1)] = controllerInNotes[static_cast<size_t>(c)];
        }
        // The lost sequence 63 ended up at index; give index its old content back.
        auto& inserted = sequences[static_cast<size_t>(index)];
        inserted.notes.swapWith(copyOfInserted.notes);
        inserted.controls.swapWith(copyOfInserted.controls);
    }

    const int current = currentSequence.load();
    if (index < current)
    {
        currentSequence = current + 1;
        pendingSequence = current + 1;
    }
}

void MachineAudioProcessor::copySequence(int sourceIndex, unsigned int destinationIndex)
{
    if (!isValidSequenceIndex(sourceIndex) || destinationIndex >= static_cast<unsigned int>(numSequences) ||
        static_cast<unsigned int>(sourceIndex) == destinationIndex)
        return;

    const auto destination = static_cast<size_t>(destinationIndex);
    Sequence copy(sequences[static_cast<size_t>(sourceIndex)]);

    const juce::ScopedLock sl(sequenceLock);
    auto& target = sequences[destination];
    target.notes.swapWith(copy.notes);
    target.controls.swapWith(copy.controls);
    target.length = copy.length;
    target.numerator = copy.numerator;
    target.denominator = copy.denominator;
    target.tempo = copy.tempo;
    controllerInNotes[destination] = controllerInNotes[static_cast<size_t>(sourceIndex)];
}

void MachineAudioProcessor::moveSequenceContent(int fromIndex, int toIndex)
{
    auto& from = sequences[static_cast<size_t>(fromIndex)];
    auto& to = sequences[static_cast<size_t>(toIndex)];
    to.notes.swapWith(from.notes);
    to.controls.swapWith(from.controls);
    std::swap(to.length, from.length);
}

void MachineAudioProcessor::moveSequence(int fromIndex, int toIndex)
{
    auto* t = getTransport();
    if (t == nullptr)
    {
        // The played loop is followed modulo the transport's sequence count: without one, nothing moves.
        std::cerr << "wtf\n";
        return;
    }
    if (!isValidSequenceIndex(fromIndex) || !isValidSequenceIndex(toIndex))
        return;

    {
        // Lists and lengths rotate by one place between the two indices; names, time signatures and tempi
        // stay with their indices. Swapping neighbours along the way is that rotation.
        const juce::ScopedLock sl(sequenceLock);
        if (fromIndex < toIndex)
            for (int i = fromIndex; i < toIndex; ++i)
                moveSequenceContent(i + 1, i);
        else
            for (int i = fromIndex; i > toIndex; --i)
                moveSequenceContent(i - 1, i);
    }

    const int a = currentSequence.load();
    int followed = a;
    if (a == fromIndex)
        followed = toIndex;
    else if (fromIndex < a && toIndex >= a)
        followed = a - 1;
    else if (a < fromIndex && a >= toIndex)
        followed = a + 1;

    if (followed != a || a == fromIndex)
        sequenceSwitchPending = false;

    const int count = juce::jmax(1, t->getNumSequences());
    currentSequence = followed % count;
    pendingSequence = followed % count;
}

void MachineAudioProcessor::clearSequenceNotes(int index)
{
    if (!isValidSequenceIndex(index))
        return;
    MidiMessageSequence old;
    {
        const juce::ScopedLock sl(sequenceLock);
        sequences[static_cast<size_t>(index)].notes.swapWith(old);
    }
}

void MachineAudioProcessor::resetSequenceControls(int index)
{
    if (!isValidSequenceIndex(index))
        return;
    MidiMessageSequence copy;
    {
        const juce::ScopedLock sl(sequenceLock);
        copy = initialControls;
        sequences[static_cast<size_t>(index)].controls.swapWith(copy);
    }
}

void MachineAudioProcessor::copyPreviousSequenceControls(int index)
{
    if (index <= 0 || index >= numSequences)
        return;

    const juce::ScopedLock sl(sequenceLock);
    auto& previous = sequences[static_cast<size_t>(index - 1)];
    auto& sequence = sequences[static_cast<size_t>(index)];
    sequence.controls = previous.controls;
    if (copyNotesWithControls)
    {
        sequence.notes = previous.notes;
        sequence.notes.updateMatchedPairs();
    }
}

void MachineAudioProcessor::quantizeAllSequences()
{
    const float strength = quantizeStrength.load();
    if (strength <= 0.0f)
        return;

    auto* t = getTransport();
    if (t == nullptr)
    {
        // The sequence count lives in the transport: without one there is nothing to quantize.
        return;
    }

    const float grid = quantizeGrid.load();
    const int count = juce::jlimit(0, numSequences, t->getNumSequences());

    const juce::ScopedLock sl(sequenceLock);
    for (int s = 0; s < count; ++s)
    {
        auto& notes = sequences[static_cast<size_t>(s)].notes;
        for (auto& e : notes)
        {
            if (!e->message.isNoteOn())
                continue;
            const auto time = static_cast<float>(e->message.getTimeStamp());
            const float target = grid > 0.0f ? std::max(0.0f, std::round(time / grid) * grid) : time;
            const float shift = (target - time) * strength;
            e->message.setTimeStamp(time + shift);
            if (e->noteOffObject != nullptr)
                e->noteOffObject->message.addToTimeStamp(shift);
        }
        notes.sort();
    }
}

//==============================================================================
void MachineAudioProcessor::playStateChanged(bool playing)
{
    countInNotes.clearQuick();
    resumeIndex = 0;

    if (playing)
        return;

    postMessageToUI(EngineMessage::stamped(EngineMessage::allNotesOff()));
    pendingNoteOffs.clear();
    scheduledEvents.clear();
    keyboardState.reset();
    if (recordedInPass != 0)
    {
        const auto index = static_cast<size_t>(currentSequence.load());
        layerCounts[index] = static_cast<std::uint8_t>(layerCounts[index] + 1);
        recordedInPass = 0;
    }
}

void MachineAudioProcessor::sequenceChanged(int oldIndex, int newIndex, bool reset)
{
    if (reset)
    {
        pendingNoteOffs.clear();
        scheduledEvents.clear();
        keyboardState.reset();
        postMessageToUI(EngineMessage::stamped(EngineMessage::allNotesOff()));
    }

    if (!isValidSequenceIndex(oldIndex) || !isValidSequenceIndex(newIndex))
        return;

    // The user's held controls keep their values across the switch. The block already holds the lock
    // (it is re-entrant) when it switches.
    const juce::ScopedLock sl(sequenceLock);
    for (const auto key : touchedControls)
    {
        const int number = key & 0xFF;
        const int channel = key >> 8;
        for (const auto& e : sequences[static_cast<size_t>(oldIndex)].controls)
            if (e->message.isController() && e->message.getControllerNumber() == number &&
                e->message.getChannel() == channel)
                setSequenceController(newIndex, e->message);
    }
}

void MachineAudioProcessor::loopRestarted()
{
    postMessageToUI(EngineMessage::stamped(EngineMessage::loopPass()));
}

void MachineAudioProcessor::playSequenceEvents(const MidiMessageSequence&, juce::MidiBuffer&, double, double)
{
}

} // namespace orvane
