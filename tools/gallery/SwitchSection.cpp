/*
 * Puts switches, a toggle, a stepper and meters side by side on one panel and logs what the user
 * does with them. The constructor registers the pictures, builds the groups from left to right,
 * and then starts a timer that feeds the meters. Controls report through callbacks made by
 * listen(), whose attachments are kept by the section and released before the controls. The two
 * stepper buttons share one tempo variable, and the four meters share one level, computed from the
 * clock at each tick.
 */
#include "tools/gallery/SwitchSection.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/ToolkitTimer.h"
#include "ui/controls/ButtonValue.h"
#include "ui/controls/IncredibleButton.h"
#include "ui/controls/MeterPictures.h"
#include "ui/controls/OnOffButton.h"
#include "ui/controls/OnOffSlideButton.h"
#include "ui/controls/StretchZELMeter.h"
#include "ui/controls/SwitchPictures.h"
#include "ui/controls/Toggle.h"
#include "ui/controls/ZELMeter.h"

#include <array>
#include <cmath>
#include <vector>

namespace
{

using namespace platform::ui;
using Rect = juce::Rectangle<float>;

constexpr float switchCaptionHeight = 16.0f;
constexpr float switchControlTop = 22.0f;
constexpr double meterRate = 30.0;        // readings a second
constexpr double pulsePeriod = 1.3;       // seconds between pulses
constexpr double switchPulseDecay = 0.35; // seconds for a pulse to fall to 1/e
// Used in turn and then from the start again. Two of the six, 0.97 and 0.99, pass the 0.95 named
// in the meter caption, so the red flash shows on some pulses and not on others.
constexpr std::array<float, 6> pulsePeaks{ 0.55f, 0.8f, 0.97f, 0.68f, 0.99f, 0.4f };
constexpr int ledCount = 12;

juce::String onOff(bool on)
{
    return on ? "on" : "off";
}

// Callbacks capture this and the address of tempo is handed out, so the object must stay at one
// place in memory for its whole life.
class SwitchSection : public View
{
public:
    SwitchSection(Rect area, EventLog eventLog) : View(area), log(std::move(eventLog))
    {
        orvane::registerSwitchPictures(ImageLibrary::shared());
        orvane::registerMeterPictures(ImageLibrary::shared());
        setBackgroundColour(Style::panel);
        setCornerRadius(Style::mediumRadius);

        buildSlideSwitch(10.0f);
        buildLevers(150.0f);
        buildToggle(290.0f);
        buildStepper(440.0f);
        buildMeters(640.0f);

        // Called once by hand so the meters have a level before the timer's first tick, which
        // comes about 33 ms later.
        meterTick();
        meterTimer.start(1.0 / meterRate, true);
    }

private:
    // The height in the given frame is replaced by the caption height, so only its position and
    // width count. The label is added by reference and kept alive in labels.
    void addCaption(const juce::String& text, Rect frame)
    {
        auto label = std::make_unique<Label>(frame.withHeight(switchCaptionHeight));
        label->setText(text);
        label->setFont(Fonts::named("Helvetica", Style::captionSize));
        label->setTextColour(Style::dimText);
        addSubview(*label);
        labels.push_back(std::move(label));
    }

    // Wraps an action that needs just the event and stores the attachment. Actions that need the
    // control capture it themselves.
    void listen(Control& control, std::function<void(Control::Event)> action, Control::Events events)
    {
        attachments.push_back(
            control.addTarget([run = std::move(action)](Control&, Control::Event e) { run(e); }, events));
    }

    /** Logs the gesture's beginning and end as a panel takes them. */
    void logGesture(Control& control, const juce::String& name)
    {
        // Only two events are subscribed, so whatever is not touchDragEnter must be the end of the
        // gesture. Adding another event to the mask would log it as "released".
        listen(
            control,
            [this, name](Control::Event e)
            { log(name + (e == Control::touchDragEnter ? " touched" : " released")); },
            Control::touchDragEnter | Control::touchDragExit);
    }

    // Slide switch and the button that enables it ----------------------------------------------------------

