#include "engine/MachineAudioProcessor.h"

#include "engine/EngineMessage.h"
#include "engine/Transport.h"
#include "platform/Clock.h"
#include "protocol/ParameterIds.h"

#include <cmath>
#include <iostream>
#include <mutex>

namespace orvane
{

namespace
{
// Room in each MIDI buffer of the block, so that a busy block does not allocate.
constexpr int midiBufferBytes = 8192;
// The interface drains its queue from the main thread, which may stall for a while (a file dialog, a big
// redraw): its queue holds seconds of a busy engine's reports.
constexpr int engineToInterfaceCapacity = 8192;
// Room for the input of a block kept while an edit holds the loops.
constexpr int deferredInputBytes = 4096;
constexpr int scratchChannels = 32;
// Samples the bypass scratch buffer is built for. A bypassed block resizes it to its own length without
// giving the memory back, so every block up to this length can use it.
constexpr int scratchCapacity = 2 * systemBlockSize;
constexpr int allNotesOffController = vrtx::MidiController::kAllNotesOff;
constexpr int modulationWheelController = vrtx::MidiController::kModWheel;

bool isValidControllerNumber(int number) noexcept
{
    return number >= 0 && number < numControllers;
}
bool isValidSequenceIndex(int index) noexcept
{
    return index >= 0 && index < numSequences;
}
} // namespace

MachineAudioProcessor::MachineAudioProcessor() : engineToInterface(engineToInterfaceCapacity)
{
    engineToInterface.reset(engineSampleRate);
    interfaceToEngine.reset(engineSampleRate);

    for (auto* buffer : { &scheduledEvents, &pendingNoteOffs, &blockArpOutput, &scratchMidi, &interfaceInput,
                          &blockOutput, &scratchMidi2, &recentLiveNotes, &deferredPlayback })
        buffer->ensureSize(midiBufferBytes);
    for (auto& kept : deferredBlocks)
        kept.input.ensureSize(deferredInputBytes);

    for (auto& channel : channelEnable)
        channel.fill(1);

    countInNotes.ensureStorageAllocated(numControllers);
    // Recording on the audio thread draws on these.
    MidiMessageSequence::preparePools();
}

MachineAudioProcessor::~MachineAudioProcessor() = default;

juce::AudioBuffer<float>& MachineAudioProcessor::bypassScratchBuffer()
{
    // Sized by setSize, as the bypassed block resizes it: JUCE's constructor reserves a few bytes less than
    // setSize wants for the same size, and the first full-length block would reallocate.
    if (bypassScratch.getNumChannels() == 0)
        bypassScratch.setSize(scratchChannels, scratchCapacity);
    return bypassScratch;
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

    bypassScratchBuffer();
}

void MachineAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Not counted as a block: the loader applies its edits itself meanwhile.
    if (blocksHeld.load(std::memory_order_acquire))
    {
        buffer.clear();
        midi.clear();
        return;
    }
    juce::ScopedNoDenormals noDenormals;
    const MidiMessageSequence::RealtimeAllocationScope recordingWithoutAllocation;
    const int numSamples = buffer.getNumSamples();
    // An edit waiting for blocks sees them running; which thread runs them tells the interface whether it
    // runs them itself.
    lastBlockThread.store(std::this_thread::get_id());
    blocksStarted.fetch_add(1);
    auto* t = getTransport();

    if (t != nullptr)
        blockPosition = t->getSongPosition();

    // 2. Drain the interface's messages
    interfaceInput.clear();
    interfaceToEngine.removeNextBlockOfMessages(interfaceInput, numSamples);
    messagesDrained += static_cast<std::uint64_t>(interfaceInput.getNumEvents());

    // 3. Input arpeggiator: at the song position while the song runs, else on the free-running ticks.
    if (t != nullptr)
    {
        const bool running = blockPosition.isPlaying || blockPosition.isRecording;
        const float position = running && blockPosition.songPositionTicks >= 0.0
                                   ? static_cast<float>(blockPosition.songPositionTicks)
                                   : t->getFreeRunningTicks();
        scratchMidi.clear();
        inputArp.process(interfaceInput, position, static_cast<float>(blockPosition.bpm), numSamples,
                         scratchMidi, arpSyncToPosition.load());
        if (arpReplacesInput.load())
            interfaceInput.swapWith(scratchMidi);
    }

    // 4. Channel filter
    scratchMidi2.clear();
    filterMidiChannels(interfaceInput, scratchMidi2, numSamples);
    interfaceInput.swapWith(scratchMidi2);

    // 5. Live-note memory
    rememberLiveNotes();

    // 1, 6 and 7 touch the loops. The interface's operations come to the block, but code that edits a loop
    // directly may hold them: then the block does not wait, it plays the live input now and the loops' part
    // of the block as soon as it has them.
    bool playedSequences = false;
    {
        const SequenceHold held(*this);
        if (held.isHeld())
        {
            if (!catchUpDeferredBlocks())
            {
                // A chain ran out in a block that was kept waiting: this block ends as that one would have.
                buffer.clear();
                return;
            }

            // The interface's edit lands at the block's start, before anything of the loops sounds.
            applyPendingLoopEdit();

            if (t != nullptr)
            {
                // 1. Play state
                if (blockPosition.isPlaying != lastPlaying)
                {
                    lastPlaying = blockPosition.isPlaying;
                    playStateChanged(lastPlaying);
                }

                // 6. Forget live notes older than half a quantize step; read the block's range and count-in.
                pruneRecentLiveNotes(t->ticksToSeconds(quantizeGrid.load(), true) * 0.5);
                blockRange = t->getCurrentBlockRange();
                countInAhead = t->getCountInRemaining();

                // 7. Sequence playback and switching; a chain that runs out ends the block at once.
                if (!playSequencesAndSwitch(*t))
                {
                    buffer.clear();
                    return;
                }
            }
            playedSequences = true;
        }
        else if (t != nullptr)
        {
            pruneRecentLiveNotes(t->ticksToSeconds(quantizeGrid.load(), true) * 0.5);
            blockRange = t->getCurrentBlockRange();
            countInAhead = t->getCountInRemaining();
        }
    }

    // 8 and 9. Merge the live input; block arpeggiator.
    mergeInputAndRunBlockArp(numSamples);

    // 10. Hand the block's channel messages on and report them.
    handOutBlock(numSamples);

    // 11. Audio
    renderAudio(buffer, midi, numSamples);

    // 12. Held recorded notes grow by the block (a kept block's grow when its loop part is done).
    if (t != nullptr && playedSequences)
        advancePendingNoteOffs(t->samplesToTicks(numSamples, true));

    // 13. Input: switch requests and recording, after the loops' part of the block.
    {
        const SequenceHold held(*this);
        if (playedSequences && held.isHeld())
        {
            handleInputAndRecord();
            publishListSizes();
            // Kept blocks were caught up first: everything drained until now has been taken in.
            messagesHandled.store(messagesDrained);
        }
        else
            deferBlock(!playedSequences, numSamples);
    }

    // 14. Events beyond the block move on to the next.
    carryScheduledEventsOver(numSamples);
}

MachineAudioProcessor::SequenceHold::SequenceHold(MachineAudioProcessor& processor) : owner(processor)
{
    // Only a full list of kept blocks makes the block wait.
    if (owner.numDeferredBlocks < maxDeferredBlocks)
    {
        held = owner.sequenceLock.tryEnter();
    }
    else
    {
        owner.sequenceLock.enter();
        held = true;
    }
}

MachineAudioProcessor::SequenceHold::~SequenceHold()
{
    if (held)
        owner.sequenceLock.exit();
}

void MachineAudioProcessor::deferBlock(bool withPlayback, int numSamples)
{
    numKeptBlocks.fetch_add(1);
    auto& kept = deferredBlocks[static_cast<size_t>(numDeferredBlocks)];
    kept.withPlayback = withPlayback;
    kept.position = blockPosition;
    kept.range = blockRange;
    kept.countIn = countInAhead;
    kept.numSamples = numSamples;
    kept.input.clear();
    kept.input.addEvents(interfaceInput, 0, -1, 0);
    ++numDeferredBlocks;
}

