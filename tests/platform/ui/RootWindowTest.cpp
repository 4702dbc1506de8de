/*
 * Checks how a root view of fixed size, 1024 x 768, is fitted into windows of other shapes, and
 * how the window answers keys and close requests. The letterbox arithmetic is tested first against
 * plain numbers; later placement checks take their expected values from the same letterbox()
 * function, so an error in it shows up only in those first tests. The windows are driven by direct
 * calls such as setSize and keyPressed. The key tests share a fixture with a manual clock, which
 * is moved on after each Escape press before the state is read.
 */
#include "platform/ui/RootWindow.h"
#include "platform/ui/Letterbox.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Popover.h"
#include "platform/ui/RootContent.h"
#include "platform/ui/Style.h"
#include "platform/ui/ToolkitClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using platform::ui::ArrowDirection;
using platform::ui::Letterbox;
using platform::ui::ManualToolkitClock;
using platform::ui::Menu;
using platform::ui::MenuItem;
using platform::ui::Popover;
using platform::ui::RootContent;
using platform::ui::RootWindow;
using platform::ui::ScopedToolkitClock;
using platform::ui::Style;
using platform::ui::View;
using platform::ui::ViewController;

using Point = juce::Point<float>;

const Point rootSize{ RootContent::rootWidth, RootContent::rootHeight };

