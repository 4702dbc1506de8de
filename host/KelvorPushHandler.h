#pragma once

#include "platform/ui/Control.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace platform
{
class UserDefaults;
}

namespace platform::ui
{
class View;
}

namespace orvane
{

class LinkOpener;
class NotificationBannerView;

/** Sends a registration somewhere and tells when it is done (on any thread). */
class PushRegistrationSender
{
public:
    using Done = std::function<void(juce::Result)>;
    virtual ~PushRegistrationSender() = default;
    virtual void send(const juce::String& address, const juce::String& jsonBody, Done done) = 0;
};

/** Sends over HTTPS with the server's certificate checked, on a thread of its own. Destroying it waits
    for a request under way. */
class HttpsPushSender final : public PushRegistrationSender
{
public:
    /** Certificate authorities in a PEM file; none: the system's. */
    explicit HttpsPushSender(juce::File authorities = {}) : authorities(std::move(authorities)) {}
    ~HttpsPushSender() override;
    void send(const juce::String& address, const juce::String& jsonBody, Done done) override;

private:
    juce::File authorities;
    juce::ThreadPool pool{ 1 };
};

/** Pushed news from the developer: registers this computer with the push server named in the user's
    settings, and handles a message that arrives (on this platform through a file or the command line, see
    the application) by keeping its text and link in the user defaults and then opening its page or showing
    a banner at the top of the window.

    The registration goes over HTTPS only; without a server setting nothing is sent. The device token is
    never written to a log. A message's link is followed only when it is an http or https address with a
    host; any other link counts as none. The defaults, the opener and the sender must outlive the handler;
    the window view is only used while set. Main thread. */
class KelvorPushHandler
{
public:
    static constexpr const char* lastPushMessageKey = "lastPushMessage";
    static constexpr const char* lastPushURLKey = "lastPushURL";
    /** What the player is told was not remembered when the defaults refuse the message or its link. */
    static constexpr const char* lastPushWhat = "the latest news message";
    /** The user setting that names the push server, e.g. "https://push.example.org". */
    static constexpr const char* serverAddressKey = "pushServerAddress";
    static constexpr const char* registrationPathFormat = "/v1/device/apns/";
    static constexpr const char* contentType = "application/json";
    static constexpr double bannerSlideSeconds = 0.3;

    /** What the application sends about itself. */
    struct Identity
    {
        juce::String displayName;
        juce::String bundleIdentifier;
        bool production = false;
    };

    /** What a received message led to. */
    enum class Reaction
    {
        storedOnly,
        openedPage,
        banner
    };

    KelvorPushHandler(platform::UserDefaults& userDefaults, LinkOpener& linkOpener,
                      PushRegistrationSender& registrationSender, Identity who);
    ~KelvorPushHandler();
    KelvorPushHandler(const KelvorPushHandler&) = delete;
    KelvorPushHandler& operator=(const KelvorPushHandler&) = delete;

    /** The view banners slide into (the window's root); none: no banner shows. */
    void setWindowView(platform::ui::View* view) { windowView = view; }

    /** The token as text: two lower-case hexadecimal digits a byte, nothing between. */
    static juce::String tokenText(const juce::MemoryBlock& token);
    /** A token written as "<0a1b 2c3d>": the angle brackets trimmed from both ends and every space removed.
     */
    static juce::String tokenTextFromDescription(const juce::String& description);
    /** The registration's JSON text. */
    static juce::String registrationBody(const juce::String& token, const Identity& identity);
    /** The server address with the registration path; empty when the server is not an https address. */
    static juce::String registrationAddress(const juce::String& server, const juce::String& token);

    /** Sends the registration to the server of the user's settings; false, and nothing sent, without one. */
    bool registerForKelvorWithDeviceToken(const juce::MemoryBlock& token);

    /** Keeps the message and then: opened by the user (fromLaunch) with a web link, opens its page; opened by
        the user without one, nothing more; arriving while the program runs, shows the banner. */
    Reaction receivePush(const juce::var& info, bool fromLaunch);
    /** The message's text and web link (empty when it has none or one that is not a web address). */
    static juce::String alertOf(const juce::var& info);
    static juce::String webLinkOf(const juce::var& info);

    /** Slides a banner in; its view button opens the link, only when it is a web address. */
    void displayNotificationBannerWithMessage(const juce::String& message, const juce::String& link);
    /** Slides the banner out and lets it go. */
    void dismissBanner();
    /** Opens the stored link in the browser (the banner goes first); false when there is no web link. */
    bool showWebViewController();

    NotificationBannerView* banner() const { return mBanner.get(); }

private:
    platform::UserDefaults& defaults;
    LinkOpener& opener;
    PushRegistrationSender& sender;
    Identity identity;
    platform::ui::View* windowView = nullptr;
    std::unique_ptr<NotificationBannerView> mBanner;
    std::vector<platform::ui::Control::TargetAttachment> bannerActions;
};

} // namespace orvane
