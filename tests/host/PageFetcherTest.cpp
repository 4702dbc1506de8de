/*
 * Runs WebPageFetcher against loopback sockets: a real HTTPS server, a listener that stays silent
 * and a plain HTTP address. Answers arrive through the message loop, so fetchAndWait pumps that
 * loop on the test's own thread and turns the callback into a return value. Each test sets up JUCE
 * first, then the listening side, and the fetcher last. What reached the listening side is checked
 * along with what the fetcher answered.
 */
#include "host/PageFetcher.h"

#include "platform/MainThreadQueue.h"
#include "tests/host/LoopbackHttpsServer.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <chrono>
#include <iterator>
#include <optional>
#include <thread>

namespace orvane
{
namespace
{

struct PageAnswer
{
    bool fetched = false;
    juce::String text;
};

/** Runs the message loop until the fetcher answers (it answers on the message thread). */
std::optional<PageAnswer> fetchAndWait(WebPageFetcher& fetcher, const juce::String& address)
{
    std::optional<PageAnswer> answer;
    fetcher.fetch(juce::URL(address),
                  [&answer](bool fetched, const juce::String& text) {
                      answer = PageAnswer{ fetched, text };
                  });
    // A steady clock keeps the ceiling unaffected by wall clock changes; past it the empty
    // optional is returned, which callers assert on before reading.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!answer && std::chrono::steady_clock::now() < giveUp)
    {
        if (platform::MessageManagerQueue::dispatchPendingMessages() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return answer;
}

struct FetchCase
{
    const char* path;
    bool trusted;
    bool fetched;
    const char* why;
};

TEST(WebPageFetcherOverHttps, ATrustedServersPageIsFetchedAndNothingElse)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const FetchCase cases[] = {
        { "/page", true, true, "a page from a trusted server" },
        { "/page", false, false, "a certificate the system does not trust" },
        { "/moved", true, false, "a redirection is not followed" },
        { "/missing", true, false, "an answer other than 2xx" },
        { "/large", true, false, "a page larger than the cap" },
    };
    test::LoopbackHttpsServer server;
    // The server is told how many cases will come, five here. A fatal failure inside start ends
    // only that helper, so the macro is needed to end the test too.
    ASSERT_NO_FATAL_FAILURE(server.start(static_cast<int>(std::size(cases))));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.why);
        // An empty File hands over no certificate, which is how the second case meets one the
        // system does not know.
        WebPageFetcher fetcher(c.trusted ? server.certificate() : juce::File());
        const auto answer = fetchAndWait(fetcher, server.address() + c.path);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->fetched, c.fetched);
        if (c.fetched)
        {
            // The bytes e2 80 93 are one en dash, so the page has to be decoded as UTF-8 to match.
            EXPECT_EQ(
                answer->text,
                juce::String::fromUTF8("<html><body><h1>Sequencing \xe2\x80\x93 a guide</h1></body></html>"));
        }
        else
        {
            EXPECT_TRUE(answer->text.isEmpty());
        }
        const auto seen = juce::JSON::parse(server.readLine());
        // A refused handshake leaves no method in the server's line, and a missing property reads
        // as an empty string. The other cases do reach the server with a GET, even those answered
        // as failures.
        EXPECT_EQ(seen["method"].toString(), c.trusted ? "GET" : "") << juce::JSON::toString(seen);
    }
}

TEST(WebPageFetcherOverHttps, ACancelEndsAFetchFromAServerThatHangsAtOnceAndItIsNeverAnswered)
{
    juce::ScopedJuceInitialiser_GUI gui;
    test::LoopbackHttpsServer pages;
    ASSERT_NO_FATAL_FAILURE(pages.start());
    // Takes the connection and never says a word, not even its half of the handshake.
    juce::StreamingSocket hanging;
    ASSERT_TRUE(hanging.createListener(0, "127.0.0.1"));
    WebPageFetcher fetcher(pages.certificate());
    bool hungAnswered = false;
    fetcher.fetch(juce::URL("https://127.0.0.1:" + juce::String(hanging.getBoundPort()) + "/page"),
                  [&hungAnswered](bool, const juce::String&) { hungAnswered = true; });
    // Waits until the fetch has connected, so that the cancel meets a fetch under way and not one
    // still to begin.
    std::unique_ptr<juce::StreamingSocket> connection(hanging.waitForNextConnection());
    ASSERT_NE(connection, nullptr);
    fetcher.cancel();
    // The client lets go of the connection (a read sees its end); a ceiling only for a fetch that never ends.
    ASSERT_EQ(connection->waitUntilReady(true, 60000), 1) << "the fetch still holds the connection";
    char byte = 0;
    int got = 0;
    while ((got = connection->read(&byte, 1, false)) > 0)
        ;
    EXPECT_EQ(got, 0) << "closed by the client";

    // Answers come in order: once the next page's answer is here, one for the cancelled fetch would be too.
    const auto next = fetchAndWait(fetcher, pages.address() + "/page");
    ASSERT_TRUE(next.has_value());
    EXPECT_TRUE(next->fetched);
    EXPECT_FALSE(hungAnswered) << "a cancelled fetch is never answered";
}

TEST(WebPageFetcherOverHttps, APlainHttpAddressIsRefusedWithoutAConnection)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::StreamingSocket listener;
    ASSERT_TRUE(listener.createListener(0, "127.0.0.1"));
    WebPageFetcher fetcher;
    const auto answer =
        fetchAndWait(fetcher, "http://127.0.0.1:" + juce::String(listener.getBoundPort()) + "/page");
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->fetched);
    // A connection waiting in the backlog would make the listener readable, so once the answer is
    // here a poll with no wait is enough: 1 would mean someone connected.
    EXPECT_EQ(listener.waitUntilReady(true, 0), 0) << "nobody connected";
}

} // namespace
} // namespace orvane
