/*
 * Follows a push message from its arrival to the banner, and a device token from its bytes to the
 * registration server. The handler stores a message and then opens its page, shows a banner or
 * leaves it; the tests give it an opener and a sender that record, and a clock moved by hand.
 * Later tests use a real HTTPS server on loopback, then a folder from which PushInbox takes
 * dropped JSON files. Banner slides and the inbox's polling wait for that clock, so a test
 * advances it before looking at their outcome.
 */
#include "host/KelvorPushHandler.h"
#include "host/NotificationBannerView.h"
#include "host/PushInbox.h"

#include "platform/UserDefaults.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Label.h"
#include "platform/ui/ToolkitClock.h"
#include "tests/host/LoopbackHttpsServer.h"
#include "tests/host/RecordingLinkOpener.h"
#include "tests/support/HostileJson.h"
#include "tests/support/RefusingDefaults.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <iostream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace orvane
{
namespace
{

using Texts = std::vector<juce::String>;

/** Keeps what would be sent. */
struct RecordingPushSender final : PushRegistrationSender
{
    // Answers before it returns, on the caller's thread, so a test can look at the recorded pairs
    // straight after the call. The callback may be empty.
    void send(const juce::String& address, const juce::String& body, Done done) override
    {
        sent.emplace_back(address, body);
        if (done)
            done(juce::Result::ok());
    }
    std::vector<std::pair<juce::String, juce::String>> sent;
};

// Builds {"aps": {"alert": ...}, "url": ...}. A void link leaves "url" out altogether, which is
// not the same as sending an empty one. The objects are reference counted, so each release() hands
// its object over to the var that then keeps it alive.
juce::var pushInfo(const juce::String& alert, const juce::var& link)
{
    auto aps = std::make_unique<juce::DynamicObject>();
    aps->setProperty("alert", alert);
    auto info = std::make_unique<juce::DynamicObject>();
    info->setProperty("aps", juce::var(aps.release()));
    if (!link.isVoid())
        info->setProperty("url", link);
    return juce::var(info.release());
}

// Name, application identifier and the production flag, in that order. Tests that need the other
// delivery copy it and change the flag.
const KelvorPushHandler::Identity pushIdentity{ "iVorthelVS", "org.ivorthelvs.synth", false };

/** A handler over scratch defaults, an opener that records and a window for its banner. */
struct PushMessages : ::testing::Test
{
    PushMessages() { handler.setWindowView(&window); }
    // Runs before the members are destroyed, so animations still under way end while the banner
    // and the window they move exist.
    ~PushMessages() override { platform::ui::Animator::finishAll(); }

    // The handler is declared last and so is destroyed first, ahead of the defaults, opener,
    // sender and window it works with. The clock is installed before any view is made.
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    juce::TemporaryFile defaultsFile{ ".plist" };
    platform::UserDefaults defaults{ defaultsFile.getFile() };
    test::RecordingLinkOpener opener;
    RecordingPushSender sender;
    platform::ui::View window{ juce::Rectangle<float>(0, 0, 1024, 768) };
    KelvorPushHandler handler{ defaults, opener, sender, pushIdentity };
};

TEST(PushToken, IsLowerCaseHexWithNothingBetweenTheBytes)
{
    // The first byte is below 0x10, so a conversion that drops leading zeros would be caught: 0x0a
    // has to give "0a". The second check takes the printed form of a token, with its angle
    // brackets and spaces, and must give the same kind of text.
    const std::uint8_t bytes[] = { 0x0a, 0x1b, 0x2c, 0x3d, 0xff };
    EXPECT_EQ(KelvorPushHandler::tokenText(juce::MemoryBlock(bytes, sizeof(bytes))), "0a1b2c3dff");
    EXPECT_EQ(KelvorPushHandler::tokenTextFromDescription("<0a1b 2c3d>"), "0a1b2c3d");
}

TEST(PushRegistration, TheBodyCarriesTheTokenTheApplicationAndItsDelivery)
{
    for (const bool production : { false, true })
    {
        auto who = pushIdentity;
        who.production = production;
        const auto body = juce::JSON::parse(KelvorPushHandler::registrationBody("0a1b2c3d", who));
        EXPECT_EQ(body["registration_id"].toString(), "0a1b2c3d");
        // The type is checked along with the value, since a 1 or a "true" would also convert to
        // true but is a different thing in JSON.
        EXPECT_TRUE(body["active"].isBool() && static_cast<bool>(body["active"]));
        EXPECT_EQ(body["app"]["name"].toString(), "iVorthelVS");
        EXPECT_EQ(body["app"]["app_identifier"].toString(), "org.ivorthelvs.synth");
        EXPECT_TRUE(body["production"].isBool());
        EXPECT_EQ(static_cast<bool>(body["production"]), production);
    }
}

TEST(PushRegistration, GoesOnlyToAnHttpsServer)
{
    const std::pair<const char*, const char*> cases[] = {
        { "https://push.example.org", "https://push.example.org/v1/device/apns/0a1b" },
        { "https://push.example.org/", "https://push.example.org/v1/device/apns/0a1b" },
        { "http://push.example.org", "" },
        { "ftp://push.example.org", "" },
        { "https://", "" },
        { "", "" },
    };
    for (const auto& [server, address] : cases)
        EXPECT_EQ(KelvorPushHandler::registrationAddress(server, "0a1b"), address) << server;
}

TEST_F(PushMessages, WithoutAServerSettingNothingIsSent)
{
    const std::uint8_t bytes[] = { 1, 2 };
    // The same token is tried with no setting, with a plain http server and with an https one. The
    // return value says whether anything was handed to the sender; the bytes 1 and 2 appear in the
    // path as "0102".
    EXPECT_FALSE(handler.registerForKelvorWithDeviceToken(juce::MemoryBlock(bytes, 2)));
    ASSERT_TRUE(defaults.setString(KelvorPushHandler::serverAddressKey, "http://push.example.org").wasOk());
    EXPECT_FALSE(handler.registerForKelvorWithDeviceToken(juce::MemoryBlock(bytes, 2)));
    EXPECT_TRUE(sender.sent.empty());
    ASSERT_TRUE(defaults.setString(KelvorPushHandler::serverAddressKey, "https://push.example.org").wasOk());
    EXPECT_TRUE(handler.registerForKelvorWithDeviceToken(juce::MemoryBlock(bytes, 2)));
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.sent[0].first, "https://push.example.org/v1/device/apns/0102");
}

struct ReceiveCase
{
    const char* name;
    // Void for a message without a link; pushInfo then leaves the property out.
    juce::var link;
    bool fromLaunch;
    KelvorPushHandler::Reaction reaction;
    Texts opened;
    bool bannerViewsAPage;
};

TEST_F(PushMessages, AReceivedMessageIsKeptAndThenOpenedShownOrLeft)
{
    using R = KelvorPushHandler::Reaction;
    // Two things decide the outcome: whether the user opened the application through the message,
    // and whether its link is a web page. Opened with a web link goes to the page and opened
    // without one is just stored, while a message that arrives during use gives a banner whatever
    // its link is.
    const ReceiveCase cases[] = {
        { "opened with a link",
          "https://news.example.org/a",
          true,
          R::openedPage,
          { "https://news.example.org/a" },
          false },
        { "opened without a link", juce::var(), true, R::storedOnly, {}, false },
        { "opened with a file link", "file:///etc/passwd", true, R::storedOnly, {}, false },
        { "opened with a script link", "javascript:alert(1)", true, R::storedOnly, {}, false },
        { "while running with a link", "http://news.example.org/b", false, R::banner, {}, true },
        { "while running without a link", juce::var(), false, R::banner, {}, false },
        { "while running with another scheme", "veskorvane://open", false, R::banner, {}, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Put back before each case, so that a link that was left alone can be told from one that
        // was overwritten, and nothing carries over from the case before.
        ASSERT_TRUE(
            defaults.setString(KelvorPushHandler::lastPushURLKey, "https://earlier.example.org").wasOk());
        opener.opened.clear();
        EXPECT_EQ(handler.receivePush(pushInfo(c.name, c.link), c.fromLaunch), c.reaction);
        EXPECT_EQ(defaults.stringForKey(KelvorPushHandler::lastPushMessageKey), c.name);
        // Good enough for the links in this table, where the others start with "file",
        // "javascript" or "veskorvane".
        const bool webLink = c.link.isString() && c.link.toString().startsWith("http");
        EXPECT_EQ(defaults.stringForKey(KelvorPushHandler::lastPushURLKey),
                  webLink ? c.link.toString() : juce::String("https://earlier.example.org"))
            << "a message without a web link leaves the earlier one";
        EXPECT_EQ(opener.opened, c.opened);
        EXPECT_EQ(handler.banner() != nullptr, c.reaction == R::banner);
        if (auto* banner = handler.banner())
        {
            EXPECT_EQ(banner->messageLabel().text(), c.name);
            EXPECT_EQ(banner->viewNotificationButton().isEnabled(), c.bannerViewsAPage);
            // Sends the action straight to the button, even when it is disabled, so a message
            // without a web link must open nothing in that case either.
            banner->viewNotificationButton().sendActions(platform::ui::Control::touchUpInside);
            EXPECT_EQ(opener.opened, c.bannerViewsAPage ? Texts{ c.link.toString() } : Texts{});
            // The banner slides out before it goes, so the clock has to pass the end of that
            // animation; the next case then starts without a banner.
            handler.dismissBanner();
            clock.advance(1.0);
            EXPECT_EQ(handler.banner(), nullptr);
        }
    }
}

TEST(PushMessagesNotKept, AMessageTheDefaultsRefuseIsToldOnceAndStillShown)
{
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    testsupport::RefusingDefaults refusing;
    // The rest depends on writes really being refused, so the test stops here if the set-up did
    // not bring that about.
    ASSERT_TRUE(refusing.blocked);
    test::RecordingLinkOpener opener;
    RecordingPushSender sender;
    platform::ui::View window{ juce::Rectangle<float>(0, 0, 1024, 768) };
    KelvorPushHandler handler{ refusing.store, opener, sender, pushIdentity };
    handler.setWindowView(&window);
    // Three messages, each with its own number: the text checked below is then known to come from
    // the last one, and a report repeated for every message would be counted.
    for (int message = 1; message <= 3; ++message)
        EXPECT_EQ(handler.receivePush(pushInfo("News " + juce::String(message),
                                               "https://news.example.org/" + juce::String(message)),
                                      false),
                  KelvorPushHandler::Reaction::banner);
    // An assertion and not an expectation, because the lines below read the first entry.
    ASSERT_EQ(refusing.log.told.size(), 1u) << "told once, and only once";
    EXPECT_EQ(refusing.log.told[0].first, KelvorPushHandler::lastPushWhat);
    EXPECT_TRUE(refusing.log.told[0].second.isNotEmpty()) << "the reason is told";
    // A refused write still leaves the value readable in the running program, so the newest
    // message is not lost to it.
    EXPECT_EQ(refusing.store.stringForKey(KelvorPushHandler::lastPushMessageKey), "News 3");
    ASSERT_NE(handler.banner(), nullptr);
    EXPECT_EQ(handler.banner()->messageLabel().text(), "News 3");
    // There is no fixture here to end the animations, so the banner is sent away by hand before
    // the handler and the window are destroyed.
    handler.dismissBanner();
    clock.advance(1.0);
    platform::ui::Animator::finishAll();
}

TEST_F(PushMessages, TheBannerSlidesDownFromAboveTheWindowAndBackUp)
{
    handler.displayNotificationBannerWithMessage("News", "https://news.example.org");
    auto* banner = handler.banner();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->getParentComponent(), &window);
    // The frame is set to the resting place at once, while the presentation shows where the
    // animation has got to. At the start the two differ: the frame is at 0, yet the centre shown
    // is still above the window.
    EXPECT_EQ(banner->frame().getY(), 0.0f);
    EXPECT_LT(banner->presentation().center.getY(), 0.0f) << "it starts above the window";
    clock.advance(1.0);
    EXPECT_GT(banner->presentation().center.getY(), 0.0f);
    banner->dismissBannerButton().sendActions(platform::ui::Control::touchUpInside);
    EXPECT_NE(handler.banner(), nullptr) << "it leaves once it has slid out";
    clock.advance(1.0);
    EXPECT_EQ(handler.banner(), nullptr);
    // The handler letting go of its banner is not enough; the view has to leave the window as
    // well.
    EXPECT_EQ(window.getNumChildComponents(), 0);
}

//==================================================================================================
// A real HTTPS server on loopback

using test::LoopbackHttpsServer;

// Blocks until the sender answers, without a time limit, and runs no message loop meanwhile: an
// answer that had to come through the message thread would never arrive. The promise lives on this
// stack, which works because get() returns after the callback has set it, and it can be set once
// only.
juce::Result sendPushAndWait(HttpsPushSender& sender, const juce::String& address, const juce::String& body)
{
    std::promise<juce::Result> answered;
    auto answer = answered.get_future();
    sender.send(address, body, [&answered](juce::Result result) { answered.set_value(result); });
    return answer.get();
}

TEST_F(PushMessages, ALongMessageCostsTheBannerWhatAShortOneDoes)
{
    // What a layout of the banner's two lines measures, drawn once as the window would.
    const auto layoutCost = [this](const juce::String& message)
    {
        handler.displayNotificationBannerWithMessage(message, juce::var());
        auto* banner = handler.banner();
        // ASSERT_NE can't be used here, since it returns without a value and this lambda returns a
        // pair; hence the expectation followed by an early return.
        EXPECT_NE(banner, nullptr);
        if (banner == nullptr)
            return std::pair<juce::int64, Texts>{};
        auto& label = banner->messageLabel();
        // The count of characters measured is used as the cost because, unlike a time, it comes
        // out the same on each run. Taking it before and after leaves out what was measured while
        // the banner was being built.
        const auto before = label.charactersMeasured();
        auto lines = label.displayedLines();
        const auto cost = label.charactersMeasured() - before;
        handler.dismissBanner();
        clock.advance(1.0);
        return std::pair<juce::int64, Texts>{ cost, lines };
    };
    const juce::String news = "New sounds for the synthesizer are ready: forty pads, leads and basses. ";
    // A word with no space to break at, the counterpart to the sentence above, since a layout may
    // handle the two differently.
    const juce::String oneWord = juce::String::repeatedString("x", 100);
    for (const auto& piece : { news, oneWord })
    {
        // A short message that fills the banner and a message near the inbox's limit, one line each.
        juce::String shortMessage, longMessage;
        while (shortMessage.length() < 400)
            shortMessage += piece;
        while (longMessage.length() < 65000)
            longMessage += piece;
        // With the long word the two messages have 400 and 65000 characters, 162 times as many,
        // yet the cost may at most double. Equal lines show that this is not gained by displaying
        // something else.
        const auto [shortCost, shortLines] = layoutCost(shortMessage);
        const auto [longCost, longLines] = layoutCost(longMessage);
        ASSERT_EQ(longLines.size(), 2u);
        EXPECT_EQ(longLines, shortLines) << "the banner shows the same start either way";
        EXPECT_LE(longCost, 2 * shortCost) << "a long message is laid out whole";
    }
}

TEST(PushRegistrationOverHttps, TheServerReceivesAPutOfTheJsonAtTheTokensPath)
{
    LoopbackHttpsServer server;
    ASSERT_NO_FATAL_FAILURE(server.start());
    juce::TemporaryFile defaultsFile(".plist");
    platform::UserDefaults defaults(defaultsFile.getFile());
    ASSERT_TRUE(defaults.setString(KelvorPushHandler::serverAddressKey, server.address()).wasOk());
    test::RecordingLinkOpener opener;
    HttpsPushSender sender(server.certificate());
    std::promise<juce::Result> answered;
    // Stands between the handler and the real sender to learn the outcome: it passes the address
    // and body on unchanged but puts its own callback in place of the handler's, so the test can
    // wait on the promise.
    struct Waiting final : PushRegistrationSender
    {
        Waiting(HttpsPushSender& s, std::promise<juce::Result>& p) : real(s), promise(p) {}
        void send(const juce::String& a, const juce::String& b, Done) override
        {
            real.send(a, b, [this](juce::Result r) { promise.set_value(r); });
        }
        HttpsPushSender& real;
        std::promise<juce::Result>& promise;
    } waiting(sender, answered);
    KelvorPushHandler handler(defaults, opener, waiting, pushIdentity);

    const std::uint8_t bytes[] = { 0x0a, 0x1b, 0x2c, 0x3d };
    // True says that the request was handed over, not that it succeeded; the server's answer comes
    // later through the future.
    ASSERT_TRUE(handler.registerForKelvorWithDeviceToken(juce::MemoryBlock(bytes, sizeof(bytes))));
    const auto result = answered.get_future().get();
    EXPECT_TRUE(result.wasOk()) << result.getErrorMessage();

    // The server reports a request as one line of JSON, in which the body is a string of its own
    // and has to be parsed a second time.
    const auto captured = juce::JSON::parse(server.readLine());
    EXPECT_EQ(captured["method"].toString(), "PUT");
    EXPECT_EQ(captured["path"].toString(), "/v1/device/apns/0a1b2c3d");
    EXPECT_EQ(captured["content_type"].toString(), "application/json");
    const auto body = juce::JSON::parse(captured["body"].toString());
    EXPECT_EQ(body["registration_id"].toString(), "0a1b2c3d");
    EXPECT_EQ(body["app"]["name"].toString(), "iVorthelVS");
}

TEST(PushRegistrationOverHttps, AServerWhoseCertificateIsNotTrustedGetsNothing)
{
    LoopbackHttpsServer server;
    ASSERT_NO_FATAL_FAILURE(server.start());
    // Made without a certificate, so it goes by the system's authorities, which do not know the
    // one this server uses.
    HttpsPushSender systemAuthorities;
    // What the failure says must not carry the address, which holds the token.
    std::ostringstream said;
    auto* const standardError = std::cerr.rdbuf(said.rdbuf());
    const auto result =
        sendPushAndWait(systemAuthorities, server.address() + "/v1/device/apns/0a1b2c3d", "{}");
    // Put back before the first check, so that failure messages reach the real error stream and
    // std::cerr does not keep pointing at a buffer that ends with this test.
    std::cerr.rdbuf(standardError);
    EXPECT_TRUE(result.failed());
    EXPECT_FALSE(said.str().empty());
    EXPECT_EQ(said.str().find("0a1b2c3d"), std::string::npos) << said.str();
    EXPECT_FALSE(result.getErrorMessage().contains("0a1b2c3d"));
    // The server still writes a line for the broken handshake, but without a method, since no
    // request was read.
    const auto captured = juce::JSON::parse(server.readLine());
    EXPECT_FALSE(captured.hasProperty("method")) << juce::JSON::toString(captured);
}

TEST(PushRegistrationOverHttps, APlainHttpAddressIsRefusedBeforeAnyConnection)
{
    HttpsPushSender sender;
    // No server is started for this address, so a connection attempt would fail as well. That the
    // message speaks of https is what tells a refusal by scheme from a failed connection.
    const auto result = sendPushAndWait(sender, "http://127.0.0.1:9/v1/device/apns/0a1b", "{}");
    ASSERT_TRUE(result.failed());
    EXPECT_TRUE(result.getErrorMessage().contains("https"));
}

} // namespace
} // namespace orvane

