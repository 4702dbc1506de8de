#pragma once

namespace orvane
{

/** One audio jack of a machine, as the root controller wires it: its direction and its stereo pair. Port n
    carries channels 2n and 2n + 1 of the machine's node. */
struct MachinePort
{
    /** A port that sends audio. */
    static constexpr int outputType = 1;
    /** A port that receives audio. */
    static constexpr int inputType = 0;

    int type = inputType;
    int portNumber = 0;

    bool operator==(const MachinePort& other) const
    {
        return type == other.type && portNumber == other.portNumber;
    }
};

} // namespace orvane
