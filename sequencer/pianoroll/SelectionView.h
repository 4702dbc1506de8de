#pragma once

#include "sequencer/pianoroll/SequencerEventView.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace orvane
{

class SelectionView;

/** Told when a handle of the bracket starts, moves and ends a resize. */
class SelectionDelegate
{
public:
    virtual ~SelectionDelegate() = default;
    virtual void selectionSizeBeginChange(SelectionView& selection) = 0;
    virtual void selectionSizeChanged(SelectionView& selection) = 0;
    virtual void selectionSizeEndChange(SelectionView& selection) = 0;
};

/** Where the bracket lies: converts between the surface's content layer and the surface, and orders the
    content layer's note views. */
class SelectionContent
{
public:
    virtual ~SelectionContent() = default;
    virtual juce::Rectangle<float> contentToSurface(juce::Rectangle<float> contentRect) const = 0;
    virtual juce::Rectangle<float> surfaceToContent(juce::Rectangle<float> surfaceRect) const = 0;
    virtual void bringToFront(SequencerEventView& view) = 0;
};

/** The selection of the piano roll: the selected note views, a translucent body over the selected area
    and four corner handles by which it is resized.

    The area is kept as a content rectangle (ticks across, pixels up) so that it follows scrolling and
    zooming; the frame, in the surface's coordinates, is that rectangle grown by a margin in which the
    handles sit. Main thread. */
class SelectionView
{
public:
    enum Handle
    {
        bottomRight = 0,
        bottomLeft = 1,
        topLeft = 2,
        topRight = 3
    };

    static constexpr float margin = 34.5f;
    static constexpr float handleSize = 46.0f;
    static constexpr float bodyInset = 23.0f;
    static constexpr float bodyAlpha = 0.2f;
    /** A handle may shrink the bracket no further than twice its own size. */
    static constexpr float minimumSize = 2.0f * handleSize;

    explicit SelectionView(juce::Rectangle<float> rect);
    ~SelectionView();
    SelectionView(const SelectionView&) = delete;
    SelectionView& operator=(const SelectionView&) = delete;

    void setDelegate(SelectionDelegate* newDelegate) { delegate = newDelegate; }
    void setGridValue(float ticks) { gridValue = ticks; }
    float getGridValue() const { return gridValue; }

    /** The content rectangle becomes rect (in content's coordinates); the frame follows. */
    void enclose(juce::Rectangle<float> rect, SelectionContent& content);
    /** Refits to the listed views: the rectangle widens to their union, never narrows. */
    void update();
    void layout();

    void selectView(SequencerEventView& view);
    void deselectViews();
    /** Forgets a view about to go away without touching it. */
    void forgetView(const SequencerEventView& view);
    const std::vector<SequencerEventView*>& getSelectedEvents() const { return selectedEvents; }
    bool isSelectingEvent(const SequencerEvent& event) const;

    void setGrabbed(bool shouldBeGrabbed);
    bool isGrabbed() const { return grabbed; }
    void setDragging(bool shouldBeDragging) { dragging = shouldBeDragging; }
    bool isDragging() const { return dragging; }
    void setTouchDown(juce::Point<float> tickAndRow) { touchDown = tickAndRow; }

    juce::Rectangle<float> getFrame() const { return frame; }
    juce::Rectangle<float> getContentRect() const { return contentRect; }
    /** The body's rectangle in the surface's coordinates. */
    juce::Rectangle<float> enclosure() const { return frame.reduced(margin); }
    /** In the bracket's own coordinates. */
    juce::Rectangle<float> getBody() const { return body; }
    juce::Colour getBodyColour() const { return bodyColour; }
    juce::Rectangle<float> getHandleFrame(int handle) const { return handles[static_cast<size_t>(handle)]; }
    bool areHandlesHidden() const { return grabbed; }

    void expanderTouched(int handle);
    /** A handle dragged by delta points; a step that would shrink the bracket below the minimum is refused
        (returns false) and the handle stays. */
    bool expanderMoved(int handle, juce::Point<float> delta);
    void expanderReleased(int handle);

    /** Draws body and handles into a context whose origin is the frame's origin. */
    void paint(juce::Graphics& g) const;

private:
    std::vector<SequencerEventView*> selectedEvents;
    bool grabbed = false;
    bool dragging = false;
    juce::Rectangle<float> frame;
    juce::Rectangle<float> body;
    juce::Colour bodyColour;
    std::array<juce::Rectangle<float>, 4> handles;
    float gridValue = 0.0f;
    juce::Point<float> touchDown;
    SelectionDelegate* delegate = nullptr;
    SelectionContent* content = nullptr;
    juce::Rectangle<float> contentRect;
};

} // namespace orvane
