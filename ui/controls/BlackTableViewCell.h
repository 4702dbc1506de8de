#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableViewCell.h"

#include <memory>

namespace orvane
{

class BlackTableViewCell;

/** Told about a dark cell's selection and deletion. Both are optional: a delegate that does not answer
    selectedCell (answersSelectedCell false) leaves selection to the table. */
struct BlackTableViewCellDelegate
{
    virtual ~BlackTableViewCellDelegate() = default;

    /** Whether selectedCell is wanted: then a touch landing on an unselected cell selects it at once. */
    virtual bool answersSelectedCell() const { return true; }
    /** The cell was selected as the finger landed, not on release. */
    virtual void selectedCell(BlackTableViewCell& cell) { (void)cell; }
    /** The cell's delete button was pressed. */
    virtual void blackTableViewCellWillDelete(BlackTableViewCell& cell) { (void)cell; }
};

/** The dark table cell of the undo list and the learn list: white text on a clear background, the blue
    selection of the table styles, a delete button and a chevron made on first use.

    The delegate is not owned. The delete button is the cell's own, added without a frame: whoever shows it
    places it. Message thread only. */
class BlackTableViewCell : public platform::ui::TableViewCell
{
public:
    /** Where a row sits in its list. */
    enum CellPositionType
    {
        single = 0,
        top = 1,
        bottom = 2,
        middle = 3
    };

    explicit BlackTableViewCell(juce::String reuseIdentifier = {}, CellStyle style = CellStyle::plain);
    ~BlackTableViewCell() override;

    BlackTableViewCellDelegate* delegate() const { return mDelegate; }
    void setDelegate(BlackTableViewCellDelegate* newDelegate) { mDelegate = newDelegate; }

    /** The row last given to setCellPositionTypeForRow. */
    int index() const { return mIndex; }

    /** Shows the delete button while editing and hides the accessory view; the reverse otherwise. */
    void setEditing(bool editing, bool animated = false);
    bool isEditing() const { return editingNow; }

    /** Records the row and passes its position type (single below two rows, else top, bottom or middle) to
        setCellPositionType. */
    void setCellPositionTypeForRow(int row, int totalCount);
    /** Nothing here; a cell that draws by its place in the list overrides it. */
    virtual void setCellPositionType(int type) { (void)type; }

    platform::ui::Button& deleteButton();
    /** Made on first use and set as the accessory view. */
    platform::ui::ImageView& chevron();
    /** There is no check mark: says so on stderr, clears the accessory view and answers nullptr. */
    platform::ui::ImageView* checkmark();

    void deletePressed();

    void prepareForReuse() override;
    void touchesBegan(const platform::ui::TouchSet& touches) override;

private:
    BlackTableViewCellDelegate* mDelegate = nullptr;
    int mIndex = 0;
    platform::ui::ImageView* mChevron = nullptr; // the accessory view while it is the chevron
    std::unique_ptr<platform::ui::Button> mDeleteButton;
    platform::ui::Control::TargetAttachment deleteTap;
    bool editingNow = false;
};

} // namespace orvane
