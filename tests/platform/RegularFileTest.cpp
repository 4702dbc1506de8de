/*
 * Checks bounded reading of files by kind, size and content, and then the strict JSON parser,
 * mostly with tables that pair an input with the expected verdict. The file tests put something at
 * a path in a scratch folder and read it with a small bound. The parser tests look only at
 * success, except for one round trip that takes what juce::JSON::toString writes through
 * SafeJson::parse and compares the values.
 */
#include "platform/RegularFile.h"

#include "platform/SafeJson.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{

TEST(RegularFileRead, OnlyARegularFileWithinTheBoundIsRead)
{
    testsupport::ScratchFolder scratch;
    const auto file = scratch.file("f");
    const auto path = file.getFullPathName();
    struct Case
    {
        const char* label;
        std::function<void()> make;
        bool reads;
        // Kept apart from reads: the file of 11 bytes is regular, so exists accepts it, yet it is
        // over the bound of 10 and read refuses it.
        bool regular;
    };
    const Case cases[] = {
        { "a regular file", [&] { ASSERT_TRUE(file.replaceWithText("0123456789")); }, true, true },
        { "an empty file", [&] { ASSERT_TRUE(file.replaceWithText("")); }, true, true },
        { "a link to a regular file",
          [&]
          {
              ASSERT_TRUE(scratch.file("target").replaceWithText("0123456789"));
              ASSERT_EQ(::symlink(scratch.file("target").getFullPathName().toRawUTF8(), path.toRawUTF8()), 0);
          },
          true, true },
        { "nothing", [] {}, false, false },
        { "a file over the bound", [&] { ASSERT_TRUE(file.replaceWithText("0123456789A")); }, false, true },
        // A pipe nobody writes to would block a plain open for good.
        { "a pipe", [&] { ASSERT_EQ(::mkfifo(path.toRawUTF8(), 0600), 0); }, false, false },
        // An endless device would read without end: its size says 0.
        { "a link to /dev/zero", [&] { ASSERT_EQ(::symlink("/dev/zero", path.toRawUTF8()), 0); }, false,
          false },
        { "a folder", [&] { ASSERT_TRUE(file.createDirectory()); }, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // A failed ASSERT in make leaves only the lambda. The unlink and rmdir at the end of the
        // pass free the path for the next case: one fits files, links and pipes, the other the
        // folder.
        c.make();
        juce::MemoryBlock bytes;
        const auto result = RegularFile::read(file, bytes, 10);
        EXPECT_EQ(result.wasOk(), c.reads) << result.getErrorMessage();
        EXPECT_EQ(RegularFile::exists(file), c.regular);
        if (!c.reads)
        {
            EXPECT_FALSE(result.getErrorMessage().isEmpty());
            EXPECT_EQ(bytes.getSize(), 0u);
        }
        ::unlink(path.toRawUTF8());
        ::rmdir(path.toRawUTF8());
    }
}

TEST(RegularFileRead, APrefixTellsWhetherMoreWasThere)
{
    testsupport::ScratchFolder scratch;
    const auto file = scratch.file("f");
    ASSERT_TRUE(file.replaceWithText("0123456789"));
    // A bound of 4 yields 0123 and reports a cut. A bound of 10 equals the length, so nothing is
    // cut, and neither is it at 64.
    for (const auto& [bound, cut] : { std::pair<size_t, bool>{ 4, true }, { 10, false }, { 64, false } })
    {
        juce::MemoryBlock bytes;
        // Starts as the opposite of what is expected, so a call that never sets it fails the
        // check.
        bool wasCut = !cut;
        ASSERT_TRUE(RegularFile::readPrefix(file, bytes, bound, wasCut).wasOk());
        EXPECT_EQ(wasCut, cut) << bound;
        EXPECT_EQ(bytes.toString(), juce::String("0123456789").substring(0, static_cast<int>(bound)));
    }
}

TEST(RegularFileRead, TextMustBeUtf8WithoutZeroBytes)
{
    testsupport::ScratchFolder scratch;
    const auto file = scratch.file("f");
    // The lengths are given because the last text holds a zero byte, where a measured length would
    // stop at 1. The first ends in a complete two-byte character, the second in a lead byte with
    // nothing after it.
    const std::pair<juce::MemoryBlock, bool> cases[] = {
        { juce::MemoryBlock("caf\xc3\xa9", 5), true },
        { juce::MemoryBlock("caf\xe9", 4), false },
        { juce::MemoryBlock("a\0b", 3), false },
    };
    for (const auto& [bytes, isText] : cases)
    {
        ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
        juce::String text;
        EXPECT_EQ(RegularFile::readText(file, text, 64).wasOk(), isText) << bytes.toBase64Encoding();
        EXPECT_EQ(text.isNotEmpty(), isText);
    }
}

//==============================================================================

TEST(SafeJsonParse, DeepNestingAndLongNumbersAreRefused)
{
    // The table pins the limits from both sides: 32 open brackets pass and 33 fail, a whole number
    // of 18 digits passes and one of 19 fails. Forty digits after the point pass, while forty
    // before it fail. Brackets inside a text do not count towards the depth.
    const std::pair<juce::String, bool> cases[] = {
        { R"({"a": [1, 2.5, -3e10, "[[[[ not counted in a text \" ]]"], "b": {"c": null}})", true },
        { juce::String::repeatedString("[", 32) + juce::String::repeatedString("]", 32), true },
        { juce::String::repeatedString("[", 33) + juce::String::repeatedString("]", 33), false },
        { juce::String::repeatedString("[", 65000), false },
        { juce::String::repeatedString("{\"a\":", 40) + "1" + juce::String::repeatedString("}", 40), false },
        { "[123456789012345678]", true },
        { "[1234567890123456789]", false },
        { "[-" + juce::String::repeatedString("9", 40) + ".5]", false },
        { "[0." + juce::String::repeatedString("1", 40) + "]", true },
        { "[1e308]", true },
        { "[1e" + juce::String::repeatedString("9", 20) + "]", false },
    };
    for (const auto& [text, parses] : cases)
    {
        juce::var value;
        EXPECT_EQ(SafeJson::parse(text, value).wasOk(), parses) << text.substring(0, 60);
    }
}

TEST(SafeJsonParse, ReadsWhatTheLibrarysWriterWritesAndRefusesItsLenientCorners)
{
    // The var below holds a reference to the object and so owns it; this pointer is good for as
    // long as written lives.
    auto* object = new juce::DynamicObject();
    const juce::var written(object);
    object->setProperty(
        "text", juce::String::fromUTF8("a \"quote\", \\ / \a\b\f\n\r\t caf\xc3\xa9 \xf0\x9f\x8e\xb9"));
    object->setProperty("small", -2147483647);
    // This would fit in 32 bits, yet it is expected back as an int64, while the value one above it
    // comes back as an int.
    object->setProperty("large", juce::int64(-2147483648LL));
    object->setProperty("real", 0.125);
    object->setProperty("flags", juce::Array<juce::var>{ true, false, juce::var() });
    juce::var read;
    ASSERT_TRUE(SafeJson::parse(juce::JSON::toString(written), read).wasOk())
        << juce::JSON::toString(written);
    EXPECT_EQ(read["text"].toString(), written["text"].toString());
    EXPECT_TRUE(read["small"].isInt());
    EXPECT_EQ(static_cast<int>(read["small"]), -2147483647);
    EXPECT_TRUE(read["large"].isInt64());
    EXPECT_EQ(static_cast<juce::int64>(read["large"]), juce::int64(-2147483648LL));
    EXPECT_DOUBLE_EQ(static_cast<double>(read["real"]), 0.125);
    // Comparing the written forms also covers the flags with their null entry, which are not
    // checked one by one.
    EXPECT_EQ(juce::JSON::toString(read), juce::JSON::toString(written));

    // The pair of escapes in the first row makes one character. The last row shows that a leading
    // zero, as in 01, is accepted although standard JSON forbids it.
    const std::pair<const char*, bool> cases[] = {
        { R"(  {"a": "\ud83c\udfb9"} )", true },
        { R"({"a": "\ud83c"})", false }, // half a character
        { R"({"a": "\u0000"})", false }, // a string cannot hold it
        { R"(['text'])", false },        // single quotes
        { R"([- 1])", false },           // a sign apart from its digits
        { R"({"a": 1} trailing)", false },
        { R"({"": 1})", false }, // a value without a name
        { R"({'a': 1})", false },
        { R"("text")", false }, // no object or array
        { "", false },
        { "[\"a\nb\"]", false }, // a raw line break in a text
        { R"([1,])", false },
        { R"([01, -0, 1.5e-3, 2E+2])", true },
    };
    for (const auto& [text, parses] : cases)
    {
        juce::var value;
        EXPECT_EQ(SafeJson::parse(juce::String::fromUTF8(text), value).wasOk(), parses) << text;
    }
}

} // namespace
} // namespace platform
