/*
 * Drives a plug-in instrument from the host's side and checks what reaches its engine, its preset
 * store and the host. A fake host answers the callback, a fake store counts loads and can hold
 * back or land a preset, and a recording engine logs calls, so many tests need no sound. Events
 * sent before a block either change parameters at once or wait in a note queue for the next
 * render. Later parts test the process lock by itself, run the real engine with a second thread on
 * the parameters, and finally play an audible note.
 */
#include "synth/VorthelV.h"

#include "RecordingDispatchTarget.h"
#include "protocol/PresetPositionEvent.h"
#include "synth/ParameterTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vrtx
{
namespace
{

using testing::EngineCall;
using testing::RecordingDispatchTarget;
namespace Op = platform::EffectOpcode;
namespace HostOp = platform::HostOpcode;

/** The host machine's side of the plug-in interface, as far as the instrument asks it anything. */
struct FakeHost
{
    // The callback is a plain function without a context of its own, so it finds the fake through
    // this static. It has to be set before an instrument is built.
    static FakeHost* current;

    intptr_t version = 2400;
    std::vector<std::pair<int32_t, float>> automations;
    std::vector<std::pair<int32_t, int32_t>> edits; ///< opcode, id
    // While false, a request for the time is answered with 0, like a host that has no transport
    // information.
    bool hasTime = false;
    platform::TimeInfo time;
    std::string vendor = "Kelvor";
    std::string product = "Orvane";

    static intptr_t callback(platform::EffectRecord*, int32_t opcode, int32_t index, intptr_t, void* ptr,
                             float opt)
    {
        FakeHost& host = *current;
        switch (opcode)
        {
        case HostOp::version:
            return host.version;
        case HostOp::automate:
            host.automations.emplace_back(index, opt);
            return 0;
        case HostOp::beginEdit:
        case HostOp::endEdit:
            host.edits.emplace_back(opcode, index);
            return 1;
        case HostOp::getTime:
            // The address is that of the member itself, so a test can change flags and tempo
            // between two blocks and the instrument sees them the next time it asks.
            return host.hasTime ? reinterpret_cast<intptr_t>(&host.time) : 0;
        case HostOp::getVendorString:
            std::snprintf(static_cast<char*>(ptr), platform::TextSize::string, "%s", host.vendor.c_str());
            return 1;
        case HostOp::getProductString:
            std::snprintf(static_cast<char*>(ptr), platform::TextSize::string, "%s", host.product.c_str());
            return 1;
        default:
            return 0;
        }
    }
};
FakeHost* FakeHost::current = nullptr;

/** A preset store with fixed lists and a control front end that records what reaches it. */
class FakePresetStore final : public PresetStoreAccess
{
public:
    /** Preset counts per sub-bank per bank; the last bank stands for the combined one. */
    std::vector<std::vector<int>> banks{ { 3, 2 }, { 4 }, { 9 } };
    RecordingDispatchTarget* log = nullptr; ///< receives "flush" markers in order with the engine calls
    int attached = 0;
    int* detachedCount = nullptr; ///< outlives the store
    int loads = 0;
    bool learning = false;
    int currentMapId = -1;
    // A map id no test selects, so finding it afterwards proves that selectMap was not called.
    int selectedMap = -99;
    std::vector<std::array<double, 3>> learned;
    std::vector<std::array<double, 3>> controllers;
    /** Runs once at the next flush of control values. */
    std::function<void(VorthelV&)> onFlush;
    /** A preset read in the background: lands once the instrument asks for it, unless the store is busy. */
    std::function<void(VorthelV&)> waitingPreset;
    bool storeBusy = false;
    int landings = 0;

    void attach(VorthelV&) override { ++attached; }
    void detach(VorthelV&) override
    {
        if (detachedCount != nullptr)
            ++*detachedCount;
    }
    int getNumBanks() override { return int(banks.size()); }
    int getNumSubBanks(int bank) override
    {
        return bank >= 0 && bank < int(banks.size()) ? int(banks[size_t(bank)].size()) : 0;
    }
    // getNumSubBanks answers 0 for an unknown bank, so the sub-bank check also keeps a bad bank
    // from indexing the lists.
    int getNumPresets(int bank, int subBank) override
    {
        return subBank >= 0 && subBank < getNumSubBanks(bank) ? banks[size_t(bank)][size_t(subBank)] : 0;
    }
    bool getProgramName(int bank, int subBank, int preset, char* buffer, std::size_t size) override
    {
        std::snprintf(buffer, size, "B%d/S%d/P%d", bank, subBank, preset);
        return true;
    }
    int indexOfBank(const char* name) override { return std::strcmp(name, "Factory") == 0 ? 0 : -1; }
    bool presetExists(const char*, int, int) override { return false; }
    /** With readsInBackground, a load raises the instrument's lock as the loader does, until finishRead. */
    bool readsInBackground = false;
    void loadCurrentPreset(VorthelV& instrument) override
    {
        // Counts the request and, in background mode, raises the lock count by hand. Adding to the
        // count directly skips the wait for a running callback that raiseProcessLock performs.
        ++loads;
        if (readsInBackground)
            instrument.lockCount.fetch_add(1);
    }
    void finishRead(VorthelV& instrument)
    {
        // The preset is set waiting before the lock goes down. The other order would leave a
        // moment in which neither of them keeps the instrument from playing on the old sound.
        waitingPreset = [](VorthelV&) {};
        instrument.lowerProcessLock();
    }
    int importBank(vrtxCCPFileIO*) override { return -1; }
    vrtxFileSettings* getFileSettings() override { return nullptr; }
    bool handleNrpnController(int number, int) override
    {
        // Claims the controllers that carry parameter numbers, 98 to 101, and the data entry pair
        // 6 and 38. A claimed controller must not be passed on to the maps.
        return (number >= 98 && number <= 101) || number == 6 || number == 38;
    }
    bool isLearning() override { return learning; }
    void learnController(int type, int number, float value) override
    {
        learned.push_back({ double(type), double(number), double(value) });
    }
    void handleController(int type, int number, float value) override
    {
        controllers.push_back({ double(type), double(number), double(value) });
    }
    void flushPendingValues(VorthelV& instrument) override
    {
        // The marker goes into the engine's own call list, which lets a test check the order of
        // flushes and notes. The hook is emptied before it runs, so it acts on one flush only.
        if (log != nullptr)
            log->mark("flush");
        if (onFlush)
            std::exchange(onFlush, nullptr)(instrument);
    }
    bool hasPresetWaiting() override { return bool(waitingPreset); }
    bool landWaitingPreset(VorthelV& instrument) override
    {
        // A busy store refuses and keeps the preset for a later try. On success the function is
        // taken out before it runs, so a preset lands once.
        if (!waitingPreset || storeBusy)
            return false;
        ++landings;
        std::exchange(waitingPreset, nullptr)(instrument);
        return true;
    }
    void selectMap(int mapId) override { selectedMap = mapId; }
    int getCurrentMapId() override { return currentMapId; }
    int selectParameter(int) override { return -1; }
    void assign(int, int, int) override {}
    void clearAssignment(int) override {}
    void setRangeLow(float) override {}
    /** Set: the store's range read fails as a throwing store would. */
    bool rangeReadFails = false;
    float getRangeLow(int) override
    {
        if (rangeReadFails)
            throw std::runtime_error("range read failed");
        return 0.25f;
    }
    void setRangeHigh(float) override {}
    float getRangeHigh(int) override { return 0.5f; }
};

/** A block of MIDI and system-exclusive events for processEvents, in the order they were added. */
class EventBlock
{
public:
    void add(int frame, uint8_t status, uint8_t d1, uint8_t d2 = 0)
    {
        // Events are listed in the order of the calls and not sorted by frame, so a test adds them
        // in the order the instrument is to see them. The status byte is kept raw, with the
        // channel in its low four bits.
        platform::MidiEvent& event = events.emplace_back();
        event.header.deltaFrames = frame;
        event.midiData[0] = status;
        event.midiData[1] = d1;
        event.midiData[2] = d2;
        pointers.push_back(&event.header);
    }

    void addSysEx(int frame, std::vector<uint8_t> bytes)
    {
        // The block keeps the bytes itself, since the event carries only a pointer and a length.
        // An empty message is allowed and gives a length of 0.
        std::vector<uint8_t>& dump = dumps.emplace_back(std::move(bytes));
        platform::SysExEvent& event = sysExEvents.emplace_back();
        event.header.deltaFrames = frame;
        event.dumpBytes = int32_t(dump.size());
        event.sysexDump = dump.data();
        pointers.push_back(&event.header);
    }

    /** The machine's event for a bank (0), sub-bank (1) or preset (2) position too large for 7 bits. */
    void addPosition(int frame, orvane::PresetPositionEvent::Which which, uint32_t position)
    {
        uint8_t bytes[orvane::PresetPositionEvent::size];
        orvane::PresetPositionEvent::write(bytes, which, position);
        addSysEx(frame, { std::begin(bytes), std::end(bytes) });
    }

    platform::EventList* list()
    {
        // Count and pointer are taken afresh on each call, as adding events can move the pointer
        // vector. The same block may be sent again, which delivers its events a second time.
        eventList.count = int32_t(pointers.size());
        eventList.events = pointers.data();
        return &eventList;
    }

private:
    // Deques: adding an event leaves the earlier ones where they are.
    std::deque<platform::MidiEvent> events;
    std::deque<platform::SysExEvent> sysExEvents;
    std::deque<std::vector<uint8_t>> dumps;
    std::vector<platform::Event*> pointers;
    platform::EventList eventList;
};

class VorthelVTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The host must be in place before the instrument is built, because the constructor gets
        // nothing of it but the callback.
        FakeHost::current = &host;
        auto fakeStore = std::make_unique<FakePresetStore>();
        auto recorder = std::make_unique<RecordingDispatchTarget>();
        // The instrument takes ownership of both fakes. The raw pointers are saved before the
        // moves and stay valid only as long as the plug-in lives.
        store = fakeStore.get();
        engine = recorder.get();
        store->log = engine;
        plugin = std::make_unique<VorthelV>(&FakeHost::callback, std::move(fakeStore), std::move(recorder));
        // Drops the calls made during construction, so a test sees only those it caused itself.
        engine->clear();
    }

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0)
    {
        platform::EffectRecord* effect = plugin->getEffect();
        // Goes through the function pointer in the effect record, the way a host calls, so the
        // routing of the opcode is tested along with each answer.
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    void send(EventBlock& block) { EXPECT_EQ(dispatch(Op::processEvents, 0, 0, block.list()), 1); }

    /** One processReplacing call; the outputs start out as 9s to see what is written. */
    void render(int frames)
    {
        left.assign(size_t(frames), 9.0f);
        right.assign(size_t(frames), 9.0f);
        float* outputs[2] = { left.data(), right.data() };
        platform::EffectRecord* effect = plugin->getEffect();
        effect->processReplacing(effect, nullptr, outputs, frames);
    }

    std::vector<EngineCall> notes() const
    {
        // Leaves out flush markers and parameter calls but keeps the order, so a test can index
        // the posted notes directly.
        std::vector<EngineCall> result;
        for (const EngineCall& call : engine->calls)
            if (call.name == "postNoteEvent")
                result.push_back(call);
        return result;
    }

    // Declared first and so destroyed last: the host outlives the instrument that holds a callback
    // into it.
    FakeHost host;
    FakePresetStore* store = nullptr;
    RecordingDispatchTarget* engine = nullptr;
    std::unique_ptr<VorthelV> plugin;
    std::vector<float> left;
    std::vector<float> right;
};

