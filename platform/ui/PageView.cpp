/*
 * Turns a small part of HTML into blocks of styled spans, breaks them into lines for the current
 * width, and draws, scrolls and opens links on the result. loadHtml parses, lays out and returns
 * to the top, in that order, because scrolling is limited by the height the layout finds. The
 * laid-out fragments keep page coordinates, and the origin of the view's bounds is the scroll
 * position, so scrolling needs no new layout. Drawing and link lookup both read those fragments,
 * which are rebuilt when the page, the font size or the width changes.
 */
#include "platform/ui/PageView.h"

#include "platform/DesktopLauncher.h"
#include "platform/ui/Fonts.h"

#include <algorithm>
#include <optional>
#include <string>

namespace platform::ui
{

namespace
{

using Text = std::u32string;

// One element per code point, so an index counts whole characters, which a UTF-8 string would not
// give.
Text toText(const juce::String& s)
{
    Text result;
    result.reserve(static_cast<size_t>(s.length()));
    for (auto p = s.getCharPointer(); !p.isEmpty();)
        result.push_back(static_cast<char32_t>(p.getAndAdvance()));
    return result;
}

juce::String toString(const Text& text)
{
    static_assert(sizeof(juce::CharPointer_UTF32::CharType) == sizeof(char32_t));
    // Reads up to the first zero character. A numeric reference cannot put one in, as
    // numericReference replaces code 0.
    return juce::String(
        juce::CharPointer_UTF32(reinterpret_cast<const juce::CharPointer_UTF32::CharType*>(text.c_str())));
}

bool isSpace(char32_t c)
{
    // The no-break space is not in this set, so it is neither merged with its neighbours nor used
    // to break a line.
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f';
}

bool isAsciiLetter(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

bool isAsciiDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

char32_t asciiLower(char32_t c)
{
    // Changes ASCII letters only, one for one, so a lowered text has the same length and indexes
    // as its source.
    return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
}

Text asciiLower(Text text)
{
    for (auto& c : text)
        c = asciiLower(c);
    return text;
}

// Character references ------------------------------------------------------------------------------------

struct NamedReference
{
    // Without '&' and ';', and matched with its case as written here.
    const char32_t* name;
    char32_t value;
};

constexpr NamedReference namedReferences[] = {
    { U"amp", U'&' },     { U"lt", U'<' },       { U"gt", U'>' },      { U"quot", U'"' },
    { U"apos", U'\'' },   { U"nbsp", 0xa0 },     { U"copy", 0xa9 },    { U"reg", 0xae },
    { U"trade", 0x2122 }, { U"hellip", 0x2026 }, { U"mdash", 0x2014 }, { U"ndash", 0x2013 },
    { U"bull", 0x2022 },  { U"deg", 0xb0 },      { U"middot", 0xb7 },  { U"times", 0xd7 },
};

constexpr char32_t replacementCharacter = 0xfffd;
constexpr size_t longestReference = 32; // between '&' and ';'

/** The character a numeric reference stands for; the replacement character for nothing sensible. */
std::optional<char32_t> numericReference(const Text& name)
{
    // The name still has its '#'. "#65" has its digits from index 1 and "#x41" from index 2; "#"
    // and "#x" have none and are refused.
    const bool hex = name.size() > 1 && (name[1] == U'x' || name[1] == U'X');
    const size_t first = hex ? 2 : 1;
    if (first >= name.size())
        return std::nullopt;
    unsigned long value = 0;
    for (size_t i = first; i < name.size(); ++i)
    {
        const char32_t c = name[i];
        unsigned digit = 0;
        if (isAsciiDigit(c))
            digit = c - U'0';
        else if (hex && asciiLower(c) >= U'a' && asciiLower(c) <= U'f')
            digit = asciiLower(c) - U'a' + 10;
        else
            return std::nullopt;
        // For "#x41" the value goes 4, then 4 * 16 + 1 = 65, the letter A.
        value = std::min(value * (hex ? 16u : 10u) + digit, 0x110000ul); // stops growing past the last code
    }
    // Control codes other than tab, line feed and carriage return, surrogates, and values past the
    // last code point become the replacement character.
    const bool control = value < 0x20 && value != 0x09 && value != 0x0a && value != 0x0d;
    if (control || value >= 0x110000 || (value >= 0xd800 && value <= 0xdfff))
        return replacementCharacter;
    return static_cast<char32_t>(value);
}

Text decode(const Text& in)
{
    Text out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i)
    {
        if (in[i] != U'&')
        {
            out.push_back(in[i]);
            continue;
        }
        // Looked for nearby only, so text full of '&' costs no more than any other text.
        const auto searchEnd = std::min(in.size(), i + 2 + longestReference);
        // For "&amp;" at index 0 this stops at 4, the ';', and the name is the three characters
        // between.
        auto end = i + 1;
        while (end < searchEnd && in[end] != U';')
            ++end;
        // No ';' close enough, or "&;" with nothing between: the '&' is plain text and reading
        // goes on right after it.
        if (end >= searchEnd || end == i + 1)
        {
            out.push_back(U'&');
            continue;
        }
        const Text name = in.substr(i + 1, end - i - 1);
        std::optional<char32_t> value;
        if (name[0] == U'#')
            value = numericReference(name);
        else
            for (const auto& reference : namedReferences)
                if (name == reference.name)
                    value = reference.value;
        if (!value)
        {
            out.push_back(U'&'); // not a reference: kept as written
            continue;
        }
        out.push_back(*value);
        // The loop's own step then passes the ';'. The result is not decoded again, so "&amp;lt;"
        // gives the text "&lt;".
        i = end;
    }
    return out;
}

// Parsing --------------------------------------------------------------------------------------------------

struct Tag
{
    Text name; // lower case
    bool closing = false;
    bool selfClosing = false;
    std::vector<std::pair<Text, Text>> attributes; // lower-case names, decoded values

