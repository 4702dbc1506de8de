/*
 * Runs one libcurl transfer on the calling thread while letting another thread end it promptly.
 * perform drives the easy handle through a temporary multi handle, which it publishes in running
 * under runningMutex; cancel sets the flag and wakes the poll through that pointer. perform does
 * not clear the flag, so after a cancel later calls return at once too.
 */
#include "platform/CancellableTransfer.h"

#include <curl/curl.h>

#include <memory>

namespace platform
{

namespace
{
/** Long enough to cost nothing while idle; libcurl shortens it to its own timers (timeouts, retries). */
constexpr int pollCeilingMs = 1000;

struct MultiCleanup
{
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
} // namespace

void CancellableTransfer::cancel()
{
    // Set before the wakeup, so the woken loop finds it. If no handle is published yet, the flag
    // alone stops perform at its next check.
    cancelled.store(true);
    // Held across the wakeup: perform needs the same mutex to withdraw the pointer before freeing
    // the handle, so the handle stays alive during the call.
    const std::lock_guard<std::mutex> lock(runningMutex);
    if (running != nullptr)
        curl_multi_wakeup(static_cast<CURLM*>(running));
}

int CancellableTransfer::perform(void* easyHandle)
{
    auto* easy = static_cast<CURL*>(easyHandle);
    if (cancelled.load())
        return CURLE_ABORTED_BY_CALLBACK;
    std::unique_ptr<CURLM, MultiCleanup> multi(curl_multi_init());
    if (multi == nullptr || curl_multi_add_handle(multi.get(), easy) != CURLM_OK)
        return CURLE_OUT_OF_MEMORY;
    {
        const std::lock_guard<std::mutex> lock(runningMutex);
        running = multi.get();
    }

    // Stands as the result if libcurl reports nothing running and delivers no completion message.
    CURLcode result = CURLE_GOT_NOTHING;
    bool ended = false;
    while (!ended)
    {
        // Checked before each step: a cancel that woke the poll ends the transfer here, with no tick.
        if (cancelled.load())
        {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        int stillRunning = 0;
        if (const auto step = curl_multi_perform(multi.get(), &stillRunning); step != CURLM_OK)
        {
            result = CURLE_RECV_ERROR;
            break;
        }
        int queued = 0;
        // Each call yields one message, so the queue is drained before deciding whether to go on.
        while (auto* message = curl_multi_info_read(multi.get(), &queued))
        {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
            {
                result = message->data.result;
                ended = true;
            }
        }
        if (ended || stillRunning == 0)
            break;
        // A wakeup sent between the flag check and this call is not lost: libcurl then makes the
        // poll return immediately.
        if (curl_multi_poll(multi.get(), nullptr, 0, pollCeilingMs, nullptr) != CURLM_OK)
        {
            result = CURLE_RECV_ERROR;
            break;
        }
    }

    {
        // Withdrawn before the multi handle is freed on return. The easy handle is only detached
        // and stays the caller's to clean up.
        const std::lock_guard<std::mutex> lock(runningMutex);
        running = nullptr;
    }
    (void)curl_multi_remove_handle(multi.get(), easy);
    return result;
}

} // namespace platform
