/*
 * Turns the host's numbered requests into virtual calls, and the plug-in's own requests into typed
 * calls to the host. A request enters through dispatcher, which unpacks index, value, ptr and opt
 * for the matching virtual and returns its answer as an integer; opcodes without a case go on to
 * AudioEffect::dispatcher. The default bodies decline, so a derived plug-in overrides what it
 * supports. In the other direction the wrappers at the end pass through callHost and convert its
 * integer answer to a bool, a number or a pointer.
 */
#include "platform/AudioEffectX.h"

namespace platform
{

AudioEffectX::AudioEffectX(HostCallback host, int32_t programCount, int32_t parameterCount)
    : AudioEffect(host, programCount, parameterCount)
{
}

// The opcode decides what the untyped arguments mean, so each case must cast ptr to the type its
// request carries; the compiler cannot catch a mismatch. Bool answers become 1 or 0, numeric ones
// pass through unchanged.
intptr_t AudioEffectX::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    switch (opcode)
    {
    case EffectOpcode::processEvents:
        return processEvents(static_cast<EventList*>(ptr));
    case EffectOpcode::canBeAutomated:
        return canParameterBeAutomated(index) ? 1 : 0;
    // With index 5 and value -1 the call becomes getProgramNameIndexed(-1, 5, text). A null ptr
    // answers 0 before the virtual is reached, so an override can write to its buffer without a
    // check; the pin and identity requests below work the same way.
    case EffectOpcode::getProgramNameIndexed:
        // The category travels in value and the program number in index.
        return ptr != nullptr && getProgramNameIndexed(int32_t(value), index, static_cast<char*>(ptr)) ? 1
                                                                                                       : 0;
    case EffectOpcode::copyProgram:
        return copyProgram(index) ? 1 : 0;
    // Answered here without a virtual call, which also keeps both requests from reaching the base
    // dispatcher.
    case EffectOpcode::connectInput:
    case EffectOpcode::connectOutput:
        return 0;
    case EffectOpcode::getInputProperties:
        return ptr != nullptr && getInputProperties(index, static_cast<PinProperties*>(ptr)) ? 1 : 0;
    case EffectOpcode::getOutputProperties:
        return ptr != nullptr && getOutputProperties(index, static_cast<PinProperties*>(ptr)) ? 1 : 0;
    case EffectOpcode::getEffectName:
        return ptr != nullptr && getEffectName(static_cast<char*>(ptr)) ? 1 : 0;
    case EffectOpcode::getVendorString:
        return ptr != nullptr && getVendorString(static_cast<char*>(ptr)) ? 1 : 0;
    case EffectOpcode::getProductString:
        return ptr != nullptr && getProductString(static_cast<char*>(ptr)) ? 1 : 0;
    case EffectOpcode::getVendorVersion:
        return getVendorVersion();
    case EffectOpcode::vendorSpecific:
        return vendorSpecific(index, value, ptr, opt);
    // Three-valued, so the number is not folded to 1 or 0: a -1 for "cannot" has to reach the
    // host. A missing question counts as "does not know".
    case EffectOpcode::canDo:
        return ptr != nullptr ? canDo(static_cast<char*>(ptr)) : 0;
    case EffectOpcode::idle:
        return idle();
    // The x coordinate travels in index and y in value.
    case EffectOpcode::setViewPosition:
        return setViewPosition(index, int32_t(value)) ? 1 : 0;
    case EffectOpcode::getInterfaceVersion:
        return kInterfaceVersion;
    case EffectOpcode::getMidiProgramName:
        return getMidiProgramName(index, ptr);
    case EffectOpcode::getCurrentMidiProgram:
        return getCurrentMidiProgram(index, ptr);
    case EffectOpcode::getMidiProgramCategory:
        return getMidiProgramCategory(index, ptr);
    case EffectOpcode::hasMidiProgramsChanged:
        return hasMidiProgramsChanged(index) ? 1 : 0;
    case EffectOpcode::getMidiKeyName:
        return getMidiKeyName(index, ptr) ? 1 : 0;
    case EffectOpcode::startProcess:
        return startProcess();
    case EffectOpcode::stopProcess:
        return stopProcess();
    // The low-numbered requests such as open, setProgram and setSampleRate, and the chunk pair,
    // take this path, as does any number unknown here.
    default:
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

// Answers 0, so the host learns that the events were not taken; an override that consumes the list
// answers 1.
int32_t AudioEffectX::processEvents(EventList*)
{
    return 0;
}

// False leaves the caller's buffer untouched, as do the pin and identity defaults below.
bool AudioEffectX::getProgramNameIndexed(int32_t, int32_t, char*)
{
    return false;
}

bool AudioEffectX::copyProgram(int32_t)
{
    return false;
}

bool AudioEffectX::getInputProperties(int32_t, PinProperties*)
{
    return false;
}

bool AudioEffectX::getOutputProperties(int32_t, PinProperties*)
{
    return false;
}

bool AudioEffectX::getEffectName(char*)
{
    return false;
}

bool AudioEffectX::getVendorString(char*)
{
    return false;
}

bool AudioEffectX::getProductString(char*)
{
    return false;
}

int32_t AudioEffectX::canDo(char*)
{
    return 0;
}

intptr_t AudioEffectX::vendorSpecific(int32_t, intptr_t, void*, float)
{
    return 0;
}

bool AudioEffectX::setViewPosition(int32_t, int32_t)
{
    return false;
}

int32_t AudioEffectX::getMidiProgramName(int32_t, void*)
{
    return 0;
}

// Answers -1 where the neighbouring defaults answer 0, so the reply cannot be read as program
// number 0.
int32_t AudioEffectX::getCurrentMidiProgram(int32_t, void*)
{
    return -1;
}

int32_t AudioEffectX::getMidiProgramCategory(int32_t, void*)
{
    return 0;
}

bool AudioEffectX::hasMidiProgramsChanged(int32_t)
{
    return false;
}

bool AudioEffectX::getMidiKeyName(int32_t, void*)
{
    return false;
}

// The mask travels in value: asking for tempo and musical position sends 1024 + 512 = 1536. An
// answer of 0 becomes nullptr, so callers must test the pointer before reading it.
TimeInfo* AudioEffectX::getTimeInfo(int32_t requestMask)
{
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the host answers with the record's address as an integer
    return reinterpret_cast<TimeInfo*>(callHost(HostOpcode::getTime, 0, requestMask));
}

// Just an answer of exactly 1 counts as success, unlike the requests below that accept any
// non-zero value.
bool AudioEffectX::sendEventsToHost(EventList* events)
{
    return callHost(HostOpcode::processEvents, 0, 0, events) == 1;
}

// The buffer must hold all TextSize::string bytes even for a short name, because the last byte is
// written on every call.
bool AudioEffectX::getHostVendorString(char* text)
{
    // Emptied first, so a host that ignores the request leaves an empty text and the result is
    // false rather than a judgement on old contents.
    text[0] = '\0';
    callHost(HostOpcode::getVendorString, 0, 0, text);
    // Bounds a name that fills the buffer without a terminator: of 64 characters, 63 remain.
    text[TextSize::string - 1] = '\0';
    return text[0] != '\0';
}

bool AudioEffectX::getHostProductString(char* text)
{
    text[0] = '\0';
    callHost(HostOpcode::getProductString, 0, 0, text);
    text[TextSize::string - 1] = '\0';
    return text[0] != '\0';
}

int32_t AudioEffectX::getHostVendorVersion()
{
    return int32_t(callHost(HostOpcode::getVendorVersion));
}

// The cast is needed because the callback's ptr is a plain void*; the host is expected to read the
// text, not change it.
int32_t AudioEffectX::canHostDo(const char* text)
{
    return int32_t(callHost(HostOpcode::canDo, 0, 0, const_cast<char*>(text)));
}

// Width goes out in index and height in value, the order a host has to unpack them in.
bool AudioEffectX::sizeWindow(int32_t width, int32_t height)
{
    return callHost(HostOpcode::sizeWindow, width, height) != 0;
}

void AudioEffectX::wantEvents()
{
    callHost(HostOpcode::wantMidi, 0, 1);
}

bool AudioEffectX::needIdle()
{
    return callHost(HostOpcode::needIdle) != 0;
}

bool AudioEffectX::ioChanged()
{
    return callHost(HostOpcode::ioChanged) != 0;
}

bool AudioEffectX::updateDisplay()
{
    return callHost(HostOpcode::updateDisplay) != 0;
}

} // namespace platform
