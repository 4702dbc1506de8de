// The factory sound library: the checked-in bank files are what the recipes make, they import into the store
// under their own names, the first run's selection lands on the intended preset, and every preset sounds:
// within a common range of level, unlike every other, and (the basses) letting go without a thump.
#include "tools/factorybanks/FactoryLibrary.h"

#include "InstrumentMidi.h"
#include "PresetStoreFixture.h"
#include "synth/VoiceAllocator.h"
#include "synth/VorthelV.h"
#include "synth/presets/vrtxPresetManager.h"
#include "synth/presets/vrtxPresetTree.h"

#include "tests/synth/Fourier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace vrtx::testing
{
namespace
{

constexpr float kSampleRate = 44100.0f;
constexpr int kBlock = 512;
/** One second of the note per preset: long enough for the slow swells and the echoes to build up. */
constexpr int kNoteBlocks = 87;
/** What follows the note-off: enough for a bass's release to be measured, a pad's to be heard begun. */
constexpr int kReleaseBlocks = 16;
constexpr int kMaxPresetsPerSubBank = 128;
constexpr const char* kUserBank = "MyPresets";
constexpr const char* kBassSubBank = "Basses";

// The library's balance: every held sound within this range, every pair this far apart, every bass this slow
// to let go (a faster release thumps: it ends within a cycle of the fundamental).
constexpr double kQuietestDb = -30.0;
constexpr double kLoudestDb = -12.0;
constexpr double kLeastDistanceDb = 1.5;
constexpr double kShortestBassReleaseMs = 40.0;

/** A preset's sounding part ends where it has fallen this far below its loudest block. */
constexpr double kSoundingRangeDb = 30.0;
/** Released is 60 dB below the level at the note-off. */
constexpr double kReleasedDb = 60.0;
constexpr int kReleaseWindow = 256;
/** Below this, envelope and spectrum differences are inaudible and not counted. */
constexpr double kFloorDb = 60.0;
constexpr int kSpectrumFrame = 4096;
/** Octave bands of the spectrum: upper edges in Hz, the last one reaching the Nyquist frequency. */
constexpr double kBandEdgesHz[] = { 88.0, 177.0, 355.0, 710.0, 1420.0, 2840.0, 5680.0, 11360.0, 22050.0 };
constexpr std::size_t kBands = std::size(kBandEdgesHz);

fs::path sourceRoot()
{
    if (const char* fromTestRun = std::getenv("IVS_SOURCE_DIR"))
        return fromTestRun;
    return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
}

fs::path checkedInFolder()
{
    return sourceRoot() / "resources" / "Factory" / "Machines" / "VorthelVController";
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

intptr_t quietHost(platform::EffectRecord*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == platform::HostOpcode::version ? 2400 : 0;
}

double decibels(double power)
{
    return 10.0 * std::log10(std::max(power, 1e-30));
}

/** Mean power of both channels over [begin, end). */
double meanPower(const std::vector<float>& left, const std::vector<float>& right, std::size_t begin,
                 std::size_t end)
{
    double sum = 0.0;
    for (std::size_t i = begin; i < end; ++i)
        sum += double(left[i]) * double(left[i]) + double(right[i]) * double(right[i]);
    return end > begin ? sum / (2.0 * double(end - begin)) : 0.0;
}

/** Octave-band levels of both channels, in dB against the whole, over Hann-windowed frames: a frame's share
    follows its energy, so silence before a swell or after a pluck weighs nothing. */
std::array<double, kBands> spectrumOf(const std::vector<float>& left, const std::vector<float>& right)
{
    std::array<double, kBands> power{};
    std::vector<std::complex<double>> data(kSpectrumFrame);
    const double binHz = double(kSampleRate) / double(kSpectrumFrame);
    for (std::size_t start = 0; start + kSpectrumFrame <= left.size(); start += kSpectrumFrame)
    {
        for (std::size_t i = 0; i < kSpectrumFrame; ++i)
        {
            const double window = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(kSpectrumFrame));
            // Left as the real part, right as the imaginary: one transform for both channels.
            data[i] = { window * double(left[start + i]), window * double(right[start + i]) };
        }
        fft(data);
        std::size_t band = 0;
        for (std::size_t k = 1; k < kSpectrumFrame / 2; ++k)
        {
            while (band + 1 < kBands && double(k) * binHz >= kBandEdgesHz[band])
                ++band;
            const std::size_t mirror = kSpectrumFrame - k;
            power[band] += std::norm(data[k]) + std::norm(data[mirror]);
        }
    }
    double total = 0.0;
    for (const double p : power)
        total += p;
    std::array<double, kBands> levels{};
    for (std::size_t b = 0; b < kBands; ++b)
        levels[b] = std::max(decibels(power[b]) - decibels(total), -kFloorDb);
    return levels;
}

/** What a preset gave for one note held, then released. */
struct Sound
{
    std::string name;
    bool bass = false;
    float peak = 0.0f;
    bool finite = true;
    /** Over the whole held second, swell and decay included. */
    double heldRms = 0.0;
    /** Over the sounding part of the held note, in dBFS. */
    double levelDb = 0.0;
    /** Per block of the note and its release, in dB against the level, floored far below the loudest. */
    std::vector<double> envelopeDb;
    std::array<double, kBands> spectrumDb{};
    /** From the note-off until 60 dB below the level at the note-off; infinite when not within the render. */
    double releaseMs = 0.0;
};

/** The power of each block of a render. */
std::vector<double> blockPowers(const std::vector<float>& left, const std::vector<float>& right)
{
    std::vector<double> powers;
    for (std::size_t start = 0; start + kBlock <= left.size(); start += kBlock)
        powers.push_back(meanPower(left, right, start, start + kBlock));
    return powers;
}

/** Level of the held note's sounding part, in dBFS: from its loudest block (a swell has swollen, a pluck has
    struck) until the hold ends or the sound has fallen 30 dB below that block. */
double soundingLevelDb(const std::vector<double>& heldPowers)
{
    const auto loudest = std::max_element(heldPowers.begin(), heldPowers.end());
    const double threshold = *loudest * std::pow(10.0, -kSoundingRangeDb / 10.0);
    const auto end = std::find_if(loudest, heldPowers.end(), [&](double p) { return p < threshold; });
    double sum = 0.0;
    for (auto it = loudest; it != end; ++it)
        sum += *it;
    return decibels(sum / double(end - loudest));
}

/** Time from the note-off until a window of the release lies 60 dB below the note-off's last block. */
double releaseTimeMs(double powerAtNoteOff, const std::vector<float>& left, const std::vector<float>& right)
{
    const double released = powerAtNoteOff * std::pow(10.0, -kReleasedDb / 10.0);
    for (std::size_t start = 0; start + kReleaseWindow <= left.size(); start += kReleaseWindow)
        if (meanPower(left, right, start, start + kReleaseWindow) <= released)
            return 1000.0 * double(start) / double(kSampleRate);
    return std::numeric_limits<double>::infinity();
}

double rmsDifference(const double* a, const double* b, std::size_t count)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum / double(count));
}

