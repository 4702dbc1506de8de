#pragma once

#include "host/InterAppSelectorCellDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace orvane
{

/** A row of the inter-app picker: a program's icon, name, maker and kind, with a select button for an
    installed program or a store button for a recommended one. Message thread only. */
class InterAppSelectorCell : public platform::ui::TableViewCell
{
public:
    static constexpr const char* identifier = "InterAppSelectorCell";
    static constexpr float imageSize = 64.0f;
    static constexpr float buttonWidth = 84.0f;
    static constexpr float buttonHeight = 34.0f;

    /** A cell set up for use (no accessory). */
    static std::unique_ptr<InterAppSelectorCell> create();

    InterAppSelectorCell();
    ~InterAppSelectorCell() override;

    /** A recommended program: "name" and the downloaded "uiimage", the store button. */
    void setRecommendedAppDict(const juce::var& dict);
    /** An installed program: its name, icon and kind, the select button. */
    void setInstalledAppWithName(const juce::String& name, const juce::Image& image,
                                 const juce::String& typeName);

    void prepareForReuse() override;
    void layoutSubviews() override;

    void appStoreButtonTapped();
    void selectButtonTapped();

    InterAppSelectorCellDelegate* delegate() const { return mDelegate; }
    void setDelegate(InterAppSelectorCellDelegate* newDelegate) { mDelegate = newDelegate; }

    const juce::Image& appImage() const { return mAppImage->image(); }
    void setAppImage(const juce::Image& image) { mAppImage->setImage(image); }

    platform::ui::Label& appNameLabel() const { return *mAppNameLabel; }
    platform::ui::Label& manufacturerLabel() const { return *mManufacturerLabel; }
    platform::ui::Label& typeLabel() const { return *mType; }
    platform::ui::Button& selectButton() const { return *mSelectButton; }
    platform::ui::Button& appStoreButton() const { return *mAppStoreButton; }

    /** The row the picker filled the cell for. */
    int row = -1;

private:
    void setup();

    std::unique_ptr<platform::ui::ImageView> mAppImage;
    std::unique_ptr<platform::ui::Label> mAppNameLabel;
    std::unique_ptr<platform::ui::Label> mManufacturerLabel;
    std::unique_ptr<platform::ui::Button> mSelectButton;
    std::unique_ptr<platform::ui::Button> mAppStoreButton;
    std::unique_ptr<platform::ui::Label> mType;
    InterAppSelectorCellDelegate* mDelegate = nullptr;
    platform::ui::Control::TargetAttachment selectTap;
    platform::ui::Control::TargetAttachment storeTap;
};

} // namespace orvane
