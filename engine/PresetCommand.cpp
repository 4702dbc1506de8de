/*
 * Turns the three positions of a preset selection into MIDI messages, and a single incoming
 * message back into the position it carries. Both directions take their controller numbers from
 * one table. The size of a position picks its form when encoding; when decoding, the form of the
 * message decides where the position is read from.
 */
#include "engine/PresetCommand.h"

#include "protocol/ParameterIds.h"

#include <algorithm>

namespace orvane
{

namespace
{
using Which = PresetPositionEvent::Which;
using vrtx::ParameterController;
using vrtx::ParameterId;

struct SelectionController
{
    Which which;
    int number;
};
// messageFor indexes this table with int(which), so the rows must stay in the order of the enum's
// values.
constexpr SelectionController selectionControllers[] = {
    { Which::bank, ParameterController::numberOf(ParameterId::kBank) },
    { Which::subBank, ParameterController::numberOf(ParameterId::kSubBank) },
    { Which::preset, ParameterController::numberOf(ParameterId::kPreset) },
};

MidiMessage messageFor(Which which, int position)
{
    const auto& controller = selectionControllers[int(which)];
    // Bank 5 goes out as a plain controller with value 5, bank 200 as an extended controller
    // carrying 200.
    if (position > PresetCommand::largestSevenBitPosition)
        return MidiMessage::extendedControllerEvent(PresetCommand::selectionChannel, controller.number,
                                                    std::uint32_t(position));
    if (which == Which::preset)
        return MidiMessage::programChange(PresetCommand::programChangeChannel, position);
    return MidiMessage::controllerEvent(PresetCommand::selectionChannel, controller.number, position);
}
} // namespace

std::array<MidiMessage, 3> PresetCommand::messages() const
{
    // Clamped here because messageFor tests only the upper limit; -1 would otherwise pass as a
    // seven-bit value.
    return { messageFor(Which::bank, std::max(positions.bank, 0)),
             messageFor(Which::subBank, std::max(positions.subBank, 0)),
             messageFor(Which::preset, std::max(positions.preset, 0)) };
}

// Writes part only when it returns true; on false the caller's part keeps its old content.
bool PresetCommand::decode(const MidiBytes& message, Part& part) noexcept
{
    if (message.isExtendedController())
    {
        const auto data = message.getExtendedControllerData();
        if (data.channel != selectionChannel)
            return false;
        for (const auto& controller : selectionControllers)
            if (int(data.controllerNumber) == controller.number)
            {
                // An extended controller is accepted with a small position too, and still counts
                // as whole.
                part = { controller.which, data.value, true };
                return true;
            }
        return false;
    }
    if (message.isProgramChange())
    {
        if (message.getChannel() != programChangeChannel)
            return false;
        part = { Which::preset, std::uint32_t(message.byteAt(1)), false };
        return true;
    }
    if (message.isPlainController() && message.getChannel() == selectionChannel)
    {
        // The preset's 7-bit form is the program change, not its controller.
        for (const auto& controller : selectionControllers)
            if (controller.which != Which::preset && message.getControllerNumber() == controller.number)
            {
                part = { controller.which, std::uint32_t(message.getControllerValue()), false };
                return true;
            }
    }
    return false;
}

} // namespace orvane
