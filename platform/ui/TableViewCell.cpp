#include "platform/ui/TableViewCell.h"

namespace platform::ui
{

namespace
{
// The dark look (to be read from the shared style sheet once it is there).
const juce::Colour cellBackground{ 0xff2a2d32 };
const juce::Colour selectionColour{ 0xff009aff };
const juce::Colour separatorColour{ 0xff4f4f4f };
const juce::Colour checkmarkColour{ 0xff39a9ce };
const juce::Colour chevronColour{ 0xff9a9ea6 };

constexpr float textSize = 17.0f;
constexpr float detailSize = 13.0f;
constexpr float imageGap = 10.0f;
constexpr float valueGap = 8.0f;
} // namespace

/** Draws the cell's content in its own coordinates, so views added to it lie above the drawing. */
class TableViewCell::ContentView final : public View
{
public:
    explicit ContentView(TableViewCell& owner) : cell(owner) {}
    void draw(juce::Graphics& g) override { cell.drawContent(g, bounds()); }

private:
    TableViewCell& cell;
};

/** The drawn check mark or disclosure chevron at the right edge. */
class TableViewCell::AccessoryDrawing final : public View
{
public:
    explicit AccessoryDrawing(TableViewCell& owner) : cell(owner) { setUserInteractionEnabled(false); }
    void draw(juce::Graphics& g) override { cell.drawAccessory(g, bounds()); }

private:
    TableViewCell& cell;
};

TableViewCell::TableViewCell(juce::String reuseIdentifier, CellStyle cellStyle)
    : identifier(std::move(reuseIdentifier)), style(cellStyle), content(std::make_unique<ContentView>(*this)),
      accessoryDrawing(std::make_unique<AccessoryDrawing>(*this))
{
    setBackgroundColour(cellBackground);
    auto selection = std::make_unique<View>();
    selection->setBackgroundColour(selectionColour);
    setSelectedBackgroundView(std::move(selection));
    addSubview(*content);
    addSubview(*accessoryDrawing);
    updateSelectionLook();
}

TableViewCell::~TableViewCell() = default;

View& TableViewCell::contentView() const
{
    return *content;
}

// Content --------------------------------------------------------------------------------------------------

void TableViewCell::setText(const juce::String& newText)
{
    textValue = newText;
    content->setNeedsDisplay();
}

void TableViewCell::setDetailText(const juce::String& newText)
{
    detailValue = newText;
    content->setNeedsDisplay();
}

void TableViewCell::setImage(const juce::Image& newImage)
{
    imageValue = newImage;
    content->setNeedsDisplay();
}

void TableViewCell::setAccessory(Accessory newAccessory)
{
    accessoryType = newAccessory;
    layoutSubviews();
    accessoryDrawing->setNeedsDisplay();
}

void TableViewCell::setAccessoryView(std::unique_ptr<View> view)
{
    accessoryViewOwned = std::move(view);
    if (accessoryViewOwned != nullptr)
        addSubview(*accessoryViewOwned);
    layoutSubviews();
}

// Background and selection ---------------------------------------------------------------------------------

void TableViewCell::setBackgroundView(std::unique_ptr<View> view)
{
    backgroundViewOwned = std::move(view);
    if (backgroundViewOwned != nullptr)
    {
        insertSubview(*backgroundViewOwned, 0);
        backgroundViewOwned->setUserInteractionEnabled(false);
    }
    layoutSubviews();
}

void TableViewCell::setSelectedBackgroundView(std::unique_ptr<View> view)
{
    selectedBackgroundViewOwned = std::move(view);
    if (selectedBackgroundViewOwned != nullptr)
    {
        insertSubview(*selectedBackgroundViewOwned, backgroundViewOwned != nullptr ? 1 : 0);
        selectedBackgroundViewOwned->setUserInteractionEnabled(false);
    }
    layoutSubviews();
    updateSelectionLook();
}

void TableViewCell::setSelected(bool shouldBeSelected, bool animated)
{
    juce::ignoreUnused(animated);
    if (selected == shouldBeSelected)
        return;
    selected = shouldBeSelected;
    updateSelectionLook();
}

void TableViewCell::setHighlighted(bool shouldBeHighlighted, bool animated)
{
    juce::ignoreUnused(animated);
    if (highlighted == shouldBeHighlighted)
        return;
    highlighted = shouldBeHighlighted;
    updateSelectionLook();
}

void TableViewCell::updateSelectionLook()
{
    if (selectedBackgroundViewOwned != nullptr)
        selectedBackgroundViewOwned->setHidden(!(selected || highlighted));
    content->setNeedsDisplay();
}

void TableViewCell::prepareForReuse()
{
    setHighlighted(false);
    setSelected(false);
}

// Layout and drawing ---------------------------------------------------------------------------------------

void TableViewCell::layoutSubviews()
{
    const auto whole = bounds();
    const bool hasAccessory = accessoryViewOwned != nullptr || accessoryType != Accessory::none;
    const auto accessoryArea = whole.withLeft(whole.getRight() - (hasAccessory ? accessoryWidth : 0.0f));
    if (backgroundViewOwned != nullptr)
        backgroundViewOwned->setFrame(whole);
    if (selectedBackgroundViewOwned != nullptr)
        selectedBackgroundViewOwned->setFrame(whole);
    content->setFrame(whole.withRight(accessoryArea.getX()));
    accessoryDrawing->setFrame(accessoryArea);
    accessoryDrawing->setHidden(accessoryViewOwned != nullptr || accessoryType == Accessory::none);
    if (accessoryViewOwned != nullptr)
        accessoryViewOwned->setCenter(accessoryArea.getCentre());
}

void TableViewCell::draw(juce::Graphics& g)
{
    // Under the background views, across the accessory too.
    const auto whole = bounds();
    g.setColour(separatorColour);
    g.fillRect(whole.withTop(whole.getBottom() - 1.0f).withTrimmedLeft(horizontalMargin));
}

void TableViewCell::drawContent(juce::Graphics& g, juce::Rectangle<float> area)
{
    const bool lit = selected || highlighted;

    auto inner = area.reduced(horizontalMargin, 0.0f);
    if (imageValue.isValid())
    {
        const auto side = std::min(area.getHeight(), static_cast<float>(imageValue.getHeight()));
        const auto imageArea = inner.removeFromLeft(side).withSizeKeepingCentre(side, side);
        g.drawImage(imageValue, imageArea, juce::RectanglePlacement::centred);
        inner.removeFromLeft(imageGap);
    }

    const auto mainColour = lit ? highlightedTextColour : textColour;
    const auto detailColour = lit ? highlightedTextColour : detailTextColour;
    switch (style)
    {
    case CellStyle::plain:
        g.setColour(mainColour);
        g.setFont(juce::Font(textSize));
        g.drawFittedText(textValue, inner.toNearestInt(), textJustification, 1);
        break;
    case CellStyle::subtitle:
    {
        auto top = inner.withTrimmedBottom(inner.getHeight() * 0.45f);
        auto bottom = inner.withTrimmedTop(inner.getHeight() * 0.55f);
        g.setColour(mainColour);
        g.setFont(juce::Font(textSize));
        g.drawFittedText(textValue, top.toNearestInt(), juce::Justification::bottomLeft, 1);
        g.setColour(detailColour);
        g.setFont(juce::Font(detailSize));
        g.drawFittedText(detailValue, bottom.toNearestInt(), juce::Justification::topLeft, 1);
        break;
    }
    case CellStyle::value1:
    {
        const juce::Font detailFont(textSize);
        const auto detailWidth = std::min(inner.getWidth() * 0.5f, detailFont.getStringWidthFloat(detailValue));
        const auto detailArea = inner.removeFromRight(detailWidth);
        inner.removeFromRight(valueGap);
        g.setColour(mainColour);
        g.setFont(juce::Font(textSize));
        g.drawFittedText(textValue, inner.toNearestInt(), textJustification, 1);
        g.setColour(detailColour);
        g.setFont(detailFont);
        g.drawFittedText(detailValue, detailArea.toNearestInt(), juce::Justification::centredRight, 1);
        break;
    }
    }
}

void TableViewCell::drawAccessory(juce::Graphics& g, juce::Rectangle<float> area) const
{
    const auto centre = area.getCentre();
    const bool lit = selected || highlighted;
    juce::Path path;
    if (accessoryType == Accessory::checkmark)
    {
        path.startNewSubPath(centre.translated(-7.0f, 0.0f));
        path.lineTo(centre.translated(-2.5f, 5.0f));
        path.lineTo(centre.translated(7.0f, -6.0f));
        g.setColour(lit ? highlightedTextColour : checkmarkColour);
        g.strokePath(path, juce::PathStrokeType(2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    else if (accessoryType == Accessory::disclosureIndicator)
    {
        path.startNewSubPath(centre.translated(-2.5f, -6.5f));
        path.lineTo(centre.translated(3.5f, 0.0f));
        path.lineTo(centre.translated(-2.5f, 6.5f));
        g.setColour(lit ? highlightedTextColour : chevronColour);
        g.strokePath(path, juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

} // namespace platform::ui
