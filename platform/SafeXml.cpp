#include "platform/SafeXml.h"

#include <algorithm>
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
} // namespace

juce::Result SafeXml::checkStructure(const char* utf8, std::size_t size, const Limits& limits)
{
    if (size > limits.maxBytes)
        return juce::Result::fail("document larger than " + juce::String(limits.maxBytes) + " bytes");

    const char* p = utf8;
    const char* const end = utf8 + size;
    int depth = 0;
    while (p < end)
    {
        p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
        if (p == nullptr)
            break;

        // Sections whose content is never markup.
        const char* skipped = nullptr;
        if (startsWith(p, end, "<!--"))
            skipped = after(p + 4, end, "-->");
        else if (startsWith(p, end, "<![CDATA["))
            skipped = after(p + 9, end, "]]>");
        else if (startsWith(p, end, "<?"))
            skipped = after(p + 2, end, "?>");
        else if (startsWith(p, end, "<!DOCTYPE"))
        {
            bool internal = false;
            skipped = afterDocumentType(p, end, internal);
            // Declarations there can define entities that expand into elements: nothing we read needs them.
            if (internal)
                return juce::Result::fail("document type with internal declarations");
        }
        else if (startsWith(p, end, "<!"))
            return juce::Result::fail("unknown markup declaration");
        else if (startsWith(p, end, "</"))
        {
            skipped = afterByte(p + 2, end, '>');
            depth = std::max(0, depth - 1);
        }
        else
        {
            // A start tag: attribute values may hold '>' and '/', so they are stepped over whole.
            const char* q = p + 1;
            for (; q < end && *q != '>'; ++q)
            {
                if (*q == '<')
                    return juce::Result::fail("'<' inside a tag");
                if (*q == '"' || *q == '\'')
                {
                    q = afterByte(q + 1, end, *q);
                    if (q == nullptr)
                        return juce::Result::fail("unterminated attribute value");
                    --q;
                }
            }
            if (q == end)
                return juce::Result::fail("unterminated tag");
            const bool empty = q[-1] == '/' && q - 1 > p;
            if (depth + 1 > limits.maxDepth)
                return juce::Result::fail("elements nested deeper than " + juce::String(limits.maxDepth));
            if (!empty)
                ++depth;
            skipped = q + 1;
        }

        if (skipped == nullptr)
            return juce::Result::fail("unterminated markup");
        p = skipped;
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

juce::Result SafeXml::checkFile(const juce::File& file, const Limits& limits)
{
    if (!file.existsAsFile())
        return juce::Result::ok();
    if (file.getSize() > static_cast<juce::int64>(limits.maxBytes))
        return juce::Result::fail("file larger than " + juce::String(limits.maxBytes) + " bytes");
    const auto text = file.loadFileAsString();
    return checkStructure(text.toRawUTF8(), text.getNumBytesAsUTF8(), limits);
}

std::unique_ptr<juce::XmlElement> SafeXml::parseFile(const juce::File& file, juce::String& error,
                                                     const Limits& limits)
{
    if (!file.existsAsFile())
    {
        error = "no file " + file.getFullPathName();
        return nullptr;
    }
    if (file.getSize() > static_cast<juce::int64>(limits.maxBytes))
    {
        error = "file larger than " + juce::String(limits.maxBytes) + " bytes";
        return nullptr;
    }
    juce::FileInputStream in(file);
    if (in.failedToOpen())
    {
        error = "cannot read " + file.getFullPathName();
        return nullptr;
    }
    return parse(in.readEntireStreamAsString(), error, limits);
}

} // namespace platform
