/*
 * Shows an edit menu over a small view tree and checks where its bar sits, how it is drawn, and
 * what touches do to it. Menu actions and the close callback write into shared fixture fields,
 * which the assertions read after each step. Touches are scripted and go through a dispatcher on
 * the window's root view, with time taken from a manual clock, so a tap runs the same way each
 * time. A menu counts as shown while it is a direct child of the root.
 */
#include "platform/ui/Menu.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Style.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

using platform::ui::Control;
using platform::ui::Fonts;
using platform::ui::ManualToolkitClock;
using platform::ui::Menu;
using platform::ui::MenuItem;
using platform::ui::ScopedToolkitClock;
using platform::ui::Style;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;

using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;

/** A window with a field (offset, with a control in it) where an edit menu is shown. */
struct Menus : ::testing::Test
{
    // Declaration order matters here: scopedClock is built from clock and dispatcher from root, so
    // each must come after what it uses. Destruction runs in reverse and keeps the same guarantee.
    ManualToolkitClock clock;
    ScopedToolkitClock scopedClock{ clock };
    View root{ Rect(0, 0, 1024, 768) };
    View field{ Rect(300, 200, 400, 300) };
    Control control{ Rect(0, 0, 400, 300) };
    TouchDispatcher dispatcher{ root };
    std::vector<std::string> chosen;
    int closes = 0;
    int controlEvents = 0;
    // Declared after control and controlEvents because its initialiser uses the first and its
    // callback writes to the second. It listens for all events, so one full tap on the control
    // counts as 2, not 1.
    Control::TargetAttachment controlWatch =
        control.addTarget([this](Control&, Control::Event) { ++controlEvents; }, Control::allEvents);

    // The field sits at (300, 200) in the window, so its point (200, 150) is window point (500,
    // 350), which is also the field's centre.
    Menus()
    {
        root.setWindowRoot(true);
        root.addSubview(field);
        field.addSubview(control);
    }

    // Menus built here share chosen and closes, so with two menus in one test the counts add up.
    // Each action copies the title pointer, which refers to a string literal and so stays valid
    // after the loop and for as long as the menu lives.
    std::unique_ptr<Menu> editMenu()
    {
        std::vector<MenuItem> items;
        for (const char* title : { "Cut", "Copy", "Paste" })
            items.push_back({ title, [this, title] { chosen.push_back(title); } });
        auto menu = std::make_unique<Menu>(std::move(items));
        menu->onClose = [this] { ++closes; };
        return menu;
    }

    // Converting to nullptr gives window coordinates, which the touch scripts use. Call it after
    // showAt, when the button has its place in the window.
    Point centreOfItem(const Menu& menu, int index) const
    {
        auto& button = menu.itemButton(index);
        return button.convertPointTo(button.bounds().getCentre(), nullptr);
    }

    // Compares addresses among the root's direct children only, so a view nested deeper, such as
    // control, gives false. The list is taken once so that begin and end belong to the same
    // container.
    bool inWindow(const View& view) const
    {
        const auto subviews = root.subviews();
        return std::find(subviews.begin(), subviews.end(), &view) != subviews.end();
    }

    void play(const TouchScript& script) { script.play(dispatcher, clock); }
};

TEST_F(Menus, TappingAnItemClosesTheMenuAndCallsItsAction)
{
    const std::vector<std::string> titles{ "Cut", "Copy", "Paste" };
    for (int index = 0; index < 3; ++index)
    {
        SCOPED_TRACE(index);
        // The rounds share one fixture, so the record is emptied first; without this the second
        // round would find Cut and Copy instead of Copy alone.
        chosen.clear();
        closes = 0;
        auto menu = editMenu();
        menu->showAt({ 200, 150 }, field);
        ASSERT_TRUE(inWindow(*menu));

        play(TouchScript().wait(1.0).tap(centreOfItem(*menu, index)));

        EXPECT_EQ(chosen, (std::vector<std::string>{ titles[static_cast<size_t>(index)] }));
        EXPECT_EQ(closes, 1);
        EXPECT_FALSE(menu->isOpen());
        EXPECT_FALSE(inWindow(*menu));
    }
    // The menu was shown over the control, so a tap that also reached the view below would be
    // counted here.
    EXPECT_EQ(controlEvents, 0);
}

TEST_F(Menus, ATouchOutsideClosesItWithoutAnActionAndGoesNoFurther)
{
    auto menu = editMenu();
    menu->showAt({ 200, 150 }, field);
    // Window point (350, 450) is (50, 250) in the control, well inside its 400 by 300 area, so the
    // control would react if the menu let the touch through.
    play(TouchScript().tap({ 350, 450 })); // on the control, away from the bar

    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(inWindow(*menu));
    EXPECT_EQ(controlEvents, 0);

    play(TouchScript().wait(1.0).tap({ 350, 450 }));
    EXPECT_EQ(controlEvents, 2); // the control answers again once the menu is gone
}

