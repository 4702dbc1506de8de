#pragma once

namespace vrtx
{

/** The instrument as the parameter-number decoder reports to it. Audio thread. */
class MidiNRPNListener
{
public:
    virtual ~MidiNRPNListener() = default;
    /** parameter 0 to 16,383, value 0 to 127 */
    virtual void nrpnValue(int parameter, int value) = 0;
    virtual void pitchBendRange(int semitones) = 0;
};

} // namespace vrtx