bool MachineAudioProcessor::catchUpDeferredBlocks()
{
    if (numDeferredBlocks == 0)
        return true;

    auto* t = getTransport();
    const auto currentPosition = blockPosition;
    const auto currentRange = blockRange;
    const float currentCountIn = countInAhead;

    // Samples from the start of each kept block to the start of this one.
    int samplesSince = 0;
    for (int i = 0; i < numDeferredBlocks; ++i)
        samplesSince += deferredBlocks[static_cast<size_t>(i)].numSamples;

    bool chainRanOut = false;
    for (int i = 0; i < numDeferredBlocks && !chainRanOut; ++i)
    {
        auto& kept = deferredBlocks[static_cast<size_t>(i)];
        blockPosition = kept.position;
        blockRange = kept.range;
        countInAhead = kept.countIn;

        if (kept.withPlayback && t != nullptr)
        {
            if (blockPosition.isPlaying != lastPlaying)
            {
                lastPlaying = blockPosition.isPlaying;
                playStateChanged(lastPlaying);
            }

            // What the kept block plays is late: it lands at the start of this block, or later where the
            // kept block scheduled it beyond its end.
            deferredPlayback.swapWith(scheduledEvents);
            scheduledEvents.clear();
            const auto clearsBefore = scheduledEventsClears;
            chainRanOut = !playSequencesAndSwitch(*t);
            if (scheduledEventsClears != clearsBefore)
            {
                // A stop dropped what was scheduled before; a resetting switch ends its notes now.
                if (lastPlaying)
                    dropScheduledButNoteOffs(deferredPlayback, 0);
                else
                    deferredPlayback.clear();
            }
            for (const auto metadata : scheduledEvents)
                deferredPlayback.addEvent(metadata.data, metadata.numBytes,
                                          std::max(0, metadata.samplePosition - samplesSince));
            scheduledEvents.swapWith(deferredPlayback);

            // At the kept block's own tempo: the transport may have followed a switch since.
            advancePendingNoteOffs(kept.numSamples * 8.0 / engineSampleRate * kept.position.bpm);
        }

        interfaceInput.swapWith(kept.input);
        handleInputAndRecord();
        interfaceInput.swapWith(kept.input);
        samplesSince -= kept.numSamples;
    }
    numDeferredBlocks = 0;

    blockPosition = currentPosition;
    blockRange = currentRange;
    countInAhead = currentCountIn;
    return !chainRanOut;
}

//==============================================================================
void MachineAudioProcessor::applyPendingLoopEdit() noexcept
{
    // Taking the edit out of the slot tells the interface it can no longer take it back.
    auto* edit = pendingLoopEdit.exchange(nullptr, std::memory_order_acquire);
    if (edit == nullptr)
        return;
    edit->result = edit->apply(edit->context);
    if (edit->result == 0)
    {
        numLoopEditsByBlock.fetch_add(1);
        if (edit->changesLoops)
            ++loopsRevision;
    }
    publishListSizes();
    edit->done.store(true, std::memory_order_release);
}

void MachineAudioProcessor::publishListSizes() noexcept
{
    for (size_t i = 0; i < sequences.size(); ++i)
    {
        publishedNoteCounts[i].store(sequences[i].notes.getNumEvents(), std::memory_order_relaxed);
        publishedControlCounts[i].store(sequences[i].controls.getNumEvents(), std::memory_order_relaxed);
    }
}

bool MachineAudioProcessor::noBlockRunsElsewhere() const noexcept
{
    const auto blockThread = lastBlockThread.load();
    return blocksHeld.load(std::memory_order_acquire) || blockThread == std::thread::id() ||
           blockThread == std::this_thread::get_id() ||
           blocksStarted.load() == blocksStartedWhenStopped.load();
}

int MachineAudioProcessor::applyDirectly(LoopEdit& edit)
{
    const juce::ScopedLock sl(sequenceLock);
    const int result = edit.apply(edit.context);
    if (result == 0 && edit.changesLoops)
        ++loopsRevision;
    publishListSizes();
    return result;
}

int MachineAudioProcessor::runLoopEdit(LoopEdit& edit)
{
    if (noBlockRunsElsewhere())
        return applyDirectly(edit);

    numLoopEditsHandedOver.fetch_add(1);
    pendingLoopEdit.store(&edit, std::memory_order_release);

    // Wait for the block; blocks that stop meanwhile (the device went away) leave the edit to this thread.
    using Clock = std::chrono::steady_clock;
    auto seenBlocks = blocksStarted.load();
    auto lastMove = Clock::now();
    for (int turn = 0;; ++turn)
    {
        if (edit.done.load(std::memory_order_acquire))
            return edit.result;

        const auto blocks = blocksStarted.load();
        const auto now = Clock::now();
        if (blocks != seenBlocks)
        {
            seenBlocks = blocks;
            lastMove = now;
        }
        else if (now - lastMove > stoppedDeviceWait)
        {
            auto* expected = &edit;
            if (pendingLoopEdit.compare_exchange_strong(expected, nullptr))
            {
                blocksStartedWhenStopped = blocks;
                return applyDirectly(edit);
            }
            // The block took it just now: it is being applied.
        }

        if (turn < 100)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

template <typename Apply> int MachineAudioProcessor::editLoops(Apply& apply, bool changesLoops)
{
    // Values a batch kept go first: they were set before this operation.
    applyBatchedControllerValues();
    LoopEdit edit;
    edit.changesLoops = changesLoops;
    edit.context = &apply;
    edit.apply = [](void* context) { return (*static_cast<Apply*>(context))(); };
    return runLoopEdit(edit);
}

int MachineAudioProcessor::roomForNotesCopy(int sourceEvents) noexcept
{
    return 2 * sourceEvents + Sequence::notesRoom;
}

int MachineAudioProcessor::roomForControlsCopy(int sourceEvents) noexcept
{
    return sourceEvents + Sequence::controlsRoom;
}

int MachineAudioProcessor::preparedNotesRoom(int sequenceIndex, int lacked) const noexcept
{
    // A margin for what the block records between the count and the edit.
    constexpr int margin = 256;
    const int published = publishedNoteCounts[static_cast<size_t>(sequenceIndex)].load();
    return std::max(lacked, roomForNotesCopy(published)) + margin;
}

int MachineAudioProcessor::preparedControlsRoom(int sequenceIndex, int lacked) const noexcept
{
    constexpr int margin = 64;
    const int published = publishedControlCounts[static_cast<size_t>(sequenceIndex)].load();
    return std::max(lacked, roomForControlsCopy(published)) + margin;
}

int MachineAudioProcessor::copyLoopLists(const Sequence& source, MidiMessageSequence& notesCopy,
                                         MidiMessageSequence& controlsCopy)
{
    const int notesNeeded = roomForNotesCopy(source.notes.getNumEvents());
    const int controlsNeeded = roomForControlsCopy(source.controls.getNumEvents());
    if (notesCopy.getRoom() < notesNeeded || controlsCopy.getRoom() < controlsNeeded)
        return std::max(notesNeeded, controlsNeeded);

    const bool copied =
        notesCopy.copyWithinRoom(source.notes) && controlsCopy.copyWithinRoom(source.controls);
    jassert(copied);
    juce::ignoreUnused(copied);
    notesCopy.updateMatchedPairs();
    return 0;
}

int MachineAudioProcessor::clampedCurrentSequence() const noexcept
{
    return juce::jlimit(0, numSequences - 1, currentSequence.load());
}

void MachineAudioProcessor::rememberLiveNotes()
{
    // Positions are the millisecond clock in 32 bits; ages are taken modulo 2^32, so wrapping is harmless.
    const auto now = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(platform::Clock::get().nowMilliseconds())));
    for (const auto metadata : interfaceInput)
    {
        const auto status = metadata.data[0] & 0xF0;
        if (status == 0x80 || status == 0x90)
            recentLiveNotes.addEvent(metadata.data, metadata.numBytes, now);
    }
}