    // The first attribute wins when a name is repeated; a missing one gives an empty text, just
    // like an empty value.
    Text attribute(const Text& wanted) const
    {
        for (const auto& [name, value] : attributes)
            if (name == wanted)
                return value;
        return {};
    }
};

/** Tags whose contents are not text to show. */
const Text droppedContents[] = { U"script", U"style", U"title" };

/** Tags that begin and end a paragraph of their own but have no look of their own here. */
const Text blockBreaks[] = { U"div",   U"section", U"article", U"header", U"footer",  U"blockquote", U"pre",
                             U"table", U"tr",      U"hr",      U"center", U"address", U"dl",         U"dt",
                             U"dd",    U"nav",     U"main",    U"body",   U"figure",  U"figcaption" };

template <typename Table> bool contains(const Table& table, const Text& name)
{
    return std::find(std::begin(table), std::end(table), name) != std::end(table);
}

using Block = PageView::Block;
using BlockKind = PageView::BlockKind;

// Goes through the page once, from front to back. Characters gather in spans for the block being
// built, and endBlock turns them into a finished block. Bold, italic and link belong to the parser
// and not to the block, so they carry on across paragraphs until their closing tags.
class Parser
{
public:
    explicit Parser(const juce::String& html) : in(toText(html)), lower(asciiLower(in)) {}

    PageView::Document run()
    {
        while (pos < in.size())
        {
            if (in[pos] == U'<')
                readMarkup();
            else
                readText();
        }
        // Text still open at the end of the page is kept.
        endBlock();
        // Moves the result out, so a parser is good for one run.
        return std::move(blocks);
    }

private:
    struct SpanText
    {
        Text text;
        bool bold;
        bool italic;
        Text link;
    };

    void readText()
    {
        auto end = in.find(U'<', pos);
        if (end == Text::npos)
            end = in.size();
        // Decoded only after the next '<' has been found, so "&lt;" shows as a character and
        // cannot begin a tag.
        appendText(decode(in.substr(pos, end - pos)));
        pos = end;
    }

