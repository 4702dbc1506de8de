#pragma once

#include <memory>

namespace juce
{
class Component;
}

namespace platform::ui
{

/** Lets the window take X input that Xlib has already read from the server.

    JUCE reads the X connection when its socket has data. Xlib calls that look for one kind of event (JUCE
    checks for finished shared-memory paints at every frame) read everything waiting into Xlib's own queue:
    a click or key read that way leaves the socket empty and waits there, unanswered, until some other X
    traffic arrives, which on a still screen may be the user's next move. At every frame of the window this
    looks at that queue and, when it holds events, sends the window a message of its own, whose arrival
    makes JUCE read the queue whole. The message itself does nothing. Without an X display (off screen,
    other systems) it does nothing. Message thread only. */
class XInputWake
{
public:
    explicit XInputWake(juce::Component& window);
    ~XInputWake();

    XInputWake(const XInputWake&) = delete;
    XInputWake& operator=(const XInputWake&) = delete;

    /** Follows the window's native peer: call when it may have been made again. */
    void followPeer();

private:
    struct Listener;
    std::unique_ptr<Listener> listener;
};

/** Sends the X server what the windows have painted and waits until it has drawn it. Xlib keeps requests
    until it next reads or writes the connection, so a long piece of work straight after a paint would keep
    that frame off the screen until it ends. Without an X display it does nothing. Message thread only. */
void sendPaintedFrames();

} // namespace platform::ui
