#include "platform/SafeXml.h"

#include "platform/RegularFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace platform
{

namespace
{
bool startsWith(const char* p, const char* end, const char* literal)
{
    const auto length = std::strlen(literal);
    return static_cast<std::size_t>(end - p) >= length && std::memcmp(p, literal, length) == 0;
}

/** The first byte after `literal` from p on, or nullptr when it never comes. */
const char* after(const char* p, const char* end, const char* literal)
{
    const auto length = std::strlen(literal);
    const auto* found = std::search(p, end, literal, literal + length);
    return found == end ? nullptr : found + length;
}

const char* afterByte(const char* p, const char* end, char byte)
{
    const auto* found = static_cast<const char*>(std::memchr(p, byte, static_cast<std::size_t>(end - p)));
    return found == nullptr ? nullptr : found + 1;
}

/** Strict UTF-8: the library's parser steps over a broken sequence by its lead byte alone and can run off the
    end of the text, so a document that is not UTF-8 is never handed to it. */
bool isValidUtf8(const unsigned char* p, const unsigned char* end)
{
    while (p < end)
    {
        const unsigned char lead = *p++;
        if (lead < 0x80)
            continue;
        int following = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF)
            following = 1;
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            following = 2;
            if (lead == 0xE0)
                low = 0xA0; // no overlong forms
            else if (lead == 0xED)
                high = 0x9F; // no surrogates
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            following = 3;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F; // nothing beyond U+10FFFF
        }
        else
            return false;
        if (end - p < following || *p < low || *p > high)
            return false;
        ++p;
        for (int i = 1; i < following; ++i, ++p)
            if (*p < 0x80 || *p > 0xBF)
                return false;
    }
    return true;
}

/** The document type runs to the '>' that balances its '<', quotes or not, as the parser reads it. */
const char* afterDocumentType(const char* p, const char* end, bool& hasInternalDeclarations)
{
    int open = 1;
    for (p += 9; p < end; ++p)
    {
        if (*p == '[')
            hasInternalDeclarations = true;
        else if (*p == '<')
            ++open;
        else if (*p == '>' && --open == 0)
            return p + 1;
    }
    return nullptr;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == ':' || c == '.';
}

bool startsWithIgnoringCase(const char* p, const char* end, const char* literal)
{
    const auto length = std::strlen(literal);
    if (static_cast<std::size_t>(end - p) < length)
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(p[i])) != literal[i])
            return false;
    return true;
}

/** The first byte after an entity reference at p (on its '&'), or nullptr when it is not one the parser
    reads exactly: it reads a broken or unknown one by running to the next ';', or by stepping over one more
    byte, through any tags in between. Numeric ones must name a character. */
