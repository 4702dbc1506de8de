#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
class DesktopLauncher;
}

namespace orvane
{

/** Hands addresses to other programs: web pages to the system browser, other schemes to whatever program
    the desktop registered for them. Screens that open links take one, so a test can see what would be opened
    without a browser starting. Message thread only. */
class LinkOpener
{
public:
    virtual ~LinkOpener() = default;

    /** Whether some program would take the address. */
    virtual bool canOpen(const juce::URL& address) const = 0;
    /** Hands the address over; false when nothing took it. */
    [[nodiscard]] virtual bool open(const juce::URL& address) = 0;

    /** Whether a text is an http or https address with a host: the only links followed from pages,
        headlines and downloaded lists. */
    static bool isWebAddress(const juce::String& address);
    /** Whether a text is an https address with a host: the only addresses downloaded from. */
    static bool isSecureWebAddress(const juce::String& address);

    /** The system's opener. */
    static LinkOpener& system();
};

/** Web addresses go to the desktop's opener; another scheme only when the desktop names a program for it,
    so a missing program is known before anything is launched. */
class SystemLinkOpener final : public LinkOpener
{
public:
    explicit SystemLinkOpener(platform::DesktopLauncher& desktop) : launcher(desktop) {}

    bool canOpen(const juce::URL& address) const override;
    [[nodiscard]] bool open(const juce::URL& address) override;

private:
    platform::DesktopLauncher& launcher;
};

} // namespace orvane
