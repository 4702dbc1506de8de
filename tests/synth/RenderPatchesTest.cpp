// The render tool's patches, played as ivs-render plays them: every patch sounds at the key's pitch with
// every oscillator following the keyboard, and a full chord stays within full scale at the tool's default
// volume.

#include "tools/render/RenderPatches.h"
#include "synth/SynthCore.h"

#include "tests/synth/Fourier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

namespace vrtx
{
namespace
{

constexpr int kSampleRate = 44100;
constexpr int kPull = 512;
/** The held part that is analysed: after the attack, before the note-off. */
constexpr int kAnalysisStart = 8192;
constexpr int kAnalysisFrames = 16384;
constexpr int kHeldFrames = kAnalysisStart + kAnalysisFrames;
constexpr int kReleaseFrames = 22050;
/** A harmonic's bins: this fraction of its frequency on either side, and at least the window's main lobe. */
constexpr double kHarmonicWidth = 0.01;
constexpr int kMainLobeBins = 3;
constexpr double kHighestAnalysedHz = 8000.0;

using Patch = void (*)(EngineController&);

struct PatchCase
{
    const char* name;
    Patch setUp;
    /** Stills what bends the pitch on purpose, for the tuning to be heard alone. */
    Patch steadyPitch;
};

void PrintTo(const PatchCase& patch, std::ostream* out)
{
    *out << patch.name;
}

void keepPitch(EngineController&)
{
}

/** Heavy's poly mod sweeps and modulates oscillator A, its chorus warbles and its noise lies everywhere. */
void stillHeavy(EngineController& c)
{
    c.setPolyMod(renderpatches::kAll, 0, 0, 0, 0.0f, 0.0f);
    c.setVor5MixerNoise(0.0f, renderpatches::kAll);
    c.setChorusOn(0);
}

const PatchCase kPatches[] = { { "plain", &renderpatches::setUpPlain, &keepPitch },
                               { "vs", &renderpatches::setUpVs, &keepPitch },
                               { "heavy", &renderpatches::setUpHeavy, &stillHeavy } };

struct Take
{
    std::vector<float> left, right;
};

/** The patch on a fresh synth core with the tool's defaults, the notes held, then released. */
Take play(const PatchCase& patch, const std::vector<int>& notes, int velocity, int releaseFrames,
          bool steadyPitch = false)
{
    auto core = std::make_unique<SynthCore>();
    (void)core->init();
    patch.setUp(*core->getController());
    if (steadyPitch)
        patch.steadyPitch(*core->getController());
    core->setPlayMode(VoiceAllocator::kModeRoundRobin);
    core->setVoiceCount(renderpatches::kDefaultVoices);
    core->setMasterVolume(renderpatches::kDefaultVolume);
    std::vector<float> left(kPull), right(kPull);
    auto pull = [&](Take* out, int frames)
    {
        for (int done = 0; done < frames;)
        {
            int count = std::min(kPull, frames - done), more = 0;
            core->pullReplacing(left.data(), right.data(), &count, &more);
            if (out != nullptr)
            {
                out->left.insert(out->left.end(), left.begin(), left.begin() + count);
                out->right.insert(out->right.end(), right.begin(), right.begin() + count);
            }
            done += count;
        }
    };
    pull(nullptr, kPull); // the set-up takes effect
    Take take;
    for (const int note : notes)
        core->getEngine().postNoteEvent(SynthEngine::kNoteOnKind, note, velocity);
    pull(&take, kHeldFrames);
    for (const int note : notes)
        core->getEngine().postNoteEvent(0, note, 0);
    pull(&take, releaseFrames);
    core->release();
    return take;
}

struct Harmonics
{
    /** Share of the held sound's power that lies on the harmonics of the key (0..1). */
    double share = 0.0;
    /** Power on the key's own frequency against the strongest harmonic, in dB. */
    double fundamentalDb = 0.0;
};

Harmonics harmonicsOf(const Take& take, double keyHz)
{
    std::vector<std::complex<double>> data(kAnalysisFrames);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = (0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(kAnalysisFrames))) *
                  (double(take.left[std::size_t(kAnalysisStart) + i]) +
                   double(take.right[std::size_t(kAnalysisStart) + i]));
    testing::fft(data);
    const double binHz = double(kSampleRate) / double(kAnalysisFrames);
    const auto highest = std::size_t(kHighestAnalysedHz / binHz);
    std::vector<bool> onHarmonic(highest + 1, false);
    std::vector<double> harmonicPower;
    for (int h = 1; double(h) * keyHz < kHighestAnalysedHz; ++h)
    {
        const double centre = double(h) * keyHz / binHz;
        const double halfWidth = std::max(double(kMainLobeBins), centre * kHarmonicWidth);
        double power = 0.0;
        for (auto k = std::size_t(std::max(1.0, centre - halfWidth)); double(k) <= centre + halfWidth; ++k)
        {
            if (k > highest)
                break;
            if (!onHarmonic[k])
                power += std::norm(data[k]);
            onHarmonic[k] = true;
        }
        harmonicPower.push_back(power);
    }
    double total = 0.0, on = 0.0;
    for (std::size_t k = 1; k <= highest; ++k)
    {
        total += std::norm(data[k]);
        if (onHarmonic[k])
            on += std::norm(data[k]);
    }
    Harmonics result;
    result.share = total > 0.0 ? on / total : 0.0;
    const double strongest = *std::max_element(harmonicPower.begin(), harmonicPower.end());
    result.fundamentalDb =
        10.0 * std::log10(std::max(harmonicPower.front(), 1e-30) / std::max(strongest, 1e-30));
    return result;
}

double keyFrequency(int note)
{
    return 440.0 * std::pow(2.0, double(note - 69) / 12.0);
}

class RenderPatchTest : public ::testing::TestWithParam<PatchCase>
{
};

TEST_P(RenderPatchTest, EveryOscillatorSoundsAtTheKeysPitch)
{
    // An oscillator an octave low puts power between the key's harmonics; one at a fixed pitch does so for
    // all but a chance key.
    for (const int note : { 45, 60, 67 })
    {
        const Harmonics harmonics = harmonicsOf(play(GetParam(), { note }, 100, 0, true), keyFrequency(note));
        EXPECT_GT(harmonics.share, 0.99) << GetParam().name << " note " << note;
        EXPECT_GT(harmonics.fundamentalDb, -20.0) << GetParam().name << " note " << note;
    }
}

TEST_P(RenderPatchTest, AFullChordStaysWithinFullScaleAtTheDefaultVolume)
{
    const Take take = play(GetParam(), { 48, 55, 60, 64 }, 127, kReleaseFrames);
    float peak = 0.0f;
    for (const auto* channel : { &take.left, &take.right })
        for (const float s : *channel)
            peak = std::max(peak, std::fabs(s));
    EXPECT_LE(peak, 1.0f) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Patches, RenderPatchTest, ::testing::ValuesIn(kPatches),
                         [](const ::testing::TestParamInfo<PatchCase>& info)
                         { return std::string(info.param.name); });

} // namespace
} // namespace vrtx
