// JUCE's X declarations come with its header only when asked for; they define Xlib's macros (RootWindow among
// them), so this file is kept out of the unity build and the precompiled header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "tests/platform/ui/XCloseRequest.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace testsupport
{

bool sendCloseRequestReadAhead(void* nativeWindow)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr || nativeWindow == nullptr)
        return false;
    auto* x = juce::X11Symbols::getInstance();
    const auto window = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(nativeWindow));
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = window;
    event.xclient.message_type = x->xInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(x->xInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    x->xSendEvent(display, window, False, NoEventMask, &event);
    x->xSync(display, False);
    return x->xEventsQueued(display, QueuedAlready) > 0;
}

} // namespace testsupport
