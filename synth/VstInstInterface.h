#pragma once

#include <cstdint>

namespace vrtx
{

class vrtxFileSettings;

/** The instrument as the control maps, the preset code and the panels drive it, beside the plug-in
    entry points: parameters by id, notes, texts, MIDI learn and a few host queries. */
class VstInstInterface
{
public:
    virtual ~VstInstInterface() = default;

    virtual void setParameter(int32_t id, float value) = 0;
    virtual void setParameterAutomated(int32_t id, float value) = 0;
    virtual float getParameter(int32_t id) = 0;
    virtual void setIntParameter(int32_t id, int32_t value) = 0;
    virtual int32_t getIntParameter(int32_t id) = 0;
    /** velocity 0 releases the note; note -1 with velocity 0 releases every note. */
    virtual void playNote(int note, int velocity) = 0;
    /** Texts stay valid until the next call of either. */
    virtual const char* getParameterDisplayText(int32_t id) = 0;
    virtual const char* getParameterFullName(int32_t id) = 0;
    virtual int selectLearnParameter(int32_t id) = 0;
    virtual void unusedOperation() {}
    virtual bool isParameterControllable(int32_t id) = 0;
    virtual int32_t unusedQuery() { return 0; }
    virtual bool beginEdit(int32_t id) = 0;
    virtual bool endEdit(int32_t id) = 0;
    virtual bool sizeWindow(int32_t width, int32_t height) = 0;
    virtual bool getVendorString(char* text) = 0;
    virtual bool getHostVendorString(char* text) = 0;
    virtual vrtxFileSettings* getFileIO() = 0;
    virtual int checkLoadedProgram() = 0;
};

} // namespace vrtx