// ---- Construction and descriptor ---------------------------------------------------------------------

TEST_F(VorthelVTest, DescriptorDeclaresAStereoSynthWithChunks)
{
    const platform::EffectRecord* effect = plugin->getEffect();
    EXPECT_EQ(effect->magic, platform::EffectRecord::kMagic);
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(effect->numParams, 209);
    EXPECT_EQ(effect->numPrograms, 1);
    EXPECT_EQ(effect->uniqueId, platform::fourCharCode('V', '5', 'V', '2'));
    const int32_t expected = platform::EffectFlags::canProcessReplacing |
                             platform::EffectFlags::programsAreChunks | platform::EffectFlags::isSynth;
    EXPECT_EQ(effect->flags, expected);
    EXPECT_EQ(store->attached, 1);
}

TEST_F(VorthelVTest, StartsOnTheCombinedBankWithEveryPresetCountedForTheHost)
{
    const PresetSelection& selection = plugin->getSelection();
    EXPECT_EQ(selection.bankCount, 3);
    EXPECT_EQ(selection.currentBank, 2);
    EXPECT_EQ(selection.subBankCount, 1);
    EXPECT_EQ(selection.presetCount, 9);
    // The presets of every sub-bank in every bank are summed to 18. The selection itself starts in
    // the last bank, whose single sub-bank holds 9.
    EXPECT_EQ(plugin->getProgramCount(), 3 + 2 + 4 + 9);
    // A position is stored as index over count: bank 2 of 3 gives 2/3. The value therefore stays
    // below 1 even for the last entry.
    EXPECT_FLOAT_EQ(plugin->getParameter(210), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(plugin->getParameter(212), 0.0f);
    EXPECT_EQ(plugin->getReceiveChannel(), 0);
    EXPECT_DOUBLE_EQ(plugin->getHostTempo(), 120.0);
}

TEST_F(VorthelVTest, DestructionLeavesTheStore)
{
    int detached = 0;
    store->detachedCount = &detached;
    plugin.reset();
    EXPECT_EQ(detached, 1);
}

TEST(VorthelVEmptyStoreTest, AnEmptyStoreGivesPositionZeroEverywhere)
{
    FakeHost host;
    FakeHost::current = &host;
    // Without a store every list count is 0. The positions must still come out as 0 and not as the
    // result of a division by zero.
    VorthelV plugin(&FakeHost::callback, nullptr, std::make_unique<RecordingDispatchTarget>());
    EXPECT_EQ(plugin.getSelection().currentBank, 0);
    EXPECT_EQ(plugin.getProgramCount(), 0);
    for (int id : { 210, 211, 212 })
        EXPECT_EQ(plugin.getParameter(id), 0.0f);
}

TEST(VorthelVFactoryTest, HostsWithoutAVersionGetNoInstance)
{
    FakeHost host;
    FakeHost::current = &host;
    // Without a callback there is no host to ask, and a version of 0 is treated as no usable host.
    // Both give null; only the third call builds an instrument.
    EXPECT_EQ(createEffectInstance(nullptr), nullptr);
    host.version = 0;
    EXPECT_EQ(createEffectInstance(&FakeHost::callback), nullptr);
    host.version = 2400;
    std::unique_ptr<platform::AudioEffect> instance = createEffectInstance(&FakeHost::callback);
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(dynamic_cast<VorthelV*>(instance.get()), nullptr);
}

// ---- Dispatcher answers ----------------------------------------------------------------------------------

TEST_F(VorthelVTest, IdentityAnswers)
{
    char text[platform::TextSize::programName] = {};
    EXPECT_EQ(dispatch(Op::getEffectName, 0, 0, text), 1);
    EXPECT_STREQ(text, "Vorthel-V2");
    EXPECT_EQ(dispatch(Op::getProductString, 0, 0, text), 1);
    EXPECT_STREQ(text, "Vorthel-V2");
    EXPECT_EQ(dispatch(Op::getVendorString, 0, 0, text), 1);
    EXPECT_STREQ(text, "Marovex");
    EXPECT_EQ(dispatch(Op::getVendorVersion), 2540);
    // 0.5 * 32767 is 16383.5, and the conversion to an integer cuts it to 16383.
    EXPECT_EQ(dispatch(Op::getVu), intptr_t(0.5f * 32767.0f));
    EXPECT_EQ(dispatch(Op::setViewPosition, 10, 20), 1);
    EXPECT_EQ(dispatch(Op::getMidiProgramName), -1);
    EXPECT_EQ(dispatch(Op::getCurrentMidiProgram), -1);
    EXPECT_EQ(dispatch(Op::getMidiProgramCategory), 0);
    EXPECT_EQ(dispatch(Op::hasMidiProgramsChanged), 0);
    EXPECT_EQ(dispatch(Op::getMidiKeyName), 0);
}

TEST_F(VorthelVTest, CanDoAnswers)
{
    // 1 means yes and -1 a definite no. Names must match whole: a known name with an extra X at
    // its end is refused.
    const std::pair<const char*, intptr_t> cases[] = {
        { "receiveVstEvents", 1 },
        { "receiveVstMidiEvent", 1 },
        { "midiProgramNames", 1 },
        { "sendVstEvents", -1 },
        { "", -1 },
        { "receiveVstEventsX", -1 },
    };
    for (const auto& c : cases)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "%s", c.first);
        EXPECT_EQ(dispatch(Op::canDo, 0, 0, text), c.second) << c.first;
    }
}

TEST_F(VorthelVTest, ParameterTextsForTheHost)
{
    char text[platform::TextSize::parameterText];
    dispatch(Op::getParameterLabel, 17, 0, text);
    EXPECT_STREQ(text, " ");
    // Old text in the buffer shows that the display is really emptied and not just left alone.
    std::strcpy(text, "junk");
    dispatch(Op::getParameterDisplay, 17, 0, text);
    EXPECT_STREQ(text, "");
    char expected[platform::TextSize::parameterText];
    for (int id : { 0, 17, 150, 208, 220 })
    {
        dispatch(Op::getParameterName, id, 0, text);
        ParameterTable::formatShortName(id, expected, sizeof(expected));
        EXPECT_STREQ(text, expected) << id;
    }
    EXPECT_STREQ(plugin->getParameterFullName(17), ParameterTable::fullName(17));
}

