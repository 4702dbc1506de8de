#pragma once

#include "engine/MidiBytes.h"
#include "engine/MidiMessage.h"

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

    /** A row of the controller rules: controllers first..last on a channel. */
    struct ControllerRule
    {
        int channel;
        int firstNumber;
        int lastNumber;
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

    static constexpr int parametersPerChannel = 128;
    static constexpr int bankSelectController = 0;
    static constexpr int subBankSelectController = 32;
    static constexpr int firstMatrixAmount = 64;
    static constexpr int lastMatrixAmount = 71;
    static constexpr int firstSelectorParameter = 198;
    static constexpr int lastSelectorParameter = 205;
    /** Channel 2 controllers of the preset selection: plain 82 and 83 carry a bank and a sub-bank position up
        to 127 (a program change the preset), extended 82, 83 and 84 a bank, sub-bank or preset position of
        any size. */
    static constexpr int bankPositionController = 82;
    static constexpr int subBankPositionController = 83;
    static constexpr int presetPositionController = 84;
    static constexpr int largestSevenBitPosition = 127;
    static constexpr int steppedValueSteps = 48;
    static constexpr double steppedValueScale = 2.645833333333333;

    /** Plain controllers whose rule differs from setScaled; first match wins, the rest are setScaled. */
    static constexpr std::array<ControllerRule, 11> controllerRules{ {
        { 2, 38, 41, Action::setUnscaled },
        { 2, 58, 64, Action::setUnscaled },
        { 2, bankPositionController, bankPositionController, Action::bankSelect },
        { 2, subBankPositionController, subBankPositionController, Action::subBankSelect },
        { 1, 5, 5, Action::setStepped },
        { 1, 8, 8, Action::setStepped },
        { 1, 11, 11, Action::setStepped },
        { 1, 14, 14, Action::setStepped },
        { 2, 66, 66, Action::overdriveDrive },
        { 2, 67, 67, Action::overdriveGain },
        { 2, 85, 85, Action::matrixAmounts },
    } };

    /** Parameters that travel back as controllers; every other parameter is not sent back. */
    static constexpr std::array<AutomationRow, 24> automationRows{ {
        { 5, 6, Encoding::scaledChannel1 },       { 7, 7, Encoding::steppedChannel1 },
        { 8, 9, Encoding::scaledChannel1 },       { 10, 10, Encoding::steppedChannel1 },
        { 11, 12, Encoding::scaledChannel1 },     { 13, 13, Encoding::steppedChannel1 },
        { 14, 15, Encoding::scaledChannel1 },     { 16, 16, Encoding::steppedChannel1 },
        { 22, 23, Encoding::scaledChannel1 },     { 32, 50, Encoding::scaledChannel1 },
        { 52, 53, Encoding::scaledChannel1 },     { 57, 59, Encoding::scaledChannel1 },
        { 63, 71, Encoding::scaledChannel1 },     { 96, 104, Encoding::scaledChannel1 },
        { 106, 106, Encoding::scaledChannel1 },   { 120, 121, Encoding::scaledChannel1 },
        { 130, 137, Encoding::scaledChannel2 },   { 139, 141, Encoding::scaledChannel2 },
        { 143, 152, Encoding::scaledChannel2 },   { 166, 169, Encoding::unscaledChannel2 },
        { 170, 183, Encoding::scaledChannel2 },   { 185, 185, Encoding::scaledChannel2 },
        { 186, 192, Encoding::unscaledChannel2 }, { 194, 195, Encoding::scaledChannel2 },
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

    /** The three messages a panel posts to select a preset, in the order they must travel: bank, sub-bank,
        preset. Positions 0-127 take the 7-bit form (controllers 82 and 83 on channel 2, a program change on
        channel 1); larger ones an extended controller 82, 83 or 84 on channel 2 with the whole position.
        Negative positions are sent as 0. No time stamps. */
    static std::array<MidiMessage, 3> presetSelectionMessages(int bank, int subBank, int preset);

    /** A controller's bytes, long enough for an extended one. */
    struct ControllerBytes
    {
        std::uint8_t data[MidiMessage::extendedControllerSize] = {};
        int size = 0;
    };

    /** The bytes of the controller that sets this parameter to this value; false for parameters that are
        not sent back. Takes nothing from the heap, so the audio thread may call it. */
    static bool controllerBytesForParameter(int parameterIndex, float value, ControllerBytes& result) noexcept;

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
