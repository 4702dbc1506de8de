// A 1024 x 768 window of 300 views, most of them showing pictures from the image library (painted once,
// then cached), laid out and painted into an image once per frame, headless. Median and 99th percentile per
// frame as shares of the 16.7 ms a 60 Hz frame allows.

#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace
{

using platform::ui::ImageLibrary;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::View;

constexpr int viewCount = 300;
constexpr double budgetMicroseconds = 1.0e6 / 60.0;

/** Panels of knobs, lights and captions, as a synthesizer page has them. */
struct Page
{
    View root{ { 0, 0, 1024, 768 } };
    std::vector<std::unique_ptr<View>> views;

    Page()
    {
        root.setWindowRoot(true);
        root.setBackgroundColour(juce::Colour(0xff141518));
        auto& library = ImageLibrary::shared();
        // 12 panels of 24 views each, plus the panels themselves: 300.
        for (int p = 0; p < 12; ++p)
        {
            auto panel = std::make_unique<View>(
                juce::Rectangle<float>(8.0f + 254.0f * static_cast<float>(p % 4),
                                       8.0f + 252.0f * static_cast<float>(p / 4), 246, 244));
            panel->setBackgroundColour(juce::Colour(0xff1d1f23));
            panel->setCornerRadius(6.0f);
            for (int i = 0; i < 24; ++i)
            {
                const auto frame = juce::Rectangle<float>(6.0f + 40.0f * static_cast<float>(i % 6),
                                                          6.0f + 60.0f * static_cast<float>(i / 6), 36, 36);
                std::unique_ptr<View> view;
                if (i % 6 == 5)
                {
                    auto label = std::make_unique<Label>(frame.withHeight(14));
                    label->setText("Cutoff");
                    label->setTextColour(juce::Colours::white);
                    view = std::move(label);
                }
                else
                {
                    const auto name = i % 6 == 4
                                          ? juce::String("led-green-on")
                                          : "knob_" + juce::String(1 + (p * 24 + i) % 49).paddedLeft('0', 2);
                    view = std::make_unique<ImageView>(library.image(name, 1.0f));
                    view->setFrame(frame);
                }
                panel->addSubview(*view);
                views.push_back(std::move(view));
            }
            root.addSubview(*panel);
            views.push_back(std::move(panel));
        }
    }
};

void layoutAndPaint(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    Page page;
    juce::Image frame(juce::Image::ARGB, 1024, 768, true);
    std::vector<double> microseconds;
    int step = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        // Each frame moves one panel a little and resizes another, so layout runs and the tree is drawn
        // afresh.
        auto& moving = *page.views[static_cast<size_t>(24 + (step % 12) * 25)];
        moving.setCenter(moving.center() + juce::Point<float>(step % 2 == 0 ? 1.0f : -1.0f, 0.0f));
        juce::Graphics g(frame);
        page.root.paintEntireComponent(g, false);
        const auto end = std::chrono::steady_clock::now();
        microseconds.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        ++step;
    }
    std::sort(microseconds.begin(), microseconds.end());
    const auto at = [&](double fraction)
    { return microseconds[static_cast<size_t>(fraction * static_cast<double>(microseconds.size() - 1))]; };
    state.counters["views"] = static_cast<double>(page.views.size());
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["median_budget_%"] = 100.0 * at(0.5) / budgetMicroseconds;
    state.counters["p99_budget_%"] = 100.0 * at(0.99) / budgetMicroseconds;
}

BENCHMARK(layoutAndPaint)->Unit(benchmark::kMicrosecond)->Iterations(600);

} // namespace
