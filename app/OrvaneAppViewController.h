#pragma once

#include "app/ProgramRoot.h"
#include "app/StartingMachines.h"
#include "engine/io/AudioOutputDelegate.h"
#include "host/InterAppNodeRegistry.h"
#include "host/OVDeviceManager.h"
#include "host/orvaneViewController.h"
#include "surface/DeviceStoreController.h"
#include "surface/DeviceStoreControllerDelegate.h"

#include <memory>
#include <optional>

namespace platform
{
class MainThreadQueue;
class UserDefaults;
} // namespace platform

namespace orvane
{

class AudioOutput;
class MasterOutputController;
class OVSurfaceView;
class TransportBarViewController;
class MidiManager;
class OVDeviceManager;
class SynthesizerPanel;

/** The modular host's root controller: the transport first, the master output and a synthesizer made from
    the device catalogue's record, wired as the host wires machines and played through the shared audio
    output. External MIDI goes to the current machine, as the host routes it. Main thread. */
class OrvaneAppViewController final : public orvaneViewController,
                                      public ProgramRoot,
                                      public AudioOutputDelegate,
                                      public DeviceStoreControllerDelegate
{
public:
    /** The host program: "orvane". */
    static ProgramDescription program();

    /** The hub, the defaults, the main thread's queue, the output (null: none, e.g. a screenshot) and the
        catalogue must outlive the controller. */
    OrvaneAppViewController(MidiManager& hub, platform::UserDefaults& defaults,
                            platform::MainThreadQueue& queue, AudioOutput* audioOutput,
                            OVDeviceManager& catalogue);
    ~OrvaneAppViewController() override;

    /** The kind of machine the catalogue names by its class, or none for a class this program cannot make. */
    std::optional<MachineClass> machineClassNamed(const juce::String& className) override;

    /** The screen "--show" names for the whole surface zoomed out. */
    static constexpr const char* surfaceScreen = "surface";
    /** The screens "--show" names for the zoomed-out surface in routing mode, and for the synthesizer's
        screen at full size. */
    static constexpr const char* routingScreen = "routing";
    static constexpr const char* machineScreen = "machine";
    /** The screen "--show" names for the transport's session settings, opened from the bar. */
    static constexpr const char* settingsScreen = "settings";
    /** The screens "--show" names for the device picker and the first device's detail page. */
    static constexpr const char* pickerScreen = "picker";
    static constexpr const char* detailScreen = "detail";
    /** How far below the root view's centre the surface's centre sits: the bar's half height. */
    static constexpr float surfaceDrop = 30.0f;

    /** The surface, the transport bar, the synthesizer and the master output; they exist once the view has
        loaded. */
    OVSurfaceView* surfaceView() const { return mSurface.get(); }
    TransportBarViewController* transportBar() const { return mBar; }
    /** The synthesizer on the table (it may be taken off, and come back as another panel); null when none is.
     */
    SynthesizerPanel* synthesizer() const;
    MasterOutputController* masterOutput() const { return mMaster; }

    // ProgramRoot
    orvaneViewController& rootController() override { return *this; }
    float masterLevel() const override;
    juce::String presetShown() const override;
    [[nodiscard]] bool startMetronome() override;
    /** Until the synthesizer's start preset shows. */
    [[nodiscard]] bool settle(const std::function<void()>& betweenBlocks, int maxBlocks) override;
    bool show(const juce::String& name) override;

    /** Shows one screen at full size below the bar, or every screen scaled to fit. */
    void zoomSurfaceIn(int screenIndex);
    void zoomSurfaceOut();

    void didReceiveMidi(const MidiMessage& message, const juce::String& sourceName) override;

    /** The bar's new-device button: the picker, made once and kept, from its list. */
    void newDevice() override;
    DeviceStoreController* devicePicker() const { return mDeviceStore.picker.get(); }

    // DeviceStoreControllerDelegate
    MachineViewController* addMachineFromStoreOfClass(const juce::String& className) override
    {
        return orvaneViewController::addMachineFromStoreOfClass(className);
    }
    OVMachineLoadingView* getViewForMachineOfClass(const juce::String& className) override;
    platform::ui::View* getDragSurfaceView() override;
    void willBeginDraggingMachineFromStore(OVMachineLoadingView& placeholder) override;
    void didDragMachineFromStore(OVMachineLoadingView& placeholder) override;
    void doneDraggingMachineFromStore(OVMachineLoadingView& placeholder) override;
    void didCancelDraggingMachineFromStore(OVMachineLoadingView& placeholder) override;

    /** The other programs of the JACK server as the picker's inter-app devices, each made as a machine of the
        class InterAppMachineController names; none without a server. */
    OVDeviceManager::RecordList interAppDevices();

    /** MIDI from the output's own input port (JACK's), on the audio thread: the hub carries it to the main
        thread like any source's. */
    void interAppMidiReceived(const MidiMessage& message) override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    platform::UserDefaults& defaults;
    platform::MainThreadQueue& mainThread;
    MidiManager& hub;
    AudioOutput* audioOutput;
    OVDeviceManager& devices;
    bool outputAttached = false;
    /** Goes before the machines, whose views it holds but does not own. */
    std::unique_ptr<OVSurfaceView> mSurface;
    TransportBarViewController* mBar = nullptr;
    MasterOutputController* mMaster = nullptr;
    DeviceStoreController::InPopover mDeviceStore;
    /** Placeholders of drags from the picker, until their machine has loaded or they are dropped. */
    std::vector<std::unique_ptr<OVMachineLoadingView>> placeholders;
    void dropPlaceholder(OVMachineLoadingView& placeholder);
    /** The registry of the server's programs, opened when first asked. */
    InterAppNodeRegistry& interAppRegistry();
    /** The host's own JACK client, which the programs are wired to. */
    juce::String hostClientName() const;
    std::unique_ptr<InterAppNodeRegistry> mInterApp;
};

} // namespace orvane
