#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ToolkitTimer.h"
#include "sequencer/LoopCellDelegate.h"

#include <memory>

namespace orvane
{

/** One loop of the loop grid: its grid position ("B.5"), its length in bars and its name, whether it is
    selected, playing or queued, a flash on each clock tick while queued, and dragging to another place.

    The cell knows nothing of sequences: it reports drags, releases and name edits to its delegate. Only one
    cell of the process is dragged at a time; a finger on another cell meanwhile is ignored. Message thread
    only. */
class LoopCell : public platform::ui::Control, public platform::ui::TextFieldDelegate
{
public:
    static constexpr float contentInset = 4.0f;
    static constexpr int newCellBars = 2;
    /** How long the play indicator takes to fade after a flash, and when the flash is over. */
    static constexpr double pulseFadeDuration = 0.2;
    static constexpr double unpulseDelay = 0.1;
    static constexpr float playImageWidth = 14.0f, playImageHeight = 16.0f;
    /** A loop's name is at most this long, counted in UTF-16 units as the rename entry counts. */
    static constexpr int nameCharacterLimit = 14;
    /** The text of a cell that is not selected; a selected one is white. */
    static const juce::Colour unselectedTextColour;

    static constexpr const char* blockPicture = "rq58-block.png";
    static constexpr const char* selectedBlockPicture = "rq58-block-selected.png";
    static constexpr const char* playingPicture = "rq58-block-playing.png";
    static constexpr const char* playingDarkPicture = "rq58-block-playing-dark.png";

    explicit LoopCell(juce::Rectangle<float> frame);
    ~LoopCell() override;

    /** The label of a grid index: the row's letter and the column, "A.0" for 0, "B.0" for 8. */
    static juce::String positionText(int index);
    /** The cell being dragged, or nullptr. */
    static LoopCell* grabbedCell();
    /** The name cut to the limit, never inside a character. */
    static juce::String limitedName(const juce::String& name);

    int gridIndex() const { return mGridIndex; }
    void setGridIndex(int index);
    int length() const { return mLength; }
    void setLength(int bars);

    juce::String name() const { return mNameField.text(); }
    /** Whoever names the loop (a rename, a session, an undo), the name keeps to the limit. */
    void setName(const juce::String& newName) { mNameField.setText(limitedName(newName)); }

    /** Also shows the block and the text in the selected or plain look; nothing when unchanged. The panel
        selects cells through this one, never through Control's. */
    void setSelected(bool shouldBeSelected);
    bool playing() const { return mPlaying; }
    void setPlaying(bool shouldPlay);
    bool queued() const { return mQueued; }
    /** Unqueued, the play indicator goes back to what playing says. */
    void setQueued(bool shouldQueue);
    bool edit() const { return mEdit; }
    void setEdit(bool editing) { mEdit = editing; }

    /** One flash of the play indicator while queued; nothing otherwise. */
    void pulse();
    void unpulse();

    LoopCellDelegate* delegate() const { return mDelegate; }
    void setDelegate(LoopCellDelegate* newDelegate) { mDelegate = newDelegate; }

    platform::ui::View& contentView() { return mContentView; }
    platform::ui::ImageView& imageView() { return mImageView; }
    platform::ui::Label& positionLabel() { return mPositionLabel; }
    platform::ui::Label& lengthLabel() { return mLengthLabel; }
    platform::ui::TextField& nameField() { return mNameField; }
    /** Made on first use. */
    platform::ui::ImageView* playImage() const { return mPlayImage.get(); }

    // Touches: the drag.
    void touchesBegan(const platform::ui::TouchSet& touches) override;
    void touchesMoved(const platform::ui::TouchSet& touches) override;
    void touchesEnded(const platform::ui::TouchSet& touches) override;
    void touchesCancelled(const platform::ui::TouchSet& touches) override;

    // The name field: it takes text only once a rename has opened it (turned its interaction on), and
    // never past the limit.
    bool shouldBeginEditing(platform::ui::TextField& field) override;
    bool shouldChangeCharacters(platform::ui::TextField& field, juce::Range<int> range,
                                const juce::String& replacement) override;
    bool shouldReturn(platform::ui::TextField& field) override;
    void didEndEditing(platform::ui::TextField& field) override;

private:
    platform::ui::ImageView& makePlayImage();
    /** The play indicator's picture for the selected state. */
    void updatePlayImagePicture();
    juce::Point<float> locationInSuperview(const platform::ui::TouchSet& touches) const;

    bool mPlaying = false;
    bool mQueued = false;
    bool mEdit = false;
    platform::ui::View mContentView;
    platform::ui::ImageView mImageView;
    platform::ui::Label mPositionLabel;
    platform::ui::Label mLengthLabel;
    platform::ui::TextField mNameField;
    std::unique_ptr<platform::ui::ImageView> mPlayImage;
    juce::Point<float> mGrabDown;
    LoopCellDelegate* mDelegate = nullptr;
    int mGridIndex = 0;
    int mLength = newCellBars;
    juce::String mOldLabel;
    platform::ui::ToolkitTimer mUnpulseTimer{ [this] { unpulse(); } };

    JUCE_DECLARE_NON_COPYABLE(LoopCell)
};

} // namespace orvane
