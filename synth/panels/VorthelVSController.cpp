/*
 * Links the synthesizer's panel to its machine in both directions. Keys, wheels and preset choices
 * go out as MIDI messages; engine messages come back through handleMessages, which moves the
 * keyboard's keys and hands parameters to dispatchParameter, whose route table tells the
 * sub-panels. The instrument also calls hooks that carry overdrive values straight to the machine
 * or ask for preset work, which onMainThread brings to the main thread. setupControls installs
 * these hooks, and they must be cleared before the panel goes. A preset asked for is remembered
 * until it has landed, so a session stored in between names the right one.
 */
#include "synth/panels/VorthelVSController.h"

#include "engine/PluginAutomation.h"
#include "engine/PresetCommand.h"
#include "engine/VorthelVMachine.h"
#include "host/HostRoot.h"
#include "host/MachineStateDictionaries.h"
#include "host/MidiLearnTarget.h"
#include "host/MidiManager.h"
#include "platform/Clock.h"
#include "platform/MainThreadQueue.h"
#include "platform/MessageThreadWaker.h"
#include "platform/StoragePaths.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ToolkitTimer.h"
#include "protocol/ParameterIds.h"
#include "synth/VorthelV.h"
#include "synth/panels/VorthelVSEffectsPanel.h"
#include "synth/panels/VorthelVSEnvelopeEditViewController.h"
#include "synth/panels/VorthelVSMainPanel.h"
#include "synth/panels/VorthelVSMatrixPanel.h"
#include "synth/panels/VorthelVSPopoverBackgroundView.h"
#include "synth/panels/VorthelVSPresetBrowser.h"
#include "synth/panels/VorthelVSVectorPanel.h"
#include "synth/panels/VorthelVSWaveSelectionPopover.h"
#include "synth/panels/WaveTable.h"
#include "synth/presets/vrtxPresetManager.h"
#include "ui/controls/CenteringRubControl.h"
#include "ui/controls/IndicatorKnob.h"
#include "ui/controls/PianoKeyboard.h"
#include "ui/controls/RubControl.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <initializer_list>
#include <optional>

namespace orvane
{

namespace
{
constexpr int allNotesOffController = vrtx::MidiController::kAllNotesOff;
// A hardware wheel reaches the panel's own wheels as the controllers of their parameters.
constexpr int pitchBendController = vrtx::ParameterController::numberOf(vrtx::ParameterId::kPitchBend);
constexpr int modWheelController = vrtx::ParameterController::numberOf(vrtx::ParameterId::kModWheel);
// On-screen keys use this channel when the panel listens to all channels, and hardware wheels are
// passed on under it.
constexpr int panelChannel = 1;
/** 14-bit wheel to 7-bit controller. */
constexpr double pitchWheelDivisor = 129.0;
constexpr double midiLedOnSeconds = 0.2;
constexpr double motionPollSeconds = 0.02;
constexpr int motionXParameter = vrtx::ParameterId::kControlValue1,
              motionYParameter = vrtx::ParameterId::kControlValue2;
// Steps between the five wave positions 0 to 4, so a knob value of 0.5 stands for selector 2.
constexpr int lfoWaveSteps = 4;
// The highest wheel frame, not a count: frames run from 0 to 94, which makes 95 pictures.
constexpr int wheelPictures = 94;

/** What receives an engine echo besides the mapped controls. */
enum class Receiver
{
    wavePicker,
    mainOsc,
    vectorOsc,
    envelopeEditorParams,
    mainEnvelopeMiniViews,
    vectorJoystick,
    mainJoystick,
    mainLFO,
    mainEffects,
    effectsEffects,
    matrixLabelAmounts,
    envelopeEditorMode,
    vectorMixerNodeParams,
    vectorMixerEnvTime,
    mainMixerEnv,
    vectorLoop,
    mainFilter,
    polyphonyOption,
    matrixSelections,
    mainPan,
};

using P = vrtx::ParameterId;

struct EchoRoute
{
    // Both ends are included, and a single parameter has first equal to last. A range relies on
    // the ids between its ends belonging to the same group, so renumbering ParameterId can change
    // who is told.
    int first, last;
    std::initializer_list<Receiver> receivers;
};

/** The parameters whose echo reaches more than the mapped controls, and who hears of each. */
const EchoRoute echoRoutes[] = {
    { P::kWaveANumber, P::kWaveANumber, { Receiver::wavePicker, Receiver::mainOsc, Receiver::vectorOsc } },
    { P::kWaveBNumber, P::kWaveBNumber, { Receiver::wavePicker, Receiver::mainOsc, Receiver::vectorOsc } },
    { P::kWaveCNumber, P::kWaveCNumber, { Receiver::wavePicker, Receiver::mainOsc, Receiver::vectorOsc } },
    { P::kWaveDNumber, P::kWaveDNumber, { Receiver::wavePicker, Receiver::mainOsc, Receiver::vectorOsc } },
    { P::kEnvelope1Level0,
      P::kEnvelope1Level4,
      { Receiver::envelopeEditorParams, Receiver::mainEnvelopeMiniViews } },
    { P::kEnvelope2Level0,
      P::kEnvelope2Time4,
      { Receiver::envelopeEditorParams, Receiver::mainEnvelopeMiniViews } },
    { P::kMixerPadX, P::kMixerPadY, { Receiver::vectorJoystick, Receiver::mainJoystick } },
    { P::kLfo1Sync, P::kLfo2Sync, { Receiver::mainLFO } },
    { P::kChorusOn, P::kChorusOn, { Receiver::mainEffects, Receiver::effectsEffects } },
    { P::kDelayOn, P::kDelayOn, { Receiver::mainEffects, Receiver::effectsEffects } },
    { P::kChorusType, P::kChorusType, { Receiver::effectsEffects } },
    { P::kDelaySync, P::kDelaySync, { Receiver::effectsEffects } },
    { P::kUnison, P::kUnison, { Receiver::effectsEffects } },
    { P::kMatrixAmount1, P::kMatrixAmount8, { Receiver::matrixLabelAmounts } },
    { P::kEnvelope1LoopType, P::kEnvelope2Repeat, { Receiver::envelopeEditorMode } },
    { P::kMixerEnvelopeX0, P::kMixerEnvelopeY4, { Receiver::vectorMixerNodeParams } },
    { P::kMixerEnvelopeTime1, P::kMixerEnvelopeTime4, { Receiver::vectorMixerEnvTime } },
    { P::kMixerEnvelopeOn, P::kMixerEnvelopeOn, { Receiver::mainMixerEnv } },
    { P::kMixerEnvelopeLoop, P::kMixerEnvelopeRepeat, { Receiver::vectorLoop } },
    { P::kVsFilterType, P::kVsFilterType, { Receiver::mainFilter } },
    { P::kPlayMode, P::kPlayMode, { Receiver::polyphonyOption } },
    { P::kMatrixSelector1, P::kMatrixSelector8, { Receiver::matrixSelections } },
    { P::kAllPans, P::kAllPans, { Receiver::mainPan } },
};

bool isWaveParameter(int parameter)
{
    using P = vrtx::ParameterId;
    return parameter == P::kWaveANumber || parameter == P::kWaveBNumber || parameter == P::kWaveCNumber ||
           parameter == P::kWaveDNumber;
}

// Gives null both without a machine and when the machine's synth is of another type, so one null
// test covers both cases.
vrtx::VorthelV* instrumentOf(VorthelVMachine* machine)
{
    return machine != nullptr ? dynamic_cast<vrtx::VorthelV*>(machine->getSynth()) : nullptr;
}

// Takes the message by value, so the caller's message keeps its own time. The stamp is the moment
// of sending, not the time of the event that led to it.
MidiMessage stamped(MidiMessage message)
{
    message.setTimeStamp(platform::absoluteTime());
    return message;
}
} // namespace

//==================================================================================================
// The engine side's own state

struct VorthelVSController::Engine final
{
    // The panel is still under construction when this runs, so the callbacks only store pointers
    // to it and nothing may be called on it yet.
    Engine(VorthelVSController& owner, platform::MainThreadQueue& queue)
        : panel(owner), mainThread(queue), alive(std::make_shared<VorthelVSController*>(&owner)),
          midiLedOff([this] { panel.flashMidiLEDOff(); }), motionTimer([this] { panel.handleMotionTimer(); })
    {
    }

