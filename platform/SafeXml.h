#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace platform
{

/** How much of a document SafeXml accepts. */
struct XmlLimits
{
    /** Deepest element nesting accepted; the root element is depth 1. */
    int maxDepth = 64;
    /** Largest document accepted, in bytes of UTF-8. */
    std::size_t maxBytes = 16u * 1024u * 1024u;
};

/** Reads XML that comes from outside (the user's files, downloaded or hand-made documents) without letting
    the document decide how deep the parser recurses or how much it reads.

    The library's parser recurses once per nested element and expands entities declared in a document
    type's internal declarations, so a document nested a few ten thousand deep overflows the stack before
    any check of ours runs, and it can read past the end of text that is not UTF-8. Every document
    therefore goes through a flat scan first: it checks the text is UTF-8, follows comments,
    CDATA sections, processing instructions, the document type and quoted attribute values, counts the
    nesting of elements, and refuses a document deeper than the limit, a document type with internal
    declarations, or markup it cannot follow. Only then is the document parsed. Any thread. */
class SafeXml
{
public:
    using Limits = XmlLimits;

    /** The flat scan alone: ok, or why the document would not be parsed. It does not check that the
        document is well formed; the parser does that. */
    [[nodiscard]] static juce::Result checkStructure(const char* utf8, std::size_t size,
                                                     const Limits& limits);

    /** A file's text: refused over the size limit (before it is read) and when it is neither UTF-8 nor
        UTF-16 with a byte-order mark. */
    [[nodiscard]] static juce::Result readText(const juce::File& file, juce::String& text,
                                               const Limits& limits = {});

    /** The flat scan of a file, for files that the library reads itself (a properties file): ok when the
        file is missing or passes the scan. */
    [[nodiscard]] static juce::Result checkFile(const juce::File& file, const Limits& limits = {});

    /** The document's root element, or nullptr with `error` saying why. */
    static std::unique_ptr<juce::XmlElement> parse(const juce::String& text, juce::String& error,
                                                   const Limits& limits = {});

    /** Reads and parses a file; a file over the size limit is refused before it is read. */
    static std::unique_ptr<juce::XmlElement> parseFile(const juce::File& file, juce::String& error,
                                                       const Limits& limits = {});
};

} // namespace platform