// Points are given in root's coordinates, so they are window points. Above the point is the normal
// place; the cases with y at 20 and 1 leave too little room there and expect the bar underneath.
TEST_F(Menus, TheBarSitsOverThePointOrUnderItAndStaysInsideTheWindow)
{
    struct Case
    {
        Point at; // window points
        bool expectAbove;
    };
    const Case cases[] = {
        { { 512, 384 }, true },  { { 2, 300 }, true }, // at the left edge
        { { 1020, 300 }, true },                       // at the right edge
        { { 512, 20 }, false },                        // no room above: under the point
        { { 1023, 767 }, true },                       // bottom right corner
        { { 1023, 1 }, false },                        // top right corner
    };
    auto menu = editMenu();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.at.toString().toStdString());
        menu->showAt(c.at, root);
        const auto bar = menu->barFrame();
        EXPECT_TRUE(root.bounds().reduced(Menu::windowMargin).contains(bar));
        if (c.expectAbove)
        {
            EXPECT_LE(bar.getBottom(), c.at.y - Menu::pointGap);
        }
        else
        {
            EXPECT_GE(bar.getY(), c.at.y + Menu::pointGap);
        }
        // The bar is centred on the point only if half its width fits on both sides within the
        // margins. At x = 512 it does and the centre is compared; at x = 2 the bar has to shift
        // right, so only the margin check applies.
        const bool roomToCentre = c.at.x - bar.getWidth() / 2 >= Menu::windowMargin &&
                                  c.at.x + bar.getWidth() / 2 <= 1024 - Menu::windowMargin;
        if (roomToCentre)
        {
            EXPECT_NEAR(bar.getCentreX(), c.at.x, 0.5f);
        }
        // The same menu is used for every case, so it is closed before being shown at the next
        // point.
        menu->close();
    }
}

TEST_F(Menus, TheBarAndItsItemsAreDrawnInTheStyle)
{
    auto menu = editMenu();
    menu->showAt({ 200, 150 }, field);
    // Paints the whole tree into a new, clear image of the window's size, so window coordinates
    // can be used as pixel coordinates. Each call gives the state at that moment, before or after
    // the highlight.
    auto render = [&]
    {
        juce::Image picture(juce::Image::ARGB, 1024, 768, true);
        juce::Graphics g(picture);
        root.paintEntireComponent(g, false);
        return picture;
    };
    const auto bar = menu->barFrame().toNearestInt();
    // Above the first title, clear of the bar's edge.
    const juce::Point<int> onTheBar{ menu->itemButton(0).frame().toNearestInt().getCentreX(),
                                     bar.getY() + 3 };
    EXPECT_EQ(render().getPixelAt(onTheBar.x, onTheBar.y), Style::raised);
    // The sampled pixel is above the title, so its colour changes only if the highlight fills the
    // bar around the text as well.
    menu->itemButton(0).setHighlighted(true);
    EXPECT_EQ(render().getPixelAt(onTheBar.x, onTheBar.y), Style::raisedHighlight);

    const auto expectedFont = Fonts::system(Style::controlSize);
    for (int i = 0; i < menu->numberOfItems(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(menu->itemButton(i).currentTitleColour(), Style::text);
        EXPECT_EQ(menu->itemButton(i).font().getTypefaceName(), expectedFont.getTypefaceName());
        EXPECT_FLOAT_EQ(menu->itemButton(i).font().getHeight(), expectedFont.getHeight());
    }
    menu->close();
}

TEST_F(Menus, APointInAViewIsReadInThatViewsCoordinates)
{
    auto menu = editMenu();
    field.setTransform(juce::AffineTransform::scale(0.5f)); // field now covers (400, 275) to (600, 425)
    // The scale acts about the field's centre, so this point stays at window (500, 350) and the
    // bar is expected centred on 500, ending pointGap above 350.
    menu->showAt({ 200, 150 }, field);                      // the field's centre
    EXPECT_NEAR(menu->barFrame().getCentreX(), 500.0f, 0.5f);
    EXPECT_NEAR(menu->barFrame().getBottom(), 350.0f - Menu::pointGap, 0.5f);
    // The menu's own view covers the whole window and not just the bar, which lets it receive
    // touches that land outside the bar.
    EXPECT_EQ(menu->frame(), root.bounds());
}

TEST_F(Menus, ShowingAnotherMenuClosesTheFirst)
{
    auto first = editMenu();
    auto second = editMenu();
    first->showAt({ 100, 100 }, field);
    second->showAt({ 200, 200 }, field);

    EXPECT_FALSE(first->isOpen());
    EXPECT_FALSE(inWindow(*first));
    EXPECT_TRUE(second->isOpen());
    // Both menus count into closes, so 1 means the first closed and the second did not.
    EXPECT_EQ(closes, 1);

    play(TouchScript().tap(centreOfItem(*second, 1)));
    EXPECT_EQ(chosen, (std::vector<std::string>{ "Copy" }));
}

TEST_F(Menus, AnActionMayShowAnotherMenuOrDestroyItsOwn)
{
    auto first = editMenu();
    auto second = editMenu();
    bool secondShown = false;
    // Replaces the edit menu, which was never shown. The actions capture first and second by
    // reference, which works because both pointers are declared before the menu and live until the
    // test ends.
    first = std::make_unique<Menu>(std::vector<MenuItem>{
        { "More",
          [&]
          {
              second->showAt({ 10, 10 }, field);
              secondShown = true;
          } },
        { "Done", [&] { first.reset(); } },
    });

    first->showAt({ 200, 150 }, field);
    play(TouchScript().tap(centreOfItem(*first, 0)));
    EXPECT_TRUE(secondShown);
    // The second menu was opened from inside the first one's action, so closing the first must not
    // take the second down with it.
    EXPECT_TRUE(second->isOpen());
    EXPECT_TRUE(inWindow(*second));

    // Closed by hand so that the last check, a single subview left in the root, depends only on
    // the first menu being removed by its destruction.
    second->close();
    first->showAt({ 200, 150 }, field);
    play(TouchScript().wait(1.0).tap(centreOfItem(*first, 1)));
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(root.subviews().size(), 1u); // only the field
}

} // namespace
