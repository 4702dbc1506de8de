#include "sequencer/pianoroll/SequencerEventView.h"

#include "sequencer/pianoroll/SequencerStyles.h"

namespace orvane
{

SequencerEventView::SequencerEventView(juce::Rectangle<float> initialFrame)
{
    // The body starts as the whole view and the bar as the whole body, until the frame is set.
    frame = initialFrame;
    body = { 0.0f, 0.0f, frame.getWidth(), frame.getHeight() };
    parameterBar = body;
    updateState();
}

void SequencerEventView::setFrame(juce::Rectangle<float> newFrame)
{
    frame = newFrame;
    // The top pixel stays free: stacked notes read as separate bars.
    const float oldWidth = body.getWidth();
    body = { 0.0f, 1.0f, frame.getWidth(), frame.getHeight() - 1.0f };
    parameterBar.setWidth(parameterBar.getWidth() + (body.getWidth() - oldWidth));
    updateState();
}

void SequencerEventView::setSequencerEvent(const SequencerEvent* event)
{
    sequencerEvent = event;
    updateState();
}

void SequencerEventView::setGrabbed(bool shouldBeGrabbed)
{
    grabbed = shouldBeGrabbed;
    updateState();
}

void SequencerEventView::setSelect(bool shouldBeSelected)
{
    selected = shouldBeSelected;
    updateState();
}

void SequencerEventView::setWidthScale(float newScale)
{
    widthScale = newScale;
    updateState();
}

void SequencerEventView::updateState()
{
    if (sequencerEvent != nullptr)
    {
        const float h = body.getHeight();
        const float p = juce::jlimit(0.0f, std::max(0.0f, h), sequencerEvent->parameter() * h);
        parameterBar = { 0.0f, h - p, body.getWidth(), p };
    }

    if (grabbed)
        colours = { SequencerStyles::noteGrabbedColor(), SequencerStyles::noteGrabbedBottomColor(),
                    SequencerStyles::noteGrabbedDivisionColor() };
    else if (selected)
        colours = { SequencerStyles::noteSelectedColor(), SequencerStyles::noteSelectedBottomColor(),
                    SequencerStyles::noteSelectedDivisionColor() };
    else
        colours = { SequencerStyles::noteColor(), SequencerStyles::noteBottomColor(),
                    SequencerStyles::noteDivisionColor() };

    const float u = 1.0f / widthScale;
    leftCap = { -capPixels * u, 0.0f, capPixels * u, body.getHeight() };
    rightCap = { body.getWidth(), 0.0f, capPixels * u, body.getHeight() };
}

void SequencerEventView::paintAt(juce::Graphics& g, juce::Point<float> origin, float pixelsPerTick) const
{
    // Scaled across about a point: the body about the frame origin, its parts about the body.
    const auto across = [pixelsPerTick](juce::Rectangle<float> r, juce::Point<float> at)
    {
        return juce::Rectangle<float>(at.x + r.getX() * pixelsPerTick, at.y + r.getY(),
                                      r.getWidth() * pixelsPerTick, r.getHeight());
    };
    const auto bodyOnScreen = across(body, origin);
    const auto inBody = bodyOnScreen.getPosition();
    g.setColour(colours.body);
    g.fillRect(bodyOnScreen);
    const auto bar = across(parameterBar, inBody);
    g.setColour(colours.parameterBar);
    g.fillRect(bar);
    g.setColour(colours.division);
    g.fillRect(bar.withHeight(1.0f));
    // The caps: rounded ends just outside the body, darker than it.
    for (const auto& cap : { leftCap, rightCap })
        fillCap(g, across(cap, inBody), colours.parameterBar);
}

void SequencerEventView::fillCap(juce::Graphics& g, juce::Rectangle<float> cap, juce::Colour colour)
{
    // Rounded by one pixel at a width of two pixels, the top and bottom rows are each covered but for
    // two quarter-circle corners, pi/4 of them. Three rectangles draw that many times faster than a path.
    const float corner = std::min(capCorner, cap.getHeight() * 0.5f);
    g.setColour(colour);
    g.fillRect(cap.reduced(0.0f, corner));
    g.setColour(colour.withMultipliedAlpha(juce::MathConstants<float>::pi * 0.25f));
    g.fillRect(cap.withHeight(corner));
    g.fillRect(cap.withTop(cap.getBottom() - corner));
}

} // namespace orvane
