/*
 * Opens the host's secondary screens over one root controller and connects pushed messages to
 * their handler. Each open call builds a new controller, keeps it in a member and has it presented
 * by the root or in a popover. Requests by name from the welcome screen and the guide pages come
 * back through showView. Pushes take a separate path: startPushes registers the token, then the
 * inbox passes its messages to the push handler made in the constructor.
 */
#include "surface/HostScreens.h"

#include "host/MachineViewController.h"
#include "host/WebViewController.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ViewController.h"
#include "surface/WelcomeViewController.h"

namespace orvane
{

namespace
{
constexpr int pushTokenBytes = 32;
} // namespace

HostScreens::HostScreens(platform::ui::ViewController& rootController, platform::UserDefaults& userDefaults,
                         LinkOpener& linkOpener, ContentManager& presetStore,
                         AnalyticsClient* analyticsClient)
    : root(rootController), defaults(userDefaults), opener(linkOpener), store(presetStore),
      analytics(analyticsClient)
{
    KelvorPushHandler::Identity identity{ "Orvane", "org.ivorthelvs.orvane", false };
#if defined(NDEBUG)
    // Only builds with NDEBUG defined set the production mark here.
    identity.production = true;
#endif
    push = std::make_unique<KelvorPushHandler>(defaults, opener, sender, identity);
    push->setWindowView(&root.view());
}

HostScreens::~HostScreens()
{
    // The inbox goes first because its callback calls into push, which must still exist when a
    // message arrives.
    inbox.reset();
    push.reset();
    // The root presents these controllers but this object owns them, so they are dismissed before
    // the members destroy them; one that nobody presents any more is passed over.
    if (guide != nullptr && guide->presentingController() != nullptr)
        guide->presentingController()->dismiss(false);
    if (welcome != nullptr && welcome->presentingController() != nullptr)
        welcome->presentingController()->dismiss(false);
}

juce::StringArray HostScreens::names()
{
    return { presetsScreen, presetSaveScreen, welcomeScreen, guideScreen, pushBannerScreen };
}

void HostScreens::openPresets(MachineViewController& machine, platform::ui::View& button)
{
    // The popover is kept in a member since it stays open after this call returns.
    selector = PresetSelectorController::presetSelectorInPopoverForDelegate(
        machine, machine.machineClassName(), store, opener, analytics);
    selector.popover->presentFromRect(button.bounds(), button, platform::ui::ArrowDirection::any, false);
}

void HostScreens::openPresetSaver(MachineViewController& machine, platform::ui::View& button)
{
    saver = PresetSaveController::presetSaveInPopoverForMachine(machine, machine.presetName(), store);
    saver.popover->presentFromRect(button.bounds(), button, platform::ui::ArrowDirection::any, false);
}

void HostScreens::showWelcome()
{
    welcome = std::make_unique<WelcomeViewController>();
    welcome->showView = [this](const juce::String& name) { showView(name); };
    root.present(*welcome, platform::ui::ViewController::PresentationStyle::sheet, true);
}

void HostScreens::showGuide(const juce::String& page)
{
    // An open guide is dismissed before the assignment below replaces and destroys it.
    if (guide != nullptr && guide->presentingController() != nullptr)
        guide->presentingController()->dismiss(false);
    guide = std::make_unique<WebViewController>(opener, analytics, std::make_unique<WebPageFetcher>());
    guide->showView = [this](const juce::String& name) { showView(name); };
    root.present(*guide, platform::ui::ViewController::PresentationStyle::sheet, true);
    guide->startLoadingGuide(page);
}

void HostScreens::showView(const juce::String& name)
{
    if (name == WelcomeViewController::guideView)
        showGuide(guidePage);
}

juce::MemoryBlock HostScreens::deviceToken(platform::UserDefaults& defaults)
{
    // A stored token counts only if it decodes to exactly 32 bytes; a missing, damaged or wrongly
    // sized entry leads to a new one. The text is JUCE's own encoding, not standard base64, so
    // both directions have to go through MemoryBlock.
    juce::MemoryBlock token;
    if (token.fromBase64Encoding(defaults.stringForKey(deviceTokenKey)) &&
        token.getSize() == static_cast<size_t>(pushTokenBytes))
        return token;
    token.setSize(pushTokenBytes);
    juce::Random random;
    random.setSeedRandomly();
    for (int i = 0; i < pushTokenBytes; ++i)
        token[i] = static_cast<char>(random.nextInt(256));
    // Unkept, a new token is made at the next start and registered again.
    defaults.tellIfRefused(defaults.setString(deviceTokenKey, token.toBase64Encoding()), deviceTokenWhat);
    return token;
}

void HostScreens::startPushes()
{
    // False without a push server in the settings: nothing to register with.
    (void)push->registerForKelvorWithDeviceToken(deviceToken(defaults));
    // The reaction is shown by the handler itself.
    inbox = std::make_unique<PushInbox>(PushInbox::standardFolder(), [this](const juce::var& message)
                                        { (void)push->receivePush(message, false); });
    inbox->start();
}

} // namespace orvane