// A failure here is reported with this helper's own line, so loops that call it name the current
// case with SCOPED_TRACE.
void expectNear(Point actual, Point expected, float tolerance = 0.01f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// Letterbox maths -----------------------------------------------------------------------------------------

TEST(Letterbox, ContentIsScaledUniformlyToFitAndCentred)
{
    struct Case
    {
        const char* name;
        Point window;
        float scale;
        Point offset;
    };
    // The scale is the smaller of width / 1024 and height / 768, and the space left over is
    // halved. For 1000 x 1000 the width decides: 1000 / 1024 makes the content 750 high, which
    // leaves 250, so 125 above and below.
    const Case cases[] = {
        { "exact", { 1024, 768 }, 1.0f, { 0, 0 } },
        { "exact at twice the size", { 2048, 1536 }, 2.0f, { 0, 0 } },
        { "wide: bars left and right", { 2048, 768 }, 1.0f, { 512, 0 } },
        { "tall: bars above and below", { 1024, 1536 }, 1.0f, { 0, 384 } },
        { "the minimum window", { 800, 600 }, 0.78125f, { 0, 0 } },
        { "wide and small", { 1600, 600 }, 0.78125f, { 400, 0 } },
        { "square", { 1000, 1000 }, 1000.0f / 1024.0f, { 0, 125 } },
        { "full HD", { 1920, 1080 }, 1080.0f / 768.0f, { 240, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto box = platform::ui::letterbox(c.window, rootSize);
        EXPECT_FLOAT_EQ(box.scale, c.scale);
        // toWindow already includes the offset, so adding it again reaches the window's far corner
        // only if both bars are equal. In full HD that is 240 + 1440 + 240 = 1920.
        expectNear(box.offset, c.offset);
        // The content touches two opposite edges and is centred between the other two.
        expectNear(box.toWindow(rootSize) + box.offset, c.window);
    }
}

TEST(Letterbox, MapsWindowPointsToContentPointsAndBack)
{
    // Scale 1.40625 and offset (240, 0), so the window's centre maps to (960 - 240) / 1.40625 =
    // 512 and 540 / 1.40625 = 384.
    const auto box = platform::ui::letterbox({ 1920, 1080 }, rootSize);
    expectNear(box.toContent({ 960, 540 }), { 512, 384 });
    expectNear(box.toContent({ 240, 0 }), { 0, 0 });
    // Points in a bar are not clamped to the edge: x comes out at about -170.7, so a caller can
    // tell that it lies outside.
    expectNear(box.toContent({ 0, 540 }), { -240.0f / box.scale, 384 }); // in the bar: outside the content
    for (const Point p : { Point(0, 0), Point(17.5f, 700), Point(1024, 768) })
        expectNear(box.toContent(box.toWindow(p)), p);
    // The transform must scale first and move afterwards, as toWindow does: (100, 200) becomes
    // (380.625, 281.25). In the other order the offset would be scaled too.
    expectNear(Point(100, 200).transformedBy(box.transform()), box.toWindow({ 100, 200 }));
}

TEST(Letterbox, AnEmptyWindowGivesScaleZeroAndNoNonsensePoints)
{
    // Each side is zero on its own, then both, then one is negative. The scale must be exactly 0
    // even for -5, and since mapping back would divide by it, toContent has to keep its result
    // finite.
    for (const Point window : { Point(0, 0), Point(0, 768), Point(1024, 0), Point(-5, 100) })
    {
        const auto box = platform::ui::letterbox(window, rootSize);
        EXPECT_EQ(box.scale, 0.0f);
        const auto mapped = box.toContent({ 10, 10 });
        EXPECT_TRUE(std::isfinite(mapped.x) && std::isfinite(mapped.y));
    }
}

// The content component ---------------------------------------------------------------------------------

TEST(RootContent, TheRootViewKeepsItsSizeAndIsPlacedWhereTheLetterboxSays)
{
    RootContent content;
    View& root = content.rootView();
    EXPECT_TRUE(root.isWindowRoot());
    EXPECT_EQ(root.window(), &root);

    // One exact fit, one wide, one tall and one enlarged size, set in turn on the same component,
    // so each step also checks that nothing is left from the size before.
    for (const auto size : { juce::Point<int>(1024, 768), juce::Point<int>(1920, 1080),
                             juce::Point<int>(800, 1200), juce::Point<int>(2048, 1536) })
    {
        SCOPED_TRACE(size.toString());
        content.setSize(size.x, size.y);
        // Bounds, frame and the view's own transform stay as they were, so whatever is laid out in
        // root coordinates does not depend on the window's size.
        EXPECT_EQ(root.bounds(), juce::Rectangle<float>(0, 0, 1024, 768));
        EXPECT_EQ(root.frame(), juce::Rectangle<float>(0, 0, 1024, 768));
        EXPECT_TRUE(root.transform().isIdentity());

        const auto expected = platform::ui::letterbox(size.toFloat(), rootSize);
        EXPECT_EQ(content.placement(), expected);
        // The components really sit there: the root's corners land where the letterbox puts them.
        expectNear(content.getLocalPoint(&root, Point(0, 0)), expected.offset, 0.5f);
        // The far corner is needed as well: a wrong scale would not move the corner at (0, 0).
        expectNear(content.getLocalPoint(&root, rootSize), expected.toWindow(rootSize), 0.5f);
    }
}

TEST(RootContent, DrawsTheRootViewWithBlackBarsBeside)
{
    RootContent content;
    // The scale is 150 / 768, so the bars cover x from 0 to 100 and from 300 to 400. The points at
    // 50 and 350 lie in them.
    content.setSize(400, 150); // wide: the root is 200 x 150 in the middle
    const auto picture = content.createComponentSnapshot(content.getLocalBounds());
    EXPECT_EQ(picture.getPixelAt(50, 75), Style::letterbox);
    EXPECT_EQ(picture.getPixelAt(350, 75), Style::letterbox);
    EXPECT_EQ(picture.getPixelAt(200, 75), Style::background);
    // Only 10 pixels inside the root's left and top edges, so a root drawn too small or too far
    // right would fail here while the middle still passed.
    EXPECT_EQ(picture.getPixelAt(110, 10), Style::background);
}

// The window --------------------------------------------------------------------------------------------

TEST(RootWindow, ResizingTheWindowScalesTheRootViewWithoutChangingIt)
{
    RootWindow window("test", false);
    View& root = window.rootView();
    EXPECT_TRUE(root.isWindowRoot());
    EXPECT_EQ(window.getContentComponent(), &window.rootContent());
    EXPECT_EQ(window.rootContent().getWidth(), 1024);
    EXPECT_EQ(window.rootContent().getHeight(), 768);

    // setSize sets the outer size, title bar and frame included. Adding the border leaves exactly
    // 1600 x 900 for the content, whatever the border measures.
    const auto border = window.getContentComponentBorder();
    window.setSize(1600 + border.getLeftAndRight(), 900 + border.getTopAndBottom());
    EXPECT_EQ(window.rootContent().getWidth(), 1600);
    EXPECT_EQ(window.rootContent().getHeight(), 900);
    EXPECT_EQ(root.bounds(), juce::Rectangle<float>(0, 0, 1024, 768));
    EXPECT_EQ(window.placement(), platform::ui::letterbox({ 1600, 900 }, rootSize));
}

TEST(RootWindow, TheContentAreaStaysAtLeastEightHundredBySixHundred)
{
    RootWindow window("test", false);
    // setBoundsConstrained applies the window's size limits, which a plain setSize would pass by.
    // The limits count for the content, without the border.
    window.setBoundsConstrained({ 0, 0, 300, 200 });
    EXPECT_EQ(window.rootContent().getWidth(), RootWindow::minimumContentWidth);
    EXPECT_EQ(window.rootContent().getHeight(), RootWindow::minimumContentHeight);
}

TEST(RootWindow, OpensInsideTheScreensWorkAreaScaledToItsShape)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<int> area;
        // Zero means that the size depends on the border's thickness; the test then works it out
        // from the area instead.
        juce::Point<int> content;
    };
    // The second area does not start at the origin, so a window centred by width and height alone
    // would sit 40 pixels too high.
    const Case cases[] = {
        { "room to spare: the root view's size", { 0, 0, 1920, 1080 }, { 1024, 768 } },
        { "a panel above: below it", { 0, 40, 1280, 984 }, { 1024, 768 } },
        { "800 x 600: smaller, the same shape", { 0, 0, 800, 600 }, { 0, 0 } },
        { "a short wide screen", { 0, 0, 1366, 600 }, { 0, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new window for each case, so that the limits and size fitted to one area cannot carry
        // over to the next.
        RootWindow window("test", false);
        const auto border = window.getContentComponentBorder();
        window.fitInto(c.area);
        EXPECT_TRUE(c.area.contains(window.getBounds())) << window.getBounds().toString();
        const auto content = window.rootContent().getBounds();
        if (c.content != juce::Point<int>())
        {
            EXPECT_EQ(content.getWidth(), c.content.x);
            EXPECT_EQ(content.getHeight(), c.content.y);
        }
        else
        {
            // As tall as the area lets it be, with the root view's shape: no bars.
            EXPECT_EQ(content.getHeight(), c.area.getHeight() - border.getTopAndBottom());
            // Widths are whole pixels, so the ratio can't be exact: at a height near 600, one
            // pixel of width changes it by less than 0.002.
            EXPECT_NEAR(content.getWidth() / static_cast<double>(content.getHeight()), 1024.0 / 768.0, 0.01);
        }
        // An odd remainder can't be halved in whole pixels, hence the tolerance of one.
        EXPECT_NEAR(window.getBounds().getCentreX(), c.area.getCentreX(), 1);
        EXPECT_NEAR(window.getBounds().getCentreY(), c.area.getCentreY(), 1);
        // At its smallest it still fits, and is no smaller than the usual minimum where that fits.
        window.setBoundsConstrained(c.area.withSize(300, 200));
        EXPECT_LE(window.getWidth(), c.area.getWidth());
        EXPECT_LE(window.getHeight(), c.area.getHeight());
        // The minimum gives way to a small screen: in the area 800 wide it drops to 800 less the
        // side borders, while in the 1366 one it stays at 800.
        EXPECT_EQ(window.rootContent().getWidth(),
                  juce::jmin(RootWindow::minimumContentWidth, c.area.getWidth() - border.getLeftAndRight()));
    }
}

TEST(RootWindow, FElevenTogglesFullScreenWithoutTheTitleBarAndBack)
{
    // Off the desktop, full screen fills the parent: a stand-in for the screen, as tests have none.
    juce::Component screen;
    screen.setSize(1920, 1080);
    RootWindow window("test", false);
    screen.addChildComponent(window);
    window.setTopLeftPosition(10, 20);
    // Taken after the move, so that the way back is checked for position as well as size.
    const auto windowed = window.getBounds();
    const auto titleBar = window.getTitleBarHeight();
    // Without a title bar at the start, its removal and return below would prove nothing.
    ASSERT_GT(titleBar, 0);

    EXPECT_TRUE(window.keyPressed(juce::KeyPress(juce::KeyPress::F11Key)));
    EXPECT_TRUE(window.isFullScreen());
    EXPECT_EQ(window.getContentComponentBorder(), juce::BorderSize<int>());
    EXPECT_EQ(window.getBounds(), screen.getLocalBounds());
    EXPECT_EQ(window.rootContent().getBounds(), screen.getLocalBounds());
    EXPECT_EQ(window.placement(), platform::ui::letterbox({ 1920, 1080 }, rootSize));

    EXPECT_TRUE(window.keyPressed(juce::KeyPress(juce::KeyPress::F11Key)));
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_EQ(window.getTitleBarHeight(), titleBar);
    EXPECT_EQ(window.getBounds(), windowed);

    // An unknown key is reported as unused, which lets it go on to other handlers.
    EXPECT_FALSE(window.keyPressed(juce::KeyPress('a')));
}

TEST(RootWindow, ACloseRequestCallsTheCloseHandler)
{
    RootWindow window("test", false);
    int requests = 0;
    window.setCloseHandler([&] { ++requests; });
    window.closeButtonPressed();
    EXPECT_EQ(requests, 1);
}

// Keys ----------------------------------------------------------------------------------------------------

/** A window with a button that a popover points at, and an edit menu; both shown by hand. */
struct WindowKeys : ::testing::Test
{
    struct Content : ViewController
    {
        Content() { setPreferredContentSize({ 300, 200 }); }
    };
    // Allows dismissal until a test clears allow, and counts the dismissals that were carried out.
    struct Refusing : Popover::Delegate
    {
        bool allow = true;
        int dismissed = 0;
        bool popoverShouldDismiss(Popover&) override { return allow; }
        void popoverDidDismiss(Popover&) override { ++dismissed; }
    };

    // The clock comes before the scope that refers to it, and both before the window and popover.
    // Members are built in this order and destroyed in reverse, so the manual clock is in place
    // for their whole life.
    ManualToolkitClock clock;
    ScopedToolkitClock scopedClock{ clock };
    RootWindow window{ "test", false };
    View button{ juce::Rectangle<float>(20, 20, 80, 40) };
    Content content;
    Popover popover{ content };
    Refusing delegate;
    Menu menu{ std::vector<MenuItem>{ { "Copy", [] {} }, { "Paste", [] {} } } };
    int quits = 0;

    WindowKeys()
    {
        window.rootView().addSubview(button);
        popover.setDelegate(&delegate);
        window.setCloseHandler([this] { ++quits; });
    }

    void showPopover() { popover.presentFromRect(button.bounds(), button, ArrowDirection::any, false); }
    void showMenu() { menu.showAt({ 500, 400 }, window.rootView()); }
    // Returns whether the window used the key. The clock is moved on after every press, so open()
    // can be called straight afterwards.
    bool escape()
    {
        const bool used = window.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
        clock.advance(Popover::fadeDuration); // lets a fade out finish
        return used;
    }
    // Gives "popover menu", "popover ", "menu" or an empty string; the space after "popover" stays
    // when it is alone. It doesn't tell which of the two is in front.
    std::string open() const
    {
        return std::string(popover.isVisible() ? "popover " : "") + (menu.isOpen() ? "menu" : "");
    }
};

TEST_F(WindowKeys, EscapeClosesTheFrontmostPopoverOrMenuOnePressAtATime)
{
    struct Case
    {
        const char* name;
        bool popoverFirst;
        std::vector<std::string> openAfterEachPress;
    };
    const Case cases[] = {
        { "menu over popover", true, { "popover ", "" } },
        { "popover over menu", false, { "menu", "" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Whichever is shown last lies in front, so the order of these calls decides what the
        // first Escape closes.
        if (c.popoverFirst)
            showPopover(), showMenu();
        else
            showMenu(), showPopover();
        ASSERT_EQ(open(), "popover menu");
        // With the popover shown first, the first press takes the menu and leaves "popover ", and
        // the second leaves nothing.
        for (const auto& expected : c.openAfterEachPress)
        {
            EXPECT_TRUE(escape());
            EXPECT_EQ(open(), expected);
        }
        // Nothing left to close: the key goes on unused.
        EXPECT_FALSE(escape());
    }
    // The count runs on over both cases: the popover is dismissed once in each, and closing the
    // menu adds nothing.
    EXPECT_EQ(delegate.dismissed, 2); // told as after a touch outside
    EXPECT_EQ(quits, 0);
}

TEST_F(WindowKeys, EscapeAsksThePopoversDelegateAsATouchOutsideDoes)
{
    showPopover();
    delegate.allow = false;
    // The key counts as used although the popover stays, so a refusal does not hand Escape on to
    // whatever lies behind.
    EXPECT_TRUE(escape());
    EXPECT_TRUE(popover.isVisible());
    EXPECT_EQ(delegate.dismissed, 0);
}

TEST_F(WindowKeys, EscapeReachesAScreenThatClosesOnItDeepInsideTheProgramsView)
{
    // A program's screen (the piano roll) lies inside the program's own root view, not on the window's.
    struct Closing : View
    {
        using View::View;
        int closes = 0;
        // Counts each time it is asked but agrees only the first time, so closes tells a screen
        // that was asked and declined from one that was not asked.
        bool closeOnEscape() override { return ++closes == 1; }
    };
    View program{ juce::Rectangle<float>(0, 0, 1024, 768) };
    Closing screen{ juce::Rectangle<float>(0, 63, 1024, 705) };
    // Lies on top of the screen and has no closeOnEscape of its own, so the search must get past
    // it to reach the screen.
    View inFront{ juce::Rectangle<float>(0, 0, 10, 10) };
    program.addSubview(screen);
    screen.addSubview(inFront);
    window.rootView().addSubview(program);

    EXPECT_TRUE(escape());
    EXPECT_EQ(screen.closes, 1);
    // Once it has closed it answers no more, and the key goes on unused.
    EXPECT_FALSE(escape());
    // The second press raised closes to 2; the count must stay there while the screen is hidden.
    screen.setHidden(true);
    EXPECT_FALSE(escape());
    EXPECT_EQ(screen.closes, 2) << "a hidden screen is not asked";
    // The window belongs to the fixture and outlives these local views, so they leave its tree
    // before they are destroyed.
    program.removeFromSuperview();
}

TEST_F(WindowKeys, CtrlQAsksToCloseAsTheCloseButtonDoes)
{
    struct Case
    {
        const char* name;
        juce::KeyPress key;
        int quits;
    };
    // The letter's case makes no difference, but the modifiers must be Ctrl alone: an added Shift
    // makes it another key.
    const Case cases[] = {
        { "Ctrl+Q", juce::KeyPress('q', juce::ModifierKeys::ctrlModifier, 0), 1 },
        { "Ctrl+Q as the keyboard reports a capital",
          juce::KeyPress('Q', juce::ModifierKeys::ctrlModifier, 0), 1 },
        { "Q alone", juce::KeyPress('q', 0, 'q'), 0 },
        { "Ctrl+Shift+Q",
          juce::KeyPress('q', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0), 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        quits = 0;
        // The result and the counter must agree: a key that asks to close is used up, and one that
        // doesn't is passed on.
        EXPECT_EQ(window.keyPressed(c.key), c.quits > 0);
        EXPECT_EQ(quits, c.quits);
    }
}

} // namespace
