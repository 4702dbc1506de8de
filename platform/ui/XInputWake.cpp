// JUCE's X declarations (its window system and the Xlib it loads) come with its header only when asked for;
// they define Xlib's macros, so this file is kept out of the unity build and the precompiled header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/ui/XInputWake.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace platform::ui
{

// Keeps one vblank registration on the window's current peer: follow() moves it, detach() ends it,
// and each callback runs wake(), which posts a message only when Xlib's queue holds events.
struct XInputWake::Listener final : juce::ComponentPeer::VBlankListener
{
    explicit Listener(juce::Component& w) : window(w) {}

    ~Listener() override { detach(); }

    void detach()
    {
        // The peer may have been deleted since it was stored, so it is looked up among the live
        // peers before it is dereferenced.
        if (peer != nullptr && juce::ComponentPeer::isValidPeer(peer))
            peer->removeVBlankListener(this);
        peer = nullptr;
    }

    void follow()
    {
        auto* current = window.getPeer();
        // An unchanged peer keeps its registration, so repeated calls never add the listener
        // twice.
        if (current == peer)
            return;
        detach();
        peer = current;
        if (peer != nullptr)
            peer->addVBlankListener(this);
    }

    void onVBlank() override { wake(); }

    void wake()
    {
#if JUCE_LINUX || JUCE_BSD
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
        if (display == nullptr || peer == nullptr || !juce::ComponentPeer::isValidPeer(peer))
            return;
        auto* x = juce::X11Symbols::getInstance();
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        // QueuedAlready counts only what Xlib has already read; the other modes could read the
        // socket themselves and move more input into the queue.
        if (x->xEventsQueued(display, QueuedAlready) == 0)
            return;
        // Zero is X's None, so it marks an atom not yet interned; keeping the result saves a
        // server round trip per wake.
        if (wakeAtom == 0)
            wakeAtom = x->xInternAtom(display, "IVS_INPUT_WAKE", False);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.display = display;
        event.xclient.window =
            static_cast<::Window>(reinterpret_cast<std::uintptr_t>(peer->getNativeHandle()));
        event.xclient.message_type = wakeAtom;
        event.xclient.format = 32;
        // With an empty event mask the server delivers to the client that created the window, so
        // the message comes back on this connection.
        x->xSendEvent(display, event.xclient.window, False, NoEventMask, &event);
        // Without the flush the request could sit in Xlib's output buffer and the socket would
        // stay silent.
        x->xFlush(display);
#endif
    }

    juce::Component& window;
    juce::ComponentPeer* peer = nullptr;
    unsigned long wakeAtom = 0; // an X Atom
};

XInputWake::XInputWake(juce::Component& window) : listener(std::make_unique<Listener>(window))
{
    listener->follow();
}

// Defaulted here because the unique_ptr needs the complete Listener to delete it.
XInputWake::~XInputWake() = default;

void XInputWake::followPeer()
{
    listener->follow();
}

void sendPaintedFrames()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    // False keeps queued events; True would discard unread input.
    juce::X11Symbols::getInstance()->xSync(display, False);
#endif
}

} // namespace platform::ui