void MachineAudioProcessor::pruneRecentLiveNotes(double seconds)
{
    const auto now =
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(platform::Clock::get().nowMilliseconds()));
    const auto limit = static_cast<float>(seconds * 1000.0);
    scratchMidi.clear();
    for (const auto metadata : recentLiveNotes)
    {
        const auto age = static_cast<float>(now - static_cast<std::uint32_t>(metadata.samplePosition));
        if (age < limit)
            scratchMidi.addEvent(metadata.data, metadata.numBytes, metadata.samplePosition);
    }
    recentLiveNotes.swapWith(scratchMidi);
}

bool MachineAudioProcessor::isRecentLiveNote(const MidiMessage& noteOn) const
{
    for (const auto metadata : recentLiveNotes)
        if (metadata.numBytes >= 2 && metadata.data[1] == noteOn.getNoteNumber() &&
            (metadata.data[0] & 0x0F) + 1 == noteOn.getChannel())
            return true;
    return false;
}

int MachineAudioProcessor::switchGrid() const
{
    auto* t = getTransport();
    if (t == nullptr || t->isForceBeat())
        return 480;

    switch (t->getTriggerOption())
    {
    case 0:
        return 1;
    case 1:
        return 480;
    case 2:
        return 1920;
    case 3:
        return juce::jmax(1,
                          static_cast<int>(sequences[static_cast<size_t>(clampedCurrentSequence())].length));
    default:
        return 480;
    }
}

bool MachineAudioProcessor::getSwitchPoint(double startTick, double endTick, SwitchPoint& result)
{
    const double grid = switchGrid();
    const double boundary = std::floor(endTick / grid) * grid;
    if (std::floor(startTick / grid) == std::floor(endTick / grid))
        return false;

    if (auto* t = getTransport())
        t->setForceBeat(false);
    result = { startTick, boundary, 0.0, endTick - boundary };
    return true;
}

void MachineAudioProcessor::eraseAndPlay(bool afterCut, int pass)
{
    const auto& r = blockRange;
    auto& notes = sequences[static_cast<size_t>(clampedCurrentSequence())].notes;
    // What follows the cut starts there, not at the start of the block: a loop's first note sounds on time.
    // A short loop's whole passes come first, each where the one before it ended.
    const bool wholePass = afterCut && pass < r.wholePasses;
    const double startTick = afterCut ? r.postWrapStart : r.start;
    const double endTick = wholePass ? r.passTicks : afterCut ? r.postWrapEnd : r.end;
    const double offset = r.samplesBeforeCut + std::min(pass, r.wholePasses) * r.passSamples;
    eraseRecordWindow(notes, startTick, endTick);
    if (countInAhead <= 120.0f)
        playSequenceEvents(
            notes, scheduledEvents, startTick, endTick, afterCut ? static_cast<int>(std::trunc(offset)) : 0,
            afterCut ? r.swingAfterCut() : r.swingBeforeCut(), afterCut ? r.postWrapTempo : r.tempo);
}

void MachineAudioProcessor::countLayer()
{
    if (recordedInPass == 0)
        return;
    const auto index = static_cast<size_t>(clampedCurrentSequence());
    layerCounts[index] = static_cast<std::uint8_t>(layerCounts[index] + 1);
    recordedInPass = 0;
}

bool MachineAudioProcessor::playSequencesAndSwitch(Transport& t)
{
    const auto& r = blockRange;

    if (t.isPlaying())
    {
        if (sequenceSwitchPending.load())
        {
            const double grid = switchGrid();
            if (std::floor(r.start / grid) != std::floor(r.end / grid))
            {
                t.setForceBeat(false);
                eraseAndPlay(false);
                switchSample = static_cast<int>(std::trunc(r.samplesBeforeCut));
                handleSequenceChange();
                blockRange.followTempoAfterCut(t.getTempo());
                eraseAndPlay(true);
                return true;
            }
        }

        if (!r.wrapped)
        {
            eraseAndPlay(false);
            return true;
        }

        // The loop end lies in this block.
        countLayer();
        eraseAndPlay(false);
        resumeIndex = 0;

        const int current = clampedCurrentSequence();
        if (r.end == t.getSequence(current).length && !t.isLooping() &&
            pendingSequence.load() < t.getNumSequences())
        {
            bool transportStopped = false;
            chooseNextSequence(t, transportStopped);
            if (transportStopped)
                return false;
        }

        switchSample = static_cast<int>(std::trunc(r.samplesBeforeCut));
        if (handleSequenceChange())
            blockRange.followSequenceAfterCut(t.getTempo());
        if (t.isPlaying())
        {
            blockRange.followTempoAfterCut(t.getTempo());
            // A loop shorter than the block comes round again inside it: each pass plays, then the next
            // starts.
            for (int pass = 0; pass < blockRange.wholePasses; ++pass)
            {
                eraseAndPlay(true, pass);
                countLayer();
                resumeIndex = 0;
                loopRestarted();
            }
            eraseAndPlay(true, blockRange.wholePasses);
        }
        return true;
    }

    switchSample = 0;
    const bool switched = handleSequenceChange();
    if ((switched || !initialControlsSent) && countInAhead <= 120.0f)
        playSequenceEvents(sequences[static_cast<size_t>(clampedCurrentSequence())].notes, scheduledEvents,
                           r.start, r.end, 0, Swing{ blockPosition.bpm, 0.0 }, t.getTempo());
    return true;
}

void MachineAudioProcessor::chooseNextSequence(Transport& t, bool& transportStopped)
{
    const int current = clampedCurrentSequence();
    if (t.isChainMode() && t.getChainLength() > 0)
    {
        const int position = chainPosition.load() + 1;
        chainPosition = position;
        if (position >= t.getChainLength())
        {
            t.stop();
            transportStopped = true;
            return;
        }
        pendingSequence = t.getChainEntry(position);
    }
    else
    {
        int next = current + 1;
        if (t.isWrapAround())
            next %= t.getNumSequences();
        pendingSequence = next;
    }

    t.followSequence(pendingSequence.load());
    postMessageToUI(EngineMessage::stamped(EngineMessage::sequencePosition(pendingSequence.load())));
}

bool MachineAudioProcessor::handleSequenceChange()
{
    auto* t = getTransport();
    const bool transportPlaying = t != nullptr && t->isPlaying();

    if (pendingSequence.load() == currentSequence.load() && !sequenceSwitchPending.load())
    {
        if (transportPlaying)
            loopRestarted();
        return false;
    }

    if (recordedInPass != 0)
    {
        const auto index = static_cast<size_t>(clampedCurrentSequence());
        layerCounts[index] = static_cast<std::uint8_t>(layerCounts[index] + 1);
        recordedInPass = 0;
    }
    const int oldIndex = clampedCurrentSequence();
    const bool reset = sequenceSwitchPending.load();

    // A switch beyond the sequences in use (or beyond any sequence) restarts the song at sequence 0.
    const int count = t != nullptr ? t->getNumSequences() : numSequences;
    const int pending = pendingSequence.load();
    if (pending >= count || pending < 0)
    {
        if (t != nullptr && !(t->isWrapAround() || t->isChainMode()))
            t->stop();
        pendingSequence = 0;
        currentSequence = 0;
        sequenceSwitchPending = false;
    }

    const int newIndex = pendingSequence.load();
    sequenceChanged(oldIndex, newIndex, reset);

    resumeIndex = 0;
    sequenceSwitchPending = false;
    currentSequence = newIndex;

    if (t != nullptr)
        t->followSequence(newIndex);

    postMessageToUI(EngineMessage::stamped(EngineMessage::sequencePosition(newIndex)));
    return true;
}

void MachineAudioProcessor::mergeInputAndRunBlockArp(int numSamples)
{
    for (const auto metadata : interfaceInput)
        if (metadata.samplePosition < numSamples)
            scheduledEvents.addEvent(metadata.data, metadata.numBytes, metadata.samplePosition);

    auto* t = getTransport();
    if (t == nullptr)
        return;

    blockArpOutput.clear();
    const auto position = t->getSongPosition();
    // While the song plays, patterns run on its clock, as the loops' notes that start them do.
    const bool onSongClock = position.isPlaying && blockRange.numSamples == numSamples;
    blockArp.process(scheduledEvents, static_cast<float>(position.songPositionTicks),
                     static_cast<float>(position.bpm), numSamples, blockArpOutput, arpSyncToPosition.load(),
                     onSongClock ? &blockRange : nullptr);
    for (const auto metadata : blockArpOutput)
        if (metadata.samplePosition >= 0 && metadata.samplePosition < numSamples)
            scheduledEvents.addEvent(metadata.data, metadata.numBytes, metadata.samplePosition);
}

