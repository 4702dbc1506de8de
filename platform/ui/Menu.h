#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Style.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform::ui
{

/** One titled action of a menu. */
struct MenuItem
{
    juce::String title;
    std::function<void()> action;
};

/** A small bar of titled actions shown at a point (an edit menu: Cut, Copy, Paste).

    Shown, it is a clear overlay over the whole window, frontmost in the window root, with the bar of items
    side by side centred over the point (under it when there is no room above), kept inside the window.
    Tapping an item closes the menu and then calls the item's action. A touch anywhere else, or Escape,
    closes it without an action; the touch goes no further. One menu at a time per window: showing one
    closes any other. Whoever shows it owns it; onClose is told each time it closes and may destroy it.
    Message thread only. */
class Menu : public View
{
public:
    static constexpr float itemHeight = 36.0f;
    static constexpr float itemPadding = 14.0f; // each side of a title
    static constexpr float pointGap = 8.0f;     // between the point and the bar
    static constexpr float windowMargin = 4.0f; // kept clear at the window's edges

    explicit Menu(std::vector<MenuItem> items);
    ~Menu() override;

    int numberOfItems() const { return static_cast<int>(menuItems.size()); }
    const MenuItem& item(int index) const { return menuItems.at(static_cast<size_t>(index)); }
    Button& itemButton(int index) const { return *buttons.at(static_cast<size_t>(index)); }

    /** Shows it at a point in a view's coordinates, closing any other menu of that window. */
    void showAt(juce::Point<float> point, View& inView);
    bool isOpen() const { return open; }
    /** Closes it without an action; nothing when it is not open. */
    void close();

    std::function<void()> onClose;

    /** The bar of items, in the overlay's (the window's) coordinates. */
    juce::Rectangle<float> barFrame() const { return bar; }

    void draw(juce::Graphics& g) override;

    /** Closes it without an action, as a touch outside does. */
    bool closeOnEscape() override;

    /** A touch that reaches the overlay itself landed outside the items. */
    void touchesBegan(const TouchSet&) override;
    void touchesMoved(const TouchSet&) override {}
    void touchesEnded(const TouchSet&) override {}
    void touchesCancelled(const TouchSet&) override {}

private:
    void choose(int index);
    void placeBar(juce::Point<float> point);

    std::vector<MenuItem> menuItems;
    std::vector<std::unique_ptr<Button>> buttons;
    std::vector<Control::TargetAttachment> taps;
    juce::Font font = Fonts::system(Style::controlSize);
    juce::Rectangle<float> bar;
    bool open = false;
};

} // namespace platform::ui