    void readMarkup()
    {
        if (lower.compare(pos, 4, U"<!--") == 0)
        {
            const auto end = in.find(U"-->", pos + 4);
            // A comment that is not closed takes the rest of the page with it.
            pos = end == Text::npos ? in.size() : end + 3;
            return;
        }
        const char32_t next = pos + 1 < in.size() ? in[pos + 1] : 0;
        // A doctype or processing instruction is skipped up to its '>'.
        if (next == U'!' || next == U'?')
        {
            const auto end = in.find(U'>', pos);
            pos = end == Text::npos ? in.size() : end + 1;
            return;
        }
        const bool closing = next == U'/';
        const size_t nameStart = pos + (closing ? 2 : 1);
        if (nameStart < in.size() && isAsciiLetter(in[nameStart]))
        {
            // readTag moves pos on even when it returns nothing, so the main loop still advances.
            if (auto tag = readTag(nameStart, closing))
                handle(*tag);
            return;
        }
        // A '<' that starts no tag ("a < b", "3<4") is text.
        appendText(Text(1, U'<'));
        // Only the '<' is used up; what follows is read as ordinary text.
        ++pos;
    }

    /** Reads the tag whose name starts at nameStart and moves past it. As in a browser, a tag runs to its
        '>' whatever it holds, and one the page ends inside is dropped: reading never goes back, so no input
        is read more than once. */
    std::optional<Tag> readTag(size_t nameStart, bool closing)
    {
        size_t p = nameStart;
        Tag tag;
        tag.closing = closing;
        // As a browser reads it: the name runs to white space, '/' or '>', so "<br#x>" is no line break.
        while (p < in.size() && !isSpace(in[p]) && in[p] != U'/' && in[p] != U'>')
            tag.name.push_back(asciiLower(in[p++]));
        while (true)
        {
            while (p < in.size() && (isSpace(in[p]) || in[p] == U'/'))
            {
                // Set again for each character of the run, so only a '/' right before the '>'
                // counts: "<style/>" closes itself, "<style/ >" does not.
                tag.selfClosing = in[p] == U'/';
                ++p;
            }
            if (p >= in.size())
            {
                pos = in.size();
                return std::nullopt;
            }
            if (in[p] == U'>')
                break;
            tag.selfClosing = false;
            Text name;
            // The name is empty when a stray '=' comes first. The value after it is still read,
            // which keeps the loop moving, and the pair is then left out.
            while (p < in.size() && !isSpace(in[p]) && in[p] != U'=' && in[p] != U'>' && in[p] != U'/')
                name.push_back(asciiLower(in[p++]));
            while (p < in.size() && isSpace(in[p]))
                ++p;
            Text value;
            if (p < in.size() && in[p] == U'=')
            {
                ++p;
                while (p < in.size() && isSpace(in[p]))
                    ++p;
                if (p < in.size() && (in[p] == U'"' || in[p] == U'\''))
                {
                    const auto quote = in[p];
                    // Inside quotes a '>' belongs to the value. Without the closing quote the tag
                    // never ends, so it and the rest of the page are dropped.
                    const auto end = in.find(quote, p + 1);
                    if (end == Text::npos)
                    {
                        pos = in.size();
                        return std::nullopt;
                    }
                    value = in.substr(p + 1, end - p - 1);
                    p = end + 1;
                }
                else
                {
                    // A '/' does not end an unquoted value, so addresses with slashes stay whole.
                    while (p < in.size() && !isSpace(in[p]) && in[p] != U'>')
                        value.push_back(in[p++]);
                }
            }
            if (!name.empty())
                tag.attributes.emplace_back(name, decode(value));
        }
        pos = p + 1;
        return tag;
    }

