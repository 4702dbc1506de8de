#pragma once

#include "platform/ui/View.h"

#include <memory>

namespace platform::ui
{

/** One row of a table: a text, a detail text, an image and an accessory on the right, over a background
    view, with the dark look's selection colour while highlighted (touched) or selected.

    Subviews, back to front: the background view, the selected background view (shown while highlighted or
    selected), the content view (which draws the image and texts; add a row's own views to it) and the
    accessory view. A table reuses cells of the same reuse identifier for other rows: prepareForReuse is
    called before a pooled cell is handed out again. Message thread only. */
class TableViewCell : public View
{
public:
    enum class CellStyle
    {
        plain,    // text only, left
        subtitle, // detail text in a smaller line under the text
        value1    // detail text on the right
    };

    enum class Accessory
    {
        none,
        checkmark,
        disclosureIndicator
    };

    explicit TableViewCell(juce::String reuseIdentifier = {}, CellStyle style = CellStyle::plain);
    ~TableViewCell() override;

    const juce::String& reuseIdentifier() const { return identifier; }
    CellStyle cellStyle() const { return style; }

    // Content -------------------------------------------------------------------------------------------
    const juce::String& text() const { return textValue; }
    void setText(const juce::String& newText);
    const juce::String& detailText() const { return detailValue; }
    void setDetailText(const juce::String& newText);
    const juce::Image& image() const { return imageValue; }
    void setImage(const juce::Image& newImage);

    juce::Colour textColour = juce::Colour(0xfff0f0f0);
    juce::Colour detailTextColour = juce::Colour(0xff9a9ea6);
    juce::Colour highlightedTextColour = juce::Colours::white;
    juce::Justification textJustification = juce::Justification::centredLeft;

    Accessory accessory() const { return accessoryType; }
    void setAccessory(Accessory newAccessory);
    /** A view shown in place of the drawn accessory; the cell owns it. nullptr removes it. */
    void setAccessoryView(std::unique_ptr<View> view);
    View* accessoryView() const { return accessoryViewOwned.get(); }

    /** Holds the cell's drawing and whatever views a row adds; laid out to the cell less the accessory. */
    View& contentView() const;

    // Background and selection --------------------------------------------------------------------------
    /** Shown behind everything; the cell owns it. nullptr removes it. */
    void setBackgroundView(std::unique_ptr<View> view);
    View* backgroundView() const { return backgroundViewOwned.get(); }
    /** Shown while highlighted or selected, over the background view; a plain view in the selection colour
        unless replaced. nullptr removes it (no selection look). */
    void setSelectedBackgroundView(std::unique_ptr<View> view);
    View* selectedBackgroundView() const { return selectedBackgroundViewOwned.get(); }

    bool isSelected() const { return selected; }
    virtual void setSelected(bool shouldBeSelected, bool animated = false);
    bool isHighlighted() const { return highlighted; }
    virtual void setHighlighted(bool shouldBeHighlighted, bool animated = false);

    /** Called before a pooled cell is handed out again: clears the selection look. Subclasses reset their
        own state and call this. */
    virtual void prepareForReuse();

    void layoutSubviews() override;
    void draw(juce::Graphics& g) override;

    /** The width the accessory takes at the right edge. */
    static constexpr float accessoryWidth = 38.0f;
    static constexpr float horizontalMargin = 15.0f;

protected:
    /** The cell's content drawing (image, texts, accessory), in the content view's coordinates. */
    virtual void drawContent(juce::Graphics& g, juce::Rectangle<float> area);

private:
    class ContentView;
    class AccessoryDrawing;

    void updateSelectionLook();
    void drawAccessory(juce::Graphics& g, juce::Rectangle<float> area) const;

    juce::String identifier;
    CellStyle style;
    juce::String textValue, detailValue;
    juce::Image imageValue;
    Accessory accessoryType = Accessory::none;
    bool selected = false;
    bool highlighted = false;

    std::unique_ptr<View> backgroundViewOwned;
    std::unique_ptr<View> selectedBackgroundViewOwned;
    std::unique_ptr<ContentView> content;
    std::unique_ptr<AccessoryDrawing> accessoryDrawing;
    std::unique_ptr<View> accessoryViewOwned;
};

} // namespace platform::ui
