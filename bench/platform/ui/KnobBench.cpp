// Knobs on a 1024 x 768 window, headless: a frame of 40 knobs that all moved (values echoed, filmstrip frames
// and wheel turns changed, the window painted), and a drag of 100 moves on one knob through the touch
// dispatcher with the panel's echo and a repaint of the knob each move. Median and 99th percentile per frame
// or move, as shares of the 16.7 ms a 60 Hz frame allows.

#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/View.h"
#include "ui/controls/IndicatorKnob.h"
#include "ui/controls/KnobPictures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace
{

using platform::ui::Control;
using platform::ui::View;

constexpr int knobCount = 40;
constexpr int dragMoves = 100;
constexpr int filmstripFrames = 49;
constexpr double budgetMicroseconds = 1.0e6 / 60.0;

/** A page of knobs as a synthesizer panel has them: filmstrip knobs and wheels, each echoing its value. */
struct KnobPage
{
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    View root{ { 0, 0, 1024, 768 } };
    platform::ui::TouchDispatcher dispatcher{ root };
    std::vector<std::unique_ptr<orvane::Knob>> knobs;
    std::vector<Control::TargetAttachment> echoes;

    KnobPage()
    {
        root.setWindowRoot(true);
        root.setBackgroundColour(juce::Colour(0xff141518));
        auto& library = platform::ui::ImageLibrary::shared();
        orvane::registerKnobPictures(library);
        orvane::registerKnobFilmstrip(library, "bench", filmstripFrames);
        for (int i = 0; i < knobCount; ++i)
        {
            const juce::Rectangle<float> frame(20.0f + 120.0f * static_cast<float>(i % 8),
                                               30.0f + 140.0f * static_cast<float>(i / 8), 64, 64);
            std::unique_ptr<orvane::Knob> knob;
            if (i % 2 == 0)
            {
                knob = std::make_unique<orvane::Knob>(frame);
                knob->setupKnobWithName("bench", false, filmstripFrames);
            }
            else
            {
                auto wheel = std::make_unique<orvane::IndicatorKnob>(frame);
                wheel->setupKnobWithName("knob-wheel");
                knob = std::move(wheel);
            }
            auto& k = *knob;
            echoes.push_back(k.addTarget([&k](Control&, Control::Event) { k.setValueNoEvent(k.value()); },
                                         Control::valueChanged));
            root.addSubview(k);
            knobs.push_back(std::move(knob));
        }
    }
};

struct Figures
{
    std::vector<double> microseconds;

    void report(benchmark::State& state)
    {
        std::sort(microseconds.begin(), microseconds.end());
        const auto at = [&](double fraction) {
            return microseconds[static_cast<size_t>(fraction * static_cast<double>(microseconds.size() - 1))];
        };
        state.counters["median_us"] = at(0.5);
        state.counters["p99_us"] = at(0.99);
        state.counters["median_budget_%"] = 100.0 * at(0.5) / budgetMicroseconds;
        state.counters["p99_budget_%"] = 100.0 * at(0.99) / budgetMicroseconds;
    }
};

void paintFortyKnobs(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    KnobPage page;
    juce::Image frame(juce::Image::ARGB, 1024, 768, true);
    Figures figures;
    int step = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        // Every knob gets a new value from the engine, as when a preset loads.
        for (size_t i = 0; i < page.knobs.size(); ++i)
            page.knobs[i]->setValueNoEvent(static_cast<float>((step * 7 + static_cast<int>(i) * 13) % 128) /
                                           127.0f);
        juce::Graphics g(frame);
        page.root.paintEntireComponent(g, false);
        figures.microseconds.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        ++step;
    }
    state.counters["knobs"] = knobCount;
    figures.report(state);
}

void dragAKnob(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    KnobPage page;
    auto& knob = *page.knobs.front();
    juce::Image picture(juce::Image::ARGB, 64, 64, true);
    Figures figures;
    const auto landing = knob.center();
    for (auto _ : state)
    {
        knob.setValueNoEvent(0.0f);
        page.dispatcher.fingerDown(0, landing);
        for (int move = 1; move <= dragMoves; ++move)
        {
            const auto start = std::chrono::steady_clock::now();
            page.clock.advance(1.0 / 60.0);
            page.dispatcher.fingerMove(0, landing.translated(0.0f, -2.0f * static_cast<float>(move)));
            juce::Graphics g(picture);
            knob.paintEntireComponent(g, false);
            figures.microseconds.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
        page.dispatcher.fingerUp(0, landing.translated(0.0f, -2.0f * dragMoves));
        page.clock.advance(1.0);
    }
    state.counters["moves"] = dragMoves;
    figures.report(state);
}

BENCHMARK(paintFortyKnobs)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(dragAKnob)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
