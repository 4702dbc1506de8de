/*
 * Builds one table row from child views and keeps their frames and colours in step with the row's
 * state. The constructor creates and stacks the views, and setters that change the accessory or a
 * background run layoutSubviews, which divides the bounds between content and accessory and then
 * places image and labels by style. Selection and highlight meet in updateSelectionLook, which
 * sets the lit look on the children and asks for the accessory to be redrawn. The accessory child
 * holds no state of its own: its draw calls back into drawAccessory, which reads the cell's
 * accessory type and flags.
 */
#include "platform/ui/TableViewCell.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"

#include <algorithm>

namespace platform::ui
{

namespace
{
constexpr float imageGap = 10.0f;
constexpr float valueGap = 8.0f;
/** The share of the height the text line takes in the subtitle style, the detail line the rest. */
constexpr float subtitleTextShare = 0.55f;
/** The two lines of the subtitle style sit this share of the height in from the top and bottom. */
constexpr float subtitleInset = 0.08f;
} // namespace

/** The drawn check mark or disclosure chevron at the right edge. */
class TableViewCell::AccessoryDrawing final : public View
{
public:
    explicit AccessoryDrawing(TableViewCell& owner) : cell(owner) { setUserInteractionEnabled(false); }
    void draw(juce::Graphics& g) override { cell.drawAccessory(g, bounds()); }

private:
    // The cell owns this drawing, so the reference stays valid as long as the drawing exists.
    TableViewCell& cell;
};

TableViewCell::TableViewCell(juce::String reuseIdentifier, CellStyle cellStyle)
    : identifier(std::move(reuseIdentifier)), style(cellStyle), content(std::make_unique<View>()),
      image(std::make_unique<ImageView>()), text(std::make_unique<Label>()),
      detail(std::make_unique<Label>()), accessoryDrawing(std::make_unique<AccessoryDrawing>(*this))
{
    setBackgroundColour(Style::raised);

    text->setFont(Fonts::system(textSize));
    text->setTextColour(Style::text);
    text->setHighlightedTextColour(Style::selectedText);
    detail->setFont(Fonts::system(style == CellStyle::subtitle ? subtitleSize : textSize));
    detail->setTextColour(Style::dimText);
    detail->setHighlightedTextColour(Style::selectedText);
    detail->setAlignment(style == CellStyle::value1 ? TextAlignment::right : TextAlignment::left);
    detail->setHidden(style == CellStyle::plain);
    image->setContentMode(ContentMode::aspectFit);

    // Installing the view already runs layoutSubviews and updateSelectionLook, so the content,
    // labels, image and accessory drawing must exist by now; the initialiser list makes them all.
    auto selection = std::make_unique<View>();
    selection->setBackgroundColour(Style::selection);
    setSelectedBackgroundView(std::move(selection));

    content->addSubview(*image);
    content->addSubview(*text);
    content->addSubview(*detail);
    addSubview(*content);
    addSubview(*accessoryDrawing);
    updateSelectionLook();
}

// Defined here because the header only forward-declares the image, label and accessory types, and
// unique_ptr needs them complete to delete them.
TableViewCell::~TableViewCell() = default;

Label& TableViewCell::textLabel() const
{
    return *text;
}

Label& TableViewCell::detailTextLabel() const
{
    return *detail;
}

ImageView& TableViewCell::imageView() const
{
    return *image;
}

View& TableViewCell::contentView() const
{
    return *content;
}

void TableViewCell::setAccessory(Accessory newAccessory)
{
    accessoryType = newAccessory;
    layoutSubviews();
    // Going from checkmark to chevron leaves the frame unchanged, so the repaint is requested
    // explicitly.
    accessoryDrawing->setNeedsDisplay();
}

void TableViewCell::setAccessoryView(std::unique_ptr<View> view)
{
    // Destroys the previous view, so pointers obtained earlier from accessoryView() dangle. The
    // accessory type is kept, and the drawn mark returns once the view is removed.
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
        // The old view is already gone, so index 1 lands just above the background view, or index
        // 0 at the very back when there is none.
        insertSubview(*selectedBackgroundViewOwned, backgroundViewOwned != nullptr ? 1 : 0);
        selectedBackgroundViewOwned->setUserInteractionEnabled(false);
    }
    layoutSubviews();
    // The new view arrives with its own visibility; this hides it unless the cell is lit.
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
    // Either flag is enough, so a selected cell stays lit when the finger lifts and the highlight
    // ends.
    const bool lit = selected || highlighted;
    if (selectedBackgroundViewOwned != nullptr)
        selectedBackgroundViewOwned->setHidden(!lit);
    text->setHighlighted(lit);
    detail->setHighlighted(lit);
    image->setHighlighted(lit);
    accessoryDrawing->setNeedsDisplay();
}

