/*
 * Drives MIDI controller messages through the decoder and the binder of one manager and checks
 * what reaches a fake instrument. A controller pair goes to the decoder first; what it does not
 * consume goes on to the binder as a plain controller, while decoded NRPN values return through
 * the listener callbacks and enter the same binder. The binder turns values into parameter changes
 * only after a map is selected and `flushPendingValues` is called. The binder tests share one
 * repository through the singleton, filled by the fixture before each test body runs.
 */
#include "synth/presets/vrtxControlManager.h"
#include "synth/presets/ControlMapHandler.h"
#include "synth/presets/MidiNRPNListener.h"
#include "synth/presets/vrtxControlLocks.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <thread>

namespace vrtx
{
namespace
{

constexpr int cc = vrtxControlMap::typeController;
constexpr int nrpnType = vrtxControlMap::typeNRPN;

/** The instrument's side of the front end, as far as it reaches the control maps: NRPN values become
    controls of type NRPN, the pitch-bend range becomes parameter 144. */
class FakeInstrument final : public MidiNRPNListener, public ControlMapHandler
{
public:
    // `manager` is declared before `reports` and `parameters`, so it receives this pointer while
    // both are still unconstructed; its constructor must not call back.
    FakeInstrument() : manager(this) {}

    void nrpnValue(int parameter, int value) override
    {
        reports.push_back("nrpn " + std::to_string(parameter) + " " + std::to_string(value));
        // The offset keeps NRPN numbers apart from controller numbers: NRPN 133 is reported as 133
        // but bound as control 261. Dividing by 127 maps the 7-bit value to 0..1.
        manager.binder.handleController(nrpnType, parameter + MidiNRPNHandler::nrpnControlOffset,
                                        value / 127.0f);
    }
    void pitchBendRange(int semitones) override
    {
        reports.push_back("bend " + std::to_string(semitones));
        // Written straight to the parameter, so the bend range works without a selected map or a
        // flush.
        parameters[MidiNRPNHandler::pitchBendRangeParameter] =
            MidiNRPNHandler::pitchBendRangeToParameter(semitones);
    }
    void setParameter(int parameter, float value) override { parameters[parameter] = value; }

    /** Controllers as the instrument passes them on: the decoder first. */
    void controllers(std::initializer_list<std::pair<int, int>> list)
    {
        // The order matters: 99, 98 and 6 are consumed by the decoder, so a data entry never also
        // acts as plain controller 6.
        for (const auto& [number, value] : list)
            if (!manager.handleController(number, value))
                manager.binder.handleController(cc, number, value / 127.0f);
    }

