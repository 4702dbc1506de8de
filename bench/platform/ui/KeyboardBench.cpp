// The synthesizer's on-screen keyboard (73 keys over four background strips, in a 984-point container) laid
// out and painted into an image once per frame, headless: at rest, and with a ten-note chord lit and a finger
// sliding; and a whole panel of the keyboard under 40 filmstrip knobs taking new values. Median and 99th
// percentile per frame as shares of the 16.7 ms a 60 Hz frame allows.

#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "ui/controls/KeyboardPictures.h"
#include "ui/controls/Knob.h"
#include "ui/controls/KnobPictures.h"
#include "ui/controls/PianoKeyboard.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <vector>

namespace
{

using orvane::PianoKeyboard;
using platform::ui::ImageLibrary;
using platform::ui::ImageView;
using platform::ui::View;

constexpr double budgetMicroseconds = 1.0e6 / 60.0;

struct Stage
{
    View root{ { 0, 0, 1024, 768 } };
    View container{ { 20, 530, 984, 130 } };
    PianoKeyboard keyboard{ { 0, 0, 43 * 56, 130 } };

    Stage()
    {
        root.setWindowRoot(true);
        root.setBackgroundColour(juce::Colour(0xff141518));
        root.addSubview(container);
        container.addSubview(keyboard);
        auto& library = ImageLibrary::shared();
        orvane::registerKeyboardPictures(library);
        std::vector<std::unique_ptr<View>> strips;
        for (int i = 0; i < 4; ++i)
        {
            const auto size = orvane::KeyboardPictures::whiteStripSize.toFloat();
            auto strip = std::make_unique<ImageView>(juce::Rectangle<float>(0, 0, size.x, size.y));
            strip->setImage(library.image("WhiteKeysAll", PianoKeyboard::pictureScale));
            strips.push_back(std::move(strip));
        }
        keyboard.setupWithWhiteKeyImageName("WhiteKeyOn", "", "BlackKeyOn", "BlackKeyOff", std::move(strips),
                                            55, 24, 73, 0, -10);
        keyboard.setCurrentOctave(2, false);
    }
};

/** The keyboard under five rows of eight knobs, as the synthesizer's main page has them. */
struct Panel : Stage
{
    std::vector<std::unique_ptr<orvane::Knob>> knobs;

    Panel()
    {
        auto& library = ImageLibrary::shared();
        orvane::registerKnobPictures(library);
        orvane::registerKnobFilmstrip(library, "panel", 49);
        for (int i = 0; i < 40; ++i)
        {
            auto knob = std::make_unique<orvane::Knob>(
                juce::Rectangle<float>(40.0f + 120.0f * static_cast<float>(i % 8),
                                       20.0f + 100.0f * static_cast<float>(i / 8), 64, 64));
            knob->setupKnobWithName("panel", false, 49);
            root.addSubview(*knob);
            knobs.push_back(std::move(knob));
        }
    }
};

void keyboardAndFortyKnobs(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    Panel panel;
    panel.keyboard.handleNoteOn(60);
    juce::Image frame(juce::Image::ARGB, 1024, 768, true);
    std::vector<double> microseconds;
    int step = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        // Every knob takes a new value from the engine and one note moves, as when a preset loads under play.
        for (size_t i = 0; i < panel.knobs.size(); ++i)
            panel.knobs[i]->setValueNoEvent(static_cast<float>((step * 7 + static_cast<int>(i) * 13) % 128) /
                                            127.0f);
        panel.keyboard.handleNoteOff(60 + step % 12);
        panel.keyboard.handleNoteOn(60 + (step + 1) % 12);
        juce::Graphics g(frame);
        panel.root.paintEntireComponent(g, false);
        microseconds.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        ++step;
    }
    std::sort(microseconds.begin(), microseconds.end());
    const auto at = [&](double fraction)
    { return microseconds[static_cast<size_t>(fraction * static_cast<double>(microseconds.size() - 1))]; };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["median_budget_%"] = 100.0 * at(0.5) / budgetMicroseconds;
    state.counters["p99_budget_%"] = 100.0 * at(0.99) / budgetMicroseconds;
}

void paintFrames(benchmark::State& state, bool keysDown)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    Stage stage;
    // A ten-finger chord across the visible octaves, black keys among them.
    const std::array<int, 10> chord{ 48, 52, 55, 58, 61, 64, 67, 70, 72, 76 };
    if (keysDown)
        for (int note : chord)
            stage.keyboard.handleNoteOn(note);

    juce::Image frame(juce::Image::ARGB, 1024, 768, true);
    std::vector<double> microseconds;
    int step = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        // With keys down one more note moves each frame, as under a sliding finger; at rest the keyboard
        // still repaints whole, as after a scroll.
        if (keysDown)
        {
            stage.keyboard.handleNoteOff(60 + step % 12);
            stage.keyboard.handleNoteOn(60 + (step + 1) % 12);
        }
        juce::Graphics g(frame);
        stage.root.paintEntireComponent(g, false);
        const auto end = std::chrono::steady_clock::now();
        microseconds.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        ++step;
    }
    std::sort(microseconds.begin(), microseconds.end());
    const auto at = [&](double fraction)
    { return microseconds[static_cast<size_t>(fraction * static_cast<double>(microseconds.size() - 1))]; };
    state.counters["keys"] = static_cast<double>(stage.keyboard.keys().size());
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["median_budget_%"] = 100.0 * at(0.5) / budgetMicroseconds;
    state.counters["p99_budget_%"] = 100.0 * at(0.99) / budgetMicroseconds;
}

void keyboardAtRest(benchmark::State& state)
{
    paintFrames(state, false);
}

void keyboardWithKeysDown(benchmark::State& state)
{
    paintFrames(state, true);
}

BENCHMARK(keyboardAtRest)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK(keyboardWithKeysDown)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK(keyboardAndFortyKnobs)->Unit(benchmark::kMicrosecond)->Iterations(300);

} // namespace
