/*
 * Follows the controllers that choose an RPN or NRPN number and passes the data entries that come
 * after to the listener. Choosing in one family clears the other, so a data entry has one meaning
 * at a time. The number has to come before its data, and it stays chosen for further entries.
 */
#include "synth/presets/MidiNRPNHandler.h"

#include "synth/presets/MidiNRPNListener.h"

#include <algorithm>

namespace vrtx
{

namespace
{
enum Controller
{
    dataEntryMSB = MidiController::kDataEntry,
    dataEntryLSB = MidiController::kDataEntryLsb,
    nrpnLSBController = MidiController::kNrpnLsb,
    nrpnMSBController = MidiController::kNrpnMsb,
    rpnLSBController = MidiController::kRpnLsb,
    rpnMSBController = MidiController::kRpnMsb,
};

std::uint8_t dataByte(int value)
{
    return static_cast<std::uint8_t>(value & 0x7F);
}
} // namespace

MidiNRPNHandler::MidiNRPNHandler(MidiNRPNListener* nrpnListener) : listener(nrpnListener)
{
}

bool MidiNRPNHandler::handleController(int number, int value)
{
    switch (number)
    {
    case nrpnMSBController:
        nrpnMSB = dataByte(value);
        rpnMSB = rpnLSB = nullNumber;
        return true;
    case nrpnLSBController:
        nrpnLSB = dataByte(value);
        rpnMSB = rpnLSB = nullNumber;
        return true;
    case rpnMSBController:
        rpnMSB = dataByte(value);
        nrpnMSB = nrpnLSB = nullNumber;
        return true;
    case rpnLSBController:
        rpnLSB = dataByte(value);
        nrpnMSB = nrpnLSB = nullNumber;
        return true;
    case dataEntryMSB:
        dataEntry(value);
        return true;
    // Reported as handled but not used, so the listener's values come from the coarse byte alone.
    case dataEntryLSB:
        return true;
    default:
        return false;
    }
}

void MidiNRPNHandler::dataEntry(int value)
{
    if (listener == nullptr)
        return;
    // RPN 0 is the pitch bend range; both of its bytes must have arrived as 0.
    if (rpnMSB == 0 && rpnLSB == 0)
    {
        listener->pitchBendRange(std::clamp(value, 0, maxPitchBendRange));
        return;
    }
    if (rpnMSB != nullNumber || rpnLSB != nullNumber)
        return;
    if (nrpnMSB == nullNumber && nrpnLSB == nullNumber)
        return;
    // The two bytes form one number: MSB 2 and LSB 5 give 2 x 128 + 5 = 261.
    listener->nrpnValue(nrpnMSB * 128 + nrpnLSB, value);
}

float MidiNRPNHandler::pitchBendRangeToParameter(int semitones)
{
    if (semitones < 1)
        return 0.0f;
    // Spreads 1 to the instrument's maximum evenly over 0 to 1; a larger range is held at 1.
    return static_cast<float>(std::min(semitones, instrumentMaxPitchBendRange) - 1) /
           static_cast<float>(instrumentMaxPitchBendRange - 1);
}

} // namespace vrtx
