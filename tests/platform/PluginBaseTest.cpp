/*
 * Checks the plug-in base class from both sides of its host interface, with a mock in the place of
 * the plug-in. From the host's side, tests call through the function pointers of the effect
 * record, as a host would, and expect the matching virtual operation and its answer. From the
 * plug-in's side, the helpers call recordingHost(), which stores each request in the shared
 * hostCalls list and gives fixed answers. Further tests cover an effect without a host and the
 * telling apart of event kinds.
 */
#include "platform/AudioEffectX.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace platform
{
namespace
{

using ::testing::_;
using ::testing::Return;
using ::testing::StrictMock;

// Mocks the virtual operations so that a test can see which one the base calls and with what. The
// tests wrap it in StrictMock, where a call nobody expected fails the test; that is how a request
// that must go nowhere is checked.
class MockEffect : public AudioEffectX
{
public:
    // The 209 parameters are fixed here and come back as numParams in the record; the default of 4
    // programs makes 0 to 3 the valid ones.
    explicit MockEffect(HostCallback host = nullptr, int32_t programs = 4) : AudioEffectX(host, programs, 209)
    {
    }

    // A mocked operation replaces the base's own body, so these tests see the routing, not the
    // default behaviour. Without an action it returns zero, false or nothing.
    MOCK_METHOD(void, open, (), (override));
    MOCK_METHOD(void, close, (), (override));
    MOCK_METHOD(void, suspend, (), (override));
    MOCK_METHOD(void, resume, (), (override));
    MOCK_METHOD(void, setSampleRate, (float), (override));
    MOCK_METHOD(void, setBlockSize, (int32_t), (override));
    MOCK_METHOD(void, process, (float**, float**, int32_t), (override));
    MOCK_METHOD(void, processReplacing, (float**, float**, int32_t), (override));
    MOCK_METHOD(void, setParameter, (int32_t, float), (override));
    MOCK_METHOD(float, getParameter, (int32_t), (override));
    MOCK_METHOD(void, getParameterLabel, (int32_t, char*), (override));
    MOCK_METHOD(void, getParameterDisplay, (int32_t, char*), (override));
    MOCK_METHOD(void, getParameterName, (int32_t, char*), (override));
    MOCK_METHOD(float, getVu, (), (override));
    MOCK_METHOD(void, setProgram, (int32_t), (override));
    MOCK_METHOD(int32_t, getProgram, (), (override));
    MOCK_METHOD(void, setProgramName, (char*), (override));
    MOCK_METHOD(void, getProgramName, (char*), (override));
    MOCK_METHOD(int32_t, getChunk, (void**, bool), (override));
    MOCK_METHOD(int32_t, setChunk, (void*, int32_t, bool), (override));
    MOCK_METHOD(int32_t, processEvents, (EventList*), (override));
    MOCK_METHOD(int32_t, startProcess, (), (override));
    MOCK_METHOD(int32_t, stopProcess, (), (override));
    MOCK_METHOD(int32_t, idle, (), (override));
    MOCK_METHOD(bool, canParameterBeAutomated, (int32_t), (override));
    MOCK_METHOD(bool, getProgramNameIndexed, (int32_t, int32_t, char*), (override));
    MOCK_METHOD(bool, copyProgram, (int32_t), (override));
    MOCK_METHOD(bool, getInputProperties, (int32_t, PinProperties*), (override));
    MOCK_METHOD(bool, getOutputProperties, (int32_t, PinProperties*), (override));
    MOCK_METHOD(bool, getEffectName, (char*), (override));
    MOCK_METHOD(bool, getVendorString, (char*), (override));
    MOCK_METHOD(bool, getProductString, (char*), (override));
    MOCK_METHOD(int32_t, getVendorVersion, (), (override));
    MOCK_METHOD(int32_t, canDo, (char*), (override));
    MOCK_METHOD(intptr_t, vendorSpecific, (int32_t, intptr_t, void*, float), (override));
    MOCK_METHOD(bool, setViewPosition, (int32_t, int32_t), (override));
    MOCK_METHOD(int32_t, getMidiProgramName, (int32_t, void*), (override));
    MOCK_METHOD(int32_t, getCurrentMidiProgram, (int32_t, void*), (override));
    MOCK_METHOD(int32_t, getMidiProgramCategory, (int32_t, void*), (override));
    MOCK_METHOD(bool, hasMidiProgramsChanged, (int32_t), (override));
    MOCK_METHOD(bool, getMidiKeyName, (int32_t, void*), (override));

    // Reach the host-side helpers from the tests.
    using AudioEffectX::callHost;
};

// ---------------------------------------------------------------------------------------------------------
// Dispatcher routing: each request reaches its virtual operation with its arguments, and its answer returns

struct RouteCase
{
    // Becomes part of the test's name, so it has to be unique among the rows and hold only
    // letters, digits and underscores.
    const char* name;
    int32_t opcode;
    int32_t index;
    intptr_t value;
    float opt;
    bool passBuffer; ///< hand the request a pointer (buffer, pin, list or chunk slot)
    // Sets the expectation on the effect and gets the pointer that will be sent, so that it can
    // demand the same address. Null means that no mocked operation may be called.
    std::function<void(StrictMock<MockEffect>&, void* ptr)> expect;
    intptr_t answer;
};

// GoogleTest finds this by its name and type when it describes a parameter; without it a failing
// row would be shown as raw bytes.
void PrintTo(const RouteCase& c, std::ostream* os)
{
    *os << c.name;
}

class DispatcherRoute : public ::testing::TestWithParam<RouteCase>
{
};

// Runs one row of the table: sets its expectation, sends the request through the record and
// compares the answer. The mock checks the call itself, and its destructor reports an expected
// call that never came.
TEST_P(DispatcherRoute, ReachesTheVirtualOperation)
{
    const RouteCase& c = GetParam();
    StrictMock<MockEffect> effect;
    // Takes the place of a text, a pin, an event list or a chunk slot, so it is aligned for more
    // than characters. The mocks do not look into it; only its address has to arrive.
    alignas(16) char buffer[TextSize::programName] = {};
    void* ptr = c.passBuffer ? buffer : nullptr;
    // The expectation has to stand before the request is sent. A row without one leaves the strict
    // mock with nothing expected, so a call of any mocked operation fails it.
    if (c.expect)
        c.expect(effect, ptr);
    EffectRecord* record = effect.getEffect();
    EXPECT_EQ(record->dispatcher(record, c.opcode, c.index, c.value, ptr, c.opt), c.answer);
}

// Stands above the table because the table's initialiser reads it, and objects in one source are
// initialised from top to bottom.
const int32_t kExchange = fourCharCode('M', 'r', 'v', 'X');

// Where the arguments change on the way, the rows pin how. getVu turns 0.5 into 16383, which is
// 0.5 * 32767 = 16383.5 without its fraction. mainsChanged chooses by value: 1 resumes, 0
// suspends. getChunk and setChunk read the index as a flag, so 0 arrives as false and 1 as true,
// and setChunk takes the size 1060 from value. getProgramNameIndexed swaps the two: index 0x030201
// and value -1 arrive as (-1, 0x030201). Operations that return bool answer 1 or 0, and a negative
// answer such as -1 from canDo stays negative.
const RouteCase routeCases[] = {
    { "open", EffectOpcode::open, 0, 0, 0.0f, false, [](auto& e, void*) { EXPECT_CALL(e, open()); }, 0 },
    { "close", EffectOpcode::close, 0, 0, 0.0f, false, [](auto& e, void*) { EXPECT_CALL(e, close()); }, 0 },
    { "setProgram", EffectOpcode::setProgram, 0, 2, 0.0f, false,
      [](auto& e, void*) { EXPECT_CALL(e, setProgram(2)); }, 0 },
    { "getProgram", EffectOpcode::getProgram, 0, 0, 0.0f, false,
      [](auto& e, void*) { EXPECT_CALL(e, getProgram()).WillOnce(Return(0x030201)); }, 0x030201 },
    { "setProgramName", EffectOpcode::setProgramName, 0, 0, 0.0f, true,
      [](auto& e, void* p) { EXPECT_CALL(e, setProgramName(static_cast<char*>(p))); }, 0 },
    { "getProgramName", EffectOpcode::getProgramName, 0, 0, 0.0f, true,
      [](auto& e, void* p) { EXPECT_CALL(e, getProgramName(static_cast<char*>(p))); }, 0 },
    { "getParameterLabel", EffectOpcode::getParameterLabel, 5, 0, 0.0f, true,
      [](auto& e, void* p) { EXPECT_CALL(e, getParameterLabel(5, static_cast<char*>(p))); }, 0 },
    { "getParameterDisplay", EffectOpcode::getParameterDisplay, 6, 0, 0.0f, true,
      [](auto& e, void* p) { EXPECT_CALL(e, getParameterDisplay(6, static_cast<char*>(p))); }, 0 },
    { "getParameterName", EffectOpcode::getParameterName, 7, 0, 0.0f, true,
      [](auto& e, void* p) { EXPECT_CALL(e, getParameterName(7, static_cast<char*>(p))); }, 0 },
    { "getVu", EffectOpcode::getVu, 0, 0, 0.0f, false,
      [](auto& e, void*) { EXPECT_CALL(e, getVu()).WillOnce(Return(0.5f)); }, 16383 },
    { "setSampleRate", EffectOpcode::setSampleRate, 0, 0, 48000.0f, false,
      [](auto& e, void*) { EXPECT_CALL(e, setSampleRate(48000.0f)); }, 0 },
    { "setBlockSize", EffectOpcode::setBlockSize, 0, 512, 0.0f, false,
      [](auto& e, void*) { EXPECT_CALL(e, setBlockSize(512)); }, 0 },
    { "mainsOn", EffectOpcode::mainsChanged, 0, 1, 0.0f, false,
      [](auto& e, void*) { EXPECT_CALL(e, resume()); }, 0 },
    { "mainsOff", EffectOpcode::mainsChanged, 0, 0, 0.0f, false,
      [](auto& e, void*) { EXPECT_CALL(e, suspend()); }, 0 },
    { "getChunk", EffectOpcode::getChunk, 0, 0, 0.0f, true,
      [](auto& e, void* p)
      { EXPECT_CALL(e, getChunk(static_cast<void**>(p), false)).WillOnce(Return(1060)); },
      1060 },
    { "setChunk", EffectOpcode::setChunk, 1, 1060, 0.0f, true,
      [](auto& e, void* p) { EXPECT_CALL(e, setChunk(p, 1060, true)).WillOnce(Return(0)); }, 0 },
    { "processEvents", EffectOpcode::processEvents, 0, 0, 0.0f, true,
      [](auto& e, void* p) { EXPECT_CALL(e, processEvents(static_cast<EventList*>(p))).WillOnce(Return(1)); },
      1 },
    { "canBeAutomated", EffectOpcode::canBeAutomated, 3, 0, 0.0f, false,
      [](auto& e, void*) { EXPECT_CALL(e, canParameterBeAutomated(3)).WillOnce(Return(true)); }, 1 },
    { "getProgramNameIndexed", EffectOpcode::getProgramNameIndexed, 0x030201, -1, 0.0f, true,
      [](auto& e, void* p)
      { EXPECT_CALL(e, getProgramNameIndexed(-1, 0x030201, static_cast<char*>(p))).WillOnce(Return(true)); },
      1 },
    { "copyProgram", EffectOpcode::copyProgram, 0, 0, 0.0f, false,
      [](auto& e, void*) { EXPECT_CALL(e, copyProgram(0)).WillOnce(Return(true)); }, 1 },
    { "getInputProperties", EffectOpcode::getInputProperties, 1, 0, 0.0f, true,
      [](auto& e, void* p)
      { EXPECT_CALL(e, getInputProperties(1, static_cast<PinProperties*>(p))).WillOnce(Return(false)); },
      0 },
    { "getOutputProperties", EffectOpcode::getOutputProperties, 0, 0, 0.0f, true,
      [](auto& e, void* p)
      { EXPECT_CALL(e, getOutputProperties(0, static_cast<PinProperties*>(p))).WillOnce(Return(true)); },
      1 },
    { "getEffectName", EffectOpcode::getEffectName, 0, 0, 0.0f, true,
      [](auto& e, void* p) { EXPECT_CALL(e, getEffectName(static_cast<char*>(p))).WillOnce(Return(true)); },
      1 },
    { "getVendorString", EffectOpcode::getVendorString, 0, 0, 0.0f, true,
      [](auto& e, void* p) { EXPECT_CALL(e, getVendorString(static_cast<char*>(p))).WillOnce(Return(true)); },
      1 },
    { "getProductString", EffectOpcode::getProductString, 0, 0, 0.0f, true,
      [](auto& e, void* p)
      { EXPECT_CALL(e, getProductString(static_cast<char*>(p))).WillOnce(Return(true)); },
      1 },
    { "getVendorVersion", EffectOpcode::getVendorVersion, 0, 0, 0.0f, false,
      [](auto& e, void*) { EXPECT_CALL(e, getVendorVersion()).WillOnce(Return(2540)); }, 2540 },
    { "vendorSpecific", EffectOpcode::vendorSpecific, kExchange, 7, 25.0f, true,
      [](auto& e, void* p) { EXPECT_CALL(e, vendorSpecific(kExchange, 7, p, 25.0f)).WillOnce(Return(1)); },
      1 },
    { "canDo", EffectOpcode::canDo, 0, 0, 0.0f, true,
      [](auto& e, void* p) { EXPECT_CALL(e, canDo(static_cast<char*>(p))).WillOnce(Return(-1)); }, -1 },
    { "idle", EffectOpcode::idle, 0, 0, 0.0f, false,
      [](auto& e, void*) { EXPECT_CALL(e, idle()).WillOnce(Return(1)); }, 1 },
    { "setViewPosition", EffectOpcode::setViewPosition, 10, 20, 0.0f, false,
      [](auto& e, void*) { EXPECT_CALL(e, setViewPosition(10, 20)).WillOnce(Return(true)); }, 1 },
    { "getMidiProgramName", EffectOpcode::getMidiProgramName, 2, 0, 0.0f, true,
      [](auto& e, void* p) { EXPECT_CALL(e, getMidiProgramName(2, p)).WillOnce(Return(-1)); }, -1 },
    { "getCurrentMidiProgram", EffectOpcode::getCurrentMidiProgram, 0, 0, 0.0f, true,
      [](auto& e, void* p) { EXPECT_CALL(e, getCurrentMidiProgram(0, p)).WillOnce(Return(-1)); }, -1 },
    { "getMidiProgramCategory", EffectOpcode::getMidiProgramCategory, 0, 0, 0.0f, true,
      [](auto& e, void* p) { EXPECT_CALL(e, getMidiProgramCategory(0, p)).WillOnce(Return(0)); }, 0 },
    { "hasMidiProgramsChanged", EffectOpcode::hasMidiProgramsChanged, 0, 0, 0.0f, false,
      [](auto& e, void*) { EXPECT_CALL(e, hasMidiProgramsChanged(0)).WillOnce(Return(false)); }, 0 },
    { "getMidiKeyName", EffectOpcode::getMidiKeyName, 0, 0, 0.0f, true,
      [](auto& e, void* p) { EXPECT_CALL(e, getMidiKeyName(0, p)).WillOnce(Return(false)); }, 0 },
    { "startProcess", EffectOpcode::startProcess, 0, 0, 0.0f, false,
      [](auto& e, void*) { EXPECT_CALL(e, startProcess()).WillOnce(Return(0)); }, 0 },
    { "stopProcess", EffectOpcode::stopProcess, 0, 0, 0.0f, false,
      [](auto& e, void*) { EXPECT_CALL(e, stopProcess()).WillOnce(Return(0)); }, 0 },
    // Requests answered by the base itself, touching no operation.
    { "interfaceVersion", EffectOpcode::getInterfaceVersion, 0, 0, 0.0f, false, nullptr, 2400 },
    { "connectInput", EffectOpcode::connectInput, 0, 1, 0.0f, false, nullptr, 0 },
    { "identify", EffectOpcode::identify, 0, 0, 0.0f, false, nullptr, 0 },
    { "unknown", 99, 0, 0, 0.0f, true, nullptr, 0 },
    // A text request without a buffer goes nowhere.
    { "nameWithoutBuffer", EffectOpcode::getParameterName, 7, 0, 0.0f, false, nullptr, 0 },
    { "indexedWithoutBuffer", EffectOpcode::getProgramNameIndexed, 0, -1, 0.0f, false, nullptr, 0 },
    { "canDoWithoutBuffer", EffectOpcode::canDo, 0, 0, 0.0f, false, nullptr, 0 },
    { "chunkWithoutSlot", EffectOpcode::getChunk, 0, 0, 0.0f, false, nullptr, 0 },
};

INSTANTIATE_TEST_SUITE_P(Opcodes, DispatcherRoute, ::testing::ValuesIn(routeCases),
                         [](const ::testing::TestParamInfo<RouteCase>& info) { return info.param.name; });

TEST(DispatcherPrograms, OnlyExistingProgramsArePassedOn)
{
    StrictMock<MockEffect> effect(nullptr, 4);
    EffectRecord* record = effect.getEffect();
    EXPECT_CALL(effect, setProgram(3));
    record->dispatcher(record, EffectOpcode::setProgram, 0, 3, nullptr, 0.0f);
    // 4 is the first number past the end and -1 lies before the start; the single expectation of 3
    // makes either one a failure if it gets through.
    record->dispatcher(record, EffectOpcode::setProgram, 0, 4, nullptr, 0.0f);
    record->dispatcher(record, EffectOpcode::setProgram, 0, -1, nullptr, 0.0f);

    // A larger count lets more through; the record keeps the count it was built with.
    effect.setProgramCount(100);
    // 99 is the last of 100 programs and lies far outside the old count of 4, so the check goes by
    // the effect's current count and not the record's.
    EXPECT_CALL(effect, setProgram(99));
    record->dispatcher(record, EffectOpcode::setProgram, 0, 99, nullptr, 0.0f);
    EXPECT_EQ(record->numPrograms, 4);
    EXPECT_EQ(effect.getProgramCount(), 100);
}

// ---------------------------------------------------------------------------------------------------------
// The effect record

TEST(EffectRecordFace, DescriptorAndEntryPoints)
{
    StrictMock<MockEffect> effect;
    EffectRecord* record = effect.getEffect();
    EXPECT_EQ(record->magic, 0x56737450); // "VstP"
    EXPECT_EQ(record->numParams, 209);
    EXPECT_EQ(record->numPrograms, 4);
    // Leads from the record, which is what a host holds, back to the C++ object.
    EXPECT_EQ(record->object, static_cast<void*>(&effect));
    EXPECT_EQ(record->flags, 0);

    effect.setNumInputs(2);
    effect.setNumOutputs(2);
    effect.setUniqueId(fourCharCode('V', '5', 'V', '2'));
    effect.canProcessReplacing();
    effect.programsAreChunks();
    effect.isSynth();
    EXPECT_EQ(record->flags,
              EffectFlags::canProcessReplacing | EffectFlags::programsAreChunks | EffectFlags::isSynth);
    // The same flags in plain numbers, 0x130 together, so that a changed constant is noticed;
    // hosts read these bits.
    EXPECT_EQ(record->flags, 0x10 | 0x20 | 0x100);
    // Takes away its own bit only: 0x130 becomes 0x110.
    effect.programsAreChunks(false);
    EXPECT_EQ(record->flags, 0x10 | 0x100);
    // The first character lands in the highest byte: V is 0x56, 5 is 0x35 and 2 is 0x32.
    EXPECT_EQ(record->uniqueId, 0x56355632);
    EXPECT_EQ(record->numInputs, 2);

    float left[4] = {}, right[4] = {};
    float* outs[2] = { left, right };
    EXPECT_CALL(effect, setParameter(12, 0.25f));
    EXPECT_CALL(effect, getParameter(12)).WillOnce(Return(0.25f));
    EXPECT_CALL(effect, processReplacing(outs, outs, 4));
    EXPECT_CALL(effect, process(outs, outs, 4));
    // These four entry points bypass the dispatcher, and each must find its effect through the
    // record it is given.
    record->setParameter(record, 12, 0.25f);
    EXPECT_EQ(record->getParameter(record, 12), 0.25f);
    record->processReplacing(record, outs, outs, 4);
    record->process(record, outs, outs, 4);
}

// ---------------------------------------------------------------------------------------------------------
// Requests to the host

struct HostCall
{
    // The fields stand in the order of the callback's arguments, which the braces in
    // recordingHost() rely on.
    EffectRecord* effect;
    int32_t opcode;
    int32_t index;
    intptr_t value;
    void* ptr;
    float opt;
};

// Global because a callback that is a plain function has no object to keep its calls in;
// HostRequests empties it around each test.
std::vector<HostCall> hostCalls;
TimeInfo hostTime;

// Plays the host: stores the request first, then answers it. Requests without a case of their own,
// such as automate and getProductString, get 0.
intptr_t recordingHost(EffectRecord* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                       float opt)
{
    hostCalls.push_back({ effect, opcode, index, value, ptr, opt });
    switch (opcode)
    {
    case HostOpcode::version:
        return 2400;
    case HostOpcode::getTime:
        return reinterpret_cast<intptr_t>(&hostTime);
    case HostOpcode::getVendorString:
        std::strncpy(static_cast<char*>(ptr), "Kelvor", 63);
        // The answer is 0 even though a name was written; getHostVendorString() still reports
        // true, so it goes by the text.
        return 0;
    case HostOpcode::canDo:
        return std::string(static_cast<const char*>(ptr)) == "sendVstEvents" ? 1 : 0;
    case HostOpcode::beginEdit:
    case HostOpcode::endEdit:
        return 1;
    default:
        return 0;
    }
}

class HostRequests : public ::testing::Test
{
protected:
    // The effect is built before SetUp() runs, so anything it asked the host while being built is
    // dropped here and the counts in the tests start at 0.
    void SetUp() override { hostCalls.clear(); }
    void TearDown() override { hostCalls.clear(); }

    StrictMock<MockEffect> effect{ &recordingHost };
};

TEST_F(HostRequests, AutomationSetsThenTellsTheHost)
{
    ::testing::InSequence order;
    // The action runs while the parameter is being set: an empty list at that moment proves that
    // the host has not been told yet.
    EXPECT_CALL(effect, setParameter(17, 0.75f))
        .WillOnce([](int32_t, float) { EXPECT_TRUE(hostCalls.empty()); });
    effect.setParameterAutomated(17, 0.75f);
    ASSERT_EQ(hostCalls.size(), 1u);
    EXPECT_EQ(hostCalls[0].effect, effect.getEffect());
    EXPECT_EQ(hostCalls[0].opcode, HostOpcode::automate);
    EXPECT_EQ(hostCalls[0].index, 17);
    EXPECT_EQ(hostCalls[0].opt, 0.75f);
}

TEST_F(HostRequests, EditsTimeIdentityAndCapabilities)
{
    EXPECT_TRUE(effect.beginEdit(3));
    EXPECT_TRUE(effect.endEdit(3));
    EXPECT_EQ(effect.getMasterVersion(), 2400);

    const int32_t mask =
        TimeInfoFlags::tempoValid | TimeInfoFlags::ppqPositionValid | TimeInfoFlags::transportPlaying;
    EXPECT_EQ(mask, 0x602);
    // The host answers with an address in an integer, which has to come back as the same pointer.
    EXPECT_EQ(effect.getTimeInfo(mask), &hostTime);

    char vendor[TextSize::string];
    EXPECT_TRUE(effect.getHostVendorString(vendor));
    EXPECT_STREQ(vendor, "Kelvor");
    char product[TextSize::string];
    // The host writes nothing for this request, so the answer is false, and the buffer, which was
    // not initialised here, must still come back as an empty text.
    EXPECT_FALSE(effect.getHostProductString(product));
    EXPECT_STREQ(product, "");
    EXPECT_EQ(effect.canHostDo("sendVstEvents"), 1);
    effect.wantEvents();

    // One host call for each of the eight requests, none repeated or left out; ASSERT because the
    // lines below index the list.
    ASSERT_EQ(hostCalls.size(), 8u);
    EXPECT_EQ(hostCalls[0].opcode, HostOpcode::beginEdit);
    EXPECT_EQ(hostCalls[0].index, 3);
    EXPECT_EQ(hostCalls[1].opcode, HostOpcode::endEdit);
    EXPECT_EQ(hostCalls[2].opcode, HostOpcode::version);
    EXPECT_EQ(hostCalls[3].opcode, HostOpcode::getTime);
    EXPECT_EQ(hostCalls[3].value, mask);
    EXPECT_EQ(hostCalls[4].opcode, HostOpcode::getVendorString);
    EXPECT_EQ(hostCalls[5].opcode, HostOpcode::getProductString);
    EXPECT_EQ(hostCalls[6].opcode, HostOpcode::canDo);
    EXPECT_EQ(hostCalls[7].opcode, HostOpcode::wantMidi);
    EXPECT_EQ(hostCalls[7].value, 1);
}

// With no callback to call, the requests give zero, null or false instead of following a null
// pointer.
TEST(HostlessEffect, EveryHostRequestAnswersNothing)
{
    StrictMock<MockEffect> effect(nullptr);
    EXPECT_FALSE(effect.hasHost());
    EXPECT_EQ(effect.getMasterVersion(), 0);
    EXPECT_EQ(effect.getTimeInfo(0x602), nullptr);
    EXPECT_FALSE(effect.beginEdit(1));
    char vendor[TextSize::string];
    EXPECT_FALSE(effect.getHostVendorString(vendor));
    EXPECT_STREQ(vendor, "");
    EXPECT_CALL(effect, setParameter(1, 0.5f));
    effect.setParameterAutomated(1, 0.5f); // still sets the parameter
}

// ---------------------------------------------------------------------------------------------------------
// Events

TEST(EventRecords, KindsAreToldApartByType)
{
    // The type is not set here: the checks below work only if each record marks its own kind when
    // it is made.
    MidiEvent note;
    note.header.deltaFrames = 12;
    note.midiData[0] = 0x90;
    SysExEvent dump;
    // A list holds pointers to the headers only, so the kind has to be known before a pointer may
    // be taken for the whole record.
    Event* events[2] = { &note.header, &dump.header };
    EventList list{ 2, events };

    EXPECT_EQ(sizeof(MidiEvent), 32u);
    ASSERT_NE(asMidiEvent(list.events[0]), nullptr);
    EXPECT_EQ(asMidiEvent(list.events[0])->midiData[0], 0x90);
    EXPECT_EQ(asMidiEvent(list.events[0])->header.deltaFrames, 12);
    // Asking for the wrong kind gives null, not a misread record, and so does asking about null.
    EXPECT_EQ(asSysExEvent(list.events[0]), nullptr);
    EXPECT_EQ(asMidiEvent(list.events[1]), nullptr);
    EXPECT_EQ(asSysExEvent(list.events[1]), &dump);
    EXPECT_EQ(asMidiEvent(nullptr), nullptr);
}

} // namespace
} // namespace platform
