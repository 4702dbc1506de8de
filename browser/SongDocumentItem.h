#pragma once

#include "browser/DocumentItem.h"
#include "platform/ui/TextField.h"
#include "sessions/SessionManager.h"

#include <memory>

namespace platform::ui
{
class Button;
class ImageView;
class Label;
} // namespace platform::ui

namespace orvane
{

namespace ViewUtilities
{
class DismissButton;
}
class SongDocumentItem;

/** The owner of song tiles, asked about renaming. */
class SongDocumentItemDelegate
{
public:
    virtual ~SongDocumentItemDelegate() = default;
    /** True allows the edit. */
    virtual bool songDocumentItemWillBeginEditing(SongDocumentItem& item) = 0;
    /** True when the name was accepted and applied to the session. */
    virtual bool songDocumentItemDidChangeName(SongDocumentItem& item, const juce::String& name) = 0;
};

/** A stored session as a tile: its small screenshot, its name with an edit mark, and its date. A tap on the
    edit button turns the name into a text field; a tap anywhere else, Return, or the field losing the
    keyboard ends the edit once, and the owner may refuse the new name. Only a tap on the screenshot counts
    as a tap on the tile. Message thread only. */
class SongDocumentItem final : public DocumentItem, private platform::ui::TextFieldDelegate
{
public:
    /** The size the song browsers give the tile. */
    static constexpr float tileWidth = 504.0f;
    static constexpr float tileHeight = 560.0f;
    /** Names are shorter than this, in UTF-16 units. */
    static constexpr int nameLimit = 44;

    static std::unique_ptr<SongDocumentItem> create();
    SongDocumentItem();
    ~SongDocumentItem() override;

    void setSong(SessionPtr session);
    const SessionPtr& session() const { return mSession; }
    void setCanEdit(bool canEdit);
    void setSongName(const juce::String& name);
    SongDocumentItemDelegate* itemDelegate() const { return mItemDelegate; }
    void setItemDelegate(SongDocumentItemDelegate* owner) { mItemDelegate = owner; }

    void editNameTapped();
    void didFinishEditing();
    bool isRenaming() const;

    platform::ui::ImageView& screenshot() { return *mScreenshot; }
    platform::ui::Label& songNameLabel() { return *mSongNameLabel; }
    platform::ui::Label& modifiedDateLabel() { return *mModifiedDateLabel; }
    platform::ui::TextField& songNameTextField() { return *mSongNameTextField; }
    platform::ui::View& editNameImage() { return *mEditNameImage; }
    platform::ui::Button& editNameButton() { return *mEditNameButton; }
    /** The full-screen button present while renaming. */
    ViewUtilities::DismissButton* dismissButton() const { return mDismissButton.get(); }

    /** The length the platform counts for a name: UTF-16 units. */
    static int utf16Length(const juce::String& text);

    void touchesEnded(const platform::ui::TouchSet& touches) override;
    void draw(juce::Graphics& g) override;
    /** A tile given more room than its own size is a page of its own (the solo layout's): its picture
        fills it and the name and date lie on a band across the picture's foot. */
    void layoutSubviews() override;

private:
    void setup();
    bool isPage() const;
    juce::Rectangle<float> pictureFrame() const;
    void showPicture();
    /** The pencil just after the name's end. */
    void placeEditMark();
    void textFieldDidEndEditing();

    // TextFieldDelegate
    bool shouldBeginEditing(platform::ui::TextField&) override;
    bool shouldChangeCharacters(platform::ui::TextField&, juce::Range<int> range,
                                const juce::String& replacement) override;
    bool shouldReturn(platform::ui::TextField&) override;
    void didEndEditing(platform::ui::TextField&) override;

    SessionPtr mSession;
    std::unique_ptr<platform::ui::ImageView> mScreenshot;
    /** Behind the name and date on a page, over its picture. */
    std::unique_ptr<platform::ui::View> mPageBand;
    /** The picture shown: the large one on a page, the small one on a tile. */
    bool showsLargePicture = false;
    std::unique_ptr<platform::ui::Label> mSongNameLabel;
    std::unique_ptr<platform::ui::Label> mModifiedDateLabel;
    std::unique_ptr<platform::ui::TextField> mSongNameTextField;
    std::unique_ptr<platform::ui::View> mEditNameImage;
    std::unique_ptr<platform::ui::Button> mEditNameButton;
    SongDocumentItemDelegate* mItemDelegate = nullptr;
    std::unique_ptr<ViewUtilities::DismissButton> mDismissButton;
    juce::Rectangle<float> mSongNameTextFieldOriginalFrame;
    std::vector<platform::ui::Control::TargetAttachment> attachments;
};

} // namespace orvane
