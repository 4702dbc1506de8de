#pragma once

#include "sequencer/pianoroll/SequencerEvent.h"

#include <juce_graphics/juce_graphics.h>

namespace orvane
{

/** One note on the piano-roll surface: a body coloured by state (plain, selected, grabbed), a parameter
    bar rising from its bottom, a one-pixel division line on top of the bar and an end cap on each side.

    Its frame is in the surface's content coordinates (ticks across, pixels up); the parts are in the
    view's own coordinates. The content layer is scaled across, so the caps are made 2 / widthScale ticks
    wide to stay two pixels on screen. Main thread. */
class SequencerEventView
{
public:
    struct Colours
    {
        juce::Colour body, parameterBar, division;
    };

    static constexpr float capPixels = 2.0f;
    /** The caps' corner radius, in pixels. */
    static constexpr float capCorner = 1.0f;

    SequencerEventView() : SequencerEventView(juce::Rectangle<float>()) {}
    explicit SequencerEventView(juce::Rectangle<float> frame);
    SequencerEventView(const SequencerEventView&) = delete;
    SequencerEventView& operator=(const SequencerEventView&) = delete;

    void setFrame(juce::Rectangle<float> newFrame);
    juce::Rectangle<float> getFrame() const { return frame; }

    void setSequencerEvent(const SequencerEvent* event);
    const SequencerEvent* getSequencerEvent() const { return sequencerEvent; }
    void setGrabbed(bool shouldBeGrabbed);
    bool isGrabbed() const { return grabbed; }
    void setSelect(bool shouldBeSelected);
    bool isSelected() const { return selected; }
    void setWidthScale(float newScale);
    float getWidthScale() const { return widthScale; }

    /** Recomputes the parameter bar, the colours and the caps. */
    void updateState();

    juce::Rectangle<float> getBody() const { return body; }
    juce::Rectangle<float> getParameterBar() const { return parameterBar; }
    /** In the parameter bar's coordinates. */
    juce::Rectangle<float> getDivision() const { return { 0.0f, 0.0f, parameterBar.getWidth(), 1.0f }; }
    /** In the body's coordinates. */
    juce::Rectangle<float> getLeftCap() const { return leftCap; }
    juce::Rectangle<float> getRightCap() const { return rightCap; }
    const Colours& getColours() const { return colours; }

    /** Ties the view to its note object. */
    void setTag(std::intptr_t newTag) { tag = newTag; }
    std::intptr_t getTag() const { return tag; }

    /** Draws the view into a context whose origin is the view's frame origin, at the given pixels per tick
        across (the context itself is not scaled). */
    void paint(juce::Graphics& g, float pixelsPerTick) const { paintAt(g, {}, pixelsPerTick); }
    /** The same, with the frame origin at a point of the context: a long loop draws thousands of notes, and
        moving the context's origin for each one costs more than the note itself. */
    void paintAt(juce::Graphics& g, juce::Point<float> origin, float pixelsPerTick) const;

    /** Fills a cap, in the context's pixels: a rectangle capPixels wide with corners rounded by capCorner. */
    static void fillCap(juce::Graphics& g, juce::Rectangle<float> cap, juce::Colour colour);

private:
    juce::Rectangle<float> frame;
    juce::Rectangle<float> body;
    juce::Rectangle<float> parameterBar;
    juce::Rectangle<float> leftCap, rightCap;
    Colours colours;
    const SequencerEvent* sequencerEvent = nullptr;
    bool grabbed = false;
    bool selected = false;
    float widthScale = 1.0f;
    std::intptr_t tag = 0;
};

} // namespace orvane