    void handle(const Tag& tag)
    {
        const auto& name = tag.name;
        if (!tag.closing && contains(droppedContents, name))
        {
            if (!tag.selfClosing)
            {
                // Moves to the closing tag, not past it. That tag is then read normally and does
                // nothing except where its name is handled below. Without one, the rest of the
                // page is dropped.
                const auto end = lower.find(U"</" + name, pos);
                pos = end == Text::npos ? in.size() : end;
            }
            return;
        }
        if (name.size() == 2 && name[0] == U'h' && name[1] >= U'1' && name[1] <= U'6')
        {
            endBlock();
            // Deeper headings than the page style has look like the smallest.
            static constexpr BlockKind kinds[] = { BlockKind::heading1, BlockKind::heading2,
                                                   BlockKind::heading3 };
            // h2 gives index 1, heading2; h5 gives 4, which is held to 2, heading3.
            if (!tag.closing)
                startBlock(kinds[std::min(2, static_cast<int>(name[1] - U'1'))]);
            return;
        }
        if (name == U"p" || contains(blockBreaks, name))
        {
            endBlock();
            // The other tags only end the current block; text after them opens a paragraph by
            // itself in append.
            if (!tag.closing && name == U"p")
                startBlock(BlockKind::paragraph);
            return;
        }
        if (name == U"br")
        {
            if (!tag.closing)
                lineBreak();
            return;
        }
        // Counts nesting rather than switching, so in "<b><strong>x</b>y</strong>" the y is still
        // bold. A closing tag too many stops at 0. Links do not nest: a closing tag clears the
        // link.
        if (name == U"b" || name == U"strong")
            bold = std::max(0, bold + (tag.closing ? -1 : 1));
        else if (name == U"i" || name == U"em")
            italic = std::max(0, italic + (tag.closing ? -1 : 1));
        else if (name == U"a")
            link = tag.closing ? Text() : trimmed(tag.attribute(U"href"));
        else if (name == U"img" && !tag.closing)
            appendText(tag.attribute(U"alt"));
        else if (name == U"ul" || name == U"ol")
            list(tag.closing, name == U"ol");
        else if (name == U"li")
            listItem(tag.closing);
        // Any other tag is dropped and its text kept.
    }

    // Control characters go from the ends together with white space; those in the middle stay.
    static Text trimmed(const Text& text)
    {
        size_t start = 0, end = text.size();
        while (start < end && (isSpace(text[start]) || text[start] < 0x20))
            ++start;
        while (end > start && (isSpace(text[end - 1]) || text[end - 1] < 0x20))
            --end;
        return text.substr(start, end - start);
    }

    void list(bool closing, bool ordered)
    {
        endBlock();
        if (!closing)
            lists.push_back({ ordered, 0 });
        else if (!lists.empty())
            lists.pop_back();
    }

    void listItem(bool closing)
    {
        endBlock();
        if (closing)
            return;
        startBlock(BlockKind::listItem);
        // An item outside any list is still indented one step and gets a bullet.
        current.listDepth = std::max(1, static_cast<int>(lists.size()));
        // Counted up before use, so the first item is "1.". Each list has its own count, so a
        // nested list does not disturb the numbers around it.
        if (!lists.empty() && lists.back().ordered)
            current.marker = juce::String(++lists.back().count) + ".";
        else
            current.marker = juce::String::charToString(0x2022);
    }

    void startBlock(BlockKind kind)
    {
        // A block left unclosed, such as a second "<p>" without "</p>", is finished here and not
        // lost.
        endBlock();
        current = Block();
        current.kind = kind;
        open = true;
    }

    void endBlock()
    {
        if (!open)
            return;
        // Trailing spaces and breaks show nothing.
        while (!spans.empty())
        {
            auto& text = spans.back().text;
            while (!text.empty() && (text.back() == U' ' || text.back() == U'\n'))
                text.pop_back();
            if (!text.empty())
                break;
            spans.pop_back();
        }
        // A block with nothing to show is dropped, marker included. An empty first item still uses
        // up its number, so the next one reads "2.".
        if (!spans.empty())
        {
            for (const auto& span : spans)
                current.spans.push_back({ toString(span.text), span.bold, span.italic, toString(span.link) });
            blocks.push_back(std::move(current));
        }
        spans.clear();
        current = Block();
        open = false;
    }

    // Looks back through all spans of the block, so "a <b> b</b>" gets one space although the two
    // spaces differ in style.
    char32_t lastCharacter() const
    {
        for (auto it = spans.rbegin(); it != spans.rend(); ++it)
            if (!it->text.empty())
                return it->text.back();
        return 0;
    }

    void append(char32_t c)
    {
        // Text outside any block tag becomes a paragraph.
        if (!open)
            startBlock(BlockKind::paragraph);
        const bool isBold = bold > 0, isItalic = italic > 0;
        // A new span starts only where the look or the link changes; otherwise the last one grows.
        if (spans.empty() || spans.back().bold != isBold || spans.back().italic != isItalic ||
            spans.back().link != link)
            spans.push_back({ {}, isBold, isItalic, link });
        spans.back().text.push_back(c);
    }

