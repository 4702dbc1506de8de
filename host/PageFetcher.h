#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace orvane
{

/** Downloads the text of a web page for a page screen. The answer comes on the message thread, once, with
    false when the page could not be had. A screen takes one, so a test can answer by hand. */
class PageFetcher
{
public:
    using Done = std::function<void(bool fetched, const juce::String& text)>;

    virtual ~PageFetcher() = default;
    virtual void fetch(const juce::URL& address, Done done) = 0;
    /** Stops the download under way at once; its answer never comes. */
    virtual void cancel() {}
};

/** Downloads on a thread of its own, one page at a time (a new fetch stops the one under way), over https
    only with the server's certificate checked, following no redirection (one could lead to a plain http
    address), at most maximumSize bytes. Cancelling or destroying it stops the download at once, even on a
    server that hangs, and waits for nothing; the answer is then dropped. */
class WebPageFetcher final : public PageFetcher
{
public:
    static constexpr int connectionTimeoutMs = 10000;
    static constexpr int maximumSize = 4 * 1024 * 1024;

    /** Certificate authorities in a PEM file; none: the system's. */
    explicit WebPageFetcher(juce::File certificateAuthorities = {});
    ~WebPageFetcher() override;

    void fetch(const juce::URL& address, Done done) override;
    void cancel() override;

private:
    /** One download, shared with its thread, which may outlive the fetcher. */
    struct Download;

    juce::File certificateAuthorities;
    std::shared_ptr<Download> current;

    JUCE_DECLARE_NON_COPYABLE(WebPageFetcher)
};

} // namespace orvane