    vrtxControlManager manager;
    std::vector<std::string> reports;
    std::map<int, float> parameters;
};

struct NrpnCase
{
    const char* name;
    std::vector<std::pair<int, int>> controllers;
    std::vector<std::string> reports;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `NrpnCase`.
void PrintTo(const NrpnCase& c, std::ostream* os)
{
    *os << c.name;
}

class NrpnDecoding : public ::testing::TestWithParam<NrpnCase>
{
};

TEST_P(NrpnDecoding, ReportsCompleteValuesOnly)
{
    FakeInstrument instrument;
    for (const auto& [number, value] : GetParam().controllers)
        instrument.manager.handleController(number, value);
    EXPECT_EQ(instrument.reports, GetParam().reports);
}

// Numbers are MSB * 128 + LSB, so 99=1, 98=5 gives 133. An LSB that was not sent counts as 127:
// MSB 2 alone gives 2 * 128 + 127 = 383. Selecting an RPN drops the NRPN selection and the
// reverse, and an RPN needs both halves before data entry reports anything.
const NrpnCase nrpnCases[] = {
    { "PitchBendRange", { { 101, 0 }, { 100, 0 }, { 6, 2 } }, { "bend 2" } },
    { "PitchBendRangeLimited", { { 101, 0 }, { 100, 0 }, { 6, 120 } }, { "bend 96" } },
    { "NrpnValue", { { 99, 1 }, { 98, 5 }, { 6, 64 } }, { "nrpn 133 64" } },
    { "SelectionPersists", { { 99, 1 }, { 98, 5 }, { 6, 1 }, { 6, 2 } }, { "nrpn 133 1", "nrpn 133 2" } },
    { "NothingSelected", { { 6, 10 } }, {} },
    { "RpnClearsNrpn", { { 99, 1 }, { 98, 5 }, { 101, 0 }, { 6, 3 } }, {} },
    { "RpnClearsNrpnThenRpnZero", { { 99, 1 }, { 98, 5 }, { 101, 0 }, { 100, 0 }, { 6, 3 } }, { "bend 3" } },
    { "OtherRpnIgnored", { { 101, 0 }, { 100, 1 }, { 6, 3 } }, {} },
    { "NrpnClearsRpn", { { 101, 0 }, { 100, 0 }, { 99, 0 }, { 6, 3 } }, { "nrpn 127 3" } },
    { "NrpnMsbOnly", { { 99, 2 }, { 6, 9 } }, { "nrpn 383 9" } },
    { "DataEntryLsbAndIncrementsDoNothing", { { 99, 1 }, { 98, 5 }, { 38, 9 }, { 96, 1 }, { 97, 1 } }, {} },
};

INSTANTIATE_TEST_SUITE_P(Table, NrpnDecoding, ::testing::ValuesIn(nrpnCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NrpnDecoder, ConsumesExactlyItsControllers)
{
    MidiNRPNHandler decoder(nullptr);
    // The ascending sweep lets the decoder run without a listener: data entry 6 comes while
    // nothing is selected, and the selectors 98 to 101 follow later. Since 100 and 101 come last,
    // they also clear the NRPN set by 98 and 99.
    for (int number = 0; number < 128; ++number)
    {
        const bool own = number == 6 || number == 38 || (number >= 98 && number <= 101);
        EXPECT_EQ(decoder.handleController(number, 0), own) << number;
    }
    EXPECT_EQ(decoder.getRpnMSB(), 0) << "the sweep selected RPN 0 last";
    EXPECT_EQ(decoder.getNrpnMSB(), MidiNRPNHandler::nullNumber);
}

TEST(NrpnDecoder, PitchBendRangeToParameter144)
{
    // One semitone maps to 0 and twelve to 1, linear between: 2 gives (2 - 1) / 11. Values outside
    // are clamped.
    const std::pair<int, float> table[] = { { 0, 0.0f },  { 1, 0.0f },  { 2, 1.0f / 11.0f }, { 12, 1.0f },
                                            { 24, 1.0f }, { 96, 1.0f }, { -3, 0.0f } };
    for (const auto& [semitones, value] : table)
        EXPECT_FLOAT_EQ(MidiNRPNHandler::pitchBendRangeToParameter(semitones), value) << semitones;

    FakeInstrument instrument;
    instrument.controllers({ { 101, 0 }, { 100, 0 }, { 6, 2 } });
    EXPECT_FLOAT_EQ(instrument.parameters[144], 1.0f / 11.0f);
    // RPN 0 is still selected from the call above, so data entry alone suffices; 120 is limited to
    // 96 and ends at 1.0.
    instrument.controllers({ { 6, 120 } });
    EXPECT_FLOAT_EQ(instrument.parameters[144], 1.0f);
}

//==============================================================================
class BinderTest : public ::testing::Test
{
protected:
    BinderTest() : repository(RefCountedSingleton<vrtxControlMapRepository>::getInstance())
    {
        auto map = std::make_unique<vrtxControlMap>(3, "Live");
        map->assign(cc, 7, 63);
        map->assign(nrpnType, 261, 20);
        repository->addMap(std::move(map));
    }

    // Declaration order counts: the repository reference is taken first and released last, so the
    // shared repository outlives the instrument, and `binder` can only refer into an instrument
    // that already exists.
    vrtxControlMapRepositoryRef repository;
    FakeInstrument instrument;
    vrtxControlMapBinder& binder = instrument.manager.binder;
};

TEST_F(BinderTest, NoMapBeforeSelection)
{
    instrument.controllers({ { 7, 127 } });
    binder.flushPendingValues(&instrument);
    EXPECT_TRUE(instrument.parameters.empty());
    binder.assign(cc, 7, 1);
    EXPECT_EQ(binder.getMap(), nullptr);
    binder.setRangeMin(0.3f);
    EXPECT_FLOAT_EQ(binder.getRangeMin(cc, 7, 1), 0.0f) << "without a map the setters do nothing";
    EXPECT_EQ(binder.selectParameter(63), 0);
}

TEST_F(BinderTest, ControllerAndNrpnValuesGlideIntoTheirParameters)
{
    binder.selectMap(3);
    ASSERT_EQ(binder.getMap()->getName(), "Live");
    EXPECT_EQ(binder.getPending().size(), 2);

    // One flush makes one glide step: both targets are 127 / 127 = 1.0, yet the parameters stand
    // at about 0.022 afterwards.
    instrument.controllers({ { 7, 127 }, { 99, 1 }, { 98, 5 }, { 6, 127 } });
    binder.flushPendingValues(&instrument);
    EXPECT_FLOAT_EQ(instrument.parameters[63], 0.022420576f);
    EXPECT_FLOAT_EQ(instrument.parameters[20], 0.022420576f) << "NRPN 133 arrives as control 261";
    EXPECT_EQ(instrument.parameters.count(7), 0u);
}

TEST_F(BinderTest, UnknownMapIdSelectsTheEmptyFallback)
{
    binder.selectMap(42);
    ASSERT_NE(binder.getMap(), nullptr);
    EXPECT_EQ(binder.getMap()->getId(), -1);
    EXPECT_EQ(binder.getPending().size(), 0);
}

TEST_F(BinderTest, AssignClearAndRanges)
{
    binder.selectMap(3);
    binder.setRangeMin(0.2f); // nothing selected: remembered
    EXPECT_FLOAT_EQ(binder.getRangeMin(cc, 9, 50), 0.0f) << "bound control, no entry: the map answers 0";
    EXPECT_FLOAT_EQ(binder.getRangeMin(0, -1, 50), 0.2f) << "unbound: the remembered value";

    EXPECT_EQ(binder.selectParameter(63), cc);
    EXPECT_EQ(binder.getSelectedNumber(), 7);
    binder.setRangeMax(0.5f);
    EXPECT_FLOAT_EQ(binder.getRangeMax(cc, 7, 63), 0.5f);

    binder.assign(cc, 10, 40);
    EXPECT_TRUE(binder.getPending().contains(40));
    EXPECT_EQ(binder.getSelectedNumber(), 10);
    binder.clearAssignment(40);
    EXPECT_FALSE(binder.getPending().contains(40));
    EXPECT_EQ(binder.getSelectedNumber(), -1);
    EXPECT_EQ(binder.getSelectedType(), 0);
}

TEST_F(BinderTest, LearningQueuesARequestForTheSelectedParameter)
{
    binder.selectMap(3);
    binder.selectParameter(63);
    binder.learnController(cc, 11, 0.5f);
    binder.getMap()->processAssignments(nullptr);
    EXPECT_FALSE(binder.getMap()->isAssigned(cc, 11, 63)) << "learning is off";

    // Three calls leave one request: 7 already controls parameter 63, and the second 11 repeats a
    // queued number. The binding appears only once `processAssignments` runs.
    binder.learning = true;
    binder.learnController(cc, 7, 0.5f); // already bound to this control
    binder.learnController(cc, 11, 0.5f);
    binder.learnController(cc, 11, 0.6f); // same number again: ignored
    binder.getMap()->processAssignments(nullptr);
    EXPECT_TRUE(binder.getMap()->isAssigned(cc, 11, 63));
    EXPECT_EQ(binder.getSelectedNumber(), 11);
}

TEST_F(BinderTest, BusyControlLockSkipsValuesAndFlushes)
{
    binder.selectMap(3);
    std::promise<void> locked, release;
    // The lock is recursive, so it has to be held by another thread; taken on this one, the binder
    // would simply acquire it again.
    std::thread holder(
        [&]
        {
            const std::lock_guard<RecursivePriorityMutex> lock(vrtxControlLocks::controlLock());
            locked.set_value();
            release.get_future().wait();
        });
    // Waits until the lock is really held. The two calls that follow must return without blocking,
    // because the holder lets go only after them.
    locked.get_future().wait();
    instrument.controllers({ { 7, 127 } });
    binder.flushPendingValues(&instrument);
    release.set_value();
    // Setting the promise does not yet mean the lock is free; the join does, so the next flush
    // cannot meet a busy lock.
    holder.join();

    binder.flushPendingValues(&instrument);
    EXPECT_TRUE(instrument.parameters.empty()) << "the value that arrived while the lock was busy is lost";
    instrument.controllers({ { 7, 127 } });
    binder.flushPendingValues(&instrument);
    EXPECT_EQ(instrument.parameters.count(63), 1u);
}

} // namespace
} // namespace vrtx
