/*
 * Builds the gallery section that shows a fader, two bars and two rub wheels, each with its name
 * and current number beneath it. The constructor places each control, gives it a starting value
 * and then passes it to wire(), which creates the readout and subscribes to the control's events.
 * From then on an event runs through that one handler, which writes to the log and, for a value
 * change, refreshes the number and sets the value back on the control.
 */
#include "tools/gallery/FaderSection.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "ui/controls/CenteringRubControl.h"
#include "ui/controls/FaderPictures.h"
#include "ui/controls/RubControl.h"
#include "ui/controls/kBarSlider.h"
#include "ui/controls/kSlider.h"

using namespace platform::ui;
using orvane::FaderPictures;
using orvane::KUIControl;

namespace
{

constexpr float top = 24.0f;
constexpr float faderHeight = 200.0f;
// Centres the shorter wheels on the faders: 24 + (200 - 150) / 2 = 49.
constexpr float wheelTop = 49.0f;
constexpr float wheelWidth = 40.0f;
constexpr float wheelHeight = 150.0f;

// Names the touch events for the log. Value changes don't come through here, as the handler in
// wire() deals with them first; an event without a case is shown by its number.
juce::String describe(Control::Event event)
{
    switch (event)
    {
    case Control::touchDown:
        return "touch down";
    case Control::touchDragEnter:
        return "gesture begins";
    case Control::touchDragExit:
        return "gesture ends";
    case Control::touchUpInside:
        return "touch up";
    case Control::touchCancel:
        return "touch cancelled";
    default:
        return "event " + juce::String(static_cast<int>(event));
    }
}

class FaderSection : public View
{
public:
    FaderSection(juce::Rectangle<float> area, EventLog logTo) : View(area), log(std::move(logTo))
    {
        // The image library is shared, so the pictures are registered only if the thumb isn't
        // there yet. This has to come before the track, thumb and ribs are requested below.
        auto& library = ImageLibrary::shared();
        if (!library.contains(FaderPictures::thumb))
            orvane::registerFaderPictures(library);

        title.setText("Faders and wheels");
        title.setFont(Fonts::named("HelveticaNeue-Bold", Style::labelSize));
        title.setTextColour(Style::dimText);
        addSubview(title);

        // The fader over its painted track.
        const juce::Rectangle<float> faderFrame(24.0f, top, 44.0f, faderHeight);
        track.setFrame(faderFrame);
        track.setImage(library.image(FaderPictures::track, 2.0f));
        // The track shares the fader's frame and is only a picture, so it must not take touches
        // meant for the fader.
        track.setUserInteractionEnabled(false);
        addSubview(track);
        fader.setFrame(faderFrame);
        fader.setThumbImage(FaderPictures::thumb, FaderPictures::thumbShadowHeight);
        fader.setValueNoEvent(89.0f / 127.0f);
        addSubview(fader);
        // Wired after the starting value is set, because wire() fills the readout from the
        // control's current value. The setup helpers below keep the same order.
        wire(fader, "fader", faderFrame);

        setUpBar(bar, { 104.0f, top, 30.0f, faderHeight }, orvane::kBarSlider::Growth::up, "bar", 0.5f);
        setUpBar(splitBar, { 170.0f, top, 30.0f, faderHeight }, orvane::kBarSlider::Growth::split,
                 "split bar", 0.7f);

        setUpWheel(modWheel, modRibs, { 254.0f, wheelTop, wheelWidth, wheelHeight }, "mod wheel", 0.0f);
        setUpWheel(pitchWheel, pitchRibs, { 334.0f, wheelTop, wheelWidth, wheelHeight }, "pitch wheel", 0.5f);

        // Frames are in the section's own coordinates: 400 + 84 ends exactly at the 484 width the
        // page gives this section.
        hint.setFrame({ 400.0f, top, 84.0f, faderHeight });
        hint.setText(
            "Drag the fader, or tap its cap for fine moves. Rub the wheels; the right one springs back.");
        hint.setNumberOfLines(0);
        hint.setFont(Fonts::named("Helvetica", Style::captionSize));
        hint.setTextColour(Style::dimText);
        addSubview(hint);
    }

private:
    // The two labels under a control. Each pair is allocated on its own so that its address stays
    // fixed while the list of readouts grows.
    struct Readout
    {
        Label name;
        Label number;
    };

