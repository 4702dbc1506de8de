/*
 * Checks the built-in wave tables in two ways: the source text against a fresh run of the Python
 * generator, and the sample values by their spectrum. The first needs python3 and the source tree
 * at run time, which sourceRoot and readFile locate and load. The others pass wave numbers to
 * harmonic, which analyses one table cycle, and compare the levels with what each shape should
 * contain.
 */
#include "synth/WaveRom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vrtx
{
namespace
{

// Without the environment variable the root comes from the compiled-in path of this source: three
// cuts at the last slash turn /a/tests/synth/WaveRomTest.cpp into /a.
std::string sourceRoot()
{
    if (const char* root = std::getenv("IVS_SOURCE_DIR"))
        return root;
    std::string here = __FILE__; // <root>/tests/synth/WaveRomTest.cpp
    for (int i = 0; i < 3; ++i)
        here = here.substr(0, here.find_last_of('/'));
    return here;
}

// A file that cannot be opened yields an empty string, not an error, so callers must rule out an
// empty match themselves.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/** Magnitude of harmonic h of wave w, scaled so a full-scale sine gives 1. */
double harmonic(int w, int h)
{
    // The table holds exactly one cycle, so whole harmonics do not leak into each other and an
    // absent one comes out near zero. The scale holds for h from 1 to just below half the wave
    // length.
    const float* t = WaveRom::wave(w);
    double re = 0.0;
    double im = 0.0;
    for (int s = 0; s < WaveRom::waveLength; ++s)
    {
        const double angle = 2.0 * M_PI * h * s / WaveRom::waveLength;
        re += t[s] * std::cos(angle);
        im += t[s] * std::sin(angle);
    }
    return 2.0 * std::sqrt(re * re + im * im) / WaveRom::waveLength;
}

TEST(WaveRomTest, CheckedInDataMatchesTheGenerator)
{
    const std::string root = sourceRoot();
    // The quotes keep a root path with spaces together as one word for the shell.
    const std::string command = "python3 '" + root + "/tools/wavegen/wavegen.py' -";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr) << "cannot run " << command;
    std::string generated;
    char chunk[4096];
    size_t got;
    // The pipe is read to its end before pclose, since a generator still writing could otherwise
    // be cut off and report failure.
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        generated.append(chunk, got);
    const int status = pclose(pipe);
    // popen succeeds as soon as a shell starts, so a missing python3 shows up only here, in the
    // exit status.
    ASSERT_EQ(status, 0) << "the generator failed (is python3 installed?): " << command;
    // Keeps an empty output from matching an unreadable data file, which readFile also returns as
    // empty.
    ASSERT_FALSE(generated.empty());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both complete texts.
    EXPECT_TRUE(generated == readFile(root + "/synth/WaveRomData.cpp"))
        << "synth/WaveRomData.cpp is stale: run python3 tools/wavegen/wavegen.py";
}

TEST(WaveRomTest, EveryWaveIsAFullScaleCycleInRangeExceptTheBlankOne)
{
    for (int w = 0; w < WaveRom::waveCount; ++w)
    {
        const float* t = WaveRom::wave(w);
        double peak = 0.0;
        double sum = 0.0;
        double energy = 0.0;
        for (int s = 0; s < WaveRom::waveLength; ++s)
        {
            ASSERT_TRUE(std::isfinite(t[s])) << "wave " << w;
            ASSERT_LE(std::fabs(t[s]), 1.0f) << "wave " << w << " sample " << s;
            peak = std::max(peak, static_cast<double>(std::fabs(t[s])));
            sum += t[s];
            energy += static_cast<double>(t[s]) * t[s];
        }
        // The blank wave must be exactly zero and leaves here, as it would fail the peak and
        // energy checks below.
        if (w == WaveRom::silentWave)
        {
            EXPECT_EQ(peak, 0.0);
            continue;
        }
        EXPECT_NEAR(peak, 1.0, 1e-6) << "wave " << w << " should use the full range";
        EXPECT_LT(std::fabs(sum / WaveRom::waveLength), 0.08) << "wave " << w << " carries DC";
        // Non-trivial: real energy that sits in the harmonics, not in DC.
        double harmonicEnergy = 0.0;
        // A sinusoid of amplitude A has a mean square of A * A / 2, so this sum can be compared
        // with the table's mean square.
        for (int h = 1; h <= WaveRom::waveLength / 2; ++h)
            harmonicEnergy += 0.5 * harmonic(w, h) * harmonic(w, h);
        EXPECT_GT(harmonicEnergy, 0.9 * (energy / WaveRom::waveLength) - 1e-9) << "wave " << w;
        // For scale, a full-scale cosine has a mean square of 0.5.
        EXPECT_GT(energy / WaveRom::waveLength, 0.02) << "wave " << w << " is nearly silent";
    }
}

TEST(WaveRomTest, BasicShapesHaveTheirHarmonicPattern)
{
    constexpr int cosine = 0;
    constexpr int sawtooth = 1;
    constexpr int square = 2;
    // The top harmonics are tapered against ringing; the low ones keep their classic levels.
    for (int h = 1; h <= 12; ++h)
    {
        // Dividing by the first harmonic removes each table's peak scaling. The tolerance is 8
        // percent of the expected level: harmonic 4 must lie within 0.25 +- 0.02.
        EXPECT_NEAR(harmonic(sawtooth, h) / harmonic(sawtooth, 1), 1.0 / h, 0.08 / h) << "sawtooth " << h;
        if (h % 2 == 1)
        {
            EXPECT_NEAR(harmonic(square, h) / harmonic(square, 1), 1.0 / h, 0.08 / h) << "square " << h;
        }
        else
        {
            EXPECT_LT(harmonic(square, h), 1e-5) << "square has no even harmonic " << h;
        }
        if (h > 1)
        {
            EXPECT_LT(harmonic(cosine, h), 1e-5);
        }
    }
    EXPECT_NEAR(harmonic(cosine, 1), 1.0, 1e-5);
    EXPECT_NEAR(WaveRom::wave(cosine)[0], 1.0f, 1e-6f) << "cosine starts at its peak";
}

// Harmonics are counted from one table cycle, not from the lower tone. A fifth has the ratio 3 to
// 2, so its tones sit at harmonics 2 and 3 and harmonic 1 stays empty.
struct IntervalCase
{
    int wave;
    std::vector<int> present; // harmonics that carry the sound
    // An empty list checks nothing, as for wave 88, where the lower sawtooth alone already fills
    // every harmonic.
    std::vector<int> absent;
};

TEST(WaveRomTest, IntervalWavesHoldTheirTwoPitches)
{
    // The lists follow from overlaying two or three series: in wave 89 a square on 2 gives 2, 6,
    // 10 and a square on 3 gives 3, 9, 15, while wave 83 stacks sawtooths on 4, 5 and 6.
    const IntervalCase cases[] = {
        { 84, { 2, 3 }, { 1, 4, 5, 6 } },           // sine 5th
        { 85, { 1, 4 }, { 2, 3, 5, 8 } },           // sine 2 oct
        { 86, { 1, 16 }, { 2, 4, 8, 15, 17 } },     // sine 4 oct
        { 87, { 2, 3, 4, 6 }, { 1, 5, 7 } },        // sawtooth 5th
        { 88, { 1, 2, 3, 4 }, {} },                 // sawtooth 2 oct
        { 89, { 2, 3, 6, 9 }, { 1, 4, 5, 7, 8 } },  // square 5th: odd multiples of 2 and 3
        { 90, { 1, 3, 5, 9 }, { 2, 4, 6 } },        // square oct+5th
        { 91, { 1, 3, 4, 12 }, { 2, 6, 8 } },       // square 2 oct
        { 83, { 4, 5, 6, 8, 10 }, { 1, 2, 3, 7 } }, // sawtooth 3rd 5th
    };
    for (const auto& c : cases)
    {
        for (int h : c.present)
            EXPECT_GT(harmonic(c.wave, h), 0.05) << "wave " << c.wave << " harmonic " << h;
        for (int h : c.absent)
            EXPECT_LT(harmonic(c.wave, h), 1e-5) << "wave " << c.wave << " harmonic " << h;
    }
}

TEST(WaveRomTest, InstrumentWavesHaveRecognisableSpectra)
{
    // These are positions in the wave table, so reordering the table would make the checks measure
    // other instruments.
    constexpr int clarinet1 = 15;
    constexpr int oboe = 50;
    constexpr int flute = 64;
    constexpr int organ1 = 5;
    // Clarinets: odd harmonics far above the even ones.
    EXPECT_GT(harmonic(clarinet1, 3), 10.0 * harmonic(clarinet1, 2));
    EXPECT_GT(harmonic(clarinet1, 5), 10.0 * harmonic(clarinet1, 4));
    // Oboe: the second harmonic louder than the fundamental.
    EXPECT_GT(harmonic(oboe, 2), 1.5 * harmonic(oboe, 1));
    // Flute: a nearly pure fundamental.
    EXPECT_GT(harmonic(flute, 1), 2.0 * harmonic(flute, 2));
    EXPECT_LT(harmonic(flute, 6), 0.01);
    // Drawbar organ 888: harmonics 1, 2 and 3 at one level, nothing above.
    EXPECT_NEAR(harmonic(organ1, 2) / harmonic(organ1, 1), 1.0, 0.05);
    EXPECT_NEAR(harmonic(organ1, 3) / harmonic(organ1, 1), 1.0, 0.05);
    EXPECT_LT(harmonic(organ1, 4), 1e-5);
}

} // namespace
} // namespace vrtx
