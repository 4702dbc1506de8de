/*
 * Sends a device token to the push server as a JSON registration, and turns a received message
 * into stored defaults followed by an opened page or a sliding banner. Opening the page, at once
 * or from the banner's button, goes through showWebViewController, which reads the link back from
 * the defaults, so receivePush has to store it first. The banner's button callbacks live in
 * bannerActions, which is emptied before a banner is removed. Requests run on the sender's pool
 * thread, the rest on the caller's.
 */
#include "host/KelvorPushHandler.h"

#include "host/LinkOpener.h"
#include "host/NotificationBannerView.h"
#include "platform/HttpsRequest.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <iostream>

namespace orvane
{

using platform::ui::Control;

HttpsPushSender::~HttpsPushSender()
{
    // False lets a running request finish rather than asking it to stop, and -1 waits without a
    // time limit. Jobs still queued are dropped without their done being called.
    pool.removeAllJobs(false, -1);
}

void HttpsPushSender::send(const juce::String& address, const juce::String& jsonBody, Done done)
{
    // The job owns copies of what it uses, so the caller's strings may go once send returns. The
    // pool has one thread, so requests go out one after another.
    pool.addJob(
        [address, jsonBody, done = std::move(done), authorities = authorities]
        {
            platform::HttpsRequest::Options options;
            options.certificateAuthorities = authorities;
            int status = 0;
            auto result = platform::HttpsRequest::put(address, KelvorPushHandler::contentType, jsonBody,
                                                      options, status);
            // A completed exchange can still be a refusal: 204 stays a success, 404 becomes a
            // failure.
            if (result.wasOk() && (status < 200 || status >= 300))
                result = juce::Result::fail("the server answered " + juce::String(status));
            // The address carries the token: only the reason is told.
            if (result.failed())
                std::cerr << "push registration failed: " << result.getErrorMessage() << std::endl;
            // Runs on the pool's thread, so a callback that touches main-thread state must hand
            // over itself. An empty one is allowed.
            if (done)
                done(result);
        });
}

KelvorPushHandler::KelvorPushHandler(platform::UserDefaults& userDefaults, LinkOpener& linkOpener,
                                     PushRegistrationSender& registrationSender, Identity who)
    : defaults(userDefaults), opener(linkOpener), sender(registrationSender), identity(std::move(who))
{
}

KelvorPushHandler::~KelvorPushHandler()
{
    bannerActions.clear();
    if (mBanner != nullptr)
        mBanner->removeFromSuperview();
}

juce::String KelvorPushHandler::tokenText(const juce::MemoryBlock& token)
{
    // A group size of 0 leaves out the spaces: the bytes 0A 1B give "0a1b".
    return juce::String::toHexString(token.getData(), static_cast<int>(token.getSize()), 0).toLowerCase();
}

juce::String KelvorPushHandler::tokenTextFromDescription(const juce::String& description)
{
    // "<0a1b 2c3d>" becomes "0a1b2c3d", the same form tokenText gives for those bytes.
    return description.trimCharactersAtStart("<>").trimCharactersAtEnd("<>").removeCharacters(" ");
}

juce::String KelvorPushHandler::registrationBody(const juce::String& token, const Identity& identity)
{
    auto app = std::make_unique<juce::DynamicObject>();
    app->setProperty("name", identity.displayName);
    app->setProperty("app_identifier", identity.bundleIdentifier);
    auto body = std::make_unique<juce::DynamicObject>();
    body->setProperty("registration_id", token);
    body->setProperty("active", true);
    // release passes the object to the var, whose reference count owns it from here on.
    body->setProperty("app", juce::var(app.release()));
    body->setProperty("production", identity.production);
    return juce::JSON::toString(juce::var(body.release()), true);
}

juce::String KelvorPushHandler::registrationAddress(const juce::String& server, const juce::String& token)
{
    if (!LinkOpener::isSecureWebAddress(server) || token.isEmpty())
        return {};
    // Slashes at the server's end are cut because the path brings its own; the token "0a1b" then
    // ends the address as "/v1/device/apns/0a1b".
    return server.trim().trimCharactersAtEnd("/") + registrationPathFormat + token;
}

bool KelvorPushHandler::registerForKelvorWithDeviceToken(const juce::MemoryBlock& token)
{
    const auto text = tokenText(token);
    const auto address = registrationAddress(defaults.stringForKey(serverAddressKey), text);
    if (address.isEmpty())
        return false;
    // The answer is not read: a failed registration is tried again at the next start.
    sender.send(address, registrationBody(text, identity), {});
    // True means that the request was handed to the sender, not that the server accepted it.
    return true;
}

juce::String KelvorPushHandler::alertOf(const juce::var& info)
{
    // A missing level, or info that is no object, ends as an empty text.
    return info.getProperty("aps", {}).getProperty("alert", {}).toString();
}

juce::String KelvorPushHandler::webLinkOf(const juce::var& info)
{
    const auto link = info.getProperty("url", {});
    // The type is tested first, so a number or an object is not converted to text and taken for a
    // link.
    if (!link.isString() || !LinkOpener::isWebAddress(link.toString()))
        return {};
    return link.toString().trim();
}

KelvorPushHandler::Reaction KelvorPushHandler::receivePush(const juce::var& info, bool fromLaunch)
{
    const auto alert = alertOf(info);
    const auto link = webLinkOf(info);
    defaults.tellIfRefused(defaults.setString(lastPushMessageKey, alert), lastPushWhat);
    if (link.isNotEmpty())
        defaults.tellIfRefused(defaults.setString(lastPushURLKey, link), lastPushWhat);

    if (fromLaunch)
    {
        // Must stop here without a link, since the defaults may still hold the one of an earlier
        // message.
        if (link.isEmpty())
            return Reaction::storedOnly;
        // False only without a window; the message stays kept for the about page.
        (void)showWebViewController();
        return Reaction::openedPage;
    }
    displayNotificationBannerWithMessage(alert, link);
    return Reaction::banner;
}

void KelvorPushHandler::displayNotificationBannerWithMessage(const juce::String& message,
                                                             const juce::String& link)
{
    if (windowView == nullptr)
        return;
    // A newer message replaces the banner at once, without a slide out. The attachments go while
    // the buttons they belong to still exist.
    if (mBanner != nullptr)
    {
        bannerActions.clear();
        mBanner->removeFromSuperview();
    }
    mBanner = NotificationBannerView::create();
    auto& banner = *mBanner;
    banner.messageLabel().setText(message);
    bannerActions.push_back(banner.dismissBannerButton().addTarget(
        [this](Control&, Control::Event) { dismissBanner(); }, Control::touchUpInside));
    const bool hasPage = LinkOpener::isWebAddress(link);
    banner.viewNotificationButton().setEnabled(hasPage);
    // False only without a window; the message stays kept for the about page.
    if (hasPage)
        bannerActions.push_back(banner.viewNotificationButton().addTarget(
            [this](Control&, Control::Event) { (void)showWebViewController(); }, Control::touchUpInside));

    const auto resting = banner.frame().withWidth(windowView->bounds().getWidth());
    // Placed above the window's top edge before it is added, so it does not flash at its resting
    // place: a banner 60 high starts at -60.
    banner.setFrame(resting.withY(-resting.getHeight()));
    windowView->addSubview(banner);
    platform::ui::View::animate(bannerSlideSeconds, 0.0, platform::ui::AnimationCurve::easeOut,
                                [&banner, resting] { banner.setFrame(resting); });
}

void KelvorPushHandler::dismissBanner()
{
    if (mBanner == nullptr)
        return;
    auto* leaving = mBanner.get();
    const auto frame = leaving->frame();
    juce::Component::SafePointer<NotificationBannerView> safe(leaving);
    platform::ui::View::animate(
        bannerSlideSeconds, 0.0, platform::ui::AnimationCurve::easeOut,
        [leaving, frame] { leaving->setFrame(frame.withY(-frame.getHeight())); },
        [this, safe](bool)
        {
            // The banner may have been replaced or destroyed during the slide, and only the
            // current one may be let go. The null test has to come first: if the handler was
            // destroyed, its banner went too, and this must not be touched.
            if (safe == nullptr || safe.getComponent() != mBanner.get())
                return;
            bannerActions.clear();
            mBanner->removeFromSuperview();
            mBanner.reset();
        });
}

bool KelvorPushHandler::showWebViewController()
{
    if (mBanner != nullptr)
        dismissBanner();
    // The page of a push goes to the user's browser: its own address and every link on it.
    const auto link = defaults.stringForKey(lastPushURLKey).trim();
    // Checked again at the point of use, because this method can be called without a message
    // having passed through webLinkOf in this run.
    if (!LinkOpener::isWebAddress(link))
        return false;
    return opener.open(juce::URL(link));
}

} // namespace orvane