namespace orvane
{
namespace
{

TEST(PushInboxFile, AMessageDroppedIntoTheFolderIsHandedOnOnceAndAnythingElseIsDropped)
{
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    // Just an unused path until the next line makes a directory of it.
    const juce::TemporaryFile folder;
    ASSERT_TRUE(folder.getFile().createDirectory());
    std::vector<juce::String> alerts;
    PushInbox inbox(folder.getFile(), [&alerts](const juce::var& message)
                    { alerts.push_back(KelvorPushHandler::alertOf(message)); });
    inbox.start();

    // Each text is paired with whether it is handed on. The alert has to be a string inside an
    // object: a number, a bare string for "aps" or an array at the top is dropped. The 70 KB alert
    // is well formed and fails by its size alone, and the last entry shows that ordinary long
    // numbers still pass.
    const std::pair<juce::String, bool> cases[] = {
        { R"({"aps": {"alert": "News"}, "url": "https://example.org"})", true },
        { R"({"aps": {"alert": "Plain"}})", true },
        { R"({"aps": {"alert": 3}})", false },
        { R"({"aps": "News"})", false },
        { R"(["News"])", false },
        { "not json", false },
        { "{\"aps\": {\"alert\": \"" + juce::String::repeatedString("x", 70 * 1024) + "\"}}", false },
        // Under the size cap, yet deep enough to overflow a recursive parser's stack.
        { R"({"aps": {"alert": "Deep"}, "x": )" + juce::String::repeatedString("[", 65000) + "}", false },
        // Digits that overflow a 64-bit integer as they are gathered, before and after a fraction.
        { R"({"aps": {"alert": "Big"}, "n": )" + juce::String::repeatedString("9", 40) + "}", false },
        { R"({"aps": {"alert": "Big"}, "n": -)" + juce::String::repeatedString("9", 40) + ".5}", false },
        { R"({"aps": {"alert": "Big"}, "n": 1e)" + juce::String::repeatedString("9", 20) + "}", false },
        { R"({"aps": {"alert": "Numbers"}, "n": [123456789012345678, -1.5e300, 0.25]})", true },
    };
    for (const auto& [text, handedOn] : cases)
    {
        alerts.clear();
        ASSERT_TRUE(inbox.messageFile().replaceWithText(text));
        // One interval makes the inbox look once. The second advance below finds the file gone, so
        // a message handed on twice would show up as a count of 2.
        clock.advance(PushInbox::pollSeconds);
        EXPECT_EQ(alerts.size(), handedOn ? 1u : 0u) << text.substring(0, 60);
        EXPECT_FALSE(inbox.messageFile().exists()) << "taken away either way";
        clock.advance(PushInbox::pollSeconds);
        EXPECT_EQ(alerts.size(), handedOn ? 1u : 0u) << "handed on once";
    }
}

TEST(PushInboxFile, MessagesThatHideNestingOrLongNumbersAreDroppedWithoutACrash)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::TemporaryFile folder;
    ASSERT_TRUE(folder.getFile().createDirectory());
    int received = 0;
    PushInbox inbox(folder.getFile(), [&received](const juce::var&) { ++received; });
    // The texts are asked for at one byte less than the limit, so that they are dropped for what
    // they contain and not for their size; the assertion below keeps that true. check() is called
    // directly, so neither start nor a clock is needed.
    for (const auto& hostile : testsupport::hostileJson(static_cast<int>(PushInbox::maximumSize) - 1))
    {
        SCOPED_TRACE(hostile.what);
        ASSERT_LE(hostile.text.getNumBytesAsUTF8(), static_cast<size_t>(PushInbox::maximumSize));
        ASSERT_TRUE(inbox.messageFile().replaceWithText(hostile.text));
        EXPECT_FALSE(inbox.check());
        EXPECT_FALSE(inbox.messageFile().exists()) << "taken away";
    }
    EXPECT_EQ(received, 0);
}

TEST(PushInboxFile, WhatIsNoRegularFileIsTakenAwayUnreadWithoutHoldingTheProgram)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::TemporaryFile folder;
    ASSERT_TRUE(folder.getFile().createDirectory());
    int received = 0;
    PushInbox inbox(folder.getFile(), [&received](const juce::var&) { ++received; });
    const auto path = inbox.messageFile().getFullPathName();

