// The first chord after a preset is loaded against the same chord struck again: a listener hears a preset
// by its first chord, so it must not stand out from the ones that follow.

#include "tools/references/ReferenceRenders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vrtx
{
namespace
{

namespace fs = std::filesystem;

fs::path sourceRoot()
{
    if (const char* fromTestRun = std::getenv("IVS_SOURCE_DIR"))
        return fromTestRun;
    return fs::path(__FILE__).parent_path().parent_path().parent_path();
}

constexpr int kRate = reference::kSampleRate;
constexpr int kBlock = reference::kHostBlock;
constexpr int kChord[] = { 48, 55, 60, 64 };
constexpr int kVelocity = 100;
constexpr int kStrikes = 3;
/** A chord every 1.5 s, held 0.75 s; its level is read over its first 0.4 s. */
constexpr int kPeriod = kRate * 3 / 2;
constexpr int kHold = kRate * 3 / 4;
constexpr int kWindow = kRate * 2 / 5;
constexpr int kFirstStrike = 882;

struct ChordLevels
{
    std::vector<double> db;
    /** The output had gone quiet (below -70 dBFS) before each repeat. */
    bool silentBefore = true;
};

double levelDb(const std::vector<float>& left, const std::vector<float>& right, int from, int count)
{
    double sum = 0.0;
    for (int i = from; i < from + count; ++i)
        sum += double(left[std::size_t(i)]) * left[std::size_t(i)] +
               double(right[std::size_t(i)]) * right[std::size_t(i)];
    const double rms = std::sqrt(sum / (2.0 * count));
    return rms > 0.0 ? 20.0 * std::log10(rms) : -300.0;
}

ChordLevels strikeChords(VorthelV& instrument)
{
    const int total = kFirstStrike + kStrikes * kPeriod;
    std::vector<float> left(std::size_t(total), 0.0f), right(std::size_t(total), 0.0f);
    std::vector<float> blockLeft(kBlock), blockRight(kBlock);
    float* outputs[reference::kChannels] = { blockLeft.data(), blockRight.data() };

    struct Event
    {
        int frame;
        bool on;
        int note;
    };
    std::vector<Event> events;
    for (int strike = 0; strike < kStrikes; ++strike)
    {
        const int on = kFirstStrike + strike * kPeriod;
        for (int note : kChord)
            events.push_back({ on, true, note });
        for (int note : kChord)
            events.push_back({ on + kHold, false, note });
    }

    std::size_t next = 0;
    for (int position = 0; position < total; position += kBlock)
    {
        const int frames = std::min(kBlock, total - position);
        std::vector<platform::MidiEvent> midi;
        for (; next < events.size() && events[next].frame < position + frames; ++next)
        {
            platform::MidiEvent event;
            event.header.deltaFrames = events[next].frame - position;
            event.midiData[0] = events[next].on ? 0x90 : 0x80;
            event.midiData[1] = std::uint8_t(events[next].note);
            event.midiData[2] = std::uint8_t(events[next].on ? kVelocity : 0);
            midi.push_back(event);
        }
        if (!midi.empty())
        {
            std::vector<platform::Event*> pointers;
            for (platform::MidiEvent& event : midi)
                pointers.push_back(&event.header);
            platform::EventList list;
            list.count = int32_t(pointers.size());
            list.events = pointers.data();
            instrument.processEvents(&list);
        }
        instrument.processReplacing(nullptr, outputs, frames);
        std::copy_n(blockLeft.begin(), frames, left.begin() + position);
        std::copy_n(blockRight.begin(), frames, right.begin() + position);
    }

    ChordLevels levels;
    for (int strike = 0; strike < kStrikes; ++strike)
    {
        const int on = kFirstStrike + strike * kPeriod;
        levels.db.push_back(levelDb(left, right, on, kWindow));
        if (strike > 0 && levelDb(left, right, on - kRate / 20, kRate / 20) > -70.0)
            levels.silentBefore = false;
    }
    return levels;
}

/** The first chord against the mean of the repeats, in dB. */
double firstChordExcess(const ChordLevels& levels)
{
    double repeats = 0.0;
    for (std::size_t i = 1; i < levels.db.size(); ++i)
        repeats += levels.db[i];
    return levels.db[0] - repeats / double(levels.db.size() - 1);
}

// Every wave oscillator starts at phase 0 when the instrument is made and runs free from then on, so the
// first chord sounds its oscillators in phase and a repeat at whatever phases they reached: the worst
// factory presets (the wave keys) start up to some 4.6 dB above their repeats, whose own levels spread by
// as much. The bound keeps anything else (a ramp from defaults after a load, a stale state) from adding to
// that.
constexpr double kMostFirstChordExcessDb = 6.0;

TEST(FirstChordTest, TheFirstChordAfterALoadStaysNearItsRepeats)
{
    reference::FactoryStore store(sourceRoot());
    std::string loadError;
    ASSERT_NE(store.instrumentPlaying(reference::sounds()[3], loadError), nullptr) << loadError;
    // The worst of the wave keys, a pad, a bass, a brass stab and a lead.
    const char* const names[] = { "GrandChorus", "ReedChorus", "VelvetHalo",
                                  "RubberDrive", "BrightStab", "AcidSpike" };
    const std::vector<reference::Sound> presets = store.allPresets();
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        const auto found =
            std::find_if(presets.begin(), presets.end(),
                         [name](const reference::Sound& s) { return std::strcmp(s.preset, name) == 0; });
        ASSERT_NE(found, presets.end());
        std::string error;
        auto instrument = store.instrumentPlaying(*found, error);
        ASSERT_NE(instrument, nullptr) << error;
        const ChordLevels levels = strikeChords(*instrument);
        const double excess = firstChordExcess(levels);
        std::printf("%-12s first %7.2f dB, repeats %7.2f %7.2f dB, first above repeats %+.2f dB\n", name,
                    levels.db[0], levels.db[1], levels.db[2], excess);
        EXPECT_GT(levels.db[0], -60.0) << "the first chord sounds";
        EXPECT_LE(std::fabs(excess), kMostFirstChordExcessDb);
    }
}

// The whole factory library, on demand (--gtest_also_run_disabled_tests): one line per preset and a count.
TEST(FirstChordTest, DISABLED_EveryFactoryPreset)
{
    reference::FactoryStore store(sourceRoot());
    std::string loadError;
    ASSERT_NE(store.instrumentPlaying(reference::sounds()[3], loadError), nullptr) << loadError;
    const std::vector<reference::Sound> presets = store.allPresets();
    int louder1 = 0, louder3 = 0, silentLouder = 0;
    double worst = -100.0;
    std::string worstName;
    for (const reference::Sound& sound : presets)
    {
        std::string error;
        auto instrument = store.instrumentPlaying(sound, error);
        ASSERT_NE(instrument, nullptr) << error;
        const ChordLevels levels = strikeChords(*instrument);
        const double excess = firstChordExcess(levels);
        std::printf("%-12s %-10s %-24s first %7.2f repeats %7.2f %7.2f excess %+6.2f%s\n", sound.bank,
                    sound.subBank, sound.preset, levels.db[0], levels.db[1], levels.db[2], excess,
                    levels.silentBefore ? " silent-before" : "");
        louder1 += excess >= 1.0 ? 1 : 0;
        louder3 += excess >= 3.0 ? 1 : 0;
        silentLouder += excess >= 1.0 && levels.silentBefore ? 1 : 0;
        if (excess > worst)
        {
            worst = excess;
            worstName = sound.preset;
        }
        EXPECT_LE(std::fabs(excess), kMostFirstChordExcessDb) << sound.preset;
    }
    std::printf("%zu presets: %d louder by >= 1 dB (%d silent before), %d by >= 3 dB, worst %+.2f %s\n",
                presets.size(), louder1, silentLouder, louder3, worst, worstName.c_str());
}

} // namespace
} // namespace vrtx
