/*
 * Keeps files in a bucket of an S3-style object store over HTTPS, and finds the settings that
 * needs, from the environment or a property list. A head, put or get fills a Transfer and hands it
 * to perform(), which refuses incomplete settings and unfit names, then signs and runs the request
 * with libcurl. While it runs, libcurl calls back into the Transfer, which carries the streams,
 * the byte count, the failure flags and the answer. Progress lives in the store and starts again
 * from 0 with each request. Metadata travels in headers, as plain text where it can and as base64
 * encoded words where it cannot.
 */
#include "sessions/CloudStore.h"

#include "platform/BundleInfo.h"
#include "platform/FileOps.h"
#include "platform/PropertyList.h"
#include "platform/RegularFile.h"
#include "platform/UserDefaults.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace orvane
{

namespace
{

/** The hash of an empty body, which HEAD and GET requests sign. */
constexpr const char* emptyPayloadHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Callers on several threads may arrive together: call_once lets one of them run the setup and
// holds the others until it has finished.
void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Lets a unique_ptr own the request handle, so that perform() releases it on whichever path it
// leaves.
struct CurlCleanup
{
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
// Frees the whole chain of header lines, not just its first node.
struct ListCleanup
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// A key that is absent, or a parsed value that is no dictionary, gives an empty string, so callers
// treat missing and empty alike.
juce::String stringOf(const juce::var& dictionary, const char* key)
{
    return dictionary.getProperty(key, {}).toString();
}

} // namespace

// caFile is left out because it is optional: perform() falls back on libcurl's own certificates
// without it. A rule added here needs a matching message in whatIsMissing().
bool CloudSettings::isComplete() const
{
    return endpoint.startsWithIgnoreCase("https://") && bucket.isNotEmpty() && region.isNotEmpty() &&
           accessKey.isNotEmpty() && secretKey.isNotEmpty();
}

// All or nothing: with one required variable unset the result is empty, and load() turns to the
// file for the whole set. Values from the two sources are not mixed.
std::optional<CloudSettings>
CloudSettings::fromEnvironment(const std::function<juce::String(const char*)>& lookup)
{
    CloudSettings settings;
    settings.endpoint = lookup("IVS_CLOUD_ENDPOINT");
    settings.bucket = lookup("IVS_CLOUD_BUCKET");
    settings.region = lookup("IVS_CLOUD_REGION");
    settings.accessKey = lookup("IVS_CLOUD_ACCESS_KEY");
    settings.secretKey = lookup("IVS_CLOUD_SECRET_KEY");
    settings.caFile = lookup("IVS_CLOUD_CA_FILE");
    if (!settings.isComplete())
        return std::nullopt;
    return settings;
}

// A file that cannot be read, one that does not parse and one that lacks a key all give the same
// empty answer; whatIsMissing() takes the same steps to tell them apart.
std::optional<CloudSettings> CloudSettings::fromFile(const juce::File& file)
{
    juce::String text;
    if (platform::RegularFile::readText(file, text, platform::PropertyList::maxBytes).failed())
        return std::nullopt;
    juce::var dictionary;
    if (platform::PropertyList::parse(text, dictionary).failed())
        return std::nullopt;
    CloudSettings settings;
    settings.endpoint = stringOf(dictionary, "endpoint");
    settings.bucket = stringOf(dictionary, "bucket");
    settings.region = stringOf(dictionary, "region");
    settings.accessKey = stringOf(dictionary, "accessKey");
    settings.secretKey = stringOf(dictionary, "secretKey");
    settings.caFile = stringOf(dictionary, "caFile");
    if (!settings.isComplete())
        return std::nullopt;
    return settings;
}

// Repeats the steps of fromFile() in the same order and words the first one that fails; an empty
// string means the file is complete. The environment is not looked at here.
juce::String CloudSettings::whatIsMissing(const juce::File& file)
{
    const juce::String lead = "The cloud exchange is not set up: ";
    const juce::String keys = "endpoint, bucket, region, accessKey and secretKey";
    if (!file.exists())
        return lead + "there is no " + file.getFullPathName() + " (with " + keys +
               ") nor IVS_CLOUD_ENDPOINT and the rest in the environment";
    juce::String text;
    if (const auto read = platform::RegularFile::readText(file, text, platform::PropertyList::maxBytes);
        read.failed())
        return lead + file.getFullPathName() + " cannot be read: " + read.getErrorMessage();
    juce::var dictionary;
    if (const auto parsed = platform::PropertyList::parse(text, dictionary); parsed.failed())
        return lead + file.getFullPathName() + " is not a property list: " + parsed.getErrorMessage();
    // Gathers the absent keys into one message: a file holding just endpoint and bucket is
    // answered with "has no region, accessKey, secretKey".
    juce::StringArray missing;
    for (const auto* key : { "endpoint", "bucket", "region", "accessKey", "secretKey" })
        if (stringOf(dictionary, key).isEmpty())
            missing.add(key);
    if (!missing.isEmpty())
        return lead + file.getFullPathName() + " has no " + missing.joinIntoString(", ");
    // Comes after the check for missing keys, so an empty endpoint is reported as missing and not
    // as a bad address.
    if (!stringOf(dictionary, "endpoint").startsWithIgnoreCase("https://"))
        return lead + "the endpoint in " + file.getFullPathName() + " is not an https:// address";
    return {};
}

juce::File CloudSettings::standardFile()
{
    return platform::UserDefaults::standardStoreFile().getSiblingFile(fileName);
}

// A complete environment wins over the file, which is not even opened then.
std::optional<CloudSettings> CloudSettings::load()
{
    if (auto fromEnvironmentSettings = fromEnvironment(
            [](const char* name)
            {
                // getenv gives null for an unset variable, which must not reach fromUTF8; the
                // empty string in its place counts as missing in isComplete().
                const char* value = std::getenv(name);
                return value != nullptr ? juce::String::fromUTF8(value) : juce::String();
            }))
        return fromEnvironmentSettings;
    return fromFile(standardFile());
}

// onHeader() stores names in lower case, so the name asked for is lowered as well. A header that
// was not sent and one sent empty both give an empty string.
juce::String CloudStore::Response::header(const juce::String& name) const
{
    const auto found = headers.find(name.toLowerCase());
    return found != headers.end() ? found->second : juce::String();
}

/** One request's state, reached from libcurl's callbacks on the requesting thread. */
struct CloudStore::Transfer
{
    enum class Kind
    {
        head,
        put,
        get
    };

    // Decides which options perform() sets and which direction onProgress() measures.
    Kind kind = Kind::head;
    juce::String objectName;
    Metadata metadata;
    // Must be open before perform() runs a put: onRead() and the length option use it without a
    // null check.
    std::unique_ptr<juce::FileInputStream> upload;
    // Set for a get alone; while it is null, onWrite() drops the body.
    std::unique_ptr<juce::FileOutputStream> download;
    juce::int64 maxBytes = -1; // no cap
    juce::int64 received = 0;
    // libcurl reports one and the same write error whenever onWrite() takes too little, so this
    // flag and tooLarge keep the actual reason for perform().
    bool writeFailed = false;
    bool tooLarge = false;
    Response response;
    // Set by perform() before the request starts; onProgress() goes through it to the cancel state
    // and the progress value.
    CloudStore* store = nullptr;

    // libcurl passes one header line at a time, without a closing zero, hence the explicit length.
    // The split is at the first colon, so a value such as a time keeps its own colons; "ETag: x"
    // is stored as "etag" with "x". The blank line that ends the headers has no colon and is
    // skipped, and a repeated name keeps its last value.
    static size_t onHeader(char* data, size_t size, size_t count, void* user)
    {
        auto& transfer = *static_cast<Transfer*>(user);
        const auto line = juce::String::fromUTF8(data, static_cast<int>(size * count));
        if (line.startsWithIgnoreCase("HTTP/"))
            transfer.response.headers.clear(); // a new answer (after a "100 Continue")
        else if (const int colon = line.indexOfChar(':'); colon > 0)
            transfer.response.headers[line.substring(0, colon).trim().toLowerCase()] =
                line.substring(colon + 1).trim();
        return size * count;
    }

    // Returning 0 at the end of the file is how libcurl learns that the body is finished.
    static size_t onRead(char* buffer, size_t size, size_t count, void* user)
    {
        auto& transfer = *static_cast<Transfer*>(user);
        const int got = transfer.upload->read(buffer, static_cast<int>(size * count));
        return got < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(got);
    }

    // Taking fewer bytes than offered makes libcurl stop the transfer, which is how both failures
    // below end it. In a get the body of an error answer is written too; perform() then sets an
    // error from the status.
    static size_t onWrite(char* data, size_t size, size_t count, void* user)
    {
        auto& transfer = *static_cast<Transfer*>(user);
        if (transfer.download == nullptr)
            return size * count; // an error page: not kept
        // A body that never ends or lies about its length is stopped here, before the disk fills.
        transfer.received += static_cast<juce::int64>(size * count);
        // Counted before writing, so the chunk that crosses the cap is not stored: with a cap of
        // 100 and 90 received, 20 more make 110 and are refused, while 10 more would still pass.
        if (transfer.maxBytes >= 0 && transfer.received > transfer.maxBytes)
        {
            transfer.tooLarge = true;
            return 0;
        }
        if (!transfer.download->write(data, size * count))
        {
            transfer.writeFailed = true;
            return 0;
        }
        return size * count;
    }

    // libcurl calls this again and again during the request. A result other than 0 aborts it with
    // CURLE_ABORTED_BY_CALLBACK, which perform() reports as cancelled, so a cancel takes effect at
    // the next call.
    static int onProgress(void* user, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal,
                          curl_off_t upNow)
    {
        auto& transfer = *static_cast<Transfer*>(user);
        auto& store = *transfer.store;
        if (store.network.isCancelled())
            return 1;
        const auto total = transfer.kind == Kind::put ? upTotal : downTotal;
        const auto now = transfer.kind == Kind::put ? upNow : downNow;
        // The total is 0 until the length is known; skipping that avoids a division by zero and
        // leaves the last value standing. 30 of 120 bytes gives 0.25.
        if (total > 0)
        {
            store.progress.store(static_cast<float>(static_cast<double>(now) / static_cast<double>(total)));
            if (store.onProgress)
                store.onProgress(store.progress.load());
        }
        return 0;
    }
};

CloudStore::CloudStore(CloudSettings settingsToUse) : settings(std::move(settingsToUse))
{
    initialiseCurlOnce();
}

juce::String CloudStore::urlFor(const juce::String& objectName) const
{
    auto endpoint = settings.endpoint;
    while (endpoint.endsWithChar('/'))
        endpoint = endpoint.dropLastCharacters(1);
    return endpoint + "/" + escapeKey(settings.bucket) + escapeKey(juce::String(folder) + "/" + objectName);
}

// Works on the UTF-8 bytes, not on characters: "é" becomes "%C3%A9" and a space "%20". The slash
// stays as it is, so the parts of a key remain path segments, and a "%" in a name becomes "%25".
juce::String CloudStore::escapeKey(const juce::String& key)
{
    // The store signs the key it decodes, escaped again by these rules; curl signs the path as sent, so the
    // two agree only when the path is sent in exactly this form.
    static constexpr const char* hexDigits = "0123456789ABCDEF";
    juce::String escaped;
    for (const auto* byte = key.toRawUTF8(); *byte != 0; ++byte)
    {
        const auto c = static_cast<unsigned char>(*byte);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (unreserved)
            escaped << static_cast<char>(c);
        else
            escaped << '%' << hexDigits[c >> 4] << hexDigits[c & 0x0f];
    }
    return escaped;
}

namespace
{

constexpr const char* encodedWordStart = "=?UTF-8?B?";
constexpr const char* encodedWordEnd = "?=";
/** Bytes of text in one encoded word: 60 characters of base64, a word of 72, under the limit of 75. */
constexpr std::size_t bytesPerEncodedWord = 45;

// Line breaks and other control characters count as not plain, so they go into base64 and cannot
// end the header line early. Empty text is plain.
bool isPlainHeaderText(const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (*p < 0x20 || *p > 0x7e)
            return false;
    // Plain text that looks like an encoded word would be decoded into something else.
    return !text.contains("=?");
}

/** The text of one encoded word's payload, or nothing when it is not one this reads. */
std::optional<std::string> decodeEncodedWord(const std::string& charset, char encoding,
                                             const std::string& payload)
{
    // US-ASCII is a subset of UTF-8, so the bytes of both can be taken over unchanged; other
    // character sets would need converting and are refused.
    const auto charsetIs = [&charset](const char* name)
    { return juce::String(charset).equalsIgnoreCase(juce::String(name)); };
    if (!charsetIs("UTF-8") && !charsetIs("US-ASCII"))
        return std::nullopt;
    std::string bytes;
    if (encoding == 'B' || encoding == 'b')
    {
        juce::MemoryOutputStream out;
        if (!juce::Base64::convertFromBase64(out, juce::String(payload)))
            return std::nullopt;
        bytes.assign(static_cast<const char*>(out.getData()), out.getDataSize());
    }
    else if (encoding == 'Q' || encoding == 'q')
    {
        // The quoted form: "_" stands for a space and "=" leads two hex digits, so "a_=C3=A9"
        // reads as "a é".
        for (std::size_t i = 0; i < payload.size(); ++i)
        {
            const auto c = payload[i];
            if (c == '_')
                bytes += ' ';
            else if (c != '=')
                bytes += c;
            else
            {
                // A digit beyond the end of the payload counts as -1, so a word cut short as in
                // "=4" is refused and not read past its end.
                const auto high = i + 1 < payload.size() ? juce::CharacterFunctions::getHexDigitValue(
                                                               static_cast<juce::juce_wchar>(payload[i + 1]))
                                                         : -1;
                const auto low = i + 2 < payload.size() ? juce::CharacterFunctions::getHexDigitValue(
                                                              static_cast<juce::juce_wchar>(payload[i + 2]))
                                                        : -1;
                if (high < 0 || low < 0)
                    return std::nullopt;
                bytes += static_cast<char>((high << 4) | low);
                // Passes the two digits; the loop's own step passes the "=".
                i += 2;
            }
        }
    }
    else
        return std::nullopt;
    // A zero byte would end the juce::String early. Refusing bad UTF-8 word by word lets
    // decodeHeaderValue() convert the joined bytes in one go.
    if (bytes.find('\0') != std::string::npos ||
        !juce::CharPointer_UTF8::isValidString(bytes.data(), static_cast<int>(bytes.size())))
        return std::nullopt;
    return bytes;
}

} // namespace

// decodeHeaderValue() reverses this. 100 bytes of ASCII that need encoding become words of 45, 45
// and 10 bytes, and the spaces that join them are dropped again on reading.
juce::String CloudStore::encodeHeaderValue(const juce::String& text)
{
    if (isPlainHeaderText(text))
        return text;
    juce::StringArray words;
    const std::string bytes = text.toStdString();
    std::size_t at = 0;
    while (at < bytes.size())
    {
        // A word ends between characters, never inside one.
        auto length = std::min(bytesPerEncodedWord, bytes.size() - at);
        // A byte of the form 10xxxxxx continues a character, so the cut moves back to where one
        // starts. If a two-byte character lies at offsets 44 and 45, the word shrinks from 45
        // bytes to 44. A character has at most three such bytes, so a full word keeps at least 42
        // and the loop moves on.
        while (at + length < bytes.size() && (static_cast<unsigned char>(bytes[at + length]) & 0xc0) == 0x80)
            --length;
        words.add(encodedWordStart + juce::Base64::toBase64(bytes.data() + at, length) + encodedWordEnd);
        at += length;
    }
    return words.joinIntoString(" ");
}

// Walks from one "=?" to the next, decoding the words it can read and copying the rest unchanged,
// so a header that merely resembles an encoded word comes through as it was sent.
juce::String CloudStore::decodeHeaderValue(const juce::String& value)
{
    // Read as bytes: every mark of an encoded word is ASCII, and a long header is read in one pass.
    const auto text = value.toStdString();
    if (text.find("=?") == std::string::npos)
        return value;
    std::string decoded;
    bool afterWord = false; // white space between two encoded words is dropped, elsewhere kept
    // Searched for once: when no "?=" follows a start, the remaining text is taken in one step,
    // without another search to the end for each further "=?".
    const auto lastClose = text.rfind(encodedWordEnd);
    std::size_t at = 0;
    while (at < text.size())
    {
        const auto start = text.find("=?", at);
        const auto plain = text.substr(at, start == std::string::npos ? std::string::npos : start - at);
        std::optional<std::string> word;
        std::size_t wordEnd = 0;
        bool noneCloses = start == std::string::npos;
        if (start != std::string::npos)
        {
            const auto charsetEnd = text.find('?', start + 2);
            // Without a "?" or a "?=" further on no later word closes either: the rest is plain text.
            noneCloses =
                charsetEnd == std::string::npos || lastClose == std::string::npos || lastClose < start + 2;
            // The form wanted is "=?charset?X?payload?=", with a charset that is not empty and one
            // letter for the encoding. The length test must come before the character is looked
            // at.
            if (charsetEnd != std::string::npos && charsetEnd > start + 2 && charsetEnd + 2 < text.size() &&
                text[charsetEnd + 2] == '?')
            {
                const auto payloadStart = charsetEnd + 3;
                const auto payloadEnd = text.find(encodedWordEnd, payloadStart);
                if (payloadEnd != std::string::npos)
                {
                    word = decodeEncodedWord(text.substr(start + 2, charsetEnd - start - 2),
                                             text[charsetEnd + 1],
                                             text.substr(payloadStart, payloadEnd - payloadStart));
                    wordEnd = payloadEnd + 2;
                }
            }
        }
        // Each case moves on, so the loop ends: to the end of the text when no word can close,
        // past a whole word that cannot be read, or else past the "=?" alone, so that a start
        // right behind it still gets its turn.
        if (!word)
        {
            // Not an encoded word: its "=?" is plain text, and so is a whole word this does not read.
            const auto upTo = noneCloses ? text.size() : wordEnd > 0 ? wordEnd : start + 2;
            decoded += text.substr(at, upTo - at);
            afterWord = false;
            at = upTo;
            continue;
        }
        // "=?UTF-8?B?SGk=?= =?UTF-8?B?IQ==?=" gives "Hi!" without the space. Space before the
        // first word, or between a word and plain text, is kept.
        const bool onlySpace = plain.find_first_not_of(" \t") == std::string::npos;
        if (!(afterWord && onlySpace))
            decoded += plain;
        decoded += *word;
        afterWord = true;
        at = wordEnd;
    }
    return juce::String::fromUTF8(decoded.data(), static_cast<int>(decoded.size()));
}

// Compares whole segments: "a/../b" is refused, while "a..b" and "..a" pass.
juce::Result CloudStore::checkObjectName(const juce::String& objectName)
{
    if (objectName.isEmpty())
        return juce::Result::fail("an object has no name");
    for (const auto& segment : juce::StringArray::fromTokens(objectName, "/", ""))
        if (segment == "." || segment == "..")
            return juce::Result::fail("\"" + objectName + "\" is no name an object can have here");
    return juce::Result::ok();
}

// Brings back status and headers without a body; stored metadata can then be read with header().
CloudStore::Response CloudStore::head(const juce::String& objectName)
{
    Transfer transfer;
    transfer.kind = Transfer::Kind::head;
    transfer.objectName = objectName;
    return perform(transfer);
}

// A file that does not open is answered before any request is made. Its length is announced once,
// in perform(), so the file must not change until the upload has ended.
CloudStore::Response CloudStore::putFile(const juce::String& objectName, const juce::File& file,
                                         const Metadata& metadata)
{
    Transfer transfer;
    transfer.kind = Transfer::Kind::put;
    transfer.objectName = objectName;
    transfer.metadata = metadata;
    transfer.upload = std::make_unique<juce::FileInputStream>(file);
    if (!transfer.upload->openedOk())
    {
        transfer.response.error = "cannot read " + file.getFullPathName();
        return transfer.response;
    }
    return perform(transfer);
}

// One wording for both ways of meeting the cap: a length announced too large, and a body that
// grows past it in onWrite().
juce::String CloudStore::tooLargeError(juce::int64 maxBytes)
{
    return "the file is larger than the " + juce::File::descriptionOfSizeInBytes(maxBytes) +
           " a download may be";
}

// The body goes to a sibling file and takes the destination's place after the request has
// succeeded, so a failed or cancelled transfer leaves an earlier file there untouched. Two
// downloads to one destination must not run together, as they would share the temporary file.
CloudStore::Response CloudStore::getToFile(const juce::String& objectName, const juce::File& destination,
                                           juce::int64 maxBytes)
{
    Transfer transfer;
    transfer.kind = Transfer::Kind::get;
    transfer.objectName = objectName;
    transfer.maxBytes = maxBytes;
    // For "song.wav" this is ".song.wav.download" in the same folder. A leftover has to go first
    // because juce::FileOutputStream opens an existing file at its end and would add the new bytes
    // behind the old.
    const auto temporary = destination.getSiblingFile("." + destination.getFileName() + ".download");
    // A leftover that stays makes the download's own write fail, which is answered.
    (void)temporary.deleteFile();
    transfer.download = std::make_unique<juce::FileOutputStream>(temporary);
    if (!transfer.download->openedOk())
    {
        transfer.response.error = "cannot write " + temporary.getFullPathName();
        return transfer.response;
    }
    // A copy of the transfer's answer: the errors set below go into this one, which is returned.
    auto response = perform(transfer);
    if (response.succeeded())
    {
        // The stream buffers its writes, so a full disk may show up no earlier than here; it has
        // to be known before the move.
        transfer.download->flush();
        if (transfer.download->getStatus().failed())
            response.error = "cannot write " + destination.getFullPathName();
    }
    // Closes the file before it is moved or deleted, which Windows refuses for a file still open
    // in this way.
    transfer.download.reset();
    if (response.succeeded())
        if (const auto moved = platform::FileOps::move(temporary, destination); moved.failed())
            response.error = moved.getErrorMessage();
    // Best effort: the failure is answered, and the next download removes a leftover first.
    if (!response.succeeded())
        (void)temporary.deleteFile();
    return response;
}

// Runs one prepared Transfer and blocks until it has ended. Refusals that need no network come
// first, and failures are told through the response's error text.
CloudStore::Response CloudStore::perform(Transfer& transfer)
{
    transfer.store = this;
    progress.store(0.0f);
    auto& response = transfer.response;
    if (!settings.isComplete())
    {
        response.error = notConfiguredText;
        return response;
    }
    // The request library takes dot segments out of a path, which would send the request for another key.
    if (auto named = checkObjectName(transfer.objectName); named.failed())
    {
        response.error = named.getErrorMessage();
        return response;
    }
    std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
    if (curl == nullptr)
    {
        response.error = "cannot start a network request";
        return response;
    }
    auto* c = curl.get();
    const auto url = urlFor(transfer.objectName);
    // The form is provider, provider, region, service, such as "aws:amz:eu-west-1:s3". Spelling
    // out region and service keeps libcurl from deriving them from the host name, which need not
    // contain them.
    const auto signing = "aws:amz:" + settings.region + ":s3";
    curl_easy_setopt(c, CURLOPT_URL, url.toRawUTF8());
    // Holds libcurl itself to https, beyond the prefix test in isComplete().
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // The given file replaces libcurl's default certificates for this request, so it must hold the
    // authority that vouches for the endpoint.
    if (settings.caFile.isNotEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, settings.caFile.toRawUTF8());
    curl_easy_setopt(c, CURLOPT_AWS_SIGV4, signing.toRawUTF8());
    // With SigV4 on, libcurl takes these two as the key pair to sign with; the secret itself is
    // not sent.
    curl_easy_setopt(c, CURLOPT_USERNAME, settings.accessKey.toRawUTF8());
    curl_easy_setopt(c, CURLOPT_PASSWORD, settings.secretKey.toRawUTF8());
    // Keeps libcurl from using signals for its timeouts, which would be unsound in a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
    // A stalled transfer fails instead of hanging the exchange.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Under 1 byte a second for 60 seconds ends the request. There is no limit on the total time,
    // so a large file on a slow line may take as long as it needs.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Transfer::onWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    // libcurl leaves the progress callback uncalled unless this is 0, and cancelling depends on
    // that callback.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);

    juce::StringArray lines;
    if (transfer.kind == Transfer::Kind::put)
    {
        // Leaves the body out of the signature, so the file need not be read through for a hash
        // before it is sent.
        lines.add("x-amz-content-sha256: UNSIGNED-PAYLOAD");
        if (transfer.metadata.collaborators.isNotEmpty())
            lines.add(juce::String(collaboratorsHeader) + ": " +
                      encodeHeaderValue(transfer.metadata.collaborators));
        if (transfer.metadata.version.isNotEmpty())
            lines.add(juce::String(versionHeader) + ": " + encodeHeaderValue(transfer.metadata.version));
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, &Transfer::onRead);
        curl_easy_setopt(c, CURLOPT_READDATA, &transfer);
        // With the length known, libcurl can announce it up front and onProgress() has a total to
        // measure against.
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE,
                         static_cast<curl_off_t>(transfer.upload->getTotalLength()));
    }
    else
    {
        lines.add(juce::String("x-amz-content-sha256: ") + emptyPayloadHash);
        if (transfer.kind == Transfer::Kind::head)
            curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
        // An announced length over the cap is refused before any byte is written.
        if (transfer.maxBytes >= 0)
            curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.maxBytes));
    }
    curl_slist* list = nullptr;
    // curl_slist_append copies the text and returns the head of the list, which must be kept from
    // each call.
    for (const auto& line : lines)
        list = curl_slist_append(list, line.toRawUTF8());
    // libcurl stores the pointer and not the lines, so the list has to live until the request has
    // ended.
    std::unique_ptr<curl_slist, ListCleanup> headers(list);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    const auto code = static_cast<CURLcode>(network.perform(c));
    // Asked for even after a failure, and 0 when no answer came. libcurl writes a long through
    // this pointer, which the type of status must match.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    // The order matters. The two flags are looked at before the general code, whose text would
    // speak of a write error and hide the reason. A 404 ends with CURLE_OK, so it is caught by the
    // status test at the end.
    if (code == CURLE_ABORTED_BY_CALLBACK)
    {
        response.cancelled = true;
        response.error = "cancelled";
    }
    else if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        response.error = tooLargeError(transfer.maxBytes);
    else if (transfer.writeFailed)
        response.error = "cannot write the download";
    else if (code != CURLE_OK)
        response.error = curl_easy_strerror(code);
    else if (response.status < 200 || response.status >= 300)
        response.error = "the store answered " + juce::String(response.status);
    // After a failure other than a cancel the status stays: a body broken off midway can leave 200
    // beside an error, so status alone does not prove success.
    if (code != CURLE_OK)
        response.status = response.cancelled ? 0 : response.status;
    return response;
}

} // namespace orvane