    /** Runs of white space show as one space, and none at the start of a line. */
    void appendText(const Text& text)
    {
        for (auto c : text)
        {
            if (isSpace(c))
            {
                const auto last = lastCharacter();
                // Nothing is added when no block is open, so the white space between tags does not
                // make empty paragraphs.
                if (open && last != 0 && last != U' ' && last != U'\n')
                    append(U' ');
                continue;
            }
            append(c);
        }
    }

    void lineBreak()
    {
        if (!open)
            startBlock(BlockKind::paragraph);
        // Spans are never empty: each is made for a character, and one emptied here is removed.
        if (!spans.empty() && spans.back().text.back() == U' ')
        {
            // A space just before the break shows nothing. The spaces after it are skipped in
            // appendText, so "a <br> b" becomes "a", a break and "b".
            spans.back().text.pop_back();
            if (spans.back().text.empty())
                spans.pop_back();
        }
        append(U'\n');
    }

    struct List
    {
        bool ordered;
        // The number given to the latest item.
        int count;
    };

    // Must stay declared before lower, which is made from it in the constructor.
    const Text in;
    const Text lower; // for finding closing tags whatever their case
    size_t pos = 0;
    PageView::Document blocks;
    Block current;
    std::vector<SpanText> spans;
    // True while current is being filled. spans is emptied whenever this becomes false.
    bool open = false;
    // How many bold tags are open now, never below 0; italic counts the same way.
    int bold = 0;
    int italic = 0;
    Text link;
    std::vector<List> lists;
};

// Layout ---------------------------------------------------------------------------------------------------

struct BlockStyle
{
    BlockKind kind;
    // Multiplies the body size: at 16 points a scale of 1.6 gives 25.6.
    float sizeScale;
    bool bold;
    float spaceBefore;
    float spaceAfter;
};

constexpr BlockStyle blockStyles[] = {
    { BlockKind::paragraph, 1.0f, false, 0.0f, 10.0f }, { BlockKind::heading1, 1.6f, true, 8.0f, 10.0f },
    { BlockKind::heading2, 1.35f, true, 6.0f, 8.0f },   { BlockKind::heading3, 1.15f, true, 4.0f, 6.0f },
    { BlockKind::listItem, 1.0f, false, 0.0f, 4.0f },
};

const BlockStyle& styleOf(BlockKind kind)
{
    for (const auto& style : blockStyles)
        if (style.kind == kind)
            return style;
    // A kind without a row is laid out as a paragraph, which therefore has to stay first.
    return blockStyles[0];
}

/** Where each character of a word starts, and where the word ends: one measurement for the whole word, so
    breaking a long one costs no more than placing it. */
std::vector<float> characterEdges(const juce::Font& font, const Text& word)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    font.getGlyphPositions(toString(word), glyphs, offsets);
    // One more than the characters, the last being the word's full width. Edges 0, 7 and 15 for
    // "ab" make the b 8 wide.
    std::vector<float> edges(word.size() + 1, 0.0f);
    if (static_cast<size_t>(offsets.size()) == edges.size())
    {
        for (size_t i = 0; i < edges.size(); ++i)
            edges[i] = offsets[static_cast<int>(i)] - offsets[0];
        return edges;
    }
    // The typeface did not give one glyph per character: measure each start instead.
    for (size_t i = 1; i < edges.size(); ++i)
        edges[i] = font.getStringWidthFloat(toString(word.substr(0, i)));
    return edges;
}

constexpr float pageMargin = 12.0f;
constexpr int deepestIndentedList = 6; // deeper lists are drawn at this depth, so text stays on the page
constexpr float listIndent = 22.0f;
constexpr float markerGap = 6.0f;
constexpr float lineSpacing = 1.25f;
constexpr float wheelStep = 200.0f; // points per unit of wheel movement

} // namespace

// The list marker is held separately and is not part of the result.
juce::String PageView::Block::plainText() const
{
    juce::String result;
    for (const auto& span : spans)
        result += span.text;
    return result;
}