TEST_F(VorthelVTest, OutputPinsAreTwoActiveStereoOutputs)
{
    for (int32_t index = 0; index < 2; ++index)
    {
        platform::PinProperties pin;
        EXPECT_EQ(dispatch(Op::getOutputProperties, index, 0, &pin), 1);
        EXPECT_EQ(std::string(pin.label), "Vorthel-V2 " + std::to_string(index + 1));
        // 3 sets the two lowest flag bits, one for an active pin and one for a stereo pin.
        EXPECT_EQ(pin.flags, 3);
    }
    platform::PinProperties pin;
    EXPECT_EQ(dispatch(Op::getOutputProperties, 2, 0, &pin), 0);
    EXPECT_EQ(dispatch(Op::getOutputProperties, -1, 0, &pin), 0);
}

TEST_F(VorthelVTest, ProgramNumberPacksTheSelection)
{
    PresetSelection& selection = plugin->getSelection();
    selection.currentBank = 1;
    selection.currentSubBank = 2;
    selection.currentPreset = 3;
    // The bank is in the low byte, the sub-bank in the next and the preset above them: 1 + 512 +
    // 196608 = 197121.
    EXPECT_EQ(dispatch(Op::getProgram), 1 + 2 * 256 + 3 * 65536);
}

TEST_F(VorthelVTest, ProgramNamesByNumberOnlyInsideTheLists)
{
    char text[platform::TextSize::programName] = "untouched";
    EXPECT_EQ(dispatch(Op::getProgramNameIndexed, 0 | (1 << 8) | (1 << 16), 0, text), 1);
    EXPECT_STREQ(text, "B0/S1/P1");
    std::strcpy(text, "untouched");
    // Each number misses its list by one: sub-bank 2 of two in bank 0, preset 2 of two in that
    // bank's second sub-bank, bank 3 of three, and preset 4 of four in bank 1. A refusal must
    // leave the host's text alone.
    for (int32_t number : { 0 | (2 << 8), 0 | (1 << 8) | (2 << 16), 3, 1 | (0 << 8) | (4 << 16) })
    {
        EXPECT_EQ(dispatch(Op::getProgramNameIndexed, number, 0, text), 0) << number;
        EXPECT_STREQ(text, "untouched");
    }
}

TEST_F(VorthelVTest, ProgramSlotsBeyondTheFirstAreNeverSelected)
{
    // The host may ask for any number below the preset total; the one slot is re-applied for each.
    dispatch(Op::setProgram, 0, 5);
    // The qualified call asks the base class for its slot number; the instrument's own getProgram
    // answers with the packed selection instead.
    EXPECT_EQ(plugin->AudioEffectX::getProgram(), 0);
    // Applying the slot sends a notice for each of the 209 declared parameters, so the number of
    // notices shows whether an apply took place.
    EXPECT_EQ(host.automations.size(), 209u);
    host.automations.clear();
    dispatch(Op::setProgram, 0, 18); // the total: refused
    EXPECT_TRUE(host.automations.empty());
    EXPECT_EQ(dispatch(Op::copyProgram, 0), 1);
    EXPECT_EQ(dispatch(Op::copyProgram, 1), 0);
    EXPECT_EQ(dispatch(Op::copyProgram, -1), 0);
}

TEST_F(VorthelVTest, ProgramApplySendsOneAutomationNoticePerIdInOrder)
{
    plugin->resetProgramToDefault();
    plugin->setProgram(0);
    ASSERT_EQ(host.automations.size(), 209u);
    for (int32_t id = 0; id < 209; ++id)
        EXPECT_EQ(host.automations[size_t(id)].first, id);
    // Selectors go out as floats of their integer.
    EXPECT_FLOAT_EQ(host.automations[198].second, float(plugin->getIntParameter(198)));
    EXPECT_FLOAT_EQ(host.automations[17].second, plugin->getParameter(17));
}

TEST_F(VorthelVTest, EditNoticesSkipTheSelectionIds)
{
    // Edits of these ids are answered as done but not passed to the host. Id 209 below is still
    // announced, though it lies just past the declared range of 0 to 208.
    for (int32_t id : { 210, 211, 212, 5006, 5007 })
    {
        EXPECT_TRUE(plugin->beginEdit(id));
        EXPECT_TRUE(plugin->endEdit(id));
    }
    EXPECT_TRUE(host.edits.empty());
    plugin->beginEdit(17);
    plugin->endEdit(209);
    ASSERT_EQ(host.edits.size(), 2u);
    EXPECT_EQ(host.edits[0], std::make_pair(int32_t(HostOp::beginEdit), int32_t(17)));
    EXPECT_EQ(host.edits[1], std::make_pair(int32_t(HostOp::endEdit), int32_t(209)));
}

TEST_F(VorthelVTest, ChunkCarriesTheProgramAndTheCurrentControlMap)
{
    plugin->resetProgramToDefault();
    plugin->setParameter(17, 0.25f);
    store->currentMapId = 4;
    void* data = nullptr;
    EXPECT_EQ(dispatch(Op::getChunk, 0, 0, &data), 1060);
    // The host gets a pointer to the live program and not a copy, so the content can change with
    // later edits. A caller that wants to keep the 1060 bytes has to copy them.
    ASSERT_EQ(data, plugin->getCurrentProgram().data());
    EXPECT_EQ(plugin->getCurrentProgram().getControlMapIndex(), 4);

    // Copied after getChunk has written map 4 into the program, which is why loading the copy
    // selects that map at the end.
    ProgramRecord copy = plugin->getCurrentProgram();
    copy.setPath("Bank A", "Sub B", "Preset/C");
    copy.setParameter(193, 17.0f); // out of range: omni
    copy.setParameter(106, 0.6f);
    // Moves the live value away from 0.6 first, so the later match can come only from the chunk.
    // The engine receives the volume through the C_VOL curve and not as the raw parameter.
    plugin->setParameter(106, 0.1f);
    EXPECT_EQ(dispatch(Op::setChunk, 0, 1060, copy.data()), 0);
    EXPECT_FLOAT_EQ(plugin->getParameter(106), 0.6f);
    EXPECT_FLOAT_EQ(float(engine->last("setMasterVolume").args[0]), C_VOL.at(0.6f));
    EXPECT_EQ(plugin->getReceiveChannel(), 0);
    EXPECT_EQ(plugin->getParameter(193), 0.0f);
    EXPECT_STREQ(plugin->getSelection().currentBankName, "Bank A");
    EXPECT_STREQ(plugin->getSelection().targetSubBankName, "Sub B");
    EXPECT_STREQ(plugin->getSelection().currentPresetName, "Preset/C");
    EXPECT_EQ(store->selectedMap, 4);
}

TEST_F(VorthelVTest, ShortChunksAreRefusedWholesale)
{
    plugin->setParameter(106, 0.1f);
    ProgramRecord copy = plugin->getCurrentProgram();
    copy.setParameter(106, 0.9f);
    // One byte short of 1060, a negative size and a null pointer are all refused. The answer is 0
    // just as for a good chunk, so the unchanged volume and the untouched map id are the evidence.
    EXPECT_EQ(dispatch(Op::setChunk, 0, 1059, copy.data()), 0);
    EXPECT_EQ(dispatch(Op::setChunk, 0, -1, copy.data()), 0);
    EXPECT_EQ(dispatch(Op::setChunk, 0, 1060, nullptr), 0);
    EXPECT_FLOAT_EQ(plugin->getParameter(106), 0.1f);
    EXPECT_EQ(store->selectedMap, -99);
}

TEST_F(VorthelVTest, ProgramNameIsKeptInTheProgram)
{
    char name[platform::TextSize::programName] = "Warm Pad";
    dispatch(Op::setProgramName, 0, 0, name);
    char read[platform::TextSize::programName] = {};
    dispatch(Op::getProgramName, 0, 0, read);
    EXPECT_STREQ(read, "Warm Pad");
    // Reads the name from the record as well, since the record is what a chunk carries to the
    // host.
    char stored[ProgramRecord::kNameSize] = {};
    plugin->getCurrentProgram().getProgramName(stored, sizeof(stored));
    EXPECT_STREQ(stored, "Warm Pad");
}

TEST_F(VorthelVTest, VendorExchangeAnswersOnlyItsCode)
{
    EXPECT_EQ(dispatch(Op::vendorSpecific, ProgramRecord::kExchangeCode, 0, nullptr, 0.0f), 13);
    EXPECT_EQ(dispatch(Op::vendorSpecific, platform::fourCharCode('A', 'B', 'C', 'D'), 0, nullptr, 0.0f), 0);
}

// ---- MIDI intake ------------------------------------------------------------------------------------------

struct ChannelCase
{
    // Receive channels count from 1, with 0 for all channels, while the status byte counts from 0.
    // Channel 3 therefore matches a low nibble of 2, and channel 16 matches 15.
    int receive;
    int statusChannel; // low nibble
    bool passes;
};

class ChannelFilterTest : public VorthelVTest, public ::testing::WithParamInterface<ChannelCase>
{
};