/** How far apart two presets sound, in dB: the largest of their level difference and the rms differences of
    their octave-band spectra and of their envelopes. */
double distanceDb(const Sound& a, const Sound& b)
{
    return std::max({ std::fabs(a.levelDb - b.levelDb),
                      rmsDifference(a.spectrumDb.data(), b.spectrumDb.data(), kBands),
                      rmsDifference(a.envelopeDb.data(), b.envelopeDb.data(),
                                    std::min(a.envelopeDb.size(), b.envelopeDb.size())) });
}

/** Whether a render stays finite and how high it reaches. */
Sound peakOf(const std::vector<float>& left, const std::vector<float>& right)
{
    Sound sound;
    for (const auto* channel : { &left, &right })
        for (const float sample : *channel)
        {
            sound.finite = sound.finite && std::isfinite(sample);
            sound.peak = std::max(sound.peak, std::fabs(sample));
        }
    return sound;
}

/** Every measure of a note rendered as held (kNoteBlocks) and released (the rest). */
Sound measure(const std::vector<float>& left, const std::vector<float>& right)
{
    Sound sound = peakOf(left, right);
    const std::size_t heldFrames = std::size_t(kNoteBlocks) * kBlock;
    const std::vector<float> heldLeft(left.begin(), left.begin() + std::ptrdiff_t(heldFrames));
    const std::vector<float> heldRight(right.begin(), right.begin() + std::ptrdiff_t(heldFrames));
    const std::vector<double> powers = blockPowers(left, right);
    const std::vector<double> heldPowers(powers.begin(), powers.begin() + kNoteBlocks);
    sound.heldRms = std::sqrt(meanPower(heldLeft, heldRight, 0, heldFrames));
    sound.levelDb = soundingLevelDb(heldPowers);
    const double loudestDb = decibels(*std::max_element(powers.begin(), powers.end()));
    for (const double power : powers)
        sound.envelopeDb.push_back(std::max(decibels(power), loudestDb - kFloorDb) - sound.levelDb);
    sound.spectrumDb = spectrumOf(heldLeft, heldRight);
    sound.releaseMs = releaseTimeMs(
        heldPowers.back(), std::vector<float>(left.begin() + std::ptrdiff_t(heldFrames), left.end()),
        std::vector<float>(right.begin() + std::ptrdiff_t(heldFrames), right.end()));
    return sound;
}