    VorthelVSController& panel;
    platform::MainThreadQueue& mainThread;
    /** Work posted to the main thread holds a weak copy, so none runs once the panel is gone. */
    std::shared_ptr<VorthelVSController*> alive;
    platform::ui::ToolkitTimer midiLedOff;
    platform::ui::ToolkitTimer motionTimer;
    /** The instrument whose hooks point here; the hooks may read the machine on the audio thread. */
    vrtx::VorthelV* hookedInstrument = nullptr;
    // Null whenever no hooks are installed, which makes the overdrive hooks do nothing or answer
    // with their defaults.
    std::atomic<VorthelVMachine*> hookMachine{ nullptr };
    /** HookWork bits the audio thread marked; marking wakes the message loop without a lock, which runs
        them (no timer looks for them, so an idle panel costs nothing). */
    std::atomic<unsigned> markedHookWork{ 0 };
    platform::MessageThreadWaker hookWorkWaker{ [this]
                                                {
                                                    // A wake can still arrive after the hooks were
                                                    // cleared; with no instrument hooked, no work runs
                                                    // for it.
                                                    if (hookedInstrument != nullptr)
                                                        panel.runMarkedHookWork();
                                                } };
    bool midiLedLit = false;
};

// Deletes here, where Engine is a complete type; deleting through a mere declaration would not run
// its destructor.
void VorthelVSController::EngineDeleter::operator()(Engine* part) const
{
    delete part;
}

// A null mainThread selects the message manager's queue; a caller that passes its own queue
// decides where posted work runs.
VorthelVSController::VorthelVSController(int bufferSize, platform::UserDefaults& userDefaults,
                                         platform::MainThreadQueue* mainThread)
    : SynthesizerPanel(bufferSize), defaults(userDefaults),
      engine(new Engine(*this,
                        mainThread != nullptr ? *mainThread : platform::MainThreadQueue::messageManager()))
{
    // The order is that of the play mode's raw selector: dispatchParameter accepts a value only as
    // an index into this list, so the five names take the values 0 to 4.
    mVorthelVSPolyphonyOptions = { "Reset", "Circular", "Low", "High", "Last" };
}

// The timer and the hooks both point at this panel by bare address, so they are stopped and
// cleared while the panel and its engine part still exist.
VorthelVSController::~VorthelVSController()
{
    engine->motionTimer.stop();
    clearHostHooks();
}

// Null when there is no processor or when it is another type of machine, so callers test the
// result.
VorthelVMachine* VorthelVSController::synthMachine() const
{
    return dynamic_cast<VorthelVMachine*>(audioProcessor());
}

// Ends the same links as the destructor before the base class handles the removal. Clearing the
// hooks twice does no harm, because the first call leaves hookedInstrument null.
void VorthelVSController::removeFromTable()
{
    engine->motionTimer.stop();
    clearHostHooks();
    MachineViewController::removeFromTable();
}

//==================================================================================================
// Services to the sub-panels

void VorthelVSController::mapSubPanelControl(platform::ui::Control& control, int number, int channel)
{
    mapControl(&control, number, channel, audioProcessor());
}

void VorthelVSController::addStandardKnob(IndicatorKnob& knob)
{
    // A knob registered twice is kept once. setupControls gives a picture updater to the knobs in
    // the list at that moment, so a sub-panel has to register its knobs before then.
    if (std::find(mStandardKnobs.begin(), mStandardKnobs.end(), &knob) == mStandardKnobs.end())
        mStandardKnobs.push_back(&knob);
}

void VorthelVSController::addChickenheadKnob(IndicatorKnob& knob)
{
    // Knobs in this list have a few fixed positions and take their frames from
    // chickenheadPictureName instead of dialPictureName; otherwise the rules of the standard list
    // apply.
    if (std::find(mChickenheadKnobs.begin(), mChickenheadKnobs.end(), &knob) == mChickenheadKnobs.end())
        mChickenheadKnobs.push_back(&knob);
}

const juce::StringArray& VorthelVSController::oscNameList() const
{
    return WaveTable::names();
}

const std::vector<int>& VorthelVSController::oscMidiValueList() const
{
    return WaveTable::midiValues();
}

int VorthelVSController::oscFromMidi(int value) const
{
    return WaveTable::oscFromMidi(value);
}

int VorthelVSController::midiFromOsc(int index) const
{
    return WaveTable::midiFromOsc(index);
}

VorthelVSWaveSelectionPopover* VorthelVSController::getOscForSignal(int parameter) const
{
    // Waves A to D map to popovers 0 to 3. The result can be null for a wave too, while its
    // popover does not exist, so callers test it.
    switch (parameter)
    {
    case P::kWaveANumber:
        return mWaveSelectionPopoverOsc[0].get();
    case P::kWaveBNumber:
        return mWaveSelectionPopoverOsc[1].get();
    case P::kWaveCNumber:
        return mWaveSelectionPopoverOsc[2].get();
    case P::kWaveDNumber:
        return mWaveSelectionPopoverOsc[3].get();
    default:
        return nullptr;
    }
}

float VorthelVSController::getOverdriveValue() const
{
    return mMainPanel != nullptr ? mMainPanel->getOverdriveValue() : 0.0f;
}

float VorthelVSController::getOverdrivePostValue() const
{
    // Without the effects panel the answer is 1, the same fallback the overdrivePostValue hook
    // gives without a machine; the drive falls back to 0 in both places.
    return mEffectsPanel != nullptr ? mEffectsPanel->getOverdrivePostValue() : 1.0f;
}

//==================================================================================================
// Control values

namespace
{
bool isLfoWaveKnob(const VorthelVSMainPanel* main, const platform::ui::Control& control)
{
    // Compares addresses after converting both sides to Control. The control is a reference and
    // has a real address, so a knob pointer that is null matches nothing.
    return main != nullptr && main->isViewLoaded() &&
           (&control == static_cast<const platform::ui::Control*>(main->lfo1WaveKnob()) ||
            &control == static_cast<const platform::ui::Control*>(main->lfo2WaveKnob()));
}
} // namespace

// Three cases, and the first match wins: LFO wave knobs give their selector, controls of the
// effects panel are left to that panel, and the rest take the base class's conversion. A wave knob
// at 0.75 gives lround(0.75 * 4) = 3.
int VorthelVSController::getValueOfControl(const platform::ui::Control& control) const
{
    // The LFO waves travel as their raw selector, 0 to 4.
    if (isLfoWaveKnob(mMainPanel.get(), control))
        return int(std::lround(static_cast<const KUIControl&>(control).value() * lfoWaveSteps));
    if (mEffectsPanel != nullptr && mEffectsPanel->belongsToEffectsPanel(control))
        return mEffectsPanel->getValueOfControl(control);
    return MachineViewController::getValueOfControl(control);
}

void VorthelVSController::setValueForControl(int value, platform::ui::Control& control)
{
    // The way back from getValueOfControl: selector 3 becomes 3 / 4 = 0.75. The setter without an
    // event is used because the value is only to be shown, not sent out as a new edit.
    if (isLfoWaveKnob(mMainPanel.get(), control))
        static_cast<KUIControl&>(control).setValueNoEvent(float(value) / float(lfoWaveSteps));
    else
        MachineViewController::setValueForControl(value, control);
}

void VorthelVSController::setHold(int value)
{
    // Values 0 to 64 show the button as off, 65 to 127 as on; setLegato uses the same limit.
    if (mHoldButton != nullptr)
        mHoldButton->setSelected(value > 64);
}

void VorthelVSController::setLegato(int value)
{
    if (mLegatoButton != nullptr)
        mLegatoButton->setSelected(value > 64);
}

// Turns a bare address back into a live control by searching the lists of all controller numbers.
// The address is only compared, never followed, so one whose control is gone or was never mapped
// gives null.
platform::ui::Control* VorthelVSController::mappedControl(const void* identity) const
{
    if (identity == nullptr)
        return nullptr;
    for (int number = 0; number < vrtx::ParameterController::kPerChannel; ++number)
        if (const auto* list = controlsForNumber(number))
            for (const auto& control : *list)
                if (control != nullptr && static_cast<const void*>(control.getComponent()) == identity)
                    return control.getComponent();
    return nullptr;
}

//==================================================================================================
// The panel's own controls and pictures

void VorthelVSController::mapControls()
{
    using P = vrtx::ParameterId;
    struct Mapping
    {
        platform::ui::Control* control;
        int parameterId;
    };
    const Mapping mappings[] = {
        { mMasterVolumeKnob, P::kVolume },      { mUnisonDetuneKnob, P::kDetune },
        { mBendRangeKnob, P::kPitchBendRange }, { mGlideKnob, P::kGlideTime },
        { mPortamentoKnob, P::kGlideMode },     { mHoldButton, P::kHold },
        { mLegatoButton, P::kLegato },          { mModWheel, P::kModWheel },
        { mPitchBendWheel, P::kPitchBend },
    };
    // The parameter id is split into a controller number and a channel here, and handleMessages
    // joins the two again with idOf. Controls that are null are skipped.
    for (const auto& mapping : mappings)
        if (mapping.control != nullptr)
            mapControl(mapping.control, vrtx::ParameterController::numberOf(mapping.parameterId),
                       vrtx::ParameterController::channelOf(mapping.parameterId), audioProcessor());
}

juce::String VorthelVSController::dialPictureName(float value)
{
    // The product is cut to a whole number: 0.5 gives int(63.5) = frame 63, and 1.0 gives frame
    // 127. Value 0 would give frame 0, but the strip starts at 1, so the lower limit lifts it.
    const int n = juce::jlimit(1, 127, int(value * 127.0f));
    return juce::String::formatted("vrtx-dial-%03d.png", n);
}

juce::String VorthelVSController::chickenheadPictureName(int positions, float value)
{
    // The positions are spread over frames of the dial strip. Five positions at 0, 0.25, 0.5, 0.75
    // and 1 give frames 11, 38, 64, 91 and 117; three at 0, 0.5 and 1 give 84, 101 and 118.
    int n = 0;
    if (positions == 5)
        n = 11 + int(std::lround(106.0f * value));
    else if (positions == 3)
        n = 84 + int(std::lround(34.0f * value));
    return juce::String::formatted("vrtx-dial-%03d.png", n);
}

juce::String VorthelVSController::wheelPictureName(float value)
{
    // The middle value 0.5 gives frame 47, the centre of the strip. The limits hold a value
    // outside 0 to 1 on the first or last frame.
    const int n = juce::jlimit(0, wheelPictures, int(value * float(wheelPictures)));
    return juce::String::formatted("vrtx-wheel-%02d.png", n);
}

// The panel's own knobs must join the two lists before the loops below, since a knob added later
// gets no picture updater from this call.
void VorthelVSController::setupControls()
{
    for (auto* knob : { mMasterVolumeKnob, mUnisonDetuneKnob, mBendRangeKnob, mGlideKnob })
        if (knob != nullptr)
            addStandardKnob(*knob);
    if (mPortamentoKnob != nullptr)
    {
        // chickenheadPictureName reads this count back through segments() and has frames for three
        // positions, so the number here and the cases there belong together.
        mPortamentoKnob->setSegments(3);
        mPortamentoKnob->setPrecisionViewEnabled(false);
        addChickenheadKnob(*mPortamentoKnob);
    }

    // The updaters run long after this method returns. Capturing this reference binds the library
    // itself, not the local name, so that is allowed.
    auto& pictures = platform::ui::ImageLibrary::shared();
    for (auto* knob : mStandardKnobs)
        knob->setUpdateVisuals(
            [&pictures](KUIControl& control)
            {
                // The cast holds because addStandardKnob and addChickenheadKnob take nothing but
                // IndicatorKnobs.
                auto& dial = static_cast<IndicatorKnob&>(control);
                dial.contentView().setImage(pictures.image(dialPictureName(dial.value())));
            });
    for (auto* knob : mChickenheadKnobs)
        knob->setUpdateVisuals(
            [&pictures](KUIControl& control)
            {
                auto& dial = static_cast<IndicatorKnob&>(control);
                dial.contentView().setImage(
                    pictures.image(chickenheadPictureName(dial.segments(), dial.value())));
            });
    // Makes the updater for one wheel. The picture is a view apart from the wheel and may go
    // first, so it is held by a SafePointer, which turns null when the view is deleted; the
    // updater then does nothing.
    const auto wheelPicture = [&pictures](platform::ui::ImageView* picture)
    {
        return [&pictures,
                picture = juce::Component::SafePointer<platform::ui::ImageView>(picture)](KUIControl& wheel)
        {
            if (picture != nullptr)
                picture->setImage(pictures.image(wheelPictureName(wheel.value())));
        };
    };
    if (mModWheel != nullptr)
        mModWheel->setUpdateVisuals(wheelPicture(mModWheelImage));
    if (mPitchBendWheel != nullptr)
        mPitchBendWheel->setUpdateVisuals(wheelPicture(mPitchBendWheelImage));

    // The motion sensor: none here, so the poll reports the resting position once and stops; polling on
    // would wake an idle program 50 times a second for nothing.
    engine->motionTimer.start(motionPollSeconds, false);
    installHostHooks();
}

void VorthelVSController::handleMotionTimer()
{
    // Returning before the last values are changed keeps them marked as not yet sent, so a later
    // call with a machine still reports them.
    auto* machine = synthMachine();
    if (machine == nullptr)
        return;
    // A device without a sensor has no data: both axes rest in the middle.
    const float x = 0.5f, y = 0.5f;
    // Each axis is sent only when it differs from the value sent last, so repeated calls with an
    // unchanged reading send nothing.
    if (x != lastMotionX)
    {
        machine->setParameter(motionXParameter, x);
        lastMotionX = x;
    }
    if (y != lastMotionY)
    {
        machine->setParameter(motionYParameter, y);
        lastMotionY = y;
    }
}

//==================================================================================================
// Host hooks: the overdrive ones may run on the audio thread and go straight to the machine; the preset
// ones reach the main thread without waiting.

namespace
{
VorthelVMachine* hookMachineOf(void* context)
{
    // The context is the panel whose installHostHooks set the hook. The machine is read through
    // the panel's atomic pointer, which is what allows this on the audio thread.
    return context != nullptr ? static_cast<VorthelVSController*>(context)->hookedMachine() : nullptr;
}
void overdriveValueChanged(float value, void* context)
{
    if (auto* machine = hookMachineOf(context))
        machine->setDistortionDrive(value);
}
float overdriveValue(void* context)
{
    auto* machine = hookMachineOf(context);
    return machine != nullptr ? machine->getDistortionDrive() : 0.0f;
}
void overdrivePostValueChanged(float value, void* context)
{
    if (auto* machine = hookMachineOf(context))
        machine->setDistortionOutputGain(value);
}
float overdrivePostValue(void* context)
{
    auto* machine = hookMachineOf(context);
    return machine != nullptr ? machine->getDistortionOutputGain() : 1.0f;
}
void refreshBanksPatchesHook(void* context)
{
    // The hook only names the work; onMainThread finds the way to the main thread from whichever
    // thread the instrument calls on.
    if (context != nullptr)
        static_cast<VorthelVSController*>(context)->onMainThread(
            VorthelVSController::refreshBanksPatchesWork);
}
void programDoneChangingHook(void* context)
{
    if (context != nullptr)
        static_cast<VorthelVSController*>(context)->onMainThread(
            VorthelVSController::programDoneChangingWork);
}
} // namespace

bool VorthelVSController::isMotionPollRunning() const
{
    return engine->motionTimer.isRunning();
}

VorthelVMachine* VorthelVSController::hookedMachine() const
{
    // An atomic load, so the audio thread may call it while the main thread installs or clears the
    // hooks. synthMachine gives no such promise and is not used by the hooks.
    return engine->hookMachine.load();
}

namespace
{
void runHookWork(VorthelVSController& panel, unsigned work)
{
    // When both bits are set the refresh must go first: it puts the browser's highlight on bank 1,
    // sub-bank 0, preset 0, and programDoneChanging then moves it to the current preset.
    if ((work & VorthelVSController::refreshBanksPatchesWork) != 0)
        panel.refreshBanksPatches();
    if ((work & VorthelVSController::programDoneChangingWork) != 0)
        panel.programDoneChanging();
}
} // namespace

// Tries three ways in order: run at once on the message thread, mark a bit and wake the loop on
// the audio thread, or post a closure from any other thread. Posting builds a closure with a weak
// pointer in it, which the audio thread is spared.
void VorthelVSController::onMainThread(HookWork work)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        runHookWork(*this, work);
        return;
    }
    if (const auto* instrument = instrumentOf(engine->hookMachine.load());
        instrument != nullptr && instrument->onAudioThread())
    {
        // Marks merge, so two requests of the same kind before the loop runs become one, and both
        // kinds can wait together. The mark comes before the wake, so that the woken loop finds
        // it.
        engine->markedHookWork.fetch_or(work);
        engine->hookWorkWaker.wake();
        return;
    }
    engine->mainThread.post(
        [weak = std::weak_ptr<VorthelVSController*>(engine->alive), work]
        {
            // The lock keeps only the small holder alive, not the panel. That is enough as long as
            // the panel is destroyed on the thread that runs this work.
            if (const auto self = weak.lock())
                runHookWork(**self, work);
        });
}