    void buildSlideSwitch(float x)
    {
        addCaption("Slide switch", { x, 4, 120, switchCaptionHeight });
        slide.setFrame({ x, switchControlTop + 4.0f, 94, 27 });
        slide.setupOnOffButton();
        addSubview(slide);
        logGesture(slide, "slide switch");
        listen(
            slide, [this](Control::Event) { log("slide switch " + onOff(slide.isOn())); },
            Control::valueChanged);

        enabled.setFrame({ x, switchControlTop + 44.0f, 94, 30 });
        auto& library = ImageLibrary::shared();
        enabled.setBackgroundImage(library.image("btn-plain"), Control::normal);
        enabled.setBackgroundImage(library.image("btn-plain-pressed"), Control::highlighted);
        enabled.setBackgroundImage(library.image("btn-on"), Control::selected);
        // The states combine as flags: this picture is for a button that is on and held down at
        // the same time, so all four combinations of on and pressed have their own.
        enabled.setBackgroundImage(library.image("btn-on-pressed"), Control::selected | Control::highlighted);
        orvane::stretchifyBackgroundImages(enabled, 8, 8, 8, 8);
        enabled.setTitle("Enabled");
        enabled.setFont(Fonts::named("Helvetica-Bold", Style::bodySize));
        // Starts at 1 to agree with the slide switch, which is not disabled during setup. Set
        // without an event, as nothing has been tapped yet.
        orvane::setValueNoEvent(enabled, 1.0f);
        addSubview(enabled);
        listen(
            enabled,
            [this](Control::Event)
            {
                // Subtracting from 1 flips the value between 0 and 1. The first tap turns 1 into
                // 0, which is below 0.5, so the slide switch is disabled and the log says "button
                // value 0". The value is read back after the flip, so log and switch agree.
                orvane::setValueNoEvent(enabled, 1.0f - orvane::buttonValue(enabled));
                const bool on = orvane::buttonValue(enabled) > 0.5f;
                slide.setEnabled(on);
                log("button value " + juce::String(orvane::buttonValue(enabled), 0) + ": slide switch " +
                    (on ? "enabled" : "disabled"));
            },
            Control::touchUpInside);

        addCaption("Tap, or drag the cap", { x, switchControlTop + 82.0f, 130, switchCaptionHeight });
    }

    // Lever switches ---------------------------------------------------------------------------------------

    void buildLevers(float x)
    {
        addCaption("Lever switches", { x, 4, 130, switchCaptionHeight });
        lying.setFrame({ x, switchControlTop + 4.0f, 64, 32 });
        // The flag differs with the lever's shape: true for the lying one, 64 by 32, and false for
        // the standing one, 32 by 64.
        lying.setup(true, "onoff-button-on", "onoff-button-off");
        standing.setFrame({ x + 80.0f, switchControlTop + 4.0f, 32, 64 });
        standing.setup(false, "onoff-vbutton-on", "onoff-vbutton-off");
        addLever(lying, "lying lever");
        addLever(standing, "standing lever");
        addCaption("Tap, or slide across", { x, switchControlTop + 82.0f, 130, switchCaptionHeight });
    }

    // The callback holds the lever by reference, which is sound because both levers are members
    // and the attachments are released before them.
    void addLever(orvane::OnOffButton& lever, const juce::String& name)
    {
        addSubview(lever);
        logGesture(lever, name);
        listen(
            lever,
            [this, &lever, name](Control::Event)
            {
                log(name + " value " + juce::String(lever.value(), 0));
                // Uses the call without an event, since a change event from inside this handler
                // would lead back into it.
                lever.setValueNoEvent(lever.value()); // the echo a panel would apply
            },
            Control::valueChanged);
    }

    // Lit pair ---------------------------------------------------------------------------------------------

