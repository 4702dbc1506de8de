#pragma once

#include "host/SynthesizerPanel.h"
#include "sequencer/SequenceMenuController.h"
#include "synth/panels/VorthelVSPanelServices.h"
#include "synth/panels/VorthelVSPresetBrowser.h"
#include "synth/panels/VorthelVSPresetSaver.h"
#include "ui/controls/KeyboardDelegate.h"
#include "ui/controls/MenuOwner.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace platform
{
class MainThreadQueue;
class UserDefaults;
} // namespace platform

namespace platform::ui
{
class AlertView;
class Button;
class ImageView;
class Label;
class Popover;
class View;
} // namespace platform::ui

namespace vrtx
{
class vrtxPresetManager;
} // namespace vrtx

namespace orvane
{

class SequencerViewController;

class CenteringRubControl;
class IndicatorKnob;
class LinkOpener;
class MidiLearnMarker;
class PianoKeyboard;
class RubControl;
class VorthelVMachine;
class VorthelVSEffectsPanel;
class VorthelVSEnvelopeEditViewController;
class VorthelVSMainPanel;
class VorthelVSMatrixPanel;
class VorthelVSVectorPanel;
class VorthelVSWaveSelectionPopover;

/** The synthesizer's machine panel: the only path between the synthesizer's screens and its engine.

    Every touch becomes a MIDI message posted to the synthesizer machine; every change of the engine comes
    back as a MIDI message (handleMessages) and is shown only then. The panel builds its screen (four pages,
    the keyboard with its octave, scale and key controls, the play-mode menu, the wave pickers and option
    menus as popovers), turns control values into controller values and back, plays the on-screen and
    external keyboards, lends the instrument its host hooks and remembers the start preset.

    The machine is made by the root controller with the panel and handed over with setGraph (the root
    controller also feeds the graph's audio input into it); the panel,
    its pages and popovers live on the main thread. Two files: VorthelVSController.cpp is the engine side
    (values, notes, messages, hooks, presets, persistence); VorthelVSControllerScreen.cpp builds and runs
    the screen. */
class VorthelVSController : public SynthesizerPanel,
                            public VorthelVSPanelServices,
                            public KeyboardDelegate,
                            public MenuOwner,
                            public VorthelVSPresetBrowserOwner,
                            public VorthelVSPresetSaverDelegate
{
public:
    static constexpr int kMachineViewType = 4;
    /** The output jack, on the right edge halfway down, where the host's surface runs its cable from. */
    static inline const juce::Rectangle<float> outputJackFrame{ 994.0f, 359.0f, 30.0f, 50.0f };

    // User defaults of the start preset, and the first-run choice.
    static constexpr const char* bankKey = "iVorthelBankIndex";
    static constexpr const char* subBankKey = "iVorthelSubbankIndex";
    static constexpr const char* presetKey = "iVorthelPresetIndex";
    static constexpr int firstRunBank = 2, firstRunSubBank = 0, firstRunPreset = 65;
    /** The user's own bank: its presets are never remembered as the start preset. */
    static constexpr const char* userBankName = "MyPresets";

    /** The start preset is also remembered by names, so a bank sorting in before it does not move it. */
    static constexpr const char* bankNameKey = "iVorthelBankName";
    static constexpr const char* subBankNameKey = "iVorthelSubbankName";
    static constexpr const char* presetNameKey = "iVorthelPresetName";
    /** What the player is told was not remembered when the defaults refuse these. */
    static constexpr const char* lastPresetWhat = "the preset to start with";
    static constexpr const char* firstRunPresetWhat = "the first start's preset";

    /** The defaults (and the queue, when given) must outlive the panel, and the machine it is given must
        outlive it too (the panel lets go of the instrument's hooks when it goes). The instrument's preset
        hooks reach the main thread through the queue; none means the message manager's. */
    VorthelVSController(int bufferSize, platform::UserDefaults& defaults,
                        platform::MainThreadQueue* mainThread = nullptr);
    ~VorthelVSController() override;

    int machineViewType() const override { return kMachineViewType; }
    juce::String machineClassName() const override { return "VorthelVSController"; }

    /** The synthesizer machine (the panel's processor), nullptr before setGraph. */
    VorthelVMachine* synthMachine() const;
    /** The instrument's preset store; nullptr without one. */
    vrtx::vrtxPresetManager* presetStore() const;

    // Life cycle ------------------------------------------------------------------------------------------
    /** Stops the motion poll and clears the instrument's hooks before the base lets go of the machine. */
    void removeFromTable() override;
    void doInitialize() override;
    juce::var getDict() const override;
    /** Until the preset asked last has landed and the loops have taken its values. */
    bool isSettling() const override;
    void setDict(const juce::var& dict) override;
    /** No stored preset position, key or scale is read beyond this. */
    static constexpr double largestStoredOption = 65535.0;

    // Services to the sub-panels
    // ------------------------------------------------------------------------------
    void mapSubPanelControl(platform::ui::Control& control, int number, int channel) override;
    void addStandardKnob(IndicatorKnob& knob) override;
    void addChickenheadKnob(IndicatorKnob& knob) override;
    const juce::StringArray& oscNameList() const override;
    const std::vector<int>& oscMidiValueList() const override;
    int oscFromMidi(int value) const override;
    int midiFromOsc(int index) const override;
    VorthelVSWaveSelectionPopover* getOscForSignal(int parameter) const override;
    PianoKeyboard* keyboard() const override { return mKeyboard; }
    VorthelVSEnvelopeEditViewController* envelopeEditor() const override
    {
        return mEnvelopeEditorViewController.get();
    }
    void dismissAllPopovers(bool animated) override;
    void showVectorPanel() override;
    void activateEnvelopeEditor() override;
    VorthelVSWaveSelectionPopover* waveSelectionOscA() const { return mWaveSelectionPopoverOsc[0].get(); }
    VorthelVSWaveSelectionPopover* waveSelectionOscB() const { return mWaveSelectionPopoverOsc[1].get(); }
    VorthelVSWaveSelectionPopover* waveSelectionOscC() const { return mWaveSelectionPopoverOsc[2].get(); }
    VorthelVSWaveSelectionPopover* waveSelectionOscD() const { return mWaveSelectionPopoverOsc[3].get(); }
    float getOverdriveValue() const;
    float getOverdrivePostValue() const;

    // Control values --------------------------------------------------------------------------------------
    int getValueOfControl(const platform::ui::Control& control) const override;
    void setValueForControl(int value, platform::ui::Control& control) override;
    void setHold(int value);
    void setLegato(int value);

    // Notes -------------------------------------------------------------------------------------------------
    void octaveChanged(int octave) override;
    void keyPress(PianoKey& key, int note) override;
    void keyUp(PianoKey& key, int note) override;
    void noteMidiReceived(const MidiMessage& message) override;
    CycleMidiRoute::Panel cycleMidiPanel() const override;
    /** 0 = every channel, 1-16 = only that one. */
    void midiChannelChangedTo(int channel);
    int midiChannel() const { return mMidiChannel; }

    // Engine messages -------------------------------------------------------------------------------------
    void handleMessages(const juce::MidiBuffer& messages) override;
    void flashMidiLED() override;
    platform::ui::ImageView* midiStatus() const { return mMidiStatus; }
    bool isMidiLEDLit() const;
    /** Whether the motion poll waits to run; it stops once it has reported the resting position. */
    bool isMotionPollRunning() const;

    // The instrument's host hooks (called by it, possibly off the main thread)
    // --------------------------------
    /** The machine the overdrive hooks reach; nullptr once they are cleared. Any thread. */
    VorthelVMachine* hookedMachine() const;
    /** Work a hook asks of the main thread. */
    enum HookWork : unsigned
    {
        refreshBanksPatchesWork = 1,
        programDoneChangingWork = 2,
    };
    /** Runs the work now when on the main thread, else posts it there without waiting. On the instrument's
        audio thread it only marks the work and wakes the message loop, which runs it (posting would allocate
        and lock there). */
    void onMainThread(HookWork work);
    /** Runs the work the audio thread marked; main thread. */
    void runMarkedHookWork();

    // Pictures of the panel's knobs and wheels
    // ---------------------------------------------------------------
    /** "vrtx-dial-%03d.png" of a standard knob at this value: 1 to 127. */
    static juce::String dialPictureName(float value);
    /** The pointer picture of a knob with 5 or 3 positions ("vrtx-dial-000.png" for any other count). */
    static juce::String chickenheadPictureName(int positions, float value);
    /** "vrtx-wheel-%02d.png" of a wheel at this value: 0 to 94. */
    static juce::String wheelPictureName(float value);

    // MIDI learn and the default map (learning screens come later)
    // -------------------------------------------
    MidiLearnTargetDelegate& learnDelegate() override;
    std::vector<const void*> controlsForDefaultMap(int number) const override;
    int channelForDefaultMap(const void* control) const override;
    void beginMidiLearn() override;
    void endMidiLearn() override;
    void setMidiLearnDict(const MidiMap* stored) override;
    using MachineViewController::setMidiLearnDict;
    int localControlNumOf(const MidiLearnTarget& binding) const override;
    /** The keyboard is the one note-learnable control. */
    void setupMidiLearn() override;
    /** A control's number and channel in one: number + 128 for channel 2 (the engine's parameter number);
        the keyboard is 0 among the note controls. */
    int midiLearnNumberForControl(const platform::ui::View& control) const override;
    platform::ui::View* controlForMidiLearnNumber(int number, int controlType) const override;
    /** A note binding plays the keyboard's notes and wheels. */
    void midiLearnTargetDidReceiveMidi(MidiLearnTarget& binding, const MidiMessage& message,
                                       const juce::String& sourceName) override;

    // Presets -----------------------------------------------------------------------------------------------
    /** A bank, sub-bank and preset position. */
    struct PresetPosition
    {
        int bank = 0, subBank = 0, preset = 0;
        bool operator==(const PresetPosition& o) const
        {
            return bank == o.bank && subBank == o.subBank && preset == o.preset;
        }
    };
    /** Posts bank, sub-bank and preset to the machine, in that order: as a PresetCommand. */
    void selectPresetBank(int bank, int subBank, int preset) override;
    /** The instrument's positions as it last published them (a preset landed, was saved or was found
        again); (0, 0, 0) without a machine. */
    PresetPosition currentPreset() const;
    /** Shows the machine's overdrive drive and output gain (0 to 1) on the knobs that set them. */
    void showOverdrive(float drive, float outputGain);
    /** After a preset was loaded or saved: labels, factory flag, remembered start preset, the overdrive. */
    void programDoneChanging();
    void refreshBanksPatches();
    void setPresetLabels();
    void prevPresetPressed();
    void nextPresetPressed();
    /** Brings in the bank files waiting in the documents folder, then opens or closes the browser. */
    void loadPresetPressed();
    /** Saves the current sound: a factory preset straight to the name entry, a preset of the user's bank
        through the saver's popover (overwrite or a new name). */
    void savePresetPressed(platform::ui::Button& sender);
    PresetPositions currentProgramPositions() const override;
    /** Deletes the preset, then its sub-bank when that is left empty, then the bank when that is; a
        failure is told in an alert. */
    void deletePresetBank(int bank, int subBank, int preset) override;

    /** The folder the user exchanges bank files through: the documents folder. */
    static juce::File bankTransferFolder();
    /** The user's bank as a file there, written at every save and never imported. */
    static constexpr const char* userBankFileName = "MyPresets.vortbank";
    static constexpr const char* bankFileWildcard = "*.vortbank";
    /** Brings in the bank files of the documents folder (sub-folders included, in path order): a lone one
        replaces the user's bank, several are added as banks of their own (vrtxBankExchange::
        importWaitingFiles); each is removed once its presets are stored. A file that cannot be imported
        stays, and an alert names it, as it names the banks added and the factory banks the autoload
        could not bring in. */
    void importCustomPresets();

    // The saver's delegate.
    void presetSaverDidSavePreset(VorthelVSPresetSaver& saver, const juce::String& presetName,
                                  const juce::String& subBankName) override;
    void dismissPresetSaver(VorthelVSPresetSaver& saver) override;
    void presetSaverDidCancel(VorthelVSPresetSaver& saver) override;

    // Screen (VorthelVSControllerScreen.cpp)
    // ------------------------------------------------------------------
    /** Key and scale 0, the main page, the extra controls hidden. */
    void setDefaults();
    void selectSubPanel(platform::ui::Button& pageButton);
    void closeEnvelopeEditor() override;
    void beginScreenshot() override;
    void octaveDown();
    void octaveUp();
    void slideLockPressed();
    void zoomLockPressed();
    void scaleOptionPressed();
    void keyOptionPressed();
    void polyphonyOptionPressed();
    void didSelectScaleOption(int row);
    void didSelectKeyOption(int row);
    void didSelectPolyphonyOption(int row);
    // The scale (tag 1), key (2) and play-mode (3) menus.
    void menuPopoverSelection(MusicTheoryMenuViewController& menu, int selection) override;
    std::optional<int> menuPopoverSelection(MusicTheoryMenuViewController& menu) override;
    platform::ui::TableViewCell& customizeCell(platform::ui::TableViewCell& cell) override;
    void hiddenControlsPressed();
    void dismissSubpanelPopovers(bool animated);
    void dismissControllerPopovers(bool animated);
    void midiPressed(platform::ui::Button& sender);
    void interAppPressed(platform::ui::Button& sender);
    void orvaneReadyPressed(platform::ui::Button& sender);
    void aboutPressed();
    void sequencerPressed(platform::ui::Button& sender);
    /** Opens the loop's sequence menu (made on first use, the panel its delegate) beside the button. */
    void sequenceMenuPressed(platform::ui::Button& sender);
    platform::ui::Button* sequenceMenuButton() const { return mSequenceMenuButton; }
    SequenceMenuController* sequenceMenu() const { return mSequenceMenu.get(); }

    /** The piano roll's row titles, lowest first: "C  0" to "B  5", then "C  6". */
    static juce::StringArray sequencerRowTitles();
    /** What the panel last asked the piano roll to edit (the sequencer screen comes later). */
    struct SequencerRequest
    {
        juce::StringArray titles;
        int begin = 0, end = 0, lowest = 0, highest = 0;
    };
    const SequencerRequest& lastSequencerRequest() const;
    /** The piano-roll editor the sequencer button opened, while it is open. */
    SequencerViewController* sequencerEditor() const;
    /** The open editor follows the machine's loop switches and recordings. */
    void sequenceChanged(int sequenceIndex) override;

    // MIDI-learn markers of the panel's own controls.
    /** The master-volume and bend-range knobs always; glide and unison detune while the extra controls show.
     */
    bool hiddenControlKnobsMidiLearnOverlayControl(const platform::ui::View& control) const;
    /** The marker laid over a control (or the keyboard) while learning, already placed in the view tree;
        nullptr for none. */
    std::unique_ptr<MidiLearnMarker> makeMidiLearnOverlayForControl(platform::ui::View& control) override;

    // Read by the root controller and by tests.
    VorthelVSMainPanel* mainPanel() const { return mMainPanel.get(); }
    VorthelVSVectorPanel* vectorPanel() const { return mVectorPanel.get(); }
    VorthelVSMatrixPanel* matrixPanel() const { return mMatrixPanel.get(); }
    VorthelVSEffectsPanel* effectsPanel() const { return mEffectsPanel.get(); }
    VorthelVSPresetBrowser* presetBrowser() const { return mPresetBrowser.get(); }
    /** Made on the first save. */
    VorthelVSPresetSaver* presetSaver() const { return mPresetSaver.get(); }
    platform::ui::Popover* presetSaverPopover() const { return mPresetSaverPopover.get(); }
    platform::ui::Button* presetSaveButton() const { return mPresetSaveButton; }
    /** The alert of a failed import, save or export while it shows, else nullptr. */
    platform::ui::AlertView* presetAlert() const;
    platform::ui::View* selectedView() const { return mSelectedView; }
    platform::ui::View* frontView() const { return mFrontView; }
    platform::ui::View* subpanelView() const { return mSubpanelView; }
    platform::ui::View* hiddenControls() const { return mHiddenControls; }
    /** Tags 1 (main) to 4 (effects); nullptr for any other. */
    platform::ui::Button* pageButton(int tag) const;
    platform::ui::Button* scaleOptionButton() const { return mScaleOptionButton; }
    platform::ui::Button* keyOptionButton() const { return mKeyOptionButton; }
    platform::ui::Button* polyphonyOptionButton() const { return mPolyphonyOptionButton; }
    platform::ui::Button* slideLockButton() const { return mSlideLockButton; }
    platform::ui::Button* zoomLockButton() const { return mZoomLockButton; }
    platform::ui::Label* octaveLabel() const { return mOctaveLabel; }
    platform::ui::Button* octaveDownButton() const { return mOctaveDownButton; }
    platform::ui::Button* octaveUpButton() const { return mOctaveUpButton; }
    platform::ui::Button* midiLearnButton() const;
    platform::ui::Button* hiddenControlsButton() const;
    IndicatorKnob* masterVolumeKnob() const { return mMasterVolumeKnob; }
    IndicatorKnob* glideKnob() const { return mGlideKnob; }
    IndicatorKnob* bendRangeKnob() const { return mBendRangeKnob; }
    IndicatorKnob* unisonDetuneKnob() const { return mUnisonDetuneKnob; }
    IndicatorKnob* portamentoKnob() const { return mPortamentoKnob; }
    RubControl* modWheel() const { return mModWheel; }
    CenteringRubControl* pitchBendWheel() const { return mPitchBendWheel; }
    /** The popovers of the wave pickers (A to D), the menus and the preset browser; nullptr before the view.
     */
    platform::ui::Popover* waveSelectionPopover(int oscillator) const
    {
        return oscillator >= 0 && oscillator < 4 ? mWaveSelectionPopovers[size_t(oscillator)].get() : nullptr;
    }
    platform::ui::Popover* scaleOptionPopover() const;
    platform::ui::Popover* keyOptionPopover() const;
    platform::ui::Popover* polyphonyOptionPopover() const;
    platform::ui::Popover* presetBrowserPopover() const;
    /** The popovers of the MIDI-learn start, inter-app and host-ready screens, made on first use. */
    platform::ui::Popover* startMidiLearnPopover() const;
    platform::ui::Popover* interAppPopover() const;
    platform::ui::Popover* useInOrvanePopover() const;
    /** What plays the sound, shown in the I/O popover. */
    void setAudioDeviceText(const juce::String& text) override;
    /** The I/O popover's words; nullptr before it first opens. */
    platform::ui::Label* audioDeviceLabel() const;
    /** The program alone: the I/O popover offers the host ("Use in Orvane"). Set before it first opens. */
    void setOffersUseInOrvane(bool offers) override { offersUseInOrvane = offers; }
    /** The I/O popover's button that opens the host-ready popover; nullptr when not offered or not open yet.
     */
    platform::ui::Button* useInOrvaneOffer() const;
    /** Where the about and host-ready screens send links: the system's opener unless one is set. */
    void setLinkOpener(LinkOpener& opener) { linkOpener = &opener; }
    platform::ui::Label* presetLabel() const override { return mPresetLabel; }
    platform::ui::Label* subbankLabel() const { return mSubbankLabel; }
    platform::ui::Button* interAppRecord() const override { return mInterAppRecord; }
    platform::ui::Button* interAppPlay() const override { return mInterAppPlay; }
    platform::ui::Label* interAppTimeLabel() const override { return mInterAppTimeLabel; }
    platform::ui::Button* interAppHost() const override { return mInterAppHost; }
    platform::ui::Button* interAppInfo() const override { return mInterAppInfo; }
    platform::ui::Button* sessionSettingsButton() const override { return mSessionSettingsButton; }
    platform::ui::ImageView* interAppHostImage() const override { return mInterAppHostImage; }
    int currentKey() const { return mCurrentKey; }
    int currentScale() const { return mCurrentScale; }
    int currentPolyphonyOption() const { return mCurrentPolyphonyOption; }
    bool controlsHidden() const { return mControlsHidden; }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void engineRecordedEvent() override;

private:
    // Engine side (VorthelVSController.cpp).
    void mapControls();
    void setupControls();
    void installHostHooks();
    void clearHostHooks();
    void dispatchParameter(int parameter, int value);
    void postToMachine(const MidiMessage& message);
    void handleMotionTimer();
    void flashMidiLEDOff();
    void showPresetAlert(const juce::String& title, const juce::String& message);
    /** The mapped control with this identity (as bindings keep it), or nullptr. */
    platform::ui::Control* mappedControl(const void* identity) const;
    /** The remembered start preset: found by its names, else at its positions. */
    PresetPosition rememberedPreset() const;

    // Screen side (VorthelVSControllerScreen.cpp).
    void setupPanels();
    void setupKeyboard();
    void setupMenusAndPopovers();
    void buildTopBar(platform::ui::View& root);
    void buildFrontView(platform::ui::View& root);
    LinkOpener& linkOpenerInUse() const;
    void setPopoverPassthrough(const std::vector<platform::ui::View*>& pickers,
                               const std::vector<platform::ui::View*>& menus);

    platform::UserDefaults& defaults;
    LinkOpener* linkOpener = nullptr;

    juce::StringArray mVorthelVSScales, mVorthelVSKeys, mVorthelVSPolyphonyOptions;
    int mCurrentKey = 0, mCurrentScale = 0, mCurrentPolyphonyOption = 0;
    /** The preset last asked of the engine, until a preset lands with no other on its way: a landing in
        between (the start preset before a song's own) does not answer it. */
    std::optional<PresetPosition> mAskedPreset;
    /** The messages queued for the machine when the asked preset landed: its values come back as
        controllers that become the loops' starting values, and with them taken the machine has settled. */
    std::uint64_t mLandingEchoesUpTo = 0;
    /** The preset a song stores: the asked one while the engine has not landed it yet. */
    PresetPosition storedPreset() const;
    float lastMotionX = -1.0f, lastMotionY = -1.0f;
    bool mControlsHidden = true;
    int mMidiChannel = 0;
    std::vector<IndicatorKnob*> mStandardKnobs, mChickenheadKnobs;

    // Views are owned by the view tree; these only point into it.
    platform::ui::View* mFrontView = nullptr;
    platform::ui::View* mSubpanelView = nullptr;
    platform::ui::View* mHiddenControls = nullptr;
    platform::ui::View* mSelectedView = nullptr;
    PianoKeyboard* mKeyboard = nullptr;
    platform::ui::ImageView* mMidiStatus = nullptr;
    platform::ui::Button* mInterAppRecord = nullptr;
    platform::ui::Button* mInterAppPlay = nullptr;
    platform::ui::Label* mInterAppTimeLabel = nullptr;
    platform::ui::Button* mInterAppHost = nullptr;
    platform::ui::Button* mInterAppInfo = nullptr;
    platform::ui::Button* mSessionSettingsButton = nullptr;
    platform::ui::Button* mSequenceMenuButton = nullptr;
    std::unique_ptr<SequenceMenuController> mSequenceMenu;
    platform::ui::ImageView* mInterAppHostImage = nullptr;
    platform::ui::Label* mSubbankLabel = nullptr;
    platform::ui::Label* mPresetLabel = nullptr;
    platform::ui::Button* mPresetLoadButton = nullptr;
    platform::ui::Button* mPresetSaveButton = nullptr;
    std::array<platform::ui::Button*, 4> mPanelButtons{};
    platform::ui::Button* mZoomLockButton = nullptr;
    platform::ui::Button* mSlideLockButton = nullptr;
    platform::ui::Button* mHoldButton = nullptr;
    platform::ui::Button* mLegatoButton = nullptr;
    IndicatorKnob* mGlideKnob = nullptr;
    platform::ui::Button* mOctaveDownButton = nullptr;
    platform::ui::Label* mOctaveLabel = nullptr;
    platform::ui::Button* mOctaveUpButton = nullptr;
    platform::ui::Button* mKeyOptionButton = nullptr;
    platform::ui::Button* mScaleOptionButton = nullptr;
    platform::ui::Button* mPolyphonyOptionButton = nullptr;
    IndicatorKnob* mMasterVolumeKnob = nullptr;
    IndicatorKnob* mBendRangeKnob = nullptr;
    IndicatorKnob* mPortamentoKnob = nullptr;
    IndicatorKnob* mUnisonDetuneKnob = nullptr;
    RubControl* mModWheel = nullptr;
    platform::ui::ImageView* mModWheelImage = nullptr;
    CenteringRubControl* mPitchBendWheel = nullptr;
    platform::ui::ImageView* mPitchBendWheelImage = nullptr;

    // Pages and popover contents, owned here.
    std::unique_ptr<VorthelVSMainPanel> mMainPanel;
    std::unique_ptr<VorthelVSVectorPanel> mVectorPanel;
    std::unique_ptr<VorthelVSMatrixPanel> mMatrixPanel;
    std::unique_ptr<VorthelVSEffectsPanel> mEffectsPanel;
    std::unique_ptr<VorthelVSEnvelopeEditViewController> mEnvelopeEditorViewController;
    std::unique_ptr<VorthelVSPresetBrowser> mPresetBrowser;
    std::unique_ptr<VorthelVSPresetSaver> mPresetSaver;
    std::unique_ptr<platform::ui::Popover> mPresetSaverPopover;
    std::unique_ptr<platform::ui::AlertView> mPresetAlert;
    std::array<std::unique_ptr<VorthelVSWaveSelectionPopover>, 4> mWaveSelectionPopoverOsc;
    std::array<std::unique_ptr<platform::ui::Popover>, 4> mWaveSelectionPopovers;
    std::vector<platform::ui::View*> mControllerPassthroughArray, mMainPanelPassthroughArray,
        mVectorPanelPassthroughArray, mEnvelopeEditorPassthroughArray;

    /** The rest of the screen's state (menus, popovers of other screens, timers) and of the engine side
        (MIDI light, motion poll, learn delegate), kept out of this header. */
    struct Screen;
    struct Engine;
    /** Each side deletes its own part in its own file; the screen makes its part when the view loads. */
    struct ScreenDeleter
    {
        void operator()(Screen* doomed) const; // VorthelVSControllerScreen.cpp
    };
    struct EngineDeleter
    {
        void operator()(Engine* part) const; // VorthelVSController.cpp
    };
    std::unique_ptr<Screen, ScreenDeleter> screen;
    std::unique_ptr<Engine, EngineDeleter> engine;
    juce::String audioDeviceText;
    bool offersUseInOrvane = false;
};

} // namespace orvane
