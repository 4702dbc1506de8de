/*
 * Checks how an HTML page becomes blocks of styled spans, then placed text fragments, and at last
 * something that scrolls and answers taps. The parsing tests turn the parsed document into short
 * strings, so that kind, marker, style and link are compared in one go. The link tests look up a
 * fragment's position and follow a tap to the opener callback, while the layout tests read the
 * fragments and the scroll offset. Fragments are placed in page points and touches in view points,
 * so the two differ by the offset once a page is scrolled. The last tests read pages from disk and
 * start a real process through the desktop launcher.
 */
#include "platform/ui/PageView.h"

#include "platform/DesktopLauncher.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Style.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

using platform::ui::PageView;
using platform::ui::Touch;

using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;

/** A block in a compact form: "h1:", "p:", "li2 3.:" (depth and marker), then the spans with *bold*,
    _italic_ and [text](href); a line break shows as '|'. */
std::string describe(const PageView::Block& block)
{
    std::string out;
    // There is no default case, so a kind added to the enum without a case here would leave the
    // prefix empty, and the expected strings would show only the spans.
    switch (block.kind)
    {
    case PageView::BlockKind::heading1:
        out = "h1:";
        break;
    case PageView::BlockKind::heading2:
        out = "h2:";
        break;
    case PageView::BlockKind::heading3:
        out = "h3:";
        break;
    case PageView::BlockKind::paragraph:
        out = "p:";
        break;
    case PageView::BlockKind::listItem:
        // The second item of a numbered list that sits inside another list has depth 2 and marker
        // "2.", which gives "li2 2.:" before its text.
        out = "li" + std::to_string(block.listDepth) + " " + block.marker.toStdString() + ":";
        break;
    }
    for (const auto& span : block.spans)
    {
        auto text = span.text.replace("\n", "|").toStdString();
        // The nesting order is fixed: italic innermost, then bold, then the link. A span that is
        // both reads *_both_* whichever tag the page opened first, so expected strings must be
        // written that way round.
        if (span.italic)
            text = "_" + text + "_";
        if (span.bold)
            text = "*" + text + "*";
        if (span.link.isNotEmpty())
            text = "[" + text + "](" + span.link.toStdString() + ")";
        out += text;
    }
    return out;
}

// Gives one string for each block in page order, so a wrong split into blocks shows up as a list
// of another length.
std::vector<std::string> describe(const PageView::Document& document)
{
    std::vector<std::string> out;
    for (const auto& block : document)
        out.push_back(describe(block));
    return out;
}

// Both characters are built from their code points and kept as UTF-8, so they can be joined into
// the std::string expectations without relying on the encoding of the source.
const std::string bullet = juce::String::charToString(0x2022).toStdString();
const std::string replacement = juce::String::charToString(0xfffd).toStdString();

// Parsing --------------------------------------------------------------------------------------------------

TEST(PageViewParsing, TheUnderstoodTagsBecomeBlocksAndStyledSpans)
{
    struct Case
    {
        const char* html;
        // An empty list means that the page gives no block at all, as with paragraphs that hold
        // nothing but spaces or a heading with a lone break.
        std::vector<std::string> expected;
    };
    // The rows fix several rules at once. An h5 is folded into heading3. Spaces, tabs and newlines
    // shrink to one space, which vanishes at the edges of a block and beside a break, even when it
    // stands in a bold span of its own. An item outside any list counts as depth 1 with a bullet.
    // A new paragraph ends an open one, yet bold that was not closed carries on into it.
    const Case cases[] = {
        { "<h1>Title</h1><p>Hello <b>bold</b> and <i>it</i></p>", { "h1:Title", "p:Hello *bold* and _it_" } },
        { "<h2>Two</h2><h3>Three</h3><h5>Five</h5>", { "h2:Two", "h3:Three", "h3:Five" } },
        { "<p><strong>s</strong><em>e</em><b><i>both</i></b></p>", { "p:*s*_e_*_both_*" } },
        { "<p>  a\n\n\t  b  </p>", { "p:a b" } },
        { "<p>one<br>two <br/> three<BR></p>", { "p:one|two|three" } },
        { "<p>a<b> </b><br>c</p>", { "p:a|c" } },
        { "<ul><li>a</li><li>b<ol><li>x</li><li>y</li></ol></li></ul><ol><li>z</ol>",
          { "li1 " + bullet + ":a", "li1 " + bullet + ":b", "li2 1.:x", "li2 2.:y", "li1 1.:z" } },
        { "<li>stray</li>", { "li1 " + bullet + ":stray" } },
        { "<p>See <a href=\"https://example.org/x?a=1&amp;b=2\">the site</a>.</p>",
          { "p:See [the site](https://example.org/x?a=1&b=2)." } },
        { "<p><a href='  http://a.org '>a</a> <A HREF=http://b.org>b</A></p>",
          { "p:[a](http://a.org) [b](http://b.org)" } },
        { "<p>Knob <img src=\"k.png\" alt=\"[knob]\"> turns <img src=x.png></p>", { "p:Knob [knob] turns" } },
        { "<p>a <span class=x>b</span> <font color=red>c</font> <blink>d</blink></p>", { "p:a b c d" } },
        { "loose text<p>para</p>more", { "p:loose text", "p:para", "p:more" } },
        { "<div>one</div><div>two</div>", { "p:one", "p:two" } },
        { "<p><b>bold<p>still bold</b> plain</p>", { "p:*bold*", "p:*still bold* plain" } },
        { "<p></p><p> </p><h1><br></h1>", {} },
    };
    // The checks are not fatal, so one wrong row does not hide the others, and the HTML is printed
    // because the rows carry no names.
    for (const auto& c : cases)
        EXPECT_EQ(describe(PageView::parse(c.html)), c.expected) << c.html;
}

