/*
 * Shows a row of titled buttons as a bar near a point, inside a view that covers its whole host.
 * showAt() picks the host, closes other menus there, adds this one and lays out the bar. Since the
 * view fills the host, a touch that begins on the menu itself closes it, while a tap on a button
 * runs that item's action after closing. The open flag turns repeated closes and late taps into
 * no-ops.
 */
#include "platform/ui/Menu.h"

#include "platform/ui/Style.h"

#include <cmath>

namespace platform::ui
{

namespace
{
juce::Image filledPixel(juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, 1, 1, true);
    image.setPixelAt(0, 0, colour);
    return image;
}
} // namespace

Menu::Menu(std::vector<MenuItem> items) : menuItems(std::move(items))
{
    const auto pressed = filledPixel(Style::raisedHighlight);
    for (size_t i = 0; i < menuItems.size(); ++i)
    {
        auto button = std::make_unique<Button>(Button::Type::custom);
        button->setTitle(menuItems[i].title);
        button->setTitleColour(Style::text);
        button->setBackgroundImage(pressed, Control::highlighted);
        button->setFont(font);
        // A name touch scripts find the item by: "Select All" is "menu-select-all".
        button->setComponentID("menu-" + menuItems[i].title.toLowerCase().replaceCharacter(' ', '-'));
        const int index = static_cast<int>(i);
        taps.push_back(button->addTarget([this, index](Control&, Control::Event) { choose(index); },
                                         Control::touchUpInside));
        addSubview(*button);
        buttons.push_back(std::move(button));
    }
}

Menu::~Menu() = default;

void Menu::showAt(juce::Point<float> point, View& inView)
{
    // Without a window, the topmost superview serves as host.
    auto* host = inView.window();
    if (host == nullptr)
    {
        host = &inView;
        while (auto* parent = host->superview())
            host = parent;
    }
    for (auto* other : host->subviews())
        if (auto* menu = dynamic_cast<Menu*>(other); menu != nullptr && menu != this)
            menu->close();

    setFrame(host->bounds());
    host->addSubview(*this);
    open = true;
    // Placed last: the layout reads the bounds set above, and the point is converted once this
    // view is in the host's tree.
    placeBar(convertPointFrom(point, &inView));
}

void Menu::placeBar(juce::Point<float> point)
{
    float width = 0.0f;
    std::vector<float> widths;
    for (const auto& item : menuItems)
    {
        widths.push_back(std::ceil(font.getStringWidthFloat(item.title)) + 2.0f * itemPadding);
        width += widths.back();
    }

    // Over the point when it fits, else under it; then slid sideways and up or down into the window.
    const auto area = bounds().reduced(windowMargin);
    float top = point.y - pointGap - itemHeight;
    if (top < area.getY())
        top = point.y + pointGap;
    top = juce::jmax(area.getY(), juce::jmin(top, area.getBottom() - itemHeight));
    // The left edge wins: a bar wider than the area starts at the margin and runs over on the
    // right.
    const float left = juce::jmax(area.getX(), juce::jmin(point.x - width / 2.0f, area.getRight() - width));
    bar = { left, top, width, itemHeight };

    float x = left;
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        buttons[i]->setFrame({ x, top, widths[i], itemHeight });
        x += widths[i];
    }
    setNeedsDisplay();
}

void Menu::close()
{
    if (!open)
        return;
    // Cleared before the callback, so a close() made from inside it returns at once.
    open = false;
    removeFromSuperview();
    if (onClose)
    {
        const auto told = onClose; // it may destroy this menu
        told();
    }
}

void Menu::choose(int index)
{
    if (!open)
        return;
    // Copied first because closing may destroy this menu; nothing after close() may touch a
    // member.
    const auto action = menuItems.at(static_cast<size_t>(index)).action;
    close();
    if (action)
        action();
}

// The result tells the caller whether there was an open menu to close.
bool Menu::closeOnEscape()
{
    if (!open)
        return false;
    close();
    return true;
}

void Menu::touchesBegan(const TouchSet&)
{
    close();
}

void Menu::draw(juce::Graphics& g)
{
    if (bar.isEmpty())
        return;
    g.setColour(Style::raised);
    g.fillRoundedRectangle(bar, Style::mediumRadius);
    g.setColour(Style::border);
    g.drawRoundedRectangle(bar, Style::mediumRadius, Style::borderWidth);
    g.setColour(Style::separator);
    // Starts at the second button, so lines fall only between neighbours: three buttons get two.
    for (size_t i = 1; i < buttons.size(); ++i)
    {
        const auto frame = buttons[i]->frame();
        g.drawVerticalLine(static_cast<int>(frame.getX()), frame.getY() + 6.0f, frame.getBottom() - 6.0f);
    }
}

} // namespace platform::ui
