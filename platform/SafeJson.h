#pragma once

#include <juce_core/juce_core.h>

namespace platform
{

/** Parses JSON that comes from outside (a pushed message, a journal on the disk) without letting the text
    decide how deep the parser recurses: the library's parser recurses once per nested array or object, so
    a few ten thousand "[" overflow the stack, and it gathers an integer's digits in a 64-bit number that
    overflows past 18 of them. A flat scan first refuses text nested deeper than maxDepth and numbers
    with more digits than those hold; only then is the text parsed. Any thread. */
class SafeJson
{
public:
    static constexpr int maxDepth = 32;
    /** Digits of a number's whole part: a 64-bit integer always holds them. */
    static constexpr int maxDigits = 18;
    /** Digits of an exponent: a double has none beyond three. */
    static constexpr int maxExponentDigits = 4;

    /** The flat scan alone: ok, or why the text would not be parsed. */
    static juce::Result checkStructure(const juce::String& text);

    /** The value of the text, or a failure saying why. */
    static juce::Result parse(const juce::String& text, juce::var& value);

    SafeJson() = delete;
};

} // namespace platform