const char* afterEntity(const char* p, const char* end)
{
    ++p;
    for (const char* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        if (startsWithIgnoringCase(p, end, name))
            return p + std::strlen(name);
    if (p == end || *p != '#')
        return nullptr;
    ++p;
    const bool hex = p < end && (*p == 'x' || *p == 'X');
    if (hex)
        ++p;
    long code = 0;
    int digits = 0;
    for (; p < end && *p != ';'; ++p, ++digits)
    {
        const char c = *p;
        int value = -1;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        if (value < 0 || digits >= 7)
            return nullptr;
        code = code * (hex ? 16 : 10) + value;
    }
    if (p == end || digits == 0 || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return nullptr;
    return p + 1;
}

/** A start tag at p (on its '<'), read as strictly as the parser reads one: name, then name="value" pairs,
    then '>' or "/>". The parser goes on reading after a broken tag from wherever it stopped, so a tag that
    is not exactly this could hide elements from the scan. The first byte after the tag, or nullptr. */
const char* afterStartTag(const char* p, const char* end, bool& empty)
{
    ++p;
    if (p == end || !isNameChar(*p))
        return nullptr;
    while (p < end && isNameChar(*p))
        ++p;
    for (;;)
    {
        while (p < end && isSpace(*p))
            ++p;
        if (p == end)
            return nullptr;
        if (*p == '>')
        {
            empty = false;
            return p + 1;
        }
        if (*p == '/')
        {
            if (end - p < 2 || p[1] != '>')
                return nullptr;
            empty = true;
            return p + 2;
        }
        if (!isNameChar(*p))
            return nullptr;
        while (p < end && isNameChar(*p))
            ++p;
        while (p < end && isSpace(*p))
            ++p;
        if (p == end || *p != '=')
            return nullptr;
        ++p;
        while (p < end && isSpace(*p))
            ++p;
        if (p == end || (*p != '"' && *p != '\''))
            return nullptr;
        const char quote = *p++;
        while (p < end && *p != quote)
        {
            if (*p == '&')
            {
                p = afterEntity(p, end);
                if (p == nullptr)
                    return nullptr;
            }
            else
                ++p;
        }
        if (p == end)
            return nullptr;
        ++p;
    }
}
} // namespace

juce::Result SafeXml::checkStructure(const char* utf8, std::size_t size, const Limits& limits)
{
    if (size > limits.maxBytes)
        return juce::Result::fail("document larger than " + juce::String(limits.maxBytes) + " bytes");
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8);
    if (size == 0)
        return juce::Result::ok();
    if (!isValidUtf8(bytes, bytes + size) || std::memchr(utf8, 0, size) != nullptr)
        return juce::Result::fail("not UTF-8 text");

    const char* p = utf8;
    const char* const end = utf8 + size;
    int depth = 0;
    bool rootSeen = false;
    while (p < end)
    {
        if (*p == '&')
        {
            if (depth == 0)
                return juce::Result::fail("text outside the root element");
            p = afterEntity(p, end);
            if (p == nullptr)
                return juce::Result::fail("an entity reference that is not one");
            continue;
        }
        if (*p != '<')
        {
            ++p;
            continue;
        }

        const char* next = nullptr;
        if (startsWith(p, end, "<!--"))
            next = after(p + 4, end, "-->");
        else if (startsWith(p, end, "<![CDATA["))
        {
            if (depth == 0)
                return juce::Result::fail("CDATA outside the root element");
            next = after(p + 9, end, "]]>");
        }
        else if (startsWith(p, end, "<?"))
        {
            // Inside an element the parser steps back over an instruction followed by text, again and
            // again, for ever.
            if (depth > 0)
                return juce::Result::fail("processing instruction inside an element");
            next = after(p + 2, end, "?>");
        }
        else if (startsWith(p, end, "<!DOCTYPE"))
        {
            if (depth > 0 || rootSeen)
                return juce::Result::fail("document type inside the document");
            bool internal = false;
            next = afterDocumentType(p, end, internal);
            // Declarations there can define entities that expand into elements: nothing we read needs them.
            if (internal)
                return juce::Result::fail("document type with internal declarations");
        }
        else if (startsWith(p, end, "<!"))
            return juce::Result::fail("unknown markup declaration");
        else if (startsWith(p, end, "</"))
        {
            if (depth == 0)
                return juce::Result::fail("closing tag without an open element");
            // The parser closes the innermost element at any closing tag, whatever its name.
            next = afterByte(p + 2, end, '>');
            --depth;
        }
        else
        {
            bool empty = false;
            next = afterStartTag(p, end, empty);
            if (next == nullptr)
                return juce::Result::fail("a tag the parser would not read whole");
            if (depth + 1 > limits.maxDepth)
                return juce::Result::fail("elements nested deeper than " + juce::String(limits.maxDepth));
            rootSeen = true;
            if (!empty)
                ++depth;
        }

        if (next == nullptr)
            return juce::Result::fail("unterminated markup");
        p = next;
    }
    return juce::Result::ok();
}

std::unique_ptr<juce::XmlElement> SafeXml::parse(const juce::String& text, juce::String& error,
                                                 const Limits& limits)
{
    if (auto checked = checkStructure(text.toRawUTF8(), text.getNumBytesAsUTF8(), limits); checked.failed())
    {
        error = checked.getErrorMessage();
        return nullptr;
    }
    // Parsed from text, never from the file: the parser then has no source from which a document type
    // could pull in another file.
    juce::XmlDocument document(text);
    auto root = document.getDocumentElement();
    if (root == nullptr)
        error = document.getLastParseError().isNotEmpty() ? document.getLastParseError()
                                                          : juce::String("not an XML document");
    return root;
}

juce::Result SafeXml::readText(const juce::File& file, juce::String& text, const Limits& limits)
{
    if (!file.exists())
        return juce::Result::fail("no file " + file.getFullPathName());
    juce::MemoryBlock bytes;
    if (auto r = RegularFile::read(file, bytes, limits.maxBytes); r.failed())
        return r;

    const auto size = bytes.getSize();
    // An empty file holds no block at all: it is an empty text.
    if (size == 0)
    {
        text = {};
        return juce::Result::ok();
    }
    const auto* data = static_cast<const unsigned char*>(bytes.getData());
    // UTF-16 with its byte-order mark is converted by the library; anything else must be UTF-8 already,
    // rather than be mended into some other text.
    const bool utf16 =
        size >= 2 && ((data[0] == 0xFE && data[1] == 0xFF) || (data[0] == 0xFF && data[1] == 0xFE));
    if (!utf16 && (!isValidUtf8(data, data + size) || std::memchr(data, 0, size) != nullptr))
        return juce::Result::fail("not UTF-8 text: " + file.getFullPathName());
    text = juce::String::createStringFromData(bytes.getData(), static_cast<int>(size));
    return juce::Result::ok();
}

juce::Result SafeXml::checkFile(const juce::File& file, const Limits& limits)
{
    if (!file.existsAsFile())
        return juce::Result::ok();
    juce::String text;
    if (auto r = readText(file, text, limits); r.failed())
        return r;
    return checkStructure(text.toRawUTF8(), text.getNumBytesAsUTF8(), limits);
}

std::unique_ptr<juce::XmlElement> SafeXml::parseFile(const juce::File& file, juce::String& error,
                                                     const Limits& limits)
{
    juce::String text;
    if (auto r = readText(file, text, limits); r.failed())
    {
        error = r.getErrorMessage();
        return nullptr;
    }
    return parse(text, error, limits);
}

} // namespace platform