void VorthelVSController::runMarkedHookWork()
{
    // Taking and clearing the bits is one atomic step, so a mark made while the work runs waits
    // for the next wake instead of being lost. Zero means an earlier run already took them.
    if (const unsigned work = engine->markedHookWork.exchange(0); work != 0)
        runHookWork(*this, work);
}

void VorthelVSController::installHostHooks()
{
    auto* machine = synthMachine();
    auto* instrument = instrumentOf(machine);
    if (instrument == nullptr)
        return;
    // hookedInstrument remembers only one instrument, so the hooks of the former one are cleared
    // before it is replaced.
    clearHostHooks();
    // The machine is stored before any hook is set, so a hook called the moment it is set already
    // finds its machine.
    engine->hookMachine.store(machine);
    engine->hookedInstrument = instrument;
    auto& hooks = instrument->hostHooks;
    hooks.overdriveValueChanged.set(&overdriveValueChanged, this);
    hooks.overdriveValue.set(&overdriveValue, this);
    hooks.overdrivePostValueChanged.set(&overdrivePostValueChanged, this);
    hooks.overdrivePostValue.set(&overdrivePostValue, this);
    hooks.refreshBanksPatches.set(&refreshBanksPatchesHook, this);
    hooks.programDoneChanging.set(&programDoneChangingHook, this);
}

