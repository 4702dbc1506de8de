#pragma once

#include <optional>

namespace platform::ui
{
class TableViewCell;
}

namespace orvane
{

class MusicTheoryMenuViewController;

/** What a menu asks of the controller that owns it. Every answer has a do-nothing default, so an owner
    overrides only what it needs. A class overriding one of the two menuPopoverSelection overloads should
    bring the other into scope (using MenuOwner::menuPopoverSelection). Message thread only. */
class MenuOwner
{
public:
    virtual ~MenuOwner() = default;

    /** The user chose a row. */
    virtual void menuPopoverSelection(MusicTheoryMenuViewController& menu, int selection)
    {
        (void)menu;
        (void)selection;
    }

    /** The row to tick when the menu appears; none ticks row 0. */
    virtual std::optional<int> menuPopoverSelection(MusicTheoryMenuViewController& menu)
    {
        (void)menu;
        return std::nullopt;
    }

    /** A new cell of the menu, to restyle. Return the cell given, or another one the menu's table handed
        out through dequeueReusableCell. */
    virtual platform::ui::TableViewCell& customizeCell(platform::ui::TableViewCell& cell) { return cell; }

protected:
    MenuOwner() = default;
    MenuOwner(const MenuOwner&) = default;
    MenuOwner& operator=(const MenuOwner&) = default;
};

} // namespace orvane
