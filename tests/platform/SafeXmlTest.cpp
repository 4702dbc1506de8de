#include "platform/SafeXml.h"
#include "platform/PropertyList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace platform
{
namespace
{

juce::String nested(int depth, const juce::String& inside = {})
{
    return juce::String::repeatedString("<a>", depth) + inside + juce::String::repeatedString("</a>", depth);
}

juce::Result check(const char* text, int maxDepth = 4)
{
    XmlLimits limits;
    limits.maxDepth = maxDepth;
    return SafeXml::checkStructure(text, std::strlen(text), limits);
}

TEST(SafeXml, ADocumentNestedTooDeeplyIsRefusedBeforeItIsParsed)
{
    // Deep enough to overflow the stack in the library's recursive parser.
    juce::String error;
    EXPECT_EQ(SafeXml::parse(nested(40000), error), nullptr);
    EXPECT_TRUE(error.contains("nested")) << error;

    const auto atLimit = SafeXml::parse(nested(XmlLimits{}.maxDepth), error);
    ASSERT_NE(atLimit, nullptr) << error;
    EXPECT_EQ(SafeXml::parse(nested(XmlLimits{}.maxDepth + 1), error), nullptr);
}

TEST(SafeXml, ElementsHiddenFromAShallowReadingAreFoundToo)
{
    // Each would let the parser nest 40,000 deep behind a scan that trusted the document's own markup.
    const juce::String documents[] = {
        // A broken tag: the parser reads on after it as content, the quote no longer hiding anything.
        "<r><a \"" + juce::String::repeatedString("<b>", 40000) + "\"/></r>",
        // An unknown entity runs to the next ';', swallowing the closing tags on its way.
        "<r>" + juce::String::repeatedString("<b>&x</b>;", 40000) + "</r>",
        // A numeric one takes anything up to its ';' as digits.
        "<r>" + juce::String::repeatedString("<b>&#1</b>;", 40000) + "</r>",
    };
    for (const auto& document : documents)
    {
        juce::String error;
        EXPECT_EQ(SafeXml::parse(document, error), nullptr) << document.substring(0, 30);
    }
}

TEST(SafeXml, TheScanFollowsWhatIsNotAnElement)
{
    struct Case
    {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        { "<a><b><c><d/></c></b></a>", true },
        { "<a><b><c><d></d></c></b></a>", true },
        { "<a><b><c><d><e/></d></c></b></a>", false },
        // Siblings do not add up.
        { "<a><b/><b></b><b x='1'/><b><c/></b></a>", true },
        // Markup inside comments, CDATA, instructions and attribute values is text.
        { "<a><!-- <b><c><d><e> --></a>", true },
        { "<a><![CDATA[<b><c><d><e>]]></a>", true },
        { "<?xml version=\"1.0\"?><!-- c --><?pi <b><c><d><e> ?><a><b/></a>", true },
        // Inside an element the parser loops for ever on an instruction followed by text.
        { "<a><?pi x ?>text</a>", false },
        { "<a x=\"<b><c><d><e>\" y='/>'><b/></a>", true },
        { "<a x='>'><b x=\"/\"><c><d>t</d></c></b></a>", true },
        // A '/' inside a value does not make the tag empty.
        { "<a><b><c><d x='/'><e></e></d></c></b></a>", false },
        { "<!DOCTYPE plist PUBLIC \"-//X//DTD PLIST 1.0//EN\" \"x.dtd\"><a/>", true },
        // Declarations could define entities that expand into elements.
        { "<!DOCTYPE a [<!ENTITY e \"<b><b><b><b><b></b></b></b></b></b>\">]><a>&e;</a>", false },
        { "<!ELEMENT a ANY><a/>", false },
        { "<a><!-- unterminated </a>", false },
        { "<a><![CDATA[ unterminated </a>", false },
        { "<a x=\"unterminated></a>", false },
        { "<a", false },
        { "<a <b>></a>", false },
        // The parser goes on after a broken tag or entity from wherever it stopped, so only what it reads
        // exactly passes.
        { "<a b=\"1\"c='2' d = \"3\"/>", true },
        { "<a b=1/>", false },
        { "<a b/>", false },
        { "< a/>", false },
        { "<a \"x\"/>", false },
        { "</a><a/>", false },
        { "<a>&amp;&LT;&#65;&#x1F3B9;<b c=\"&quot;&#39;\"/></a>", true },
        { "<a>&x;</a>", false },
        { "<a>&#1</a>;</a>", false },
        { "<a>&#x</a>;</a>", false },
        { "<a>&#0;</a>", false },
        { "<a>&#xD800;</a>", false },
        { "<a>&#x110000;</a>", false },
        { "<a b=\"&x</a>;\"/>", false },
        { "<!DOCTYPE a><a><!DOCTYPE a></a>", false },
        { "<a><![CDATA[x]]></a><![CDATA[x]]>", false },
        // Text that is not UTF-8: the parser would step over the end of it.
        { "<a>\xff\xff\xff</a>", false },
        { "<a>\xc0\xaf</a>", false },         // overlong '/'
        { "<a>\xed\xa0\x80</a>", false },     // a surrogate
        { "<a>\xf4\x90\x80\x80</a>", false }, // beyond U+10FFFF
        { "<a>\xe2\x82</a>", false },         // cut short
        { "<a>\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9</a>", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(check(c.text).wasOk(), c.accepted) << c.text << ": " << check(c.text).getErrorMessage();
}

TEST(SafeXml, ADocumentOverTheSizeLimitIsRefused)
{
    XmlLimits limits;
    limits.maxBytes = 64;
    juce::String error;
    const juce::String text = "<a>" + juce::String::repeatedString("x", 61) + "</a>";
    EXPECT_EQ(SafeXml::parse(text, error, limits), nullptr);
    EXPECT_TRUE(error.contains("larger")) << error;
    limits.maxBytes = 68;
    EXPECT_NE(SafeXml::parse(text, error, limits), nullptr) << error;
}

TEST(SafeXml, AFileIsRefusedForItsSizeBeforeItIsRead)
{
    const auto folder = juce::File::createTempFile("safexml");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    const auto file = folder.getChildFile("big.xml");
    // A sparse file: as large as it says, at no cost.
    ASSERT_TRUE(file.create().wasOk());
    ASSERT_EQ(::truncate(file.getFullPathName().toRawUTF8(), XmlLimits{}.maxBytes + 1), 0);
    juce::String error;
    EXPECT_EQ(SafeXml::parseFile(file, error), nullptr);
    EXPECT_TRUE(error.contains("larger")) << error;

    const auto deep = folder.getChildFile("deep.xml");
    deep.replaceWithText(nested(40000));
    EXPECT_EQ(SafeXml::parseFile(deep, error), nullptr);
    EXPECT_TRUE(error.contains("nested")) << error;

    const auto good = folder.getChildFile("good.xml");
    good.replaceWithText("<?xml version=\"1.0\"?>\n<map name=\"x\"><entry/></map>");
    const auto root = SafeXml::parseFile(good, error);
    ASSERT_NE(root, nullptr) << error;
    EXPECT_EQ(root->getStringAttribute("name"), "x");

    EXPECT_EQ(SafeXml::parseFile(folder.getChildFile("missing.xml"), error), nullptr);
    folder.deleteRecursively();
}

TEST(SafeXml, AnEmptyFileIsAnEmptyTextAndNoDocument)
{
    const auto folder = juce::File::createTempFile("safexml");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    const auto empty = folder.getChildFile("mysessions.plist");
    ASSERT_TRUE(empty.create().wasOk());

    juce::String text("untouched");
    const auto read = SafeXml::readText(empty, text);
    EXPECT_TRUE(read.wasOk()) << read.getErrorMessage();
    EXPECT_EQ(text, "");
    EXPECT_TRUE(SafeXml::checkFile(empty).wasOk());
    EXPECT_TRUE(SafeXml::checkStructure(nullptr, 0, {}).wasOk());
    juce::String error;
    EXPECT_EQ(SafeXml::parseFile(empty, error), nullptr);
    EXPECT_NE(error, "");
    folder.deleteRecursively();
}

TEST(SafeXml, TheCorpusOfOutsideFilesIsReadWithoutACrash)
{
    const char* fromTestRun = std::getenv("IVS_SOURCE_DIR");
    const auto source =
        fromTestRun != nullptr
            ? juce::File(fromTestRun)
            : juce::File(__FILE__).getParentDirectory().getParentDirectory().getParentDirectory();
    const auto corpus = source.getChildFile("tests/fuzz/xml");
    ASSERT_TRUE(corpus.isDirectory()) << corpus.getFullPathName();
    int seen = 0;
    for (const auto& file : corpus.findChildFiles(juce::File::findFiles, false, "*"))
    {
        SCOPED_TRACE(file.getFileName());
        const bool bad = file.getFileName().startsWith("bad-");
        juce::String error;
        if (file.hasFileExtension("xml"))
        {
            EXPECT_EQ(SafeXml::parseFile(file, error) == nullptr, bad) << error;
            ++seen;
        }
        else if (file.hasFileExtension("plist"))
        {
            // Through the checked file reader, as the stores read them.
            juce::String text;
            juce::var value("untouched");
            juce::StringArray dropped;
            auto read = SafeXml::readText(file, text);
            if (read.wasOk())
                read = PropertyList::parseKeepingWhatIsReadable(text, value, dropped);
            EXPECT_EQ(read.failed(), bad) << read.getErrorMessage();
            if (bad)
            {
                EXPECT_EQ(value.toString(), "untouched");
            }
            ++seen;
        }
    }
    EXPECT_GE(seen, 10);
}

} // namespace
} // namespace platform
