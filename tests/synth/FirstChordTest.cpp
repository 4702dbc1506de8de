// The first chord after a preset is loaded against the same chord struck again, over the whole factory
// library: a listener hears a preset by its first chord, so it must neither stand out from the ones that
// follow nor go over full scale.

#include "tools/factorybanks/FactoryLibrary.h"
#include "tools/references/ReferenceRenders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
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
/** The first chord and its repeats. Free-running oscillators and LFOs meet at other phases on every chord,
    so one repeat may lie a few dB from the next (5 dB on some sounds): the first chord is held against
    what its repeats span on every sound, and against the mean power of the first few on the sounds below
    whose waves once started lined up. */
constexpr int kStrikes = 8;
constexpr int kMeanRepeats = 4;
/** Peaks spread further than levels from chord to chord: a struck bell is struck this often to meet its
    louder phases. */
constexpr int kPeakStrikes = 16;
constexpr int kFirstStrike = 882;
/** A chord is held 0.75 s and its level read over its first 0.4 s. */
constexpr int kHold = kRate * 3 / 4;
constexpr int kWindow = kRate * 2 / 5;
/** After its release a chord is followed by the next once the output has stayed below -70 dBFS for 50 ms,
    so that no repeat is read over the echoes of the chord before; a tail that never ends waits 10 s. */
constexpr double kQuietDb = -70.0;
constexpr int kQuietRun = kRate / 20;
constexpr int kLongestTail = kRate * 10;

constexpr double kMostFirstChordExcessDb = 1.0;
/** Full scale less a margin for what a render cannot show: the peaks between samples after the host's
    converter, and the repeats that meet at louder phases than the chords rendered here. */
constexpr double kHighestPeakDb = -1.0;

struct Strikes
{
    std::vector<double> levelDb;
    std::vector<double> peakDb;
};

double toDb(double value)
{
    return value > 0.0 ? 20.0 * std::log10(value) : -300.0;
}

class ChordPlayer
{
public:
    explicit ChordPlayer(VorthelV& instrument) : instrument(instrument) {}

    /** Chords, each after the output went quiet. */
    Strikes play(int count = kStrikes)
    {
        Strikes result;
        render(kFirstStrike);
        for (int strike = 0; strike < count; ++strike)
        {
            const std::size_t from = left.size();
            send(true);
            render(kHold);
            send(false);
            const std::size_t released = left.size();
            double peak = 0.0;
            for (std::size_t i = from; i < released; ++i)
                peak = std::max({ peak, double(std::fabs(left[i])), double(std::fabs(right[i])) });
            int quietFor = 0;
            for (int waited = 0; quietFor < kQuietRun && waited < kLongestTail; waited += kBlock)
            {
                const std::size_t start = left.size();
                render(kBlock);
                for (std::size_t i = start; i < left.size(); ++i)
                {
                    const double sample = std::max(std::fabs(left[i]), std::fabs(right[i]));
                    peak = std::max(peak, sample);
                    quietFor = toDb(sample) < kQuietDb ? quietFor + 1 : 0;
                }
            }
            result.levelDb.push_back(levelDb(from, kWindow));
            result.peakDb.push_back(toDb(peak));
        }
        return result;
    }

private:
    double levelDb(std::size_t from, int count) const
    {
        double sum = 0.0;
        for (std::size_t i = from; i < from + std::size_t(count); ++i)
            sum += double(left[i]) * left[i] + double(right[i]) * right[i];
        return toDb(std::sqrt(sum / (2.0 * count)));
    }

    void send(bool on)
    {
        std::vector<platform::MidiEvent> midi;
        for (int note : kChord)
        {
            platform::MidiEvent event;
            event.header.deltaFrames = 0;
            event.midiData[0] = on ? 0x90 : 0x80;
            event.midiData[1] = std::uint8_t(note);
            event.midiData[2] = std::uint8_t(on ? kVelocity : 0);
            midi.push_back(event);
        }
        std::vector<platform::Event*> pointers;
        for (platform::MidiEvent& event : midi)
            pointers.push_back(&event.header);
        platform::EventList list;
        list.count = int32_t(pointers.size());
        list.events = pointers.data();
        instrument.processEvents(&list);
    }

