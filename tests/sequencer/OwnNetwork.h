#pragma once

#include <string>

namespace orvane::test
{

/** Keeps a networked test off every real interface: the test runs again, alone, in a network namespace it
    makes itself (unshare -rn) where only loopback is up, with multicast routed over it.

    Call from a fixture's SetUp before anything opens a socket. */
class OwnNetwork
{
public:
    enum class Where
    {
        here,        // inside the test's own namespace: run the test body
        ranInside,   // the test ran in a namespace of its own; its result has been reported here
        unavailable, // no namespace could be made: skip, with reason()
    };

    static Where enter();
    static const std::string& reason();
};

} // namespace orvane::test
