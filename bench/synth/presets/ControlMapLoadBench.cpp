/*
 * Times how long vrtxControlMap takes to load an XML control map as the number of entries grows,
 * with the entries either gathered under one controller or spread one to a controller. The map is
 * written to a temporary file before timing starts, and each timed pass loads it into a newly
 * built map object.
 */
#include "synth/presets/vrtxControlMap.h"

#include <benchmark/benchmark.h>

namespace
{

/** A control-map file of n entries, all on one controller (shape 0) or each on a controller of its own
    (shape 1). */
juce::File writeMap(int entries, int shape)
{
    juce::String text;
    text.preallocateBytes(static_cast<size_t>(entries) * 64 + 256);
    text << "<map name=\"Bench\" id=\"1\"><map name=\"map\">";
    if (shape == 0)
        text << "<control type=\"cc\" id=\"7\">";
    for (int i = 0; i < entries; ++i)
    {
        if (shape == 1)
            text << "<control type=\"nrpn\" id=\"" << i << "\">";
        text << "<entry param=\"" << i << "\" min=\"0.25\" max=\"0.75\"/>";
        if (shape == 1)
            text << "</control>";
    }
    if (shape == 0)
        text << "</control>";
    text << "</map></map>";
    // createTempFile only picks an unused name; replaceWithText creates the file, so the caller
    // has to delete it.
    auto file = juce::File::createTempFile(".xml");
    file.replaceWithText(text);
    return file;
}

void BM_ControlMapLoad(benchmark::State& state)
{
    const auto file = writeMap(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
    {
        vrtx::vrtxControlMap map;
        benchmark::DoNotOptimize(map.loadFromXml(file));
    }
    state.SetComplexityN(state.range(0));
    file.deleteFile();
}

BENCHMARK(BM_ControlMapLoad)
    ->ArgsProduct({ { 5000, 20000, 100000 }, { 0, 1 } })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
