// Every reference sound rendered again and held against the checked-in render of it: how the engine
// computes may change, what it plays may not. Files: tests/data/reference-renders, made by
// ivs-reference-render (target regenerate_reference_renders) only when a change of sound is meant.

#include "tools/references/ReferenceRenders.h"

#include "tests/synth/Fourier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace vrtx
{
namespace
{

namespace fs = std::filesystem;
using reference::Render;

/** The difference must lie this far below the reference's own level. */
constexpr double kNullFloorDb = -80.0;
/** A filter that rings on its own drifts in phase under the smallest change of arithmetic; its pitch and
    level are what must hold. */
constexpr double kPitchToleranceCents = 1.0;
constexpr double kLevelToleranceDb = 0.2;
constexpr double kLowestPitchHz = 20.0;
constexpr double kHighestPitchHz = 20000.0;

fs::path sourceRoot()
{
    if (const char* fromTestRun = std::getenv("IVS_SOURCE_DIR"))
        return fromTestRun;
    return fs::path(__FILE__).parent_path().parent_path().parent_path();
}

fs::path referenceFolder()
{
    return sourceRoot() / "tests" / "data" / "reference-renders";
}

double rmsOf(const Render& samples)
{
    double sum = 0.0;
    for (float s : samples)
        sum += double(s) * double(s);
    return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

double decibels(double ratio)
{
    return ratio > 0.0 ? 20.0 * std::log10(ratio) : -std::numeric_limits<double>::infinity();
}

/** The difference's level relative to the reference's, in dB; minus infinity when they are equal. */
double nullDepthDb(const Render& expected, const Render& actual)
{
    Render difference(expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        difference[i] = actual[i] - expected[i];
    return decibels(rmsOf(difference) / rmsOf(expected));
}

/** Frequency of the strongest spectral peak of both channels together: Hann window, zero padding to a
    power of two, the peak placed between bins by a parabola through the log magnitudes. */
double strongestPitchHz(const Render& planar)
{
    const std::size_t frames = planar.size() / reference::kChannels;
    std::size_t size = 1;
    while (size < 2 * frames)
        size <<= 1;
    std::vector<std::complex<double>> data(size);
    for (std::size_t i = 0; i < frames; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(frames - 1));
        data[i] = window * (double(planar[i]) + double(planar[frames + i]));
    }
    testing::fft(data);
    const double binHz = double(reference::kSampleRate) / double(size);
    const auto lowest = std::size_t(kLowestPitchHz / binHz);
    const auto highest = std::min(std::size_t(kHighestPitchHz / binHz), size / 2 - 2);
    std::size_t peak = lowest;
    for (std::size_t k = lowest; k <= highest; ++k)
        if (std::abs(data[k]) > std::abs(data[peak]))
            peak = k;
    const double before = std::log(std::abs(data[peak - 1]) + 1e-30);
    const double at = std::log(std::abs(data[peak]) + 1e-30);
    const double after = std::log(std::abs(data[peak + 1]) + 1e-30);
    const double curvature = before - 2.0 * at + after;
    const double offset = curvature < 0.0 ? 0.5 * (before - after) / curvature : 0.0;
    return (double(peak) + offset) * binHz;
}

std::vector<reference::IndexEntry> readIndex()
{
    std::vector<reference::IndexEntry> entries;
    EXPECT_TRUE(reference::readIndex(referenceFolder() / reference::kIndexFile, entries))
        << "cannot read " << (referenceFolder() / reference::kIndexFile);
    return entries;
}

TEST(ReferenceRenderListTest, GeneratorAndReferenceFilesHoldTheSameSounds)
{
    const std::vector<reference::IndexEntry> entries = readIndex();
    const std::vector<reference::Sound>& sounds = reference::sounds();
    ASSERT_EQ(entries.size(), sounds.size()) << "regenerate the references after changing the sound list";
    for (std::size_t i = 0; i < sounds.size(); ++i)
    {
        SCOPED_TRACE(sounds[i].name);
        EXPECT_EQ(entries[i].name, sounds[i].name);
        EXPECT_EQ(entries[i].frames, reference::kFrames);
        EXPECT_EQ(entries[i].channels, reference::kChannels);
        EXPECT_EQ(entries[i].selfOscillating, sounds[i].selfOscillating);
        EXPECT_TRUE(fs::is_regular_file(referenceFolder() / (entries[i].name + reference::kSoundFileSuffix)));
    }
}

TEST(ReferenceRenderListTest, StoredSamplesLieWithinTheirRoundingOfTheRender)
{
    // A render through the file format and back: a fault in packing would pass for a change of sound.
    Render samples = { 0.0f, -0.0f, 1.0f, -1.0f, 0.3f, -0.7f, 1e-20f, 3.5f, 0.99999994f, -1.9999999f };
    Render back;
    ASSERT_TRUE(reference::decode(reference::encode(samples), samples.size(), back));
    ASSERT_EQ(back.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        EXPECT_LE(std::fabs(double(back[i]) - double(samples[i])), std::fabs(double(samples[i])) * 0x1p-16)
            << "sample " << i;
    EXPECT_FALSE(reference::decode(reference::encode(samples), samples.size() + 1, back));
    EXPECT_FALSE(reference::decode("not packed", samples.size(), back));
}

struct Comparison
{
    bool rendered = false;
    double nullDb = 0.0;
    double levelChangeDb = 0.0;
    Render expected, actual;
};

/** Renders the sound again and compares it with its file, printing how near the two lie. */
Comparison compareWithReference(const reference::Sound& sound, const reference::IndexEntry& entry,
                                reference::FactoryStore& store)
{
    Comparison result;
    std::string packed;
    if (!reference::readFile(referenceFolder() / (entry.name + reference::kSoundFileSuffix), packed) ||
        !reference::decode(packed, std::size_t(entry.frames * entry.channels), result.expected))
    {
        ADD_FAILURE() << entry.name << ": missing or damaged reference file";
        return result;
    }
    if (rmsOf(result.expected) <= 1e-4)
    {
        ADD_FAILURE() << entry.name << ": the reference is silent";
        return result;
    }
    std::string error;
    result.actual = reference::render(sound, store, error);
    if (result.actual.size() != result.expected.size())
    {
        ADD_FAILURE() << entry.name << ": " << error;
        return result;
    }
    result.rendered = true;
    result.nullDb = nullDepthDb(result.expected, result.actual);
    result.levelChangeDb = decibels(rmsOf(result.actual) / rmsOf(result.expected));
    std::printf("%-20s %s, null %.1f dB against the stored samples, level %+.3f dB\n", sound.name,
                reference::hashOf(result.actual) == entry.hash ? "bit-identical to the render" : "changed",
                result.nullDb, result.levelChangeDb);
    return result;
}

/** Runs check on every listed sound whose filter rings on its own (ringing) or every other one. */
template <typename Check> void forEachSound(bool ringing, Check check)
{
    const std::vector<reference::IndexEntry> entries = readIndex();
    const std::vector<reference::Sound>& sounds = reference::sounds();
    ASSERT_EQ(entries.size(), sounds.size()) << "regenerate the references after changing the sound list";
    reference::FactoryStore store(sourceRoot());
    for (std::size_t i = 0; i < sounds.size(); ++i)
    {
        if (sounds[i].selfOscillating != ringing)
            continue;
        SCOPED_TRACE(sounds[i].name);
        ASSERT_EQ(entries[i].name, sounds[i].name);
        const Comparison comparison = compareWithReference(sounds[i], entries[i], store);
        if (comparison.rendered)
            check(sounds[i], comparison);
    }
}

TEST(ReferenceRenderTest, EveryRenderNullsAgainstItsReference)
{
    forEachSound(false,
                 [](const reference::Sound& sound, const Comparison& comparison)
                 {
                     EXPECT_LE(comparison.nullDb, kNullFloorDb)
                         << sound.name << ": the difference lies only " << std::fixed << std::setprecision(1)
                         << -comparison.nullDb << " dB below the reference";
                 });
}

TEST(ReferenceRenderTest, RingingFiltersKeepTheirPitchAndLevel)
{
    forEachSound(true,
                 [](const reference::Sound& sound, const Comparison& comparison)
                 {
                     const double expectedPitch = strongestPitchHz(comparison.expected);
                     const double actualPitch = strongestPitchHz(comparison.actual);
                     const double cents = 1200.0 * std::log2(actualPitch / expectedPitch);
                     std::printf("%-20s ringing at %.2f Hz, reference %.2f Hz (%+.3f cents)\n", sound.name,
                                 actualPitch, expectedPitch, cents);
                     EXPECT_LE(std::fabs(cents), kPitchToleranceCents) << sound.name << ": pitch moved";
                     EXPECT_LE(std::fabs(comparison.levelChangeDb), kLevelToleranceDb)
                         << sound.name << ": level moved";
                 });
}

} // namespace
} // namespace vrtx
