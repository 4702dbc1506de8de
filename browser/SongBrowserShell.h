#pragma once

#include "browser/NewSongBrowserController.h"
#include "browser/SongBrowserController.h"
#include "host/SongBrowserLink.h"
#include "sessions/SharedSongController.h"

#include <memory>

namespace orvane
{

/** Puts the song browser and the new-song screen over a program's screen, opens the sessions they pick
    and brings the browser back when a session closes. The program installs it as the song browser link.
    Message thread only. */
class SongBrowserShell final : public SongBrowserLink, private NewSongBrowserControllerDelegate
{
public:
    /** The store and the screen outlive the shell. */
    SongBrowserShell(SessionManager& store, platform::ui::View& screen);
    ~SongBrowserShell() override;

    /** The browser, or the new-song screen when the user has no session yet. */
    void start();
    void showNewSong();
    /** Takes whichever screen is up away, leaving the program's screen. */
    void hide();
    /** Puts whichever screen is up back over the program's screen, which a song opened beneath it adds to. */
    void bringToFront();

    void showSongBrowser() override;
    void showSongBrowserWithView(std::unique_ptr<platform::ui::View> cover,
                                 std::function<void()> completion) override;
    void beginShowTableWithSession(SessionPtr session) override;

    SongBrowserController& songBrowser() { return browser; }
    NewSongBrowserController* newSongBrowser() const { return newSong.get(); }
    bool isBrowserShown() const;
    bool isNewSongShown() const;
    /** The session opened last, until the browser comes back. */
    const SessionPtr& openSession() const { return opened; }

    /** Told what the screens do, a line at a time (a program's status lines). */
    void setReporter(std::function<void(const juce::String&)> reporter);
    /** Takes whatever the program holds off its table before a picked session opens (loading adds to what
        is there): the program's own clearing. */
    void setSessionCloser(std::function<void()> closer) { closeOpenSession = std::move(closer); }
    /** Lets the browser fetch shared songs: a song downloaded whole is listed, and opened when the browser
        is still up (a song the player opened meanwhile stays open). */
    void setSharedSongs(std::unique_ptr<SharedSongController> controller);
    SharedSongController* sharedSongs() const { return shared.get(); }

private:
    void newSongControllerDidCancel(NewSongBrowserController& controller) override;
    void didTapDocumentAtIndex(int) override {}
    void present(platform::ui::ViewController& controller);
    void takeAway(platform::ui::ViewController& controller);
    void report(const juce::String& line) const;

    SessionManager& store;
    platform::ui::View& screen;
    SongBrowserController browser;
    std::unique_ptr<NewSongBrowserController> newSong;
    /** The new-song screen that asked for the change being made: it is still answering. */
    std::unique_ptr<NewSongBrowserController> retiredNewSong;
    std::unique_ptr<platform::ui::View> coverView;
    SessionPtr opened;
    std::function<void()> closeOpenSession;
    std::unique_ptr<SharedSongController> shared;
};

} // namespace orvane
