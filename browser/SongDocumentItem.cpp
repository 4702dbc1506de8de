/*
 * Shows a stored session as a tile or, when given more room, as a page, and lets its name be
 * edited in place. setSong fills in the picture, name and date; layoutSubviews decides between
 * tile and page and moves the parts. A rename starts in editNameTapped, which lifts the text field
 * onto a full-screen button. A tap on that button, Return or loss of focus then leads to
 * textFieldDidEndEditing, which asks the delegate and puts the field back. The editFinished flag
 * lets that last step run once per edit.
 */
#include "browser/SongDocumentItem.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "ui/controls/ViewUtilities.h"

#include <algorithm>

namespace orvane
{

namespace
{
/** Set by the first step that finishes an edit, so the others that follow it do nothing. Shared by every
    song tile: only one name is edited at a time. */
bool editFinished = true;

constexpr float screenshotHeight = 378.0f; // the tile's width at the screen's 4:3
// On a tile the name takes y 392 to 422 and the date 426 to 446, below the 378-high picture. A
// page keeps the sizes, the left inset and the 34 between the two tops.
const juce::Rectangle<float> nameFrame{ 16.0f, 392.0f, 440.0f, 30.0f };
const juce::Rectangle<float> dateFrame{ 16.0f, 426.0f, 472.0f, 20.0f };
constexpr float editMarkSide = 16.0f;
constexpr float editMarkGap = 10.0f;
/** The band that carries the name and date over a page's picture. */
constexpr float pageBandHeight = 90.0f;

/** The pencil beside a name that can be edited. */
class EditMark final : public platform::ui::View
{
public:
    EditMark() : platform::ui::View({ 0.0f, 0.0f, editMarkSide, editMarkSide }) {}
    void draw(juce::Graphics& g) override
    {
        // In a 16 by 16 view the area runs from 2 to 14, giving the points (2,14), (5,6), (11,2),
        // (14,5) and (10,11), with the tip at the lower left.
        const auto area = bounds().reduced(2.0f);
        juce::Path pencil;
        pencil.startNewSubPath(area.getBottomLeft());
        pencil.lineTo(area.getX() + 3.0f, area.getBottom() - 8.0f);
        pencil.lineTo(area.getRight() - 3.0f, area.getY());
        pencil.lineTo(area.getRight(), area.getY() + 3.0f);
        pencil.lineTo(area.getX() + 8.0f, area.getBottom() - 3.0f);
        pencil.closeSubPath();
        g.setColour(platform::ui::Style::dimText);
        g.fillPath(pencil);
    }
};
} // namespace

std::unique_ptr<SongDocumentItem> SongDocumentItem::create()
{
    return std::make_unique<SongDocumentItem>();
}

SongDocumentItem::SongDocumentItem() : DocumentItem({ 0.0f, 0.0f, tileWidth, tileHeight })
{
    // The order of the addSubview calls is the stacking order: picture, band, labels, field, mark
    // and, topmost, the button that takes the taps.
    mScreenshot = std::make_unique<platform::ui::ImageView>(
        juce::Rectangle<float>(0.0f, 0.0f, tileWidth, screenshotHeight));
    mScreenshot->setBackgroundColour(platform::ui::Style::panel);
    mScreenshot->setBorderWidth(1.0f);
    mScreenshot->setBorderColour(platform::ui::Style::border);
    mScreenshot->setUserInteractionEnabled(false);
    addSubview(*mScreenshot);

    mPageBand = std::make_unique<platform::ui::View>(juce::Rectangle<float>());
    mPageBand->setBackgroundColour(platform::ui::Style::panel.withAlpha(0.85f));
    mPageBand->setUserInteractionEnabled(false);
    mPageBand->setHidden(true);
    addSubview(*mPageBand);

    mSongNameLabel = std::make_unique<platform::ui::Label>(nameFrame);
    mSongNameLabel->setFont(platform::ui::Fonts::boldSystem(20.0f));
    mSongNameLabel->setTextColour(platform::ui::Style::text);
    mSongNameLabel->setUserInteractionEnabled(false);
    addSubview(*mSongNameLabel);

    mModifiedDateLabel = std::make_unique<platform::ui::Label>(dateFrame);
    mModifiedDateLabel->setFont(platform::ui::Fonts::system(13.0f));
    mModifiedDateLabel->setTextColour(platform::ui::Style::dimText);
    mModifiedDateLabel->setUserInteractionEnabled(false);
    addSubview(*mModifiedDateLabel);

    mSongNameTextField = std::make_unique<platform::ui::TextField>(nameFrame);
    mSongNameTextField->setFont(platform::ui::Fonts::boldSystem(20.0f));
    mSongNameTextField->setBackgroundColour(platform::ui::Style::raised);
    mSongNameTextField->setDelegate(this);
    mSongNameTextField->setHidden(true);
    addSubview(*mSongNameTextField);

    mEditNameImage = std::make_unique<EditMark>();
    mEditNameImage->setUserInteractionEnabled(false);
    addSubview(*mEditNameImage);

    mEditNameButton = std::make_unique<platform::ui::Button>(platform::ui::Button::Type::custom);
    mEditNameButton->setFrame(nameFrame.withWidth(nameFrame.getWidth() + editMarkSide + editMarkGap));
    attachments.push_back(mEditNameButton->addTarget(
        [this](platform::ui::Control&, platform::ui::Control::Event) { editNameTapped(); },
        platform::ui::Control::touchUpInside));
    addSubview(*mEditNameButton);
    setup();
}

SongDocumentItem::~SongDocumentItem()
{
    // Stops the field from calling back into a tile that is being destroyed.
    mSongNameTextField->setDelegate(nullptr);
}

void SongDocumentItem::setup()
{
    mSongNameTextFieldOriginalFrame = mSongNameTextField->frame();
}

void SongDocumentItem::draw(juce::Graphics& g)
{
    if (isPage())
        return;
    g.setColour(platform::ui::Style::panel.withAlpha(0.6f));
    g.fillRoundedRectangle(bounds().withTrimmedTop(screenshotHeight), platform::ui::Style::mediumRadius);
}

void SongDocumentItem::showPicture()
{
    // Stretched over a whole page the small picture would blur.
    showsLargePicture = isPage();
    if (mSession != nullptr)
        mScreenshot->setImage(mSession->getScreenshotOfType(showsLargePicture ? 0 : 1));
}

bool SongDocumentItem::isPage() const
{
    // Exceeding the tile's size in one direction is enough; exactly 504 by 560 is still a tile.
    return bounds().getWidth() > tileWidth || bounds().getHeight() > tileHeight;
}

juce::Rectangle<float> SongDocumentItem::pictureFrame() const
{
    if (!isPage())
        return { 0.0f, 0.0f, tileWidth, screenshotHeight };
    // The largest picture of the tile's own shape that the page holds, in its middle.
    const auto area = bounds();
    // The smaller ratio keeps the whole picture inside: bounds of 1008 by 900 give min(2, 2.38) =
    // 2, so a picture of 1008 by 756 with 72 free above and below.
    const float scale = std::min(area.getWidth() / tileWidth, area.getHeight() / screenshotHeight);
    return juce::Rectangle<float>(tileWidth * scale, screenshotHeight * scale).withCentre(area.getCentre());
}

void SongDocumentItem::layoutSubviews()
{
    const auto picture = pictureFrame();
    mScreenshot->setFrame(picture);
    mPageBand->setHidden(!isPage());
    mPageBand->setFrame(picture.withTrimmedTop(picture.getHeight() - pageBandHeight));
    if (showsLargePicture != isPage())
        showPicture();
    auto name = nameFrame;
    auto date = dateFrame;
    if (isPage())
    {
        const float left = picture.getX() + nameFrame.getX();
        // With the picture's bottom at 828 the band starts at 738, the name at 752 and the date at
        // 786.
        const float top = picture.getBottom() - pageBandHeight + 14.0f;
        name = name.withPosition(left, top);
        date = date.withPosition(left, top + dateFrame.getY() - nameFrame.getY());
    }
    mSongNameLabel->setFrame(name);
    mModifiedDateLabel->setFrame(date);
    // While renaming, the field lies in the dismiss button's coordinates, so only the frame it
    // will return to is updated.
    if (!isRenaming())
        mSongNameTextField->setFrame(name);
    mSongNameTextFieldOriginalFrame = name;
    mEditNameButton->setFrame(name.withWidth(name.getWidth() + editMarkSide + editMarkGap));
    placeEditMark();
    setNeedsDisplay();
}

void SongDocumentItem::setSong(SessionPtr session)
{
    mSession = std::move(session);
    if (mSession == nullptr)
        return;
    showPicture();
    // setSongName shows the edit mark, so setCanEdit has to come after it to hide the mark for a
    // factory session.
    setSongName(mSession->name());
    mModifiedDateLabel->setText(mSession->modifiedDateString());
    // Both ways: a tile that showed a template may come back from the reuse queue for one of the user's
    // songs.
    setCanEdit(!mSession->isFactory());
}

void SongDocumentItem::setCanEdit(bool canEdit)
{
    mEditNameImage->setHidden(!canEdit);
    mEditNameButton->setHidden(!canEdit);
}

void SongDocumentItem::setSongName(const juce::String& name)
{
    mSongNameLabel->setText(name);
    placeEditMark();
    mEditNameImage->setHidden(false);
}

void SongDocumentItem::placeEditMark()
{
    const auto label = mSongNameLabel->frame();
    // Offset of the mark from the label's left edge: text 100 wide gives 110, so x = 126 on a
    // tile. Once text and gap exceed the label's 440, the offset is 450 and x = 466, where the
    // mark ends flush with the edit button at 482.
    int textWidth =
        static_cast<int>(mSongNameLabel->font().getStringWidthFloat(mSongNameLabel->text()) + editMarkGap);
    if (static_cast<float>(textWidth) > label.getWidth())
        textWidth = static_cast<int>(label.getWidth() + editMarkGap);
    const auto mark = mEditNameImage->frame();
    mEditNameImage->setFrame(mark.withPosition(
        label.getX() + static_cast<float>(textWidth),
        label.getY() + static_cast<float>(static_cast<int>((label.getHeight() - mark.getHeight()) * 0.5f))));
}

int SongDocumentItem::utf16Length(const juce::String& text)
{
    int units = 0;
    // Characters from U+10000 up take a surrogate pair in UTF-16 and count as two, so "a" followed
    // by U+1F600 gives 3.
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        units += *p >= 0x10000 ? 2 : 1;
    return units;
}

void SongDocumentItem::editNameTapped()
{
    if (mItemDelegate == nullptr || !mItemDelegate->songDocumentItemWillBeginEditing(*this))
        return;
    mSongNameTextField->setText(mSongNameLabel->text());
    mSongNameTextField->setHidden(false);
    mSongNameLabel->setHidden(true);
    mEditNameImage->setHidden(true);
    mEditNameButton->setHidden(true);

    // A tap anywhere outside the field ends the edit; the field sits above everything meanwhile. It moves
    // there before it takes the keyboard: moving a field that has the focus takes the focus away, which
    // would end the edit as soon as it began.
    mDismissButton = ViewUtilities::dismissButton([this] { didFinishEditing(); });
    platform::ui::View* top = this;
    while (top->superview() != nullptr)
        top = top->superview();
    ViewUtilities::showFullScreen(*mDismissButton, *top);
    // Converted while the field is still in the tile and the button is already in the same
    // hierarchy, so the field stays where it was seen.
    const auto fieldFrame = convertRectTo(mSongNameTextField->frame(), mDismissButton.get());
    mDismissButton->addSubview(*mSongNameTextField);
    mSongNameTextField->setFrame(fieldFrame);
    mSongNameTextField->becomeFirstResponder();
}

bool SongDocumentItem::isRenaming() const
{
    // The button object outlives the edit, so its being in a view tree is what marks a running
    // one.
    return mDismissButton != nullptr && mDismissButton->superview() != nullptr;
}

void SongDocumentItem::didFinishEditing()
{
    textFieldDidEndEditing();
}

void SongDocumentItem::textFieldDidEndEditing()
{
    if (editFinished)
        return;
    // Set before the rest: moving the field and resigning focus below can report the end of
    // editing again, and the check above then stops the second pass.
    editFinished = true;
    mSongNameLabel->setHidden(false);
    mSongNameTextField->setHidden(true);
    mEditNameButton->setHidden(false);
    mEditNameImage->setHidden(false);

    const auto typed = mSongNameTextField->text();
    // An empty field falls back to the old name, which is still offered to the delegate.
    const auto name = typed.isNotEmpty() ? typed : mSongNameLabel->text();
    // The label takes the session's name, not the typed text, so it shows what was stored; after a
    // refusal it keeps its old text.
    if (mItemDelegate != nullptr && mItemDelegate->songDocumentItemDidChangeName(*this, name) &&
        mSession != nullptr)
        setSongName(mSession->name());

    addSubview(*mSongNameTextField);
    mSongNameTextField->setFrame(mSongNameTextFieldOriginalFrame);
    mSongNameTextField->resignFirstResponder();
    bringSubviewToFront(*mEditNameButton);
    // The button may be what called: it leaves the screen now and goes at the next edit or with the tile.
    if (mDismissButton != nullptr)
        mDismissButton->removeFromSuperview();
}

bool SongDocumentItem::shouldBeginEditing(platform::ui::TextField&)
{
    // Rearms textFieldDidEndEditing, which does nothing until a field has begun editing.
    editFinished = false;
    mEditNameImage->setHidden(true);
    return true;
}

bool SongDocumentItem::shouldChangeCharacters(platform::ui::TextField& field, juce::Range<int> range,
                                              const juce::String& replacement)
{
    // Deletions pass even when the name is over the limit, so it can be shortened.
    if (replacement.isEmpty())
        return true;
    const auto current = field.text();
    const int replaced = utf16Length(current.substring(range.getStart(), range.getEnd()));
    // The result may have at most 43 units: replacing 2 of 40 with 5 gives 43 and passes, with 6
    // gives 44 and is refused.
    return utf16Length(current) + utf16Length(replacement) - replaced < nameLimit;
}

bool SongDocumentItem::shouldReturn(platform::ui::TextField&)
{
    didFinishEditing();
    return false;
}

void SongDocumentItem::didEndEditing(platform::ui::TextField&)
{
    textFieldDidEndEditing();
}

void SongDocumentItem::touchesEnded(const platform::ui::TouchSet& touches)
{
    storeLastTouch(touches);
    // The frame test leaves out the name and date area of a tile; on a page the band lies inside
    // the picture, so a touch there counts. The drag state is read before endOwnDrag runs.
    if (!isDraggingItself() && !isDragging() && !touches.empty() &&
        mScreenshot->frame().contains(touches.front()->locationIn(this)) && delegate() != nullptr)
        delegate()->documentItemWasTapped(*this, 1);
    endOwnDrag();
}

} // namespace orvane
