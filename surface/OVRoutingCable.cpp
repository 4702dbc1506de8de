/*
 * Draws a cable between two ports as a row of picture views and runs a glow along them. Corner
 * rectangles and port frames go through CablePieces, whose pulse order fixes the index shared by
 * mImageList and pieceViews. The pulse is a chain of timed steps over those indices, each
 * scheduling the next, so a redraw in mid-pulse changes the pieces that later steps act on.
 */
#include "surface/OVRoutingCable.h"

#include "host/OVMachinePortView.h"
#include "host/OVMachineView.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"

namespace orvane
{

using platform::ui::ImageLibrary;
using platform::ui::ImageView;

OVRoutingCable::OVRoutingCable(juce::Rectangle<float> frame) : View(frame)
{
    setBackgroundColour(juce::Colours::transparentBlack);
    // The surface finds cables by their pieces' rectangles; touches go to what lies below.
    setUserInteractionEnabled(false);
}

OVRoutingCable::~OVRoutingCable() = default;

// Converts from the port's superview into this view's coordinates, which the corners are drawn in.
// A null port gives an empty rectangle.
juce::Rectangle<float> OVRoutingCable::frameOfPort(const OVMachinePortView* port) const
{
    if (port == nullptr)
        return {};
    const auto* parent = port->superview();
    return parent != nullptr ? parent->convertRectTo(port->frame(), this) : port->frame();
}

void OVRoutingCable::drawCableWithCorners(const std::vector<juce::Rectangle<float>>& corners)
{
    for (auto& piece : pieceViews)
        piece->removeFromSuperview();
    pieceViews.clear();
    mCorners = corners;
    mImageList.clear();
    mRects.clear();
    // Empty corners leave the cable cleared, with no pieces.
    if (corners.empty())
        return;
    const auto drawing = CablePieces::draw(frameOfPort(mSrc), frameOfPort(mDest), corners);
    mRects = drawing.frames;
    for (const auto& piece : drawing.pulseOrder)
    {
        mImageList.add(piece.picture);
        auto view = std::make_unique<ImageView>(piece.frame);
        view->setContentMode(platform::ui::ContentMode::scaleToFill);
        view->setUserInteractionEnabled(false);
        addSubview(*view);
        pieceViews.push_back(std::move(view));
        // Must follow both the mImageList and pieceViews additions, since setPicture looks the new
        // index up in each.
        setPicture(int(pieceViews.size()) - 1, mHighlight);
    }
}

std::vector<ImageView*> OVRoutingCable::pieces() const
{
    std::vector<ImageView*> views;
    for (const auto& piece : pieceViews)
        views.push_back(piece.get());
    return views;
}

void OVRoutingCable::setPicture(int index, bool highlighted)
{
    if (index < 0 || index >= int(pieceViews.size()))
        return;
    const auto name = CablePieces::pictureName(mImageList[index], highlighted);
    pieceViews[size_t(index)]->setImage(
        ImageLibrary::shared().image(name, ImageLibrary::controlPictureScale));
}

void OVRoutingCable::setHighlight(bool on)
{
    mHighlight = on;
    // Copied because the redraw assigns mCorners while reading its argument.
    const auto corners = mCorners;
    drawCableWithCorners(corners);
}

void OVRoutingCable::pulse()
{
    if (mCanceled)
        return;
    schedule(true, 0, pulseDelay);
}

void OVRoutingCable::cancelPulse()
{
    mCanceled = true;
    pulseTimer.stop();
}

// Holds one pending step; a further call replaces it.
void OVRoutingCable::schedule(bool lighting, int index, double delay)
{
    pendingLighting = lighting;
    pendingIndex = index;
    pulseTimer.start(delay, false);
}

void OVRoutingCable::step()
{
    if (pendingLighting)
        addHighlight(pendingIndex);
    else
        removeHighlight(pendingIndex);
}

// With three pieces, 0, 1 and 2 light up pulseStep apart; after pulseHold they go dark in the same
// order. The source machine lights with piece 0.
void OVRoutingCable::addHighlight(int index)
{
    // A step may outlive a redraw with fewer pieces: the glow then ends.
    if (mCanceled || index >= int(pieceViews.size()))
        return;
    setPicture(index, true);
    if (index == 0 && mSrc != nullptr && mSrc->machine() != nullptr)
        mSrc->machine()->highlight(true);
    if (index + 1 < int(pieceViews.size()))
        schedule(true, index + 1, pulseStep);
    else
        schedule(false, 0, pulseHold);
}

// Ends the chain at the last piece by scheduling nothing more.
void OVRoutingCable::removeHighlight(int index)
{
    if (mCanceled || index >= int(pieceViews.size()))
        return;
    setPicture(index, false);
    if (index == 0 && mSrc != nullptr && mSrc->machine() != nullptr)
        mSrc->machine()->highlight(false);
    if (index + 1 < int(pieceViews.size()))
        schedule(false, index + 1, pulseStep);
}

} // namespace orvane
