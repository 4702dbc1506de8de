#include "platform/SafeJson.h"

#include <algorithm>

namespace platform
{

juce::Result SafeJson::checkStructure(const juce::String& text)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = *p;
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            ++p;
            continue;
        }
        if (c == '-' || (c >= '0' && c <= '9'))
        {
            // A number: the digits of its whole part are gathered in a 64-bit integer and those of its
            // exponent in an int, so each is held to what fits. A fraction's digits past the precision of
            // a double are skipped by the reader, so any number of them is safe.
            int wholeDigits = 0;
            int exponentDigits = 0;
            bool inFraction = false;
            bool inExponent = false;
            for (auto d = *p;
                 d == '-' || d == '+' || d == '.' || d == 'e' || d == 'E' || (d >= '0' && d <= '9'); d = *++p)
            {
                if (d == '.')
                    inFraction = true;
                else if (d == 'e' || d == 'E')
                    inExponent = true;
                else if (d >= '0' && d <= '9')
                {
                    if (inExponent)
                        ++exponentDigits;
                    else if (!inFraction)
                        ++wholeDigits;
                }
                if (wholeDigits > maxDigits || exponentDigits > maxExponentDigits)
                    return juce::Result::fail("a number has too many digits");
            }
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return juce::Result::fail("nested deeper than " + juce::String(maxDepth));
        }
        else if (c == ']' || c == '}')
            depth = std::max(0, depth - 1);
        ++p;
    }
    return juce::Result::ok();
}

juce::Result SafeJson::parse(const juce::String& text, juce::var& value)
{
    value = juce::var();
    if (auto r = checkStructure(text); r.failed())
        return r;
    return juce::JSON::parse(text, value);
}

} // namespace platform
