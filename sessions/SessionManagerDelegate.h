#pragma once

#include <juce_core/juce_core.h>

namespace platform::ui
{
class View;
}

namespace orvane
{

class OVSession;

/** What the session store leaves to its owner (the root controller): reading and writing a session folder's
    content, and packing and unpacking archives. */
class SessionManagerDelegate
{
public:
    virtual ~SessionManagerDelegate() = default;
    virtual void loadSession(OVSession& session) = 0;
    /** Writes the open song into the session's folder; the whole song, or a failure that says why. */
    [[nodiscard]] virtual juce::Result saveSession(OVSession& session) = 0;
    /** Packs the open session; its archive, or none (a factory session, a failure). */
    virtual juce::File zipSessionWithProgressView(platform::ui::View* progressView) = 0;
    /** Unpacks an archive as a new user session; its folder, or none. */
    virtual juce::File unzipSessionWithPath(const juce::String& archivePath) = 0;
};

} // namespace orvane