TEST_P(ChannelFilterTest, OnlyTheReceiveChannelPassesUnlessOmni)
{
    const ChannelCase c = GetParam();
    // Notes wait in the queue until a block is rendered, so the queue length right after sending
    // tells whether the filter let the message in.
    plugin->setMidiChannel(c.receive);
    EventBlock block;
    block.add(0, uint8_t(0x90 | c.statusChannel), 60, 100);
    send(block);
    EXPECT_EQ(plugin->getQueuedNoteCount(), c.passes ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Channels, ChannelFilterTest,
                         ::testing::Values(ChannelCase{ 3, 2, true }, ChannelCase{ 3, 0, false },
                                           ChannelCase{ 3, 3, false }, ChannelCase{ 3, 15, false },
                                           ChannelCase{ 0, 0, true }, ChannelCase{ 0, 15, true },
                                           ChannelCase{ 16, 15, true }, ChannelCase{ 1, 0, true }));

TEST_F(VorthelVTest, TheReceiveChannelLeavesThePanelsSelectionAndEditingAlone)
{
    // The panel selects and edits on channel 1 whatever channel the keyboard plays on.
    plugin->setMidiChannel(3);
    PresetSelection& selection = plugin->getSelection();
    // The selection keeps its own counts, taken when the instrument was built. Replacing the
    // store's lists does not update them, so they are set by hand.
    store->banks = { { 1 }, { 1 }, { 8, 8, 8 }, { 1 } };
    selection.bankCount = 4;
    selection.presetCount = 64;
    EventBlock block;
    // All four messages come on channel 1 while the receive channel is 3. Bank, sub-bank, program
    // change and controller 7 must still get through.
    block.add(0, 0xB0, 0, 2);
    block.add(0, 0xB0, 32, 1);
    block.add(0, 0xC0, 5);
    block.add(0, 0xB0, 7, 127);
    send(block);
    EXPECT_EQ(selection.currentBank, 2);
    EXPECT_EQ(selection.currentSubBank, 1);
    EXPECT_EQ(selection.currentPreset, 5);
    ASSERT_EQ(store->controllers.size(), 1u);
    EXPECT_EQ(store->controllers[0][1], 7.0);
}

struct PerformanceCase
{
    const char* name;
    std::vector<uint8_t> bytes; // status on channel 1
    int parameter;              // what it moves; -1 for a note
};

TEST_F(VorthelVTest, TheReceiveChannelFiltersPerformanceInputOnly)
{
    const PerformanceCase cases[] = {
        { "note", { 0x90, 60, 100 }, -1 },
        { "pitch wheel", { 0xE0, 0, 100 }, ParameterDispatch::kPitchBendId },
        { "mod wheel", { 0xB0, 1, 100 }, ParameterDispatch::kModWheelId },
        { "channel pressure", { 0xD0, 100 }, ParameterDispatch::kPressureId },
        { "poly pressure", { 0xA0, 60, 100 }, ParameterDispatch::kPressureId },
    };
    plugin->setMidiChannel(3);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Nibble 0 is channel 1 and has to be filtered out; nibble 2 is the receive channel 3.
        for (const int channel : { 0, 2 })
        {
            const float before = c.parameter >= 0 ? plugin->getParameter(c.parameter) : 0.0f;
            const int notesBefore = plugin->getQueuedNoteCount();
            EventBlock block;
            auto bytes = c.bytes;
            bytes[0] = uint8_t(bytes[0] | channel);
            if (bytes.size() == 3)
                block.add(0, bytes[0], bytes[1], bytes[2]);
            else
                block.add(0, bytes[0], bytes[1]);
            send(block);
            const bool moved = c.parameter >= 0 ? plugin->getParameter(c.parameter) != before
                                                : plugin->getQueuedNoteCount() != notesBefore;
            EXPECT_EQ(moved, channel == 2) << "status channel " << channel;
            // Puts the old value back. Both pressure messages move the same parameter to the same
            // value, so without this the second would seem to change nothing.
            if (c.parameter >= 0)
                plugin->setParameter(c.parameter, before);
        }
    }

    // The sustain pedal too: only the receive channel's reaches the foot expression.
    const auto pedalCalls = [&]
    {
        const auto names = engine->names();
        return std::count(names.begin(), names.end(), std::string("setFootExpression"));
    };
    const auto callsBefore = pedalCalls();
    EventBlock otherPedal;
    otherPedal.add(0, 0xB0, 64, 127);
    send(otherPedal);
    EXPECT_EQ(pedalCalls(), callsBefore);
    EventBlock ownPedal;
    ownPedal.add(0, 0xB2, 64, 127);
    send(ownPedal);
    EXPECT_GT(pedalCalls(), callsBefore);
}

TEST_F(VorthelVTest, NotesReachTheEngineAtTheSubBlockOfTheirFrame)
{
    EventBlock block;
    block.add(0, 0x90, 60, 100);
    block.add(40, 0x90, 64, 0); // velocity 0: a release
    block.add(40, 0x80, 67, 90);
    send(block);
    ASSERT_EQ(plugin->getQueuedNoteCount(), 3);
    render(64);
    // Frames 0 and 40 fall into different sub-blocks of 32 frames. The press of 60 goes in after
    // the first flush and the two releases after the third, so each note follows the control
    // values flushed before it.
    EXPECT_EQ(engine->names(), (std::vector<std::string>{ "flush", "postNoteEvent", "flush", "flush",
                                                          "postNoteEvent", "postNoteEvent" }));
    const std::vector<EngineCall> played = notes();
    // The first argument is 3 for a press and 4 for a release. A press with velocity 0 turns into
    // a release, and the release velocity of 90 is replaced by 0.
    EXPECT_EQ(played[0].args, (std::vector<double>{ 3, 60, 100 }));
    EXPECT_EQ(played[1].args, (std::vector<double>{ 4, 64, 0 }));
    EXPECT_EQ(played[2].args, (std::vector<double>{ 4, 67, 0 }));
    EXPECT_EQ(plugin->getQueuedNoteCount(), 0);
}

TEST_F(VorthelVTest, ChannelModeControllersReleaseEveryNoteAtTheirFrame)
{
    EventBlock block;
    // Controllers 123 and 127 are MIDI channel mode messages that also end sounding notes. They
    // are queued as note -1 with their own frame, so they keep their place among the notes of the
    // block.
    block.add(5, 0xB2, 123, 0);
    block.add(6, 0xB2, 127, 0);
    send(block);
    ASSERT_EQ(plugin->getQueuedNoteCount(), 2);
    EXPECT_EQ(plugin->getQueuedNote(0).note, -1);
    EXPECT_EQ(plugin->getQueuedNote(0).frame, 5);
    EXPECT_EQ(plugin->getQueuedNote(0).channel, 2);
    EXPECT_TRUE(store->controllers.empty());
    render(32);
    EXPECT_EQ(notes()[0].args, (std::vector<double>{ 4, -1, 0 }));
}

TEST_F(VorthelVTest, FirstSustainMessageFixesThePedalPolarity)
{
    EventBlock first;
    // The first value seen is taken as the pedal at rest. Here that is 0, so parameter 220 rests
    // at 1; a press with 127 takes it to 0 and letting go brings it back to 1.
    first.add(0, 0xB0, 64, 0); // this pedal reports 0 when up
    send(first);
    EXPECT_EQ(plugin->getParameter(220), 1.0f);
    EventBlock pressed;
    pressed.add(0, 0xB0, 64, 127);
    send(pressed);
    EXPECT_EQ(plugin->getParameter(220), 0.0f);
    EXPECT_EQ(engine->last("setFootExpression").args[0], 0.0);
    EventBlock released;
    released.add(0, 0xB0, 64, 0);
    send(released);
    EXPECT_EQ(plugin->getParameter(220), 1.0f);
    EXPECT_EQ(engine->last("setFootExpression").args[0], 1.0);
    EXPECT_TRUE(store->controllers.empty()); // the pedal is the instrument's own
}

TEST_F(VorthelVTest, ProgramChangeIsHeldToTheLastPresetAndLoadsIt)
{
    plugin->getSelection().presetCount = 64;
    EventBlock block;
    // Program 100 lies past the 64 presets and is held to 63, which is stored as 63/64. The load
    // is asked for while the event is handled, so nothing is left pending.
    block.add(0, 0xC0, 100);
    send(block);
    EXPECT_FLOAT_EQ(plugin->getParameter(212), 63.0f / 64.0f);
    EXPECT_EQ(plugin->getSelection().currentPreset, 63);
    EXPECT_EQ(store->loads, 1);
    EXPECT_FALSE(plugin->isProgramChangePending());
}

TEST_F(VorthelVTest, SelectionMessagesWithEmptyListsPickPositionZero)
{
    store->banks.clear();
    PresetSelection& selection = plugin->getSelection();
    selection.presetCount = 0;
    selection.bankCount = 0;
    selection.subBankCount = 0;
    // Starts from a value other than 0, so the final zeros show that the messages wrote them. With
    // counts of 0 an index over count would not be a number, hence the check for finite values.
    plugin->getCurrentProgram().setParameter(210, 0.5f);
    EventBlock block;
    block.add(0, 0xC0, 5);
    block.add(0, 0xB0, 0, 3);
    block.add(0, 0xB0, 32, 3);
    send(block);
    for (int id : { 210, 211, 212 })
    {
        EXPECT_TRUE(std::isfinite(plugin->getParameter(id))) << id;
        EXPECT_EQ(plugin->getParameter(id), 0.0f) << id;
    }
    EXPECT_EQ(selection.currentBank, 0);
    EXPECT_EQ(selection.currentPreset, 0);
}

