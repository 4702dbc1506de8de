#pragma once

#include "protocol/ParameterIds.h"

#include <cstdint>

namespace vrtx
{

class MidiNRPNListener;

/** Decodes registered and non-registered parameter numbers from controllers 98 to 101 and data entry 6,
    reporting complete NRPN values and the pitch-bend range. Audio thread; no lock. */
class MidiNRPNHandler
{
public:
    static constexpr std::uint8_t nullNumber = 127;
    static constexpr int maxPitchBendRange = 96;
    /** The instrument's pitch-bend range parameter and its largest range in semitones. */
    static constexpr int pitchBendRangeParameter = ParameterId::kPitchBendRange;
    static constexpr int instrumentMaxPitchBendRange = 12;
    /** NRPN n arrives at the control maps as control number n + 128 of type NRPN. */
    static constexpr int nrpnControlOffset = 128;

    explicit MidiNRPNHandler(MidiNRPNListener* listener);
    virtual ~MidiNRPNHandler() = default;

    /** True when the controller belongs to the decoder and must not be handled further. */
    bool handleController(int number, int value);

    /** The pitch-bend range parameter's value for a range in semitones. */
    static float pitchBendRangeToParameter(int semitones);

    std::uint8_t getRpnMSB() const { return rpnMSB; }
    std::uint8_t getRpnLSB() const { return rpnLSB; }
    std::uint8_t getNrpnMSB() const { return nrpnMSB; }
    std::uint8_t getNrpnLSB() const { return nrpnLSB; }

private:
    void dataEntry(int value);

    MidiNRPNListener* listener;
    std::uint8_t rpnMSB = nullNumber;
    std::uint8_t rpnLSB = nullNumber;
    std::uint8_t nrpnMSB = nullNumber;
    std::uint8_t nrpnLSB = nullNumber;
};

} // namespace vrtx
