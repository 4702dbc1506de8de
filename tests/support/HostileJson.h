#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace testsupport
{

/** A JSON text that a reader of outside data must refuse without a crash. */
struct HostileJson
{
    const char* what;
    juce::String text;
};

/** Texts that hide deep nesting or a number too long for 64 bits behind the lenient corners of the
    library's JSON grammar (texts in single quotes, a sign apart from its digits), each at most `room` bytes,
    the most the reader under test takes: the nesting fills the room. */
inline std::vector<HostileJson> hostileJson(int room)
{
    const auto deep = [room](const juce::String& head)
    { return head + juce::String::repeatedString("[", room - static_cast<int>(head.getNumBytesAsUTF8())); };
    const juce::String message = R"({"aps": {"alert": "Hostile"}, "n": )";
    const auto digits = juce::String::repeatedString("9", 40);
    return {
        { "nesting after a double quote inside single quotes", deep("['\"',") },
        { "nesting after an escaped single quote", deep("['\\'\"', ") },
        { "nesting after a message's opening", deep(message + "['\"', ") },
        { "a long number after a text in single quotes", message + "['\"', " + digits + "]}" },
        { "a long number in a message after a text in single quotes",
          message + "'\"', \"m\": " + digits + "}" },
        { "a long number after a sign and a double quote", message + "-\"" + digits + "\"}" },
        { "a long number apart from its sign", message + "- " + digits + "}" },
        { "a long number after two signs", message + "--" + digits + "}" },
    };
}

} // namespace testsupport
