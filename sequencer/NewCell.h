#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"

namespace orvane
{

/** The add cell that follows the last loop of the grid: a clear control with the add picture in its middle.
    Message thread only. */
class NewCell : public platform::ui::Control
{
public:
    static constexpr const char* addPicture = "rq58-block-add.png";

    explicit NewCell(juce::Rectangle<float> frame = {});

    platform::ui::ImageView& imageView() { return mImageView; }

    /** The picture stays in the middle of the cell wherever the grid puts it. */
    void layoutSubviews() override;

private:
    platform::ui::ImageView mImageView;

    JUCE_DECLARE_NON_COPYABLE(NewCell)
};

} // namespace orvane
