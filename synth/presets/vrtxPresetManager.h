#pragma once

#include "synth/PresetSelection.h"
#include "synth/PresetStoreAccess.h"
#include "synth/presets/ControlMapHandler.h"
#include "synth/presets/MidiNRPNListener.h"
#include "synth/presets/PresetTreeListener.h"
#include "synth/presets/vrtxBankExchange.h"
#include "synth/presets/vrtxControlManager.h"
#include "synth/presets/vrtxPresetLoader.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vrtx
{

class vrtxFileSettings;
class vrtxPresetTree;
struct LoadedPreset;

/** The instrument's side of the preset store: which preset of the shared tree it has selected, under which
    names its sound is saved next, and selection, loading, saving and deletion against the tree. One per
    instrument, owned by it as its store access; it follows the tree's list changes by name.

    Loading never touches a file on the audio thread. A load request (a MIDI program change, the host
    machine's first block, a selection or a deletion) fades the instrument out to silence and hands the read
    to a loader thread; the instrument puts the read program in place at the first sub-block after the read,
    on the audio thread, while nothing of the old program sounds.

    Threads:
    - Audio thread: loadCurrentPreset(VorthelV&), the list counts, the controller operations and
      flushPendingValues, and landWaitingPreset (which puts a read preset in place only when it gets the
      tree's lock at once; otherwise at a later call). None of them waits.
    - Main thread: everything else: selectPreset, the saves and deletions, the names. These hold the tree's
      lock while they work; the tree's listener calls arrive on the thread that changed the tree.
    The selection fields are shared with the instrument's parameter handling as the instrument documents. */
class vrtxPresetManager final : public PresetStoreAccess, private PresetTreeListener
{
public:
    /** Counts kept for the audio thread while another thread holds the tree. */
    static constexpr int kCachedBanks = 129;
    static constexpr int kCachedSubBanks = 128;
    static constexpr const char* userBankName = "MyPresets";

    vrtxPresetManager(vrtxPresetTree& tree, vrtxFileSettings& settings);
    ~vrtxPresetManager() override;
    vrtxPresetManager(const vrtxPresetManager&) = delete;
    vrtxPresetManager& operator=(const vrtxPresetManager&) = delete;

    /** The manager behind an instrument's store access; nullptr when the instrument has another store. */
    static vrtxPresetManager* of(VorthelV& instrument);

    // ---- Selection and loading -----------------------------------------------------------------------
    /** Wraps and stores the three positions (and their position words); with load 1 asks for the preset.
        Main thread. */
    void selectPreset(int bank, int subBank, int preset, int load);
    /** Asks for the selected preset: the instrument falls silent now and takes the preset at the start of a
        block once it has been read. Answers 0; the outcome is getLastLoadResult() once applied. */
    int loadCurrentPreset();
    /** 0 when the last preset put in place was read, 1 when its file could not be opened. */
    int getLastLoadResult() const { return lastLoadResult.load(); }
    /** Blocks until every requested load has been read (it is then put in place by the next block). */
    void waitForLoads();

    // ---- Saving ----------------------------------------------------------------------------------------
    /** Copies the three texts (cut to 127 characters) into the current names. */
    void setPresetNames(const char* bankName, const char* subBankName, const char* presetName);
    /** Finds or creates the target bank, sub-bank and preset, makes it the selection and writes the sound
        into its file. 0 on success; 1 when the file cannot be written, and then the tree, the folders and
        the selection are as they were. Main thread. */
    int saveCurrentPreset();
    /** Selects without loading, takes the current names as the target names and saves. */
    int savePresetAt(int bank, int subBank, int preset);
    /** Saves into a new bank named after the current names (made unique). */
    int savePresetToNewBank();

    // ---- Deletion --------------------------------------------------------------------------------------
    /** Deletes through the tree; deleting the selected preset selects and loads the first of its
        sub-bank, otherwise the selection is found again by name. Answers the tree's result. */
    int deletePreset(int bank, int subBank, int preset);
    int deleteSubBank(int bank, int subBank);
    int deleteBank(int bank);

    // ---- Names -----------------------------------------------------------------------------------------
    std::string getBankName(int bank);
    std::string getSubBankName(int bank, int subBank);
    std::string getPresetName(int bank, int subBank, int preset);

    vrtxPresetTree& getTree() { return tree; }
    /** The bank-file entry points; null until an instrument has joined. */
    vrtxBankExchange* getBankExchange() { return bankExchange.get(); }
    /** The factory bank files the autoloads could not bring in, since the last call: the panel tells the
        user. Main thread. */
    std::vector<std::string> takeAutoloadFailures();
    vrtxControlManager& getControlManager() { return controls; }

    // ---- PresetStoreAccess -------------------------------------------------------------------------------
    void attach(VorthelV& instrument) override;
    void detach(VorthelV& leaving) override;
    int getNumBanks() override;
    int getNumSubBanks(int bank) override;
    int getNumPresets(int bank, int subBank) override;
    bool getProgramName(int bank, int subBank, int preset, char* buffer, std::size_t size) override;
    int indexOfBank(const char* name) override;
    bool presetExists(const char* name, int bank, int subBank) override;
    void loadCurrentPreset(VorthelV& instrument) override;
    int importBank(vrtxCCPFileIO* stream) override;
    vrtxFileSettings* getFileSettings() override { return &settings; }

    bool handleNrpnController(int number, int value) override;
    bool isLearning() override;
    void learnController(int type, int number, float value) override;
    void handleController(int type, int number, float value) override;
    void flushPendingValues(VorthelV& instrument) override;
    bool hasPresetWaiting() override;
    bool landWaitingPreset(VorthelV& target) override;
    void selectMap(int mapId) override;
    int getCurrentMapId() override;
    int selectParameter(int parameter) override;
    void assign(int type, int number, int parameter) override;
    void clearAssignment(int parameter) override;
    void setRangeLow(float value) override;
    float getRangeLow(int parameter) override;
    void setRangeHigh(float value) override;
    float getRangeHigh(int parameter) override;

private:
    /** Hands the decoder's numbers to the instrument. */
    class NumberForwarder final : public MidiNRPNListener
    {
    public:
        void nrpnValue(int parameter, int value) override;
        void pitchBendRange(int semitones) override;
        VorthelV* instrument = nullptr;
    };

    /** Hands the control maps' values to the instrument. */
    class ValueForwarder final : public ControlMapHandler
    {
    public:
        void setParameter(int parameterId, float value) override;
        VorthelV* instrument = nullptr;
    };

    /** What a save made in the tree, to take back when the file cannot be written. */
    enum class Created
    {
        nothing,
        preset,
        subBank,
        bank,
    };

    void bankListChanged() override;
    void subBankListChanged() override;
    void presetListChanged() override;
    void relocate();

    void requestLoad(bool adjustAfterLoad);
    /** Under the tree's lock: the selection where the read preset now is. */
    void placeSelection(PresetSelection& sel, const LoadedPreset& loaded) const;
    void applyLoaded(VorthelV& target, const LoadedPreset& loaded);
    int writePresetFile(int bank, int subBank, int preset, const char* headerBankName);
    /** 0, or the code of the deletion that failed (the record then stays). */
    int undoCreation(Created created, int bank, int subBank, int preset);
    void takeNamesOf(int bank, int subBank, int preset);
    void setPositionWords();
    void refreshCountCache();
    bool isAudioThread() const { return audioThread.load() == std::this_thread::get_id(); }
    void markAudioThread() { audioThread.store(std::this_thread::get_id()); }

    vrtxPresetTree& tree;
    vrtxFileSettings& settings;
    VorthelV* instrument = nullptr;
    PresetSelection& selection();

    /** Made when the instrument joins: its process lock is what a load raises. */
    std::unique_ptr<vrtxPresetLoader> loader;
    std::unique_ptr<vrtxBankExchange> bankExchange;
    std::vector<std::string> autoloadFailures;
    std::atomic<bool> adjustAfterLoad{ false };
    std::atomic<int> lastLoadResult{ 0 };

    NumberForwarder numberForwarder;
    ValueForwarder valueForwarder;
    vrtxControlManager controls;

    std::atomic<std::thread::id> audioThread{};
    std::atomic<int> cachedBankCount{ 0 };
    std::unique_ptr<std::array<std::atomic<int>, kCachedBanks>> cachedSubBankCounts;
    std::unique_ptr<std::array<std::array<std::atomic<int>, kCachedSubBanks>, kCachedBanks>>
        cachedPresetCounts;
};

/** Makes every instrument created from now on use the process-wide preset store (created with the first
    instrument, kept until the process ends). The application calls it once at start-up. */
void installPresetStore();

} // namespace vrtx