// Resets only the two flags, through the virtual setters so that overrides run. Texts, image and
// accessory remain from the previous row, so whoever fills the cell must set each of them again.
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
    // Without an accessory this is a zero-width strip at the right edge, and the content gets the
    // full width. In a cell 320 wide with one, the strip starts at 282.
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

    // Reads the content frame set above, so it must follow it. An image set later gets its room
    // only at the next layout.
    auto inner = content->bounds().reduced(horizontalMargin, 0.0f);
    const auto picture = image->image();
    image->setHidden(!picture.isValid());
    if (picture.isValid())
    {
        // The slot is a square as high as the picture, capped at the row: in a 44-point row a
        // picture 30 high gets 30 by 30, one 100 high gets 44 by 44. Its width is not consulted;
        // aspectFit fits a wide picture into the square.
        const auto side = std::min(inner.getHeight(), static_cast<float>(picture.getHeight()));
        image->setFrame(inner.removeFromLeft(side).withSizeKeepingCentre(side, side));
        inner.removeFromLeft(imageGap);
    }

    switch (style)
    {
    case CellStyle::plain:
        text->setFrame(inner);
        break;
    case CellStyle::subtitle:
    {
        // At a height of 44 the inset is 3.52 at each end, leaving 36.96: about 20.3 for the text
        // and 16.6 for the detail.
        auto lines = inner.reduced(0.0f, inner.getHeight() * subtitleInset);
        text->setFrame(lines.removeFromTop(lines.getHeight() * subtitleTextShare));
        detail->setFrame(lines);
        break;
    }
    case CellStyle::value1:
    {
        const auto wanted = detail->sizeThatFits(inner).getWidth();
        // The detail may take at most half the width, so a long value cannot push the text out.
        // With 252 available and 60 wanted, the text keeps 252 - 60 - 8 = 184.
        const auto detailArea = inner.removeFromRight(std::min(inner.getWidth() * 0.5f, wanted));
        inner.removeFromRight(valueGap);
        detail->setFrame(detailArea);
        text->setFrame(inner);
        break;
    }
    }
}

void TableViewCell::draw(juce::Graphics& g)
{
    // Under the background views, across the accessory too.
    const auto whole = bounds();
    g.setColour(Style::separator);
    g.fillRect(whole.withTop(whole.getBottom() - Style::hairline).withTrimmedLeft(horizontalMargin));
}

void TableViewCell::drawAccessory(juce::Graphics& g, juce::Rectangle<float> area) const
{
    const auto centre = area.getCentre();
    const bool lit = selected || highlighted;
    juce::Path path;
    if (accessoryType == Accessory::checkmark)
    {
        // Offsets are in points from the centre, with y growing downwards: in a 38 by 44 area the
        // stroke runs from (12, 22) down to (16.5, 27) and up to (26, 16).
        path.startNewSubPath(centre.translated(-7.0f, 0.0f));
        path.lineTo(centre.translated(-2.5f, 5.0f));
        path.lineTo(centre.translated(7.0f, -6.0f));
        g.setColour(lit ? Style::selectedText : Style::accent);
        g.strokePath(path,
                     juce::PathStrokeType(2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    else if (accessoryType == Accessory::disclosureIndicator)
    {
        path.startNewSubPath(centre.translated(-2.5f, -6.5f));
        path.lineTo(centre.translated(3.5f, 0.0f));
        path.lineTo(centre.translated(-2.5f, 6.5f));
        g.setColour(lit ? Style::selectedText : Style::dimText);
        g.strokePath(path,
                     juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

} // namespace platform::ui
