#pragma once

#include "engine/MidiBytes.h"
#include "engine/MidiMessage.h"
#include "protocol/ParameterIds.h"

#include <array>
#include <cstdint>
#include <optional>

namespace orvane
{

/** The two directions between the instrument's parameters and the MIDI controllers the panels speak.

    Forward: a controller in the block MIDI (channel c, number n) addresses parameter (c - 1) x 128 + n;
    a few controllers carry raw integer values, select banks and presets, or drive the host's overdrive
    instead.
    Backward: a parameter change the plug-in reports becomes the controller that would have set it, so
    panels, recording and the initial controls all see it like a controller from the interface.

    Pure functions of their arguments; any thread may call them. */
class PluginAutomation
{
    using P = vrtx::ParameterId;

public:
    /** What a controller does to the hosted plug-in. */
    enum class Action
    {
        setScaled,      ///< setParameter(parameter, value / 127)
        setUnscaled,    ///< setParameter(parameter, value): integer parameters
        setStepped,     ///< setParameter(parameter, w / 127), w = value + 1 on multiples of 4
        setSelector,    ///< extended controller: setParameter(parameter, its 32-bit value)
        bankSelect,     ///< controller 0 on channel 1 to the plug-in
        subBankSelect,  ///< controller 32 on channel 1 to the plug-in
        overdriveDrive, ///< drive of both overdrive stages
        overdriveGain,  ///< output gain of both stages
        matrixAmounts,  ///< parameters firstMatrixAmount .. lastMatrixAmount, value / 127
        bankPosition,   ///< extended controller: a bank position of any size, as a PresetPositionEvent
        subBankPosition,
        presetPosition,
        ignore ///< nothing reaches the plug-in
    };

    /** A decoded controller: what to do, to which parameter, with the raw value. */
    struct ControllerChange
    {
        Action action = Action::ignore;
        int parameter = 0;
        float value = 0.0f;
        /** An extended controller's 32 bits as they came (positions stay exact beyond a float's 24 bits). */
        std::uint32_t extendedValue = 0;
    };

    /** A row of the controller rules: the controllers of parameters first..last (one channel's worth). */
    struct ControllerRule
    {
        int firstParameter;
        int lastParameter;
        Action action;
    };

    /** How a parameter travels back as a controller. */
    enum class Encoding
    {
        none,             ///< not sent back
        scaledChannel1,   ///< controller = index on channel 1, trunc(x x 127)
        steppedChannel1,  ///< controller = index on channel 1, middle of one of 49 steps
        scaledChannel2,   ///< controller = index - 128 on channel 2, trunc(x x 127)
        unscaledChannel2, ///< controller = index - 128 on channel 2, trunc(x)
        extendedChannel2  ///< extended controller index - 128 on channel 2, trunc(x) as 32 bits
    };

    /** A row of the automation table: parameters first..last. */
    struct AutomationRow
    {
        int firstParameter;
        int lastParameter;
        Encoding encoding;
    };

    static constexpr int parametersPerChannel = vrtx::ParameterController::kPerChannel;
    static constexpr int bankSelectController = vrtx::MidiController::kBankSelect;
    static constexpr int subBankSelectController = vrtx::MidiController::kBankSelectLsb;
    static constexpr int firstMatrixAmount = vrtx::ParameterId::kPanVoice1;
    static constexpr int lastMatrixAmount = vrtx::ParameterId::kPanVoice8;
    static constexpr int firstSelectorParameter = vrtx::ParameterId::kMatrixSelector1;
    static constexpr int lastSelectorParameter = vrtx::ParameterId::kMatrixSelector8;
    static constexpr int steppedValueSteps = 48;
    static constexpr double steppedValueScale = 2.645833333333333;

    /** Plain controllers whose rule differs from setScaled; first match wins, the rest are setScaled. */
    static constexpr std::array<ControllerRule, 11> controllerRules{ {
        { P::kEnvelope1LoopType, P::kEnvelope2Repeat, Action::setUnscaled },
        { P::kMixerEnvelopeLoop, P::kVoiceCount, Action::setUnscaled },
        { P::kBank, P::kBank, Action::bankSelect },
        { P::kSubBank, P::kSubBank, Action::subBankSelect },
        { P::kWaveANumber, P::kWaveANumber, Action::setStepped },
        { P::kWaveBNumber, P::kWaveBNumber, Action::setStepped },
        { P::kWaveCNumber, P::kWaveCNumber, Action::setStepped },
        { P::kWaveDNumber, P::kWaveDNumber, Action::setStepped },
        { P::kDrive, P::kDrive, Action::overdriveDrive },
        { P::kDriveOutput, P::kDriveOutput, Action::overdriveGain },
        { P::kAllPans, P::kAllPans, Action::matrixAmounts },
    } };

