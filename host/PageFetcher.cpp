/*
 * Fetches a page on a detached thread and brings its text back to the message thread. Each
 * accepted fetch has a Download that the fetcher, the thread and the posted callback share, so it
 * outlives whichever goes first. Every outcome runs through Download::answer, which looks at the
 * transfer's cancelled state before posting and again before calling done.
 */
#include "host/PageFetcher.h"

#include "host/LinkOpener.h"
#include "platform/CancellableTransfer.h"
#include "platform/HttpsRequest.h"

#include <juce_events/juce_events.h>

#include <mutex>
#include <thread>

namespace orvane
{

struct WebPageFetcher::Download
{
    platform::CancellableTransfer transfer;
    /** Held while the answer is posted, so that none is posted once cancel() has returned. */
    std::mutex mutex;

    void cancel()
    {
        // Waits at most for a post in progress in answer, since the download itself runs without
        // the mutex.
        const std::lock_guard<std::mutex> lock(mutex);
        transfer.cancel();
    }

    /** Posts the answer unless cancelled; a cancel that comes after the post still drops it. */
    static void answer(const std::shared_ptr<Download>& download, const Done& done, bool fetched,
                       const juce::String& text)
    {
        const std::lock_guard<std::mutex> lock(download->mutex);
        if (download->transfer.isCancelled())
            return;
        juce::MessageManager::callAsync(
            [download, done, fetched, text]
            {
                if (!download->transfer.isCancelled())
                    done(fetched, text);
            });
    }
};

WebPageFetcher::WebPageFetcher(juce::File authorities) : certificateAuthorities(std::move(authorities))
{
}

WebPageFetcher::~WebPageFetcher()
{
    cancel();
}

void WebPageFetcher::cancel()
{
    if (current != nullptr)
        current->cancel();
}

void WebPageFetcher::fetch(const juce::URL& address, Done done)
{
    // Cancelled before current is replaced, as nothing here could reach the old Download
    // afterwards.
    cancel();
    current = std::make_shared<Download>();
    if (!LinkOpener::isSecureWebAddress(address.toString(true)))
    {
        // Even a refusal is posted, so done is not called from inside fetch.
        Download::answer(current, done, false, {});
        return;
    }
    // Captures copies and not this, because the thread may still run when the fetcher is gone.
    std::thread(
        [address, done = std::move(done), download = current, authorities = certificateAuthorities]
        {
            platform::HttpsRequest::Options options;
            options.certificateAuthorities = authorities;
            options.timeoutSeconds = connectionTimeoutMs / 1000;
            options.transfer = &download->transfer;
            int status = 0;
            juce::MemoryBlock bytes;
            const auto result = platform::HttpsRequest::get(address.toString(true), options,
                                                            static_cast<size_t>(maximumSize), status, bytes);
            // A redirect counts as a failure: 301 lies outside 200 to 299.
            if (result.failed() || status < 200 || status >= 300)
                return Download::answer(download, done, false, {});
            Download::answer(download, done, true,
                             juce::String::fromUTF8(static_cast<const char*>(bytes.getData()),
                                                    static_cast<int>(bytes.getSize())));
        })
        .detach();
}

} // namespace orvane
