/*
 * Lays out six knobs in two rows of three and shows how each kind is set up. A knob is configured
 * and given its starting value first, then handed to add(), which places it, captions it and
 * connects it to the log. From then on one callback per knob receives all its events, turns
 * touches and gestures into log lines, and writes a changed value back into the knob. The section
 * owns the knobs, their captions and their connections together, one heap entry for each.
 */
#include "tools/gallery/KnobSection.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Style.h"
#include "ui/controls/IndicatorKnob.h"
#include "ui/controls/KnobPictures.h"

#include <vector>

using namespace platform::ui;

namespace
{

// Used both to register the strip and to set up the knobs that draw from it, so the two agree on
// the number of frames.
constexpr int filmstripFrames = 49;
constexpr float knobSize = 64.0f;

/** One knob with its name under it, reporting to the log and echoing its value as the engine would. */
struct LoggedKnob
{
    // Members are destroyed in reverse order, so the target is released before the knob it is
    // attached to.
    std::unique_ptr<orvane::Knob> knob;
    Label caption;
    Control::TargetAttachment target;
};

class KnobSection : public View
{
public:
    KnobSection(juce::Rectangle<float> area, EventLog logTo) : View(area), log(std::move(logTo))
    {
        auto& library = ImageLibrary::shared();
        // Pictures and filmstrip are registered before any knob is built, because the knobs ask
        // for them by name.
        orvane::registerKnobPictures(library);
        orvane::registerKnobFilmstrip(library, "gallery", filmstripFrames);

        setBackgroundColour(Style::panel);
        setCornerRadius(Style::mediumRadius);
        heading.setText("Knobs: drag up and down, tap for the precision editor, double tap a default");
        heading.setFont(Fonts::named("HelveticaNeue", Style::bodySize));
        heading.setTextColour(Style::dimText);
        heading.setFrame({ 12, 8, area.getWidth() - 24, 20 });
        addSubview(heading);

        // The name "gallery" must match the one registered above. The value is set before add()
        // attaches the callback, so starting values are not logged.
        auto filmstrip = [](float value)
        {
            auto k = std::make_unique<orvane::Knob>();
            k->setupKnobWithName("gallery", false, filmstripFrames);
            k->setDefaultValue(0.5f);
            k->setValueNoEvent(value);
            return k;
        };
        add("cutoff", filmstrip(0.62f), 0);
        add("resonance", filmstrip(0.25f), 1);

        auto drive = std::make_unique<orvane::IndicatorKnob>();
        drive->setupKnobWithName("knob-wheel");
        drive->setDefaultValue(0.0f);
        drive->setValueNoEvent(0.4f);
        add("drive", std::move(drive), 2);

        auto wave = filmstrip(0.5f);
        wave->setSegments(5);
        // Set a second time because the first call, inside filmstrip(), came before the knob had
        // its segments.
        wave->setValueNoEvent(0.5f);
        add("wave (5 steps)", std::move(wave), 3);

        auto phase = std::make_unique<orvane::IndicatorKnob>();
        phase->setupKnobWithName("knob-wheel", false, 0.0f, 360.0f);
        phase->setIsInfinite(true);
        phase->setValueNoEvent(0.1f);
        add("phase (endless)", std::move(phase), 4);

        auto pan = std::make_unique<orvane::IndicatorKnob>();
        // The sweep is 510 - 210 = 300 degrees, and a value of 0.5 lands on 210 + 150 = 360, a
        // full turn.
        pan->setupKnobWithName("knob-dot", false, 210.0f, 510.0f, 24.0f); // the middle at the top
        pan->setDefaultValue(0.5f);
        pan->setValueNoEvent(0.5f);
        pan->setBackgroundColour(Style::raised);
        // Half the knob's size as corner radius turns the square background into a disc.
        pan->setCornerRadius(knobSize / 2.0f);
        add("pan (indicator)", std::move(pan), 5);
    }

private:
    void add(const juce::String& name, std::unique_ptr<orvane::Knob> knob, int slot)
    {
        // Three knobs a row.
        const auto column = static_cast<float>(slot % 3);
        const int rowIndex = slot / 3;
        const auto row = static_cast<float>(rowIndex);
        const auto cellWidth = bounds().getWidth() / 3.0f;
        // Slot 4 is column 1, row 1. In a section 600 wide the cells are 200 wide, so its centre
        // is at (300, 186); the knob spans 154 to 218 down and its caption starts at 222.
        const juce::Point<float> centre{ cellWidth * (column + 0.5f), 78.0f + row * 108.0f };

        auto entry = std::make_unique<LoggedKnob>();
        // Taken before the pointer is moved into the entry. The move changes the owner, not the
        // knob's address, so the reference held by the callback below stays valid.
        auto& k = *knob;
        k.setFrame(juce::Rectangle<float>(knobSize, knobSize).withCentre(centre));
        addSubview(k);
        entry->caption.setFrame(
            { centre.x - cellWidth / 2.0f, centre.y + knobSize / 2.0f + 4.0f, cellWidth, 16.0f });
        entry->caption.setText(name);
        entry->caption.setAlignment(TextAlignment::centre);
        entry->caption.setFont(Fonts::named("HelveticaNeue", Style::captionSize + 1.0f));
        entry->caption.setTextColour(Style::text);
        addSubview(entry->caption);
        entry->target = k.addTarget(
            [this, name, &k](Control&, Control::Event e)
            {
                // A touch may be reported as a gesture or as a plain control event, and both give
                // the same line. Events not named in this chain are ignored, although the callback
                // is attached to all of them.
                if (e == orvane::Knob::gestureBeginEvent || e == Control::touchDown)
                    log("knob " + name + " touched");
                else if (e == orvane::Knob::gestureEndEvent || e == Control::touchUpInside ||
                         e == Control::touchCancel)
                    log("knob " + name + " released");
                else if (e == Control::valueChanged)
                {
                    log("knob " + name + " value " + juce::String(k.value(), 2) + " (" +
                        juce::String(orvane::KUIControl::controllerValue(k.value())) + ")");
                    // What the engine's echo does on a panel: draw the knob and an open editor.
                    k.setValueNoEvent(k.value());
                }
            },
            Control::allEvents);
        entry->knob = std::move(knob);
        // The entry lives on the heap, so the caption added as a subview keeps its address when
        // the vector grows.
        knobs.push_back(std::move(entry));
    }

    EventLog log;
    Label heading;
    std::vector<std::unique_ptr<LoggedKnob>> knobs;
};

} // namespace

std::unique_ptr<View> makeKnobSection(juce::Rectangle<float> area, EventLog log)
{
    return std::make_unique<KnobSection>(area, std::move(log));
}