void MachineAudioProcessor::handOutBlock(int numSamples)
{
    blockOutput.clear();
    const double now = platform::absoluteTime();
    const int bypassNumber = bypassController.load();

    for (const auto metadata : scheduledEvents)
    {
        if (metadata.samplePosition >= numSamples)
            break;

        const auto status = metadata.data[0] & 0xF0;
        const bool channelMessage =
            status == 0x80 || status == 0x90 || status == 0xB0 || status == 0xC0 || status == 0xE0;
        // Extended notes and controllers are system-exclusive on the outside.
        const bool extended = metadata.data[0] == 0xF0 && metadata.numBytes >= 5 &&
                              (metadata.data[3] == MidiMessage::extendedNoteKind ||
                               metadata.data[3] == MidiMessage::extendedControllerKind);
        if (!channelMessage && !extended)
            continue;

        if (status == 0xB0 && bypassNumber != 0 && metadata.data[1] == bypassNumber)
        {
            const bool on = metadata.data[2] != 0;
            if (on != bypassed.load())
                bypassed = on;
        }

        blockOutput.addEvent(metadata.data, metadata.numBytes, metadata.samplePosition);
        // A channel message fits a MidiMessage's inline bytes; an extended one (system exclusive, which
        // JUCE's keyboard state ignores anyway) goes to the interface as bytes, never through the heap.
        if (channelMessage)
            keyboardState.processNextMidiEvent(juce::MidiMessage(metadata.data, metadata.numBytes, now));
        postBytesToUI(metadata.data, metadata.numBytes, now);
    }
}

void MachineAudioProcessor::renderAudio(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, int numSamples)
{
    auto& scratch = bypassScratchBuffer();
    if (!bypassed.load() || numSamples > scratchCapacity)
    {
        processAudio(buffer, blockOutput);
        return;
    }

    // Bypassed: the machine keeps running on a scratch copy while the block's buffer keeps its input. The
    // resize keeps the memory built for the full capacity; what it held before is not needed.
    scratch.setSize(scratch.getNumChannels(), numSamples, false, false, true);
    const int channels =
        juce::jmin(getTotalNumInputChannels(), buffer.getNumChannels(), scratch.getNumChannels());
    for (int c = 0; c < channels; ++c)
        scratch.copyFrom(c, 0, buffer, c, 0, numSamples);
    processAudio(scratch, blockOutput);
}

void MachineAudioProcessor::advancePendingNoteOffs(double ticks)
{
    scratchMidi.clear();
    for (const auto metadata : pendingNoteOffs)
        scratchMidi.addEvent(metadata.data, metadata.numBytes,
                             static_cast<int>(std::trunc(metadata.samplePosition + ticks)));
    pendingNoteOffs.swapWith(scratchMidi);
}

void MachineAudioProcessor::handleInputAndRecord()
{
    auto* t = getTransport();
    for (const auto metadata : interfaceInput)
    {
        // Switch request: the value is a sequence index, or a chain position in chain mode.
        if (metadata.data[0] == 0xF2 && metadata.numBytes >= 3)
        {
            const int value = metadata.data[1] | (metadata.data[2] << 7);
            sequenceSwitchPending = true;
            if (t != nullptr && t->isChainMode())
            {
                chainPosition = value;
                pendingSequence = t->getChainEntry(value);
            }
            else
            {
                pendingSequence = value;
            }
            continue;
        }

        const MidiBytes bytes(metadata);
        const auto status = bytes.statusKind();
        const bool recordable =
            status == 0x80 || status == 0x90 || status == 0xB0 || status == 0xE0 || bytes.isExtended();
        if (!recordable)
            continue;
        // The queue keeps its order: what was set apart comes first.
        const bool startingValue = noStartingValuesLeft == 0;
        if (!startingValue)
            --noStartingValuesLeft;

        if (t != nullptr && t->isPlaying() && t->isRecording() && countInAhead < 120.0f)
        {
            recordEvent(*t, bytes, metadata.samplePosition);
            continue;
        }

        // Not recording (or still counting in): a controller becomes an initial value. All notes off is
        // none: kept, it would cut the notes at every loop start. (Controller 120 is a plain controller of
        // the instrument's, whose value a loop keeps.)
        if (bytes.isController() && !bytes.isControllerOfType(allNotesOffController) &&
            recordControllersAsInitial.load() && startingValue && isStartingValue(bytes))
        {
            if (t == nullptr || t->isLoopWrite())
                setSequenceControllerHeld(clampedCurrentSequence(), bytes);
            else
                for (int s = 0; s < t->getNumSequences(); ++s)
                    setSequenceControllerHeld(s, bytes);
        }
    }
}

void MachineAudioProcessor::recordEvent(Transport& t, const MidiBytes& m, int samplePosition)
{
    const auto& r = blockRange;
    const int current = clampedCurrentSequence();
    auto& sequence = sequences[static_cast<size_t>(current)];
    const int channel = m.getChannel();
    const float grid = quantizeGrid.load();
    const float swing = swingAmount.load();

    // In a wrapped block, ticks after the cut count from the post-wrap start; what came before the cut is
    // taken as played at the start of the new pass.
    const double ticksIntoBlock = t.samplesToTicks(samplePosition, true);
    double afterCut = r.postWrapStart + std::max(0.0, ticksIntoBlock - (r.end - r.start));
    // A short loop's whole passes lie between the cut and the post-wrap part: the event falls into one.
    if (r.wholePasses > 0 && r.passTicks > 0.0)
        afterCut = std::fmod(afterCut, r.passTicks);
    auto tick = static_cast<float>(r.wrapped ? afterCut : r.start + ticksIntoBlock);
    if (tick < 0.0f)
    {
        if (m.isNoteOnOrOff())
            countInNotes.addIfNotAlreadyThere(makeKey(m.getNoteNumber(), channel));
        tick = 0.0f;
    }
    // The event is read where it lies and written into the loop at this time: an extended one takes a body
    // made in advance there, not the heap.
    double time = tick;

    if (m.isNoteOn(false))
    {
        if (!isValidChannel(channel))
            return; // a malformed extended note: no note-off could ever end it

        int target = current;
        float q = tick;
        if (quantizeNotes.load() && grid > 0.0f)
        {
            const auto x = static_cast<float>(blockPosition.songPositionTicks);
            q = std::round(x / grid) * grid;
            if (static_cast<long long>(std::round(q / grid)) % 2 != 0)
                q += grid * 0.48f * swing;
            q = std::max(0.0f, q);
            if (q >= sequence.length)
            {
                q -= sequence.length;
                if (!r.wrapped && !t.isLooping())
                    target = (current + 1) % t.getNumSequences();
            }
        }
        time = q;

        // The pending note-off remembers its sequence in its velocity byte and grows while the key is held.
        auto noteOff = MidiMessage::noteOff(channel, m.getNoteNumber(), static_cast<std::uint8_t>(target));
        noteOff.setTimeStamp(q + 1.0f);
        pendingNoteOffs.addEvent(noteOff, static_cast<int>(std::trunc(q + 1.0f)));

        sequences[static_cast<size_t>(target)].notes.addEvent(m, time);
        ++loopsRevision;
        postMessageToUI(EngineMessage::stamped(EngineMessage::recordedEvent()));
        ++recordedInPass;
        return;
    }

    if (m.isNoteOff(true))
    {
        scratchMidi.clear();
        for (const auto metadata : pendingNoteOffs)
        {
            const MidiMessage pending(metadata.getMessage());
            if (pending.getChannel() != channel || pending.getNoteNumber() != m.getNoteNumber())
            {
                scratchMidi.addEvent(metadata.data, metadata.numBytes, metadata.samplePosition);
                continue;
            }
            writePendingNoteOff(metadata);
        }
        pendingNoteOffs.swapWith(scratchMidi);
        return;
    }

    if (m.isPitchWheel())
    {
        sequence.notes.addEvent(m, time);
        ++loopsRevision;
        return;
    }

    if (m.isController())
    {
        const int number = m.getControllerNumber();
        if (recordControllersInNotes.load() && isControllerEnabled(channel, number))
        {
            setControllerInNotes(current, number, channel, true);
            if (quantizeControllers.load() && grid > 0.0f)
            {
                const auto x = static_cast<float>(blockPosition.songPositionTicks);
                float q = std::round(x / grid) * grid;
                if (sequence.length > 0.0f)
                    q = std::fmod(q, sequence.length);
                if (static_cast<long long>(std::floor(q / grid)) % 2 != 0)
                    q += grid * 0.48f * swing;
                time = std::max(0.0f, q);
            }
            sequence.notes.addEvent(m, time);
            ++loopsRevision;
        }
        else if (recordControllersAsInitial.load())
        {
            setSequenceControllerHeld(current, m);
        }
    }
}

