#pragma once

#include "platform/AudioEffectTypes.h"

namespace platform
{

/** Base of an in-process plug-in: owns the effect record a host drives, routes the record's entry points
    and the basic dispatcher requests to virtual operations, and reaches the host through its callback.

    Which thread calls what is the host's business; this class adds no locking. */
class AudioEffect
{
public:
    /** A null callback makes every host request answer 0. */
    AudioEffect(HostCallback host, int32_t programs, int32_t parameters);
    virtual ~AudioEffect() = default;

    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    /** The record the host drives this plug-in through. */
    EffectRecord* getEffect() { return &effect; }

    /** Maps a dispatcher request to the virtual operations; unknown requests answer 0. */
    virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

    // Life cycle.
    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}

    // Audio.
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(int32_t size) { blockSize = size; }
    /** Adds into the outputs. */
    virtual void process(float** inputs, float** outputs, int32_t frames);
    /** Overwrites the outputs. */
    virtual void processReplacing(float** inputs, float** outputs, int32_t frames) = 0;

    // Parameters.
    virtual void setParameter(int32_t index, float value);
    virtual float getParameter(int32_t index);
    /** setParameter, then tells the host so it can record the change. */
    virtual void setParameterAutomated(int32_t index, float value);
    virtual void getParameterLabel(int32_t index, char* text);
    virtual void getParameterDisplay(int32_t index, char* text);
    virtual void getParameterName(int32_t index, char* text);
    virtual float getVu() { return 0.0f; }
    virtual bool beginEdit(int32_t index);
    virtual bool endEdit(int32_t index);

    // Programs.
    virtual void setProgram(int32_t program) { currentProgram = program; }
    virtual int32_t getProgram() { return currentProgram; }
    virtual void setProgramName(char* name);
    virtual void getProgramName(char* name);
    /** Hands out the plug-in's state; answers its size in bytes, 0 when there is none. */
    virtual int32_t getChunk(void** data, bool isPreset);
    /** Takes state handed out by getChunk. */
    virtual int32_t setChunk(void* data, int32_t byteSize, bool isPreset);

    /** Programs the dispatcher accepts for selection: the host's setProgram requests below it are passed
        on. The record's own program count is set once at construction and not changed by this. */
    void setProgramCount(int32_t count) { programCount = count; }
    int32_t getProgramCount() const { return programCount; }

    float getSampleRate() const { return sampleRate; }
    int32_t getBlockSize() const { return blockSize; }

    // Descriptor settings, normally made once by the constructor of the plug-in.
    void setUniqueId(int32_t id) { effect.uniqueId = id; }
    void setNumInputs(int32_t count) { effect.numInputs = count; }
    void setNumOutputs(int32_t count) { effect.numOutputs = count; }
    void setInitialDelay(int32_t frames) { effect.initialDelay = frames; }
    void canProcessReplacing(bool state = true) { setFlag(EffectFlags::canProcessReplacing, state); }
    void programsAreChunks(bool state = true) { setFlag(EffectFlags::programsAreChunks, state); }
    void isSynth(bool state = true) { setFlag(EffectFlags::isSynth, state); }
    void hasEditor(bool state = true) { setFlag(EffectFlags::hasEditor, state); }

    // Requests to the host.
    /** The host's interface version, 0 without a host. */
    int32_t getMasterVersion();
    bool hasHost() const { return host != nullptr; }

protected:
    /** One request to the host; 0 without a host. */
    intptr_t callHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);

    float sampleRate = 44100.0f;
    int32_t blockSize = 1024;
    int32_t currentProgram = 0;

private:
    void setFlag(int32_t flag, bool state);

    static intptr_t dispatchEntry(EffectRecord* e, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt);
    static void processEntry(EffectRecord* e, float** inputs, float** outputs, int32_t frames);
    static void processReplacingEntry(EffectRecord* e, float** inputs, float** outputs, int32_t frames);
    static void setParameterEntry(EffectRecord* e, int32_t index, float value);
    static float getParameterEntry(EffectRecord* e, int32_t index);
    static AudioEffect* from(EffectRecord* e) { return static_cast<AudioEffect*>(e->object); }

    EffectRecord effect;
    HostCallback host;
    int32_t programCount;
};

} // namespace platform