    void buildToggle(float x)
    {
        addCaption("Lit pair", { x, 4, 130, switchCaptionHeight });
        toggle.setFrame({ x, switchControlTop + 4.0f, 120, 28 });
        toggle.setupWithImageNamed("toggle-mono", "toggle-poly");
        addSubview(toggle);
        listen(
            toggle, [this](Control::Event) { log("toggle value " + juce::String(toggle.value(), 0)); },
            Control::valueChanged);
        // Logs the end of a gesture alone; unlike the slide switch and the levers, the toggle has
        // no "touched" line.
        listen(
            toggle, [this](Control::Event) { log("toggle released"); }, Control::touchDragExit);
        addCaption("Right half: 1; left half flips",
                   { x, switchControlTop + 40.0f, 150, switchCaptionHeight });
    }

    // Stepper ----------------------------------------------------------------------------------------------

    void buildStepper(float x)
    {
        addCaption("Stepper (hold to repeat)", { x, 4, 180, switchCaptionHeight });
        auto& library = ImageLibrary::shared();
        setUpStepper(down, { x, switchControlTop + 2.0f, 36, 36 }, -1.0f,
                     library.image("stepper-minus", 2.0f), library.image("stepper-minus-pressed", 2.0f));
        tempoLabel.setFrame({ x + 42.0f, switchControlTop + 2.0f, 100, 36 });
        tempoLabel.setFont(Fonts::named("DSEG7Classic-Bold", Style::titleSize));
        tempoLabel.setTextColour(Style::ledGreen);
        tempoLabel.setBackgroundColour(juce::Colour(0xff0c0d0f));
        tempoLabel.setCornerRadius(Style::smallRadius);
        tempoLabel.setAlignment(TextAlignment::centre);
        addSubview(tempoLabel);
        setUpStepper(up, { x + 148.0f, switchControlTop + 2.0f, 36, 36 }, 1.0f,
                     library.image("stepper-plus", 2.0f), library.image("stepper-plus-pressed", 2.0f));
        // Fills the display with the starting tempo, 120, which would otherwise stay empty until
        // the first step.
        showTempo();
        addCaption("Tempo 40 to 320", { x, switchControlTop + 44.0f, 180, switchCaptionHeight });
    }

    // Sets up one end of the stepper; the two ends differ in position, pictures and the sign of
    // delta. Both are limited to 40 and 320 and refer to the same tempo.
    void setUpStepper(orvane::IncredibleButton& stepper, Rect frame, float delta, const juce::Image& face,
                      const juce::Image& pressed)
    {
        stepper.setFrame(frame);
        stepper.setBackgroundImage(face, Control::normal, {});
        stepper.setBackgroundImage(pressed, Control::highlighted, {});
        stepper.setupWithValueRef(&tempo, 40.0f, 320.0f, delta);
        addSubview(stepper);
        listen(
            stepper,
            [this, &stepper](Control::Event)
            {
                // Written before showTempo(), which reads the variable and not the stepper.
                // Storing it here also lets the other stepper's reference see the new value, so
                // minus continues from where plus stopped.
                tempo = stepper.value(); // the owner keeps the variable
                showTempo();
                log("stepper tempo " + juce::String(tempo, 0));
            },
            Control::valueChanged);
    }

    void showTempo() { tempoLabel.setText(juce::String(tempo, 0)); }

    // Meters -----------------------------------------------------------------------------------------------