/** A temporary store whose bundle holds the checked-in factory files. */
class FactoryLibraryTest : public PresetStoreTest
{
protected:
    FactoryLibraryTest()
    {
        const fs::path factory = root / "Bundle" / "Factory" / "Machines" / "VorthelVController";
        fs::create_directories(factory);
        for (const auto& entry : fs::directory_iterator(checkedInFolder()))
            fs::copy_file(entry.path(), factory / entry.path().filename());
        tree = std::make_unique<vrtxPresetTree>(settings);
    }

    ~FactoryLibraryTest() override { instrument.reset(); }

    /** A new instrument over the tree: joining the store runs the factory autoload. */
    void makeInstrument()
    {
        instrument.reset();
        auto owned = std::make_unique<vrtxPresetManager>(*tree, settings);
        manager = owned.get();
        instrument = std::make_unique<VorthelV>(&quietHost, std::move(owned));
        instrument->setSampleRate(kSampleRate);
        instrument->setBlockSize(kBlock);
    }

    void renderBlock(std::vector<float>& left, std::vector<float>& right)
    {
        float* outputs[2] = { left.data(), right.data() };
        instrument->processReplacing(nullptr, outputs, kBlock);
    }

    void sendNote(uint8_t status, uint8_t note, uint8_t velocity)
    {
        sendMidiTo(*instrument, status, note, velocity);
    }

    /** A preset that glides is heard gliding, as a player reaching the note from the octave below hears it:
        that note is struck and let go just before, too soon to sound. Others keep their first note alone. */
    void reachFromBelowWhenGliding()
    {
        const VoiceAllocator& notes = instrument->getSynthCore().getEngine().getVoiceManager().getLayer(0);
        if (notes.getGlideMode() == VoiceAllocator::kGlideOff ||
            notes.getGlideStep() == VoiceAllocator::kNoGlideStep)
            return;
        sendNote(0x90, 48, 100);
        sendNote(0x80, 48, 0);
    }

