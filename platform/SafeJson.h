#pragma once

#include <juce_core/juce_core.h>

namespace platform
{

/** Reads JSON that comes from outside (a pushed message, a journal on the disk) with its limits built in:
    containers nested at most maxDepth deep, and numbers whose whole part and exponent are held to what a
    64-bit integer and a double take. The library's parser recurses once per nested array or object, so a
    few ten thousand "[" overflow its stack, and gathers an integer's digits in a 64-bit number that overflows
    past 18 of them; a scan in front of it has to read its whole lenient grammar (texts in single quotes, a
    sign apart from its digits) to count right, so this reads the text itself instead.

    The grammar is standard JSON as the library's writer writes it (which includes the escape "\a"): an
    object or an array at the top, texts in double quotes, no bytes after the value but white space. Object
    keys must not be empty. Any thread. */
class SafeJson
{
public:
    static constexpr int maxDepth = 32;
    /** Digits of a number's whole part: a 64-bit integer always holds them. */
    static constexpr int maxDigits = 18;
    /** Digits of an exponent: a double has none beyond three. */
    static constexpr int maxExponentDigits = 4;

    /** The value of the text, or a failure saying why (and a void value). */
    static juce::Result parse(const juce::String& text, juce::var& value);

    SafeJson() = delete;
};

} // namespace platform
