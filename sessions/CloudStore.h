#pragma once

#include "platform/CancellableTransfer.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <map>
#include <optional>

namespace orvane
{

/** Where the session exchange's object store is and how to sign for it: user settings, never built in.
    Read from the environment (IVS_CLOUD_ENDPOINT, _BUCKET, _REGION, _ACCESS_KEY, _SECRET_KEY and the
    optional _CA_FILE) or, when those are unset, from "cloud.plist" in the program's configuration folder
    (keys endpoint, bucket, region, accessKey, secretKey, caFile). */
struct CloudSettings
{
    static constexpr const char* fileName = "cloud.plist";

    juce::String endpoint; // "https://host[:port]"
    juce::String bucket;
    juce::String region;
    juce::String accessKey;
    juce::String secretKey;
    /** A certificate authority file to trust instead of the system's (a self-hosted store). */
    juce::String caFile;

    bool isComplete() const;

    /** The environment's settings when they are complete, else the file's, else none. */
    static std::optional<CloudSettings> load();
    static std::optional<CloudSettings> fromFile(const juce::File& file);
    /** From a lookup of variable names (getenv in the program). */
    static std::optional<CloudSettings>
    fromEnvironment(const std::function<juce::String(const char*)>& lookup);
    /** The settings file of this user: <configuration folder>/<bundle name>/cloud.plist. */
    static juce::File standardFile();
    /** Why a settings file gives no complete settings: the file is missing or unreadable, or the keys it
        lacks. Empty when it gives them. */
    static juce::String whatIsMissing(const juce::File& file);
};

/** The S3 requests of the session exchange, over HTTPS with the peer's certificate verified, signed with
    AWS signature version 4 by libcurl. Objects live under "/sessions/" in the bucket. Each request blocks
    the thread that makes it; cancel() and the progress fields may be used from any other thread. */
class CloudStore
{
public:
    static constexpr const char* folder = "/sessions";
    static constexpr const char* collaboratorsHeader = "x-amz-meta-collaborators";
    static constexpr const char* versionHeader = "x-amz-meta-orvaneverion";
    static constexpr const char* notConfiguredText =
        "The cloud exchange is not set up: add the object store's settings to cloud.plist";

    struct Response
    {
        /** The HTTP status, or 0 when no answer came (no connection, a dropped one, cancelled). */
        long status = 0;
        /** Response headers with lower-case names. */
        std::map<juce::String, juce::String> headers;
        juce::String error;
        bool cancelled = false;

        bool succeeded() const { return status >= 200 && status < 300 && error.isEmpty() && !cancelled; }
        juce::String header(const juce::String& name) const;
    };

    /** The two metadata values of an upload; an empty one is not sent. */
    struct Metadata
    {
        juce::String collaborators;
        juce::String version;
    };

    explicit CloudStore(CloudSettings settings);

    /** The object's address: the endpoint, the bucket, "/sessions/" and the name escaped by escapeKey. */
    juce::String urlFor(const juce::String& objectName) const;
    /** A key as the store's signature rules write it: every UTF-8 byte outside A-Z a-z 0-9 - . _ ~ as %XX,
        and "/" kept as the separator of the key's folders. */
    static juce::String escapeKey(const juce::String& key);

    /** A metadata header's value: the text itself when it is printable ASCII, the only bytes such a header
        may carry, else MIME encoded words ("=?UTF-8?B?...?="), the form the store itself answers such values
        in. putFile sends every metadata value so. */
    static juce::String encodeHeaderValue(const juce::String& text);
    /** The text of a header value, with its encoded words (UTF-8 or ASCII, "B" or "Q") decoded; anything that
        is no well-formed encoded word stays as it came. */
    static juce::String decodeHeaderValue(const juce::String& value);

    /** Why an object name is not sent, or ok: an empty name, or one with a "." or ".." segment, which the
        request library would fold into another key. */
    static juce::Result checkObjectName(const juce::String& objectName);

    Response head(const juce::String& objectName);
    Response putFile(const juce::String& objectName, const juce::File& file, const Metadata& metadata);
    /** Downloads into a temporary file beside the destination and renames it into place only when complete;
        a failed or cancelled download leaves nothing. A body longer than maxBytes, announced or not, is
        refused as it comes, with tooLargeError() as the reason. */
    Response getToFile(const juce::String& objectName, const juce::File& destination, juce::int64 maxBytes);
    /** Why a download over its cap was refused. */
    static juce::String tooLargeError(juce::int64 maxBytes);

    /** Stops the running request at once, even on a silent server, and every later one until clearCancel():
        a cancel that comes before its request has started still holds. */
    void cancel() { network.cancel(); }
    void clearCancel() { network.clear(); }
    /** 0 to 1 of the running transfer; written by the requesting thread. */
    std::atomic<float> progress{ 0.0f };
    /** Told the progress on the requesting thread, for tests and tools; may call cancel(). Not told once
        cancelled. */
    std::function<void(float)> onProgress;

    const CloudSettings& getSettings() const { return settings; }

private:
    struct Transfer;
    Response perform(Transfer& transfer);

    CloudSettings settings;
    platform::CancellableTransfer network;

    JUCE_DECLARE_NON_COPYABLE(CloudStore)
};

} // namespace orvane
