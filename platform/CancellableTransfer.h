#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>

namespace platform
{

/** Runs one libcurl transfer on the calling thread so that another thread can stop it at once.

    libcurl looks at its progress callback only about once a second while a server is silent, so a cancel
    read there waits for that tick; here the transfer waits in libcurl's multi poll instead, and cancel()
    wakes that poll. A cancel holds until clear(): one that comes before the transfer starts stops it too.
    cancel(), clear() and isCancelled() may be called from any thread, perform() from one at a time. */
class CancellableTransfer
{
public:
    CancellableTransfer() = default;
    ~CancellableTransfer() = default;

    /** Runs the easy handle (a CURL*) to its end; its CURLcode, CURLE_ABORTED_BY_CALLBACK once cancelled. */
    [[nodiscard]] int perform(void* easyHandle);

    void cancel();
    void clear() { cancelled.store(false); }
    bool isCancelled() const { return cancelled.load(); }

private:
    std::atomic<bool> cancelled{ false };
    /** The multi handle of the running transfer (a CURLM*), guarded so cancel() never wakes a freed one. */
    std::mutex runningMutex;
    void* running = nullptr;

    JUCE_DECLARE_NON_COPYABLE(CancellableTransfer)
};

} // namespace platform
