// The factory sound library: the checked-in bank files are what the recipes make, they import into the store
// under their own names, the first run's selection lands on the intended preset, and every preset sounds.
#include "tools/factorybanks/FactoryLibrary.h"

#include "PresetStoreFixture.h"
#include "synth/VorthelV.h"
#include "synth/presets/vrtxPresetManager.h"
#include "synth/presets/vrtxPresetTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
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
constexpr int kMaxPresetsPerSubBank = 128;
constexpr float kAudibleDifference = 0.05f;
constexpr const char* kUserBank = "MyPresets";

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

/** What a preset gave for one note: its level and a coarse outline of its sound. */
struct Rendering
{
    float peak = 0.0f;
    double rms = 0.0;
    bool finite = true;
    /** Per block, both channels: the rms, then the rms of the sample-to-sample change (how bright it is). */
    std::vector<float> outline;
};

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
        platform::MidiEvent event;
        event.header.deltaFrames = 0;
        event.midiData[0] = status;
        event.midiData[1] = note;
        event.midiData[2] = velocity;
        platform::Event* pointer = &event.header;
        platform::EventList list;
        list.count = 1;
        list.events = &pointer;
        instrument->processEvents(&list);
    }

    /** A fresh instrument loads the preset and plays the notes (middle C alone unless told otherwise). */
    Rendering play(int bank, int subBank, int preset, const std::vector<uint8_t>& notes = { 60 },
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
        Rendering result;
        double sum = 0.0;
        double previousLeft = 0.0;
        double previousRight = 0.0;
        for (int b = 0; b < kNoteBlocks; ++b)
        {
            renderBlock(left, right);
            double blockSum = 0.0;
            double changeSum = 0.0;
            for (int i = 0; i < kBlock; ++i)
            {
                changeSum += std::pow(double(left[std::size_t(i)]) - previousLeft, 2.0) +
                             std::pow(double(right[std::size_t(i)]) - previousRight, 2.0);
                previousLeft = left[std::size_t(i)];
                previousRight = right[std::size_t(i)];
                for (const float sample : { left[std::size_t(i)], right[std::size_t(i)] })
                {
                    result.finite = result.finite && std::isfinite(sample);
                    result.peak = std::max(result.peak, std::fabs(sample));
                    blockSum += double(sample) * double(sample);
                }
            }
            sum += blockSum;
            result.outline.push_back(float(std::sqrt(blockSum / (2.0 * kBlock))));
            result.outline.push_back(float(std::sqrt(changeSum / (2.0 * kBlock))));
        }
        result.rms = std::sqrt(sum / (2.0 * kBlock * kNoteBlocks));
        return result;
    }

    std::unique_ptr<vrtxPresetTree> tree;
    std::unique_ptr<VorthelV> instrument;
    vrtxPresetManager* manager = nullptr;
};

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

TEST_F(FactoryLibraryTest, EveryPresetSoundsAtMiddleCWithinFullScaleAndUnlikeTheOthers)
{
    makeInstrument();
    const int banks = manager->getNumBanks() - 1; // without "All"
    std::vector<std::pair<std::string, std::vector<float>>> outlines;
    float flagshipRms = 0.0f;
    for (int b = 0; b < banks; ++b)
        for (int s = 0; s < manager->getNumSubBanks(b); ++s)
            for (int p = 0; p < manager->getNumPresets(b, s); ++p)
            {
                const std::string name = manager->getBankName(b) + "/" + manager->getSubBankName(b, s) + "/" +
                                         manager->getPresetName(b, s, p);
                const Rendering sound = play(b, s, p);
                EXPECT_TRUE(sound.finite) << name;
                EXPECT_GT(sound.peak, 0.02f) << name << " is silent";
                EXPECT_GT(sound.rms, 0.005) << name << " is barely audible";
                EXPECT_LE(sound.peak, 1.0f) << name << " clips";
                if (b == factorybanks::kFirstRunBank && s == factorybanks::kFirstRunSubBank &&
                    p == factorybanks::kFirstRunPreset)
                    flagshipRms = float(sound.rms);
                outlines.emplace_back(name, sound.outline);
            }
    EXPECT_GE(outlines.size(), 200u);
    // The sound the first run greets the player with is a full one, not a faint swell.
    EXPECT_GT(flagshipRms, 0.03f);

    // Two presets differ audibly when level or brightness differ somewhere by a few percent of the louder.
    for (std::size_t i = 0; i < outlines.size(); ++i)
        for (std::size_t j = i + 1; j < outlines.size(); ++j)
        {
            const auto& a = outlines[i].second;
            const auto& b = outlines[j].second;
            float difference = 0.0f;
            for (std::size_t k = 0; k < a.size(); ++k)
                difference = std::max(difference, std::fabs(a[k] - b[k]) / std::max({ a[k], b[k], 1e-6f }));
            EXPECT_GT(difference, kAudibleDifference)
                << outlines[i].first << " sounds like " << outlines[j].first;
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
                const Rendering sound = play(b, s, p, { 48, 55, 60, 64, 67 });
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
            const Rendering sound =
                play(factorybanks::kFirstRunBank, factorybanks::kFirstRunSubBank,
                     factorybanks::kFirstRunPreset, { 60 }, [&] { instrument->setParameter(id, value); });
            EXPECT_TRUE(sound.finite) << "id " << id << " value " << value;
            EXPECT_LE(sound.peak, 1.0f) << "id " << id << " value " << value;
        }
}

} // namespace
} // namespace vrtx::testing
