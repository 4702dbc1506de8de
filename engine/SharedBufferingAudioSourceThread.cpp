/*
 * Runs the read-ahead of many buffering sources on one thread, which reads a chunk per source in
 * each pass and waits when a pass finds nothing to do. The list lock guards the sources and is
 * held during each read; the instance lock guards the shared pointer. Where both are needed, the
 * instance lock is taken first. Removing the last source starts a timer, adding one stops it, and
 * its expiry deletes the shared instance or just stops the thread of a separate one.
 */
#include "engine/SharedBufferingAudioSourceThread.h"

#include "engine/BufferingAudioSource.h"

#include <juce_events/juce_events.h>

namespace orvane
{
namespace
{

class MessageThreadTimer final : public SharedBufferingAudioSourceThread::ShutdownTimer, private juce::Timer
{
public:
    ~MessageThreadTimer() override { stopTimer(); }

    void start(int milliseconds, std::function<void()> expired) override
    {
        callback = std::move(expired);
        startTimer(milliseconds);
    }

    void stop() override { stopTimer(); }

private:
    void timerCallback() override
    {
        // juce::Timer repeats until stopped, so stopping first makes this a single shot.
        stopTimer();
        // The callback may delete the thread and with it this timer: run a copy.
        const auto expired = callback;
        expired();
    }

    std::function<void()> callback;
};

juce::CriticalSection& instanceLock()
{
    static juce::CriticalSection lock;
    return lock;
}

SharedBufferingAudioSourceThread* sharedInstance = nullptr;

} // namespace

SharedBufferingAudioSourceThread::SharedBufferingAudioSourceThread(std::unique_ptr<ShutdownTimer> timer,
                                                                   Drive driveMode)
    : juce::Thread("shared thread"), drive(driveMode), shutdownTimer(std::move(timer))
{
    if (shutdownTimer == nullptr)
        shutdownTimer = std::make_unique<MessageThreadTimer>();
}

SharedBufferingAudioSourceThread::~SharedBufferingAudioSourceThread()
{
    // The timer's callback captures this, so it is stopped before the rest is taken down.
    shutdownTimer->stop();
    stopReading();
}

void SharedBufferingAudioSourceThread::stopReading()
{
    stopThread(stopTimeoutMs);
    // Pairs with the end of run(): the library's own hand-over at thread exit is invisible to race checkers.
    const std::lock_guard<std::mutex> exited(exitLock);
}

SharedBufferingAudioSourceThread* SharedBufferingAudioSourceThread::getInstance()
{
    const juce::ScopedLock sl(instanceLock());
    if (sharedInstance == nullptr)
        sharedInstance = new SharedBufferingAudioSourceThread();
    return sharedInstance;
}

SharedBufferingAudioSourceThread*
SharedBufferingAudioSourceThread::addToInstance(BufferingAudioSource* source)
{
    // Held across both steps so that deleteInstanceIfIdle cannot delete the instance between
    // finding it and adding the source. getInstance takes the same lock again, which works because
    // juce::CriticalSection is re-entrant.
    const juce::ScopedLock sl(instanceLock());
    auto* instance = getInstance();
    instance->addSource(source);
    return instance;
}

bool SharedBufferingAudioSourceThread::hasInstance()
{
    const juce::ScopedLock sl(instanceLock());
    return sharedInstance != nullptr;
}

bool SharedBufferingAudioSourceThread::deleteInstanceIfIdle()
{
    // Declared outside the locked block so that the destructor, which waits for the thread to
    // stop, runs after the instance lock is released.
    std::unique_ptr<SharedBufferingAudioSourceThread> idle;
    {
        const juce::ScopedLock sl(instanceLock());
        if (sharedInstance == nullptr || sharedInstance->getNumSources() > 0)
            return false;
        idle.reset(sharedInstance);
        sharedInstance = nullptr;
    }
    return true;
}

void SharedBufferingAudioSourceThread::addSource(BufferingAudioSource* source)
{
    {
        const juce::ScopedLock sl(listLock);
        sources.addIfNotAlreadyThere(source);
    }
    shutdownTimer->stop();
    // With any other drive no thread is started here. An instance whose thread was stopped by the
    // timer gets it back at this point.
    if (drive == Drive::ownThread && !isThreadRunning())
        startThread(juce::Thread::Priority::high);
    wake();
}

// Reads hold the list lock, so on return no pass is still reading this source. The thread itself
// keeps running until the shutdown delay has passed.
void SharedBufferingAudioSourceThread::removeSource(BufferingAudioSource* source)
{
    bool empty = false;
    {
        const juce::ScopedLock sl(listLock);
        sources.removeFirstMatchingValue(source);
        empty = sources.isEmpty();
    }
    if (empty)
        shutdownTimer->start(shutdownDelayMs, [this] { shutdownTimeExpired(); });
}

int SharedBufferingAudioSourceThread::getNumSources() const
{
    const juce::ScopedLock sl(listLock);
    return sources.size();
}

void SharedBufferingAudioSourceThread::shutdownTimeExpired()
{
    bool isShared = false;
    {
        const juce::ScopedLock sl(instanceLock());
        isShared = this == sharedInstance;
    }
    if (isShared)
    {
        // This call may delete this object, so no member may be touched after it. It counts the
        // sources again, since one may have been added after the timer ran out.
        deleteInstanceIfIdle();
        return;
    }
    // An instance of its own just stops reading; a new source starts it again.
    if (getNumSources() == 0)
        stopReading();
}

void SharedBufferingAudioSourceThread::setPaused(bool shouldPause)
{
    paused = shouldPause;
    if (shouldPause)
    {
        // Taking the list lock waits out the read in progress.
        const juce::ScopedLock sl(listLock);
        return;
    }
    wake();
}

void SharedBufferingAudioSourceThread::resumeSharedInstance()
{
    const juce::ScopedLock sl(instanceLock());
    if (sharedInstance != nullptr)
        sharedInstance->setPaused(false);
}

void SharedBufferingAudioSourceThread::forgetInput(const juce::PositionableAudioSource* input)
{
    // Every read runs under the list lock and looks the input up afresh, so once the lock is ours no read of
    // the input is in progress and none will start unless a source still holds it.
    const juce::ScopedLock sl(listLock);
    // The loop changes nothing: in debug builds it checks that the sources have already let go of
    // the input.
    for (auto* source : sources)
    {
        jassert(source->getSource() != input);
        juce::ignoreUnused(source, input);
    }
}

// Gives each source at most one chunk, from the last in the list to the first, and returns true if
// a chunk was read. A source appended during the pass waits for the next one.
bool SharedBufferingAudioSourceThread::readPass()
{
    bool readSomething = false;
    int index = getNumSources() - 1;
    for (; index >= 0; --index)
    {
        if (paused.load() || threadShouldExit())
            break;
        // Locked anew for each source, so adding or removing has to wait for one read at most, not
        // for a whole pass.
        const juce::ScopedLock sl(listLock);
        // The list may have shrunk since it was counted; juce::Array returns a null pointer for an
        // index out of range.
        auto* source = sources[index];
        if (source != nullptr && source->getNumSamplesToBuffer() > 0 && source->readNextBufferChunk())
            readSomething = true;
    }
    return readSomething;
}

void SharedBufferingAudioSourceThread::run()
{
    // After a pass that read something the next follows at once; otherwise the thread waits up to
    // idleWaitMs, which also covers being paused.
    while (!threadShouldExit())
        if (!readPass())
            wait(idleWaitMs);
    const std::lock_guard<std::mutex> exiting(exitLock);
}

} // namespace orvane