TEST_F(VorthelVTest, BankSelectChangesOnlyOnNewValuesAndHoldsToTheLastBank)
{
    PresetSelection& selection = plugin->getSelection();
    store->banks = { { 1 }, { 1 }, { 1, 1, 1 }, { 1 } };
    selection.bankCount = 4;

    EventBlock nine;
    // Bank 9 of four is held to index 3, which is stored as 3/4.
    nine.add(0, 0xB0, 0, 9);
    send(nine);
    EXPECT_FLOAT_EQ(plugin->getParameter(210), 3.0f / 4.0f);
    EXPECT_EQ(selection.currentBank, 3);

    EventBlock two;
    two.add(0, 0xB0, 0, 2);
    send(two);
    EXPECT_EQ(selection.currentBank, 2);
    EXPECT_EQ(selection.subBankCount, 3);
    selection.currentBank = 0; // a change would put it back to 2
    send(two);
    EXPECT_EQ(selection.currentBank, 0);

    EventBlock sub;
    sub.add(0, 0xB0, 32, 1);
    // Back on bank 2, which has three sub-banks, so sub-bank 1 is stored as 1/3.
    selection.currentBank = 2;
    send(sub);
    EXPECT_FLOAT_EQ(plugin->getParameter(211), 1.0f / 3.0f);
    EXPECT_EQ(selection.currentSubBank, 1);
    EXPECT_TRUE(store->controllers.empty());
}

TEST_F(VorthelVTest, WidePositionEventsSelectAsTheirSevenBitFormsDoWithTheWholePosition)
{
    using Which = orvane::PresetPositionEvent::Which;
    PresetSelection& selection = plugin->getSelection();
    // 300 banks; bank 250 has 140 sub-banks, the last of which holds 500 presets.
    store->banks.assign(300, { 1 });
    // Bank 250 and sub-bank 139 both lie beyond the 0 to 127 of a single data byte, as does preset
    // 400 in that sub-bank.
    store->banks[250].assign(140, 2);
    store->banks[250][139] = 500;
    selection.bankCount = 300;

    struct Case
    {
        const char* what;
        std::function<void(EventBlock&)> events;
        int bank, subBank, preset;
    };
    // Each case starts from the selection the one before it left behind. In the third, bank 299
    // has one sub-bank with one preset, which pulls the oversized sub-bank and preset down to 0.
    const Case cases[] = {
        { "all three wide",
          [](EventBlock& b)
          {
              // The order matters: sub-bank 139 exists only in bank 250, and preset 400 only in
              // that sub-bank, so each step needs the list opened by the step before it.
              b.addPosition(0, Which::bank, 250);
              b.addPosition(0, Which::subBank, 139);
              b.addPosition(0, Which::preset, 400);
          },
          250, 139, 400 },
        { "a wide preset after 7-bit banks",
          [](EventBlock& b)
          {
              b.add(0, 0xB0, 0, 5);
              b.add(0, 0xB0, 32, 0);
              b.addPosition(0, Which::bank, 250);
              b.addPosition(0, Which::subBank, 139);
              b.addPosition(0, Which::preset, 130);
          },
          250, 139, 130 },
        { "past the lists: held to their last entries",
          [](EventBlock& b)
          {
              b.addPosition(0, Which::bank, 0xFFFFFFFFu);
              b.addPosition(0, Which::subBank, 7000);
              b.addPosition(0, Which::preset, 70000);
          },
          299, 0, 0 },
        { "7-bit after wide: the last word wins",
          [](EventBlock& b)
          {
              b.addPosition(0, Which::bank, 250);
              b.addPosition(0, Which::subBank, 139);
              b.addPosition(0, Which::preset, 300);
              b.add(0, 0xC0, 17);
          },
          250, 139, 17 },
    };
    for (const Case& c : cases)
    {
        const int loadsBefore = store->loads;
        EventBlock block;
        c.events(block);
        send(block);
        EXPECT_EQ(selection.currentBank, c.bank) << c.what;
        EXPECT_EQ(selection.currentSubBank, c.subBank) << c.what;
        EXPECT_EQ(selection.currentPreset, c.preset) << c.what;
        EXPECT_GE(store->loads, loadsBefore + 1) << c.what;
        EXPECT_FALSE(plugin->isProgramChangePending()) << c.what;
    }
}

TEST_F(VorthelVTest, OtherSystemExclusiveEventsChangeNothing)
{
    PresetSelection& selection = plugin->getSelection();
    // The lists are long, so a message accepted by mistake has room to move the selection and be
    // noticed.
    store->banks.assign(300, { 200 });
    selection.bankCount = 300;
    selection.presetCount = 200;
    const std::vector<std::vector<uint8_t>> foreign = {
        { 0xF0, 0x7E, 0x00, 0x10, 0x01, 0x00, 0x00, 0x00, 0xF7 }, // another id
        { 0xF0, 0x7D, 0x03, 0x10, 0x01, 0x00, 0x00, 0x00, 0xF7 }, // no such list
        { 0xF0, 0x7D, 0x02, 0x10, 0x01, 0x00, 0x00, 0xF7 },       // one group short
        { 0xF0, 0x7D, 0x02, 0x10, 0x81, 0x00, 0x00, 0x00, 0xF7 }, // a data byte with its top bit
        { 0xF0, 0x7D, 0x02, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00 }, // no end
        {},
    };
    const int bankBefore = selection.currentBank;
    for (const auto& bytes : foreign)
    {
        EventBlock block;
        block.addSysEx(0, bytes);
        send(block);
    }
    EXPECT_EQ(selection.currentBank, bankBefore);
    EXPECT_EQ(selection.currentPreset, 0);
    EXPECT_EQ(store->loads, 0);
}

TEST_F(VorthelVTest, PublishedPositionsStayWholeWhereTheProgramNumberWraps)
{
    // The default store's last bank is the combined one the instrument starts on.
    EXPECT_EQ(plugin->getPublishedPositions(), (VorthelV::PresetPositions{ 2, 0, 0 }));

    PresetSelection& selection = plugin->getSelection();
    // None of the three fits its share of the packed number: bank and sub-bank have 8 bits each,
    // which end at 255, and 70000 exceeds the 65536 values of the 16 bits above them.
    selection.currentBank = 300;
    selection.currentSubBank = 256;
    selection.currentPreset = 70000;
    // Not published yet: a reader sees the selection as it stood when it was last published.
    EXPECT_EQ(plugin->getPublishedPositions(), (VorthelV::PresetPositions{ 2, 0, 0 }));
    plugin->publishSelection();
    EXPECT_EQ(plugin->getPublishedPositions(), (VorthelV::PresetPositions{ 300, 256, 70000 }));
    EXPECT_NE(ProgramRecord::unpackProgramNumber(plugin->getProgram()).preset, 70000);
}

TEST_F(VorthelVTest, ControllersGoToTheDecoderFirstThenToTheMaps)
{
    store->learning = true;
    EventBlock block;
    block.add(0, 0xB0, 99, 1); // parameter-number byte: consumed
    block.add(0, 0xB0, 6, 20); // data entry: consumed
    block.add(0, 0xB0, 7, 127);
    block.add(0, 0xB0, 1, 64); // wheel: the parameter, then the maps
    send(block);
    ASSERT_EQ(store->controllers.size(), 2u);
    // A record holds the controller type, its number and the scaled value. Type 1 is a plain
    // controller, and the factor brings 127 to 1.
    EXPECT_EQ(store->controllers[0], (std::array<double, 3>{ 1, 7, double(127 * 0.007874016f) }));
    EXPECT_EQ(store->controllers[1][1], 1.0);
    EXPECT_EQ(store->learned.size(), 2u);
    EXPECT_FLOAT_EQ(plugin->getParameter(104), 64 * 0.007874016f);

    plugin->handleNRPN(5, 64);
    // Parameter numbers have type 2 and are placed after the 128 plain controllers, so 5 becomes
    // 133.
    EXPECT_EQ(store->controllers.back(), (std::array<double, 3>{ 2, 133, double(64 * 0.007874016f) }));
}

TEST_F(VorthelVTest, ParameterNumbersOutsideFourteenBitsAreIgnored)
{
    // 128 is added to an accepted number, so the two largest values here would overflow an int if
    // the range were not checked first. 16384 is the first number past 14 bits.
    const int outside[] = { std::numeric_limits<int>::max(),
                            std::numeric_limits<int>::max() - 127,
                            std::numeric_limits<int>::min(),
                            -1,
                            -128,
                            16384 };
    for (const int number : outside)
        plugin->handleNRPN(number, 64);
    EXPECT_TRUE(store->controllers.empty());

    plugin->handleNRPN(0, 0);
    // The highest number ends up at 16383 + 128 = 16511. An oversized value does not get the
    // message refused; the number alone decides.
    plugin->handleNRPN(16383, std::numeric_limits<int>::max());
    ASSERT_EQ(store->controllers.size(), 2u);
    EXPECT_EQ(store->controllers[0][0], 2.0);
    EXPECT_EQ(store->controllers[0][1], 128.0);
    EXPECT_EQ(store->controllers[1][1], 16383.0 + 128.0);
}

