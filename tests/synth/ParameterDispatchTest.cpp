/*
 * Sends parameter ids and values through the dispatch and checks where they end up: in the program
 * record, in calls to the engine, or with the owner. The engine is a recorder that keeps the name
 * and numeric arguments of its calls, and the owner is a fake with list sizes chosen by the test.
 * Many setters combine several stored values, so a test often stores some first, clears the
 * recorded calls and then looks at the one change it is about. Repeated switch values and pending
 * program changes depend on flags in the dispatch, which a test sets before sending the value.
 */
#include "synth/ParameterDispatch.h"

#include "RecordingDispatchTarget.h"
#include "synth/ParameterTable.h"
#include "synth/PresetSelection.h"
#include "synth/ProgramRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace vrtx
{
namespace
{

using testing::EngineCall;
using testing::RecordingDispatchTarget;

/** The instrument around the dispatch: list sizes per bank and sub-bank, preset loads, host values. */
class FakeOwner final : public ParameterDispatch::Owner
{
public:
    std::map<int, int> subBanks;                ///< bank -> sub-bank count
    std::map<std::pair<int, int>, int> presets; ///< (bank, sub-bank) -> preset count
    int loads = 0;
    std::vector<std::pair<int, float>> overdriveChanges;
    // These differ from the values the tests send, so a read that returns them must have come from
    // the owner.
    float heldDrive = 0.25f;
    float heldDriveOutput = 0.75f;

    // Looks the bank up before indexing, because operator[] would insert an entry. An unlisted
    // bank has no sub-banks.
    int getNumSubBanks(int bank) override { return subBanks.count(bank) != 0 ? subBanks[bank] : 0; }
    int getNumPresets(int bank, int subBank) override
    {
        const auto key = std::make_pair(bank, subBank);
        return presets.count(key) != 0 ? presets[key] : 0;
    }
    void loadCurrentPreset() override { ++loads; }
    void overdriveValueChanged(int id, float value) override { overdriveChanges.emplace_back(id, value); }
    // An id other than 194 gets the output level.
    float overdriveValue(int id) override { return id == 194 ? heldDrive : heldDriveOutput; }
};

class ParameterDispatchTest : public ::testing::Test
{
protected:
    ProgramRecord record;
    PresetSelection selection;
    RecordingDispatchTarget engine;
    FakeOwner owner;
    // Declared last because members are built in order and this one is given the four above.
    ParameterDispatch dispatch{ record, selection, engine, owner };

    /** Sets a value and forgets the calls it made. */
    void preset(int id, float value)
    {
        // Only the engine's calls are forgotten. The stored value stays, and so does whatever the
        // owner recorded.
        dispatch.setParameter(id, value);
        engine.clear();
    }
};

// ---- Values from outside ---------------------------------------------------------------------------------

TEST_F(ParameterDispatchTest, ValuesFromOutsideNeverReachTheEngineNonFiniteOrPastTheirRange)
{
    // A preset file or chunk can carry any float: "nan", "inf" or a level of 1000.
    const float outside[] = { std::nanf(""), INFINITY, -INFINITY, 1000.0f, -1000.0f, 1.5f };
    // Walks the whole id range; numbers without a table entry are skipped. The record is not reset
    // between values, so each one meets the state left by the one before.
    for (int id = 0; id <= ParameterTable::kMaxId; ++id)
    {
        const ParameterInfo* info = ParameterTable::find(id);
        if (info == nullptr)
            continue;
        for (const float value : outside)
        {
            dispatch.setParameter(id, value);
            for (const EngineCall& call : engine.calls)
                for (const double arg : call.args)
                    ASSERT_TRUE(std::isfinite(arg))
                        << "id " << id << " value " << value << " in " << call.name;
            // Cleared for each value, so that a failure message names the value that caused the
            // call.
            engine.clear();
            const float stored = record.getParameter(id);
            ASSERT_TRUE(std::isfinite(stored)) << "id " << id << " value " << value;
            // Ids that hold other ranges, such as selectors and modes, only have to stay finite.
            if (ParameterTable::holdsUnitRange(id))
            {
                EXPECT_GE(stored, 0.0f) << "id " << id << " value " << value;
                EXPECT_LE(stored, 1.0f) << "id " << id << " value " << value;
            }
        }
    }
}

TEST_F(ParameterDispatchTest, ValuesWithinTheirRangeAreStoredAsGiven)
{
    // 0.37 is on no step and no switch edge: it must come back exactly.
    for (const int id : { 0, 30, 63, 65, 98, 101, 136 })
    {
        dispatch.setParameter(id, 0.37f);
        // Compared without tolerance: clamping must not alter a value that already fits.
        EXPECT_EQ(record.getParameter(id), 0.37f) << id;
    }
}

// ---- Cutoff ---------------------------------------------------------------------------------------------

TEST_F(ParameterDispatchTest, CoarseCutoffDropsTheFineFactorWhichTheFineKnobAddsBack)
{
    // The fine value is stored first, to show that a coarse change leaves it out of the cutoff
    // even though it is in the record.
    preset(18, 0.75f);
    dispatch.setParameter(17, 0.5f);
    ASSERT_EQ(engine.count("setFilterCutoff"), 1u);
    const EngineCall coarse = engine.last("setFilterCutoff");
    EXPECT_EQ(coarse.args[0], 0.0);
    EXPECT_EQ(coarse.args[1], -1.0);
    // 0.5 x 120 = 60 semitones, which is five octaves.
    EXPECT_FLOAT_EQ(float(coarse.args[2]), 265.6f); // 8.3 x 2^5

    dispatch.setParameter(18, 0.75f);
    // Sending the same fine value again is what brings its factor in; the stored coarse value
    // supplies the rest.
    EXPECT_FLOAT_EQ(float(engine.last("setFilterCutoff").args[2]), 265.6f * 1.0445973f);
    EXPECT_FLOAT_EQ(record.getParameter(17), 0.5f);
    EXPECT_FLOAT_EQ(record.getParameter(18), 0.75f);
}

TEST_F(ParameterDispatchTest, CutoffStepsAreWholeSemitonesOfTheStoredCoarseValue)
{
    // 0.504 and 0.5 lie within one step of 1/120: the same cutoff.
    dispatch.setParameter(17, 0.504f);
    // 0.504 x 120 = 60.48 is cut to 60 semitones.
    EXPECT_FLOAT_EQ(float(engine.last("setFilterCutoff").args[2]), 265.6f);
    dispatch.setParameter(17, 0.6f); // 72 semitones: 8.3 x 64
    EXPECT_FLOAT_EQ(float(engine.last("setFilterCutoff").args[2]), 531.2f);
    dispatch.setParameter(22, 0.5f); // the VS filter: 15.38 x 1.084^50
    const EngineCall vs = engine.last("setFilterCutoff");
    EXPECT_EQ(vs.args[0], 1.0);
    // This filter has 100 steps, so 0.5 gives the exponent 50.
    EXPECT_FLOAT_EQ(float(vs.args[2]), float(15.38 * std::pow(1.084, 50)));
}

// ---- Switch groups ----------------------------------------------------------------------------------------

TEST_F(ParameterDispatchTest, RepeatedSwitchSidesAreSkippedOutsideAProgramApply)
{
    std::vector<int> ids;
    for (int id = 108; id <= 115; ++id)
        ids.push_back(id);
    for (int id = 122; id <= 129; ++id)
        ids.push_back(id);

    for (int id : ids)
    {
        SCOPED_TRACE(id);
        preset(id, 0.7f);
        // 0.7 and 0.9 lie on the same side of the switch. The call is dropped before the store, so
        // the record keeps 0.7 as well.
        dispatch.setParameter(id, 0.9f);
        EXPECT_TRUE(engine.calls.empty());
        EXPECT_FLOAT_EQ(record.getParameter(id), 0.7f);

        dispatch.setParameter(id, 0.2f); // the other side goes through
        EXPECT_FALSE(engine.calls.empty());
        EXPECT_FLOAT_EQ(record.getParameter(id), 0.2f);
        engine.clear();
    }
}

TEST_F(ParameterDispatchTest, ProgramApplyStoresAndAppliesRepeatedSwitches)
{
    preset(109, 0.7f);
    // While a program is applied, a repeated side must still go through; otherwise the engine
    // could keep a setting from the previous program.
    dispatch.setProgramApplying(true);
    dispatch.setParameter(109, 0.9f);
    EXPECT_FLOAT_EQ(record.getParameter(109), 0.9f);
    ASSERT_EQ(engine.count("setOscWaveforms"), 1u);
    EXPECT_EQ(engine.last("setOscWaveforms").args, (std::vector<double>{ 0, -1, 1, 0, 0 }));
}

TEST_F(ParameterDispatchTest, SwitchesOutsideTheGroupsReapplyEveryTime)
{
    preset(116, 0.7f);
    dispatch.setParameter(116, 0.9f);
    // 116 is a switch too, but not one of the sixteen ids above, so the same side is sent again.
    EXPECT_EQ(engine.count("setLfoMidiSync"), 1u);
}

// ---- Ignored and unstored ids -----------------------------------------------------------------------------

TEST_F(ParameterDispatchTest, IgnoredIdsChangeNeitherTheProgramNorTheEngine)
{
    // Written straight to the record, so that the read at the end has a value to find although the
    // dispatch ignores id 70.
    record.setParameter(70, 0.3f);
    ProgramRecord before = record;
    for (int id : { 68, 70, 95, 209, 213, 219, 221, 500, -1 })
    {
        SCOPED_TRACE(id);
        dispatch.setParameter(id, 0.9f);
        EXPECT_TRUE(engine.calls.empty());
        // Compares the whole record, so a stray write under another id is noticed too.
        EXPECT_EQ(std::memcmp(before.data(), record.data(), ProgramRecord::kSize), 0);
    }
    EXPECT_FLOAT_EQ(dispatch.getParameter(70), 0.3f);
    // Ids without a stored value read as 0, negative ones included.
    EXPECT_EQ(dispatch.getParameter(221), 0.0f);
    EXPECT_EQ(dispatch.getParameter(-5), 0.0f);
}

TEST_F(ParameterDispatchTest, HostHeldAndControlValuesGoOutWithoutBeingStored)
{
    const ProgramRecord before = record;
    dispatch.setParameter(194, 0.4f);
    dispatch.setParameter(195, 0.6f);
    dispatch.setParameter(196, 0.1f);
    dispatch.setParameter(197, 0.2f);
    EXPECT_EQ(std::memcmp(before.data(), record.data(), ProgramRecord::kSize), 0);
    ASSERT_EQ(owner.overdriveChanges.size(), 2u);
    EXPECT_EQ(owner.overdriveChanges[0], std::make_pair(194, 0.4f));
    EXPECT_EQ(owner.overdriveChanges[1], std::make_pair(195, 0.6f));
    // The recorder holds doubles, so the expected value is the float widened; a plain 0.1 would
    // differ in its last digits.
    EXPECT_EQ(engine.last("setControlValue1").args, (std::vector<double>{ -1, double(0.1f) }));
    EXPECT_EQ(engine.last("setControlValue2").args, (std::vector<double>{ -1, double(0.2f) }));
    // Reads ask the owner, and this fake does not take over the values it was sent.
    EXPECT_FLOAT_EQ(dispatch.getParameter(194), 0.25f);
    EXPECT_FLOAT_EQ(dispatch.getParameter(195), 0.75f);
}

// ---- Range and mode mappings ------------------------------------------------------------------------------

struct RangeCase
{
    float lowFrequency; // 114
    float keyboard;     // 115
    int range;
};

class OscBRangeTest : public ParameterDispatchTest, public ::testing::WithParamInterface<RangeCase>
{
};

TEST_P(OscBRangeTest, LowFrequencyModeWinsOverKeyboardTracking)
{
    const RangeCase c = GetParam();
    // Without this, a switch sent on the side it already has would be skipped and the expected
    // calls might not appear.
    dispatch.setProgramApplying(true);
    dispatch.setParameter(114, c.lowFrequency);
    dispatch.setParameter(115, c.keyboard);
    // 115 sets the keyboard switch before the range.
    const std::vector<std::string> names = engine.names();
    // The keyboard switch has to be the last call but one, with the range as the last.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[names.size() - 2], "setOscBKeyboard");
    EXPECT_EQ(engine.last("setOscBKeyboard").args[1], c.keyboard >= 0.5f ? 1.0 : 0.0);
    // Low frequency gives range 0 whatever the keyboard switch says. Otherwise tracking selects 3
    // and no tracking 1.
    EXPECT_EQ(engine.last("setOscRange").args, (std::vector<double>{ 1, 0, -1, double(c.range) }));
}

INSTANTIATE_TEST_SUITE_P(Ranges, OscBRangeTest,
                         ::testing::Values(RangeCase{ 1.0f, 1.0f, 0 }, RangeCase{ 0.0f, 1.0f, 3 },
                                           RangeCase{ 0.0f, 0.0f, 1 }, RangeCase{ 1.0f, 0.0f, 0 }));

// One value sent to one id, with the engine call it must cause. The argument field is an index
// into that call's arguments, and only that one is compared.
struct MappingCase
{
    int id;
    float value;
    const char* call;
    std::size_t argument;
    double expected;
};

class ModeMappingTest : public ParameterDispatchTest, public ::testing::WithParamInterface<MappingCase>
{
};

TEST_P(ModeMappingTest, StoredValueSelectsTheEngineSetting)
{
    const MappingCase c = GetParam();
    dispatch.setParameter(c.id, c.value);
    ASSERT_EQ(engine.count(c.call), 1u);
    const EngineCall call = engine.last(c.call);
    // Stops the test before a call with too few arguments is indexed past its end.
    ASSERT_GT(call.args.size(), c.argument);
    EXPECT_NEAR(call.args[c.argument], c.expected, 1e-6);
}

// Play modes are not in order: 0 and 1 swap, 2 and 3 give 3 and 4, and the other values tried,
// even 2.5, give 5. The voice choice is an index, so 7 means 8 voices and 8 means 16. Bend range
// is 1 + 11 v: 1/11 gives 2 semitones. Oscillator width runs backwards, from 0.99 at the low end
// to 0. Model and filter type drop the fraction, so 2.7 selects 2.
INSTANTIATE_TEST_SUITE_P(
    Modes, ModeMappingTest,
    ::testing::Values(
        // Play mode.
        MappingCase{ 191, 0.0f, "setPlayMode", 0, 1 }, MappingCase{ 191, 1.0f, "setPlayMode", 0, 0 },
        MappingCase{ 191, 2.0f, "setPlayMode", 0, 3 }, MappingCase{ 191, 3.0f, "setPlayMode", 0, 4 },
        MappingCase{ 191, 2.5f, "setPlayMode", 0, 5 }, MappingCase{ 191, 7.0f, "setPlayMode", 0, 5 },
        // Voice count: the choice table, held to its ends.
        MappingCase{ 192, 0.0f, "setVoiceCount", 0, 1 }, MappingCase{ 192, 7.0f, "setVoiceCount", 0, 8 },
        MappingCase{ 192, 8.0f, "setVoiceCount", 0, 16 }, MappingCase{ 192, 9.0f, "setVoiceCount", 0, 32 },
        MappingCase{ 192, 40.0f, "setVoiceCount", 0, 32 }, MappingCase{ 192, -3.0f, "setVoiceCount", 0, 1 },
        // Glide mode in thirds.
        MappingCase{ 139, 0.2f, "setGlideOn", 1, 0 }, MappingCase{ 139, 0.5f, "setGlideOn", 1, 1 },
        MappingCase{ 139, 0.9f, "setGlideOn", 1, 2 },
        // Pitch-bend range 1 to 12 semitones.
        MappingCase{ 144, 0.0f, "setPitchBendRange", 1, 1 },
        MappingCase{ 144, 1.0f / 11.0f, "setPitchBendRange", 1, 2 },
        MappingCase{ 144, 1.0f, "setPitchBendRange", 1, 12 },
        // Master tune pieces: a + b v.
        MappingCase{ 107, 0.0f, "setTune", 1, 0.97 },
        MappingCase{ 107, 0.5f, "setTune", 1, 0.99 + 0.018635402 * 0.5 },
        MappingCase{ 107, 1.0f, "setTune", 1, 0.846 + 0.186354 },
        // Curves with their clamping ends.
        MappingCase{ 0, -1.0f, "setOscWidth", 3, 0.99 }, MappingCase{ 0, 2.0f, "setOscWidth", 3, 0.0 },
        MappingCase{ 102, 2.0f, "setGlideTime", 1, 2000 }, MappingCase{ 106, 1.0f, "setMasterVolume", 0, 3 },
        MappingCase{ 25, 1.0f, "setEnvDecay", 2, 2750 }, MappingCase{ 31, -1.0f, "setEnvRelease", 2, 0.125 },
        MappingCase{ 20, 1.0f, "setFilterEnvelopeAmount", 1, 100 },
        MappingCase{ 103, 0.0f, "setPitchBend", 0, -1 }, MappingCase{ 156, 2.7f, "setModel", 0, 2 },
        MappingCase{ 190, 3.2f, "setFilterType", 2, 3 },
        // Switches on above one half only.
        MappingCase{ 220, 0.5f, "setFootExpression", 0, 0 },
        MappingCase{ 220, 0.51f, "setFootExpression", 0, 1 },
        MappingCase{ 185, 0.5f, "setMixerEnvelopeOn", 2, 0 }));

TEST_F(ParameterDispatchTest, EnvelopeIdsAddressTheirLevelsAndTimes)
{
    dispatch.setParameter(36, 1.5f); // first envelope, level 2, held to 1
    // The arguments are the envelope, -1, the level or time number and the mapped value.
    EXPECT_EQ(engine.last("setEnvelope4Level").args, (std::vector<double>{ 0, -1, 2, 1 }));
    // The clamped value is what gets stored, so the record and the engine agree.
    EXPECT_FLOAT_EQ(record.getParameter(36), 1.0f);
    dispatch.setParameter(41, -1.0f); // its alternate fourth time, held to 0
    // A time of 0 maps to 11 and a time of 1 to 40000, so it does not reach zero.
    EXPECT_EQ(engine.last("setEnvelope4Time").args, (std::vector<double>{ 0, -1, 5, 11 }));
    dispatch.setParameter(47, 1.0f); // second envelope, time 3
    EXPECT_EQ(engine.last("setEnvelope4Time").args, (std::vector<double>{ 1, -1, 3, 40000 }));
    dispatch.setParameter(50, 1.0f);
    EXPECT_EQ(engine.last("setEnvelope4Time").args, (std::vector<double>{ 1, -1, 5, 40000 }));
    dispatch.setParameter(24, 1.0f); // ADSR attack of the filter envelope
    EXPECT_EQ(engine.last("setEnvAttack").args, (std::vector<double>{ 1, -1, 7400 }));
}

TEST_F(ParameterDispatchTest, WaveNumbersAreStoredOnTheMiddleOfTheirStep)
{
    dispatch.setParameter(8, 0.5f);
    // Step 47 of 95 spans 47/95 to 48/95, and its middle is 47.5 / 95 = 0.5. A value kept in the
    // middle still falls in the same step after a small rounding error.
    EXPECT_FLOAT_EQ(record.getParameter(8), (47.0f + 0.5f) / 95.0f);
    EXPECT_EQ(engine.last("setOscWidth").args, (std::vector<double>{ 1, 1, -1, 0.5 }));
    dispatch.setParameter(14, 3.0f);
    // 3.0 is past the end and is held to 1 before it reaches the engine.
    EXPECT_EQ(engine.last("setOscWidth").args, (std::vector<double>{ 3, 1, -1, 1 }));
}

TEST_F(ParameterDispatchTest, MixerRoutingTakesSourcesFromTheFourSelectors)
{
    dispatch.setParameter(157, 1.0f);
    dispatch.setParameter(158, 0.0f);
    dispatch.setParameter(159, 1.0f);
    dispatch.setParameter(160, 0.0f);
    dispatch.setParameter(161, 1.0f);
    // The call made for 161 carries what the four selectors stored before it, so only this last
    // call shows the full routing.
    EXPECT_EQ(engine.last("setMixerRouting").args, (std::vector<double>{ -1, 0, 3, 6, 5, 0, 1 }));
    dispatch.setParameter(157, 0.5f); // neither 0 nor 1
    // At 1 this selector gave source 0; a value matching neither end gives 6.
    EXPECT_EQ(engine.last("setMixerRouting").args[1], 6.0);
}

TEST_F(ParameterDispatchTest, DelayTimesFollowTheSyncSwitch)
{
    // The tempo is passed along in the delay calls, with sync on and with sync off.
    dispatch.setHostTempo(140.0);
    preset(132, 0.5f); // step 8: tempo times 2
    preset(133, 1.0f);
    dispatch.setParameter(134, 1.0f);
    // Changing the switch sends both delays again, because the same stored value now means
    // something else.
    ASSERT_EQ(engine.count("setDelayTime"), 2u);
    EXPECT_EQ(engine.calls[0].args, (std::vector<double>{ 0, 1, 2, 140 }));
    EXPECT_EQ(engine.calls[1].args, (std::vector<double>{ 1, 1, 9, 140 }));
    dispatch.setParameter(134, 0.0f);
    // The second delay is still stored as 1: with sync on that was 9, with sync off it is a time
    // of 3000.
    EXPECT_EQ(engine.last("setDelayTime").args, (std::vector<double>{ 1, 0, 3000, 140 }));
}

// ---- Matrix selectors -------------------------------------------------------------------------------------

TEST_F(ParameterDispatchTest, SelectorsTakeTheIntegerPartAndTheirLineAmount)
{
    dispatch.setParameter(198, 37.9f);
    // The fraction is gone from the stored value too, so both ways of reading agree on 37.
    EXPECT_EQ(dispatch.getIntParameter(198), 37);
    EXPECT_FLOAT_EQ(dispatch.getParameter(198), 37.0f);
    EXPECT_EQ(engine.last("setMatrixLine").args, (std::vector<double>{ -1, 0, 37, 1 }));

    preset(147, 0.75f); // line 2, bipolar
    dispatch.setIntParameter(200, 5);
    EXPECT_EQ(engine.last("setMatrixLine").args, (std::vector<double>{ -1, 2, 5, 0.5 }));
    preset(151, 0.75f); // line 6, as it is
    dispatch.setIntParameter(204, -1);
    // The selector is passed on unsigned, so -1 arrives as 2^32 - 1.
    EXPECT_EQ(engine.last("setMatrixLine").args, (std::vector<double>{ -1, 6, 4294967295.0, 0.75 }));

    dispatch.setParameter(154, 0.25f); // amount of line 9 with its stored selector
    dispatch.setIntParameter(207, 9);
    EXPECT_EQ(engine.last("setMatrixLine").args, (std::vector<double>{ -1, 9, 9, -0.5 }));

    engine.clear();
    // 197 takes a float through setParameter but is not a selector, so the integer setter leaves
    // it alone, just like 209.
    dispatch.setIntParameter(197, 4);
    dispatch.setIntParameter(209, 4);
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_EQ(dispatch.getIntParameter(209), 0);
}

// ---- Selection ----------------------------------------------------------------------------------------

TEST_F(ParameterDispatchTest, PresetValueOnlyMovesTheIndexWithoutAPendingChange)
{
    selection.presetCount = 10;
    dispatch.setParameter(212, 0.5f);
    // 0.5 x 10 = 5. Without the pending flag a host can move the value and no preset is loaded.
    EXPECT_EQ(selection.currentPreset, 5);
    EXPECT_EQ(owner.loads, 0);
}

TEST_F(ParameterDispatchTest, PendingChangeLoadsThePresetOnceAndClears)
{
    selection.presetCount = 64;
    dispatch.setProgramChangePending(true);
    // 63/64 of 64 presets is index 63.
    dispatch.setParameter(212, 63.0f / 64.0f);
    EXPECT_EQ(selection.currentPreset, 63);
    EXPECT_EQ(owner.loads, 1);
    EXPECT_FALSE(dispatch.isProgramChangePending());
    dispatch.setParameter(212, 0.0f);
    // The first load cleared the flag, so moving back to 0 changes the index but does not load
    // again.
    EXPECT_EQ(owner.loads, 1);
}

TEST_F(ParameterDispatchTest, BankChangeRefetchesCountsAndClearsThePendingFlagWithoutLoading)
{
    selection.bankCount = 4;
    owner.subBanks[3] = 2;
    owner.presets[{ 3, 1 }] = 8;
    // Stored directly, so that the sub-bank and preset positions are in place without passing
    // through the dispatch.
    record.setParameter(211, 0.5f);
    record.setParameter(212, 0.25f);
    dispatch.setProgramChangePending(true);

    dispatch.setParameter(210, 0.75f);
    // The bank change works downwards using the stored positions: 0.75 x 4 = 3, then 0.5 x 2 = 1,
    // then 0.25 x 8 = 2. Each count has to be fetched before the next index can be found.
    EXPECT_EQ(selection.currentBank, 3);
    EXPECT_EQ(selection.subBankCount, 2);
    EXPECT_EQ(selection.currentSubBank, 1);
    EXPECT_EQ(selection.presetCount, 8);
    EXPECT_EQ(selection.currentPreset, 2);
    EXPECT_FALSE(dispatch.isProgramChangePending());
    // The pending change is used up by the bank move, yet nothing is loaded.
    EXPECT_EQ(owner.loads, 0);

    dispatch.setProgramChangePending(true);
    dispatch.setParameter(211, 0.0f);
    EXPECT_EQ(selection.currentSubBank, 0);
    // The fake lists no presets for bank 3, sub-bank 0, so the count is 0 and the index falls back
    // to 0.
    EXPECT_EQ(selection.presetCount, 0);
    EXPECT_EQ(selection.currentPreset, 0);
    EXPECT_FALSE(dispatch.isProgramChangePending());
}

TEST(SelectionIndexTest, NearestPositionHeldToTheList)
{
    EXPECT_EQ(ParameterDispatch::selectionIndex(0.5f, 10), 5);
    // 4.6 is rounded to 5, not cut to 4.
    EXPECT_EQ(ParameterDispatch::selectionIndex(0.46f, 10), 5);
    // 1.0 x 10 would be one past the end and is held to 9.
    EXPECT_EQ(ParameterDispatch::selectionIndex(1.0f, 10), 9);
    EXPECT_EQ(ParameterDispatch::selectionIndex(-1.0f, 10), 0);
    // An empty list has no valid position; the answer is 0, not -1.
    EXPECT_EQ(ParameterDispatch::selectionIndex(0.7f, 0), 0);
    EXPECT_EQ(ParameterDispatch::selectionIndex(std::nanf(""), 4), 0);
    // A float this large does not fit an int, and converting it would be undefined, so the limit
    // has to apply first.
    EXPECT_EQ(ParameterDispatch::selectionIndex(1e30f, 4), 3);
}

// ---- MIDI channel -----------------------------------------------------------------------------------------

TEST_F(ParameterDispatchTest, ChannelChangeReleasesNotesOnlyWhenItChanges)
{
    // 3.7 is cut to channel 3, and the record receives 3 as well.
    dispatch.setParameter(193, 3.7f);
    EXPECT_EQ(engine.count("allNotesOff"), 1u);
    EXPECT_EQ(dispatch.getReceiveChannel(), 3);
    EXPECT_FLOAT_EQ(record.getParameter(193), 3.0f);
    // 3.2 also means channel 3, so sounding notes are left alone.
    dispatch.setParameter(193, 3.2f);
    EXPECT_EQ(engine.count("allNotesOff"), 1u);
    EXPECT_FLOAT_EQ(record.getParameter(193), 3.0f);
}

// ---- Combined setters read the record after the store -------------------------------------------------

TEST_F(ParameterDispatchTest, CombinedSettersReadTheirSiblingsAfterTheStore)
{
    preset(54, 0.3f);
    dispatch.setParameter(104, 0.6f);
    ASSERT_EQ(engine.names(), (std::vector<std::string>{ "setWheelModAmounts", "setModWheel" }));
    // The amounts go out first and already contain the new 0.6 next to the stored 0.3, so the
    // store must come before the call.
    EXPECT_EQ(engine.calls[0].args, (std::vector<double>{ -1, double(0.3f), double(0.6f) }));

    preset(96, 1.0f);
    preset(97, 1.0f);
    preset(98, 0.4f);
    dispatch.setParameter(131, 2.0f);
    // The two siblings stored as 1 arrive as 0.5 and 1, while 0.4 passes through unscaled.
    EXPECT_EQ(engine.last("setChorus").args, (std::vector<double>{ 2, double(0.4f), 0.5, 1 }));

    dispatch.setParameter(173, 0.8f); // point 1 y, with its x
    preset(172, 0.1f);
    // Sent again after the x value has changed, so the call must pick up 0.1 from the record. This
    // id is not in the switch groups, so the repeat is not skipped.
    dispatch.setParameter(173, 0.8f);
    EXPECT_EQ(engine.last("setMixerEnvelopePoint").args,
              (std::vector<double>{ -1, 0, 1, double(0.1f), double(0.8f) }));

    dispatch.setParameter(163, 0.6f);
    EXPECT_EQ(engine.last("setNoiseToFilters").args, (std::vector<double>{ 0, 1, -1, 1 }));
}

} // namespace
} // namespace vrtx
