/*
 * Builds a strip of cells and lights a share of them that follows a value. A set-up method makes
 * the cells and keeps them in position order; setValue then clamps the value, turns it into a
 * count and passes that to lightToIdx, which remembers the last count to skip repeated work. The
 * direction is read from the bounds, so the meter needs its frame before set-up and lighting.
 * Set-up does not light the stored value again: set the value afterwards.
 */
#include "ui/controls/ZELMeter.h"

#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"

#include <cmath>

namespace orvane
{

using platform::ui::ImageLibrary;
using platform::ui::ImageView;
using platform::ui::View;

namespace
{
/** Pictures are drawn at twice their point size so they stay sharp on a scaled window. */

juce::Image picture(const juce::String& name)
{
    return ImageLibrary::shared().image(name, ImageLibrary::controlPictureScale);
}
} // namespace

ZELMeter::ZELMeter()
{
    setUserInteractionEnabled(false);
}

ZELMeter::ZELMeter(juce::Rectangle<float> frame) : ZELMeter()
{
    setFrame(frame);
}

ZELMeter::~ZELMeter() = default;

float ZELMeter::clampUnit(float v)
{
    // NaN passes neither comparison and reads as nothing.
    if (!(v >= 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

void ZELMeter::setupMeterWithName(const juce::String& name, int count, float spacing,
                                  juce::Rectangle<float> rect, bool dim)
{
    // setValue never produces -1, so the next value is applied to the new cells even when its
    // count equals the one shown before.
    mLitIdx = -1;
    // Comes before the count check, so a count of 0 empties the meter.
    cells.clear();
    if (count < 1)
        return;
    const bool horizontal = isHorizontal();
    for (int t = 0; t < count; ++t)
    {
        const float shift = static_cast<float>(t) * spacing;
        const auto frame = horizontal ? rect.translated(shift, 0.0f) : rect.translated(0.0f, shift);
        // With 8 cells, cell 0 carries picture 07 and cell 7 carries 00.
        const int number = count - 1 - t;
        std::unique_ptr<View> made;
        if (name.isNotEmpty())
        {
            const auto stem = name + juce::String(number).paddedLeft('0', 2);
            auto image = std::make_unique<ImageView>(frame);
            if (dim)
            {
                image->setImage(picture(stem + "_dim.png"));
                image->setHighlightedImage(picture(stem + "_lit.png"));
            }
            else
            {
                image->setHighlightedImage(picture(stem + ".png"));
            }
            made = std::move(image);
            mHighlight = true;
        }
        else
        {
            made = std::make_unique<View>(frame);
            made->setBackgroundColour(plainCellDark);
            mHighlight = false;
        }
        made->setUserInteractionEnabled(false);
        // The subview is passed by reference and owned by cells. Moving the pointer into the
        // vector leaves the view at the same address.
        addSubview(*made);
        cells.push_back(std::move(made));
    }
}

void ZELMeter::setupMeterWithNames(const juce::StringArray& names, const juce::StringArray& highlightNames,
                                   int count, float spacing, juce::Rectangle<float> rect)
{
    // Unlike the pattern set-up, a count below 1 leaves the existing cells as they are.
    if (count < 1)
        return;
    cells.reserve(cells.size() + static_cast<size_t>(count));
    const bool horizontal = isHorizontal();
    for (int t = 0; t < count; ++t)
    {
        const float shift = static_cast<float>(t) * spacing;
        auto made = std::make_unique<ImageView>(horizontal ? rect.translated(shift, 0.0f)
                                                           : rect.translated(0.0f, shift));
        // An empty lit list gives cells that never show anything, not a division by zero.
        if (!highlightNames.isEmpty())
        {
            // Three lit names over six cells give 0, 1, 2, 0, 1, 2. A shorter names list leaves
            // the later entries without a dark picture.
            const int j = t % highlightNames.size();
            made->setHighlightedImage(picture(highlightNames[j]));
            if (j < names.size())
                made->setImage(picture(names[j]));
        }
        mHighlight = true;
        addSubview(*made);
        cells.push_back(std::move(made));
    }
}

int ZELMeter::indexFromLitEnd(int t) const
{
    // Vertical cells are stored from the top but light from the bottom: of 8 cells, cell 7 is
    // number 0.
    return isHorizontal() ? t : cellCount() - 1 - t;
}

bool ZELMeter::isCellLit(int t) const
{
    const auto& c = cell(t);
    if (const auto* image = dynamic_cast<const ImageView*>(&c))
        return image->isHighlighted();
    // Exact comparison works because lightToIdx sets this very constant.
    return c.backgroundColour() == plainCellLit;
}

void ZELMeter::lightToIdx(int m)
{
    if (m == mLitIdx)
        return;
    for (int t = 0; t < cellCount(); ++t)
    {
        // A count of 0 or less lights nothing, and one at or above cellCount() lights every cell.
        const bool lit = indexFromLitEnd(t) < m;
        auto& c = cell(t);
        if (auto* image = dynamic_cast<ImageView*>(&c))
        {
            if (image->isHighlighted() != lit)
                image->setHighlighted(lit);
        }
        else
        {
            c.setBackgroundColour(lit ? plainCellLit : plainCellDark);
        }
    }
    mLitIdx = m;
}

void ZELMeter::setValue(float newValue)
{
    mValue = clampUnit(newValue);
    // With 10 cells, 0.25 gives 2.5 and lights 3, while 0.24 gives 2.4 and lights 2.
    lightToIdx(static_cast<int>(std::round(static_cast<float>(cellCount()) * mValue)));
}

} // namespace orvane
