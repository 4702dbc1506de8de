/*
 * Builds one picker row that is filled in one of two states, an installed program with the select
 * button or a recommended one with the store button. Both fill methods set the two hidden flags,
 * so a recycled cell can change state without its buttons being reset first. A press runs from the
 * button's touch-up event through the tapped method to the delegate, which gets the cell itself
 * and can read its row. The frames are worked out from the content view's size at each layout.
 */
#include "host/InterAppSelectorCell.h"

#include "platform/ui/Fonts.h"
#include "ui/controls/TableStyles.h"

namespace orvane
{

namespace
{
constexpr float cellMargin = 16.0f;
constexpr float textGap = 14.0f;
} // namespace

std::unique_ptr<InterAppSelectorCell> InterAppSelectorCell::create()
{
    return std::make_unique<InterAppSelectorCell>();
}

InterAppSelectorCell::InterAppSelectorCell()
    : platform::ui::TableViewCell(identifier), mAppImage(std::make_unique<platform::ui::ImageView>()),
      mAppNameLabel(std::make_unique<platform::ui::Label>()),
      mManufacturerLabel(std::make_unique<platform::ui::Label>()),
      mSelectButton(std::make_unique<platform::ui::Button>(platform::ui::Button::Type::roundedRect)),
      mAppStoreButton(std::make_unique<platform::ui::Button>(platform::ui::Button::Type::roundedRect)),
      mType(std::make_unique<platform::ui::Label>())
{
    auto& content = contentView();
    // The content view gets plain references; the cell's unique_ptr members remain the owners.
    for (platform::ui::View* view : std::initializer_list<platform::ui::View*>{
             mAppImage.get(), mAppNameLabel.get(), mManufacturerLabel.get(), mType.get(), mSelectButton.get(),
             mAppStoreButton.get() })
        content.addSubview(*view);

    mAppNameLabel->setFont(TableStyles::tableCellTextLabelFont());
    mAppNameLabel->setTextColour(TableStyles::tableCellTextLabelColor());
    mManufacturerLabel->setFont(TableStyles::tableCellDetailLabelFont());
    mManufacturerLabel->setTextColour(TableStyles::tableCellDetailLabelColor());
    mType->setFont(TableStyles::tableCellDetailLabelFont());
    mType->setTextColour(TableStyles::tableCellDetailLabelColor());

    mSelectButton->setTitle("Select");
    mAppStoreButton->setTitle("Get");
    // The two buttons share one frame, so one must be hidden even before the first fill.
    mAppStoreButton->setHidden(true);

    // The callbacks capture this. Both attachments are declared after the buttons and so are
    // destroyed before them.
    selectTap = mSelectButton->addTarget([this](platform::ui::Control&, platform::ui::Control::Event)
                                         { selectButtonTapped(); },
                                         platform::ui::Control::touchUpInside);
    storeTap = mAppStoreButton->addTarget([this](platform::ui::Control&, platform::ui::Control::Event)
                                          { appStoreButtonTapped(); },
                                          platform::ui::Control::touchUpInside);
    setup();
}

InterAppSelectorCell::~InterAppSelectorCell() = default;

void InterAppSelectorCell::setup()
{
    setAccessory(Accessory::none);
}

void InterAppSelectorCell::setRecommendedAppDict(const juce::var& dict)
{
    // A missing name gives an empty label.
    mAppNameLabel->setText(dict.getProperty("name", {}).toString());
    mManufacturerLabel->setText({});
    mType->setText({});
    // The picture travels in the var as a reference-counted pixel object. The cast gives null for
    // a missing property or another kind of object, and the image is then cleared so that an
    // earlier row's icon does not stay.
    if (auto* picture = dynamic_cast<juce::ImagePixelData*>(dict.getProperty("uiimage", {}).getObject()))
        mAppImage->setImage(juce::Image(picture));
    else
        mAppImage->setImage({});
    mSelectButton->setHidden(true);
    mAppStoreButton->setHidden(false);
}

void InterAppSelectorCell::setInstalledAppWithName(const juce::String& name, const juce::Image& image,
                                                   const juce::String& typeName)
{
    mAppNameLabel->setText(name);
    mAppImage->setImage(image);
    mType->setText(typeName);
    mSelectButton->setHidden(false);
    mAppStoreButton->setHidden(true);
}

void InterAppSelectorCell::prepareForReuse()
{
    // The buttons and the delegate keep their state here; the next fill decides which button
    // shows.
    platform::ui::TableViewCell::prepareForReuse();
    mAppImage->setImage({});
    mAppNameLabel->setText({});
    mManufacturerLabel->setText({});
    mType->setText({});
    setAccessory(Accessory::none);
    row = -1;
}

void InterAppSelectorCell::layoutSubviews()
{
    platform::ui::TableViewCell::layoutSubviews();
    const auto area = contentView().bounds();
    // Centres the icon and hangs the text from its top edge: in an 88-point row top is 12, the
    // labels start at 12, 38 and 56, and the last ends at 72, above the icon's lower edge at 76.
    const float top = (area.getHeight() - imageSize) * 0.5f;
    mAppImage->setFrame({ cellMargin, top, imageSize, imageSize });

    const float buttonX = area.getWidth() - cellMargin - buttonWidth;
    const juce::Rectangle<float> buttonFrame{ buttonX, (area.getHeight() - buttonHeight) * 0.5f, buttonWidth,
                                              buttonHeight };
    mSelectButton->setFrame(buttonFrame);
    mAppStoreButton->setFrame(buttonFrame);

    const float textX = cellMargin + imageSize + textGap;
    // With a width of 400 the button starts at 300 and the text at 94, which leaves 192 for the
    // labels. Below a width of 208 the difference turns negative, hence the floor of zero.
    const float textWidth = std::max(0.0f, buttonX - textGap - textX);
    mAppNameLabel->setFrame({ textX, top, textWidth, 24.0f });
    mManufacturerLabel->setFrame({ textX, top + 26.0f, textWidth, 16.0f });
    mType->setFrame({ textX, top + 44.0f, textWidth, 16.0f });
}

void InterAppSelectorCell::appStoreButtonTapped()
{
    // Without a delegate the press does nothing.
    if (mDelegate != nullptr)
        mDelegate->interAppSelectorCellDidTapAppStoreButton(*this);
}

void InterAppSelectorCell::selectButtonTapped()
{
    if (mDelegate != nullptr)
        mDelegate->interAppSelectorCellDidTapSelectButton(*this);
}

} // namespace orvane
