#pragma once

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ToolkitTimer.h"

#include <memory>

namespace platform::ui
{

/** Taps: the required number of fingers land and lift, the required number of times, each tap within the
    multi-tap interval of the last and without moving more than the tap distance. Discrete. */
class TapRecognizer : public GestureRecognizer
{
public:
    int numberOfTapsRequired = 1;
    int numberOfTouchesRequired = 1;

    /** Movement past this fails the tap; longer gaps between taps fail a multiple tap. */
    static constexpr float allowableMovement = 10.0f;
    static constexpr double maximumTapGap = 0.35;

    TapRecognizer();

protected:
    void touchesBegan(const TouchSet&) override;
    void touchesMoved(const TouchSet&) override;
    void touchesEnded(const TouchSet&) override;
    void reset() override;

private:
    ToolkitTimer gapTimer;
    juce::Point<float> firstTapLocation;
    int tapsDone = 0;
    int fingersDown = 0;
    int fingersThisTap = 0;
};

/** A press held still: began after minimumPressDuration with the required fingers down, changed as they move,
    ended when they lift. Moving more than allowableMovement before it begins fails it. */
class LongPressRecognizer : public GestureRecognizer
{
public:
    double minimumPressDuration = 0.5;
    float allowableMovement = 10.0f;
    int numberOfTouchesRequired = 1;

    LongPressRecognizer();

protected:
    void touchesBegan(const TouchSet&) override;
    void touchesMoved(const TouchSet&) override;
    void touchesEnded(const TouchSet&) override;
    void touchesCancelled(const TouchSet&) override;
    void reset() override;

private:
    ToolkitTimer pressTimer;
};

/** A drag of between minimumNumberOfTouches and maximumNumberOfTouches fingers, begun once the centre has
    moved more than the start distance. Translation and velocity (points per second) follow the centre. */
class PanRecognizer : public GestureRecognizer
{
public:
    int minimumNumberOfTouches = 1;
    int maximumNumberOfTouches = 1000;
    static constexpr float startDistance = 10.0f;

    /** Movement of the centre since the pan began (or since setTranslation), in a view's coordinates. */
    juce::Point<float> translationIn(const View* view) const;
    void setTranslation(juce::Point<float> translation, const View* view);
    juce::Point<float> velocityIn(const View* view) const;

protected:
    void touchesBegan(const TouchSet&) override;
    void touchesMoved(const TouchSet&) override;
    void touchesEnded(const TouchSet&) override;
    void reset() override;

private:
    void follow();
    juce::Point<float> startCentre; // window points
    juce::Point<float> anchor;      // window points; translation is measured from here
    juce::Point<float> lastCentre;
    juce::Point<float> velocityWindow; // window points per second
    double lastTime = 0.0;
    int lastCount = 0;
};

/** Two fingers moving apart or together: scale is their distance over the distance when the pinch began. */
class PinchRecognizer : public GestureRecognizer
{
public:
    static constexpr float startChange = 8.0f; // points of distance change before it begins

    float scale() const { return currentScale; }
    /** Rebases the scale (e.g. to 1 after applying it). */
    void setScale(float newScale);
    /** Scale per second. */
    float velocity() const { return currentVelocity; }

protected:
    void touchesBegan(const TouchSet&) override;
    void touchesMoved(const TouchSet&) override;
    void touchesEnded(const TouchSet&) override;
    void reset() override;

private:
    float distance() const;
    float startDistance = 0.0f;
    float baseDistance = 0.0f; // distance that means currentScale == baseScale
    float baseScale = 1.0f;
    float currentScale = 1.0f;
    float currentVelocity = 0.0f;
    double lastTime = 0.0;
};

/** A quick stroke in one of the allowed directions: at least minimumDistance along it, within
   maximumDuration, and mostly straight. Discrete. */
class SwipeRecognizer : public GestureRecognizer
{
public:
    enum Direction
    {
        right = 1,
        left = 2,
        up = 4,
        down = 8
    };
    int direction = right;
    int numberOfTouchesRequired = 1;
    float minimumDistance = 50.0f;
    double maximumDuration = 0.5;

    /** The direction of the last recognised swipe. */
    Direction recognisedDirection() const { return lastDirection; }

protected:
    void touchesBegan(const TouchSet&) override;
    void touchesMoved(const TouchSet&) override;
    void touchesEnded(const TouchSet&) override;
    void reset() override;

private:
    bool check(bool finished);
    juce::Point<float> startCentre;
    double startTime = 0.0;
    int fingers = 0;
    Direction lastDirection = right;
};

} // namespace platform::ui
