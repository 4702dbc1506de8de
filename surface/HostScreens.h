#pragma once

#include "host/KelvorPushHandler.h"
#include "host/PushInbox.h"
#include "surface/PresetSaveController.h"
#include "surface/PresetSelectorController.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace platform
{
class UserDefaults;
}

namespace platform::ui
{
class ViewController;
}

namespace orvane
{

class AnalyticsClient;
class ContentManager;
class LinkOpener;
class MachineViewController;
class WebViewController;
class WelcomeViewController;

/** The host program's screens over its root controller: a machine's preset popovers, the welcome screen,
    the guide pages, and pushed messages with their banner. The root, the defaults, the opener, the store and
    the analytics client must outlive the screens. Main thread. */
class HostScreens
{
public:
    static constexpr const char* presetsScreen = "presets";
    static constexpr const char* presetSaveScreen = "preset-save";
    static constexpr const char* welcomeScreen = "welcome";
    static constexpr const char* guideScreen = "guide";
    static constexpr const char* pushBannerScreen = "push-banner";
    static constexpr const char* guidePage = "sequencing.html";
    /** The user default that holds this computer's push token. */
    static constexpr const char* deviceTokenKey = "pushDeviceToken";
    /** What the player is told was not remembered when the defaults refuse the token. */
    static constexpr const char* deviceTokenWhat = "this computer's token for news messages";

    HostScreens(platform::ui::ViewController& root, platform::UserDefaults& defaults, LinkOpener& opener,
                ContentManager& store, AnalyticsClient* analytics);
    ~HostScreens();
    HostScreens(const HostScreens&) = delete;
    HostScreens& operator=(const HostScreens&) = delete;

    /** The screens show() takes. */
    static juce::StringArray names();

    /** Opens the machine's preset list from its preset button, or the saver. */
    void openPresets(MachineViewController& machine, platform::ui::View& button);
    void openPresetSaver(MachineViewController& machine, platform::ui::View& button);
    void showWelcome();
    void showGuide(const juce::String& page);
    /** The welcome screen's and the pages' requests: "guide" shows the guide; nothing else is here. */
    void showView(const juce::String& name);

    /** Registers with the push server of the settings (none: nothing is sent) and watches the inbox. */
    void startPushes();
    /** This computer's push token: made once at random and kept in the defaults. */
    static juce::MemoryBlock deviceToken(platform::UserDefaults& defaults);
    KelvorPushHandler& pushHandler() { return *push; }

    PresetSelectorController* presetSelector() const { return selector.controller.get(); }
    PresetSaveController* presetSaver() const { return saver.controller.get(); }

private:
    platform::ui::ViewController& root;
    platform::UserDefaults& defaults;
    LinkOpener& opener;
    ContentManager& store;
    AnalyticsClient* analytics;
    PresetSelectorController::InPopover selector;
    PresetSaveController::InPopover saver;
    std::unique_ptr<WelcomeViewController> welcome;
    std::unique_ptr<WebViewController> guide;
    HttpsPushSender sender;
    std::unique_ptr<KelvorPushHandler> push;
    std::unique_ptr<PushInbox> inbox;
};

} // namespace orvane