    void render(int frames)
    {
        std::vector<float> blockLeft(kBlock), blockRight(kBlock);
        float* outputs[reference::kChannels] = { blockLeft.data(), blockRight.data() };
        for (int done = 0; done < frames;)
        {
            const int count = std::min(kBlock, frames - done);
            instrument.processReplacing(nullptr, outputs, count);
            left.insert(left.end(), blockLeft.begin(), blockLeft.begin() + count);
            right.insert(right.end(), blockRight.begin(), blockRight.begin() + count);
            done += count;
        }
    }

    VorthelV& instrument;
    std::vector<float> left, right;
};

std::string levelsOf(const Strikes& strikes)
{
    std::string levels = "chords at";
    for (double db : strikes.levelDb)
    {
        char text[16];
        std::snprintf(text, sizeof(text), " %.2f", db);
        levels += text;
    }
    return levels + " dBFS";
}

/** The first chord against the mean power of the repeats that follow it, in dB. */
double firstChordExcess(const Strikes& strikes, int repeats)
{
    double power = 0.0;
    for (int i = 1; i <= repeats; ++i)
        power += std::pow(10.0, strikes.levelDb[std::size_t(i)] / 10.0);
    return strikes.levelDb[0] - 10.0 * std::log10(power / double(repeats));
}

struct FactoryName
{
    std::string bank, subBank, preset;
};

std::vector<FactoryName> factoryNames()
{
    std::vector<FactoryName> names;
    for (const factorybanks::FactoryBank& bank : factorybanks::buildFactoryBanks())
        for (const factorybanks::FactorySubBank& subBank : bank.subBanks)
            for (const factorybanks::FactoryPreset& preset : subBank.presets)
                names.push_back({ bank.name, subBank.name, preset.name });
    return names;
}

/** A new instrument per preset from one store. */
class FactoryPresetTest : public ::testing::TestWithParam<FactoryName>
{
protected:
    static void SetUpTestSuite() { store = std::make_unique<reference::FactoryStore>(sourceRoot()); }
    static void TearDownTestSuite() { store.reset(); }

    /** A new instrument playing the factory preset. */
    static std::unique_ptr<VorthelV> instrumentPlaying(const FactoryName& name, std::string& error)
    {
        const reference::Sound sound{ name.preset.c_str(),
                                      nullptr,
                                      name.bank.c_str(),
                                      name.subBank.c_str(),
                                      name.preset.c_str(),
                                      -1,
                                      0.0f,
                                      false };
        return store->instrumentPlaying(sound, error);
    }

    /** The preset's chords, rendered once for all of its tests in this process. */
    static const Strikes& strikesOf(const FactoryName& name)
    {
        static std::map<std::string, Strikes> rendered;
        const auto found = rendered.find(name.preset);
        if (found != rendered.end())
            return found->second;
        std::string error;
        auto instrument = instrumentPlaying(name, error);
        EXPECT_NE(instrument, nullptr) << error;
        Strikes& strikes = rendered[name.preset];
        if (instrument != nullptr)
            strikes = ChordPlayer(*instrument).play();
        return strikes;
    }

    static std::unique_ptr<reference::FactoryStore> store;
};

std::unique_ptr<reference::FactoryStore> FactoryPresetTest::store;

std::string caseName(const ::testing::TestParamInfo<FactoryName>& info)
{
    return info.param.bank + "_" + info.param.subBank + "_" + info.param.preset;
}

class EveryFactoryPreset : public FactoryPresetTest
{
};

