#pragma once

#include "platform/ui/View.h"

#include <memory>

namespace platform::ui
{

class ImageView;
class Label;

/** One row of a table: a text label, a detail text label and an image on the left, an accessory on the
    right, over a background view, in the dark look's selection colour while highlighted (touched) or
    selected.

    Subviews, back to front: the background view, the selected background view (shown while highlighted or
    selected), the content view (holding the image and the labels; add a row's own views to it) and the
    accessory. A table reuses cells of the same reuse identifier for other rows: prepareForReuse is called
    before a pooled cell is handed out again, and layoutSubviews after it has been filled. Message thread
    only. */
class TableViewCell : public View
{
public:
    enum class CellStyle
    {
        plain,    // text only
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
    Label& textLabel() const;
    /** Hidden in the plain style. */
    Label& detailTextLabel() const;
    /** Takes room at the left only while it has an image. */
    ImageView& imageView() const;

    /** Holds the image, the labels and whatever views a row adds; the cell less the accessory. */
    View& contentView() const;

    Accessory accessory() const { return accessoryType; }
    void setAccessory(Accessory newAccessory);
    /** A view shown in place of the drawn accessory, centred in the accessory's place; the cell owns it.
        nullptr removes it. */
    void setAccessoryView(std::unique_ptr<View> view);
    View* accessoryView() const { return accessoryViewOwned.get(); }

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
    static constexpr float textSize = 17.0f;
    static constexpr float subtitleSize = 13.0f;

private:
    class AccessoryDrawing;

    void updateSelectionLook();
    void drawAccessory(juce::Graphics& g, juce::Rectangle<float> area) const;

    juce::String identifier;
    CellStyle style;
    Accessory accessoryType = Accessory::none;
    bool selected = false;
    bool highlighted = false;

    std::unique_ptr<View> backgroundViewOwned;
    std::unique_ptr<View> selectedBackgroundViewOwned;
    std::unique_ptr<View> content;
    std::unique_ptr<ImageView> image;
    std::unique_ptr<Label> text;
    std::unique_ptr<Label> detail;
    std::unique_ptr<AccessoryDrawing> accessoryDrawing;
    std::unique_ptr<View> accessoryViewOwned;
};

} // namespace platform::ui
