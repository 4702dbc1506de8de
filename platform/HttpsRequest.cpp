/*
 * Runs one blocking HTTPS request through libcurl: a PUT whose answer body is thrown away, or a
 * GET whose body is kept up to a limit. Both start in openHandle, which checks the address and
 * sets the shared certificate and timeout rules, then add their own options and end in perform,
 * which runs the transfer and reads the status. The handle and the text libcurl points at stay in
 * the calling method's frame until the transfer has returned.
 */
#include "platform/HttpsRequest.h"

#include "platform/CancellableTransfer.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace platform
{

namespace
{

/** libcurl's global set-up is not thread-safe: done once, before the first handle. */
void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Reports each piece as fully handled, since libcurl takes a smaller count for a write error. With
// no write function set, libcurl would print the answer to standard output.
size_t dropAnswer(char*, size_t size, size_t count, void*)
{
    return size * count;
}

struct Download
{
    juce::MemoryBlock* body = nullptr;
    size_t maximumBytes = 0;
    bool tooLarge = false;
};

// Called for each piece of the body as it arrives. With a limit of 1000 and 900 bytes kept, a
// piece of 100 still fits, but one of 200 would make 1100, so none of it is kept and the transfer
// ends.
size_t keepAnswer(char* data, size_t size, size_t count, void* user)
{
    auto& download = *static_cast<Download*>(user);
    const auto bytes = size * count;
    if (download.body->getSize() + bytes > download.maximumBytes)
    {
        download.tooLarge = true;
        return 0; // stops the transfer
    }
    download.body->append(data, bytes);
    return bytes;
}

struct HandleDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Handle = std::unique_ptr<CURL, HandleDeleter>;

/** A handle for one https address with the certificate rules every request keeps, or a failure. */
juce::Result openHandle(const juce::String& address, const HttpsRequest::Options& options, Handle& handle,
                        std::string& target, std::string& authorities)
{
    const juce::URL url(address.trim());
    if (!address.trim().startsWithIgnoreCase("https://") || url.getDomain().isEmpty())
        return juce::Result::fail("not an https address");

    initialiseCurlOnce();
    handle.reset(curl_easy_init());
    if (handle == nullptr)
        return juce::Result::fail("cannot start a request");
    auto* curl = handle.get();
    target = address.trim().toStdString();
    authorities = options.certificateAuthorities.getFullPathName().toStdString();

    curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // With redirects off, a 3xx answer reaches the caller as an ordinary status code.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Without this test an unset file would give libcurl an empty path in place of its default
    // authorities.
    if (options.certificateAuthorities != juce::File())
        curl_easy_setopt(curl, CURLOPT_CAINFO, authorities.c_str());
    // The limit covers the whole transfer, not just connecting. Turning signals off on the next
    // line matters in a program with several threads.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(options.timeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    return juce::Result::ok();
}

// Success means only that an answer came: a 404 gives ok with 404 in statusCode, so callers must
// look at both. On failure statusCode keeps the 0 that put and get store first.
juce::Result perform(CURL* curl, const HttpsRequest::Options& options, int& statusCode)
{
    const auto code = options.transfer != nullptr ? static_cast<CURLcode>(options.transfer->perform(curl))
                                                  : curl_easy_perform(curl);
    if (code == CURLE_ABORTED_BY_CALLBACK)
        return juce::Result::fail("cancelled");
    if (code != CURLE_OK)
        return juce::Result::fail(curl_easy_strerror(code));
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    statusCode = static_cast<int>(status);
    return juce::Result::ok();
}

} // namespace

juce::Result HttpsRequest::put(const juce::String& address, const juce::String& contentType,
                               const juce::String& body, const Options& options, int& statusCode)
{
    statusCode = 0;
    Handle handle;
    std::string target;
    std::string authorities;
    if (auto opened = openHandle(address, options, handle, target, authorities); opened.failed())
        return opened;
    auto* curl = handle.get();

    const std::string payload = body.toStdString();
    const std::string header = "Content-Type: " + contentType.toStdString();
    std::unique_ptr<curl_slist, HeaderListDeleter> headers(curl_slist_append(nullptr, header.c_str()));
    // POSTFIELDS alone would make this a POST; the custom name changes just the method word.
    // libcurl copies neither the payload nor the header list, so both must outlive perform.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT");
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(payload.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, dropAnswer);
    return perform(curl, options, statusCode);
}

juce::Result HttpsRequest::get(const juce::String& address, const Options& options, size_t maximumBytes,
                               int& statusCode, juce::MemoryBlock& body)
{
    statusCode = 0;
    body.reset();
    Handle handle;
    std::string target;
    std::string authorities;
    if (auto opened = openHandle(address, options, handle, target, authorities); opened.failed())
        return opened;
    auto* curl = handle.get();

    Download download{ &body, maximumBytes, false };
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keepAnswer);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &download);
    // Refuses at once when the server announces too large a size; keepAnswer covers answers that
    // announce none.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maximumBytes));
    auto result = perform(curl, options, statusCode);
    // Looked at before the result, because a stop by keepAnswer would otherwise show as libcurl's
    // general write error. The body may then hold the part that did fit.
    if (download.tooLarge)
        return juce::Result::fail("the answer is larger than " + juce::String(maximumBytes) + " bytes");
    return result;
}

} // namespace platform