    /** A fresh instrument loads the preset, holds the notes (middle C alone unless told otherwise) for
        kNoteBlocks, then releases them for releaseBlocks; both channels of everything it played. */
    std::pair<std::vector<float>, std::vector<float>> play(int bank, int subBank, int preset,
                                                           const std::vector<uint8_t>& notes = { 60 },
                                                           int releaseBlocks = 0,
                                                           const std::function<void()>& afterLoad = nullptr)
    {
        makeInstrument();
        std::vector<float> left(kBlock), right(kBlock);
        manager->selectPreset(bank, subBank, preset, 1);
        manager->waitForLoads();
        renderBlock(left, right); // the loaded preset is applied here
        if (afterLoad)
            afterLoad();
        for (const uint8_t note : notes)
            sendNote(0x90, note, 100);
        std::pair<std::vector<float>, std::vector<float>> take;
        for (int b = 0; b < kNoteBlocks + releaseBlocks; ++b)
        {
            if (b == kNoteBlocks)
                for (const uint8_t note : notes)
                    sendNote(0x80, note, 0);
            renderBlock(left, right);
            take.first.insert(take.first.end(), left.begin(), left.end());
            take.second.insert(take.second.end(), right.begin(), right.end());
        }
        return take;
    }

    std::unique_ptr<vrtxPresetTree> tree;
    std::unique_ptr<VorthelV> instrument;
    vrtxPresetManager* manager = nullptr;
};

// ---- The measures behind the library's rules, on made-up sounds ---------------------------------------

/** A sine held at a level for the note, then falling by a number of dB per second after the note-off. */
std::pair<std::vector<float>, std::vector<float>> sineNote(double hz, double heldDb,
                                                           double releaseDbPerSecond)
{
    std::pair<std::vector<float>, std::vector<float>> take;
    const int held = kNoteBlocks * kBlock;
    for (int i = 0; i < (kNoteBlocks + kReleaseBlocks) * kBlock; ++i)
    {
        const double seconds = double(std::max(0, i - held)) / double(kSampleRate);
        const double amplitude =
            std::sqrt(2.0) * std::pow(10.0, (heldDb - releaseDbPerSecond * seconds) / 20.0);
        const auto sample = float(amplitude * std::sin(2.0 * M_PI * hz * double(i) / double(kSampleRate)));
        take.first.push_back(sample);
        take.second.push_back(sample);
    }
    return take;
}

Sound measureSine(double hz, double heldDb, double releaseDbPerSecond)
{
    const auto [left, right] = sineNote(hz, heldDb, releaseDbPerSecond);
    return measure(left, right);
}

TEST(FactoryLibraryMeasures, AReleaseIsTimedUntilSixtyDecibelsBelowTheNoteOff)
{
    struct Case
    {
        double releaseMs; ///< to 60 dB down
    } cases[] = { { 9.0 }, { 45.0 }, { 80.0 }, { 150.0 } };
    const double window = 1000.0 * kReleaseWindow / kSampleRate;
    for (const Case& c : cases)
    {
        const Sound sound = measureSine(110.0, -20.0, 60.0 / (c.releaseMs / 1000.0));
        EXPECT_NEAR(sound.releaseMs, c.releaseMs, window) << c.releaseMs;
        EXPECT_NEAR(sound.levelDb, -20.0, 0.1);
    }
    // Still sounding when the render ends: longer than anything the render can time.
    EXPECT_TRUE(std::isinf(measureSine(110.0, -20.0, 10.0).releaseMs));
}

TEST(FactoryLibraryMeasures, APluckIsMeasuredOverItsSoundingPartAndASwellFromItsLoudest)
{
    // A pluck falling 60 dB a second from -10 dBFS sounds for half a second down to 30 dB below its start;
    // power falling evenly in dB over 30 dB averages (1 - 10^-3) / (3 ln 10) of its start, 8.4 dB down.
    std::vector<double> pluck, swell;
    for (int b = 0; b < kNoteBlocks; ++b)
    {
        const double seconds = double(b * kBlock) / double(kSampleRate);
        pluck.push_back(std::pow(10.0, (-10.0 - 60.0 * seconds) / 10.0));
        swell.push_back(std::pow(10.0, (-20.0 - 40.0 * std::max(0.0, 0.6 - seconds)) / 10.0));
    }
    EXPECT_NEAR(soundingLevelDb(pluck), -18.4, 0.3);
    EXPECT_NEAR(soundingLevelDb(swell), -20.0, 0.01);
}

