/*
 * Parses JSON text into a juce::var by recursive descent. SafeJson::parse wraps the text's bytes
 * in a Reader, whose single position only moves forward as the read methods consume characters.
 * readValue picks the method by the next character, and objects and arrays call back into it with
 * their depth. An error anywhere throws a Failure carrying the position, which unwinds the whole
 * recursion and becomes a failed Result with a void value.
 */
#include "platform/SafeJson.h"

#include <cstdint>
#include <limits>
#include <string>

namespace platform
{

namespace
{

/** A recursive reader over the text's UTF-8 bytes; the depth it recurses to is counted, so the text never
    decides how much stack it takes. Fails by throwing its reason, caught once in SafeJson::parse. */
class Reader
{
public:
    struct Failure
    {
        juce::String why;
        std::size_t at;
    };

    Reader(const char* text, std::size_t size) : bytes(text), end(size) {}

    // Accepts only an object or array at the top, and requires that nothing but white space
    // follows it.
    juce::var readDocument()
    {
        skipSpace();
        if (peek() != '{' && peek() != '[')
            fail("the text is no JSON object or array");
        auto value = readValue(0);
        skipSpace();
        if (at != end)
            fail("text follows the value");
        return value;
    }

private:
    [[noreturn]] void fail(const juce::String& why) const { throw Failure{ why, at }; }

    // Gives a zero character at the end of the text, which begins no value, so callers can look
    // ahead without a bounds check.
    char peek() const { return at < end ? bytes[at] : '\0'; }
    bool take(char c)
    {
        if (at == end || bytes[at] != c)
            return false;
        ++at;
        return true;
    }
    void expect(char c)
    {
        if (!take(c))
            fail(juce::String("expected '") + c + "'");
    }
    void skipSpace()
    {
        while (at < end && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\n' || bytes[at] == '\r'))
            ++at;
    }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // The depth is the number of containers around the value. In [[1]] the outer array enters at
    // depth 1, the inner at 2, and the number is read with depth 2.
    juce::var readValue(int depth)
    {
        switch (peek())
        {
        case '{':
            return readObject(depth + 1);
        case '[':
            return readArray(depth + 1);
        case '"':
            return readText();
        case 't':
            readWord("true");
            return true;
        case 'f':
            readWord("false");
            return false;
        case 'n':
            readWord("null");
            return {};
        default:
            if (peek() == '-' || isDigit(peek()))
                return readNumber();
            fail("expected a value");
        }
    }

    // Does not look at what follows the word; in [truex] the array then finds an x where it
    // expects a comma, and fails.
    void readWord(const char* word)
    {
        for (const auto* c = word; *c != 0; ++c)
            if (!take(*c))
                fail(juce::String("expected ") + word);
    }

    // Runs before a container reads anything, so the recursion ends at the first level past the
    // limit.
    void enter(int depth) const
    {
        if (depth > SafeJson::maxDepth)
            fail("nested deeper than " + juce::String(SafeJson::maxDepth));
    }

    juce::var readObject(int depth)
    {
        enter(depth);
        expect('{');
        auto* object = new juce::DynamicObject();
        // The var owns the object from here on, so a Failure thrown further down frees the partly
        // built tree. The raw pointer stays valid as long as result lives.
        juce::var result(object);
        skipSpace();
        if (take('}'))
            return result;
        for (;;)
        {
            skipSpace();
            if (peek() != '"')
                fail("expected a name in double quotes");
            const auto name = readText();
            if (name.isEmpty())
                fail("a value has an empty name");
            skipSpace();
            expect(':');
            skipSpace();
            // A repeated name keeps the last value, since setProperty replaces the earlier one.
            object->setProperty(juce::Identifier(name), readValue(depth));
            skipSpace();
            if (take('}'))
                return result;
            // After a comma the loop demands another name, so {"a":1,} is refused. readArray
            // refuses [1,] likewise, as ] begins no value.
            expect(',');
        }
    }

    juce::var readArray(int depth)
    {
        enter(depth);
        expect('[');
        juce::var result{ juce::Array<juce::var>() };
        auto* items = result.getArray();
        skipSpace();
        if (take(']'))
            return result;
        for (;;)
        {
            skipSpace();
            items->add(readValue(depth));
            skipSpace();
            if (take(']'))
                return result;
            expect(',');
        }
    }

    juce::String readText()
    {
        expect('"');
        std::string text;
        for (;;)
        {
            if (at == end)
                fail("a text has no closing quote");
            const auto c = bytes[at++];
            if (c == '"')
                break;
            // The cast matters where char is signed: the bytes of non-ASCII characters would be
            // negative and pass for control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                fail("a text holds a control character");
            if (c != '\\')
            {
                text += c; // the source is a juce::String, so its bytes are UTF-8 already
                continue;
            }
            // A backslash as the last byte gives a zero here and ends up in the unknown-escape
            // failure.
            const auto escape = at < end ? bytes[at++] : '\0';
            switch (escape)
            {
            case '"':
            case '\\':
            case '/':
                text += escape;
                break;
            case 'a':
                text += '\a';
                break;
            case 'b':
                text += '\b';
                break;
            case 'f':
                text += '\f';
                break;
            case 'n':
                text += '\n';
                break;
            case 'r':
                text += '\r';
                break;
            case 't':
                text += '\t';
                break;
            case 'u':
                appendUtf8(text, readEscapedCodePoint());
                break;
            default:
                fail("a text holds an unknown escape");
            }
        }
        return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
    }

    // Builds the value four bits at a time: "00e9" goes 0, 0, 0xe, 0xe9. Exactly four digits are
    // taken, and a fifth would be ordinary text.
    std::uint32_t readHex4()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
        {
            const auto digit =
                juce::CharacterFunctions::getHexDigitValue(static_cast<juce::juce_wchar>(peek()));
            if (at == end || digit < 0)
                fail("a \\u escape lacks its four hex digits");
            value = (value << 4) | static_cast<std::uint32_t>(digit);
            ++at;
        }
        return value;
    }

