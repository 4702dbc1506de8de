#pragma once

#include "platform/AudioEffect.h"

namespace platform
{

/** The extended plug-in base: events, indexed program names, pins, identity strings, capability queries and
    the vendor-specific request, plus the host queries an instrument needs (time, host identity). */
class AudioEffectX : public AudioEffect
{
public:
    /** The interface version this base speaks. */
    static constexpr int32_t kInterfaceVersion = 2400;

    AudioEffectX(HostCallback host, int32_t programCount, int32_t parameterCount);

    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;

    // Events and processing state.
    /** The block's events, delivered before the audio callback; answers 1 when taken. */
    virtual int32_t processEvents(EventList* events);
    virtual int32_t startProcess() { return 0; }
    virtual int32_t stopProcess() { return 0; }
    virtual int32_t idle() { return 0; }

    // Parameters and programs.
    virtual bool canParameterBeAutomated(int32_t) { return true; }
    /** Name of a program by number into a TextSize::programName buffer; false when there is none. */
    virtual bool getProgramNameIndexed(int32_t category, int32_t index, char* text);
    virtual bool copyProgram(int32_t destination);

    // Pins and identity; strings go into TextSize::string buffers.
    virtual bool getInputProperties(int32_t index, PinProperties* properties);
    virtual bool getOutputProperties(int32_t index, PinProperties* properties);
    virtual bool getEffectName(char* name);
    virtual bool getVendorString(char* text);
    virtual bool getProductString(char* text);
    virtual int32_t getVendorVersion() { return 0; }
    /** 1 = can do, -1 = cannot, 0 = does not know. */
    virtual int32_t canDo(char* text);
    virtual intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt);
    virtual bool setViewPosition(int32_t x, int32_t y);

    // MIDI program naming; the records behind the pointers are not used by any host of ours.
    virtual int32_t getMidiProgramName(int32_t channel, void* programName);
    virtual int32_t getCurrentMidiProgram(int32_t channel, void* currentProgram);
    virtual int32_t getMidiProgramCategory(int32_t channel, void* category);
    virtual bool hasMidiProgramsChanged(int32_t channel);
    virtual bool getMidiKeyName(int32_t channel, void* keyName);

    // Requests to the host.
    /** The host's time information with at least the fields asked for by the mask (TimeInfoFlags), or
        nullptr when the host gives none. Owned by the host, valid until the next query. */
    TimeInfo* getTimeInfo(int32_t requestMask);
    bool sendEventsToHost(EventList* events);
    /** Host identity into a TextSize::string buffer; false (and an empty text) when the host gives none. */
    bool getHostVendorString(char* text);
    bool getHostProductString(char* text);
    int32_t getHostVendorVersion();
    /** 1 = the host can, -1 = cannot, 0 = does not know. */
    int32_t canHostDo(const char* text);
    bool sizeWindow(int32_t width, int32_t height);
    /** Tells the host that this plug-in wants MIDI events. */
    void wantEvents();
    bool needIdle();
    bool ioChanged();
    bool updateDisplay();
};

} // namespace platform
