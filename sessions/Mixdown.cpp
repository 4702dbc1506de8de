/*
 * Renders the song to a temporary WAV file on a writer thread, then copies it to the documents
 * folder. Starting borrows the live engine: the output is stopped and the transport reconfigured,
 * and the writer is then started on the same processor graph. A timer polls the writer's flags,
 * passes progress to the delegate and, once the writer ends, gives the engine back before saving
 * or discarding the file. A writer that exists marks a render in progress, from the start until
 * the cleanup, and bars a second one.
 */
#include "sessions/Mixdown.h"

#include "engine/EngineConstants.h"
#include "engine/MachineAudioProcessor.h"
#include "engine/MidiMessage.h"
#include "engine/Transport.h"
#include "engine/io/AudioProcessorDiskWriter.h"
#include "platform/Clock.h"
#include "platform/FileOps.h"
#include "sessions/FileNaming.h"

#include <iostream>

namespace orvane
{

Mixdown::Mixdown(MixdownHost& hostToUse, Folders foldersToUse)
    : host(hostToUse), folders(std::move(foldersToUse))
{
}

Mixdown::~Mixdown()
{
    // Destroyed in mid-render, the object still has to give the engine back, so the host must
    // outlive it. The delegate is not told.
    if (writer != nullptr)
    {
        writer->cancel();
        cleanup();
        discardFile();
    }
}

// The temporary and the saved path both derive from this name, so it must not change during a
// render: the save would then look for a temporary file that was never written.
void Mixdown::setFilename(const juce::String& newName, bool overwrite)
{
    if (newName == name)
        return;
    if (overwrite)
    {
        // One that stays makes the save refuse to replace it, which is said.
        (void)platform::FileOps::deleteFile(FileNaming::childFile(folders.documents, newName + ".wav"));
        name = newName;
    }
    else
    {
        name = FileNaming::getUniqueFilename(newName, folders.documents);
    }
}

juce::File Mixdown::fullPathForTempFile() const
{
    return FileNaming::childFile(folders.temporary, name + ".wav");
}

juce::File Mixdown::fullPathForSavedFile() const
{
    return FileNaming::childFile(folders.documents, name + ".wav");
}

// Counts from first up to but not including end. In chain mode these are positions in the chain,
// and each entry names the sequence to measure, so a sequence chained twice counts twice. Entries
// outside the sequence range add nothing.
float Mixdown::calculateMixdownLengthFrom(int first, int end) const
{
    auto& transport = host.mixdownTransport();
    const bool songMode = transport.isChainMode();
    const int stop =
        songMode ? juce::jmin(end, transport.getChainLength()) : juce::jmin(end, transport.getNumSequences());
    float seconds = 0.0f;
    for (int i = juce::jmax(0, first); i < stop; ++i)
    {
        const int index = songMode ? transport.getChainEntry(i) : i;
        if (index < 0 || index >= numSequences)
            continue;
        const auto& sequence = transport.getSequence(index);
        // A tempo of 0 (or none at all) would make the length endless: the tempo range holds here too.
        const float tempo =
            std::isfinite(sequence.tempo)
                ? juce::jlimit(Transport::minimumTempo, Transport::maximumTempo, sequence.tempo)
                : Sequence::defaultTempo;
        const float length = std::isfinite(sequence.length) ? juce::jmax(0.0f, sequence.length) : 0.0f;
        // Ticks become quarter notes, then seconds: a length of 4 * ticksPerQuarter at tempo 120
        // adds 4 * 0.5 = 2 seconds.
        seconds += length * (1.0f / float(ticksPerQuarter)) * (60.0f / tempo);
    }
    return seconds;
}

bool Mixdown::start()
{
    return startAtSequence(0, host.mixdownTransport().getNumSequences());
}

// False has two meanings: a render is already running, of which the delegate hears nothing, or
// there is nothing to render, which it has already been told when this returns.
bool Mixdown::startAtSequence(int first, int end)
{
    if (writer != nullptr)
        return false;
    const float length = calculateMixdownLengthFrom(first, end);
    if (!(length > 0.0f))
    {
        if (delegate != nullptr)
            delegate->mixdownDidFail(*this, nothingToRenderText, false);
        return false;
    }
    auto& transport = host.mixdownTransport();
    startTimer(pollMilliseconds);

    // Must be read before the changes below, since cleanup restores the transport from it.
    saved = { transport.isLooping(), transport.isClickOn(), transport.getTriggerOption(),
              transport.getNumSequences() };
    transport.setTriggerOption(0);
    transport.setWrapAround(false);
    host.stopTransportForMixdown();
    std::cerr << "---might need to tell buffering thread that it is in mix down mode---" << std::endl;
    // The writer's thread is about to run the graph, so the output must not be running it as well.
    host.stopOutput();

    const bool songMode = transport.isChainMode();
    const int firstIndex =
        songMode ? (transport.getChainLength() > 0 ? transport.getChainEntry(0) : 0) : first;
    for (auto* processor : host.mixdownProcessors())
    {
        // Both indices on the first sequence, so that a single-sequence export renders that sequence.
        processor->currentSequence = firstIndex;
        processor->pendingSequence = firstIndex;
        processor->chainPosition = 0;
        processor->prepareForMixdown();
    }
    // The render starts on that sequence with nothing pending, so no switch would hand the transport its
    // tempo: it takes it now, not the tempo of whatever played last.
    transport.followSequence(firstIndex);
    if (!songMode)
    {
        // The engine counts the sequences in use from 0 and stops after the last of them.
        transport.setNumSequences(end);
        transport.setLooping(false);
    }
    transport.setClickOn(false);
    // Taken after followSequence, so that only the tick position differs from what the transport
    // holds by then.
    auto position = transport.getSongPosition();
    position.songPositionTicks = 0.0;

    total = length;
    // The name has to be settled before the first use of the temporary path below.
    if (name.isEmpty())
        setFilename(defaultName, false);
    // A leftover render that stays makes this one's write fail, which is said.
    (void)platform::FileOps::deleteFile(fullPathForTempFile());
    const int blockSize = host.lastCallbackSize() > 0 ? host.lastCallbackSize() : defaultBlockSize;

    writer = std::make_unique<AudioProcessorDiskWriter>();
    writer->setProcessorAndTransport(&host.mixdownGraph(), &transport);
    if (delegate != nullptr)
        writer->metadata = delegate->getMetaDataForMixdown();
    // With openFile set, the writer gets what that returns for the temporary path instead of
    // opening the path itself.
    if (openFile)
        writer->setup(total, openFile(fullPathForTempFile()), blockSize);
    else
        writer->setup(total, fullPathForTempFile().getFullPathName(), blockSize);
    transport.setPositionInfo(position);
    transport.setLooping(false);
    // Comes last: from here on the other thread uses the graph and the transport, so their setup
    // must be complete.
    writer->start();
    return true;
}

// Only asks the writer to stop. The engine stays borrowed, and a new start is refused, until the
// next timer tick sees the flag, cleans up and reports the cancellation.
void Mixdown::cancel()
{
    if (writer != nullptr)
        writer->cancel();
}

bool Mixdown::isWriterThreadRunning() const
{
    return writer != nullptr && writer->isThreadRunning();
}

void Mixdown::waitForWriter()
{
    // Without a time limit it answers only once the thread has ended.
    if (writer != nullptr)
        (void)writer->waitForThreadToExit(-1);
}

void Mixdown::handleTimer()
{
    if (writer == nullptr)
        return;
    // The writer is read again right after this call, so the delegate must not destroy this object
    // from it.
    if (delegate != nullptr)
        delegate->mixdownDidUpdateProgress(*this, writer->progress.load());
    // Finished is tested first, so a cancel that arrives after the last block still saves the
    // song. Cleanup stops the timer and drops the writer, so the outcome is reported once.
    if (writer->finished.load())
    {
        cleanup();
        const auto saved = saveFile();
        if (delegate != nullptr)
        {
            if (saved.wasOk())
                delegate->mixdownDidFinish(*this);
            else
                delegate->mixdownDidFail(*this, saved.getErrorMessage(), false);
        }
    }
    else if (writer->cancelled.load() || writer->failed.load())
    {
        // Read before cleanup, which destroys the writer and its flags.
        const bool wasCancelled = writer->cancelled.load();
        cleanup();
        discardFile();
        if (delegate != nullptr)
            delegate->mixdownDidFail(*this,
                                     wasCancelled ? juce::String("cancelled")
                                                  : "The song could not be written: the disk may be full",
                                     wasCancelled);
    }
}

// Needs a writer. Blocks the caller until the render thread has ended, then undoes what
// startAtSequence did to the engine, for a finished, failed, cancelled or abandoned render alike.
void Mixdown::cleanup()
{
    // The render thread must have ended before the output runs the graph again or the writer goes.
    writer->stopThread(-1);

    const double now = platform::absoluteTime();
    auto rewind = MidiMessage::songPositionPointer(0);
    auto silence = MidiMessage::allNotesOff(1);
    rewind.setTimeStamp(now);
    silence.setTimeStamp(now);
    for (auto* processor : host.mixdownProcessors())
    {
        processor->currentSequence = 0;
        processor->pendingSequence = 0;
        processor->sequenceSwitchPending = true;
        processor->postMessageToEngine(rewind);
        processor->postMessageToEngine(silence);
    }
    // Stopped before the output returns, so that the song does not play on from where the render
    // left it.
    host.stopTransportForMixdown();
    auto& transport = host.mixdownTransport();
    host.startOutput();
    transport.setNumSequences(saved.sequences);
    transport.setLooping(saved.looping);
    transport.setClickOn(saved.click);
    transport.setTriggerOption(saved.triggerOption);
    stopTimer();
    // Unlike the four settings above, chain mode and wrap-around end at fixed values, not at those
    // found at the start.
    transport.setChainMode(false);
    transport.setWrapAround(true);
    writer.reset();
}

juce::Result Mixdown::saveFile()
{
    // Checked again here, because a file of this name may have appeared while the song was
    // rendering. On either failure the temporary render is kept; only a successful copy removes
    // it.
    const auto destination = fullPathForSavedFile();
    if (destination.exists())
        return juce::Result::fail(destination.getFileName() + " already exists in the documents folder");
    if (const auto copied = platform::FileOps::copyFile(fullPathForTempFile(), destination); copied.failed())
        return juce::Result::fail("The song could not be copied to the documents folder: " +
                                  copied.getErrorMessage());
    discardFile();
    return juce::Result::ok();
}

void Mixdown::discardFile()
{
    // Best effort: a temporary render left over is replaced by the next one.
    (void)platform::FileOps::deleteFile(fullPathForTempFile());
}

} // namespace orvane