void MachineAudioProcessor::writePendingNoteOff(const juce::MidiMessageMetadata& pending)
{
    // The velocity byte holds the index of the sequence the note-on went into; the position is its tick.
    const MidiMessage noteOff(pending.getMessage());
    const int target = juce::jlimit(0, numSequences - 1, static_cast<int>(noteOff.getVelocity()));
    sequences[static_cast<size_t>(target)].notes.addNoteOff(MidiMessage(noteOff, pending.samplePosition));
    ++loopsRevision;
    postMessageToUI(EngineMessage::stamped(EngineMessage::recordedEvent()));
}

void MachineAudioProcessor::endHeldRecordedNotes()
{
    // A key still held when recording ends keeps the length it has reached; dropping its note-off would
    // leave the note sounding on every pass of the loop. The block holds the sequence lock.
    for (const auto metadata : pendingNoteOffs)
        writePendingNoteOff(metadata);
    pendingNoteOffs.clear();
}

void MachineAudioProcessor::carryScheduledEventsOver(int numSamples)
{
    scratchMidi.clear();
    for (const auto metadata : scheduledEvents)
        if (metadata.samplePosition >= numSamples)
            scratchMidi.addEvent(metadata.data, metadata.numBytes, metadata.samplePosition - numSamples);
    scheduledEvents.swapWith(scratchMidi);
}

// NOLINTNEXTLINE(readability-const-return-type): JUCE's signature
const juce::String MachineAudioProcessor::getInputChannelName(int channelIndex) const
{
    return juce::String(channelIndex + 1);
}

// NOLINTNEXTLINE(readability-const-return-type): JUCE's signature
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
    messagesPosted.fetch_add(1);
    interfaceToEngine.addMessageToQueue(message);
}

void MachineAudioProcessor::takeQueuedAsNoStartingValues()
{
    jassert(blocksStarted.load() == 0);
    noStartingValuesLeft = messagesPosted.load() - messagesDrained;
}

void MachineAudioProcessor::postBytesToEngine(const std::uint8_t* data, int numBytes,
                                              double timeStamp) noexcept
{
    messagesPosted.fetch_add(1);
    interfaceToEngine.addMessageToQueue(data, numBytes, timeStamp);
}

void MachineAudioProcessor::postMessageToUI(MidiMessage message)
{
    if (!hasRegisteredPanels())
        return;

    // The queue keeps bytes only: the pump knows whose queue it drains.
    message.setPostingProcessor(this);
    engineToInterface.addMessageToQueue(message);
}