// Not URL::launchInDefaultBrowser: it hands the address to a shell, which would run what a link hides.
PageView::PageView()
    : linkOpener([](const juce::URL& url)
                 // With no browser to take it nothing is lost: the page stays as it is.
                 { (void)platform::DesktopLauncher::shared().open(url.toString(true)); })
{
    // draw leaves out only fragments wholly outside the view; those partly outside are cut at the
    // edge here.
    setClipsToBounds(true);
}

PageView::PageView(juce::Rectangle<float> initialFrame) : PageView()
{
    setFrame(initialFrame);
}

PageView::~PageView() = default;

PageView::Document PageView::parse(const juce::String& html)
{
    return Parser(html).run();
}

juce::String PageView::decodeEntities(const juce::String& text)
{
    return toString(decode(toText(text)));
}

// Accepts only http and https addresses that have "//" and a host, after trimming the ends.
// Relative addresses and any other scheme are refused.
bool PageView::isOpenableLink(const juce::String& href)
{
    const auto address = href.trim();
    for (auto p = address.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c < 0x20 || c == 0x7f)
            return false; // a browser would strip these and might read another scheme
    }
    const int colon = address.indexOfChar(':');
    // Refuses an address with no colon as well as one with nothing before it.
    if (colon <= 0)
        return false;
    const auto scheme = address.substring(0, colon);
    if (!scheme.equalsIgnoreCase("http") && !scheme.equalsIgnoreCase("https"))
        return false;
    const auto rest = address.substring(colon + 1);
    if (!rest.startsWith("//"))
        return false;
    // The host: between "//" and the path, after any user name, before any port.
    const auto authority = rest.substring(2).initialSectionNotContaining("/?#");
    const auto hostAndPort = authority.fromLastOccurrenceOf("@", false, false);
    // "host:80" gives "host", while ":80" gives nothing and is refused. A host in square brackets
    // contains colons itself, so it is kept whole.
    const auto host =
        hostAndPort.startsWithChar('[') ? hostAndPort : hostAndPort.upToFirstOccurrenceOf(":", false, false);
    return host.isNotEmpty();
}

void PageView::loadHtml(const juce::String& html)
{
    doc = parse(html);
    relayout();
    setContentOffset(0.0f);
}

bool PageView::loadFile(const juce::File& file)
{
    // A false result here or below leaves the page already shown as it was.
    if (!file.existsAsFile() || file.getSize() > maximumFileSize)
        return false;
    juce::FileInputStream stream(file);
    if (stream.failedToOpen())
        return false;
    loadHtml(stream.readEntireStreamAsString());
    return true;
}

// Scrolling ------------------------------------------------------------------------------------------------

float PageView::maximumContentOffset() const
{
    // A page 900 high in a view 300 high scrolls up to 600; one that fits gives 0.
    return std::max(0.0f, height - bounds().getHeight());
}

void PageView::setContentOffset(float y)
{
    // Every scroll passes through here, so the offset stays between 0 and the maximum. Calling it
    // with the current offset brings it back in range after the page or the view has changed size.
    const float clamped = juce::jlimit(0.0f, maximumContentOffset(), y);
    if (clamped == bounds().getY())
        return;
    setBounds(bounds().withY(clamped));
    setNeedsDisplay();
}

// A wheel movement of 0.25 lowers the offset by 50 points, towards the top.
void PageView::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // A page that fits leaves the wheel to whatever holds it.
    if (maximumContentOffset() <= 0.0f)
        Component::mouseWheelMove(event, wheel);
    else
        setContentOffset(contentOffset() - wheel.deltaY * wheelStep);
}

// Links ----------------------------------------------------------------------------------------------------

juce::String PageView::linkAt(juce::Point<float> point) const
{
    // The point is in page coordinates, scroll included, like the fragments. Spaces between words
    // belong to no fragment.
    for (const auto& fragment : laidOut)
        if (fragment.link.isNotEmpty() && fragment.area.contains(point))
            return fragment.link;
    return {};
}

