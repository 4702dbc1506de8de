/*
 * Decides which store a new instrument gets. One process-wide factory pointer serves all
 * instruments: installing a factory replaces the pointer and each creation reads it, so stores
 * handed out earlier stay as they are. The empty store steps in when no factory is set or the
 * factory returns nothing.
 */
#include "synth/PresetStoreAccess.h"

#include <atomic>

namespace vrtx
{

namespace
{
// Atomic, so that an installation on one thread and a creation on another need no lock between
// them.
std::atomic<PresetStoreAccess::Factory> installedFactory{ nullptr };

/** The store an instrument has before the preset store is installed, and in tests that need none. */
class EmptyPresetStore final : public PresetStoreAccess
{
public:
    void attach(VorthelV&) override {}
    void detach(VorthelV&) override {}
    int getNumBanks() override { return 0; }
    int getNumSubBanks(int) override { return 0; }
    int getNumPresets(int, int) override { return 0; }
    bool getProgramName(int, int, int, char*, std::size_t) override { return false; }
    int indexOfBank(const char*) override { return -1; }
    bool presetExists(const char*, int, int) override { return false; }
    void loadCurrentPreset(VorthelV&) override {}
    int importBank(vrtxCCPFileIO*) override { return -1; }
    vrtxFileSettings* getFileSettings() override { return nullptr; }
    bool handleNrpnController(int, int) override { return false; }
    bool isLearning() override { return false; }
    void learnController(int, int, float) override {}
    void handleController(int, int, float) override {}
    void flushPendingValues(VorthelV&) override {}
    bool hasPresetWaiting() override { return false; }
    bool landWaitingPreset(VorthelV&) override { return false; }
    void selectMap(int) override {}
    int getCurrentMapId() override { return -1; }
    int selectParameter(int) override { return -1; }
    void assign(int, int, int) override {}
    void clearAssignment(int) override {}
    void setRangeLow(float) override {}
    float getRangeLow(int) override { return 0.0f; }
    void setRangeHigh(float) override {}
    float getRangeHigh(int) override { return 0.0f; }
};
} // namespace

std::unique_ptr<PresetStoreAccess> PresetStoreAccess::create()
{
    // The pointer is read once, so the test and the call use the same factory even if another is
    // installed in between. A null result falls through to the empty store.
    if (Factory factory = installedFactory.load())
        if (std::unique_ptr<PresetStoreAccess> store = factory())
            return store;
    return createEmpty();
}

void PresetStoreAccess::installFactory(Factory factory)
{
    installedFactory.store(factory);
}

std::unique_ptr<PresetStoreAccess> PresetStoreAccess::createEmpty()
{
    return std::make_unique<EmptyPresetStore>();
}

} // namespace vrtx