void MachineAudioProcessor::postBytesToUI(const std::uint8_t* data, int numBytes, double timeStamp) noexcept
{
    if (hasRegisteredPanels())
        engineToInterface.addMessageToQueue(data, numBytes, timeStamp);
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

int MachineAudioProcessor::copyRegisteredPanels(MachinePanel** destination, int capacity) const
{
    const juce::ScopedLock sl(panelLock);
    const int count = juce::jmin(capacity, panels.size());
    for (int i = 0; i < count; ++i)
        destination[i] = panels.getUnchecked(i);
    return count;
}

bool MachineAudioProcessor::isPanelRegistered(const MachinePanel* panel) const
{
    const juce::ScopedLock sl(panelLock);
    return panels.contains(const_cast<MachinePanel*>(panel));
}

//==============================================================================
void MachineAudioProcessor::addTouchedControl(int controllerNumber, int channel)
{
    touchedControls.add(makeKey(controllerNumber, channel));
}

void MachineAudioProcessor::removeTouchedControl(int controllerNumber, int channel)
{
    touchedControls.remove(makeKey(controllerNumber, channel));
}

bool MachineAudioProcessor::isTouchedControl(std::int32_t controllerKey) const
{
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
        const std::lock_guard<std::mutex> editing(loopEditMutex);
        auto apply = [this, channel, controllerNumber, enabled]
        {
            channelEnable[static_cast<size_t>(channel - 1)][static_cast<size_t>(controllerNumber)] =
                enabled ? 1 : 0;
            return 0;
        };
        editLoops(apply);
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
    const std::lock_guard<std::mutex> editing(loopEditMutex);
    auto apply = [this]
    {
        for (auto& sequence : controllerInNotes)
            for (auto& controller : sequence)
                controller.fill(0);
        return 0;
    };
    editLoops(apply);
}

//==============================================================================
void MachineAudioProcessor::filterMidiChannels(const juce::MidiBuffer& input, juce::MidiBuffer& output, int)
{
    const std::uint32_t mask = channelMask.load();
    for (const auto metadata : input)
    {
        const MidiBytes m(metadata);
        const bool filtered =
            m.isNoteOnOrOff() || m.isPitchWheel() || m.isControllerOfType(modulationWheelController);
        // An extended message from outside may carry any channel byte; only 1-16 have a bit in the mask.
        const int channel = m.getChannel();
        if (filtered && isValidChannel(channel) && (mask & (1u << (channel - 1))) != 0)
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
    if (!isValidSequenceIndex(sequenceIndex))
        return;
    const std::lock_guard<std::mutex> editing(loopEditMutex);
    setControllersInLoops(sequenceIndex, sequenceIndex, &controller, 1);
}

void MachineAudioProcessor::setControllersInLoops(int first, int last, const MidiMessage* controllers,
                                                  size_t count)
{
    // Recorded automation the values replace is freed here, not by the block.
    MidiMessageSequence removed;
    auto apply = [this, first, last, controllers, count, &removed]
    {
        const auto replacesAutomation = [this](const MidiBytes& controller)
        {
            return controller.isController() &&
                   isControllerEnabled(controller.getChannel(), controller.getControllerNumber());
        };
        const auto matching = [](const MidiBytes& controller)
        {
            return [number = controller.getControllerNumber(),
                    channel = controller.getChannel()](const MidiMessage& m)
            { return m.isController() && m.getControllerNumber() == number && m.getChannel() == channel; };
        };

        int needed = 0;
        for (size_t i = 0; i < count; ++i)
        {
            const MidiBytes controller(controllers[i]);
            if (!replacesAutomation(controller))
                continue;
            const auto matches = matching(controller);
            for (int s = first; s <= last; ++s)
                if (controllerInNotesAt(s, controller.getControllerNumber(), controller.getChannel()))
                    for (const auto& e : sequences[static_cast<size_t>(s)].notes)
                        needed += matches(e->message) ? 1 : 0;
        }
        if (needed > removed.getRoom())
            return needed;

        for (size_t i = 0; i < count; ++i)
        {
            const MidiBytes controller(controllers[i]);
            const bool replaces = replacesAutomation(controller);
            for (int s = first; s <= last; ++s)
            {
                if (replaces &&
                    controllerInNotesAt(s, controller.getControllerNumber(), controller.getChannel()))
                {
                    const int moved =
                        sequences[static_cast<size_t>(s)].notes.moveEventsIf(matching(controller), removed);
                    jassert(moved >= 0);
                    juce::ignoreUnused(moved);
                }
                setSequenceControllerHeld(s, controller);
            }
        }
        return 0;
    };

    for (int lacked = 0;;)
    {
        int published = 0;
        for (int s = first; s <= last; ++s)
            published += publishedNoteCounts[static_cast<size_t>(s)].load();
        removed.ensureStorageAllocated(std::max(lacked, published) + 64);
        lacked = editLoops(apply);
        if (lacked == 0)
            break;
    }
}

void MachineAudioProcessor::applyBatchedControllerValues()
{
    if (batchedControllerValues.empty())
        return;
    // Moved out first: the edit below comes through editLoops again.
    const auto values = std::move(batchedControllerValues);
    batchedControllerValues.clear();
    setControllersInLoops(0, numSequences - 1, values.data(), values.size());
}

MachineAudioProcessor::ControllerValueBatch::ControllerValueBatch(MachineAudioProcessor& processor)
    : owner(processor)
{
    const std::lock_guard<std::mutex> editing(owner.loopEditMutex);
    ++owner.controllerValueBatches;
}

MachineAudioProcessor::ControllerValueBatch::~ControllerValueBatch()
{
    const std::lock_guard<std::mutex> editing(owner.loopEditMutex);
    if (--owner.controllerValueBatches == 0)
        owner.applyBatchedControllerValues();
}

void MachineAudioProcessor::setSequenceControllerHeld(int sequenceIndex, const MidiBytes& controller)
{
    if (!controller.isController() || !isValidSequenceIndex(sequenceIndex))
        return;

    const int number = controller.getControllerNumber();
    const int channel = controller.getChannel();
    if (!isControllerEnabled(channel, number))
        return;

    auto& sequence = sequences[static_cast<size_t>(sequenceIndex)];

    // A set value replaces the recorded automation of that controller.
    if (controllerInNotesAt(sequenceIndex, number, channel))
    {
        removeControllerEvents(sequence.notes, number, channel);
        setControllerInNotes(sequenceIndex, number, channel, false);
    }

    // The old value's event takes the new bytes: a control that moves allocates nothing.
    sequence.controls.replaceEventsIf(
        [number, channel](const MidiMessage& m)
        { return m.isController() && m.getControllerNumber() == number && m.getChannel() == channel; },
        controller, 0.0);
}

void MachineAudioProcessor::setSequenceControllerValue(int sequenceIndex, int channel, int controllerNumber,
                                                       int value)
{
    if (isValidChannel(channel))
        setSequenceController(sequenceIndex, MidiMessage::controllerEvent(channel, controllerNumber, value));
}

void MachineAudioProcessor::setControllerValueEverywhere(int channel, int controllerNumber, int value)
{
    const std::lock_guard<std::mutex> editing(loopEditMutex);
    if (isValidChannel(channel))
    {
        // One edit for every loop: the value changes everywhere at one block boundary.
        const MidiMessage controller = MidiMessage::controllerEvent(channel, controllerNumber, value);
        if (controllerValueBatches > 0)
            batchedControllerValues.push_back(controller);
        else
            setControllersInLoops(0, numSequences - 1, &controller, 1);
    }

    // Only the operations touch the initial controls, and they hold the edit mutex.
    if (isControllerEnabled(channel, controllerNumber))
    {
        removeControllerEvents(initialControls, controllerNumber, channel);
        initialControls.addEvent(MidiMessage::controllerEvent(channel, controllerNumber, value));
    }
}

void MachineAudioProcessor::clearPitchWheelEvents(int sequenceIndex)
{
    if (!isValidSequenceIndex(sequenceIndex))
        return;
    const std::lock_guard<std::mutex> editing(loopEditMutex);
    // The removed events are freed here, not by the block.
    MidiMessageSequence removed;
    auto apply = [this, sequenceIndex, &removed]
    {
        auto& notes = sequences[static_cast<size_t>(sequenceIndex)].notes;
        const int moved = notes.moveEventsIf([](const MidiMessage& m) { return m.isPitchWheel(); }, removed);
        return moved < 0 ? notes.getNumEvents() : 0;
    };
    for (int lacked = 0;;)
    {
        removed.ensureStorageAllocated(preparedNotesRoom(sequenceIndex, lacked));
        lacked = editLoops(apply);
        if (lacked == 0)
            break;
    }
}

//==============================================================================
void MachineAudioProcessor::insertSequence(int index)
{
    if (index < 0 || index > numSequences - 2)
        return;

    // Sequence 63 is lost; index and index + 1 both hold the old content of index. The block copies the
    // lists into ones made here; sequence 63's lists end up in them and are freed here.
    const std::lock_guard<std::mutex> editing(loopEditMutex);
    MidiMessageSequence notesCopy, controlsCopy;
    auto apply = [this, index, &notesCopy, &controlsCopy]
    {
        if (const int lacked = copyLoopLists(sequences[static_cast<size_t>(index)], notesCopy, controlsCopy))
            return lacked;
        for (int c = numSequences - 2; c >= index; --c)
        {
            sequences[static_cast<size_t>(c + 1)].takeContentFrom(sequences[static_cast<size_t>(c)]);
            controllerInNotes[static_cast<size_t>(c + 1)] = controllerInNotes[static_cast<size_t>(c)];
        }
        // The lost sequence 63 ended up at index; give index its old content back.
        auto& inserted = sequences[static_cast<size_t>(index)];
        inserted.notes.swapWith(notesCopy);
        inserted.controls.swapWith(controlsCopy);

        const int current = currentSequence.load();
        if (index < current)
        {
            currentSequence = current + 1;
            pendingSequence = current + 1;
        }
        return 0;
    };
    for (int lacked = 0;;)
    {
        notesCopy.ensureStorageAllocated(preparedNotesRoom(index, lacked));
        controlsCopy.ensureStorageAllocated(preparedControlsRoom(index, lacked));
        lacked = editLoops(apply);
        if (lacked == 0)
            break;
    }
}

void MachineAudioProcessor::copySequence(int sourceIndex, unsigned int destinationIndex)
{
    if (!isValidSequenceIndex(sourceIndex) || destinationIndex >= static_cast<unsigned int>(numSequences) ||
        static_cast<unsigned int>(sourceIndex) == destinationIndex)
        return;

    // The block may be recording into the source: it copies it, into lists made here. The destination's old
    // lists come back in them and are freed here.
    const auto destination = static_cast<size_t>(destinationIndex);
    const std::lock_guard<std::mutex> editing(loopEditMutex);
    MidiMessageSequence notesCopy, controlsCopy;
    auto apply = [this, sourceIndex, destination, &notesCopy, &controlsCopy]
    {
        const auto& source = sequences[static_cast<size_t>(sourceIndex)];
        if (const int lacked = copyLoopLists(source, notesCopy, controlsCopy))
            return lacked;
        auto& target = sequences[destination];
        target.notes.swapWith(notesCopy);
        target.controls.swapWith(controlsCopy);
        target.length = source.length;
        target.numerator = source.numerator;
        target.denominator = source.denominator;
        target.tempo = source.tempo;
        controllerInNotes[destination] = controllerInNotes[static_cast<size_t>(sourceIndex)];
        return 0;
    };
    for (int lacked = 0;;)
    {
        notesCopy.ensureStorageAllocated(preparedNotesRoom(sourceIndex, lacked));
        controlsCopy.ensureStorageAllocated(preparedControlsRoom(sourceIndex, lacked));
        lacked = editLoops(apply);
        if (lacked == 0)
            break;
    }
}

void MachineAudioProcessor::moveSequenceContent(int fromIndex, int toIndex)
{
    auto& from = sequences[static_cast<size_t>(fromIndex)];
    auto& to = sequences[static_cast<size_t>(toIndex)];
    to.notes.swapWith(from.notes);
    to.controls.swapWith(from.controls);
    std::swap(to.length, from.length);
}

void MachineAudioProcessor::followMovedSequence(Transport& t, int fromIndex, int toIndex)
{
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

    const int count = juce::jmax(1, t.getNumSequences());
    currentSequence = followed % count;
    pendingSequence = followed % count;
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

    // Lists and lengths rotate by one place between the two indices; names, time signatures and tempi stay
    // with their indices. Swapping neighbours along the way is that rotation. The played loop is followed
    // in the same block.
    const std::lock_guard<std::mutex> editing(loopEditMutex);
    auto apply = [this, t, fromIndex, toIndex]
    {
        if (fromIndex < toIndex)
            for (int i = fromIndex; i < toIndex; ++i)
                moveSequenceContent(i + 1, i);
        else
            for (int i = fromIndex; i > toIndex; --i)
                moveSequenceContent(i - 1, i);
        followMovedSequence(*t, fromIndex, toIndex);
        return 0;
    };
    editLoops(apply);
}

void MachineAudioProcessor::clearSequenceNotes(int index)
{
    if (!isValidSequenceIndex(index))
        return;
    // The empty list that takes the loop's place keeps the room recording needs; the old one is freed here.
    const std::lock_guard<std::mutex> editing(loopEditMutex);
    MidiMessageSequence old;
    old.ensureStorageAllocated(Sequence::notesRoom);
    auto apply = [this, index, &old]
    {
        sequences[static_cast<size_t>(index)].notes.swapWith(old);
        return 0;
    };
    editLoops(apply);
}

void MachineAudioProcessor::resetSequenceControls(int index)
{
    if (!isValidSequenceIndex(index))
        return;
    const std::lock_guard<std::mutex> editing(loopEditMutex);
    MidiMessageSequence copy = initialControls;
    copy.ensureStorageAllocated(copy.getNumEvents() + Sequence::controlsRoom);
    auto apply = [this, index, &copy]
    {
        sequences[static_cast<size_t>(index)].controls.swapWith(copy);
        return 0;
    };
    editLoops(apply);
}

void MachineAudioProcessor::copyPreviousSequenceControls(int index)
{
    if (index <= 0 || index >= numSequences)
        return;

    const std::lock_guard<std::mutex> editing(loopEditMutex);
    const bool withNotes = copyNotesWithControls.load();
    MidiMessageSequence notesCopy, controlsCopy;
    auto apply = [this, index, withNotes, &notesCopy, &controlsCopy]
    {
        const auto& previous = sequences[static_cast<size_t>(index - 1)];
        auto& sequence = sequences[static_cast<size_t>(index)];
        const int controlsNeeded = roomForControlsCopy(previous.controls.getNumEvents());
        const int notesNeeded = withNotes ? roomForNotesCopy(previous.notes.getNumEvents()) : 0;
        if (controlsCopy.getRoom() < controlsNeeded || notesCopy.getRoom() < notesNeeded)
            return std::max(controlsNeeded, notesNeeded);

        const bool copied = controlsCopy.copyWithinRoom(previous.controls) &&
                            (!withNotes || notesCopy.copyWithinRoom(previous.notes));
        jassert(copied);
        juce::ignoreUnused(copied);
        sequence.controls.swapWith(controlsCopy);
        if (withNotes)
        {
            notesCopy.updateMatchedPairs();
            sequence.notes.swapWith(notesCopy);
        }
        return 0;
    };
    for (int lacked = 0;;)
    {
        controlsCopy.ensureStorageAllocated(preparedControlsRoom(index - 1, lacked));
        if (withNotes)
            notesCopy.ensureStorageAllocated(preparedNotesRoom(index - 1, lacked));
        lacked = editLoops(apply);
        if (lacked == 0)
            break;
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

    // Times move in place and the insertion sort allocates nothing: the block can do it.
    const std::lock_guard<std::mutex> editing(loopEditMutex);
    auto apply = [this, count, grid, strength]
    {
        for (int s = 0; s < count; ++s)
        {
            auto& notes = sequences[static_cast<size_t>(s)].notes;
            for (const auto& e : notes)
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
        return 0;
    };
    editLoops(apply);
}

void MachineAudioProcessor::replaceLoops(std::vector<LoopReplacement>& replacements, bool clearAutomation)
{
    // Room for recording is made here, so the block only swaps.
    for (auto& r : replacements)
    {
        if (r.notes)
            r.notes->ensureStorageAllocated(r.notes->getNumEvents() + Sequence::notesRoom);
        if (r.controls)
            r.controls->ensureStorageAllocated(r.controls->getNumEvents() + Sequence::controlsRoom);
    }

    const std::lock_guard<std::mutex> editing(loopEditMutex);
    auto apply = [this, &replacements, clearAutomation]
    {
        if (clearAutomation)
            for (auto& sequence : controllerInNotes)
                for (auto& controller : sequence)
                    controller.fill(0);
        for (auto& r : replacements)
        {
            if (!isValidSequenceIndex(r.index))
                continue;
            auto& sequence = sequences[static_cast<size_t>(r.index)];
            if (r.notes)
                sequence.notes.swapWith(*r.notes);
            if (r.controls)
                sequence.controls.swapWith(*r.controls);
            for (const auto key : r.automation)
            {
                const int number = key & 0xFF;
                const int channel = key >> 8;
                if (number < numControllers && isValidChannel(channel))
                    setControllerInNotes(r.index, number, channel, true);
            }
        }
        return 0;
    };
    editLoops(apply);
}

float MachineAudioProcessor::copyLoop(int index, MidiMessageSequence& notes, MidiMessageSequence& controls)
{
    notes.clear();
    controls.clear();
    if (!isValidSequenceIndex(index))
        return 0.0f;
    float length = 0.0f;
    {
        const juce::ScopedLock sl(sequenceLock);
        const auto& sequence = sequences[static_cast<size_t>(index)];
        notes = sequence.notes;
        controls = sequence.controls;
        length = sequence.length;
    }
    notes.updateMatchedPairs();
    return length;
}

std::uint64_t MachineAudioProcessor::copyLoopNotesAtBoundary(int index, MidiMessageSequence& notes)
{
    notes.clear();
    if (!isValidSequenceIndex(index))
        return 0;
    std::uint64_t revision = 0;
    const std::lock_guard<std::mutex> editing(loopEditMutex);
    auto apply = [this, index, &notes, &revision]
    {
        const auto& source = sequences[static_cast<size_t>(index)].notes;
        const int needed = roomForNotesCopy(source.getNumEvents());
        if (notes.getRoom() < needed || !notes.copyWithinRoom(source))
            return needed;
        revision = loopsRevision;
        return 0;
    };
    for (int lacked = 0;;)
    {
        notes.clear();
        notes.ensureStorageAllocated(preparedNotesRoom(index, lacked));
        lacked = editLoops(apply, false);
        if (lacked == 0)
            break;
    }
    notes.updateMatchedPairs();
    return revision;
}

std::uint64_t MachineAudioProcessor::replaceLoopNotesIfUnchanged(int index, MidiMessageSequence& notes,
                                                                 std::uint64_t revision)
{
    if (!isValidSequenceIndex(index))
        return 0;
    // Room for recording is made here, so the block only swaps.
    notes.ensureStorageAllocated(notes.getNumEvents() + Sequence::notesRoom);
    std::uint64_t newRevision = 0;
    const std::lock_guard<std::mutex> editing(loopEditMutex);
    auto apply = [this, index, &notes, revision, &newRevision]
    {
        if (loopsRevision != revision)
            return 0;
        sequences[static_cast<size_t>(index)].notes.swapWith(notes);
        newRevision = ++loopsRevision;
        return 0;
    };
    editLoops(apply, false);
    return newRevision;
}

void MachineAudioProcessor::quantizeSequenceNotes(int index, double grid, double amount)
{
    if (!isValidSequenceIndex(index) || !(grid > 0.0))
        return;
    const std::lock_guard<std::mutex> editing(loopEditMutex);
    auto apply = [this, index, grid, amount]
    {
        for (const auto& e : sequences[static_cast<size_t>(index)].notes)
        {
            if (!e->message.isNoteOn() || e->noteOffObject == nullptr)
                continue;
            const double time = e->message.getTimeStamp();
            e->message.setTimeStamp(time + (std::round(time / grid) * grid - time) * amount);
        }
        return 0;
    };
    editLoops(apply);
}

bool MachineAudioProcessor::hasAutomation(int sequenceIndex, int controllerNumber, int channel) const
{
    return isValidSequenceIndex(sequenceIndex) && controllerNumber >= 0 &&
           controllerNumber < numControllers && isValidChannel(channel) &&
           controllerInNotesAt(sequenceIndex, controllerNumber, channel);
}

//==============================================================================
void MachineAudioProcessor::playStateChanged(bool playing)
{
    countInNotes.clearQuick();
    resumeIndex = 0;

    if (playing)
        return;

    postMessageToUI(EngineMessage::stamped(EngineMessage::allNotesOff()));
    blockArp.stopAllFromBlock();
    endHeldRecordedNotes();
    clearScheduledEvents();
    resetKeyboardState();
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
        blockArp.stopAllFromBlock();
        endHeldRecordedNotes();
        // The old loop's notes end at the switch: dropped, their note-offs would leave the instrument
        // holding them.
        dropScheduledButNoteOffs(scheduledEvents, switchSample);
        ++scheduledEventsClears;
        resetKeyboardState();
        postMessageToUI(EngineMessage::stamped(EngineMessage::allNotesOff()));
    }

    // A switch to the loop that is playing keeps its values as they are.
    if (!isValidSequenceIndex(oldIndex) || !isValidSequenceIndex(newIndex) || oldIndex == newIndex)
        return;

    // The user's held controls keep their values across the switch. The block holds the sequence lock.
    touchedControls.forEach(
        [this, oldIndex, newIndex](std::int32_t key)
        {
            const int number = key & 0xFF;
            const int channel = key >> 8;
            for (const auto& e : sequences[static_cast<size_t>(oldIndex)].controls)
                if (e->message.isController() && e->message.getControllerNumber() == number &&
                    e->message.getChannel() == channel)
                    setSequenceControllerHeld(newIndex, MidiBytes(e->message));
        });
}

void MachineAudioProcessor::clearScheduledEvents()
{
    scheduledEvents.clear();
    ++scheduledEventsClears;
}

void MachineAudioProcessor::dropScheduledButNoteOffs(juce::MidiBuffer& events, int endBy)
{
    // A note-off goes with its note-on when that is dropped too (it never sounded); the others end notes
    // the instrument is holding.
    std::array<std::uint8_t, numMidiChannels * 128> droppedNoteOns{};
    scratchMidi.clear();
    for (const auto metadata : events)
    {
        const MidiBytes m(metadata);
        const bool noteOn = m.isNoteOn(false);
        if (!noteOn && !m.isNoteOff(true))
            continue;
        const int channel = m.getChannel();
        if (channel < 1 || channel > numMidiChannels)
            continue;
        auto& dropped = droppedNoteOns[static_cast<size_t>((channel - 1) * 128 + (m.getNoteNumber() & 0x7F))];
        if (noteOn)
        {
            if (dropped < 255)
                ++dropped;
        }
        else if (dropped > 0)
            --dropped;
        else
            scratchMidi.addEvent(metadata.data, metadata.numBytes,
                                 juce::jlimit(0, endBy, metadata.samplePosition));
    }
    events.swapWith(scratchMidi);
}

void MachineAudioProcessor::resetKeyboardState()
{
    // JUCE's reset takes the keyboard state's lock; an all-notes-off per channel clears the same keys
    // without it (nothing listens to this keyboard state).
    for (int channel = 1; channel <= numMidiChannels; ++channel)
        keyboardState.processNextMidiEvent(juce::MidiMessage::allNotesOff(channel));
}

void MachineAudioProcessor::loopRestarted()
{
    postMessageToUI(EngineMessage::stamped(EngineMessage::loopPass()));
}

void MachineAudioProcessor::playSequenceEvents(const MidiMessageSequence& events, juce::MidiBuffer& output,
                                               double startTick, double endTick, int blockOffset,
                                               const Swing& clock, double tempo)
{
    if (endTick < 0.0)
        return; // the window lies wholly in the count-in

    auto* t = getTransport();
    auto& sequence = sequences[static_cast<size_t>(clampedCurrentSequence())];

    // Initial controls at the loop start; replace mode and held controls drop them instead.
    if (startTick == 0.0 || !initialControlsSent)
    {
        sequence.controls.removeEventsIf(
            [this](const MidiMessage& m)
            {
                return m.isController() &&
                       (replaceMode.load() ||
                        touchedControls.contains(makeKey(m.getControllerNumber(), m.getChannel())));
            });
        for (const auto& e : sequence.controls)
            output.addEvent(e->message, blockOffset);
        initialControlsSent = true;
    }

    const int n = events.getNumEvents();
    if (n == 0 || t == nullptr)
        return;

    // One precision for every comparison: a window edge and the next window's start are the same double,
    // so an event on the edge lies in exactly one of them.
    const double length = sequence.length;
    const bool looping = t->isLooping();
    const int resumeFrom = resumeIndex.load();
    int i = events.getNextIndexAtTime(startTick) % n;
    int lastNote = n;
    int lastController = n;
    bool played = false;

    for (int visited = 0; visited < n; ++visited, i = (i + 1) % n)
    {
        const auto* e = events.getEventPointer(i);
        const auto& m = e->message;
        const double eventTime = m.getTimeStamp();
        const bool inWindow = endTick > startTick ? (startTick <= eventTime && eventTime < endTick)
                                                  : (0.0 <= eventTime && eventTime < endTick);

        if (!inWindow)
        {
            if (!looping && eventTime == length)
                continue;
            if (eventTime > endTick)
                break;
            if (i >= resumeFrom)
                continue;
            break;
        }

        const bool insideTicks = startTick <= eventTime && eventTime < endTick;

        if (m.isNoteOn(false))
        {
            // The user has just played this note live; its recording must not sound twice.
            if (isRecentLiveNote(m) || !insideTicks)
                continue;

            const auto offset =
                blockOffset + static_cast<int>(std::trunc(clock.samplesBetween(startTick, eventTime)));
            output.addEvent(m, offset);
            lastNote = i;
            played = true;

            if (e->noteOffObject != nullptr)
            {
                const double offTime = e->noteOffObject->message.getTimeStamp();
                auto duration = static_cast<int>(std::trunc(samplesInTicks(offTime - eventTime, tempo)));
                const auto loopSamples = static_cast<int>(std::trunc(samplesInTicks(length, tempo)));
                // A looping note ends a little before the loop comes round, so its next note-on is heard; in
                // a loop of a few hundred samples, half way.
                const int gap = std::min(1000, loopSamples / 2);
                if (looping && duration > loopSamples - gap)
                    duration = loopSamples - gap;
                output.addEvent(e->noteOffObject->message, offset + duration);
            }
        }
        else if ((m.isController() || m.isPitchWheel()) && insideTicks)
        {
            output.addEvent(m, blockOffset +
                                   static_cast<int>(std::trunc(clock.samplesBetween(startTick, eventTime))));
            lastController = i;
            played = true;
        }
    }

    if (played)
        resumeIndex = std::min(lastController, lastNote) + 1;
}

void MachineAudioProcessor::eraseRecordWindow(MidiMessageSequence& events, double startTick, double endTick)
{
    auto* t = getTransport();
    const bool erasing = (t != nullptr && t->isRecording()) || eraseMode.load();
    if (!erasing || countInAhead > endTick - startTick)
        return;

    const double now = platform::Clock::get().nowMilliseconds();
    const auto firstAtOrAfterStart = [&events, startTick]
    {
        int i = 0;
        while (i < events.getNumEvents() && events.getEventTime(i) < startTick)
            ++i;
        return i;
    };

    // Events recorded within the last second belong to the pass that is recording them: they stay.
    const auto shouldErase = [this, now](const MidiMessageSequence::MidiEventHolder& e)
    {
        if (e.creationTime > now - 1000.0)
            return false;
        const auto& m = e.message;
        if (m.isController())
            return replaceMode.load() ||
                   touchedControls.contains(makeKey(m.getControllerNumber(), m.getChannel()));
        if (m.isPitchWheel())
            return erasePitchWheel.load();
        if (m.isNoteOn(false))
        {
            const auto key = makeKey(m.getNoteNumber(), m.getChannel());
            return (replaceMode.load() || eraseKeys.contains(key)) && !countInNotes.contains(key);
        }
        return false;
    };

    bool deleted = false;
    for (int i = firstAtOrAfterStart(); i < events.getNumEvents() && events.getEventTime(i) < endTick;)
    {
        if (!shouldErase(*events.getEventPointer(i)))
        {
            ++i;
            continue;
        }
        events.deleteEvent(i, true);
        deleted = true;
        i = firstAtOrAfterStart();
    }

    if (deleted)
    {
        events.updateMatchedPairs();
        events.sort();
        ++loopsRevision;
        resumeIndex = 0;
    }
}

} // namespace orvane
