#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace juce
{
class PositionableAudioSource;
}

namespace orvane
{

class BufferingAudioSource;

/** The read-ahead thread that keeps the buffers of registered buffering sources filled. One shared instance
    serves the whole process: it is made on first use and deletes itself a while after its last source left.

    Threads. addSource, removeSource, setPaused and forgetInput belong to the main thread and may wait for
    the read in progress (never longer than one chunk of one source). wake and isPaused may be called from
    the audio thread: they never wait on a file read. */
class SharedBufferingAudioSourceThread : private juce::Thread
{
public:
    /** Calls back once after a delay. The shared instance's calls back on the message thread; a test drives
        its own by hand. */
    class ShutdownTimer
    {
    public:
        virtual ~ShutdownTimer() = default;
        virtual void start(int milliseconds, std::function<void()> expired) = 0;
        virtual void stop() = 0;
    };

    /** Whether the walk over the sources runs on a thread of its own or only when readPass is called. */
    enum class Drive
    {
        ownThread,
        byHand
    };

    static constexpr int shutdownDelayMs = 5000;
    static constexpr int idleWaitMs = 500;
    static constexpr int stopTimeoutMs = 10000;

    /** No timer means the message-thread one. */
    explicit SharedBufferingAudioSourceThread(std::unique_ptr<ShutdownTimer> timer = nullptr,
                                              Drive drive = Drive::ownThread);
    ~SharedBufferingAudioSourceThread() override;

    /** The process-wide instance, made on first use. */
    static SharedBufferingAudioSourceThread* getInstance();
    /** Makes the shared instance if needed and registers the source with it, as one step, so that the
        instance cannot delete itself in between. */
    static SharedBufferingAudioSourceThread* addToInstance(BufferingAudioSource* source);
    static bool hasInstance();
    /** What the shared instance's timer does: deletes the instance unless a source registered meanwhile.
        Returns whether it was deleted. */
    static bool deleteInstanceIfIdle();

    /** Registers once, starts the thread, cancels a pending shutdown and wakes the thread. */
    void addSource(BufferingAudioSource* source);
    /** Unregisters, after the source's read in progress. When the last source leaves, the shutdown timer
        starts. */
    void removeSource(BufferingAudioSource* source);
    int getNumSources() const;

    /** While paused the thread reads nothing and every source reads straight from its input on its caller's
        thread (the offline mixdown). Pausing returns once the read in progress has finished, so the two
        never read one input at once. */
    void setPaused(bool shouldPause);
    bool isPaused() const noexcept { return paused.load(); }

    /** Returns once no read of the input is in progress; later reads use only the inputs the sources hold
        then. A sound calls this before it deletes the input its voices played, after they let go of it. */
    void forgetInput(const juce::PositionableAudioSource* input);

    void wake() noexcept { notify(); }
    /** Whether the thread of its own runs (it stops when its shutdown timer expires). */
    bool isRunning() const { return isThreadRunning(); }

    /** One walk over the sources, from the last registered to the first, each read under the list lock.
        Returns whether any source read something. Reads nothing while paused. */
    bool readPass();

private:
    void run() override;
    void stopReading();
    void shutdownTimeExpired();

    const Drive drive;
    std::unique_ptr<ShutdownTimer> shutdownTimer;
    juce::CriticalSection listLock;
    juce::Array<BufferingAudioSource*> sources;
    std::atomic<bool> paused{ false };
    std::mutex exitLock;

    JUCE_DECLARE_NON_COPYABLE(SharedBufferingAudioSourceThread)
};

} // namespace orvane