bool PageView::activateLinkAt(juce::Point<float> point)
{
    const auto href = linkAt(point);
    if (href.isEmpty() || !isOpenableLink(href) || !linkOpener)
        return false;
    // Trimmed in the same way as in isOpenableLink, so the address opened is the one that was
    // checked.
    linkOpener(juce::URL(href.trim()));
    return true;
}

// Touches --------------------------------------------------------------------------------------------------

void PageView::touchesBegan(const TouchSet& touches)
{
    // Only one touch is followed at a time; trackedTouch is negative when there is none.
    if (trackedTouch >= 0 || touches.empty())
        return;
    trackedTouch = touches.front()->id;
    touchStart = touches.front()->location;
    offsetAtTouchStart = contentOffset();
    dragging = false;
}

void PageView::touchesMoved(const TouchSet& touches)
{
    for (const auto* touch : touches)
    {
        if (touch->id != trackedTouch)
            continue;
        // Taken from the touches' own locations and not from page coordinates, which shift as the
        // page scrolls under the finger.
        const auto moved = touch->location - touchStart;
        // Movement in any direction counts, and once dragging starts it lasts until the touch
        // ends, so returning to the start is no longer a tap.
        if (!dragging && moved.getDistanceFromOrigin() > tapSlop)
            dragging = true;
        // Worked out from the offset at the start, so small steps add no error: from 100, a finger
        // 30 higher gives 130.
        if (dragging)
            setContentOffset(offsetAtTouchStart - moved.y);
    }
}

void PageView::touchesEnded(const TouchSet& touches)
{
    for (const auto* touch : touches)
    {
        if (touch->id != trackedTouch)
            continue;
        trackedTouch = -1;
        // The location has to be converted to page coordinates before it can be compared with the
        // fragments.
        if (!dragging)
            activateLinkAt(convertPointFrom(touch->location, nullptr));
        dragging = false;
    }
}

void PageView::touchesCancelled(const TouchSet& touches)
{
    for (const auto* touch : touches)
        if (touch->id == trackedTouch)
        {
            // Follows no link, and the page stays where the drag left it.
            trackedTouch = -1;
            dragging = false;
        }
}

// Looks and layout -----------------------------------------------------------------------------------------

void PageView::setTextColour(juce::Colour colour)
{
    textTint = colour;
    // Colours are chosen in draw, so a repaint is enough and the line breaks stay.
    setNeedsDisplay();
}

void PageView::setLinkColour(juce::Colour colour)
{
    linkTint = colour;
    setNeedsDisplay();
}

void PageView::setFontSize(float size)
{
    // Held to at least 1 so the font keeps a positive height.
    bodySize = std::max(1.0f, size);
    relayout();
    // Smaller text makes a shorter page, so the old offset may now lie past its end.
    setContentOffset(contentOffset());
}

juce::Font PageView::fontFor(BlockKind kind, bool bold, bool italic) const
{
    const auto& style = styleOf(kind);
    // The system font's own bold and italic faces, named as the interface names them.
    const bool isBold = bold || style.bold;
    juce::String name(Fonts::systemFontName);
    // An italic span in a heading gets "-BoldItalic", because the heading's style is bold already;
    // plain body text gets no suffix.
    if (isBold || italic)
        name << "-" << (isBold ? "Bold" : "") << (italic ? "Italic" : "");
    return Fonts::named(name, bodySize * style.sizeScale);
}

void PageView::layoutSubviews()
{
    // Line breaks depend on the width alone. A change of height only alters how far the page
    // scrolls, which the next call corrects.
    if (bounds().getWidth() != laidOutWidth)
        relayout();
    setContentOffset(contentOffset());
}

