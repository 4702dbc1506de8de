/*
 * Connects a host that knows only a plain record of function pointers to a plug-in written as a
 * C++ class. The host calls a static entry point, which finds the object through the record and
 * calls the matching virtual method. Dispatcher requests take one more step, where the opcode
 * selects the method and the general arguments are given their meaning. Calls the other way go
 * through callHost, which passes the same record to the host's callback. The base versions of the
 * optional operations do nothing or answer empty, so a subclass overrides just what it supports.
 */
#include "platform/AudioEffect.h"

namespace platform
{

AudioEffect::AudioEffect(HostCallback hostCallback, int32_t programs, int32_t parameters)
    : host(hostCallback), programCount(programs)
{
    effect.dispatcher = &AudioEffect::dispatchEntry;
    effect.process = &AudioEffect::processEntry;
    effect.processReplacing = &AudioEffect::processReplacingEntry;
    effect.setParameter = &AudioEffect::setParameterEntry;
    effect.getParameter = &AudioEffect::getParameterEntry;
    effect.numPrograms = programs;
    effect.numParams = parameters;
    effect.numInputs = 1;
    effect.numOutputs = 2;
    // The entry points cast this pointer back to AudioEffect, so it must be set before the host
    // uses the record. Copying is disabled in the class, as a copied record would still point to
    // the first object.
    effect.object = this;
}

// Which of value, ptr, opt and index carries the argument depends on the opcode. Text requests
// without a buffer are ignored.
intptr_t AudioEffect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    switch (opcode)
    {
    case EffectOpcode::open:
        open();
        return 0;
    case EffectOpcode::close:
        close();
        return 0;
    case EffectOpcode::setProgram:
        // The host may only pick programs that exist; anything else would index past the plug-in's slots.
        if (value >= 0 && value < programCount)
            setProgram(int32_t(value));
        return 0;
    case EffectOpcode::getProgram:
        return getProgram();
    case EffectOpcode::setProgramName:
        if (ptr != nullptr)
            setProgramName(static_cast<char*>(ptr));
        return 0;
    case EffectOpcode::getProgramName:
        if (ptr != nullptr)
            getProgramName(static_cast<char*>(ptr));
        return 0;
    case EffectOpcode::getParameterLabel:
        if (ptr != nullptr)
            getParameterLabel(index, static_cast<char*>(ptr));
        return 0;
    case EffectOpcode::getParameterDisplay:
        if (ptr != nullptr)
            getParameterDisplay(index, static_cast<char*>(ptr));
        return 0;
    case EffectOpcode::getParameterName:
        if (ptr != nullptr)
            getParameterName(index, static_cast<char*>(ptr));
        return 0;
    case EffectOpcode::getVu:
        // Scales the level to an integer, dropping the fraction: 0.5 becomes 16383.
        return intptr_t(getVu() * 32767.0f);
    case EffectOpcode::setSampleRate:
        setSampleRate(opt);
        return 0;
    case EffectOpcode::setBlockSize:
        setBlockSize(int32_t(value));
        return 0;
    case EffectOpcode::mainsChanged:
        if (value != 0)
            resume();
        else
            suspend();
        return 0;
    case EffectOpcode::getChunk:
        // Here ptr is the place where the plug-in writes the address of its data, and a nonzero
        // index asks for a preset.
        return ptr != nullptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case EffectOpcode::setChunk:
        return setChunk(ptr, int32_t(value), index != 0);
    default:
        return 0;
    }
}

void AudioEffect::process(float**, float**, int32_t)
{
}

void AudioEffect::setParameter(int32_t, float)
{
}

float AudioEffect::getParameter(int32_t)
{
    return 0.0f;
}

// The plug-in takes the new value first, so a host that reads the parameter back during the
// callback sees it.
void AudioEffect::setParameterAutomated(int32_t index, float value)
{
    setParameter(index, value);
    callHost(HostOpcode::automate, index, 0, nullptr, value);
}

void AudioEffect::getParameterLabel(int32_t, char* text)
{
    // Ending the string at once gives the host valid empty text instead of whatever the buffer
    // held.
    text[0] = '\0';
}

void AudioEffect::getParameterDisplay(int32_t, char* text)
{
    text[0] = '\0';
}

void AudioEffect::getParameterName(int32_t, char* text)
{
    text[0] = '\0';
}

// Without a host the request answers 0, so this returns false.
bool AudioEffect::beginEdit(int32_t index)
{
    return callHost(HostOpcode::beginEdit, index) != 0;
}

bool AudioEffect::endEdit(int32_t index)
{
    return callHost(HostOpcode::endEdit, index) != 0;
}

void AudioEffect::setProgramName(char*)
{
}

void AudioEffect::getProgramName(char* name)
{
    name[0] = '\0';
}

int32_t AudioEffect::getChunk(void**, bool)
{
    return 0;
}

int32_t AudioEffect::setChunk(void*, int32_t, bool)
{
    return 0;
}

int32_t AudioEffect::getMasterVersion()
{
    return int32_t(callHost(HostOpcode::version));
}

intptr_t AudioEffect::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    return host != nullptr ? host(&effect, opcode, index, value, ptr, opt) : 0;
}

// Changes the bits of this flag alone: clearing 4 in flags of 5 leaves 1.
void AudioEffect::setFlag(int32_t flag, bool state)
{
    if (state)
        effect.flags |= flag;
    else
        effect.flags &= ~flag;
}

// The record needs plain function pointers, which a static member can supply and a virtual method
// cannot. The call to dispatcher is virtual, so a subclass may handle further opcodes.
intptr_t AudioEffect::dispatchEntry(EffectRecord* e, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                    float opt)
{
    return from(e)->dispatcher(opcode, index, value, ptr, opt);
}

void AudioEffect::processEntry(EffectRecord* e, float** inputs, float** outputs, int32_t frames)
{
    from(e)->process(inputs, outputs, frames);
}

void AudioEffect::processReplacingEntry(EffectRecord* e, float** inputs, float** outputs, int32_t frames)
{
    from(e)->processReplacing(inputs, outputs, frames);
}

void AudioEffect::setParameterEntry(EffectRecord* e, int32_t index, float value)
{
    from(e)->setParameter(index, value);
}

float AudioEffect::getParameterEntry(EffectRecord* e, int32_t index)
{
    return from(e)->getParameter(index);
}

} // namespace platform
