#include "host/PageFetcher.h"

#include "host/LinkOpener.h"

#include <juce_events/juce_events.h>

namespace orvane
{

WebPageFetcher::WebPageFetcher() = default;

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
        [address, answer]
        {
            int status = 0;
            const auto options = juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress)
                                     .withConnectionTimeoutMs(connectionTimeoutMs)
                                     .withNumRedirectsToFollow(0)
                                     .withStatusCode(&status);
            auto stream = address.createInputStream(options);
            if (stream == nullptr || status < 200 || status >= 300)
            {
                answer(false, {});
                return;
            }
            juce::MemoryBlock bytes;
            const auto read = stream->readIntoMemoryBlock(bytes, maximumSize + 1);
            if (read > maximumSize || !stream->isExhausted())
            {
                answer(false, {});
                return;
            }
            answer(true,
                   juce::String::fromUTF8(static_cast<const char*>(bytes.getData()), int(bytes.getSize())));
        });
}

} // namespace orvane
