/*
 * Draws one loop as a cell with position, length, name and a play indicator, and lets it be
 * dragged. A drag runs from touchesBegan through touchesMoved to touchesEnded, and the file-wide
 * grabbed pointer admits one cell at a time. The delegate hears of moves, drops and finished name
 * edits. The indicator is shared by two states, steady while playing and flashing while queued, so
 * setPlaying and pulse both work on the same view.
 */
#include "sequencer/LoopCell.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Touch.h"
#include "ui/controls/KeyboardTextField.h"

namespace orvane
{

using platform::ui::ImageLibrary;
using Rect = juce::Rectangle<float>;

const juce::Colour LoopCell::unselectedTextColour{ static_cast<juce::uint8>(193), static_cast<juce::uint8>(0),
                                                   static_cast<juce::uint8>(50) };

namespace
{

/** The one cell being dragged in the whole process. */
LoopCell* grabbed = nullptr;

juce::Image cellPicture(const char* name)
{
    return ImageLibrary::shared().image(name);
}

} // namespace

LoopCell::LoopCell(Rect frame) : Control(frame)
{
    setBackgroundColour(juce::Colours::transparentBlack);
    const auto area = bounds();

    mContentView.setFrame(area.reduced(contentInset));
    mContentView.setBackgroundColour(juce::Colours::transparentBlack);
    mContentView.setUserInteractionEnabled(false);
    addSubview(mContentView);

    // The block fills the content area whatever the grid's cell size.
    mImageView.setImage(cellPicture(blockPicture));
    mImageView.setContentMode(platform::ui::ContentMode::scaleToFill);
    mImageView.setFrame(mContentView.bounds());
    mImageView.setUserInteractionEnabled(false);
    mContentView.addSubview(mImageView);

    mPositionLabel.setFrame({ 14.0f, 14.0f, area.getWidth(), 14.0f });
    mPositionLabel.setFont(platform::ui::Fonts::named("Helvetica-Bold", 14.0f));
    mLengthLabel.setFrame({ 14.0f, 28.0f, area.getWidth(), 14.0f });
    mLengthLabel.setFont(platform::ui::Fonts::named("Helvetica", 12.0f));
    mNameField.setFrame({ 14.0f, 42.0f, area.getWidth() - 10.0f, 28.0f });
    mNameField.setFont(platform::ui::Fonts::named("Helvetica", 12.0f));
    mNameField.setDelegate(this);
    mNameField.setUserInteractionEnabled(false);
    for (platform::ui::View* text :
         { static_cast<platform::ui::View*>(&mPositionLabel), static_cast<platform::ui::View*>(&mLengthLabel),
           static_cast<platform::ui::View*>(&mNameField) })
    {
        text->setBackgroundColour(juce::Colours::transparentBlack);
        addSubview(*text);
        bringSubviewToFront(*text);
    }
    mPositionLabel.setUserInteractionEnabled(false);
    mLengthLabel.setUserInteractionEnabled(false);
    mPositionLabel.setTextColour(unselectedTextColour);
    mLengthLabel.setTextColour(unselectedTextColour);
    mNameField.setTextColour(unselectedTextColour);

    setGridIndex(0);
    setLength(newCellBars);
}

// A cell destroyed in mid-drag must give up the grab, or grabbedCell() would return a dangling
// pointer and no other cell could be picked up.
LoopCell::~LoopCell()
{
    if (grabbed == this)
        grabbed = nullptr;
}

// Eight cells to a row, with columns counted from 0: index 13 is row 1, column 5, so "B.5".
juce::String LoopCell::positionText(int index)
{
    const auto row = static_cast<juce::juce_wchar>('A' + index / 8);
    return juce::String::charToString(row) + "." + juce::String(index % 8);
}

LoopCell* LoopCell::grabbedCell()
{
    return grabbed;
}

// The limit counts UTF-16 units, while substring counts characters, so both are tracked. A
// character from 0x10000 up costs two units; if only one is left, it is dropped whole and not
// split.
juce::String LoopCell::limitedName(const juce::String& name)
{
    int units = 0;
    int characters = 0;
    for (auto p = name.getCharPointer(); !p.isEmpty(); ++p, ++characters)
    {
        units += *p >= 0x10000 ? 2 : 1;
        if (units > nameCharacterLimit)
            return name.substring(0, characters);
    }
    return name;
}

void LoopCell::setGridIndex(int index)
{
    mGridIndex = index;
    mPositionLabel.setText(positionText(index));
    // What touch scripts find the name by: "loop-name-B.5".
    mNameField.setComponentID("loop-name-" + positionText(index));
}

void LoopCell::setLength(int bars)
{
    mLength = bars;
    mLengthLabel.setText(juce::String(bars) + " BARS");
}

void LoopCell::setSelected(bool shouldBeSelected)
{
    if (shouldBeSelected == isSelected())
        return;
    // Goes before updatePlayImagePicture, which reads isSelected() to choose the picture.
    Control::setSelected(shouldBeSelected);
    mImageView.setImage(cellPicture(shouldBeSelected ? selectedBlockPicture : blockPicture));
    updatePlayImagePicture();
    const auto colour = shouldBeSelected ? juce::Colours::white : unselectedTextColour;
    mPositionLabel.setTextColour(colour);
    mLengthLabel.setTextColour(colour);
    mNameField.setTextColour(colour);
}

// Made on first use, so a cell that has neither played nor flashed has a null mPlayImage, and the
// other methods check for that.
platform::ui::ImageView& LoopCell::makePlayImage()
{
    if (mPlayImage == nullptr)
    {
        mPlayImage = std::make_unique<platform::ui::ImageView>(
            Rect(bounds().getWidth() - 24.0f, 10.0f, playImageWidth, playImageHeight));
        mPlayImage->setUserInteractionEnabled(false);
        addSubview(*mPlayImage);
    }
    return *mPlayImage;
}

void LoopCell::updatePlayImagePicture()
{
    if (mPlayImage != nullptr)
        mPlayImage->setImage(cellPicture(isSelected() ? playingPicture : playingDarkPicture));
}

void LoopCell::setPlaying(bool shouldPlay)
{
    // Unchanged with an indicator already made: a flash fading out is left to finish.
    if (shouldPlay == mPlaying && mPlayImage != nullptr)
        return;
    mPlaying = shouldPlay;
    if (shouldPlay)
    {
        auto& indicator = makePlayImage();
        // An earlier flash may have left the indicator at alpha 0.
        indicator.setAlpha(1.0f);
        indicator.setHidden(false);
    }
    else if (mPlayImage != nullptr)
    {
        mPlayImage->setHidden(true);
    }
    updatePlayImagePicture();
}

void LoopCell::setQueued(bool shouldQueue)
{
    mQueued = shouldQueue;
    if (!shouldQueue)
        setPlaying(mPlaying);
}

// Does nothing unless the cell is queued. The indicator is put back to full alpha before each
// fade, since the last flash ended at 0 and there would be nothing left to fade.
void LoopCell::pulse()
{
    if (!mQueued)
        return;
    auto& indicator = makePlayImage();
    updatePlayImagePicture();
    indicator.setHidden(false);
    indicator.setAlpha(1.0f);
    auto* fading = &indicator;
    platform::ui::View::animate(pulseFadeDuration, [fading] { fading->setAlpha(0.0f); });
    mUnpulseTimer.start(unpulseDelay, false);
}

void LoopCell::unpulse()
{
    setPlaying(mPlaying);
}

// Measured in the superview because the cell moves with the finger, and its own coordinates would
// move too. The touch set must not be empty.
juce::Point<float> LoopCell::locationInSuperview(const platform::ui::TouchSet& touches) const
{
    return touches.front()->locationIn(superview());
}

void LoopCell::touchesBegan(const platform::ui::TouchSet& touches)
{
    if (touches.empty() || (grabbed != nullptr && grabbed != this))
        return;
    grabbed = this;
    // A touch-down handler may delete this cell, so members are used again only if the pointer
    // still holds.
    juce::Component::SafePointer<LoopCell> alive(this);
    // The touch-down target (the panel) hears of it here.
    Control::touchesBegan(touches);
    if (alive == nullptr)
        return;
    mGrabDown = locationInSuperview(touches);
}

void LoopCell::touchesMoved(const platform::ui::TouchSet& touches)
{
    if (touches.empty() || grabbed != this)
        return;
    Control::touchesMoved(touches);
    const auto location = locationInSuperview(touches);
    // Moves by the step since the last touch: from (100, 50) to (112, 47) the centre shifts by
    // (12, -3). mGrabDown then takes the new location, or the same distance would be added again.
    setCenter(center() + (location - mGrabDown));
    mGrabDown = location;
    if (mDelegate != nullptr)
        mDelegate->cellMoved(*this);
}

void LoopCell::touchesEnded(const platform::ui::TouchSet& touches)
{
    if (grabbed != this)
        return;
    // No touch-up actions for a drop; the control only forgets the touch so the next one is tracked.
    Control::touchesCancelled(touches);
    // Released before the delegate is called, so grabbedCell() is already null inside cellRelease.
    grabbed = nullptr;
    if (mDelegate != nullptr)
        mDelegate->cellRelease(*this);
}

// The delegate is not told of a cancelled drag, and the cell stays where the last move put it.
void LoopCell::touchesCancelled(const platform::ui::TouchSet& touches)
{
    if (grabbed != this)
        return;
    Control::touchesCancelled(touches);
    grabbed = nullptr;
}

bool LoopCell::shouldBeginEditing(platform::ui::TextField& field)
{
    // Kept so that didEndEditing can hand the delegate both the old and the new name.
    mOldLabel = field.text();
    return true;
}

// Deletions pass at once, even when the name is already over the limit. Otherwise the length after
// the edit is checked: 10 units, less 3 replaced, plus 4 typed, makes 11. The range picks out
// characters, so the replaced text is measured in UTF-16 units before it is subtracted.
bool LoopCell::shouldChangeCharacters(platform::ui::TextField& field, juce::Range<int> range,
                                      const juce::String& replacement)
{
    if (replacement.isEmpty())
        return true;
    const auto current = field.text();
    const int replaced = KeyboardTextField::utf16Length(current.substring(range.getStart(), range.getEnd()));
    return KeyboardTextField::utf16Length(current) - replaced + KeyboardTextField::utf16Length(replacement) <=
           nameCharacterLimit;
}

bool LoopCell::shouldReturn(platform::ui::TextField&)
{
    mEdit = false;
    return false;
}

void LoopCell::didEndEditing(platform::ui::TextField& field)
{
    // Returns the field to the state the constructor gave it, so it has to be enabled again before
    // the next edit.
    field.setUserInteractionEnabled(false);
    if (mDelegate != nullptr)
        mDelegate->didChangeCellLabel(*this, mOldLabel, field.text());
}

} // namespace orvane