    /** Parameters that travel back as controllers; every other parameter is not sent back. */
    static constexpr std::array<AutomationRow, 24> automationRows{ {
        { P::kWaveANumber, P::kWaveAFine, Encoding::scaledChannel1 },
        { P::kWaveACoarse, P::kWaveACoarse, Encoding::steppedChannel1 },
        { P::kWaveBNumber, P::kWaveBFine, Encoding::scaledChannel1 },
        { P::kWaveBCoarse, P::kWaveBCoarse, Encoding::steppedChannel1 },
        { P::kWaveCNumber, P::kWaveCFine, Encoding::scaledChannel1 },
        { P::kWaveCCoarse, P::kWaveCCoarse, Encoding::steppedChannel1 },
        { P::kWaveDNumber, P::kWaveDFine, Encoding::scaledChannel1 },
        { P::kWaveDCoarse, P::kWaveDCoarse, Encoding::steppedChannel1 },
        { P::kVsCutoff, P::kVsResonance, Encoding::scaledChannel1 },
        { P::kEnvelope1Level0, P::kEnvelope2Time4Alternate, Encoding::scaledChannel1 },
        { P::kLfo1Rate, P::kLfo2Rate, Encoding::scaledChannel1 },
        { P::kMixerPadX, P::kFilterEnvelopeLevel, Encoding::scaledChannel1 },
        { P::kVsVcaLevel, P::kPanVoice8, Encoding::scaledChannel1 },
        { P::kChorusRate, P::kModWheel, Encoding::scaledChannel1 },
        { P::kVolume, P::kVolume, Encoding::scaledChannel1 },
        { P::kLfo1Sync, P::kLfo2Sync, Encoding::scaledChannel1 },
        { P::kChorusOn, P::kHold, Encoding::scaledChannel2 },
        { P::kGlideMode, P::kUnison, Encoding::scaledChannel2 },
        { P::kCoarsePitchBend, P::kMatrixAmount8, Encoding::scaledChannel2 },
        { P::kEnvelope1LoopType, P::kEnvelope2Repeat, Encoding::unscaledChannel2 },
        { P::kMixerEnvelopeX0, P::kMixerEnvelopeTime4, Encoding::scaledChannel2 },
        { P::kMixerEnvelopeOn, P::kMixerEnvelopeOn, Encoding::scaledChannel2 },
        { P::kMixerEnvelopeLoop, P::kVoiceCount, Encoding::unscaledChannel2 },
        { P::kDrive, P::kDriveOutput, Encoding::scaledChannel2 },
    } };

    /** The extended row is kept apart: it is the only one that is not a plain controller. */
    static constexpr AutomationRow extendedRow{ firstSelectorParameter, lastSelectorParameter,
                                                Encoding::extendedChannel2 };

    /** True for what goes to the plug-in as a MIDI event: notes, aftertouch, program change, channel
        pressure, pitch wheel, and controllers 1 and 123-127 of any channel. */
    static bool isPluginEvent(const MidiBytes& message);
    static bool isPluginEvent(const MidiMessage& message) { return isPluginEvent(MidiBytes(message)); }

    /** What a controller (plain or extended) does; ignore for anything else. */
    static ControllerChange changeForController(const MidiBytes& message);
    static ControllerChange changeForController(const MidiMessage& message)
    {
        return changeForController(MidiBytes(message));
    }

    static Encoding encodingFor(int parameterIndex);

    /** A controller's bytes, long enough for an extended one. */
    struct ControllerBytes
    {
        std::uint8_t data[MidiMessage::extendedControllerSize] = {};
        int size = 0;
    };

    /** The bytes of the controller that sets this parameter to this value; false for parameters that are
        not sent back. Takes nothing from the heap, so the audio thread may call it. */
    static bool controllerBytesForParameter(int parameterIndex, float value,
                                            ControllerBytes& result) noexcept;

    /** The same as a message without a time stamp; nothing for parameters that are not sent back. */
    static std::optional<MidiMessage> controllerForParameter(int parameterIndex, float value);

    /** value / 127 in double, rounded to float. */
    static float scaledValue(int controllerValue);

    /** The stepped rule: (value + 1) / 127 when value is a multiple of 4, else value / 127. */
    static float steppedValue(int controllerValue);

    /** The controller value of a scaled parameter: x x 127 truncated, in float so that v / 127 comes back
        as v for every controller value. */
    static int controllerValue(float parameterValue);

    /** The value of the 49-step parameters: rounded to its step and sent as the middle of the step. */
    static int steppedControllerValue(float parameterValue);

    PluginAutomation() = delete;
};

} // namespace orvane