// Places every word of the page from top to bottom as fragments. x and y are where the next piece
// goes, and lineHasText tells whether the current line has a word yet.
void PageView::relayout()
{
    laidOut.clear();
    const float width = bounds().getWidth();
    laidOutWidth = width;
    if (width <= 0.0f)
    {
        // Not placed yet: laid out once it has a width.
        height = 0.0f;
        return;
    }
    float y = pageMargin;
    bool first = true;
    for (const auto& block : doc)
    {
        const auto& style = styleOf(block.kind);
        // The first block starts right at the margin, without the space its style asks for above.
        if (!first)
            y += style.spaceBefore;
        first = false;
        // Depth 0 starts at 12, depth 1 at 34 and depth 2 at 56; from depth 6 on it stays at 144.
        const float left =
            pageMargin + listIndent * static_cast<float>(std::min(block.listDepth, deepestIndentedList));
        // Keeps the line at least one point wide when the indent uses up a narrow view.
        const float right = std::max(left + 1.0f, width - pageMargin);
        // Taken from the block's plain font and used for all its spans, so the lines are evenly
        // spaced whatever styles they mix.
        const float lineHeight = fontFor(block.kind, false, false).getHeight() * lineSpacing;

        if (block.marker.isNotEmpty())
        {
            const auto markerFont = fontFor(block.kind, false, false);
            const float w = markerFont.getStringWidthFloat(block.marker);
            // Ends 6 points left of the text, so markers of different widths line up on their
            // right side. It carries no link.
            laidOut.push_back({ block.marker, { left - markerGap - w, y, w, lineHeight }, markerFont, {} });
        }

        float x = left;
        bool lineHasText = false;
        auto newLine = [&]
        {
            y += lineHeight;
            x = left;
            lineHasText = false;
        };
        auto place = [&](const juce::String& piece, float w, const juce::Font& font, const juce::String& href)
        {
            laidOut.push_back({ piece, { x, y, w, lineHeight }, font, href });
            x += w;
            lineHasText = true;
        };

        // x carries over from span to span, so a bold part followed directly by plain text joins
        // it without a gap.
        for (const auto& span : block.spans)
        {
            auto font = fontFor(block.kind, span.bold, span.italic);
            if (span.link.isNotEmpty())
                font.setUnderline(true);
            const float spaceWidth = font.getStringWidthFloat(" ");
            const auto text = toText(span.text);
            size_t i = 0;
            while (i < text.size())
            {
                if (text[i] == U'\n')
                {
                    newLine();
                    ++i;
                    continue;
                }
                if (text[i] == U' ')
                {
                    // A space moves x but makes no fragment, and at the start of a line it is
                    // ignored.
                    if (lineHasText)
                        x += spaceWidth;
                    ++i;
                    continue;
                }
                size_t end = i;
                while (end < text.size() && text[end] != U' ' && text[end] != U'\n')
                    ++end;
                const auto word = text.substr(i, end - i);
                i = end;
                const auto edges = characterEdges(font, word);
                const size_t n = word.size();
                // With x at 250, a word 60 wide and the right edge at 300, the word moves down. On
                // an empty line it stays, since a new line would give no more room.
                if (lineHasText && x + edges[n] > right)
                    newLine();
                // A word longer than a whole line is broken between characters.
                size_t start = 0;
                while (edges[n] - edges[start] > right - x && n - start > 1)
                {
                    size_t stop = start + 1;
                    while (stop < n && edges[stop + 1] - edges[start] <= right - x)
                        ++stop;
                    place(toString(word.substr(start, stop - start)), edges[stop] - edges[start], font,
                          span.link);
                    start = stop;
                    newLine();
                }
                place(toString(word.substr(start)), edges[n] - edges[start], font, span.link);
            }
        }
        // Adds the height of the last line, which newLine has not counted, and then the space
        // below the block.
        y += lineHeight + style.spaceAfter;
    }
    // An empty page has no height, not even its margins, so it cannot scroll.
    height = doc.empty() ? 0.0f : y + pageMargin;
    setNeedsDisplay();
}

void PageView::draw(juce::Graphics& g)
{
    // The bounds start at the scroll offset, so this is the part of the page now in view.
    const auto visible = bounds();
    for (const auto& fragment : laidOut)
    {
        if (!fragment.area.intersects(visible))
            continue;
        g.setFont(fragment.font);
        g.setColour(fragment.link.isNotEmpty() ? linkTint : textTint);
        // No ellipsis: the area is only as wide as the measured text, and a rounding difference
        // must not shorten a word.
        g.drawText(fragment.text, fragment.area, juce::Justification::centredLeft, false);
    }
}

} // namespace platform::ui
