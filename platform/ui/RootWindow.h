#pragma once

#include "platform/ui/RootContent.h"
#include "platform/ui/XInputWake.h"

#include <functional>

namespace platform::ui
{

/** The application's one top-level window: resizable down to 800 x 600 of content, F11 for full screen,
    Escape closes the frontmost popover or menu, Ctrl+Q asks to close as the close button does, and the
    root view is scaled into it (RootContent).

    It draws its own title bar, which works the same with or without a window manager (a bare X server
    shows no native decorations). A close request calls the close handler, which quits the application
    unless replaced. Message thread only. */
class RootWindow : public juce::DocumentWindow
{
public:
    static constexpr int minimumContentWidth = 800;
    static constexpr int minimumContentHeight = 600;

    /** A window of the root view's size; addToDesktop false keeps it off screen (tests). */
    explicit RootWindow(const juce::String& title, bool addToDesktop = true);
    ~RootWindow() override;

    RootWindow(const RootWindow&) = delete;
    RootWindow& operator=(const RootWindow&) = delete;

    View& rootView() { return content.rootView(); }
    /** Where the root view sits in the content area. */
    const Letterbox& placement() const { return content.placement(); }
    RootContent& rootContent() { return content; }

    /** Called on a close request (the close button, Ctrl+Q) instead of quitting the application. */
    void setCloseHandler(std::function<void()> handler);

    /** Places the window inside an area of the screen (a display's work area): at the root view's size when
        it fits, otherwise as large as fits with the root view's shape, as a resize would scale it. The
        smallest size a resize may take shrinks too when the usual one would not fit. */
    void fitInto(juce::Rectangle<int> area);

    /** Full screen without the title bar; F11 toggles it. */
    void setFullScreenMode(bool shouldBeFullScreen);

    void closeButtonPressed() override;
    bool keyPressed(const juce::KeyPress& key) override;
    juce::BorderSize<int> getBorderThickness() override;
    void parentHierarchyChanged() override;

private:
    RootContent content;
    std::function<void()> closeHandler;
    int titleBarHeightWindowed = 0;
    juce::Rectangle<int> windowedBounds;
    XInputWake inputWake{ *this };
};

} // namespace platform::ui
