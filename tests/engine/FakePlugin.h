#pragma once

#include "engine/VSTMachine.h"
#include "platform/AudioEffectX.h"

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvane::testing
{

/** A small instrument for the host machine's tests: remembers what it is told, renders a constant tone,
    names programs from a table, and throws where a test asks it to. */
class FakePlugin : public platform::AudioEffectX
{
public:
    static constexpr int defaultParameterCount = 221;
    static constexpr float toneLevel = 0.25f;
    static constexpr float untouched = -1.0f;

    struct ReceivedEvent
    {
        std::vector<std::uint8_t> bytes;
        int deltaFrames;
    };

    explicit FakePlugin(platform::HostCallback host, int programs = 1, int parameters = defaultParameterCount)
        : AudioEffectX(host, programs, parameters), values(size_t(parameters), untouched)
    {
        setNumInputs(2);
        setNumOutputs(2);
        canProcessReplacing();
        isSynth();
        setUniqueId(platform::fourCharCode('F', 'a', 'k', 'e'));
        versionSeenAtConstruction = getMasterVersion();
    }

    ~FakePlugin() override
    {
        if (destroyedFlag != nullptr)
            *destroyedFlag = true;
    }

    // Settings a test may change before the machine is built or between blocks.
    bool answersReceiveMidi = true;
    bool throwInProcess = false;
    bool throwInEvents = false;
    bool throwInGetParameter = false;
    int throwOnOpcode = -1;
    bool* destroyedFlag = nullptr;
    std::map<int, std::string> programNames; ///< by packed program number
    std::vector<platform::MidiEvent> eventsToSend;
    /** Parameter changes the plug-in reports to the host while it renders, as an instrument does when a
        preset lands. */
    std::vector<std::pair<int, float>> automateWhileRendering;
    /** Off, the plug-in keeps no record of events and parameter calls (a test that counts allocations). */
    bool keepRecords = true;
    /** Called at the start of every dispatcher request, on the requesting thread. */
    std::function<void(int32_t opcode)> whileDispatching;

    // What the plug-in heard.
    std::vector<float> values;
    std::vector<std::pair<int, float>> parameterCalls;
    std::vector<ReceivedEvent> received;
    std::vector<int> opcodes;
    std::vector<char> chunk;
    int chunkSetCalls = 0;
    bool lastChunkWasProgram = false;
    intptr_t versionSeenAtConstruction = 0;
    int processCalls = 0;

    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override
    {
        if (whileDispatching)
            whileDispatching(opcode);
        if (keepRecords)
            opcodes.push_back(opcode);
        if (opcode == throwOnOpcode)
            throw std::runtime_error("dispatcher");
        return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    }

    bool getEffectName(char* name) override
    {
        std::strcpy(name, "FakeSynth");
        return true;
    }

    int32_t canDo(char* text) override
    {
        if (std::strcmp(text, "receiveVstMidiEvent") == 0)
            return answersReceiveMidi ? 1 : -1;
        if (std::strcmp(text, "sendVstMidiEvent") == 0)
            return 1;
        return -1;
    }

    bool getProgramNameIndexed(int32_t, int32_t index, char* text) override
    {
        const auto it = programNames.find(index);
        if (it == programNames.end())
            return false;
        std::strncpy(text, it->second.c_str(), platform::TextSize::programName - 1);
        return true;
    }

    void setParameter(int32_t index, float value) override
    {
        if (keepRecords)
            parameterCalls.emplace_back(index, value);
        values[size_t(index)] = value;
    }

    float getParameter(int32_t index) override
    {
        if (throwInGetParameter)
            throw std::runtime_error("getParameter");
        return values[size_t(index)];
    }

    void getProgramName(char* name) override
    {
        std::strcpy(name, ("Program " + std::to_string(currentProgram)).c_str());
    }

    int32_t getChunk(void** data, bool) override
    {
        *data = chunk.data();
        return int32_t(chunk.size());
    }

    int32_t setChunk(void* data, int32_t byteSize, bool isPreset) override
    {
        ++chunkSetCalls;
        lastChunkWasProgram = isPreset;
        const auto* bytes = static_cast<const char*>(data);
        chunk.assign(bytes, bytes + byteSize);
        return 0;
    }

    int32_t processEvents(platform::EventList* events) override
    {
        if (throwInEvents)
            throw std::runtime_error("events");
        for (int i = 0; i < events->count && keepRecords; ++i)
        {
            const auto* e = events->events[i];
            if (const auto* m = platform::asMidiEvent(e))
                received.push_back({ { m->midiData, m->midiData + 4 }, m->header.deltaFrames });
            else if (const auto* s = platform::asSysExEvent(e))
                received.push_back({ { s->sysexDump, s->sysexDump + s->dumpBytes }, s->header.deltaFrames });
        }
        return 1;
    }

    void processReplacing(float**, float** outputs, int32_t frames) override
    {
        ++processCalls;
        if (throwInProcess)
            throw std::runtime_error("process");
        for (const auto& [index, value] : automateWhileRendering)
            automate(index, value);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                outputs[c][i] = toneLevel;
        sendQueuedEvents();
    }

    void process(float**, float** outputs, int32_t frames) override
    {
        ++processCalls;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                outputs[c][i] += toneLevel;
        sendQueuedEvents();
    }

    /** Reports a parameter change to the host, as an instrument does when its own controls move. */
    void automate(int index, float value) { setParameterAutomated(index, value); }

    intptr_t askHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr)
    {
        return callHost(opcode, index, value, ptr);
    }

    void setCanReplace(bool state) { canProcessReplacing(state); }

private:
    void sendQueuedEvents()
    {
        if (eventsToSend.empty())
            return;
        std::vector<platform::Event*> pointers;
        for (auto& e : eventsToSend)
            pointers.push_back(&e.header);
        platform::EventList list;
        list.count = int32_t(pointers.size());
        list.events = pointers.data();
        sendEventsToHost(&list);
        eventsToSend.clear();
    }
};

/** Makes FakePlugins for a machine and keeps a pointer to the last one for the test. */
struct FakePluginHolder
{
    FakePlugin* plugin = nullptr; ///< owned by the machine
    int programs = 1;
    int parameters = FakePlugin::defaultParameterCount;

    VSTMachine::PluginFactory factory()
    {
        return [this](platform::HostCallback host) -> std::unique_ptr<platform::AudioEffect>
        {
            auto made = std::make_unique<FakePlugin>(host, programs, parameters);
            plugin = made.get();
            return made;
        };
    }
};

inline platform::MidiEvent midiEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, int delta)
{
    platform::MidiEvent e;
    e.header.deltaFrames = delta;
    e.midiData[0] = status;
    e.midiData[1] = data1;
    e.midiData[2] = data2;
    return e;
}

} // namespace orvane::testing
