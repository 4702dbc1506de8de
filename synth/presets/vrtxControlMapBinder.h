#pragma once

#include "synth/presets/PendingControlValues.h"
#include "synth/presets/vrtxControlMapRepository.h"

namespace vrtx
{

class ControlMapHandler;
class vrtxControlMap;

/** Keeps an instrument's current control map: turns controller and NRPN values into pending targets on the
    audio thread, learns new assignments, and hands the gliding values to the instrument once per sub-block.

    Editing and map selection lock the control lock and wait; the audio-thread operations (learnController,
    handleController, flushPendingValues) only try it and skip their work when it is busy. */
class vrtxControlMapBinder
{
public:
    vrtxControlMapBinder();

    int selectParameter(int parameter);
    void learnController(int type, int number, float value);
    void handleController(int type, int number, float value);
    void flushPendingValues(ControlMapHandler* handler);
    void selectMap(int mapId);
    void assign(int type, int number, int parameter);
    void clearAssignment(int parameter);
    void setRangeMin(float value);
    void setRangeMax(float value);
    float getRangeMin(int type, int number, int parameter) const;
    float getRangeMax(int type, int number, int parameter) const;
    vrtxControlMap* getDefaultConfiguration() const;

    bool learning = false;

    vrtxControlMap* getMap() const { return map; }
    const PendingControlValues& getPending() const { return pending; }
    int getSelectedParameter() const { return selectedParameter; }
    int getSelectedNumber() const { return selectedNumber; }
    int getSelectedType() const { return selectedType; }

private:
    int selectedParameter = -1;
    int selectedNumber = -1;
    int selectedType = 0;
    float pendingMin = 0.0f;
    float pendingMax = 1.0f;
    vrtxControlMap* map = nullptr;
    PendingControlValues pending;
    vrtxControlMapRepositoryRef repository;
};

} // namespace vrtx