void VorthelVSController::clearHostHooks()
{
    // The hooks go first and the machine they read goes last. hookedInstrument is a bare pointer,
    // so this must run while that instrument still exists.
    if (engine->hookedInstrument != nullptr)
        engine->hookedInstrument->hostHooks.clearAll();
    engine->hookedInstrument = nullptr;
    engine->hookMachine.store(nullptr);
}

//==================================================================================================
// Notes

void VorthelVSController::postToMachine(const MidiMessage& message)
{
    // The message is dropped when there is no processor, so callers need not check for one.
    if (auto* processor = audioProcessor())
        processor->postMessageToEngine(stamped(message));
}

void VorthelVSController::keyPress(PianoKey&, int note)
{
    // Channel 0 stands for all channels and is not a MIDI channel itself, so the key then plays on
    // panelChannel. Keys on the screen report no velocity here and play at full strength.
    postToMachine(MidiMessage::noteOn(mMidiChannel == 0 ? panelChannel : mMidiChannel, note, 1.0f));
}

void VorthelVSController::keyUp(PianoKey&, int note)
{
    // The channel is chosen by the same rule as in keyPress; a different one would leave the note
    // sounding.
    postToMachine(MidiMessage::noteOff(mMidiChannel == 0 ? panelChannel : mMidiChannel, note, 0.0f));
}

void VorthelVSController::noteMidiReceived(const MidiMessage& message)
{
    // This test applies to the wheels only. Notes are passed on whatever their channel and keep
    // it, while wheel messages are sent again on panelChannel.
    const bool channelListens = mMidiChannel == 0 || mMidiChannel == message.getChannel();
    if (message.isNoteOnOrOff())
    {
        if (mKeyboard == nullptr)
            return;
        const int note = CycleMidiRoute::keyboardNote(mKeyboard->noteStart(), mKeyboard->totalNotes(),
                                                      message.getNoteNumber());
        // A negative number means the note has no place on the keyboard, and nothing is sent for
        // it.
        if (note < 0)
            return;
        if (message.isNoteOn())
            postToMachine(MidiMessage::noteOn(message.getChannel(), note, message.getVelocity()));
        else
            postToMachine(MidiMessage::noteOff(message.getChannel(), note, std::uint8_t(0)));
    }
    else if (message.isPitchWheel())
    {
        // The wheel's 0 to 16383 is divided by 129 to fit 0 to 127: 16383 / 129 = 127, and the
        // centre 8192 / 129 = 63.5 is cut to 63.
        if (channelListens)
            postToMachine(MidiMessage::controllerEvent(
                panelChannel, pitchBendController, int(message.getPitchWheelValue() / pitchWheelDivisor)));
    }
    else if (message.isController())
    {
        if (channelListens)
            postToMachine(
                MidiMessage::controllerEvent(panelChannel, modWheelController, message.getControllerValue()));
    }
}

// Packs the channel, keyboard range and wheel settings that noteMidiReceived works with, so the
// two must be kept in step. It is a snapshot: after a change of channel or keyboard range it has
// to be asked for again.
CycleMidiRoute::Panel VorthelVSController::cycleMidiPanel() const
{
    CycleMidiRoute::Panel panel;
    panel.machine = audioProcessor();
    if (mKeyboard != nullptr)
    {
        panel.keyboardStart = mKeyboard->noteStart();
        panel.keyboardCount = mKeyboard->totalNotes();
    }
    panel.midiChannel = mMidiChannel;
    panel.panelChannel = panelChannel;
    panel.pitchBendController = pitchBendController;
    panel.modWheelController = modWheelController;
    panel.pitchWheelDivisor = pitchWheelDivisor;
    return panel;
}

void VorthelVSController::midiChannelChangedTo(int channel)
{
    // 0 means all channels and 1 to 16 a single one. A number outside moves to the nearest limit,
    // so -3 becomes all channels and 20 becomes channel 16.
    mMidiChannel = juce::jlimit(0, 16, channel);
    if (auto* processor = audioProcessor())
    {
        if (mMidiChannel == 0)
            processor->setAllMidiChannels();
        else
            processor->setMidiChannel(mMidiChannel);
    }
}

//==================================================================================================
// Engine messages

