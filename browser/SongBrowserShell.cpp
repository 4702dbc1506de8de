/*
 * Swaps the song browser and the new-song screen over the program's screen and opens the session
 * picked there. The screens come and go through present and takeAway, which wrap each view change
 * in appearance calls. Opening runs the session closer, makes the new session current, loads it,
 * hides the screens and posts a notification, in that order. Going back to the browser refreshes
 * the store first and clears the record of the opened session.
 */
#include "browser/SongBrowserShell.h"

#include "platform/ui/NotificationCenter.h"
#include "sessions/SessionNames.h"
#include "ui/controls/SmallSpinnerView.h"

#include <iostream>

namespace orvane
{

SongBrowserShell::SongBrowserShell(SessionManager& sessionStore, platform::ui::View& programScreen)
    : store(sessionStore), screen(programScreen), browser(sessionStore, this)
{
}

SongBrowserShell::~SongBrowserShell()
{
    // The callback captures this and uses shared, so it is cleared before shared is destroyed; the
    // browser, a member, lives on until after this body.
    browser.onDownloadShared = nullptr;
    shared.reset();
    newSong.reset();
    retiredNewSong.reset();
    if (auto* shown = browser.viewIfLoaded())
        shown->removeFromSuperview();
}

void SongBrowserShell::setReporter(std::function<void(const juce::String&)> reporter)
{
    browser.onReport = std::move(reporter);
}

void SongBrowserShell::setSharedSongs(std::unique_ptr<SharedSongController> controller)
{
    // Cleared before the controller is replaced, because the old callback dereferences shared.
    // With a null controller the browser is left without a download callback.
    browser.onDownloadShared = nullptr;
    shared = std::move(controller);
    if (shared == nullptr)
        return;
    shared->onReport = [this](const juce::String& line) { report(line); };
    shared->onDownloaded = [this](SessionPtr session)
    {
        // A player who opened another song while it came down keeps that one: closing it would drop its
        // unsaved changes. The new song waits in the list.
        if (!isBrowserShown())
        {
            report("\"" + session->name() + "\" is listed in the song browser");
            return;
        }
        showSongBrowser();
        beginShowTableWithSession(std::move(session));
    };
    browser.onDownloadShared = [this] { shared->askName(screen); };
}

void SongBrowserShell::report(const juce::String& line) const
{
    browser.report(line);
}

void SongBrowserShell::present(platform::ui::ViewController& controller)
{
    auto& shown = controller.view();
    shown.setFrame(screen.bounds());
    // The view is added between the two transition calls, so the controller hears of it both
    // before and after it appears.
    controller.beginAppearanceTransition(true, false);
    screen.addSubview(shown);
    controller.endAppearanceTransition();
}

void SongBrowserShell::takeAway(platform::ui::ViewController& controller)
{
    // A view that was not loaded or is already off the screen is left alone, so callers need not
    // check first.
    if (auto* shown = controller.viewIfLoaded(); shown != nullptr && shown->superview() != nullptr)
    {
        controller.beginAppearanceTransition(false, false);
        shown->removeFromSuperview();
        controller.endAppearanceTransition();
    }
}

void SongBrowserShell::bringToFront()
{
    // The new-song screen comes second, so it ends on top if both are up. The casts give the list
    // one element type.
    for (auto* controller : { static_cast<platform::ui::ViewController*>(&browser),
                              static_cast<platform::ui::ViewController*>(newSong.get()) })
        if (auto* shown = controller != nullptr ? controller->viewIfLoaded() : nullptr;
            shown != nullptr && shown->superview() == &screen)
            screen.bringSubviewToFront(*shown);
}

void SongBrowserShell::start()
{
    // With neither user sessions nor factory ones the browser is shown, since the new-song screen
    // would have no template to offer.
    if (store.getMySessions().empty() && !store.getFactorySessions().empty())
        showNewSong();
    else
        showSongBrowser();
}

void SongBrowserShell::showNewSong()
{
    takeAway(browser);
    if (newSong != nullptr)
        takeAway(*newSong);
    // A first call makes screen A, a second retires A and makes B, and a third destroys A. A
    // screen whose own handler led here thus outlives that handler.
    retiredNewSong = std::move(newSong);
    newSong = std::make_unique<NewSongBrowserController>(store, this);
    newSong->setDelegate(this);
    present(*newSong);
    report("new-song screen shown, " + juce::String(static_cast<int>(newSong->templates().size())) +
           " templates");
}

void SongBrowserShell::hide()
{
    takeAway(browser);
    if (newSong != nullptr)
        takeAway(*newSong);
}

bool SongBrowserShell::isBrowserShown() const
{
    const auto* shown = browser.viewIfLoaded();
    return shown != nullptr && shown->superview() != nullptr;
}

bool SongBrowserShell::isNewSongShown() const
{
    const auto* shown = newSong != nullptr ? newSong->viewIfLoaded() : nullptr;
    return shown != nullptr && shown->superview() != nullptr;
}

void SongBrowserShell::showSongBrowser()
{
    if (newSong != nullptr)
        takeAway(*newSong);
    opened = nullptr;
    // Refreshed ahead of both branches, so the browser reads a current store either way.
    store.refresh();
    if (isBrowserShown())
    {
        browser.refreshData();
        browser.refreshUI();
        return;
    }
    present(browser);
    coverView.reset();
    report("song browser shown: " + browser.describeCategories());
}

void SongBrowserShell::showSongBrowserWithView(std::unique_ptr<platform::ui::View> cover,
                                               std::function<void()> completion)
{
    // The picture of the closed session stays under the browser until the browser is up.
    coverView = std::move(cover);
    if (coverView != nullptr)
        screen.addSubview(*coverView);
    showSongBrowser();
    // Needed when the browser was already up: showSongBrowser then returns before it drops the
    // cover.
    coverView.reset();
    if (completion)
        completion();
}

void SongBrowserShell::beginShowTableWithSession(SessionPtr session)
{
    if (session == nullptr)
        return;
    const auto* spinner = browser.songDetail().spinner();
    const bool spinning = spinner != nullptr && spinner->superview() != nullptr && isBrowserShown();
    report("opening \"" + session->name() + "\"" + (spinning ? " under the spinner" : ""));
    // The session open under the browser (the one opened at start) goes while it is still the current one.
    if (closeOpenSession)
        closeOpenSession();
    store.setCurrentSession(session);
    // The song opens either way; what the store could not do besides (recorded loops left aside, say) is
    // kept in the log, as the browser has no way to the alerts of the root.
    if (!store.loadSession(session))
        std::cerr << "Song browser: \"" << session->name() << "\" opened, but: " << store.getLastError()
                  << std::endl;
    // Recorded, and the screens hidden, before the notification goes out, so an observer that asks
    // finds the new state.
    opened = session;
    hide();
    platform::ui::NotificationCenter::defaultCenter().post(kOVDidZoomIntoSongNotification, this);
    report("\"" + session->name() + "\" on screen");
}

void SongBrowserShell::newSongControllerDidCancel(NewSongBrowserController&)
{
    showSongBrowser();
}

} // namespace orvane
