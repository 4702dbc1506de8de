#pragma once

namespace testsupport
{

/** Sends the X window NATIVE_WINDOW (a JUCE peer's native handle) a window manager's close request over
    JUCE's own connection, then makes a round trip, which reads the request into Xlib's queue as JUCE's own
    checks do: the socket is empty again and only that queue holds it. Returns false without an X display or
    when the request was not read ahead. */
bool sendCloseRequestReadAhead(void* nativeWindow);

} // namespace testsupport
