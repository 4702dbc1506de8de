#pragma once

#include <cstddef>
#include <memory>

namespace vrtx
{

class VorthelV;
class vrtxCCPFileIO;
class vrtxFileSettings;

/** What the instrument needs of the preset store and the MIDI control front end: the process-wide preset
    tree's lists and names, the preset load, and the per-instrument parameter-number decoder and control-map
    binder. One object per instrument, owned by it.

    The preset store's library builds on the synth library, so the instrument sees the store only through
    this face; the store installs a factory for it at start-up. Until one is installed the instrument gets
    an empty store: no banks, no presets, no controllers consumed.

    Threads: the list queries, the preset load and the controller operations may come from the audio thread
    (MIDI program changes and controllers); an implementation must not block there. */
class PresetStoreAccess
{
public:
    using Factory = std::unique_ptr<PresetStoreAccess> (*)();

    virtual ~PresetStoreAccess() = default;

    /** The store for a new instrument: the installed factory's, or an empty one. */
    static std::unique_ptr<PresetStoreAccess> create();
    /** Installs the factory for instruments made from now on; nullptr restores the empty store. */
    static void installFactory(Factory factory);
    /** A store without banks or controllers. */
    static std::unique_ptr<PresetStoreAccess> createEmpty();

    // ---- Life ----------------------------------------------------------------------------------------
    /** A new instrument joins the store: it becomes a listener of the preset tree (created with the first
        instrument) and the factory banks are imported once per process. */
    virtual void attach(VorthelV& instrument) = 0;
    /** The instrument leaves; the tree stays. */
    virtual void detach(VorthelV& instrument) = 0;

    // ---- Preset tree ---------------------------------------------------------------------------------
    /** Banks, the combined "All" bank (the last one) included. */
    virtual int getNumBanks() = 0;
    virtual int getNumSubBanks(int bank) = 0;
    virtual int getNumPresets(int bank, int subBank) = 0;
    /** Bank, sub-bank and preset names joined by '/', cut to the buffer; false (buffer untouched) when a
        position lies outside the lists. */
    virtual bool getProgramName(int bank, int subBank, int preset, char* buffer, std::size_t size) = 0;
    /** -1 when there is no stored bank of that name. */
    virtual int indexOfBank(const char* name) = 0;
    virtual bool presetExists(const char* name, int bank, int subBank) = 0;
    /** Resets the instrument's sound and loads its selected preset through its parameters. */
    virtual void loadCurrentPreset(VorthelV& instrument) = 0;
    /** Reads a bank file into a new bank; negative on failure. */
    virtual int importBank(vrtxCCPFileIO* stream) = 0;
    /** The process-wide file settings; nullptr without a store. */
    virtual vrtxFileSettings* getFileSettings() = 0;

    // ---- MIDI control front end ------------------------------------------------------------------------
    /** Offers a controller to the parameter-number decoder; true when it belongs to the decoder. Complete
        numbers come back through the instrument's handleNRPN and setPitchBendRange. */
    virtual bool handleNrpnController(int number, int value) = 0;
    virtual bool isLearning() = 0;
    /** type 1 controller, 2 parameter number; value 0..1. */
    virtual void learnController(int type, int number, float value) = 0;
    virtual void handleController(int type, int number, float value) = 0;
    /** Hands the pending control-map values to the instrument's forwardParameter. */
    virtual void flushPendingValues(VorthelV& instrument) = 0;
    /** Whether a preset read in the background waits to take the current program's place. */
    virtual bool hasPresetWaiting() = 0;
    /** Puts a waiting preset in place (audio thread, nothing sounding); false when none waits or the store
        is busy, in which case it waits for a later call. */
    virtual bool landWaitingPreset(VorthelV& instrument) = 0;
    virtual void selectMap(int mapId) = 0;
    /** Id of the current control map, -1 when there is none. */
    virtual int getCurrentMapId() = 0;
    /** Selects a parameter for learning; answers its current assignment. */
    virtual int selectParameter(int parameter) = 0;
    virtual void assign(int type, int number, int parameter) = 0;
    virtual void clearAssignment(int parameter) = 0;
    virtual void setRangeLow(float value) = 0;
    virtual float getRangeLow(int parameter) = 0;
    virtual void setRangeHigh(float value) = 0;
    virtual float getRangeHigh(int parameter) = 0;
};

} // namespace vrtx
