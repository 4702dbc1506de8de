#include "platform/ui/RootWindow.h"

#include "platform/ui/Style.h"

#include <iterator>

namespace platform::ui
{

namespace
{

constexpr int largestSize = 16384;

/** Makes sure the X server knows the window-manager atoms before JUCE first opens the display.

    JUCE looks these up without creating them, once, and a bare X server (Xvfb without a window manager)
    has none until some client creates them. Without them the window gets no WM_PROTOCOLS, so a close
    request never reaches it. Creating an atom that exists changes nothing, so this is harmless under a
    real window manager. The connection stays open until JUCE has its own, because a bare server resets
    and forgets its atoms when its last client leaves. Nothing happens without an X display. */
class WindowManagerAtoms
{
public:
    /** Returns its argument, so it can run before the window's base class is constructed. */
    static bool intern(bool addingToDesktop)
    {
#if JUCE_LINUX || JUCE_BSD
        auto& state = get();
        if (!addingToDesktop || state.tried)
            return addingToDesktop;
        state.tried = true;
        if (!state.xlib.open("libX11.so.6"))
            return addingToDesktop;

        using OpenDisplay = void* (*)(const char*);
        using InternAtoms = int (*)(void*, char**, int, int, unsigned long*);
        using InitThreads = int (*)();
        auto* initThreads = reinterpret_cast<InitThreads>(state.xlib.getFunction("XInitThreads"));
        auto* openDisplay = reinterpret_cast<OpenDisplay>(state.xlib.getFunction("XOpenDisplay"));
        auto* internAtoms = reinterpret_cast<InternAtoms>(state.xlib.getFunction("XInternAtoms"));
        state.closeDisplay = reinterpret_cast<CloseDisplay>(state.xlib.getFunction("XCloseDisplay"));
        if (initThreads == nullptr || openDisplay == nullptr || internAtoms == nullptr ||
            state.closeDisplay == nullptr)
            return addingToDesktop;

        initThreads(); // JUCE asks for a thread-safe Xlib, which must come before any other call
        state.display = openDisplay(nullptr);
        if (state.display != nullptr)
        {
            char* names[] = { const_cast<char*>("WM_PROTOCOLS"), const_cast<char*>("WM_DELETE_WINDOW"),
                              const_cast<char*>("WM_TAKE_FOCUS"), const_cast<char*>("WM_STATE"),
                              const_cast<char*>("WM_CHANGE_STATE") };
            constexpr int count = static_cast<int>(std::size(names));
            unsigned long atoms[count] = {};
            internAtoms(state.display, names, count, 0 /* create */, atoms);
        }
#endif
        return addingToDesktop;
    }

    /** Closes the connection once JUCE holds one of its own. */
    static void release()
    {
        auto& state = get();
        if (state.display != nullptr && state.closeDisplay != nullptr)
            state.closeDisplay(state.display);
        state.display = nullptr;
    }

private:
    using CloseDisplay = int (*)(void*);
    struct State
    {
        bool tried = false;
        juce::DynamicLibrary xlib;
        CloseDisplay closeDisplay = nullptr;
        void* display = nullptr;
    };
    static State& get()
    {
        static State state;
        return state;
    }
};

} // namespace

RootWindow::RootWindow(const juce::String& title, bool addToDesktop)
    : juce::DocumentWindow(title, Style::panel, juce::DocumentWindow::allButtons,
                           WindowManagerAtoms::intern(addToDesktop)),
      closeHandler([] { juce::JUCEApplicationBase::quit(); })
{
    WindowManagerAtoms::release();
    setUsingNativeTitleBar(false);
    titleBarHeightWindowed = getTitleBarHeight();
    setContentNonOwned(&content, false);
    setResizable(true, false);
    setWantsKeyboardFocus(true); // F11 arrives here when no view holds the focus

    const auto border = getContentComponentBorder();
    setResizeLimits(minimumContentWidth + border.getLeftAndRight(),
                    minimumContentHeight + border.getTopAndBottom(), largestSize, largestSize);
    setContentComponentSize(static_cast<int>(RootContent::rootWidth),
                            static_cast<int>(RootContent::rootHeight));
    if (!addToDesktop)
        return;
    // A window larger than the screen would hide its title bar and keyboard past the edges.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        fitInto(display->userArea);
    else
        centreWithSize(getWidth(), getHeight());
}

void RootWindow::fitInto(juce::Rectangle<int> area)
{
    const auto border = getContentComponentBorder();
    const int roomWidth = area.getWidth() - border.getLeftAndRight();
    const int roomHeight = area.getHeight() - border.getTopAndBottom();
    if (roomWidth <= 0 || roomHeight <= 0)
        return;
    setResizeLimits(juce::jmin(minimumContentWidth, roomWidth) + border.getLeftAndRight(),
                    juce::jmin(minimumContentHeight, roomHeight) + border.getTopAndBottom(), largestSize,
                    largestSize);
    const double scale = juce::jmin(1.0, roomWidth / static_cast<double>(RootContent::rootWidth),
                                    roomHeight / static_cast<double>(RootContent::rootHeight));
    const int width = juce::jmin(roomWidth, juce::roundToInt(RootContent::rootWidth * scale));
    const int height = juce::jmin(roomHeight, juce::roundToInt(RootContent::rootHeight * scale));
    setBounds(
        area.withSizeKeepingCentre(width + border.getLeftAndRight(), height + border.getTopAndBottom()));
}

RootWindow::~RootWindow()
{
    clearContentComponent();
}

void RootWindow::setCloseHandler(std::function<void()> handler)
{
    closeHandler = std::move(handler);
}

void RootWindow::closeButtonPressed()
{
    if (closeHandler)
        closeHandler();
}

void RootWindow::setFullScreenMode(bool shouldBeFullScreen)
{
    if (shouldBeFullScreen == isFullScreen())
        return;
    // Off the desktop JUCE fills the parent, or the screen: with neither (headless) there is nothing to fill.
    if (!isOnDesktop() && getParentComponent() == nullptr &&
        juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return;
    if (shouldBeFullScreen)
        windowedBounds = getBounds(); // JUCE remembers it only while showing
    // The title bar goes first, so the content takes the whole screen as soon as the window does.
    setTitleBarHeight(shouldBeFullScreen ? 0 : titleBarHeightWindowed);
    setFullScreen(shouldBeFullScreen);
    if (!shouldBeFullScreen && !windowedBounds.isEmpty())
        setBounds(windowedBounds);
    resized();
}

void RootWindow::parentHierarchyChanged()
{
    juce::DocumentWindow::parentHierarchyChanged();
    // Called as the window gets a new native peer.
    inputWake.followPeer();
}

bool RootWindow::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress(juce::KeyPress::F11Key))
    {
        setFullScreenMode(!isFullScreen());
        return true;
    }
    if (key == juce::KeyPress(juce::KeyPress::escapeKey) && content.closeFrontmostOnEscape())
        return true;
    if (key == juce::KeyPress('q', juce::ModifierKeys::ctrlModifier, 0))
    {
        closeButtonPressed();
        return true;
    }
    return juce::DocumentWindow::keyPressed(key);
}

juce::BorderSize<int> RootWindow::getBorderThickness()
{
    return isFullScreen() ? juce::BorderSize<int>() : juce::DocumentWindow::getBorderThickness();
}

} // namespace platform::ui
