#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ToolkitTimer.h"

#include <vector>

namespace orvane
{

class TurnView;

/** Told when a finger lands on the turntable, when its speed changes, and at each timer tick. */
class TurnViewDelegate
{
public:
    virtual ~TurnViewDelegate() = default;
    virtual void turnTouched(TurnView&) {}
    virtual void turnUpdated(TurnView&) {}
    virtual void timer(TurnView&) {}
};

/** A turntable: a platter wheel, a slipmat and a record that turn on the toolkit clock, and a finger that
    scratches. Velocity is in turns a second of half the records' speed (they turn by twice the velocity):
    playing settles it at the default, stopping lets it die away, one step per timer tick; a finger down
    sets it from the finger's angular speed about the centre, and holding still for heldDelay drops it to 0.
    Times are the toolkit clock's and the touches' time stamps. Message thread only. */
class TurnView : public platform::ui::Control
{
public:
    /** 33 1/3 turns a minute for the records. */
    static constexpr float standardVelocity = 0.2775f;
    static constexpr float maxVelocity = 2.22f;
    static constexpr double defaultTimerRate = 0.05;
    static constexpr double heldDelay = 0.1;
    /** How much of the gap to the default speed one tick closes while playing, and how much speed a tick
        keeps while stopped. */
    static constexpr float catchUp = 0.7f;
    static constexpr float decay = 0.3f;
    /** The platter wheel's turn in radians a second while playing (0.2775 turns a second). */
    static constexpr double wheelRadiansPerSecond = 1.743583922742335;

    TurnView();
    explicit TurnView(juce::Rectangle<float> frame);
    ~TurnView() override;

    /** Shows a record's picture, scaled to the record first (resize) and cut to a disc with a hole (mask). */
    void setVinylImage(const juce::Image& image, bool doMask, bool doResize);
    /** The image cut by the mask: where the mask is dark the image shows, where it is light it is clear. */
    static juce::Image maskImage(const juce::Image& image, const juce::Image& mask);
    static juce::Image resizeImage(const juce::Image& image, int width, int height);

    void startTimers();
    void stopTimers();
    bool timersRunning() const { return tick.isRunning(); }
    /** One timer tick: tells the delegate, then moves the records. */
    void handleTimer();
    /** Moves the records to the toolkit clock's now. */
    void updateVinyl();

    bool isPlaying() const { return playing; }
    void setPlaying(bool shouldPlay);
    /** A finger held still: the records stop under it. */
    void held();

    float velocity() const { return velocityValue; }
    void setVelocity(float v) { velocityValue = v; }
    float defaultVelocity() const { return defaultVelocityValue; }
    void setDefaultVelocity(float v) { defaultVelocityValue = v; }
    float velocityRatio() const { return velocityValue / standardVelocity; }
    double timerRate() const { return timerRateValue; }

    platform::ui::ImageView& wheel() { return wheelView; }
    platform::ui::ImageView& vinyl() { return vinylView; }
    platform::ui::ImageView& slipmat() { return slipmatView; }
    platform::ui::ImageView& recordRiser() { return recordRiserView; }
    const juce::AffineTransform& vinylTransform() const { return vinylTransformValue; }
    void setVinylTransform(const juce::AffineTransform& t) { vinylTransformValue = t; }

    bool isDown() const { return down; }
    double downAngle() const { return downAngleValue; }
    bool heldPending() const { return heldTimer.isRunning(); }

    TurnViewDelegate* delegate() const { return delegateValue; }
    void setDelegate(TurnViewDelegate* d) { delegateValue = d; }

    void touchesBegan(const platform::ui::TouchSet& touches) override;
    void touchesMoved(const platform::ui::TouchSet& touches) override;
    void touchesEnded(const platform::ui::TouchSet& touches) override;
    void touchesCancelled(const platform::ui::TouchSet& touches) override;

private:
    void setup();
    void updated();
    juce::Point<float> fromCentre(const platform::ui::Touch& touch) const;
    void release();

    platform::ui::ImageView wheelView;
    platform::ui::ImageView slipmatRiserView;
    platform::ui::ImageView slipmatView;
    platform::ui::ImageView fixedShadeView;
    platform::ui::ImageView recordRiserView;
    platform::ui::ImageView vinylView;
    platform::ui::ImageView spokeView;
    std::vector<platform::ui::View*> rotatingItems;

    juce::AffineTransform vinylTransformValue;
    float velocityValue = 0.0f;
    float defaultVelocityValue = standardVelocity;
    double timerRateValue = defaultTimerRate;
    double lastTimerCall = -1.0; // none yet
    bool playing = false;
    bool down = false;
    juce::Point<float> downVector;
    juce::AffineTransform downTransform;
    double downAngleValue = 0.0;
    double downTime = 0.0;
    TurnViewDelegate* delegateValue = nullptr;

    platform::ui::ToolkitTimer tick{ [this] { handleTimer(); } };
    platform::ui::ToolkitTimer heldTimer{ [this] { held(); } };
};

} // namespace orvane