    /** One character of a \u escape: a pair of them for one beyond the first plane, as UTF-16 writes it. */
    std::uint32_t readEscapedCodePoint()
    {
        const auto first = readHex4();
        // Refused because a zero would end the juce::String early and silently lose the rest.
        if (first == 0)
            fail("a text holds a zero character");
        // A low half may not come first; a high half must be followed at once by a second escape
        // with a low half.
        if (first >= 0xdc00 && first <= 0xdfff)
            fail("a text holds half a character");
        if (first < 0xd800 || first > 0xdbff)
            return first;
        if (!take('\\') || !take('u'))
            fail("a text holds half a character");
        const auto second = readHex4();
        if (second < 0xdc00 || second > 0xdfff)
            fail("a text holds half a character");
        return 0x10000 + ((first - 0xd800) << 10) + (second - 0xdc00);
    }

    // Writes one to four bytes by the size of c, with the top bits in the lead byte and six in
    // each that follows. 0xe9 becomes c3 a9, and 0x1f600 becomes f0 9f 98 80.
    static void appendUtf8(std::string& text, std::uint32_t c)
    {
        if (c < 0x80)
            text += static_cast<char>(c);
        else if (c < 0x800)
        {
            text += static_cast<char>(0xc0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3f));
        }
        else if (c < 0x10000)
        {
            text += static_cast<char>(0xe0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            text += static_cast<char>(0x80 | (c & 0x3f));
        }
        else
        {
            text += static_cast<char>(0xf0 | (c >> 18));
            text += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            text += static_cast<char>(0x80 | (c & 0x3f));
        }
    }

    /** Counts the digits of a run; fails when there are none or more than `most`. */
    int readDigits(int most, const char* what)
    {
        int count = 0;
        while (at < end && isDigit(bytes[at]))
        {
            if (++count > most)
                fail(juce::String("a number has too many digits in its ") + what);
            ++at;
        }
        if (count == 0)
            fail(juce::String("a number lacks the digits of its ") + what);
        return count;
    }

    // Checks the number's form while moving over it, then converts from the remembered start. Any
    // fraction or exponent makes the result a double, so 1e3 is the double 1000 and not an int.
    juce::var readNumber()
    {
        const auto start = at;
        const bool negative = take('-');
        const auto wholeStart = at;
        // The whole part is held to what a 64-bit integer takes, so gathering it below cannot overflow.
        readDigits(SafeJson::maxDigits, "whole part");
        const auto wholeEnd = at;
        bool integral = true;
        if (take('.'))
        {
            integral = false;
            // A double's reader skips the digits past its precision, so a fraction may have any number.
            readDigits(std::numeric_limits<int>::max(), "fraction");
        }
        if (take('e') || take('E'))
        {
            integral = false;
            if (!take('+'))
                (void)take('-');
            readDigits(SafeJson::maxExponentDigits, "exponent");
        }
        if (!integral)
        {
            // Begins at the sign and stops by itself at the first character that is no part of a
            // number, so no end is passed.
            auto number = juce::CharPointer_UTF8(bytes + start);
            return juce::CharacterFunctions::readDoubleValue(number);
        }
        juce::int64 magnitude = 0;
        // Starts after the sign, which is applied at the end: -42 gathers 4, then 42, and is then
        // negated.
        for (auto i = wholeStart; i < wholeEnd; ++i)
            magnitude = magnitude * 10 + (bytes[i] - '0');
        const auto value = negative ? -magnitude : magnitude;
        // As the library's own reader types it: an int while the magnitude fits in 31 bits.
        return (magnitude >> 31) != 0 ? juce::var(value) : juce::var(static_cast<int>(value));
    }

    // Borrowed from the caller's string, which must stay alive and unchanged while the Reader
    // works.
    const char* bytes;
    std::size_t end;
    std::size_t at = 0;
};

} // namespace

juce::Result SafeJson::parse(const juce::String& text, juce::var& value)
{
    // Cleared at the start, so a failed parse leaves a void and not the caller's earlier value.
    value = juce::var();
    const auto* bytes = text.toRawUTF8();
    Reader reader(bytes, text.getNumBytesAsUTF8());
    try
    {
        value = reader.readDocument();
    }
    catch (const Reader::Failure& failure)
    {
        value = juce::var();
        // The position is a byte offset counted from 0, not a character count, so the two differ
        // after non-ASCII text.
        return juce::Result::fail("not JSON we read (byte " +
                                  juce::String(static_cast<juce::int64>(failure.at)) + "): " + failure.why);
    }
    return juce::Result::ok();
}

} // namespace platform
