/*
 * Runs the real master output panel on an invented signal. A repeating timer works out both
 * channel levels and a load figure from the time since construction, stores them where the panel
 * reads them, and then sends the panel a meter message to act on. The panel's view is scaled as a
 * whole to fit the area.
 */
#include "tools/gallery/MasterOutputSection.h"

#include "engine/EngineMessage.h"
#include "engine/MasterAudioProcessor.h"
#include "host/MachineViewPictures.h"
#include "host/MasterOutputController.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/ToolkitTimer.h"
#include "ui/controls/ZELMeter.h"

#include <array>
#include <cmath>

namespace
{

using platform::ui::ToolkitClock;
using platform::ui::ToolkitTimer;
using platform::ui::View;

constexpr double tickRate = 33.0;   // the master's meter ticks a second
constexpr double beatPeriod = 0.5;  // seconds between pulses
constexpr double pulseDecay = 0.18; // seconds for a pulse to fall to 1/e
constexpr double rightDelay = 0.06; // the right channel's pulse comes a little later
constexpr std::array<float, 4> beatPeaks{ 0.35f, 0.12f, 0.22f, 0.12f }; // RMS, so well below 1

class MasterOutputSection final : public View
{
public:
    MasterOutputSection(juce::Rectangle<float> area, EventLog eventLog)
        : View(area), log(std::move(eventLog)), panel(1024)
    {
        orvane::registerMachineViewPictures(platform::ui::ImageLibrary::shared());
        panel.setSessionNameSource([] { return juce::String("Gallery session"); });
        panel.setProcessorLoadSource([this] { return load; });
        auto& machine = panel.view();
        addSubview(machine);
        // The smaller ratio keeps the proportions: a view of 1000 by 400 in an area of 500 by 300
        // gets min(0.5, 0.75) = 0.5.
        const auto scale = juce::jmin(area.getWidth() / machine.bounds().getWidth(),
                                      area.getHeight() / machine.bounds().getHeight());
        machine.setCenter(bounds().getCentre());
        machine.setTransform(juce::AffineTransform::scale(scale));
        // Taken just before the timer starts, so that the first tick sees a time close to zero.
        start = ToolkitClock::get().now();
        timer.start(1.0 / tickRate, true);
    }

private:
    float pulse(double t) const
    {
        // The right channel asks for times below zero during its first 0.06 seconds. Without this
        // test the exponent would turn positive, giving about 0.49 at -0.06, above the peak of
        // 0.35.
        if (t < 0.0)
            return 0.0f;
        // At t = 0.6 this is beat 1, 0.1 seconds old, so the level is 0.12 * exp(-0.1 / 0.18),
        // about 0.07. The four peaks repeat every 2 seconds.
        const auto beat = static_cast<size_t>(t / beatPeriod);
        const auto since = t - static_cast<double>(beat) * beatPeriod;
        return beatPeaks[beat % beatPeaks.size()] * static_cast<float>(std::exp(-since / pulseDecay));
    }

    void tick()
    {
        const auto t = ToolkitClock::get().now() - start;
        auto& master = panel.masterProcessor();
        // Levels and load are written before the message goes out, so the panel's response to it
        // finds this tick's values.
        master.rmsLeft = pulse(t);
        master.rmsRight = pulse(t - rightDelay);
        // Swings between 0.15 and 0.45, once in about 9 seconds.
        load = 0.3f + 0.15f * static_cast<float>(std::sin(t * 0.7));
        juce::MidiBuffer messages;
        messages.addEvent(orvane::EngineMessage::meterReady(), 0);
        panel.handleMessages(messages);
        // 33 * 4 = 132 ticks, so one line about every four seconds.
        if (++ticks % static_cast<int>(tickRate * 4) == 0)
            log("master meters " + juce::String(panel.outputLeftMeter().value(), 2) + " / " +
                juce::String(panel.outputRightMeter().value(), 2) + ", load " +
                juce::String(panel.resourceMeter().value(), 2));
    }

    EventLog log;
    orvane::MasterOutputController panel;
    float load = 0.0f;
    double start = 0.0;
    int ticks = 0;
    // The last member, so it is destroyed first and cannot tick into a panel that is already gone.
    ToolkitTimer timer{ [this] { tick(); } };
};

} // namespace

std::unique_ptr<View> makeMasterOutputSection(juce::Rectangle<float> area, EventLog log)
{
    return std::make_unique<MasterOutputSection>(area, std::move(log));
}