TEST(PageViewParsing, ScriptStyleTitleCommentsAndDeclarationsShowNothing)
{
    struct Case
    {
        const char* html;
        std::vector<std::string> expected;
    };
    // Skipped content ends at its own closing tag in any letter case, so neither a quoted
    // paragraph nor the less-than sign of a condition inside a script counts as markup. Without
    // that closing tag the rest of the page is swallowed: the fourth row keeps "before" and loses
    // the paragraph after it. An unterminated comment does the same.
    const Case cases[] = {
        { "<head><title>T</title><style>p { color: red }</style></head><p>body</p>", { "p:body" } },
        { "<script>document.write('<p>x</p>')</script><p>after</p>", { "p:after" } },
        { "<SCRIPT type=text/javascript>if (a < b) run();</ScRiPt>kept", { "p:kept" } },
        { "<p>before</p><script>never closed <p>x</p>", { "p:before" } },
        { "<!DOCTYPE html><?xml version=\"1.0\"?><!-- <p>hidden</p> --><p>shown</p>", { "p:shown" } },
        { "<p>a<!-- unterminated comment <p>x</p>", { "p:a" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(PageView::parse(c.html)), c.expected) << c.html;
}

TEST(PageViewParsing, MalformedMarkupIsReadAsABrowserReadsIt)
{
    struct Case
    {
        const char* html;
        std::vector<std::string> expected;
    };
    // A less-than sign followed by a space, a digit or the end of the page stays text, and so does
    // one followed by a slash and a space. A quoted attribute may hold a greater-than sign, so the
    // sixth row's tag ends at the second one. In the seventh row br#x is neither a break nor text,
    // because the name runs on through the odd character. End tags with nothing open are ignored.
    const Case cases[] = {
        { "a < b and 3<4", { "p:a < b and 3<4" } },
        { "<p>end <", { "p:end <" } },
        { "<p>x </ y", { "p:x </ y" } },
        // A tag the page ends inside is dropped with what it swallowed, as a browser drops it.
        { "<p>x <a href=\"never closed>y", { "p:x" } },
        { "<p>tag at the end <b", { "p:tag at the end" } },
        { "<p>a <b c='>' d>bold</b></p>", { "p:a *bold*" } },
        { "<p>a<br#x>b<b!>c</p>", { "p:abc" } },
        { "</p></b></i></a></ul></li>text", { "p:text" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(PageView::parse(c.html)), c.expected) << c.html;
}

TEST(PageViewParsing, CharacterReferencesAreDecodedOnceAndOnlyWhenWellFormed)
{
    struct Case
    {
        const char* text;
        std::string expected;
    };
    // A reference needs its semicolon and valid digits, or it is left exactly as written; leading
    // zeros do no harm, so 0068 is still D. Well-formed numbers that name no character give one
    // replacement character each: zero, the surrogate D800, 1114112, which is one past the last
    // code point 1114111, and a number too long for an integer.
    const Case cases[] = {
        { "&lt;b&gt; &amp; &quot;q&quot; &apos;", "<b> & \"q\" '" },
        { "&#65;&#x42;&#X43;&#0068;", "ABCD" },
        { "&amp;lt;", "&lt;" }, // decoded once, not twice
        { "&bogus; &amp &; &#; &#x; &#12a;", "&bogus; &amp &; &#; &#x; &#12a;" },
        { "&#0;&#xD800;&#1114112;&#99999999999999999999;",
          replacement + replacement + replacement + replacement },
        { "&#x1F600;", juce::String::charToString(0x1F600).toStdString() },
        { "fish & chips", "fish & chips" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageView::decodeEntities(c.text).toStdString(), c.expected) << c.text;

    // Markup written as references stays text.
    EXPECT_EQ(describe(PageView::parse("<p>&lt;script&gt;alert(1)&lt;/script&gt;</p>")),
              std::vector<std::string>{ "p:<script>alert(1)</script>" });
}

TEST(PageViewParsing, AnyMixOfMarkupPiecesGivesTidyBlocks)
{
    // Pieces of markup shuffled into thousands of small pages: nothing may crash or read out of bounds, and
    // every page comes out tidy, however broken the input.
    const char* pieces[] = { "<",      ">",     "/",     "&",    "#",    "x",       ";",      "=",
                             "\"",     "'",     " ",     "\n",   "\t",   "p",       "b",      "i",
                             "li",     "ul",    "ol",    "h1",   "br",   "a",       " href=", "img alt=",
                             "script", "style", "title", "<!--", "-->",  "<!",      "?",      "&amp",
                             "&#",     "&#x",   "41",    "D800", "text", "\xc3\xa9" };
    // The seed is fixed, so each run builds the same 3000 pages and a page printed by a failure
    // can be met again.
    juce::Random random(1234);
    for (int page = 0; page < 3000; ++page)
    {
        juce::String html;
        // The draw is from 0 to 39 pieces, so an empty page is possible too.
        const int count = random.nextInt(40);
        // The pieces go through fromUTF8 because the last of them is one character of two bytes,
        // and the plain char constructor of juce::String is meant for ASCII.
        for (int i = 0; i < count; ++i)
            html += juce::String::fromUTF8(pieces[random.nextInt(static_cast<int>(std::size(pieces)))]);
        const auto document = PageView::parse(html);
        for (const auto& block : document)
        {
            // These checks are fatal, so the first untidy page ends the test instead of flooding
            // the output with the pages after it.
            ASSERT_FALSE(block.spans.empty()) << html;
            for (size_t i = 0; i < block.spans.size(); ++i)
            {
                const auto& span = block.spans[i];
                ASSERT_TRUE(span.text.isNotEmpty()) << html;
                // Neighbouring spans must differ in bold, italic or link, since two alike should
                // have been joined into one. The first span has nothing before it to compare with.
                if (i > 0)
                {
                    const auto& before = block.spans[i - 1];
                    ASSERT_FALSE(before.bold == span.bold && before.italic == span.italic &&
                                 before.link == span.link)
                        << "unmerged spans in " << html;
                }
            }
            // Spacing is judged on the text of the whole block, because a doubled space may lie
            // across the border of two spans, where looking at each span alone would miss it.
            const auto text = block.plainText();
            // A break may open a block (a blank line), but nothing trails and no space starts a line.
            ASSERT_FALSE(text.startsWithChar(' ') || text.endsWithChar(' ') || text.endsWithChar('\n'))
                << html;
            ASSERT_FALSE(text.contains("  ") || text.contains(" \n") || text.contains("\n ")) << html;
        }
    }
}

// Links ----------------------------------------------------------------------------------------------------

TEST(PageViewLinks, OnlyWebAddressesWithAHostAreOpenable)
{
    struct Case
    {
        const char* href;
        bool openable;
    };
    // A link is openable when it has the scheme http or https in any letter case, two slashes and
    // a host. Spaces around the address are tolerated, but a tab or newline within the scheme is
    // not. A user name and a port do not make up for a host: with nothing between the at sign and
    // the colon the link is refused, and with example.org there it passes.
    const Case cases[] = {
        { "http://example.org", true },
        { "https://example.org/help?x=1#top", true },
        { "HTTPS://Example.org/A", true },
        { "HtTp://example.org", true },
        { "  https://example.org  ", true },
        { "javascript:alert(1)", false },
        { "JavaScript:alert(1)", false },
        { " javascript:alert('http://x.org')", false },
        { "java\tscript:alert(1)", false },
        { "http\n://example.org", false },
        { "file:///etc/passwd", false },
        { "data:text/html,<script>alert(1)</script>", false },
        { "mailto:someone@example.org", false },
        { "ftp://example.org", false },
        { "about.html", false },
        { "//example.org/x", false },
        { "http:example.org", false },
        { "https:///no-host", false },
        { "https://user@:80/no-host", false },
        { "https://user@example.org:8080/x", true },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageView::isOpenableLink(c.href), c.openable) << c.href;
}

// A laid out page with one web link and three that must be refused. Its opener only records, so no
// browser starts, and the opened list shows what got through and in which order.
struct PageViewWithLinks : ::testing::Test
{
    // The view's origin is 0, 0 and the page is not scrolled, so fragment, view and window points
    // are all the same in these tests.
    PageView page{ Rect(0, 0, 400, 300) };
    std::vector<juce::String> opened;

    PageViewWithLinks()
    {
        // Passing false leaves the query parameters out of the recorded string. The web link on
        // this page has none, so the record equals its href.
        page.linkOpener = [this](const juce::URL& url) { opened.push_back(url.toString(false)); };
        // The last link hides its scheme behind character references: decimal 106 is j and
        // hexadecimal 73 is s, so its decoded address is the same as that of the first refused
        // link.
        page.loadHtml(
            "<h1>Help</h1>"
            "<p>Visit <a href=\"https://example.org/manual\">the manual</a> or "
            "<a href=\"javascript:alert(1)\">this</a> or <a href=\"file:///etc/passwd\">that</a> or "
            "<a href=\"&#106;ava&#x73;cript:alert(1)\">coded</a>.</p>");
    }

    /** The centre of the first fragment showing the word. */
    Point centreOf(const juce::String& word) const
    {
        // The match is exact, so the word must be a fragment of its own. A link of two words is
        // found through either of them, as "the" and "manual" show below.
        for (const auto& fragment : page.fragments())
            if (fragment.text == word)
                return fragment.area.getCentre();
        // This marks the test as failed but does not leave the function, which still has to return
        // a point; 0, 0 is only a filler.
        ADD_FAILURE() << "no fragment " << word;
        return {};
    }

    // Calls the view's touch methods directly, with no dispatcher between. Both calls get the same
    // Touch at the same spot and only the phase changes, so the movement is zero and stays within
    // the slop.
    void tap(Point windowPoint, int id = 1)
    {
        Touch touch;
        touch.id = id;
        touch.view = &page;
        touch.location = touch.previousLocation = windowPoint;
        page.touchesBegan({ &touch });
        touch.phase = Touch::Phase::ended;
        page.touchesEnded({ &touch });
    }
};

TEST_F(PageViewWithLinks, ActivatingAWebLinkHandsItToTheOpenerAndNothingElseIsOpened)
{
    // linkAt returns whatever href lies under the point, openable or not, and an empty string over
    // plain text. The judging is left to activateLinkAt.
    EXPECT_EQ(page.linkAt(centreOf("manual")), "https://example.org/manual");
    EXPECT_EQ(page.linkAt(centreOf("Visit")), "");
    EXPECT_EQ(page.linkAt(centreOf("this")), "javascript:alert(1)");

    // The result tells whether a link was handed on. It is false for a refused address, for plain
    // text and for a spot without text, such as 390, 290 near the lower right corner.
    EXPECT_TRUE(page.activateLinkAt(centreOf("the")));
    EXPECT_FALSE(page.activateLinkAt(centreOf("this")));
    EXPECT_FALSE(page.activateLinkAt(centreOf("that")));
    EXPECT_EQ(page.linkAt(centreOf("coded")), "javascript:alert(1)"); // references are decoded before judging
    EXPECT_FALSE(page.activateLinkAt(centreOf("coded")));
    EXPECT_FALSE(page.activateLinkAt(centreOf("Visit")));
    EXPECT_FALSE(page.activateLinkAt({ 390, 290 }));
    // Of the six activations above only the first may leave an entry, so a refused link must
    // return false and also stay away from the opener.
    EXPECT_EQ(opened, std::vector<juce::String>{ "https://example.org/manual" });
}

TEST_F(PageViewWithLinks, ATapOnALinkOpensItAndADragScrollsInstead)
{
    tap(centreOf("manual"));
    tap(centreOf("this"));
    EXPECT_EQ(opened, std::vector<juce::String>{ "https://example.org/manual" });

    // A finger that lands on the link and moves past the slop is scrolling, not tapping.
    Touch touch;
    touch.id = 2;
    touch.location = centreOf("manual");
    page.touchesBegan({ &touch });
    // The finger goes 2 points beyond the slop and then back to where it landed before lifting.
    // Once the slop is passed the touch stays a scroll, so judging by the place of lifting alone
    // would wrongly open the link.
    touch.location += Point(0, -PageView::tapSlop - 2);
    touch.phase = Touch::Phase::moved;
    page.touchesMoved({ &touch });
    touch.location = centreOf("manual");
    touch.phase = Touch::Phase::ended;
    page.touchesEnded({ &touch });
    EXPECT_EQ(opened.size(), 1u);
}

// Layout and scrolling -------------------------------------------------------------------------------------

TEST(PageViewLayout, TextWrapsWithinTheWidthAndListsAreIndentedBehindTheirMarkers)
{
    PageView page(Rect(0, 0, 200, 100));
    page.loadHtml("<h1>Heading</h1><p>" + juce::String("word ").repeatedString("word ", 40) +
                  "Averyveryveryveryveryverylongwordthatcannotfitonaline</p><ul><li>item</li></ul>");
    // paragraphLeft takes a minimum and so starts far too large. If no fragment reads "word", it
    // stays at 1e9 and the check of the item's indent fails instead of passing by chance.
    float paragraphLeft = 1e9f, itemLeft = 0.0f, markerRight = 0.0f, lastBottom = 0.0f;
    float headingHeight = 0.0f, wordHeight = 0.0f;
    for (const auto& fragment : page.fragments())
    {
        EXPECT_LE(fragment.area.getRight(), 200.0f) << fragment.text;
        EXPECT_GE(fragment.area.getX(), 0.0f) << fragment.text;
        if (fragment.text == "word")
        {
            paragraphLeft = std::min(paragraphLeft, fragment.area.getX());
            wordHeight = fragment.font.getHeight();
        }
        if (fragment.text == "Heading")
            headingHeight = fragment.font.getHeight();
        if (fragment.text == "item")
            itemLeft = fragment.area.getX();
        if (fragment.text.toStdString() == bullet)
            markerRight = fragment.area.getRight();
        // Fragments on one line share nearly the same bottom, so each may end up to its own height
        // above the lowest bottom seen so far. Anything higher would mean that text was placed
        // back up the page.
        EXPECT_GE(fragment.area.getBottom(), lastBottom - fragment.area.getHeight()) << "text runs downward";
        lastBottom = std::max(lastBottom, fragment.area.getBottom());
    }
    EXPECT_GT(headingHeight, wordHeight);
    EXPECT_GT(itemLeft, paragraphLeft);
    EXPECT_LT(markerRight, itemLeft);
    EXPECT_GT(page.contentHeight(), lastBottom);

    juce::String rejoined;
    // The long word is cut into pieces at the line ends. From its first piece on everything is
    // joined, the list's marker and item included, which is why only the start of the result is
    // compared.
    for (const auto& fragment : page.fragments())
        if (fragment.text.startsWith("Avery") || rejoined.isNotEmpty())
            rejoined += fragment.text;
    EXPECT_TRUE(rejoined.startsWith("Averyveryveryveryveryverylongwordthatcannotfitonaline")) << rejoined;
}

TEST(PageViewLayout, APageLoadedBeforeTheViewIsPlacedIsLaidOutWhenItGetsAWidth)
{
    // The parsed page has to be kept until setFrame brings a width. At 300 points the three words
    // share a line; at 40 points the second drops below the first, which shows that a new width
    // lays the page out again.
    PageView page;
    page.loadHtml("<p>one two three</p>");
    EXPECT_TRUE(page.fragments().empty());
    page.setFrame({ 0, 0, 300, 100 });
    ASSERT_EQ(page.fragments().size(), 3u);
    EXPECT_EQ(page.fragments()[1].area.getY(), page.fragments()[0].area.getY()); // one line at this width
    page.setFrame({ 0, 0, 40, 100 });
    EXPECT_GT(page.fragments()[1].area.getY(), page.fragments()[0].area.getY()); // rewrapped
}

TEST(PageViewLayout, DeeplyNestedListsAndVeryLongWordsStayOnThePage)
{
    PageView page(Rect(0, 0, 240, 100));
    // Ten letters 2000 times make a word of 20000 letters with no place to break. Together with
    // 200 open lists, whose indents cannot all fit into 240 points, it tests that text is cut and
    // indents are limited.
    const juce::String longWord = juce::String::repeatedString("abcdefghij", 2000);
    page.loadHtml(juce::String::repeatedString("<ul>", 200) + "<li>deep</li><p>" + longWord + "</p>");
    juce::String rejoined;
    for (const auto& fragment : page.fragments())
    {
        EXPECT_GE(fragment.area.getX(), 0.0f) << fragment.text;
        EXPECT_LE(fragment.area.getRight(), 240.0f) << fragment.text;
        // Marker and item text are left out, so what remains must be the long word with no letter
        // lost or doubled at a cut.
        if (fragment.text != "deep" && fragment.text.toStdString() != bullet)
            rejoined += fragment.text;
    }
    EXPECT_EQ(rejoined, longWord);
}

TEST(PageViewLayout, ScrollsWithinThePageAndTouchesFollowTheScrolledText)
{
    PageView page(Rect(0, 0, 300, 120));
    std::vector<juce::String> opened;
    page.linkOpener = [&](const juce::URL& url) { opened.push_back(url.toString(false)); };
    juce::String html;
    for (int i = 0; i < 30; ++i)
        html << "<p>Paragraph " << i << "</p>";
    html << "<p><a href=\"https://example.org/end\">last</a></p>";
    page.loadHtml(html);
    ASSERT_GT(page.contentHeight(), 120.0f);
    EXPECT_FLOAT_EQ(page.maximumContentOffset(), page.contentHeight() - 120.0f);

    // Offsets out of range are clamped, not refused: -50 ends at 0 and a million at the maximum,
    // where the bottom of the page meets the bottom of the view.
    page.setContentOffset(-50.0f);
    EXPECT_EQ(page.contentOffset(), 0.0f);
    page.setContentOffset(1e6f);
    EXPECT_EQ(page.contentOffset(), page.maximumContentOffset());

    // The link now shows near the bottom of the view: a tap where it shows opens it.
    Rect linkArea;
    for (const auto& fragment : page.fragments())
        if (fragment.text == "last")
            linkArea = fragment.area;
    // Fragment areas do not change with scrolling, so the offset is taken off to find the spot on
    // the view. With a centre 900 points down the page and an offset of 800, the link would show
    // at 100.
    const Point shownAt = linkArea.getCentre() - Point(0, page.contentOffset());
    ASSERT_TRUE(Rect(0, 0, 300, 120).contains(shownAt));
    Touch touch;
    touch.location = shownAt;
    page.touchesBegan({ &touch });
    touch.phase = Touch::Phase::ended;
    page.touchesEnded({ &touch });
    EXPECT_EQ(opened, std::vector<juce::String>{ "https://example.org/end" });

    // Dragging down by 40 points shows the text 40 points further up the page.
    const float before = page.contentOffset();
    // The same Touch object starts a second gesture, so its phase is set back first. The drag
    // starts from the maximum offset, which leaves room to scroll back without being clamped.
    touch.phase = Touch::Phase::began;
    touch.location = { 150, 20 };
    page.touchesBegan({ &touch });
    touch.phase = Touch::Phase::moved;
    touch.location = { 150, 60 };
    page.touchesMoved({ &touch });
    touch.phase = Touch::Phase::ended;
    page.touchesEnded({ &touch });
    EXPECT_FLOAT_EQ(page.contentOffset(), before - 40.0f);

    // A shorter page does not scroll at all.
    page.loadHtml("<p>short</p>");
    // The offset of the long page must not carry over. With content lower than the view the
    // maximum is 0, so 30 is clamped to 0 as well.
    EXPECT_EQ(page.contentOffset(), 0.0f);
    page.setContentOffset(30.0f);
    EXPECT_EQ(page.contentOffset(), 0.0f);
}

TEST(PageViewLayout, LinksAreDrawnInTheLinkColour)
{
    PageView page(Rect(0, 0, 300, 80));
    // A green link and a red text cannot be taken for each other when single pixels are compared.
    page.setLinkColour(juce::Colour(0xff10e020));
    page.setTextColour(juce::Colour(0xffe01010));
    page.loadHtml("<p>WWW <a href=\"https://example.org\">MMM</a></p>");
    juce::Image image(juce::Image::ARGB, 300, 80, true);
    {
        // The scope ends the drawing context before any pixel is read, so that all drawing has
        // reached the image.
        juce::Graphics g(image);
        page.paintEntireComponent(g, true);
    }
    Rect linkArea, textArea;
    // Whatever is not the link's word goes to textArea, which works because the page has only one
    // other word. Adding words would make the last one win.
    for (const auto& fragment : page.fragments())
        (fragment.text == "MMM" ? linkArea : textArea) = fragment.area;
    // Counts pixels of exactly this colour. Blended edges of the letters do not match, so the
    // words use wide capitals, which leave enough full pixels within their strokes.
    auto countIn = [&](Rect area, juce::Colour colour)
    {
        int count = 0;
        for (int y = static_cast<int>(area.getY()); y < static_cast<int>(area.getBottom()); ++y)
            for (int x = static_cast<int>(area.getX()); x < static_cast<int>(area.getRight()); ++x)
                if (image.getPixelAt(x, y) == colour)
                    ++count;
        return count;
    };
    EXPECT_GT(countIn(linkArea, page.linkColour()), 10);
    EXPECT_EQ(countIn(linkArea, page.textColour()), 0);
    EXPECT_GT(countIn(textArea, page.textColour()), 10);
}

TEST(PageViewLayout, TextIsSetInTheSystemFontsAndTheStylesColours)
{
    using platform::ui::Fonts;
    using platform::ui::Style;
    PageView page(Rect(0, 0, 400, 200));
    EXPECT_EQ(page.textColour(), Style::text);
    EXPECT_EQ(page.linkColour(), Style::accent);
    EXPECT_EQ(page.fontSize(), Style::controlSize);

    page.loadHtml("<h1>Title</h1><p>plain <b>strong</b> <i>slanted</i> <b><i>both</i></b></p>");
    const float size = page.fontSize();
    struct Case
    {
        const char* word;
        juce::Font expected;
    };
    const Case cases[] = {
        { "plain", Fonts::system(size) },
        { "strong", Fonts::boldSystem(size) },
        { "slanted", Fonts::named("HelveticaNeue-Italic", size) },
        { "both", Fonts::named("HelveticaNeue-BoldItalic", size) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.word);
        // The two iterators come from separate calls to fragments(), so it has to return a
        // reference to one stored container; returning a copy would make this search invalid.
        const auto found = std::find_if(page.fragments().begin(), page.fragments().end(),
                                        [&](const auto& fragment) { return fragment.text == c.word; });
        ASSERT_NE(found, page.fragments().end());
        EXPECT_EQ(found->font.getTypefaceName(), c.expected.getTypefaceName());
        EXPECT_EQ(found->font.getTypefaceStyle(), c.expected.getTypefaceStyle());
        EXPECT_FLOAT_EQ(found->font.getHeight(), c.expected.getHeight());
    }
    // The heading is compared only by relation, bold and higher than bold body text, so its exact
    // size may change without breaking the test.
    const auto heading = std::find_if(page.fragments().begin(), page.fragments().end(),
                                      [](const auto& fragment) { return fragment.text == "Title"; });
    ASSERT_NE(heading, page.fragments().end());
    EXPECT_EQ(heading->font.getTypefaceStyle(), Fonts::boldSystem(size).getTypefaceStyle());
    EXPECT_GT(heading->font.getHeight(), Fonts::boldSystem(size).getHeight());
}

// Loading --------------------------------------------------------------------------------------------------

TEST(PageViewLoading, LoadsAFileAndKeepsThePageWhenTheFileCannotBeRead)
{
    juce::TemporaryFile temporary(".html");
    // The text is split after the escape because b and e are hexadecimal digits and would
    // otherwise be read as part of it.
    ASSERT_TRUE(
        temporary.getFile().replaceWithText(juce::String::fromUTF8("<h1>\xc3\x9c"
                                                                   "ber</h1><p>caf\xc3\xa9 &amp; more</p>")));
    PageView page(Rect(0, 0, 300, 200));
    ASSERT_TRUE(page.loadFile(temporary.getFile()));
    EXPECT_EQ(describe(page.document()),
              (std::vector<std::string>{ juce::String::fromUTF8("h1:\xc3\x9c"
                                                                "ber")
                                             .toStdString(),
                                         juce::String::fromUTF8("p:caf\xc3\xa9 & more").toStdString() }));

    // Neither a missing file nor a folder can be loaded. Both calls return false and leave the
    // document alone, so the heading and the paragraph read before are still there.
    EXPECT_FALSE(page.loadFile(temporary.getFile().getSiblingFile("no-such-page.html")));
    EXPECT_FALSE(page.loadFile(temporary.getFile().getParentDirectory()));
    EXPECT_EQ(page.document().size(), 2u);
}

// The fuzzer's corpus ---------------------------------------------------------------------------------------

juce::File pageCorpus()
{
    // The variable wins when it is set. It must hold an absolute path, since juce::File does not
    // take relative ones.
    if (const char* fromTestRun = std::getenv("IVS_SOURCE_DIR"))
        return juce::File(fromTestRun).getChildFile("tests/fuzz/pages");
    // Run by hand: the source tree the library was built from.
    return platform::ui::ImageLibrary::sourceTreeFolder()
        .getParentDirectory()
        .getParentDirectory()
        .getChildFile("tests/fuzz/pages");
}

TEST(PageViewCorpus, EveryPageOfTheFuzzersCorpusIsReadAndLaidOutOnThePage)
{
    const auto corpus = pageCorpus();
    ASSERT_TRUE(corpus.isDirectory()) << corpus.getFullPathName();
    constexpr float width = 160.0f;
    int seen = 0;
    for (const auto& file : corpus.findChildFiles(juce::File::findFiles, false, "*.html"))
    {
        SCOPED_TRACE(file.getFileName());
        ++seen;
        PageView page(Rect(0, 0, width, 120));
        ASSERT_TRUE(page.loadFile(file));
        for (const auto& block : page.document())
        {
            EXPECT_FALSE(block.spans.empty());
            for (const auto& span : block.spans)
                EXPECT_TRUE(span.text.isNotEmpty());
            if (block.kind == PageView::BlockKind::listItem)
            {
                EXPECT_GE(block.listDepth, 1);
            }
        }
        // This check comes first because an infinite height would let every fragment pass the
        // comparison of its bottom edge below.
        ASSERT_TRUE(std::isfinite(page.contentHeight()));
        for (const auto& fragment : page.fragments())
        {
            EXPECT_TRUE(fragment.text.isNotEmpty());
            EXPECT_GE(fragment.area.getX(), 0.0f) << fragment.text;
            EXPECT_LE(fragment.area.getRight(), width) << fragment.text;
            EXPECT_LE(fragment.area.getBottom(), page.contentHeight()) << fragment.text;
        }
        page.setContentOffset(1.0e9f);
        EXPECT_EQ(page.contentOffset(), page.maximumContentOffset());
    }
    // Without a lower limit an emptied folder would pass with nothing tested.
    EXPECT_GE(seen, 10);

    // The tidy page is read as written, its web link openable and its mail link not.
    PageView tidy(Rect(0, 0, 400, 300));
    ASSERT_TRUE(tidy.loadFile(corpus.getChildFile("good-help-page.html")));
    // The bar marks a line break inside one paragraph. The mail address is kept in the document,
    // since links are judged when they are activated and not while parsing.
    const std::vector<std::string> expected{
        "h1:The vector pad",
        "p:Drag the *dot* between the _four_ sources & listen.",
        "h2:Steps",
        "li1 1.:Pick a preset",
        "li1 2.:Move the dot",
        "li2 " + bullet + ":slowly",
        "p:More at [the site](https://example.org/help).|Mail is not opened: [mail](mailto:a@b.c)",
        "p:[picture]",
    };
    EXPECT_EQ(describe(tidy.document()), expected);
}

TEST(PageViewDefaultOpener, ALinkReachesTheDesktopOpenerAsOneArgumentAndNothingInItRuns)
{
    // Used only for its unique name: a folder is made at that path, and the test removes it with
    // its contents at the end.
    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    ASSERT_TRUE(folder.createDirectory());
    // A stand-in for the desktop's opener, alone on the search path, noting its arguments.
    const auto log = folder.getChildFile("opened.txt");
    const auto opener = folder.getChildFile("xdg-open");
    // The script writes the number of its arguments and then the first one, each on its own line.
    // An address split in two would therefore log 2 instead of 1.
    ASSERT_TRUE(opener.replaceWithText(
        "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" >> '" + log.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE(opener.setExecutePermission(true));
    const char* oldPath = std::getenv("PATH");
    // The value is copied because the pointer from getenv may no longer hold once setenv has run.
    // PATH is then replaced and not extended, so that no other opener can be found.
    const std::string restore = oldPath != nullptr ? oldPath : "/usr/bin:/bin";
    ::setenv("PATH", folder.getFullPathName().toRawUTF8(), 1);

    const auto planted = folder.getChildFile("planted");
    // To a shell the semicolon would end the command, the expansion would act as a space and the
    // redirection would create the planted file. Its absence later shows that the address was
    // passed on as plain text.
    const juce::String hostile = "https://example.org/a;echo${IFS}x>" + planted.getFullPathName();
    PageView page(Rect(0, 0, 400, 300));
    page.loadHtml("<p><a href=\"" + hostile + "\">link</a></p>");
    ASSERT_EQ(page.fragments().size(), 1u);
    EXPECT_TRUE(page.activateLinkAt(page.fragments()[0].area.getCentre()));
    // The launch has to be over before the log is read. PATH is put back before the fatal check,
    // as leaving the test early would otherwise hand the changed value to the tests that follow.
    const bool finished = platform::DesktopLauncher::shared().waitForLaunched(10000);
    ::setenv("PATH", restore.c_str(), 1);

    ASSERT_TRUE(finished);
    EXPECT_EQ(log.loadFileAsString(), "1\n" + hostile + "\n") << "one argument, the address as given";
    EXPECT_FALSE(planted.exists()) << "a shell read the address";
    folder.deleteRecursively();
}

} // namespace
