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
    virtual void saveSession(OVSession& session) = 0;
    virtual void zipSessionWithProgressView(platform::ui::View* progressView) = 0;
    virtual void unzipSessionWithPath(const juce::String& archivePath) = 0;
};

} // namespace orvane