TEST_F(VorthelVTest, PressureAndBendBecomeTheirParameters)
{
    EventBlock block;
    block.add(0, 0xD0, 127);
    send(block);
    EXPECT_FLOAT_EQ(plugin->getParameter(105), 127 * 0.007874016f);
    EventBlock poly;
    poly.add(0, 0xA0, 60, 64);
    send(poly);
    EXPECT_FLOAT_EQ(plugin->getParameter(105), 64 * 0.007874016f);
    EventBlock bend;
    // The second data byte holds the upper 7 bits: 0x40 << 7 is 8192, the middle of the 14-bit
    // range. The parameter then stands at 0.5, while the engine receives 0 for a centred wheel.
    bend.add(0, 0xE0, 0x00, 0x40);
    send(bend);
    EXPECT_FLOAT_EQ(plugin->getParameter(103), 0.5f);
    EXPECT_FLOAT_EQ(float(engine->last("setPitchBend").args[0]), 0.0f);
}

TEST_F(VorthelVTest, ABlockPlaysAtMostItsFirst127Notes)
{
    EventBlock block;
    // The note numbers wrap at 128 to stay valid data bytes. The queue takes 127 entries, notes 0
    // to 126, and the last three presses are dropped.
    for (int i = 0; i < 130; ++i)
        block.add(0, 0x90, uint8_t(i % 128), 100);
    send(block);
    EXPECT_EQ(plugin->getQueuedNoteCount(), 127);
    render(32);
    const std::vector<EngineCall> played = notes();
    ASSERT_EQ(played.size(), 127u);
    EXPECT_EQ(played.back().args[1], 126.0);
}

TEST_F(VorthelVTest, WhileAChangeIsOnItsWayBlocksAreSilentAndTheNotesWaitForTheNewSound)
{
    EventBlock block;
    block.add(0, 0x90, 60, 100);
    send(block);
    plugin->setProcessLockWaitLimit(std::chrono::milliseconds(0));
    EXPECT_EQ(plugin->raiseProcessLock(), ProcessLockImpl::RaiseResult::NoCallbackInside);
    // processReplacing overwrites the outputs, so silence means zeros in place of the 9s. The
    // queued note is kept and not played into the old sound.
    render(48);
    EXPECT_EQ(left, std::vector<float>(48, 0.0f));
    EXPECT_EQ(right, std::vector<float>(48, 0.0f));
    EXPECT_TRUE(notes().empty());

    // process() adds into the outputs: a silent block leaves them alone.
    send(block);
    std::vector<float> l(16, 9.0f), r(16, 9.0f);
    float* outputs[2] = { l.data(), r.data() };
    plugin->process(nullptr, outputs, 16);
    EXPECT_EQ(l, std::vector<float>(16, 9.0f));

    // A read preset still waiting keeps the silence after the lock is down, and lands at the next block.
    store->waitingPreset = [](VorthelV&) {};
    // The store refuses to land the preset for now. With the lock lowered again, the waiting
    // preset alone keeps the next block silent.
    store->storeBusy = true;
    plugin->lowerProcessLock();
    render(32);
    EXPECT_TRUE(notes().empty());
    EXPECT_EQ(store->landings, 0);
    store->storeBusy = false;
    render(32);
    EXPECT_EQ(store->landings, 1);
    // The same block was sent once before the lock was raised and once while it was up, so 60 is
    // posted twice.
    ASSERT_EQ(notes().size(), 2u) << "both notes play on the new sound";
    EXPECT_EQ(notes()[0].args, (std::vector<double>{ 3, 60, 100 }));
}

TEST_F(VorthelVTest, NotesBeforeAProgramChangeAreDroppedAndNotesAfterItWaitForTheNewPreset)
{
    store->readsInBackground = true;
    plugin->getSelection().presetCount = 8;
    EventBlock block;
    block.add(0, 0x90, 60, 100);
    // Reading begins while the events are handled: the program change raises the lock and drops
    // the press of 60 queued before it. 64 comes after the change and is kept until the preset has
    // landed.
    block.add(0, 0xC0, 3);
    block.add(0, 0x90, 64, 100);
    send(block);
    render(64);
    EXPECT_TRUE(notes().empty()) << "nothing plays while the preset is read";
    store->finishRead(*plugin);
    render(64);
    EXPECT_EQ(store->landings, 1);
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_EQ(notes()[0].args, (std::vector<double>{ 3, 64, 100 }));
}

TEST_F(VorthelVTest, HostTempoReappliesTheSynchronisedParameters)
{
    plugin->getCurrentProgram().setParameter(116, 1.0f);
    host.hasTime = true;
    host.time.flags = platform::TimeInfoFlags::tempoValid;
    host.time.tempo = 140.0;
    render(32);
    EXPECT_DOUBLE_EQ(plugin->getHostTempo(), 140.0);
    // The arguments are index 0, sync on and the new tempo of the host.
    EXPECT_EQ(engine->last("setLfoMidiSync").args, (std::vector<double>{ 0, 1, 140 }));
    EXPECT_EQ(engine->count("setDelayTime"), 2u);
    EXPECT_EQ(engine->count("setLfoSync"), 2u);

    engine->clear();
    render(32); // unchanged tempo: nothing re-applied
    EXPECT_EQ(engine->count("setLfoMidiSync"), 0u);

    // 900 is held to 350. The next block must compare against the held tempo, or every block above
    // the limit would apply the parameters again.
    host.time.tempo = 900.0;
    render(32);
    EXPECT_DOUBLE_EQ(plugin->getHostTempo(), 350.0);
    engine->clear();
    render(32); // still above the limit: the held tempo is unchanged
    EXPECT_EQ(engine->count("setLfoMidiSync"), 0u);

    // Without the valid flag the tempo field does not count, so 60 has no effect and 350 stays.
    host.time.flags = 0;
    host.time.tempo = 60.0;
    render(32);
    EXPECT_DOUBLE_EQ(plugin->getHostTempo(), 350.0);
}

// ---- Instrument face
// ----------------------------------------------------------------------------------------

TEST_F(VorthelVTest, RegisteredBendRangeBecomesItsParameter)
{
    // Semitones 1 to 12 map to 0 to 1 in steps of 1/11, so 3 gives 2/11. Values below 1 or above
    // 12 are held to the ends.
    const std::pair<int, float> cases[] = { { 3, 2.0f / 11.0f }, { 12, 1.0f }, { 40, 1.0f },
                                            { 1, 0.0f },         { 0, 0.0f },  { -4, 0.0f } };
    for (const auto& c : cases)
    {
        plugin->setPitchBendRange(c.first);
        EXPECT_FLOAT_EQ(plugin->getParameter(144), c.second) << c.first;
    }
}

TEST_F(VorthelVTest, HostHooksHoldTheOverdriveValues)
{
    struct Panel
    {
        // Two separate fields, because the two hooks are independent: setting parameter 194 calls
        // the change hook, reading it asks the value hook. 0.7 goes out and 0.3 comes back.
        float drive = 0.0f;
        float held = 0.3f;
    } panel;
    EXPECT_EQ(plugin->getParameter(194), 0.0f); // unset
    plugin->setParameter(194, 0.5f);            // unset: skipped
    plugin->hostHooks.overdriveValueChanged.set([](float v, void* c) { static_cast<Panel*>(c)->drive = v; },
                                                &panel);
    plugin->hostHooks.overdriveValue.set([](void* c) { return static_cast<Panel*>(c)->held; }, &panel);
    plugin->setParameter(194, 0.7f);
    EXPECT_FLOAT_EQ(panel.drive, 0.7f);
    EXPECT_FLOAT_EQ(plugin->getParameter(194), 0.3f);
    EXPECT_EQ(plugin->getParameter(195), 0.0f);
    // The panel lives on the test's stack, so the hooks that point to it are cleared before it
    // goes. An unset hook reads as 0 again.
    plugin->hostHooks.clearAll();
    EXPECT_EQ(plugin->getParameter(194), 0.0f);
}

TEST_F(VorthelVTest, ControllerRangesComeFromTheStoreAndItsFailuresAreNotHidden)
{
    EXPECT_FLOAT_EQ(plugin->getControllerRangeLow(3), 0.25f);
    EXPECT_FLOAT_EQ(plugin->getControllerRangeHigh(3), 0.5f);
    store->rangeReadFails = true;
    EXPECT_THROW(plugin->getControllerRangeLow(3), std::runtime_error) << "not answered as a range of 0";
}

TEST_F(VorthelVTest, HostIdentityQueries)
{
    // The host's strings change between the queries and the answers follow, so the identity is
    // asked for each time and not kept from construction.
    host.vendor = "Image-Line";
    host.product = "Logic Pro";
    EXPECT_TRUE(plugin->isHostImageLine());
    EXPECT_FALSE(plugin->isHostProTools());
    EXPECT_TRUE(plugin->isHostLogic());
    host.product = "";
    EXPECT_TRUE(plugin->isHostLogic());
    host.product = "Orvane";
    EXPECT_FALSE(plugin->isHostLogic());
    EXPECT_FALSE(plugin->isHostOther());
    EXPECT_TRUE(plugin->isParameterControllable(155));
    EXPECT_FALSE(plugin->isParameterControllable(156));
    EXPECT_TRUE(plugin->isParameterControllable(184));
    EXPECT_EQ(plugin->checkLoadedProgram(), 3);
}