void VorthelVSController::handleMessages(const juce::MidiBuffer& messages)
{
    // The base class sees the whole buffer first; the loop adds the keyboard and the views that
    // dispatchParameter serves.
    MachineViewController::handleMessages(messages);
    for (const auto metadata : messages)
    {
        const MidiMessage message(metadata.getMessage());
        // Tested before the parameter branch, because all-notes-off is a controller message too
        // and would otherwise be looked up as a parameter. An extended message with the same
        // number is not all-notes-off and goes on to the later branches.
        if (message.isController() && message.getControllerNumber() == allNotesOffController &&
            !message.isExtendedController())
        {
            if (mKeyboard != nullptr)
                mKeyboard->allNotesOff();
        }
        else if (message.isNoteOn())
        {
            if (mKeyboard != nullptr)
                mKeyboard->handleNoteOn(message.getNoteNumber());
        }
        else if (message.isNoteOnOrOff())
        {
            // Note-ons were taken by the branch above, so what arrives here is a note-off.
            if (mKeyboard != nullptr)
                mKeyboard->handleNoteOff(message.getNoteNumber());
        }
        else if (message.isController() && isValidChannel(message.getChannel()))
        {
            // Number and channel together name the parameter, since the same controller number
            // means different parameters on different channels.
            const int parameter =
                vrtx::ParameterController::idOf(message.getControllerNumber(), message.getChannel());
            // An extended message carries values beyond 7 bits, so its value is read from its own
            // data and not from the controller byte.
            const int value = message.isExtendedController()
                                  ? static_cast<int>(message.getExtendedControllerData().value)
                                  : message.getControllerValue();
            dispatchParameter(parameter, value);
        }
    }
}

// Passes one echoed value to the receivers whose routes cover the parameter. The search goes on
// after a match, so a parameter covered by two routes reaches both, and one covered by none does
// nothing here.
void VorthelVSController::dispatchParameter(int parameter, int value)
{
    // A wave value no wave has lands on the next one up; wave 0 stays wave 0.
    if (isWaveParameter(parameter))
        value = WaveTable::snap(value);

    for (const auto& route : echoRoutes)
    {
        if (parameter < route.first || parameter > route.last)
            continue;
        for (const auto receiver : route.receivers)
        {
            // A new Receiver needs both a case here and a route in the table. Where the panel or
            // editor concerned is null, the value is dropped.
            switch (receiver)
            {
            case Receiver::wavePicker:
                // The picker is found by the parameter, so an echo for wave B moves only the
                // second oscillator's popover.
                if (auto* picker = getOscForSignal(parameter))
                    picker->selectWave(value);
                break;
            case Receiver::mainOsc:
                if (mMainPanel != nullptr)
                    mMainPanel->setOsc(parameter, value);
                break;
            case Receiver::vectorOsc:
                if (mVectorPanel != nullptr)
                    mVectorPanel->setOsc(parameter, value);
                break;
            case Receiver::envelopeEditorParams:
                if (mEnvelopeEditorViewController != nullptr)
                    mEnvelopeEditorViewController->setEnvelopeEditorParams(parameter, value);
                break;
            case Receiver::mainEnvelopeMiniViews:
                if (mMainPanel != nullptr)
                    mMainPanel->setEnvelopeMiniViews(parameter, value);
                break;
            case Receiver::vectorJoystick:
                if (mVectorPanel != nullptr)
                    mVectorPanel->setJoystick(parameter, value);
                break;
            case Receiver::mainJoystick:
                if (mMainPanel != nullptr)
                    mMainPanel->setJoystick(parameter, value);
                break;
            case Receiver::mainLFO:
                if (mMainPanel != nullptr)
                    mMainPanel->setLFO(parameter, value);
                break;
            case Receiver::mainEffects:
                if (mMainPanel != nullptr)
                    mMainPanel->setEffects(parameter, value);
                break;
            case Receiver::effectsEffects:
                if (mEffectsPanel != nullptr)
                    mEffectsPanel->setEffects(parameter, value);
                break;
            case Receiver::matrixLabelAmounts:
                if (mMatrixPanel != nullptr)
                    mMatrixPanel->setLabelAmounts(parameter, value);
                break;
            case Receiver::envelopeEditorMode:
                if (mEnvelopeEditorViewController != nullptr)
                    mEnvelopeEditorViewController->setMode(parameter, value);
                break;
            case Receiver::vectorMixerNodeParams:
                if (mVectorPanel != nullptr)
                    mVectorPanel->setMixerNodeParams(parameter, value);
                break;
            case Receiver::vectorMixerEnvTime:
                if (mVectorPanel != nullptr)
                    mVectorPanel->setMixerEnvTime(parameter, value);
                break;
            case Receiver::mainMixerEnv:
                if (mMainPanel != nullptr)
                    mMainPanel->setMixerEnv(parameter, value);
                break;
            case Receiver::vectorLoop:
                if (mVectorPanel != nullptr)
                    mVectorPanel->setLoop(parameter, value);
                break;
            case Receiver::mainFilter:
                if (mMainPanel != nullptr)
                    mMainPanel->setFilter(parameter, value);
                break;
            case Receiver::polyphonyOption:
                // A raw selector: a value outside the modes is not shown.
                if (value >= 0 && value < mVorthelVSPolyphonyOptions.size())
                    didSelectPolyphonyOption(value);
                break;
            case Receiver::matrixSelections:
                if (mMatrixPanel != nullptr)
                    mMatrixPanel->setMatrixSelections(parameter, value);
                break;
            case Receiver::mainPan:
                if (mMainPanel != nullptr)
                    mMainPanel->setPan(parameter, value);
                break;
            }
        }
    }
}

void VorthelVSController::flashMidiLED()
{
    // The lit state is kept apart from the status view, so isMidiLEDLit gives the right answer
    // without one.
    engine->midiLedLit = true;
    if (mMidiStatus != nullptr)
        mMidiStatus->setHighlighted(true);
    // A single run of the timer ends the flash 0.2 seconds later through flashMidiLEDOff.
    engine->midiLedOff.start(midiLedOnSeconds, false);
}

void VorthelVSController::flashMidiLEDOff()
{
    engine->midiLedLit = false;
    if (mMidiStatus != nullptr)
        mMidiStatus->setHighlighted(false);
}

bool VorthelVSController::isMidiLEDLit() const
{
    return engine->midiLedLit;
}

//==================================================================================================
// MIDI learn and the default map

MidiLearnTargetDelegate& VorthelVSController::learnDelegate()
{
    return midiLearnDelegate();
}

void VorthelVSController::midiLearnTargetDidReceiveMidi(MidiLearnTarget& binding, const MidiMessage& message,
                                                        const juce::String& sourceName)
{
    SynthesizerPanel::midiLearnTargetDidReceiveMidi(binding, message, sourceName);
    // The note is handled here only when rootPassesNote says the root does not pass it on, so that
    // one key press is not sent twice.
    if (binding.isNoteOnOrOff() && !rootPassesNote(message))
        noteMidiReceived(message);
}

std::vector<const void*> VorthelVSController::controlsForDefaultMap(int number) const
{
    // The addresses serve as identities only: channelForDefaultMap takes one back and looks it up
    // rather than following it.
    std::vector<const void*> controls;
    if (const auto* list = controlsForNumber(number))
        for (const auto& control : *list)
            if (control != nullptr)
                controls.push_back(control.getComponent());
    return controls;
}

int VorthelVSController::channelForDefaultMap(const void* control) const
{
    const auto* mapped = mappedControl(control);
    // 0 tells the caller that the address is not mapped; MIDI channels start at 1, so it cannot be
    // mistaken for one.
    return mapped != nullptr ? channelForControl(*mapped) : 0;
}

void VorthelVSController::beginMidiLearn()
{
    // Sub-pages may have mapped controls since the last time.
    refreshMidiLearnControls();
    dismissAllPopovers(false);
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): SynthesizerPanel only declares it
    MachineViewController::beginMidiLearn();
}

void VorthelVSController::endMidiLearn()
{
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): SynthesizerPanel only declares it
    MachineViewController::endMidiLearn();
}

void VorthelVSController::setMidiLearnDict(const MidiMap* stored)
{
    // A null map leaves the present bindings as they are instead of clearing them.
    if (stored != nullptr)
        MachineViewController::setMidiLearnDict(stored->toVar());
}

void VorthelVSController::setupMidiLearn()
{
    SynthesizerPanel::setupMidiLearn();
    // The keyboard learns notes rather than a controller, so it is added by a call of its own. Its
    // learn number is 0.
    if (mKeyboard != nullptr)
        addMidiLearnNoteControl(*mKeyboard);
}

