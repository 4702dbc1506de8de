/*
 * Styles a table cell from TableStyles and adds a delete button, a chevron and selection at
 * touch-down. The button and the chevron are made when first asked for and then kept, the button
 * by the cell and the chevron as its accessory view. Selections and delete presses are passed to
 * mDelegate, which may be null.
 */
#include "ui/controls/BlackTableViewCell.h"

#include "platform/ui/Label.h"
#include "ui/controls/TableStyles.h"

#include <cstdio>

namespace orvane
{

using platform::ui::Button;
using platform::ui::Control;
using platform::ui::ImageView;
using platform::ui::TextAlignment;
using platform::ui::View;

BlackTableViewCell::BlackTableViewCell(juce::String reuseIdentifier, CellStyle style)
    : TableViewCell(std::move(reuseIdentifier), style)
{
    setBackgroundColour(TableStyles::tableCellBackgroundColor());
    textLabel().setFont(TableStyles::tableCellTextLabelFont());
    textLabel().setTextColour(TableStyles::tableCellTextLabelColor());
    textLabel().setHighlightedTextColour(TableStyles::tableCellSelectedTextLabelColor());
    detailTextLabel().setFont(TableStyles::tableCellDetailLabelFont());
    detailTextLabel().setTextColour(TableStyles::tableCellDetailLabelColor());
    detailTextLabel().setHighlightedTextColour(TableStyles::tableCellSelectedDetailLabelColor());

    auto selection = std::make_unique<View>(frame());
    selection->setBackgroundColour(TableStyles::tableCellSelectedBackgroundColor());
    setSelectedBackgroundView(std::move(selection));
}

BlackTableViewCell::~BlackTableViewCell() = default;

void BlackTableViewCell::touchesBegan(const platform::ui::TouchSet& touches)
{
    TableViewCell::touchesBegan(touches);
    // The isSelected test keeps a second touch on a selected cell from being reported again.
    if (mDelegate != nullptr && mDelegate->answersSelectedCell() && !isSelected())
    {
        setSelected(true, false);
        mDelegate->selectedCell(*this);
    }
}

void BlackTableViewCell::setEditing(bool editing, bool animated)
{
    juce::ignoreUnused(animated);
    editingNow = editing;
    // Makes the button if there is none yet, even when editing ends. The accessory is hidden while
    // the button shows.
    deleteButton().setHidden(!editing);
    if (auto* accessory = accessoryView())
        accessory->setHidden(editing);
}

// Of three rows, row 0 is top, 1 is middle and 2 is bottom. A count below 2 gives single, whatever
// the row.
void BlackTableViewCell::setCellPositionTypeForRow(int row, int totalCount)
{
    mIndex = row;
    int type = middle;
    if (totalCount < 2)
        type = single;
    else if (row == 0)
        type = top;
    else if (row == totalCount - 1)
        type = bottom;
    setCellPositionType(type);
}

Button& BlackTableViewCell::deleteButton()
{
    if (mDeleteButton == nullptr)
    {
        mDeleteButton = std::make_unique<Button>(Button::Type::custom);
        mDeleteButton->setImage(TableStyles::tableDeleteImage(), Control::normal);
        deleteTap = mDeleteButton->addTarget([this](Control&, Control::Event) { deletePressed(); },
                                             Control::touchUpInside);
        addSubview(*mDeleteButton);
    }
    return *mDeleteButton;
}

ImageView& BlackTableViewCell::chevron()
{
    if (mChevron == nullptr)
    {
        const auto picture = TableStyles::tableChevronImage();
        auto made = std::make_unique<ImageView>(picture);
        made->setUserInteractionEnabled(false);
        // The accessory view takes ownership on the next line, so this is only a plain pointer.
        // Code that replaces the accessory must also clear mChevron, or chevron() would return a
        // dangling reference.
        mChevron = made.get();
        setAccessoryView(std::move(made));
    }
    return *mChevron;
}

ImageView* BlackTableViewCell::checkmark()
{
    std::fputs("FIXME: BlackTableViewCell: mCheckmark a thing of the past?\n", stderr);
    setAccessoryView(nullptr);
    mChevron = nullptr;
    return nullptr;
}

void BlackTableViewCell::deletePressed()
{
    if (mDelegate != nullptr)
        mDelegate->blackTableViewCellWillDelete(*this);
}

void BlackTableViewCell::prepareForReuse()
{
    TableViewCell::prepareForReuse();
    setAccessoryView(nullptr);
    mChevron = nullptr;
    if (backgroundView() != nullptr)
        setBackgroundView(nullptr);
    // Tests the member instead of calling deleteButton(), which would make a button just to hide
    // it. An existing one is kept for the next row.
    if (mDeleteButton != nullptr)
        mDeleteButton->setHidden(true);
    textLabel().setAlignment(TextAlignment::left);
}

} // namespace orvane
