/*
 * Makes and draws the markers laid over controls during MIDI learn. The factories pick a shape
 * from the control's type and remember the control through a pointer that clears itself when the
 * control is deleted. Selection only swaps the picture through showPicture, and draw stretches
 * that picture for a box or leaves a circle to the base class.
 */
#include "host/MidiLearnMarker.h"

#include "platform/ui/ImageLibrary.h"
#include "ui/controls/Knob.h"
#include "ui/controls/OnOffSlideButton.h"

#include <algorithm>

namespace orvane
{

// A circle keeps the frame's position but takes the fixed 44-point size; a box takes the frame
// whole.
MidiLearnMarker::MidiLearnMarker(juce::Rectangle<float> frame, Shape shape)
    : ImageView(shape == Shape::circle ? frame.withSize(circleSize, circleSize) : frame), mOverlayType(shape)
{
    // The marker shows; the control under it still takes the touch that selects it.
    setUserInteractionEnabled(false);
    showPicture();
}

MidiLearnMarker::~MidiLearnMarker() = default;

std::unique_ptr<MidiLearnMarker> MidiLearnMarker::overlayForControl(platform::ui::View& control,
                                                                    platform::ui::View& overView)
{
    const auto shape = dynamic_cast<Knob*>(&control) != nullptr ? Shape::circle : Shape::box;
    auto marker = std::make_unique<MidiLearnMarker>(overView.bounds(), shape);
    marker->mControl = &control;
    return marker;
}

std::unique_ptr<MidiLearnMarker> MidiLearnMarker::overlayForControl(platform::ui::View& control)
{
    return overlayForControl(control, control);
}

std::unique_ptr<MidiLearnMarker> MidiLearnMarker::defaultMarkerFor(platform::ui::View& control)
{
    if (dynamic_cast<OnOffSlideButton*>(&control) != nullptr)
        return nullptr;
    // The walk starts at the control itself, so one test covers it and all the views it sits in.
    for (const platform::ui::View* view = &control; view != nullptr; view = view->superview())
        if (view->isHidden())
            return nullptr;
    auto marker = overlayForControl(control);
    // The control gets only a reference; the caller owns the marker and must keep the returned
    // pointer for it to stay on screen.
    control.addSubview(*marker);
    // The centre is in the control's own coordinates: on a 60 x 60 knob the circle covers 8 to 52
    // both ways.
    marker->setCenter(control.bounds().getCentre());
    return marker;
}

void MidiLearnMarker::setSelected(bool selected)
{
    if (selected == mIsSelected)
        return;
    mIsSelected = selected;
    showPicture();
}

void MidiLearnMarker::setCheckmark(bool shown)
{
    if (shown == hasCheckmark())
        return;
    if (!shown)
    {
        // Deleting the view also takes it off the marker, as a JUCE component leaves its parent
        // when destroyed.
        mCheckmark.reset();
        return;
    }
    const auto picture = platform::ui::ImageLibrary::shared().image("midi-check.png");
    mCheckmark = std::make_unique<platform::ui::ImageView>(picture);
    // Centred on the bounds of this moment, so the marker should have its final size first.
    mCheckmark->setFrame(juce::Rectangle<float>(float(picture.getWidth()), float(picture.getHeight()))
                             .withCentre(bounds().getCentre()));
    addSubview(*mCheckmark);
}

void MidiLearnMarker::showPicture()
{
    auto& library = platform::ui::ImageLibrary::shared();
    if (mOverlayType == Shape::circle)
    {
        setImage(library.image(mIsSelected ? "midi-circle-sm-green.png" : "midi-circle-sm-blue.png"));
        return;
    }
    setImage(library.image(mIsSelected ? "midi-box-stretch-green.png" : "midi-box-stretch-blue.png"));
}

void MidiLearnMarker::draw(juce::Graphics& g)
{
    const auto& picture = image();
    if (mOverlayType == Shape::circle || !picture.isValid())
    {
        ImageView::draw(g);
        return;
    }
    // Three columns and three rows: the caps as they are, the one point between them stretched.
    const int w = picture.getWidth(), h = picture.getHeight();
    // A picture 20 wide gives left 5 and right 14: on an area 100 wide, source column 5 stretches
    // from x 5 to 86. The limit w - 1 leaves a column to stretch in pictures narrower than the
    // cap.
    const int left = std::min(boxCap, w - 1), top = std::min(boxCap, h - 1);
    const int right = w - left - 1, bottom = h - top - 1;
    const auto area = bounds();
    const float xs[] = { area.getX(), area.getX() + float(left), area.getRight() - float(right),
                         area.getRight() };
    const float ys[] = { area.getY(), area.getY() + float(top), area.getBottom() - float(bottom),
                         area.getBottom() };
    const int sxs[] = { 0, left, left + 1, w };
    const int sys[] = { 0, top, top + 1, h };
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            const float dw = xs[column + 1] - xs[column], dh = ys[row + 1] - ys[row];
            const int sw = sxs[column + 1] - sxs[column], sh = sys[row + 1] - sys[row];
            // An area narrower than both caps makes the middle width negative, so that part is
            // skipped.
            if (dw <= 0.0f || dh <= 0.0f || sw <= 0 || sh <= 0)
                continue;
            g.drawImage(picture, juce::roundToInt(xs[column]), juce::roundToInt(ys[row]),
                        juce::roundToInt(dw), juce::roundToInt(dh), sxs[column], sys[row], sw, sh);
        }
}

} // namespace orvane