// The keyboard has number 0, a mapped control its parameter id, and anything else -1. The 0 means
// the keyboard only together with a note type, which is why controlForMidiLearnNumber also asks
// for the type.
int VorthelVSController::midiLearnNumberForControl(const platform::ui::View& control) const
{
    if (&control == static_cast<const platform::ui::View*>(mKeyboard))
        return 0;
    const auto* mapped = mappedControl(static_cast<const void*>(&control));
    return mapped != nullptr
               ? vrtx::ParameterController::idOf(numberForControl(*mapped), channelForControl(*mapped))
               : -1;
}

platform::ui::View* VorthelVSController::controlForMidiLearnNumber(int number, int controlType) const
{
    // The type is looked at before the number, because among the note types there is only the
    // keyboard to find; numbers other than 0 give null there.
    if (controlType == noteLearnType || controlType == noteOffLearnType)
        return number == 0 ? mKeyboard : nullptr;
    if (controlType != controllerLearnType || number < 0)
        return nullptr;
    const int controller = vrtx::ParameterController::numberOf(number),
              channel = vrtx::ParameterController::channelOf(number);
    // Controls on different channels can share a controller number, so the list for the number is
    // searched for the one whose channel matches too.
    if (const auto* list = controlsForNumber(controller))
        for (const auto& control : *list)
            if (control != nullptr && channelForControl(*control) == channel)
                return control.getComponent();
    return nullptr;
}

int VorthelVSController::localControlNumOf(const MidiLearnTarget& binding) const
{
    // Tested first, because a null control would equal a null mKeyboard in the next test and be
    // reported as the keyboard.
    if (binding.control == nullptr)
        return -1;
    // The keyboard is converted to View before its address is compared. With several base classes
    // the address can differ from base to base, and a void pointer matches only when both sides
    // came from the same one.
    if (binding.control == static_cast<const void*>(static_cast<const platform::ui::View*>(mKeyboard)))
        return 0;
    const auto* control = mappedControl(binding.control);
    return control != nullptr ? midiLearnNumberForControl(*control) : -1;
}

//==================================================================================================
// Presets

void VorthelVSController::selectPresetBank(int bank, int subBank, int preset)
{
    // 7-bit messages for positions up to 127, the wide form beyond, always bank, sub-bank, preset.
    for (const auto& message : PresetCommand{ { bank, subBank, preset } }.messages())
        postToMachine(message);
    // Remembered until programDoneChanging finds no change pending; storedPreset and isSettling go
    // by it meanwhile. Without a processor nothing was sent, so there is nothing to wait for.
    if (audioProcessor() != nullptr)
        mAskedPreset = PresetPosition{ bank, subBank, preset };
}

VorthelVSController::PresetPosition VorthelVSController::storedPreset() const
{
    // While a selection is on its way the machine can still name the old preset, so the one asked
    // for comes first.
    return mAskedPreset ? *mAskedPreset : currentPreset();
}

bool VorthelVSController::isSettling() const
{
    auto* machine = synthMachine();
    // Settling lasts from the ask until the engine has handled the messages counted when the
    // preset landed. The end of the ask alone is not enough, since messages posted before it may
    // still be waiting in the engine.
    return machine != nullptr && (mAskedPreset || !machine->hasHandledMessagesUpTo(mLandingEchoesUpTo));
}

VorthelVSController::PresetPosition VorthelVSController::currentPreset() const
{
    auto* machine = synthMachine();
    if (machine == nullptr)
        return {};
    if (const auto positions = machine->getPresetPositions())
        return { positions->bank, positions->subBank, positions->preset };
    // An instrument that publishes no positions: the program number packs them a signed byte each.
    const int program = machine->getCurrentProgram();
    // Program 0x030201 gives bank 1, sub-bank 2 and preset 3. The bytes are signed, so 0xFF
    // becomes -1, for which nameAt gives an empty name.
    return { int(static_cast<std::int8_t>(program & 0xFF)),
             int(static_cast<std::int8_t>((program >> 8) & 0xFF)),
             int(static_cast<std::int8_t>((program >> 16) & 0xFF)) };
}

namespace
{
juce::String nameAt(const juce::StringArray& names, int index)
{
    // A negative or too large index gives an empty name, so callers can pass positions without
    // checking them against the lists first.
    return juce::isPositiveAndBelow(index, names.size()) ? names[index] : juce::String();
}
} // namespace

void VorthelVSController::showOverdrive(float drive, float outputGain)
{
    // The overdrive's settings never come back as echoes: a preset sets them on the machine through the
    // hooks, and the knobs show what it holds so that a touch goes on from there instead of from zero.
    const float shownDrive = juce::jlimit(0.0f, 1.0f, drive);
    // The knobs show 0 to 1 only: an output gain of 1.5 is shown as 1 while the machine keeps its
    // 1.5.
    const float shownGain = juce::jlimit(0.0f, 1.0f, outputGain);
    // The drive has a knob on the main panel and another on the effects panel, and both must show
    // the same value; the output gain has its knob on the effects panel alone.
    if (mMainPanel != nullptr)
        if (auto* knob = mMainPanel->overdriveDriveKnob())
            knob->setValueNoEvent(shownDrive);
    if (mEffectsPanel != nullptr)
    {
        if (auto* knob = mEffectsPanel->preGainKnob())
            knob->setValueNoEvent(shownDrive);
        if (auto* knob = mEffectsPanel->postGainKnob())
            knob->setValueNoEvent(shownGain);
    }
}

// Brings the panel in line with the preset that now plays: it ends the ask, then sets the factory
// flag, overdrive knobs, labels and browser highlight, and stores a factory preset as the choice
// for the next start.
void VorthelVSController::programDoneChanging()
{
    auto* machine = synthMachine();
    if (machine == nullptr)
    {
        // Without a machine no change can land any more, so the ask is dropped and storedPreset
        // stops giving it.
        mAskedPreset.reset();
        return;
    }
    // Another selection still on its way (a song's own preset behind the start preset) is what the ask
    // waits for.
    if (!machine->isPresetChangePending())
    {
        // Notes how many messages have been posted so far, which is the mark isSettling waits for.
        // It moves only when this panel asked for the preset, so the test must come before the ask
        // is reset.
        if (mAskedPreset)
            mLandingEchoesUpTo = machine->messagesPostedToEngine();
        mAskedPreset.reset();
    }
    const auto current = currentPreset();
    const auto bankNames = machine->getBankNames();
    const auto bankName = nameAt(bankNames, current.bank);
    // Any bank not named as the user's counts as factory, and that includes a bank file imported
    // under a name of its own.
    const bool factory = bankName != userBankName;
    setIsPresetFactory(factory);
    if (factory && mMatrixPanel != nullptr)
        mMatrixPanel->turnOffAccelerometerNodes();
    showOverdrive(machine->getDistortionDrive(), machine->getDistortionOutputGain());

    setPresetLabels();
    if (mPresetBrowser != nullptr)
        mPresetBrowser->highlightPresetFile(current.bank, current.subBank, current.preset);

    // Only factory presets are the start preset: the user's own may be gone by the next start.
    if (!factory)
        return;
    // A refused write loses only the choice for the next start: said once, however many steps follow.
    const auto keep = [this](const juce::Result& written)
    { defaults.tellIfRefused(written, lastPresetWhat); };
    // Positions and names are both stored: rememberedPreset goes by the names and falls back to
    // the positions when one is no longer found.
    keep(defaults.setInteger(bankKey, current.bank));
    keep(defaults.setInteger(subBankKey, current.subBank));
    keep(defaults.setInteger(presetKey, current.preset));
    keep(defaults.setString(bankNameKey, bankName));
    keep(defaults.setString(subBankNameKey, nameAt(machine->getSubBankNames(current.bank), current.subBank)));
    keep(defaults.setString(presetNameKey,
                            nameAt(machine->getPresetNames(current.bank, current.subBank), current.preset)));
}