// ---- Process lock ----------------------------------------------------------------------------------------

TEST(ProcessLockTest, WithoutARunningCallbackTheRaiserGoesOnAtOnce)
{
    // Raises are counted: the second finds the lock already up, and it takes as many lowers as
    // raises to open it. A surplus lower may not push the count below 0, or the next raise would
    // leave the lock open.
    ProcessLockImpl lock;
    EXPECT_EQ(lock.raiseProcessLock(), ProcessLockImpl::RaiseResult::NoCallbackInside);
    EXPECT_EQ(lock.raiseProcessLock(), ProcessLockImpl::RaiseResult::AlreadyRaised);
    EXPECT_EQ(lock.lockCount.load(), 2);
    {
        ProcessLockImpl::CallbackScope scope(lock);
        EXPECT_FALSE(scope.mayRender());
    }
    lock.lowerProcessLock();
    lock.lowerProcessLock();
    lock.lowerProcessLock(); // unmatched: stays at 0
    EXPECT_EQ(lock.lockCount.load(), 0);
    ProcessLockImpl::CallbackScope scope(lock);
    EXPECT_TRUE(scope.mayRender());
}

TEST(ProcessLockTest, AStalledCallbackEndsTheWaitAtItsLimit)
{
    ProcessLockImpl lock;
    // The callback and the raiser share this thread, so the callback cannot leave during the wait.
    // A limit of 0 ends the wait at once.
    lock.setProcessLockWaitLimit(std::chrono::milliseconds(0));
    ProcessLockImpl::CallbackScope stalled(lock);
    ASSERT_TRUE(stalled.mayRender());
    {
        ProcessLockImpl::Hold hold(lock);
        EXPECT_EQ(hold.getResult(), ProcessLockImpl::RaiseResult::TimedOut);
        // Timing out does not cancel the raise: the lock stays up until the hold ends, so later
        // callbacks are kept from rendering.
        EXPECT_TRUE(lock.isProcessLocked());
    }
    EXPECT_FALSE(lock.isProcessLocked());
}

TEST(ProcessLockTest, TheRaiserWaitsForTheRunningCallbackToLeave)
{
    ProcessLockImpl lock;
    // Long enough that a slow machine does not run into the limit, which would give TimedOut in
    // place of CallbackLeft.
    lock.setProcessLockWaitLimit(std::chrono::milliseconds(60000));
    std::atomic<bool> inside{ false };
    std::atomic<bool> sawLock{ false };
    std::thread audio(
        [&]
        {
            ProcessLockImpl::CallbackScope scope(lock);
            inside.store(true);
            // Still rendering the old program until the raise is visible.
            while (!lock.isProcessLocked())
                std::this_thread::yield();
            // Set while the scope is still open. The raiser may go on only once the scope has
            // closed, so it must find this flag set.
            sawLock.store(true);
        });
    // Waits until the callback is inside; a raise before that would return NoCallbackInside and
    // test nothing of the waiting.
    while (!inside.load())
        std::this_thread::yield();
    EXPECT_EQ(lock.raiseProcessLock(), ProcessLockImpl::RaiseResult::CallbackLeft);
    EXPECT_TRUE(sawLock.load()); // the render had finished before the raiser went on
    audio.join();
    {
        ProcessLockImpl::CallbackScope next(lock);
        EXPECT_FALSE(next.mayRender());
    }
    lock.lowerProcessLock();
}

// ---- With the real engine -------------------------------------------------------------------------------

/** The instrument with its own synth core behind it and the fake store in front. */
class VorthelVEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FakeHost::current = &host;
        auto fakeStore = std::make_unique<FakePresetStore>();
        store = fakeStore.get();
        // Without a third argument the instrument builds its own engine. The default program is
        // applied next, so each test starts from the same sound.
        plugin = std::make_unique<VorthelV>(&FakeHost::callback, std::move(fakeStore));
        plugin->resetProgramToDefault();
        plugin->setProgram(0);
    }

    void send(EventBlock& block) { plugin->processEvents(block.list()); }

    void render(int frames)
    {
        left.assign(size_t(frames), 0.0f);
        right.assign(size_t(frames), 0.0f);
        float* outputs[2] = { left.data(), right.data() };
        plugin->processReplacing(nullptr, outputs, frames);
    }

    const VoiceManager& voiceManager() { return plugin->getSynthCore().getEngine().getVoiceManager(); }
    const VoiceAllocator& layer0() { return voiceManager().getLayer(0); }

    bool anyGateOn()
    {
        // Asks for the gate state of each voice and not for its signal, so no source has to be
        // acquired.
        for (int v = 0; v < SynthEngine::kVoiceCount; ++v)
            if (voiceManager().getGateOn(v) != 0)
                return true;
        return false;
    }

    FakeHost host;
    FakePresetStore* store = nullptr;
    std::unique_ptr<VorthelV> plugin;
    std::vector<float> left;
    std::vector<float> right;
};

class NoteBurstTest : public VorthelVEngineTest, public ::testing::WithParamInterface<int>
{
};

// The engine takes at most 63 events per block; a longer burst must wait for the next sub-blocks rather
// than vanish, or a panic of note-offs leaves notes hanging.
TEST_P(NoteBurstTest, APanicReleasesEveryNoteWhateverTheHostBlockSize)
{
    const int hostFrames = GetParam();
    // Frames given to work off a burst, split into calls of the host size under test. 1024 is no
    // multiple of 100, so that size takes eleven calls and 1100 frames.
    constexpr int kSettleFrames = 1024;
    constexpr int kNotes = VorthelV::kMaxQueuedNotes;
    // The presses go out in groups of 30, below the engine's limit per block. The fifth and last
    // group holds only notes 120 to 126.
    constexpr int kPerBlock = 30;
    for (int first = 0; first < kNotes; first += kPerBlock)
    {
        EventBlock ons;
        for (int note = first; note < std::min(first + kPerBlock, kNotes); ++note)
            ons.add(0, 0x90, uint8_t(note), 100);
        send(ons);
        for (int done = 0; done < kSettleFrames; done += hostFrames)
            render(hostFrames);
    }
    ASSERT_GT(layer0().getHeldCount(), 0);

    EventBlock offs;
    // All 127 releases arrive at frame 0 of one block, more than twice what the engine takes at a
    // time.
    for (int note = 0; note < kNotes; ++note)
        offs.add(0, 0x80, uint8_t(note), 0);
    send(offs);
    for (int done = 0; done < kSettleFrames; done += hostFrames)
        render(hostFrames);
    EXPECT_EQ(plugin->getQueuedNoteCount(), 0);
    EXPECT_EQ(layer0().getHeldCount(), 0);
    EXPECT_FALSE(anyGateOn());
    // Both queues have to be empty, the instrument's own and the engine's; a release stuck in
    // either could leave a note hanging.
    EXPECT_EQ(plugin->getSynthCore().getEngine().pendingNoteEvents(), 0);
}

INSTANTIATE_TEST_SUITE_P(HostBlockSizes, NoteBurstTest, ::testing::Values(1, 32, 64, 100, 512));

TEST_F(VorthelVEngineTest, AHundredAndTwentySevenNoteOnsAllReachTheEngine)
{
    EventBlock ons;
    for (int note = 0; note < VorthelV::kMaxQueuedNotes; ++note)
        ons.add(0, 0x90, uint8_t(note), 100);
    send(ons);
    // At 63 events per block the 127 presses need three blocks, 63 + 63 + 1, so four renders leave
    // one to spare.
    for (int i = 0; i < 4; ++i)
        render(32);
    EXPECT_EQ(plugin->getQueuedNoteCount(), 0);
    EXPECT_GE(layer0().getNoteAge(126), 0) << "the last note of the burst is held";
}

// A preset read in the background lands at the start of a block: the notes of that block's first frame
// belong to the new sound and must not fall to the landing's release.
TEST_F(VorthelVEngineTest, ANoteAtTheFirstFrameOfALandingBlockSurvivesTheLanding)
{
    // Plays the part of a landing preset at the next flush: all notes are released, the core is
    // reset and a program is applied. The press at frame 0 has to be posted after this to survive.
    store->onFlush = [](VorthelV& instrument)
    {
        instrument.allNotesOff();
        instrument.getSynthCore().reset();
        instrument.resetProgramToDefault();
        instrument.setProgram(0);
    };
    EventBlock block;
    block.add(0, 0x90, 60, 100);
    send(block);
    render(64);
    render(64);
    EXPECT_GE(layer0().getNoteAge(60), 0);
    EXPECT_TRUE(anyGateOn());
}

// ---- Parameters from two threads ------------------------------------------------------------------------