    void setUpBar(orvane::kBarSlider& slider, juce::Rectangle<float> frame, orvane::kBarSlider::Growth growth,
                  const juce::String& name, float initialValue)
    {
        slider.setFrame(frame);
        slider.setBackgroundColour(Style::panel);
        slider.setBorderColour(Style::border);
        slider.setBorderWidth(Style::borderWidth);
        slider.setCornerRadius(Style::smallRadius);
        auto barView = std::make_unique<View>();
        barView->setBackgroundColour(Style::accent.withAlpha(0.8f));
        // Ownership of the bar view passes to the slider, so barView is empty after this.
        slider.setupBarSlider(std::move(barView));
        slider.setGrowth(growth);
        slider.setValueNoEvent(initialValue);
        addSubview(slider);
        wire(slider, name, frame);
    }

    void setUpWheel(orvane::RubControl& wheel, ImageView& ribs, juce::Rectangle<float> frame,
                    const juce::String& name, float initialValue)
    {
        ribs.setFrame(frame);
        // The ribs lie in the same frame as the wheel and are added before it; touches are left to
        // the wheel.
        ribs.setUserInteractionEnabled(false);
        addSubview(ribs);
        wheel.setFrame(frame);
        addSubview(wheel);
        // The owner draws the wheel: the ribs roll with the value, and the wheel's own drawing moves its
        // pointer.
        wheel.setUpdateVisuals(
            [&ribs](KUIControl& control)
            {
                // The picture is chosen from the value at each update, so the ribs follow the
                // wheel without any state of their own.
                ribs.setImage(
                    ImageLibrary::shared().image(FaderPictures::wheelRibsName(control.value()), 2.0f));
                control.updateVisuals(control);
            });
        wheel.setPointerImageNamed(FaderPictures::wheelPointer);
        wheel.setValueNoEvent(initialValue);
        wire(wheel, name, frame);
    }

    /** Logs the control's events and values, shows its number under it and applies each value back. */
    void wire(KUIControl& control, const juce::String& name, juce::Rectangle<float> frame)
    {
        auto readout = std::make_unique<Readout>();
        // Placed from the fader's height and not from the frame's bottom, so the names line up at
        // y = 226 and the numbers at y = 238, even for wheels that end at y = 199. Subtracting
        // half of the 72 width centres the label on the control.
        readout->name.setFrame({ frame.getCentreX() - 36.0f, top + faderHeight + 2.0f, 72.0f, 12.0f });
        readout->number.setFrame({ frame.getCentreX() - 36.0f, top + faderHeight + 14.0f, 72.0f, 12.0f });
        for (auto* label : { &readout->name, &readout->number })
        {
            label->setAlignment(TextAlignment::centre);
            label->setFont(Fonts::named("Helvetica", Style::captionSize));
            addSubview(*label);
        }
        readout->name.setText(name);
        readout->name.setTextColour(Style::dimText);
        readout->number.setTextColour(Style::text);
        // The handler below keeps this plain pointer. It stays valid after the move into readouts,
        // since moving a unique_ptr leaves the object where it is.
        auto* number = &readout->number;
        number->setText(juce::String(KUIControl::controllerValue(control.value())));
        readouts.push_back(std::move(readout));

        attachments.push_back(control.addTarget(
            [this, name, number](Control& sender, Control::Event event)
            {
                // The cast holds because this handler is only ever added to the KUIControl passed
                // to wire().
                auto& value = static_cast<KUIControl&>(sender);
                // Touch and gesture events are logged by name and leave the number alone.
                if (event != Control::valueChanged)
                {
                    log(name + " " + describe(event));
                    return;
                }
                const int controller = KUIControl::controllerValue(value.value());
                log(name + " value " + juce::String(value.value(), 2) + " (" + juce::String(controller) +
                    ")");
                number->setText(juce::String(controller));
                // What the engine's echo does on a panel.
                value.setValueNoEvent(value.value());
            },
            Control::allEvents));
    }

    EventLog log;
    Label title{ { 0.0f, 0.0f, 300.0f, 18.0f } };
    ImageView track;
    orvane::kSlider fader;
    orvane::kBarSlider bar;
    orvane::kBarSlider splitBar;
    // Each ribs view is declared before its wheel and so destroyed after it, which keeps the
    // reference held by the wheel's drawing callback valid for the wheel's whole life.
    ImageView modRibs;
    orvane::RubControl modWheel;
    ImageView pitchRibs;
    orvane::CenteringRubControl pitchWheel;
    Label hint;
    std::vector<std::unique_ptr<Readout>> readouts;
    // Declared last, so destroyed first, while the controls and the labels that the handlers point
    // to still exist. Keep it below them.
    std::vector<Control::TargetAttachment> attachments;
};

} // namespace

// Returns the section as a plain View, so callers don't depend on the class, which is private to
// this source.
std::unique_ptr<View> makeFaderSection(juce::Rectangle<float> area, EventLog log)
{
    return std::make_unique<FaderSection>(area, std::move(log));
}
