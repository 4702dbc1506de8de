#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <vector>

namespace platform::ui
{
class Button;
class ImageView;
class Label;
} // namespace platform::ui

namespace orvane
{

class PresetTableViewCell;

/** Told about a row's play and delete buttons; both optional. */
class PresetTableViewCellDelegate
{
public:
    virtual ~PresetTableViewCellDelegate() = default;
    virtual void presetTableViewCellDidPressPlay(PresetTableViewCell&) {}
    virtual void presetTableViewCellWillDelete(PresetTableViewCell&) {}
};

/** A ready-made preset row: a play button, the name, a check mark for the current preset, and a delete
    button shown while editing. The delegate must outlive the cell. Main thread. */
class PresetTableViewCell final : public platform::ui::TableViewCell
{
public:
    static constexpr float width = 300.0f;
    static constexpr float rowHeight = 44.0f;

    explicit PresetTableViewCell(juce::String reuseIdentifier = {});
    ~PresetTableViewCell() override;

    static std::unique_ptr<PresetTableViewCell> create();
    /** 300 wide, one row height per cell. */
    static juce::Point<float> tableViewSizeWithNumCells(int count);

    int presetIndex() const { return mPresetIndex; }
    void setPresetIndex(int index) { mPresetIndex = index; }
    int presetListIndex() const { return mPresetListIndex; }
    void setPresetListIndex(int index) { mPresetListIndex = index; }
    void setDelegate(PresetTableViewCellDelegate* newDelegate) { mDelegate = newDelegate; }

    void setSelected(bool shouldBeSelected, bool animated = false) override;
    void setHighlighted(bool shouldBeHighlighted, bool animated = false) override;
    /** The delete button shows exactly while editing. */
    void setEditing(bool editing);
    void prepareForReuse() override;

    platform::ui::Button& playBtn() const { return *mPlayBtn; }
    platform::ui::Button& deleteBtn() const { return *mDeleteBtn; }
    platform::ui::Label& titleLbl() const { return *mTitleLbl; }
    platform::ui::ImageView& checkmark() const { return *mCheckmark; }
    platform::ui::ImageView& backgroundImage() const { return *mBackgroundImage; }

private:
    int mPresetIndex = -1;
    int mPresetListIndex = -1;
    PresetTableViewCellDelegate* mDelegate = nullptr;
    std::vector<std::unique_ptr<platform::ui::View>> parts;
    std::vector<platform::ui::Control::TargetAttachment> actions;
    platform::ui::ImageView* mBackgroundImage = nullptr;
    platform::ui::Button* mPlayBtn = nullptr;
    platform::ui::Button* mDeleteBtn = nullptr;
    platform::ui::Label* mTitleLbl = nullptr;
    platform::ui::ImageView* mCheckmark = nullptr;
};

} // namespace orvane
