#pragma once

namespace orvane
{

/** The picker of other inter-app programs. This platform has no registry of such programs to pick from, so
    the picker is never ready and nothing else of it exists. */
class InterAppInstrumentSelector
{
public:
    /** Whether the platform offers inter-app programs to connect to: never here. */
    static bool interAppReady() { return false; }

    InterAppInstrumentSelector() = delete;
};

} // namespace orvane
