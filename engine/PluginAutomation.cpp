/*
 * Translates between MIDI controllers and plugin parameter numbers in both directions, and tells
 * which messages count as plugin events. A parameter number is (channel - 1) *
 * parametersPerChannel + controller number, so the channel can be recovered from the range a
 * parameter lies in. Incoming controllers go through changeForController, which picks an action
 * from ranges; outgoing values go through encodingFor, which picks how controllerBytesForParameter
 * writes them. The functions keep no state between calls.
 */
#include "engine/PluginAutomation.h"

#include "engine/PresetCommand.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvane
{

namespace
{
constexpr int modulationWheel = vrtx::MidiController::kModWheel;
constexpr int firstModeController = vrtx::MidiController::kAllNotesOff;
constexpr int lastModeController = vrtx::MidiController::kPolyModeOn;
constexpr int stepGranularity = 4;
constexpr int maxControllerValue = 127;
} // namespace

bool PluginAutomation::isPluginEvent(const MidiBytes& message)
{
    if (message.numBytes() < 1)
        return false;

    switch (message.statusKind())
    {
    case 0x80: // note-off
    case 0x90: // note-on
    case 0xA0: // polyphonic aftertouch
    case 0xC0: // program change
    case 0xD0: // channel pressure
    case 0xE0: // pitch wheel
        return true;
    case 0xB0:
    {
        // A controller message cut off after its status byte gets -1, which matches no controller
        // number.
        const int number = message.numBytes() > 1 ? message.byteAt(1) : -1;
        return number == modulationWheel || (number >= firstModeController && number <= lastModeController);
    }
    default:
        return false;
    }
}

// An extended controller is tried as a preset command first, then as a selector; if neither fits,
// the action and parameter keep their defaults while extendedValue is still filled.
PluginAutomation::ControllerChange PluginAutomation::changeForController(const MidiBytes& message)
{
    ControllerChange change;

    if (message.isExtendedController())
    {
        const auto data = message.getExtendedControllerData();
        const int parameter = (int(data.channel) - 1) * parametersPerChannel + int(data.controllerNumber);
        change.extendedValue = data.value;
        PresetCommand::Part part;
        if (PresetCommand::decode(message, part))
        {
            using Which = PresetPositionEvent::Which;
            change.action = part.which == Which::bank      ? Action::bankPosition
                            : part.which == Which::subBank ? Action::subBankPosition
                                                           : Action::presetPosition;
            change.parameter = parameter;
            change.value = static_cast<float>(data.value);
            return change;
        }
        if (parameter >= firstSelectorParameter && parameter <= lastSelectorParameter)
        {
            change.action = Action::setSelector;
            change.parameter = parameter;
            // Read as signed before it becomes a float: 0xFFFFFFFF arrives as -1. The
            // extendedChannel2 encoding writes negative values the same way.
            change.value = static_cast<float>(static_cast<std::int32_t>(data.value));
        }
        return change;
    }

    if (!message.isPlainController())
        return change;

    const int channel = message.getChannel();
    const int number = message.getControllerNumber();
    const int value = message.getControllerValue();
    change.parameter = (channel - 1) * parametersPerChannel + number;
    change.value = static_cast<float>(value);
    // The default for a plain controller that no rule covers. Where rules overlap, the earlier one
    // in the table wins.
    change.action = Action::setScaled;

    for (const auto& rule : controllerRules)
    {
        if (change.parameter >= rule.firstParameter && change.parameter <= rule.lastParameter)
        {
            change.action = rule.action;
            break;
        }
    }
    return change;
}

PluginAutomation::Encoding PluginAutomation::encodingFor(int parameterIndex)
{
    // Tested before the table, so the extended row wins where a parameter lies in both.
    if (parameterIndex >= extendedRow.firstParameter && parameterIndex <= extendedRow.lastParameter)
        return extendedRow.encoding;

    for (const auto& row : automationRows)
        if (parameterIndex >= row.firstParameter && parameterIndex <= row.lastParameter)
            return row.encoding;

    return Encoding::none;
}

// Leaves result untouched and returns false for a parameter without an encoding. It writes into
// the caller's buffer, whereas controllerForParameter builds a MidiMessage, which needs heap
// memory for an extended controller.
bool PluginAutomation::controllerBytesForParameter(int parameterIndex, float value,
                                                   ControllerBytes& result) noexcept
{
    const auto plain = [&result](int channel, int number, int controllerValue)
    {
        // Channels count from 1 but are stored from 0, so channel 2 gives status 0xB1. The 0x7F
        // masks below keep the top bit of the data bytes clear, as MIDI requires.
        result.data[0] = static_cast<std::uint8_t>(0xB0 | ((channel - 1) & 0x0F));
        result.data[1] = static_cast<std::uint8_t>(number & 0x7F);
        result.data[2] = static_cast<std::uint8_t>(controllerValue & 0x7F);
        result.size = 3;
        return true;
    };

    switch (encodingFor(parameterIndex))
    {
    case Encoding::scaledChannel1:
        return plain(1, parameterIndex, controllerValue(value));
    case Encoding::steppedChannel1:
        return plain(1, parameterIndex, steppedControllerValue(value));
    case Encoding::scaledChannel2:
        return plain(2, parameterIndex - parametersPerChannel, controllerValue(value));
    case Encoding::unscaledChannel2:
        return plain(2, parameterIndex - parametersPerChannel, static_cast<int>(value));
    case Encoding::extendedChannel2:
    {
        // The four bytes go out lowest first: -2 becomes 0xFFFFFFFE and is written as FE FF FF FF.
        const auto bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
        MidiBytes::writeExtendedController(
            result.data, 2, parameterIndex - parametersPerChannel, 0,
            { static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
              static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24) });
        result.size = MidiMessage::extendedControllerSize;
        return true;
    }
    case Encoding::none:
    default:
        return false;
    }
}

std::optional<MidiMessage> PluginAutomation::controllerForParameter(int parameterIndex, float value)
{
    ControllerBytes bytes;
    if (!controllerBytesForParameter(parameterIndex, value, bytes))
        return std::nullopt;
    return MidiMessage(bytes.data, bytes.size);
}

float PluginAutomation::scaledValue(int controllerValue)
{
    return static_cast<float>(controllerValue / 127.0);
}

// 4 and 5 both give 5 / 127, and 0 gives 1 / 127; 127 is not a multiple of 4 and stays 1.0.
float PluginAutomation::steppedValue(int controllerValue)
{
    // Multiples of 4 are lifted by one so that they land inside their step, not on its edge.
    const int w = controllerValue % stepGranularity == 0 ? controllerValue + 1 : controllerValue;
    return scaledValue(w);
}

// Truncates rather than rounds: 0.5 gives 63.5 and so 63. Expects a value from 0 to 1.
int PluginAutomation::controllerValue(float parameterValue)
{
    return static_cast<int>(parameterValue * 127.0f);
}

// Finds the step the value falls in, then aims at its middle by adding 0.5 before scaling, which
// keeps the result off the step's edge. The cap matters at the top: 128 would be masked to 0 when
// the data byte is written.
int PluginAutomation::steppedControllerValue(float parameterValue)
{
    const double step = std::trunc(static_cast<double>(parameterValue) * steppedValueSteps);
    return static_cast<int>(
        std::min<double>(maxControllerValue, std::trunc((step + 0.5) * steppedValueScale)));
}

} // namespace orvane
