/*
 * Builds a preset row's views once, in the constructor, and afterwards changes what they show. The
 * vector parts owns the views and the raw pointers refer into it, so they hold for the cell's
 * whole life. Presses on the play and delete buttons go to the delegate, which is handed the cell
 * and can read its preset indexes. Before a row serves another preset, prepareForReuse clears what
 * the last one left.
 */
#include "surface/PresetTableViewCell.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"

namespace orvane
{

using platform::ui::Button;
using platform::ui::Control;
using Rect = juce::Rectangle<float>;

namespace
{
constexpr float presetCellButtonSize = 32.0f;
constexpr float presetCellMargin = 6.0f;
} // namespace

PresetTableViewCell::PresetTableViewCell(juce::String reuseIdentifier)
    : TableViewCell(std::move(reuseIdentifier))
{
    setFrame({ 0, 0, width, rowHeight });
    // Centres the buttons in the row: (44 - 32) / 2 leaves 6 points above and below.
    const float buttonY = (rowHeight - presetCellButtonSize) / 2.0f;
    mBackgroundImage =
        &platform::ui::addOwnedSubview<platform::ui::ImageView>(parts, *this, Rect(0, 0, width, rowHeight));
    mPlayBtn = &platform::ui::addOwnedSubview<Button>(
        parts, *this, Button::Type::custom,
        Rect(presetCellMargin, buttonY, presetCellButtonSize, presetCellButtonSize));
    mPlayBtn->setTitle(juce::String::fromUTF8("\xe2\x96\xb6"));
    const float titleX = 2.0f * presetCellMargin + presetCellButtonSize;
    const float deleteX = width - presetCellMargin - presetCellButtonSize;
    // The name takes what is left between the play button and the check mark: it starts at 44 and
    // is 180 wide, so it ends at 224, one margin short of the check mark at 230.
    mTitleLbl = &platform::ui::addOwnedSubview<platform::ui::Label>(
        parts, *this, Rect(titleX, 0, deleteX - presetCellMargin - titleX - presetCellButtonSize, rowHeight));
    mTitleLbl->setFont(platform::ui::Fonts::system(platform::ui::Style::labelSize));
    mTitleLbl->setTextColour(platform::ui::Style::text);
    mCheckmark = &platform::ui::addOwnedSubview<platform::ui::ImageView>(
        parts, *this,
        Rect(deleteX - presetCellButtonSize, buttonY, presetCellButtonSize, presetCellButtonSize));
    mCheckmark->setHidden(true);
    mDeleteBtn = &platform::ui::addOwnedSubview<Button>(
        parts, *this, Button::Type::roundedRect,
        Rect(deleteX, buttonY, presetCellButtonSize, presetCellButtonSize));
    mDeleteBtn->setTitle("X");
    mDeleteBtn->setHidden(true);

    // The handlers look the delegate up at each press, so it may be set or changed after
    // construction.
    actions.push_back(mPlayBtn->addTarget(
        [this](Control&, Control::Event)
        {
            if (mDelegate != nullptr)
                mDelegate->presetTableViewCellDidPressPlay(*this);
        },
        Control::touchUpInside));
    actions.push_back(mDeleteBtn->addTarget(
        [this](Control&, Control::Event)
        {
            if (mDelegate != nullptr)
                mDelegate->presetTableViewCellWillDelete(*this);
        },
        Control::touchUpInside));
}

PresetTableViewCell::~PresetTableViewCell()
{
    // Lets go of the handlers, which capture this, while the buttons in parts still exist.
    actions.clear();
}

std::unique_ptr<PresetTableViewCell> PresetTableViewCell::create()
{
    return std::make_unique<PresetTableViewCell>();
}

juce::Point<float> PresetTableViewCell::tableViewSizeWithNumCells(int count)
{
    return { width, rowHeight * static_cast<float>(count) };
}

void PresetTableViewCell::setSelected(bool shouldBeSelected, bool animated)
{
    TableViewCell::setSelected(shouldBeSelected, animated);
    mBackgroundImage->setHighlighted(shouldBeSelected);
}

void PresetTableViewCell::setHighlighted(bool shouldBeHighlighted, bool animated)
{
    TableViewCell::setHighlighted(shouldBeHighlighted, animated);
    // Writes the same image flag as setSelected, so the later of the two calls decides how the
    // background looks.
    mBackgroundImage->setHighlighted(shouldBeHighlighted);
}

void PresetTableViewCell::setEditing(bool editing)
{
    mDeleteBtn->setHidden(!editing);
}

void PresetTableViewCell::prepareForReuse()
{
    TableViewCell::prepareForReuse();
    mTitleLbl->setText({});
    // -1 stands for no preset; the delegate is kept across reuse.
    mPresetIndex = -1;
    mPresetListIndex = -1;
    mCheckmark->setHidden(true);
    mDeleteBtn->setHidden(true);
}

} // namespace orvane