void VorthelVSController::loadPresetPressed()
{
    // Waiting bank files are imported before the browser opens, so that it opens on a store that
    // already holds them.
    importCustomPresets();
    auto* popover = presetBrowserPopover();
    if (popover == nullptr || mPresetLoadButton == nullptr)
        return;
    // A second press of the button closes the open browser and does nothing more.
    if (popover->isVisible())
    {
        popover->dismiss(false);
        return;
    }
    dismissAllPopovers(false);
    if (auto* parent = mPresetLoadButton->superview())
        popover->presentFromRect(mPresetLoadButton->frame(), *parent, platform::ui::ArrowDirection::up, true);
    // A failed import's alert stays in front of the browser, so it is read first.
    if (auto* alert = presetAlert())
        if (auto* host = alert->superview())
            host->bringSubviewToFront(*alert);
}

PresetPositions VorthelVSController::currentProgramPositions() const
{
    const auto current = currentPreset();
    PresetPositions positions;
    positions.bank = current.bank;
    positions.subBank = current.subBank;
    positions.preset = current.preset;
    return positions;
}

void VorthelVSController::savePresetPressed(platform::ui::Button& sender)
{
    auto* machine = synthMachine();
    if (machine == nullptr)
        return;
    // The saver and its popover are made on the first press and kept. The saver comes first
    // because the popover is built around it, and its view is asked for early because the view's
    // frame gives the popover its size.
    if (mPresetSaver == nullptr)
    {
        mPresetSaver = std::make_unique<VorthelVSPresetSaver>(*this, *machine);
        auto& saverView = mPresetSaver->view();
        mPresetSaver->setDelegate(this);
        mPresetSaverPopover = std::make_unique<platform::ui::Popover>(*mPresetSaver);
        auto& popover = *mPresetSaverPopover;
        popover.setPopoverContentSize({ saverView.frame().getWidth(), saverView.frame().getHeight() });
        popover.setBackgroundFactory([] { return std::make_unique<VorthelVSPopoverBackgroundView>(); });
        mPresetSaver->setPopover(mPresetSaverPopover.get());
    }
    mPresetSaver->setEntryView(&view());
    dismissAllPopovers(false);

    // The names are filled in at each press, since another preset may have been chosen since the
    // saver was made.
    const auto current = currentPreset();
    mPresetSaver->setSubBankName(nameAt(machine->getSubBankNames(current.bank), current.subBank));
    mPresetSaver->setInstrumentName(
        nameAt(machine->getPresetNames(current.bank, current.subBank), current.preset));
    if (isPresetFactory())
    {
        // A factory preset is never overwritten: straight to a new name.
        mPresetSaver->showKeyboard();
        return;
    }
    if (auto* parent = sender.superview())
        mPresetSaverPopover->presentFromRect(sender.frame(), *parent, platform::ui::ArrowDirection::up,
                                             false);
}

void VorthelVSController::presetSaverDidSavePreset(VorthelVSPresetSaver& saver,
                                                   const juce::String& presetName,
                                                   const juce::String& subBankName)
{
    auto* machine = synthMachine();
    if (machine == nullptr)
        return;
    // A failed save ends here, before anything is exported and with the popover left as it is. A
    // failed export below does not undo the save: the popover still closes and the alert says that
    // only the file is lacking.
    if (const auto saved = machine->saveUserPreset(subBankName, presetName); saved.failed())
    {
        showPresetAlert("Not saved", "The preset \"" + presetName + "\" could not be saved (" +
                                         saved.getErrorMessage() + ").");
        return;
    }
    // The save made the user's bank the current one: its file keeps the user's presets outside the store.
    const auto folder = bankTransferFolder();
    // A folder that cannot be made fails the export below, which is said.
    (void)folder.createDirectory();
    const auto exported = machine->exportBankFile(folder.getChildFile(userBankFileName).getFullPathName());
    if (auto* popover = saver.popover(); popover != nullptr && popover->isVisible())
        popover->dismiss(true);
    if (exported.failed())
        showPresetAlert("Saved, not exported", "The preset was saved, but the file " +
                                                   juce::String(userBankFileName) +
                                                   " in the documents folder could not be written (" +
                                                   exported.getErrorMessage() + ").");
}

void VorthelVSController::dismissPresetSaver(VorthelVSPresetSaver& saver)
{
    if (auto* popover = saver.popover(); popover != nullptr && popover->isVisible())
        popover->dismiss(true);
}

void VorthelVSController::presetSaverDidCancel(VorthelVSPresetSaver&)
{
}

vrtx::vrtxPresetManager* VorthelVSController::presetStore() const
{
    auto* machine = synthMachine();
    auto* instrument = machine != nullptr ? dynamic_cast<vrtx::VorthelV*>(machine->getSynth()) : nullptr;
    // Null without a machine, with a synth of another type, or when the instrument has no preset
    // manager; callers then leave the presets alone.
    return instrument != nullptr ? vrtx::vrtxPresetManager::of(*instrument) : nullptr;
}

void VorthelVSController::deletePresetBank(int bank, int subBank, int preset)
{
    auto* machine = synthMachine();
    auto* store = presetStore();
    if (machine == nullptr || store == nullptr)
        return;
    // The name is read before the delete, because afterwards the same index stands for another
    // preset or for none.
    const auto presetName = nameAt(machine->getPresetNames(bank, subBank), preset);
    if (const int result = store->deletePreset(bank, subBank, preset); result != 0)
    {
        showPresetAlert("Not deleted", "The preset \"" + presetName + "\" could not be deleted (error " +
                                           juce::String(result) + "). Your presets were left as they were.");
        return;
    }
    // Empty sub-banks and banks are not kept; one that will not go only shows empty.
    int result = 0;
    // Works from the inside out: the sub-bank goes once it has no presets, and the bank once it
    // has no sub-banks. If the sub-bank cannot be removed, result is no longer 0 and the bank is
    // left too.
    if (machine->getPresetNames(bank, subBank).isEmpty())
        result = store->deleteSubBank(bank, subBank);
    if (result == 0 && machine->getSubBankNames(bank).isEmpty())
        result = store->deleteBank(bank);
    if (result != 0)
        showPresetAlert("Deleted, not tidied", "The preset \"" + presetName +
                                                   "\" was deleted, but its empty category could not be "
                                                   "removed (error " +
                                                   juce::String(result) + ").");
}

juce::File VorthelVSController::bankTransferFolder()
{
    return juce::File(platform::StoragePaths::documentsFolder());
}

void VorthelVSController::importCustomPresets()
{
    auto* store = presetStore();
    auto* exchange = store != nullptr ? store->getBankExchange() : nullptr;
    if (exchange == nullptr)
        return;
    // Sub-folders are searched as well. Sorting makes the import order depend on the file names
    // and not on the order the file system happens to list them in.
    auto files = bankTransferFolder().findChildFiles(juce::File::findFiles, true, bankFileWildcard);
    files.sort();
    std::vector<std::string> waiting;
    for (const auto& file : files)
        if (file.getFileName() != userBankFileName)
            waiting.push_back(file.getFullPathName().toStdString());

    juce::StringArray notImported, notRemoved, added, factoryMissing;
    for (const auto& outcome : exchange->importWaitingFiles(waiting))
    {
        // One file counts as not imported or as not removed, not both. An import into a bank other
        // than the user's is listed as added too, even when its file could not be removed.
        const auto name = juce::File(outcome.path).getFileName();
        if (outcome.result != 0)
            notImported.add(name);
        else if (!outcome.removed)
            notRemoved.add(name);
        if (outcome.result == 0 && outcome.bank != vrtx::vrtxBankExchange::userBankName)
            added.add(name + " as \"" + juce::String(outcome.bank) + "\"");
    }
    for (const auto& path : store->takeAutoloadFailures())
        factoryMissing.add(juce::File(path).getFileName());

    // All findings go into one message, because the panel holds a single alert and a second one
    // would replace the first before it was read.
    juce::String message;
    const auto line = [&message](const juce::String& text)
    { message << (message.isEmpty() ? "" : "\n") << text; };
    if (!added.isEmpty())
        line("Several bank files were waiting, so each was added as a bank of its own: " +
             added.joinIntoString(", ") + ". MyPresets was left as it was.");
    if (!notImported.isEmpty())
        line("The bank file " + notImported.joinIntoString(", ") +
             " could not be imported: it is damaged or not a bank file, or the disk is full. Your presets "
             "were left as they were, and the file stays in the documents folder.");
    if (!notRemoved.isEmpty())
        line("The bank file " + notRemoved.joinIntoString(", ") +
             " was imported but could not be removed: remove it, or it is imported again.");
    if (!factoryMissing.isEmpty())
        line("The factory bank file " + factoryMissing.joinIntoString(", ") +
             " could not be imported: its presets are missing until it can be.");
    // The title "Banks added" is used only when all three lists of problems are empty; one failure
    // among several good imports is enough for "Import failed".
    if (message.isNotEmpty())
        showPresetAlert(notImported.isEmpty() && notRemoved.isEmpty() && factoryMissing.isEmpty()
                            ? "Banks added"
                            : "Import failed",
                        message);
}

