#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>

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

/** Web addresses go to the desktop's opener; a scheme of one of our own programs installed beside this one
    starts that program; another scheme only when the desktop names a program for it, so a missing program
    is known before anything is launched. */
class SystemLinkOpener final : public LinkOpener
{
public:
    /** Our programs by the scheme that opens them, e.g. "veskorvane" -> the host program's file. */
    using OwnPrograms = std::map<juce::String, juce::File>;

    explicit SystemLinkOpener(platform::DesktopLauncher& desktop, OwnPrograms own = {})
        : launcher(desktop), ownPrograms(std::move(own))
    {
    }

    /** Puts one of our programs in the running one's place; answers whether that is under way. */
    using HandOver = std::function<bool(const juce::File& program)>;

    /** The programs of ours that may stand beside the running one. */
    static OwnPrograms programsBesideThisOne();
    /** The opener LinkOpener::system() answers. */
    static SystemLinkOpener& shared();

    /** Our programs share one set of settings and data, which only one of them may hold: given a hand-over,
        opening one ends this program and starts that one in its place, instead of a second copy that
        could only refuse to start. */
    void setHandOver(HandOver handOver) { ownProgramHandOver = std::move(handOver); }

    bool canOpen(const juce::URL& address) const override;
    [[nodiscard]] bool open(const juce::URL& address) override;

private:
    /** The program of ours for the address's scheme, when it is installed; else none. */
    juce::File ownProgramFor(const juce::URL& address) const;

    platform::DesktopLauncher& launcher;
    OwnPrograms ownPrograms;
    HandOver ownProgramHandOver;
};

} // namespace orvane
