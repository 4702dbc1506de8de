// A 1,000-row table scrolled by 10,000 points, one frame's step at a time (1,000 points per second at
// 60 Hz), headless: each frame moves the content offset (cells leave, are reused and filled) and, in the
// second benchmark, draws the window into an image. Median and 99th percentile per frame as shares of the
// 16.7 ms a 60 Hz frame allows.

#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{

using platform::ui::IndexPath;
using platform::ui::TableView;
using platform::ui::TableViewCell;

constexpr int rowCount = 1000;
constexpr float scrollDistance = 10000.0f;
constexpr double frameRate = 60.0;
constexpr float pointsPerFrame = static_cast<float>(1000.0 / frameRate);
constexpr double budgetMicroseconds = 1.0e6 / frameRate;

struct Rows final : TableView::DataSource
{
    int numberOfRows(TableView&, int) override { return rowCount; }
    TableViewCell& cellForRow(TableView& table, IndexPath path) override
    {
        auto& cell = table.dequeueReusableCell("Row");
        cell.textLabel().setText("Preset " + juce::String(path.row));
        cell.detailTextLabel().setText("Bank " + juce::String(path.row / 128));
        cell.setAccessory(path.row % 7 == 0 ? TableViewCell::Accessory::checkmark
                                            : TableViewCell::Accessory::disclosureIndicator);
        return cell;
    }
};

void scrollTable(benchmark::State& state, bool draw)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::View root{ { 0, 0, 1024, 768 } };
    root.setWindowRoot(true);
    TableView table{ { 312, 0, 400, 768 } };
    root.addSubview(table);
    Rows rows;
    table.registerCell("Row", [](const juce::String& id)
                       { return std::make_unique<TableViewCell>(id, TableViewCell::CellStyle::subtitle); });
    table.setDataSource(&rows);

    juce::Image frame(juce::Image::ARGB, 1024, 768, true);
    std::vector<double> microseconds;
    microseconds.reserve(static_cast<size_t>(scrollDistance / pointsPerFrame) + 1);
    const auto maximum = table.maximumContentOffset().y;
    float direction = 1.0f;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        // Back and forth within the content until the whole distance is done.
        auto y = table.contentOffset().y + direction * pointsPerFrame;
        if (y > maximum || y < 0.0f)
        {
            direction = -direction;
            y = juce::jlimit(0.0f, maximum, y);
        }
        table.setContentOffset({ 0, y });
        if (draw)
        {
            juce::Graphics g(frame);
            root.paintEntireComponent(g, false);
        }
        const auto end = std::chrono::steady_clock::now();
        microseconds.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }

    std::sort(microseconds.begin(), microseconds.end());
    const auto at = [&](double fraction)
    { return microseconds[static_cast<size_t>(fraction * static_cast<double>(microseconds.size() - 1))]; };
    state.counters["cells"] = table.cellCount();
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["median_budget_%"] = 100.0 * at(0.5) / budgetMicroseconds;
    state.counters["p99_budget_%"] = 100.0 * at(0.99) / budgetMicroseconds;
}

void scrollOnly(benchmark::State& state)
{
    scrollTable(state, false);
}

void scrollAndDraw(benchmark::State& state)
{
    scrollTable(state, true);
}

constexpr auto frames = static_cast<benchmark::IterationCount>(scrollDistance / pointsPerFrame);
BENCHMARK(scrollOnly)->Unit(benchmark::kMicrosecond)->Iterations(frames);
BENCHMARK(scrollAndDraw)->Unit(benchmark::kMicrosecond)->Iterations(frames);

} // namespace
