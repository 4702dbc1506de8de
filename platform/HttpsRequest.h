#pragma once

#include <juce_core/juce_core.h>

namespace platform
{

class CancellableTransfer;

/** One request over HTTPS with the server's certificate checked against the system's authorities (or the
    given ones), through libcurl. Only https addresses are taken and no redirect is followed, so nothing
    leaves in plain text. Blocks: call it off the message thread. */
class HttpsRequest
{
public:
    struct Options
    {
        /** Certificate authorities in a PEM file; none: the system's. */
        juce::File certificateAuthorities;
        int timeoutSeconds = 20;
        /** When given, the request runs through it, so another thread can stop it at once. */
        CancellableTransfer* transfer = nullptr;
    };

    /** The answer's status code, or a failure that says why (refused address, connection, certificate). */
    [[nodiscard]] static juce::Result put(const juce::String& address, const juce::String& contentType,
                                          const juce::String& body, const Options& options, int& statusCode);

    /** Downloads the answer's body into `body`, failing once it would pass maximumBytes. */
    [[nodiscard]] static juce::Result get(const juce::String& address, const Options& options,
                                          size_t maximumBytes, int& statusCode, juce::MemoryBlock& body);
};

} // namespace platform
