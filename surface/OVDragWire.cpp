#include "surface/OVDragWire.h"

#include "platform/ui/ImageLibrary.h"

namespace orvane
{

using platform::ui::ImageLibrary;

OVDragWire::OVDragWire()
{
    // Red shows a wire that was never drawn.
    setBackgroundColour(juce::Colours::red);
    auto& library = ImageLibrary::shared();
    plug.setImage(library.image(plugPicture, ImageLibrary::controlPictureScale));
    const auto size = library.pointSize(plugPicture);
    plug.setFrame({ 0.0f, 0.0f, float(size.x), float(size.y) });
    plug.setBackgroundColour(juce::Colours::transparentBlack);
    plug.setTransform(juce::AffineTransform::rotation(-1.5707964f));
    plug.setHidden(true);
    plug.setUserInteractionEnabled(false);
    addSubview(plug);
}

void OVDragWire::drawFromPoint(juce::Point<float> from, juce::Point<float> to)
{
    setBackgroundColour(juce::Colours::white);
    wireWidth = DragWireGeometry::width;
    setTransform({});
    geometry = DragWireGeometry::between(from, to, mImageRadius, mScaleFactor);
    setFrame(geometry.frame());
    plug.setHidden(geometry.plugHidden);
    plug.setTransform(juce::AffineTransform::scale(DragWireGeometry::plugScale));
    plug.setCenter(geometry.plugCentre());
    // The toolkit turns a view about its centre; the wire hangs from the middle of its top edge, so the turn
    // is followed by the shift that keeps that point in place.
    const auto halfLength = geometry.length / 2.0f;
    const auto turn = juce::AffineTransform::rotation(geometry.rotation);
    juce::Point<float> down{ 0.0f, halfLength };
    const auto turned = down.transformedBy(turn);
    setTransform(turn.translated(turned.x - down.x, turned.y - down.y));
}

void OVDragWire::reset()
{
    drawFromPoint({ 0.0f, 0.0f }, { 0.0f, 0.0f });
    setHidden(false);
}

} // namespace orvane