TEST(FactoryLibraryMeasures, TheDistanceCountsLevelSpectrumAndEnvelope)
{
    const Sound sound = measureSine(220.0, -20.0, 600.0);
    const Sound louder = measureSine(220.0, -18.0, 600.0);
    const Sound higher = measureSine(1760.0, -20.0, 600.0);
    const Sound longer = measureSine(220.0, -20.0, 200.0);
    EXPECT_NEAR(distanceDb(sound, sound), 0.0, 1e-9);
    EXPECT_NEAR(distanceDb(sound, louder), 2.0, 0.01);
    EXPECT_GT(distanceDb(sound, higher), 10.0);
    EXPECT_GT(distanceDb(sound, longer), kLeastDistanceDb);
}

// ---- The files and the recipes -----------------------------------------------------------------------

TEST(FactoryLibraryFiles, TheCheckedInFilesAreWhatTheRecipesMake)
{
    std::string pattern = (fs::temp_directory_path() / "factory-banks-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    std::string error;
    ASSERT_TRUE(factorybanks::writeFactoryBankFiles(folder.string(), error)) << error;

    std::set<std::string> written, checkedIn;
    for (const auto& entry : fs::directory_iterator(folder))
        written.insert(entry.path().filename().string());
    for (const auto& entry : fs::directory_iterator(checkedInFolder()))
        checkedIn.insert(entry.path().filename().string());
    EXPECT_EQ(checkedIn, written) << "regenerate with the target regenerate_factory_banks";
    for (const std::string& name : written)
        EXPECT_TRUE(readFile(folder / name) == readFile(checkedInFolder() / name))
            << name << " is stale: regenerate with the target regenerate_factory_banks";
    fs::remove_all(folder);
}

TEST(FactoryLibraryFiles, EveryFileIsNamedAfterTheBankItHolds)
{
    // A file named otherwise would be imported again at every start.
    for (const auto& entry : fs::directory_iterator(checkedInFolder()))
    {
        const std::string bytes = readFile(entry.path());
        ASSERT_GT(bytes.size(), 20u);
        const std::size_t first = 6 + ((std::size_t(uint8_t(bytes[4])) << 8) | uint8_t(bytes[5]));
        ASSERT_EQ(bytes.substr(first, 4), "BANK");
        const std::size_t length = (std::size_t(uint8_t(bytes[first + 4])) << 8) | uint8_t(bytes[first + 5]);
        EXPECT_EQ(entry.path().extension(), ".vortbank");
        EXPECT_EQ(entry.path().stem().string(), bytes.substr(first + 6, length));
    }
}

TEST(FactoryLibraryFiles, TheLibraryIsLargeEnoughAndEveryListFitsSevenBitSelection)
{
    const auto banks = factorybanks::buildFactoryBanks();
    EXPECT_GE(banks.size(), 3u);
    std::size_t presets = 0;
    std::set<std::string> subBankNames;
    for (const auto& bank : banks)
    {
        EXPECT_LT(bank.name, std::string(kUserBank)) << "the user bank would shift " << bank.name;
        for (const auto& subBank : bank.subBanks)
        {
            EXPECT_LE(subBank.presets.size(), std::size_t(kMaxPresetsPerSubBank)) << subBank.name;
            // Distinct names keep every merged sub-bank of the "All" bank as small as its source.
            EXPECT_TRUE(subBankNames.insert(subBank.name).second) << subBank.name;
            presets += subBank.presets.size();
        }
    }
    EXPECT_GE(presets, 200u);
}

TEST(FactoryLibraryFiles, NamesReadBackWholeAndEverySoundIsItsOwn)
{
    const auto isNameByte = [](char c) { return c >= '!' && c <= 'z'; };
    std::set<std::string> programs;
    for (const auto& bank : factorybanks::buildFactoryBanks())
        for (const auto& subBank : bank.subBanks)
        {
            std::set<std::string> names;
            for (const auto& preset : subBank.presets)
            {
                EXPECT_TRUE(std::all_of(preset.name.begin(), preset.name.end(), isNameByte)) << preset.name;
                EXPECT_TRUE(names.insert(preset.name).second) << preset.name;
                std::string words;
                for (const auto& [name, value] : factorybanks::parameterWords(preset.record))
                    words += name + ' ' + value + '\n';
                EXPECT_TRUE(programs.insert(words).second) << preset.name << " repeats another preset";
            }
        }
}

// ---- In the store ------------------------------------------------------------------------------------

TEST_F(FactoryLibraryTest, TheFirstRunSelectionLandsOnTheFlagshipPadAndStaysThereWithAUserBank)
{
    makeInstrument();
    const auto banks = factorybanks::buildFactoryBanks();
    ASSERT_EQ(manager->getNumBanks(), int(banks.size()) + 1);
    for (std::size_t b = 0; b < banks.size(); ++b)
        EXPECT_EQ(manager->getBankName(int(b)), banks[b].name);
    EXPECT_EQ(manager->getPresetName(factorybanks::kFirstRunBank, factorybanks::kFirstRunSubBank,
                                     factorybanks::kFirstRunPreset),
              factorybanks::kFirstRunPresetName);

    // A later start finds every bank known and imports nothing.
    makeInstrument();
    EXPECT_EQ(manager->getNumBanks(), int(banks.size()) + 1);

    // The user's own bank sorts after the factory banks.
    manager->setPresetNames(kUserBank, "Mine", "First");
    ASSERT_EQ(manager->savePresetToNewBank(), 0);
    EXPECT_EQ(manager->getBankName(int(banks.size())), kUserBank);
    EXPECT_EQ(manager->getPresetName(factorybanks::kFirstRunBank, factorybanks::kFirstRunSubBank,
                                     factorybanks::kFirstRunPreset),
              factorybanks::kFirstRunPresetName);
}

TEST_F(FactoryLibraryTest, EverySubBankOfTheAllBankFitsSevenBitSelection)
{
    makeInstrument();
    const int all = manager->getNumBanks() - 1;
    ASSERT_GT(manager->getNumSubBanks(all), 0);
    for (int s = 0; s < manager->getNumSubBanks(all); ++s)
        EXPECT_LE(manager->getNumPresets(all, s), kMaxPresetsPerSubBank) << manager->getSubBankName(all, s);
}

// One render per preset serves every rule below: the library test is the slowest of the suite.
TEST_F(FactoryLibraryTest, EveryPresetSoundsInRangeUnlikeTheOthersAndEveryBassLetsGoGently)
{
    makeInstrument();
    const int banks = manager->getNumBanks() - 1; // without "All"
    std::vector<Sound> sounds;
    float flagshipRms = 0.0f;
    for (int b = 0; b < banks; ++b)
        for (int s = 0; s < manager->getNumSubBanks(b); ++s)
            for (int p = 0; p < manager->getNumPresets(b, s); ++p)
            {
                const std::string name = manager->getBankName(b) + "/" + manager->getSubBankName(b, s) + "/" +
                                         manager->getPresetName(b, s, p);
                const auto [left, right] =
                    play(b, s, p, { 60 }, kReleaseBlocks, [this] { reachFromBelowWhenGliding(); });
                Sound sound = measure(left, right);
                sound.name = name;
                sound.bass = manager->getSubBankName(b, s) == kBassSubBank;
                EXPECT_TRUE(sound.finite) << name;
                EXPECT_GT(sound.peak, 0.02f) << name << " is silent";
                EXPECT_GT(sound.heldRms, 0.005) << name << " is barely audible";
                EXPECT_LE(sound.peak, 1.0f) << name << " clips";
                EXPECT_GE(sound.levelDb, kQuietestDb) << name << " is too quiet beside the others";
                EXPECT_LE(sound.levelDb, kLoudestDb) << name << " is too loud beside the others";
                if (sound.bass)
                {
                    EXPECT_GE(sound.releaseMs, kShortestBassReleaseMs) << name << " thumps at the note-off";
                }
                if (b == factorybanks::kFirstRunBank && s == factorybanks::kFirstRunSubBank &&
                    p == factorybanks::kFirstRunPreset)
                    flagshipRms = float(sound.heldRms);
                sounds.push_back(std::move(sound));
            }
    EXPECT_GE(sounds.size(), 200u);
    // The sound the first run greets the player with is a full one, not a faint swell.
    EXPECT_GT(flagshipRms, 0.03f);

    for (std::size_t i = 0; i < sounds.size(); ++i)
        for (std::size_t j = i + 1; j < sounds.size(); ++j)
            EXPECT_GE(distanceDb(sounds[i], sounds[j]), kLeastDistanceDb)
                << sounds[i].name << " sounds like " << sounds[j].name;

    // The figures behind the rules, for whoever tunes the recipes: IVS_LIBRARY_FIGURES=1.
    if (std::getenv("IVS_LIBRARY_FIGURES") != nullptr)
        for (std::size_t i = 0; i < sounds.size(); ++i)
        {
            std::size_t nearest = i == 0 ? 1 : 0;
            for (std::size_t j = 0; j < sounds.size(); ++j)
                if (j != i && distanceDb(sounds[i], sounds[j]) < distanceDb(sounds[i], sounds[nearest]))
                    nearest = j;
            std::printf("%s: level %.2f dBFS, release %.1f ms, nearest %s at %.2f dB\n",
                        sounds[i].name.c_str(), sounds[i].levelDb, sounds[i].releaseMs,
                        sounds[nearest].name.c_str(), distanceDb(sounds[i], sounds[nearest]));
        }
}

TEST_F(FactoryLibraryTest, AFullChordStaysWithinFullScale)
{
    makeInstrument();
    const int banks = manager->getNumBanks() - 1;
    for (int b = 0; b < banks; ++b)
        for (int s = 0; s < manager->getNumSubBanks(b); ++s)
            for (int p = 0; p < manager->getNumPresets(b, s); ++p)
            {
                const auto [left, right] = play(b, s, p, { 48, 55, 60, 64, 67 });
                const Sound sound = peakOf(left, right);
                EXPECT_TRUE(sound.finite) << manager->getPresetName(b, s, p);
                EXPECT_LE(sound.peak, 1.0f) << manager->getPresetName(b, s, p) << " clips";
            }
}

TEST_F(FactoryLibraryTest, ValuesFromOutsideNeverBreakOrBlastTheSound)
{
    // What a damaged or hand-edited bank file can carry: levels and mixes far past their range, "nan", "inf".
    const int ids[] = { 30, 42, 63, 65, 98, 101, 136 };
    const float values[] = { 1000.0f, -1000.0f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity() };
    for (const int id : ids)
        for (const float value : values)
        {
            const auto [left, right] =
                play(factorybanks::kFirstRunBank, factorybanks::kFirstRunSubBank,
                     factorybanks::kFirstRunPreset, { 60 }, 0, [&] { instrument->setParameter(id, value); });
            const Sound sound = peakOf(left, right);
            EXPECT_TRUE(sound.finite) << "id " << id << " value " << value;
            EXPECT_LE(sound.peak, 1.0f) << "id " << id << " value " << value;
        }
}

} // namespace
} // namespace vrtx::testing
