/*
 * Checks the named parameter ids against the parameter table and against the controller numbering,
 * in three tests that share no state. Names and kinds are looked up in the table by id, so a
 * listed constant with the wrong value shows up as a wrong text or kind. The controller test runs
 * in both directions: it splits an id into number and channel, then rebuilds the id from the two.
 */
#include "protocol/ParameterIds.h"
#include "synth/ParameterTable.h"

#include <gtest/gtest.h>

#include <string>

namespace vrtx
{
namespace
{

using P = ParameterId;

// A name that drifted onto a neighbour's id would still compile; the table's own names catch it.
TEST(ParameterIds, NamesLandOnTheRowsTheyDescribe)
{
    struct Case
    {
        int id;
        const char* longName;
    };
    const Case cases[] = {
        { P::kOscAWidth, "Osc A Width" },
        { P::kWaveDCoarse, "WaveOsc D Freq" },
        { P::kCutoff, "Filter CutOff " },
        { P::kCutoffFine, "Fine Filter CutOff " },
        { P::kVsCutoff, "VS Filter CutOff " },
        { P::kAmpEnvelopeAttack, "Envelope Vca Attack" },
        { P::kEnvelope1Time4Alternate, "4 points Envelope1 Time 4 Alternate" },
        { P::kEnvelope2Time4Alternate, "4 points Envelope2 Time 4 Alternate" },
        { P::kFilterEnvelopeLevel, "Env Filter Amount" },
        { P::kVsVcaLevel, "Vs VCA Level" },
        { P::kChorusMix, "Chorus Dry-Wet" },
        { P::kVolume, "General Volume" },
        { P::kOscBKeyboard, "Osc B Keyb" },
        { P::kDelaySync, "Delay Midi Synchro" },
        { P::kTestTone, "A440" },
        { P::kMatrixAmount11, "Mod Matrix Amount line 11" },
        { P::kMixerPadToVor5, "Pad Mixer to Vor5 Filter" },
        { P::kMixerEnvelopeX0, "Mixer Envelope point 0 X" },
        { P::kMixerEnvelopeTime4Alternate, "Mixer Envelope time 4 Alternate" },
        { P::kPlayMode, "Play Mode" },
        { P::kMidiChannel, "Midi Channel" },
        { P::kFootExpression, "Foot Expression" },
    };
    // Wrapping the name in std::string compares characters rather than addresses. The match is
    // exact, so the trailing blank in "Filter CutOff " counts too.
    for (const auto& c : cases)
        EXPECT_EQ(std::string(ParameterTable::fullName(c.id)), c.longName) << c.id;

    const ParameterKind selection = ParameterKind::Selection;
    // find returns null for an id without a row, so reading kind straight from its result relies
    // on these ids lying within 0 to kMaxId.
    EXPECT_EQ(ParameterTable::find(P::kBank)->kind, selection);
    EXPECT_EQ(ParameterTable::find(P::kSubBank)->kind, selection);
    EXPECT_EQ(ParameterTable::find(P::kPreset)->kind, selection);
    EXPECT_EQ(ParameterTable::find(P::kMatrixSelector1)->kind, ParameterKind::Selector);
    EXPECT_EQ(ParameterTable::find(P::kMatrixSelector11)->kind, ParameterKind::Selector);
    EXPECT_EQ(ParameterTable::find(P::kDrive)->kind, ParameterKind::HostHeld);
    EXPECT_EQ(P::kLast, ParameterTable::kMaxId);
}

// Hosts see 209 parameters: the declared ids end on the last matrix selector, the row before the first one
// the table ignores.
TEST(ParameterIds, DeclaredIdsEndWhereTheTableStartsIgnoring)
{
    // Ids count from 0, so 209 of them end at 208. Rows still exist above that, up to kMaxId.
    EXPECT_EQ(ParameterTable::kDeclaredCount, 209);
    EXPECT_EQ(ParameterTable::find(P::kLastDeclared)->kind, ParameterKind::Selector);
    EXPECT_EQ(ParameterTable::find(P::kLastDeclared + 1)->kind, ParameterKind::Ignored);
}

TEST(ParameterIds, ControllersAreTheIdSplitOverTwoChannels)
{
    struct Case
    {
        int id;
        int number;
        int channel;
    };
    // Channel 1 starts at id 0 and channel 2 at id 128. kFootExpression is id 220, so it becomes
    // number 220 - 128 = 92 on channel 2.
    const Case cases[] = {
        { P::kOscAWidth, 0, 1 },
        { P::kVsCutoff, 22, 1 },
        { P::kVolume, 106, 1 },
        { P::kOscASquare - 1, 107, 1 },
        { P::kPolyModOscAWidth, 0, 2 },
        { P::kChorusOn, 2, 2 },
        { P::kBank, 82, 2 },
        { P::kSubBank, 83, 2 },
        { P::kPreset, 84, 2 },
        { P::kAllPans, 85, 2 },
        { P::kDrive, 66, 2 },
        { P::kFootExpression, 92, 2 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ParameterController::numberOf(c.id), c.number) << c.id;
        EXPECT_EQ(ParameterController::channelOf(c.id), c.channel) << c.id;
        EXPECT_EQ(ParameterController::idOf(c.number, c.channel), c.id) << c.id;
    }
}

} // namespace
} // namespace vrtx