    // A pipe nobody writes to would block the open; a link to an endless device would read without end.
    ASSERT_EQ(::mkfifo(path.toRawUTF8(), 0600), 0);
    EXPECT_FALSE(inbox.check());
    EXPECT_FALSE(inbox.messageFile().exists());
    // Relies on the pipe having been removed, because symlink fails when the name is already in
    // use. In both halves the fact that check() returns at all is part of the test.
    ASSERT_EQ(::symlink("/dev/zero", path.toRawUTF8()), 0);
    EXPECT_FALSE(inbox.check());
    EXPECT_FALSE(inbox.messageFile().existsAsFile());
    EXPECT_EQ(received, 0);
}

TEST(PushInboxFile, TheCorpusOfPushedMessagesIsReadAsItsNamesSay)
{
    const char* fromTestRun = std::getenv("IVS_SOURCE_DIR");
    // Three parents up from tests/host is the root, used when the environment names no source
    // folder.
    const auto root =
        fromTestRun != nullptr
            ? juce::File(fromTestRun)
            : juce::File(__FILE__).getParentDirectory().getParentDirectory().getParentDirectory();
    const auto corpus = root.getChildFile("tests/fuzz/push");
    int seen = 0;
    for (const auto& file : corpus.findChildFiles(juce::File::findFiles, false, "*.json"))
    {
        SCOPED_TRACE(file.getFileName());
        // "bad-" messages are dropped; the others are handed on.
        EXPECT_EQ(PushInbox::parse(file.loadFileAsString()).isVoid(), file.getFileName().startsWith("bad-"));
        ++seen;
    }
    // Without this a corpus that was moved or emptied would pass, since the loop would have
    // nothing to check.
    EXPECT_GE(seen, 8);
}

} // namespace
} // namespace orvane
