#pragma once

#include <juce_core/juce_core.h>

namespace platform
{

/** One request over HTTPS with the server's certificate checked against the system's authorities (or the
    given ones), through libcurl. Only https addresses are taken and no redirect is followed, so nothing
    leaves in plain text. The body of the answer is not read. Blocks: call it off the message thread. */
class HttpsRequest
{
public:
    struct Options
    {
        /** Certificate authorities in a PEM file; none: the system's. */
        juce::File certificateAuthorities;
        int timeoutSeconds = 20;
    };

    /** The answer's status code, or a failure that says why (refused address, connection, certificate). */
    [[nodiscard]] static juce::Result put(const juce::String& address, const juce::String& contentType,
                                          const juce::String& body, const Options& options, int& statusCode);
};

} // namespace platform