    void buildMeters(float x)
    {
        addCaption("Meters (a decaying pulse)", { x, 4, 200, switchCaptionHeight });
        const float top = switchControlTop + 2.0f;

        ledColumn.setFrame({ x, top, 20, 120 });
        // Twelve cells spaced 10 apart fill the height of 120 exactly; each is 9 high, which
        // leaves a gap of 1. A change to ledCount needs a new frame size here and for the row
        // below.
        ledColumn.setupMeterWithName("meter-cell", ledCount, 10.0f, { 0, 0, 20, 9 }, true);
        addSubview(ledColumn);

        standingBar.setFrame({ x + 30.0f, top, 12, 120 });
        // The background is set twice on purpose of order: the accent colour is in place while
        // setupWithPeaks() runs, and the dark one replaces it afterwards. Setting the dark colour
        // first would let the setup see that instead. The lying bar follows the same sequence.
        standingBar.setBackgroundColour(Style::accent);
        standingBar.setupWithPeaks(Style::text, 2.0f);
        standingBar.setBackgroundColour(juce::Colour(0xff0c0d0f));
        addSubview(standingBar);

        juce::StringArray dimNames, litNames;
        for (int i = 0; i < ledCount; ++i)
        {
            // Cells 0 to 6 are green, 7 to 9 yellow, 10 orange and 11 red, so the colour warns
            // more strongly toward the loud end. Each cell gets a dim and a lit name at the same
            // index in the two lists.
            const char* colour = i < 7 ? "green" : i < 10 ? "yellow" : i < 11 ? "orange" : "red";
            dimNames.add(juce::String("meter-bar-") + colour + "-dim");
            litNames.add(juce::String("meter-bar-") + colour + "-lit");
        }
        ledRow.setFrame({ x + 60.0f, top, 264, 24 });
        // Twelve cells spaced 22 apart give the width of 264; at 18 wide they leave gaps of 4.
        ledRow.setupMeterWithNames(dimNames, litNames, ledCount, 22.0f, { 0, 0, 18, 24 });
        addSubview(ledRow);

        lyingBar.setFrame({ x + 60.0f, top + 36.0f, 264, 12 });
        lyingBar.setBackgroundColour(Style::ledGreen);
        lyingBar.setupWithPeaksandClipColor(Style::ledRed);
        lyingBar.setBackgroundColour(juce::Colour(0xff0c0d0f));
        addSubview(lyingBar);

        addCaption("Bars rise at once, fall in 0.4 s; red flash from 0.95",
                   { x + 60.0f, top + 56.0f, 284, switchCaptionHeight });
    }

    // Starts a new pulse when one is due, then sends the present level to all four meters. The
    // level comes from the time since the pulse began and not from the previous level, so late or
    // missed ticks do not distort the curve.
    void meterTick()
    {
        const double now = ToolkitClock::get().now();
        if (now >= nextPulse)
        {
            pulseStart = now;
            pulsePeak = pulsePeaks[pulseIndex++ % pulsePeaks.size()];
            // Counted from the actual time and not from the planned one, so after a delay the next
            // pulse comes a full period later and no missed pulses are made up.
            nextPulse = now + pulsePeriod;
            log("meters pulse " + juce::String(pulsePeak, 2));
        }
        // At the start of a pulse the exponent is 0 and the level equals the peak. With a peak of
        // 0.8 it is about 0.29 after 0.35 seconds.
        const auto level = static_cast<float>(pulsePeak * std::exp(-(now - pulseStart) / switchPulseDecay));
        ledColumn.setValue(level);
        ledRow.setValue(level);
        standingBar.setValue(level);
        lyingBar.setValue(level);
    }

    EventLog log;
    std::vector<std::unique_ptr<Label>> labels;

    orvane::OnOffSlideButton slide;
    Button enabled;
    orvane::OnOffButton lying;
    orvane::OnOffButton standing;
    orvane::Toggle toggle;
    // The steppers hold this variable's address, so it is declared ahead of them and outlives
    // them.
    float tempo = 120.0f;
    orvane::IncredibleButton down;
    orvane::IncredibleButton up;
    Label tempoLabel;

    orvane::ZELMeter ledColumn;
    orvane::ZELMeter ledRow;
    orvane::StretchZELMeter standingBar;
    orvane::StretchZELMeter lyingBar;
    double pulseStart = 0.0;
    // Zero makes the first pulse due at the first tick for any clock reading of zero or more.
    double nextPulse = 0.0;
    float pulsePeak = 0.0f;
    size_t pulseIndex = 0;
    // Declared after the meters and the pulse state, so it is destroyed before them and no tick
    // reaches a meter that is already gone.
    ToolkitTimer meterTimer{ [this] { meterTick(); } };

    // Last, so they go first and no control calls back into a half-destroyed section.
    std::vector<Control::TargetAttachment> attachments;
};

} // namespace

std::unique_ptr<View> makeSwitchSection(Rect area, EventLog log)
{
    return std::make_unique<SwitchSection>(area, std::move(log));
}
