#pragma once

#include "platform/ui/RootWindow.h"

namespace orvane
{

/** The application's window. Gaining and losing the keyboard focus is this desktop's way of telling an
    application that it became active or is about to resign, so the window tells its application so. Message
    thread only. */
class ApplicationWindow final : public platform::ui::RootWindow
{
public:
    /** What the application hears of the window's focus. */
    class LifeCycle
    {
    public:
        virtual ~LifeCycle() = default;
        virtual void applicationDidBecomeActive() = 0;
        virtual void applicationWillResignActive() = 0;
    };

    /** The window starts active, as an application is once launched; addToDesktop false keeps it off screen.
     */
    ApplicationWindow(const juce::String& title, LifeCycle& application, bool addToDesktop = true);

    /** Tells the application of a change; the state it already has tells nothing. */
    void setActive(bool shouldBeActive);
    bool isActive() const { return active; }

protected:
    void activeWindowStatusChanged() override;

private:
    LifeCycle& lifeCycle;
    bool active = true;
};

} // namespace orvane
