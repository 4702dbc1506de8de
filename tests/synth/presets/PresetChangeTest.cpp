// A preset change under a sounding chord, as a player hears it: the old sound fades out instead of being cut,
// nothing of it plays after the silence began (not its notes, not its echoes through the new preset's
// delay), and the new preset plays once it is in place.
#include "tools/factorybanks/FactoryLibrary.h"

#include "InstrumentMidi.h"
#include "PresetStoreFixture.h"
#include "synth/VorthelV.h"
#include "synth/presets/vrtxPresetManager.h"
#include "synth/presets/vrtxPresetTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vrtx::testing
{
namespace
{

constexpr float kChangeRate = 44100.0f;
constexpr int kChangeBlock = 512;
// 4410 frames, the window from which the largest step before the change is taken.
constexpr int kBeforeChange = int(kChangeRate / 10); // the 100 ms whose steps the change may not exceed
// 5 ms is 220.5 frames, cut to 220.
constexpr int kFadeLimit = int(kChangeRate * 0.005f);
constexpr int kAfterChange = int(kChangeRate * 2.5f); // longer than the library's longest echo builds up

// The environment variable wins if it is set. Otherwise the root is found by climbing four levels
// from this source file: presets, synth, tests, then the root itself. Moving the file to another
// depth breaks that count.
fs::path factoryFolder()
{
    const char* fromTestRun = std::getenv("IVS_SOURCE_DIR");
    const fs::path root = fromTestRun != nullptr
                              ? fs::path(fromTestRun)
                              : fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
    return root / "resources" / "Factory" / "Machines" / "VorthelVController";
}

// Answers the version query with 2400 and any other request with 0, so the instrument gets nothing
// else from its host.
intptr_t changeQuietHost(platform::EffectRecord*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == platform::HostOpcode::version ? 2400 : 0;
}

// A preset of -1 means that no place was found; the test checks for it before using the indices.
struct Place
{
    int bank = -1;
    int subBank = -1;
    int preset = -1;
};

enum class Request
{
    selection,     ///< the panel's preset buttons, on the main thread
    programChange, ///< a MIDI program change, on the audio thread
};

struct ChangeCase
{
    const char* name;
    const char* from;
    // Left empty for a program change, where the target is worked out from the starting place.
    const char* to;
    Request request;

    // Lets the test framework print the case by its name instead of as raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const ChangeCase& c) { return out << c.name; }
};

/** An instrument over a temporary store holding the factory library. */
class PresetChangeTest : public PresetStoreTest, public ::testing::WithParamInterface<ChangeCase>
{
protected:
    PresetChangeTest()
    {
        // The factory files are copied into the temporary root before the tree is built, so the
        // tree finds them and the originals are not worked on. copy_file() takes plain files, so
        // the source folder has to be flat.
        const fs::path factory = root / "Bundle" / "Factory" / "Machines" / "VorthelVController";
        fs::create_directories(factory);
        for (const auto& entry : fs::directory_iterator(factoryFolder()))
            fs::copy_file(entry.path(), factory / entry.path().filename());
        tree = std::make_unique<vrtxPresetTree>(settings);
        auto owned = std::make_unique<vrtxPresetManager>(*tree, settings);
        manager = owned.get();
        instrument = std::make_unique<VorthelV>(&changeQuietHost, std::move(owned));
        instrument->setSampleRate(kChangeRate);
        instrument->setBlockSize(kChangeBlock);
    }

    // The instrument owns the manager, which was built on the tree, so it goes while the tree and
    // the store still exist.
    ~PresetChangeTest() override { instrument.reset(); }

    // Returns the first exact match in bank order, or a Place full of -1. Leaving out the last
    // bank makes the result the preset's own place rather than its copy in the merged list.
    Place find(const std::string& name)
    {
        const int banks = manager->getNumBanks() - 1; // without "All"
        for (int b = 0; b < banks; ++b)
            for (int s = 0; s < manager->getNumSubBanks(b); ++s)
                for (int p = 0; p < manager->getNumPresets(b, s); ++p)
                    if (manager->getPresetName(b, s, p) == name)
                        return { b, s, p };
        return {};
    }

    /** Renders a block and appends both channels to the recording. */
    void render()
    {
        // Filled with 7.0 so that a frame the instrument leaves unwritten counts as loud sound and
        // cannot pass for silence.
        std::vector<float> l(kChangeBlock, 7.0f), r(kChangeBlock, 7.0f);
        float* outputs[2] = { l.data(), r.data() };
        instrument->processReplacing(nullptr, outputs, kChangeBlock);
        left.insert(left.end(), l.begin(), l.end());
        right.insert(right.end(), r.begin(), r.end());
    }

    void sendMidi(uint8_t status, uint8_t d1, uint8_t d2 = 0) { sendMidiTo(*instrument, status, d1, d2); }

    // Covers the frames from "from" up to but not including "to", over both channels. The step
    // into the first frame counts too, so a jump exactly at the change is caught; index 0 has no
    // predecessor and is skipped. An empty range gives 0.
    float largestStep(std::size_t from, std::size_t to) const
    {
        float largest = 0.0f;
        for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i)
            largest =
                std::max({ largest, std::fabs(left[i] - left[i - 1]), std::fabs(right[i] - right[i - 1]) });
        return largest;
    }

    std::unique_ptr<vrtxPresetTree> tree;
    std::unique_ptr<VorthelV> instrument;
    vrtxPresetManager* manager = nullptr;
    std::vector<float> left;
    std::vector<float> right;
};

const ChangeCase kChanges[] = {
    { "PadToLeadBySelection", factorybanks::kFirstRunPresetName, "SyncCry", Request::selection },
    { "LeadToPadBySelection", "SyncCry", factorybanks::kFirstRunPresetName, Request::selection },
    { "PadToItsNeighbourByProgramChange", factorybanks::kFirstRunPresetName, "", Request::programChange },
};

TEST_P(PresetChangeTest, TheOldSoundFadesOutAndNothingOfItFollows)
{
    const ChangeCase& change = GetParam();
    const Place from = find(change.from);
    ASSERT_GE(from.preset, 0) << change.from;
    // A program change carries only a preset number, so the target is the previous preset of the
    // same sub-bank. If the starting preset were the first, this would give -1 and the assertion
    // below would stop the test.
    Place to = change.request == Request::programChange ? Place{ from.bank, from.subBank, from.preset - 1 }
                                                        : find(change.to);
    ASSERT_GE(to.preset, 0) << change.to;

    manager->selectPreset(from.bank, from.subBank, from.preset, 1);
    manager->waitForLoads();
    // One block after the load lets the preset land before the notes arrive.
    render();
    for (const uint8_t note : { 48, 55, 60, 64 })
        sendMidi(0x90, note, 110);
    // Plays for at least 0.6 s, or 26460 frames. Whole blocks bring that to 52 * 512 = 26624, well
    // over the 4410 frames the next measurement looks back on.
    while (left.size() < std::size_t(kChangeRate * 0.6f))
        render();

    const std::size_t changeAt = left.size();
    // The chord's own steepest step serves as the measure for a click: a cut from full level to
    // zero would exceed it, a fade should not.
    const float before = largestStep(changeAt - kBeforeChange, changeAt);
    ASSERT_GT(before, 0.0f) << "the chord sounds before the change";
    if (change.request == Request::selection)
        manager->selectPreset(to.bank, to.subBank, to.preset, 1);
    else
        sendMidi(0xC0, uint8_t(to.preset));
    render(); // the change begins in this block, whether or not its read is done
    manager->waitForLoads();
    while (left.size() < changeAt + kAfterChange)
        render();

    EXPECT_LE(largestStep(changeAt, left.size()), before) << "no step larger than before the change";
    // Used only in the failure message below, to show where a click happened.
    const std::size_t largestAt = [&]
    {
        std::size_t at = changeAt;
        float largest = 0.0f;
        for (std::size_t i = changeAt; i < left.size(); ++i)
            if (const float step = std::fabs(left[i] - left[i - 1]); step > largest)
            {
                largest = step;
                at = i;
            }
        return at;
    }();
    // Compares with exact zero, so even a faint tail or echo in either channel moves this
    // position. The scan covers the full 2.5 s, while the sound must end within 220 frames.
    std::size_t lastSound = changeAt;
    for (std::size_t i = changeAt; i < left.size(); ++i)
        if (left[i] != 0.0f || right[i] != 0.0f)
            lastSound = i;
    EXPECT_LE(lastSound, changeAt + kFadeLimit)
        << "silent within 5 ms, and no echo of the old sound later: sound at " << lastSound - changeAt
        << " frames after the change, " << left[lastSound] << "; largest step at " << largestAt - changeAt;
    EXPECT_GT(std::fabs(left[changeAt]) + std::fabs(right[changeAt]), 0.0f) << "fades rather than cuts";
    const PresetSelection& selected = instrument->getSelection();
    EXPECT_EQ(manager->getPresetName(selected.currentBank, selected.currentSubBank, selected.currentPreset),
              manager->getPresetName(to.bank, to.subBank, to.preset));

    // The new preset plays.
    const std::size_t newNotesAt = left.size();
    // The recording was silent up to here, so a step above zero within these 40 blocks, about 0.46
    // s, can only come from the new note.
    sendMidi(0x90, 60, 110);
    for (int i = 0; i < 40; ++i)
        render();
    EXPECT_GT(largestStep(newNotesAt, left.size()), 0.0f);
}

// The case name becomes part of the test's name, so it has to be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Changes, PresetChangeTest, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

} // namespace
} // namespace vrtx::testing
