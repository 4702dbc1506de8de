#pragma once

#include <functional>
#include <memory>

namespace platform::ui
{
class View;
}

namespace orvane
{

class OVSession;

/** What the program that shows the song browser offers the rest of the host: the session commands go back
    to the browser when they close a session, and the browser's screens open one. The program installs one
    for as long as it runs; without one the calls have nowhere to go. Main thread only. */
class SongBrowserLink
{
public:
    virtual ~SongBrowserLink() = default;

    /** Brings the song browser over the open session's screen. */
    virtual void showSongBrowser() = 0;
    /** The same, from a picture that covers the screen (kept until the browser shows, then dropped). */
    virtual void showSongBrowserWithView(std::unique_ptr<platform::ui::View> cover,
                                         std::function<void()> completion) = 0;
    /** Opens a session from the browser; kOVDidZoomIntoSongNotification says when it is on screen. */
    virtual void beginShowTableWithSession(std::shared_ptr<OVSession> session) = 0;

    /** The one installed now, or nullptr. */
    static SongBrowserLink* installed() { return current(); }

    /** Installs a link while it lives. */
    class [[nodiscard]] Installation
    {
    public:
        explicit Installation(SongBrowserLink& link) : previous(current()) { current() = &link; }
        ~Installation() { current() = previous; }
        Installation(const Installation&) = delete;
        Installation& operator=(const Installation&) = delete;

    private:
        SongBrowserLink* previous;
    };

private:
    static SongBrowserLink*& current()
    {
        static SongBrowserLink* link = nullptr;
        return link;
    }
};

} // namespace orvane
