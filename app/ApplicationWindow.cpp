/*
 * Turns focus changes into calls on the application; setActive stores the new state before it
 * calls out, so a nested or repeated call with the same state returns at once.
 */
#include "app/ApplicationWindow.h"

namespace orvane
{

ApplicationWindow::ApplicationWindow(const juce::String& title, LifeCycle& application, bool addToDesktop)
    : RootWindow(title, addToDesktop), lifeCycle(application)
{
}

void ApplicationWindow::setActive(bool shouldBeActive)
{
    if (shouldBeActive == active)
        return;
    active = shouldBeActive;
    if (active)
        lifeCycle.applicationDidBecomeActive();
    else
        lifeCycle.applicationWillResignActive();
}

void ApplicationWindow::activeWindowStatusChanged()
{
    RootWindow::activeWindowStatusChanged();
    setActive(isActiveWindow());
}

} // namespace orvane
