/*
 * Builds a small confirmation view with a title and two buttons, and passes each button's tap to
 * the song browser set by the owner. The views are made in loadView and wired in viewDidLoad, so
 * the label and button pointers are null until the view has been loaded. The browser is a plain
 * pointer that is not owned here.
 */
#include "sessions/SessionDeleteConfirmController.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"

namespace orvane
{

using platform::ui::Button;
using platform::ui::Control;
using Rect = juce::Rectangle<float>;

SessionDeleteConfirmController::SessionDeleteConfirmController()
{
    setPreferredContentSize({ width, height });
}

SessionDeleteConfirmController::~SessionDeleteConfirmController()
{
    // Drops the button attachments while the buttons, held in parts, still exist.
    actions.clear();
}

void SessionDeleteConfirmController::loadView()
{
    auto root = std::make_unique<platform::ui::View>(Rect(0, 0, width, height));
    root->setBackgroundColour(platform::ui::Style::panel);
    auto& page = *root;
    mTitleLabel = &platform::ui::addOwnedSubview<platform::ui::Label>(parts, page, Rect(12, 10, 276, 36));
    mTitleLabel->setFont(platform::ui::Fonts::boldSystem(15.0f));
    mTitleLabel->setTextColour(platform::ui::Style::text);
    mTitleLabel->setAlignment(platform::ui::TextAlignment::centre);
    mDeleteButton =
        &platform::ui::addOwnedSubview<Button>(parts, page, Button::Type::roundedRect, Rect(12, 58, 132, 40));
    mDeleteButton->setTitle("Delete");
    mDeleteButton->setTitleColour(platform::ui::Style::warning);
    // Both buttons are 132 wide: the first ends at 144, this one runs from 156 to 288, which
    // leaves margins and a gap of 12 in the width of 300.
    mCancelButton = &platform::ui::addOwnedSubview<Button>(parts, page, Button::Type::roundedRect,
                                                           Rect(156, 58, 132, 40));
    mCancelButton->setTitle("Cancel");
    setView(std::move(root));
}

void SessionDeleteConfirmController::viewDidLoad()
{
    actions.push_back(mDeleteButton->addTarget(
        [this](Control&, Control::Event)
        {
            // Looked up at the tap, so the browser may be set or changed after the view has
            // loaded; without one the tap does nothing.
            if (mSongBrowser != nullptr)
                mSongBrowser->deleteSession();
        },
        Control::touchUpInside));
    actions.push_back(mCancelButton->addTarget(
        [this](Control&, Control::Event)
        {
            if (mSongBrowser != nullptr)
                mSongBrowser->dismissDeletePopover();
        },
        Control::touchUpInside));
}

void SessionDeleteConfirmController::setDeleteItemName(const juce::String& name)
{
    // Asking for the view first makes it load, since the title label does not exist before that.
    view();
    mTitleLabel->setText("Delete \"" + name + "\"?");
}

} // namespace orvane
