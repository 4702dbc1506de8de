#pragma once

#include "platform/ui/ImageView.h"

namespace orvane
{

/** A library picture drawn in nine pieces: the caps (in points) at their own size, the edges and the middle
    stretched, so one small drawing frames a box of any size. Caps wider than the view shrink together so
    they meet in its middle. It takes no touches. Message thread only. */
class StretchedImageView final : public platform::ui::ImageView
{
public:
    StretchedImageView(const juce::String& name, juce::BorderSize<int> capInsets);

    const juce::BorderSize<int>& capInsets() const { return caps; }

    void draw(juce::Graphics& g) override;

private:
    juce::BorderSize<int> caps;
    juce::Point<float> pointSize;
};

} // namespace orvane