/** Renders blocks with mod-wheel sweeps, as the audio thread does, for the parameter-thread tests. */
class ParameterThreadsTest : public VorthelVEngineTest
{
protected:
    void renderWithWheel(int block)
    {
        EventBlock events;
        // Sends 32 wheel moves, one on every second frame of the 64 rendered. The values climb
        // from 0 to 127 over four blocks and then start again.
        for (int i = 0; i < 32; ++i)
            events.add(i * 2, 0xB0, VorthelV::kModWheelController, uint8_t((block * 32 + i) % 128));
        send(events);
        render(64);
    }

    /** Holds the instrument's parameter side on another thread from construction until let() (or the end). */
    class ParameterHolder
    {
    public:
        explicit ParameterHolder(VorthelV& instrument)
            : thread(
                  [this, &instrument]
                  {
                      // Taken on a separate thread, so that the test thread meets parameters held
                      // by someone else. The promise is set only after the hold is in place, and
                      // the constructor waits for it, so a test cannot run ahead of the hold.
                      const auto parameters = instrument.holdParameters();
                      held.set_value();
                      release.get_future().wait();
                  })
        {
            held.get_future().wait();
        }
        ~ParameterHolder() { let(); }
        void let()
        {
            // Makes a second call harmless, as the destructor calls this too: the thread is joined
            // by then, and setting the promise twice would throw. The join ensures that the hold
            // has ended on return.
            if (!thread.joinable())
                return;
            release.set_value();
            thread.join();
        }

    private:
        // The thread uses both promises as soon as it starts, so they are declared, and thereby
        // built, before it.
        std::promise<void> held;
        std::promise<void> release;
        std::thread thread;
    };

    /** Route counts of every voice block once the queued edits are in. */
    std::vector<int> routeCounts(VorthelV& instrument)
    {
        std::vector<int> counts;
        for (int v = 0; v < SynthEngine::kVoiceCount; ++v)
            counts.push_back(instrument.getSynthCore().getEngine().getVoice(v).routeCount());
        return counts;
    }
};

// The host's panel and song loading set parameters on the main thread while MIDI sets them on the audio
// thread; both end in the same route records and hand-over queues.
TEST_F(ParameterThreadsTest, MainThreadEditsWhileTheAudioThreadRendersKeepTheRoutesWhole)
{
    constexpr int kBlocks = 100;
    constexpr int kRoundsPerBlock = 20;
    constexpr int kFirstWheelSwitch = 122;
    constexpr int kLastWheelSwitch = 126;
    // All five switches start on, so the edits of the other thread begin by turning them off.
    for (int id = kFirstWheelSwitch; id <= kLastWheelSwitch; ++id)
        plugin->setParameter(id, 1.0f);
    std::atomic<int> blocksRendered{ 0 };
    std::thread mainThread(
        [&]
        {
            // Runs alongside the audio thread for all its blocks, never more than a few rounds ahead, so
            // the edits waiting for a block stay bounded whatever the two speeds.
            for (int round = 0; blocksRendered.load() < kBlocks; ++round)
            {
                // Every 20 rounds need one more rendered block. The second condition lets the
                // thread out of the wait once the last block is done.
                while (round / kRoundsPerBlock > blocksRendered.load() && blocksRendered.load() < kBlocks)
                    std::this_thread::yield();
                plugin->setParameter(ParameterDispatch::kModWheelId, float(round % 10) / 10.0f);
                // Every 20th round sets one switch. Five switches take 100 rounds and the value
                // changes with each 100, so all go off in rounds 0 to 99 and on again in 100 to
                // 199.
                if (round % 20 == 0)
                {
                    const int id =
                        kFirstWheelSwitch + (round / 20) % (kLastWheelSwitch - kFirstWheelSwitch + 1);
                    plugin->setParameter(id, float((round / 100) % 2));
                }
                // Applies the whole program amid the single edits, so that long runs of parameter
                // changes meet the audio thread as well.
                if (round % 500 == 0)
                    plugin->setProgram(0);
            }
        });
    for (int block = 0; block < kBlocks; ++block)
    {
        renderWithWheel(block);
        blocksRendered.store(block + 1);
    }
    mainThread.join();
    // The blocks after the join take in edits that were still queued, so the routes are compared
    // at rest.
    renderWithWheel(kBlocks);
    render(64);

    // The same program applied on one thread gives the same routes.
    void* chunk = nullptr;
    const int32_t size = plugin->getChunk(&chunk, false);
    // The chunk points into the live program, so the bytes are copied before the second instrument
    // loads them.
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(chunk), static_cast<uint8_t*>(chunk) + size);
    VorthelV fresh(&FakeHost::callback, std::make_unique<FakePresetStore>());
    fresh.setChunk(bytes.data(), size, false);
    std::vector<float> l(64), r(64);
    float* outputs[2] = { l.data(), r.data() };
    fresh.processReplacing(nullptr, outputs, 64);
    EXPECT_EQ(routeCounts(*plugin), routeCounts(fresh));
    // Equal counts could hide a lost edit that a later one made good, so dropped edits are checked
    // as well.
    for (int v = 0; v < SynthEngine::kVoiceCount; ++v)
        EXPECT_EQ(plugin->getSynthCore().getEngine().getVoice(v).droppedRouteEdits(), 0u);
}

// While another thread holds the parameter side, the audio thread neither waits nor drops its MIDI changes:
// it keeps the latest value of each and makes them at the first block that gets the lock.
TEST_F(ParameterThreadsTest, MidiChangesWaitWhileTheParametersAreHeldAndLandAtTheNextBlock)
{
    render(64);
    ParameterHolder holder(*plugin);

    const float wheelBefore = plugin->getParameter(ParameterDispatch::kModWheelId);
    EventBlock events;
    events.add(0, 0xB0, VorthelV::kModWheelController, 20);
    events.add(1, 0xB0, VorthelV::kModWheelController, 100); // the later value of the same id wins
    events.add(2, 0xE0, 0, 0x60);
    events.add(3, 0xC0, 5);
    send(events);
    render(64);
    // Four messages leave three entries: the two wheel values share one, and the bend and the
    // program change have one each. Nothing may be applied or loaded yet.
    EXPECT_EQ(plugin->getDeferredParameterCount(), 3);
    EXPECT_EQ(plugin->getParameter(ParameterDispatch::kModWheelId), wheelBefore);
    EXPECT_EQ(store->loads, 0);

    holder.let();
    // The first block after the hold catches up. The wheel gets 100, the bend 0x60 << 7 = 12288,
    // which is 0.75 of 16384, and the preset becomes 5 of the 9 in the starting bank.
    render(64);
    EXPECT_EQ(plugin->getDeferredParameterCount(), 0);
    EXPECT_FLOAT_EQ(plugin->getParameter(ParameterDispatch::kModWheelId), 100.0f * VorthelV::kMidiValueScale);
    EXPECT_FLOAT_EQ(plugin->getParameter(ParameterDispatch::kPitchBendId),
                    float(0x60 << 7) * VorthelV::kPitchBendScale);
    EXPECT_FLOAT_EQ(plugin->getParameter(ParameterDispatch::kPresetId), 5.0f / 9.0f);
    EXPECT_EQ(store->loads, 1) << "the program change still loads its preset";
}

TEST_F(ParameterThreadsTest, AProgramApplyAskedForWhileTheParametersAreHeldHappensAtTheNextBlock)
{
    render(64);
    ParameterHolder holder(*plugin);
    // Set-up has applied a program already, and its notices would hide whether this apply was put
    // off.
    host.automations.clear();
    plugin->setProgram(0); // as a landing preset does, on the audio thread
    EXPECT_TRUE(host.automations.empty());
    holder.let();
    render(64);
    EXPECT_EQ(host.automations.size(), size_t(VorthelV::kDeclaredParameters));
}

// ---- Sound -----------------------------------------------------------------------------------------------

TEST(VorthelVSoundTest, ANotePlayedThroughThePluginInterfaceGivesAudio)
{
    FakeHost host;
    FakeHost::current = &host;
    std::unique_ptr<platform::AudioEffect> instance = createEffectInstance(&FakeHost::callback);
    ASSERT_NE(instance, nullptr);
    auto& plugin = dynamic_cast<VorthelV&>(*instance);
    plugin.resetProgramToDefault();
    plugin.setProgram(0);
    platform::EffectRecord* effect = instance->getEffect();

    const int frames = 256;
    std::vector<float> l(frames), r(frames);
    float* outputs[2] = { l.data(), r.data() };
    const auto peakOfBlocks = [&](int blocks)
    {
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b)
        {
            effect->processReplacing(effect, nullptr, outputs, frames);
            for (int i = 0; i < frames; ++i)
                peak = std::max({ peak, std::fabs(l[size_t(i)]), std::fabs(r[size_t(i)]) });
        }
        return peak;
    };
    // The level without notes is measured over 1024 frames before the press, so the level found
    // afterwards can be put down to the note.
    EXPECT_LT(peakOfBlocks(4), 1e-4f);

    EventBlock block;
    block.add(10, 0x90, 60, 110);
    effect->dispatcher(effect, Op::processEvents, 0, 0, block.list(), 0.0f);
    const float peak = peakOfBlocks(16);
    EXPECT_GT(peak, 1e-3f);
    EXPECT_TRUE(std::isfinite(peak));
}

} // namespace
} // namespace vrtx