void VorthelVSController::showPresetAlert(const juce::String& title, const juce::String& message)
{
    mPresetAlert = std::make_unique<platform::ui::AlertView>(title, message, juce::StringArray{ "OK" });
    mPresetAlert->show(view());
}

platform::ui::AlertView* VorthelVSController::presetAlert() const
{
    // An alert the user has closed is still held by the panel, but it is reported as null here.
    return mPresetAlert != nullptr && mPresetAlert->isOpen() ? mPresetAlert.get() : nullptr;
}

void VorthelVSController::refreshBanksPatches()
{
    if (mPresetBrowser == nullptr)
        return;
    mPresetBrowser->highlightPresetFile(1, 0, 0);
    mPresetBrowser->refresh();
}

void VorthelVSController::setPresetLabels()
{
    // Without a machine there are no names to read, and the labels keep their last text.
    auto* machine = synthMachine();
    if (machine == nullptr)
        return;
    const auto current = currentPreset();
    const auto bankName = nameAt(machine->getBankNames(), current.bank);
    const auto subBankName = nameAt(machine->getSubBankNames(current.bank), current.subBank);
    if (mSubbankLabel != nullptr)
        mSubbankLabel->setText(bankName + ", " + subBankName);
    if (mPresetLabel != nullptr)
        mPresetLabel->setText(nameAt(machine->getPresetNames(current.bank, current.subBank), current.preset));
}

// Steps back through presets, then sub-banks, then banks, and from the very first preset on to the
// last one of the last bank. From bank 2, sub-bank 0, preset 0 it goes to the last sub-bank of
// bank 1, and if that holds 12 presets, to preset 11.
void VorthelVSController::prevPresetPressed()
{
    auto* machine = synthMachine();
    if (machine == nullptr)
        return;
    auto [b, s, p] = currentPreset();
    if (p > 0)
        --p;
    else if (s > 0)
    {
        --s;
        // The limit keeps the position at 0 for an empty sub-bank, where size minus one would ask
        // for preset -1.
        p = std::max(0, machine->getPresetNames(b, s).size() - 1);
    }
    else
    {
        const int banks = machine->getBankNames().size();
        // The bank is settled first, because the sub-bank count depends on it and the preset count
        // on both.
        b = b <= 0 ? std::max(0, banks - 1) : b - 1;
        s = std::max(0, machine->getSubBankNames(b).size() - 1);
        p = std::max(0, machine->getPresetNames(b, s).size() - 1);
    }
    selectPresetBank(b, s, p);
}

void VorthelVSController::nextPresetPressed()
{
    auto* machine = synthMachine();
    if (machine == nullptr)
        return;
    auto [b, s, p] = currentPreset();
    // With 8 presets, preset 7 fails the test 7 + 1 < 8 and the step moves on to preset 0 of the
    // next sub-bank. After the last sub-bank the next bank follows, and after the last bank comes
    // bank 0.
    if (p + 1 < machine->getPresetNames(b, s).size())
        ++p;
    else if (s + 1 < machine->getSubBankNames(b).size())
    {
        ++s;
        p = 0;
    }
    else
    {
        b = b + 1 < machine->getBankNames().size() ? b + 1 : 0;
        s = 0;
        p = 0;
    }
    selectPresetBank(b, s, p);
}

//==================================================================================================
// Persistence

juce::var VorthelVSController::getDict() const
{
    auto session = MachineViewController::getDict();
    auto* dict = session.getDynamicObject();
    // A session stored while a selection is still on its way must name the preset asked for, not
    // the one the machine is leaving.
    const auto current = storedPreset();
    dict->setProperty("key", mCurrentKey);
    dict->setProperty("scale", mCurrentScale);
    dict->setProperty("bankIndex", current.bank);
    dict->setProperty("subbankIndex", current.subBank);
    dict->setProperty("presetIndex", current.preset);
    return session;
}

void VorthelVSController::setDict(const juce::var& dict)
{
    // A missing position counts 0; one that is no number, not finite or out of reach keeps the preset that
    // plays, and a key or scale like it keeps its option.
    const auto stored = [&dict](const char* key, double missing) -> std::optional<int>
    {
        if (!dict.hasProperty(key))
            return static_cast<int>(missing);
        // The range starts at 0, so a negative number is unusable just like one above
        // largestStoredOption.
        const auto number = MachineStateDictionaries::storedNumber(dict[key], 0.0, largestStoredOption);
        if (!number.isUsable())
            return std::nullopt;
        return static_cast<int>(number.value);
    };
    const auto bank = stored("bankIndex", 0), subBank = stored("subbankIndex", 0),
               preset = stored("presetIndex", 0);
    // All three positions must be usable, since a stored bank joined to a replaced preset number
    // would select something that was never stored.
    if (bank && subBank && preset)
        selectPresetBank(*bank, *subBank, *preset);
    // Both entries must be there, but each is then judged alone: an unusable scale does not hold
    // back a good key.
    if (dict.hasProperty("key") && dict.hasProperty("scale"))
    {
        if (const auto key = stored("key", 0))
            didSelectKeyOption(*key);
        if (const auto scale = stored("scale", 0))
            didSelectScaleOption(*scale);
    }
    MachineViewController::setDict(dict);
}

VorthelVSController::PresetPosition VorthelVSController::rememberedPreset() const
{
    const PresetPosition stored{ int(defaults.integerForKey(bankKey)),
                                 int(defaults.integerForKey(subBankKey)),
                                 int(defaults.integerForKey(presetKey)) };
    auto* machine = synthMachine();
    if (machine == nullptr || !defaults.hasKey(bankNameKey) || !defaults.hasKey(subBankNameKey) ||
        !defaults.hasKey(presetNameKey))
        return stored;

    // The names find the preset again after a bank sorted in before it; the positions are the fallback.
    const int bank = machine->getBankNames().indexOf(defaults.stringForKey(bankNameKey));
    // The search goes level by level, because the sub-bank names depend on the bank found and the
    // preset names on both. The first name not found returns the stored positions whole, never a
    // mix of found and stored ones.
    if (bank < 0)
        return stored;
    const int subBank = machine->getSubBankNames(bank).indexOf(defaults.stringForKey(subBankNameKey));
    if (subBank < 0)
        return stored;
    const int preset = machine->getPresetNames(bank, subBank).indexOf(defaults.stringForKey(presetNameKey));
    if (preset < 0)
        return stored;
    return { bank, subBank, preset };
}

void VorthelVSController::doInitialize()
{
    // This one key stands for the whole set, because both places that write the positions write
    // the bank and sub-bank before it.
    if (!defaults.hasKey(presetKey))
    {
        const auto keep = [this](const juce::Result& written)
        { defaults.tellIfRefused(written, firstRunPresetWhat); };
        keep(defaults.setInteger(bankKey, firstRunBank));
        keep(defaults.setInteger(subBankKey, firstRunSubBank));
        keep(defaults.setInteger(presetKey, firstRunPreset));
    }
    // No names are written on a first run, so rememberedPreset goes by the positions until a
    // factory preset has landed and programDoneChanging has stored its names.
    const auto start = rememberedPreset();
    selectPresetBank(start.bank, start.subBank, start.preset);
}

} // namespace orvane