TEST_P(EveryFactoryPreset, ChordsPeakBelowFullScale)
{
    const Strikes& strikes = strikesOf(GetParam());
    ASSERT_EQ(strikes.peakDb.size(), std::size_t(kStrikes));
    for (std::size_t i = 0; i < strikes.peakDb.size(); ++i)
        EXPECT_LE(strikes.peakDb[i], kHighestPeakDb) << "chord " << i + 1;
}

// A first chord louder or quieter than every repeat is not their spread: something started from a state the
// repeats never see (a gain rising from silence, a glide from note 0, oscillators lined up alike).
TEST_P(EveryFactoryPreset, FirstChordStaysWithinADecibelOfWhatItsRepeatsSpan)
{
    const Strikes& strikes = strikesOf(GetParam());
    ASSERT_EQ(strikes.levelDb.size(), std::size_t(kStrikes));
    const auto [quietest, loudest] = std::minmax_element(strikes.levelDb.begin() + 1, strikes.levelDb.end());
    EXPECT_LE(strikes.levelDb[0] - *loudest, kMostFirstChordExcessDb) << levelsOf(strikes);
    EXPECT_GE(strikes.levelDb[0] - *quietest, -kMostFirstChordExcessDb) << levelsOf(strikes);
}

INSTANTIATE_TEST_SUITE_P(Factory, EveryFactoryPreset, ::testing::ValuesIn(factoryNames()), caseName);

/** Presets of four waves at one pitch, where the first chord after a load stood 3.5-4.7 dB above its
    repeats while every wave oscillator started at the top of its wave. */
class WaveStackPreset : public FactoryPresetTest
{
};

TEST_P(WaveStackPreset, FirstChordStaysWithinADecibelOfItsRepeats)
{
    const Strikes& strikes = strikesOf(GetParam());
    ASSERT_EQ(strikes.levelDb.size(), std::size_t(kStrikes));
    EXPECT_GT(strikes.levelDb[0], -60.0) << "the first chord sounds";
    EXPECT_LE(std::fabs(firstChordExcess(strikes, kMeanRepeats)), kMostFirstChordExcessDb)
        << levelsOf(strikes);
}

INSTANTIATE_TEST_SUITE_P(Factory, WaveStackPreset,
                         ::testing::Values(FactoryName{ "Digital", "Keys", "GrandChorus" },
                                           FactoryName{ "Digital", "Keys", "GrandTremolo" },
                                           FactoryName{ "Digital", "Keys", "OrganDark" },
                                           FactoryName{ "Digital", "Keys", "ReedChorus" },
                                           FactoryName{ "Digital", "Bells", "TempleGlow" },
                                           FactoryName{ "Landscapes", "Pads", "DuskBloom" },
                                           FactoryName{ "Landscapes", "Pads", "ChoirRise" }),
                         caseName);

/** Bells whose strike peaks far above their held level, which went over full scale on some of their
    repeats: 0.5 dB above it at worst (TempleDrops), within 1 dB of it on three more. */
class StruckBellPreset : public FactoryPresetTest
{
};

TEST_P(StruckBellPreset, ChordsPeakBelowFullScaleHowEverOftenStruck)
{
    std::string error;
    auto instrument = instrumentPlaying(GetParam(), error);
    ASSERT_NE(instrument, nullptr) << error;
    const Strikes strikes = ChordPlayer(*instrument).play(kPeakStrikes);
    for (std::size_t i = 0; i < strikes.peakDb.size(); ++i)
        EXPECT_LE(strikes.peakDb[i], kHighestPeakDb) << "chord " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Factory, StruckBellPreset,
                         ::testing::Values(FactoryName{ "Digital", "Bells", "TempleDrops" },
                                           FactoryName{ "Digital", "Bells", "CrystalDrops" },
                                           FactoryName{ "Digital", "Bells", "MusicDrops" },
                                           FactoryName{ "Digital", "Bells", "CrystalChime" }),
                         caseName);

} // namespace
} // namespace vrtx
