#include "host/PageFetcher.h"

#include "host/LinkOpener.h"
#include "platform/HttpsRequest.h"

#include <juce_events/juce_events.h>

namespace orvane
{

WebPageFetcher::WebPageFetcher(juce::File authorities) : certificateAuthorities(std::move(authorities))
{
}

WebPageFetcher::~WebPageFetcher()
{
    *alive = false;
    pool.removeAllJobs(true, connectionTimeoutMs * 2);
}

void WebPageFetcher::fetch(const juce::URL& address, Done done)
{
    std::weak_ptr<bool> stillAlive = alive;
    auto answer = [stillAlive, done](bool fetched, const juce::String& text)
    {
        juce::MessageManager::callAsync(
            [stillAlive, done, fetched, text]
            {
                const auto owner = stillAlive.lock();
                if (owner != nullptr && *owner)
                    done(fetched, text);
            });
    };
    if (!LinkOpener::isSecureWebAddress(address.toString(true)))
    {
        answer(false, {});
        return;
    }
    pool.addJob(
        [address, answer, authorities = certificateAuthorities]
        {
            platform::HttpsRequest::Options options;
            options.certificateAuthorities = authorities;
            options.timeoutSeconds = connectionTimeoutMs / 1000;
            int status = 0;
            juce::MemoryBlock bytes;
            const auto result = platform::HttpsRequest::get(address.toString(true), options,
                                                            static_cast<size_t>(maximumSize), status, bytes);
            if (result.failed() || status < 200 || status >= 300)
            {
                answer(false, {});
                return;
            }
            answer(true,
                   juce::String::fromUTF8(static_cast<const char*>(bytes.getData()), int(bytes.getSize())));
        });
}

} // namespace orvane
