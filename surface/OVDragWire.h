#pragma once

#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "surface/DragWireGeometry.h"

namespace orvane
{

/** The wire a dragged jack pulls across the routing layer: a white bar from near the jack towards the
    finger with a plug at its tip. It never takes touches. Message thread only. */
class OVDragWire : public platform::ui::View
{
public:
    static constexpr const char* plugPicture = "routing-jack.png";

    OVDragWire();

    /** Lays the wire out from the jack at from towards the finger at to. */
    void drawFromPoint(juce::Point<float> from, juce::Point<float> to);
    /** Draws from and to the origin and shows the wire. */
    void reset();

    juce::Point<float> startPt() const { return geometry.start; }
    juce::Point<float> endPt() const { return geometry.end; }
    const DragWireGeometry& layout() const { return geometry; }
    float width() const { return wireWidth; }
    float scaleFactor() const { return mScaleFactor; }
    void setScaleFactor(float factor) { mScaleFactor = factor; }
    float imageRadius() const { return mImageRadius; }
    void setImageRadius(float radius) { mImageRadius = radius; }
    platform::ui::ImageView& plugView() { return plug; }

    platform::ui::View* hitTest(juce::Point<float>) override { return nullptr; }

private:
    DragWireGeometry geometry;
    platform::ui::ImageView plug;
    float wireWidth = 0.0f;
    float mScaleFactor = 1.0f;
    float mImageRadius = 0.0f;
};

} // namespace orvane
