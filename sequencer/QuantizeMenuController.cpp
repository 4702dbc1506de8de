/*
 * Builds a column of grid buttons from one static table and carries the choice between those
 * buttons and the delegate. When the view appears, the delegate's current grid is looked up by its
 * read-back number and the check mark moves to that row; a press goes the other way, sending the
 * row's note and triplet flag. Row numbers index both the table and mButtons, so the two must stay
 * in step. The button pointers stay null until the view is loaded, which is why the lookups call
 * view() first.
 */
#include "sequencer/QuantizeMenuController.h"

#include "host/SequenceProtocol.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Style.h"
#include "ui/controls/OVPopoverBackgroundView.h"

#include <iostream>

namespace orvane
{

using platform::ui::Button;
using platform::ui::Control;
using platform::ui::Style;
using platform::ui::View;
using Rect = juce::Rectangle<float>;

// The number read back is the note itself for a straight grid and three times the note for a
// triplet: 1/4T is sent as 4 with the flag and comes back as 12, 1/8T as 8 and comes back as 24.
// Read-back numbers must differ between rows, since buttonForQuantizeNote takes the first match.
const std::array<QuantizeMenuController::Grid, QuantizeMenuController::gridCount>
    QuantizeMenuController::grids{ { { "NONE", 0, false, 0 },
                                     { "1/1", 1, false, 1 },
                                     { "1/2", 2, false, 2 },
                                     { "1/4", 4, false, 4 },
                                     { "1/8", 8, false, 8 },
                                     { "1/16", 16, false, 16 },
                                     { "1/32", 32, false, 32 },
                                     { "1/64", 64, false, 64 },
                                     { "1/4T", 4, true, 12 },
                                     { "1/8T", 8, true, 24 } } };

namespace
{
constexpr float checkmarkSize = 22.0f;
constexpr int straightRows = 8; // none to 1/64
} // namespace

QuantizeMenuController::QuantizeMenuController()
{
    setTitle("GRID");
    setPreferredContentSize({ width, height });
}

QuantizeMenuController::~QuantizeMenuController()
{
    // The handlers capture this, so they are detached first; the popover was built on this menu
    // and goes while the menu's own members still exist.
    actions.clear();
    mContainingPopover.reset();
}

std::unique_ptr<QuantizeMenuController>
QuantizeMenuController::quantizeMenuInPopover(SequenceProtocol* delegate)
{
    auto menu = std::make_unique<QuantizeMenuController>();
    menu->setDelegate(delegate);
    // The menu owns the popover that shows it, so whoever receives the menu must keep it for as
    // long as the popover is in use.
    menu->mContainingPopover = std::make_unique<platform::ui::Popover>(*menu);
    menu->mContainingPopover->setBackgroundFactory([]
                                                   { return std::make_unique<OVPopoverBackgroundView>(); });
    menu->mContainingPopover->setPopoverContentSize({ width, height });
    return menu;
}

void QuantizeMenuController::loadView()
{
    auto root = std::make_unique<View>(Rect(0, 0, width, height));
    root->setBackgroundColour(Style::raised);
    for (int row = 0; row < gridCount; ++row)
    {
        // Rows are 34 apart: row 0 starts at 10 and row 9 at 316, ending at 346, which leaves the
        // bottom margin of 10 within the height of 356.
        const Rect frame(margin, margin + static_cast<float>(row) * (rowHeight + rowGap),
                         width - 2.0f * margin, rowHeight);
        auto& made = platform::ui::addOwnedSubview<Button>(parts, *root, Button::Type::roundedRect, frame);
        made.setTitle(grids[static_cast<size_t>(row)].title);
        made.setFont(platform::ui::Fonts::boldSystem(Style::controlSize));
        made.setTitleColour(Style::selectedText, Control::selected);
        made.setComponentID(juce::String("quantize-") + grids[static_cast<size_t>(row)].title);
        // Capturing made by reference is sound after the loop: it names the button itself, which
        // parts keeps alive, not a local variable.
        actions.push_back(made.addTarget([this, &made](Control&, Control::Event)
                                         { quantizeAmountPressed(&made); },
                                         Control::touchUpInside));
        mButtons[static_cast<size_t>(row)] = &made;
    }
    // Only the x of 260 matters here; markButton sets the vertical place.
    mCheckmark = &platform::ui::addOwnedSubview<platform::ui::ImageView>(
        parts, *root, Rect(width - margin - checkmarkSize - 8.0f, 0, checkmarkSize, checkmarkSize));
    mCheckmark->setImage(platform::ui::ImageLibrary::shared().image("Tick", 2.0f));
    setView(std::move(root));
}

void QuantizeMenuController::viewDidLoad()
{
    mCheckmark->setHidden(true);
}

void QuantizeMenuController::viewWillAppear(bool)
{
    setPreferredContentSize({ view().bounds().getWidth(), view().bounds().getHeight() });
    // Without a delegate there is no current grid to show, so the check mark is left as it was.
    if (mDelegate == nullptr)
        return;
    markButton(buttonForQuantizeNote(mDelegate->sequenceQuantizeNote()));
}

Button& QuantizeMenuController::buttonForQuantizeNote(int note)
{
    view();
    for (int row = 0; row < gridCount; ++row)
        if (grids[static_cast<size_t>(row)].readBack == note)
            return *mButtons[static_cast<size_t>(row)];
    // Reached for 0-like unknowns too: a read-back of 3 matches no row and gives the none row, so
    // callers always get a button.
    return *mButtons[0];
}

Button& QuantizeMenuController::button(int row)
{
    view();
    // Out-of-range rows are clamped: -1 gives row 0 and 12 gives row 9.
    return *mButtons[static_cast<size_t>(juce::jlimit(0, gridCount - 1, row))];
}

platform::ui::ImageView& QuantizeMenuController::checkmark()
{
    view();
    return *mCheckmark;
}

void QuantizeMenuController::markButton(const Button& button)
{
    // Button and mark share the same parent view, so the button's centre can be used unconverted;
    // row 3 starts at 112 and puts the mark's centre at 127.
    mCheckmark->setCenter({ mCheckmark->center().x, button.center().y });
    mCheckmark->setHidden(false);
}

void QuantizeMenuController::quantizeAmountPressed(Button* sender)
{
    view();
    for (int row = 0; row < straightRows; ++row)
        mButtons[static_cast<size_t>(row)]->setSelected(false);

    int chosen = 0; // an unknown sender counts as none
    for (int row = 0; row < gridCount; ++row)
        if (mButtons[static_cast<size_t>(row)] == sender)
            chosen = row;
    const auto& grid = grids[static_cast<size_t>(chosen)];
    // The piano roll lets its grid menu go as soon as it hears the choice.
    const ViewController::WeakRef alive(this);
    if (mDelegate != nullptr)
    {
        // A delegate without triplets gets the straight grid of the same note: 1/8T goes out as 8
        // with false.
        if (mDelegate->answersTriplets())
            mDelegate->setSequenceQuantizeNote(grid.note, grid.triplet);
        else
        {
            std::cerr << "WARNING: No triplet support!\n";
            mDelegate->setSequenceQuantizeNote(grid.note, false);
        }
    }
    // The delegate may have destroyed this menu during the call, so from here on no member may be
    // touched unless the reference still holds.
    if (alive.get() == nullptr)
        return;
    markButton(*mButtons[static_cast<size_t>(chosen)]);
    // With no navigation controller as parent, as when there is no parent at all, the cast gives
    // null and nothing is popped.
    if (auto* navigation = dynamic_cast<platform::ui::NavigationController*>(parent()))
        navigation->pop(true);
}

} // namespace orvane
