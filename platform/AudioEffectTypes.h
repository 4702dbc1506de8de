#pragma once

#include <cstddef>
#include <cstdint>

namespace platform
{

/** Plain records of the in-process plug-in interface between a host machine and an instrument.

    Both sides live in this process and are built together, so the records only need to agree with each
    other; the opcode numbers follow the published plug-in interface so that hosts and plug-ins written
    against it speak the same numbers. */

/** A four-character code as a 32-bit value, first character in the most significant byte. */
constexpr int32_t fourCharCode(char a, char b, char c, char d)
{
    return int32_t((uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
                   uint32_t(uint8_t(d)));
}

/** Requests a host sends to a plug-in through the effect record's dispatcher. */
namespace EffectOpcode
{
enum : int32_t
{
    open = 0,
    close = 1,
    setProgram = 2,
    getProgram = 3,
    setProgramName = 4,
    getProgramName = 5,
    getParameterLabel = 6,
    getParameterDisplay = 7,
    getParameterName = 8,
    getVu = 9,
    setSampleRate = 10,
    setBlockSize = 11,
    mainsChanged = 12,
    identify = 22,
    getChunk = 23,
    setChunk = 24,
    processEvents = 25,
    canBeAutomated = 26,
    getProgramNameIndexed = 29,
    copyProgram = 30,
    connectInput = 31,
    connectOutput = 32,
    getInputProperties = 33,
    getOutputProperties = 34,
    getEffectName = 45,
    getVendorString = 47,
    getProductString = 48,
    getVendorVersion = 49,
    vendorSpecific = 50,
    canDo = 51,
    idle = 53,
    setViewPosition = 55,
    getInterfaceVersion = 58,
    getMidiProgramName = 62,
    getCurrentMidiProgram = 63,
    getMidiProgramCategory = 64,
    hasMidiProgramsChanged = 65,
    getMidiKeyName = 66,
    startProcess = 71,
    stopProcess = 72,
};
} // namespace EffectOpcode

/** Requests a plug-in sends to its host through the host callback. */
namespace HostOpcode
{
enum : int32_t
{
    automate = 0,
    version = 1,
    currentId = 2,
    idle = 3,
    pinConnected = 4,
    wantMidi = 6,
    getTime = 7,
    processEvents = 8,
    setTime = 9,
    tempoAt = 10,
    getParameterQuantization = 12,
    ioChanged = 13,
    needIdle = 14,
    sizeWindow = 15,
    getSampleRate = 16,
    getBlockSize = 17,
    getAutomationState = 24,
    getVendorString = 32,
    getProductString = 33,
    getVendorVersion = 34,
    vendorSpecific = 35,
    setIcon = 36,
    canDo = 37,
    getLanguage = 38,
    openWindow = 39,
    closeWindow = 40,
    updateDisplay = 42,
    beginEdit = 43,
    endEdit = 44,
};
} // namespace HostOpcode

/** Bits of EffectRecord::flags. */
namespace EffectFlags
{
enum : int32_t
{
    hasEditor = 1 << 0,
    canProcessReplacing = 1 << 4,
    programsAreChunks = 1 << 5,
    isSynth = 1 << 8,
};
} // namespace EffectFlags

/** Sizes of the text buffers a host hands over with a request; a plug-in writes at most size - 1
    characters and the terminator. */
namespace TextSize
{
enum : size_t
{
    parameterText = 64, ///< parameter name, label and display
    programName = 384,  ///< program name, also by index (three names of 127 characters and two '/')
    string = 64,        ///< effect, vendor and product names, pin labels
};
} // namespace TextSize

struct EffectRecord;

/** The host's side: every request of a plug-in to its host goes through one function. */
using HostCallback = intptr_t (*)(EffectRecord* effect, int32_t opcode, int32_t index, intptr_t value,
                                  void* ptr, float opt);

using DispatcherFunction = intptr_t (*)(EffectRecord* effect, int32_t opcode, int32_t index, intptr_t value,
                                        void* ptr, float opt);
using ProcessFunction = void (*)(EffectRecord* effect, float** inputs, float** outputs, int32_t frames);
using SetParameterFunction = void (*)(EffectRecord* effect, int32_t index, float value);
using GetParameterFunction = float (*)(EffectRecord* effect, int32_t index);

/** The plug-in's face towards its host: entry points, counts and flags. */
struct EffectRecord
{
    static constexpr int32_t kMagic = fourCharCode('V', 's', 't', 'P');

    int32_t magic = kMagic;
    DispatcherFunction dispatcher = nullptr;
    ProcessFunction process = nullptr; ///< adds into the outputs
    SetParameterFunction setParameter = nullptr;
    GetParameterFunction getParameter = nullptr;
    int32_t numPrograms = 0;
    int32_t numParams = 0;
    int32_t numInputs = 0;
    int32_t numOutputs = 0;
    int32_t flags = 0;
    intptr_t hostReserved1 = 0;
    intptr_t hostReserved2 = 0; ///< the host keeps its own object here to find it again in callbacks
    int32_t initialDelay = 0;
    void* object = nullptr; ///< the plug-in object behind the record
    void* user = nullptr;
    int32_t uniqueId = 0;
    int32_t version = 1;
    ProcessFunction processReplacing = nullptr; ///< overwrites the outputs
};

/** Kinds of event in an EventList. */
namespace EventType
{
enum : int32_t
{
    midi = 1,
    sysEx = 6,
};
} // namespace EventType

/** The fields every event starts with; the type says which record it begins. */
struct Event
{
    int32_t type = 0;
    int32_t byteSize = 0;
    int32_t deltaFrames = 0; ///< frame offset within the block
    int32_t flags = 0;
};

/** A short MIDI message of up to four bytes. */
struct MidiEvent
{
    Event header{ EventType::midi, int32_t(sizeof(MidiEvent)), 0, 0 };
    int32_t noteLength = 0;
    int32_t noteOffset = 0;
    uint8_t midiData[4] = { 0, 0, 0, 0 };
    int8_t detune = 0;
    uint8_t noteOffVelocity = 0;
    uint8_t reserved[2] = { 0, 0 };
};

/** A system-exclusive message; the bytes belong to whoever filled the event. */
struct SysExEvent
{
    Event header{ EventType::sysEx, int32_t(sizeof(SysExEvent)), 0, 0 };
    int32_t dumpBytes = 0;
    intptr_t reserved1 = 0;
    uint8_t* sysexDump = nullptr;
    intptr_t reserved2 = 0;
};

/** The events of one block, in time order. */
struct EventList
{
    int32_t count = 0;
    Event** events = nullptr;
};

/** The MIDI event an event begins, or nullptr when it is of another kind. */
inline const MidiEvent* asMidiEvent(const Event* event)
{
    return event != nullptr && event->type == EventType::midi ? reinterpret_cast<const MidiEvent*>(event)
                                                              : nullptr;
}

/** The system-exclusive event an event begins, or nullptr when it is of another kind. */
inline const SysExEvent* asSysExEvent(const Event* event)
{
    return event != nullptr && event->type == EventType::sysEx ? reinterpret_cast<const SysExEvent*>(event)
                                                               : nullptr;
}

/** Bits of TimeInfo::flags; also the request mask of a time query. */
namespace TimeInfoFlags
{
enum : int32_t
{
    transportChanged = 1 << 0,
    transportPlaying = 1 << 1,
    cycleActive = 1 << 2,
    recording = 1 << 3,
    nanosecondsValid = 1 << 8,
    ppqPositionValid = 1 << 9,
    tempoValid = 1 << 10,
    barsValid = 1 << 11,
    cyclePositionValid = 1 << 12,
    timeSignatureValid = 1 << 13,
};
} // namespace TimeInfoFlags

/** The host's transport as a plug-in sees it. */
struct TimeInfo
{
    double samplePosition = 0.0;
    double sampleRate = 0.0;
    double nanoseconds = 0.0;
    double ppqPosition = 0.0;
    double tempo = 0.0;
    double barStartPosition = 0.0;
    double cycleStartPosition = 0.0;
    double cycleEndPosition = 0.0;
    int32_t timeSigNumerator = 0;
    int32_t timeSigDenominator = 0;
    int32_t flags = 0;
};

/** Bits of PinProperties::flags. */
namespace PinFlags
{
enum : int32_t
{
    isActive = 1 << 0,
    isStereo = 1 << 1,
};
} // namespace PinFlags

/** Name and kind of one input or output. */
struct PinProperties
{
    char label[TextSize::string] = {};
    int32_t flags = 0;
    char shortLabel[8] = {};
};

} // namespace platform
