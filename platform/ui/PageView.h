#pragma once

#include "platform/ui/Style.h"
#include "platform/ui/View.h"

#include <functional>
#include <vector>

namespace platform::ui
{

/** A help or about page: local HTML shown as formatted text, scrolled vertically, its web links handed to
    the system browser.

    Only a small, safe part of HTML is understood: headings h1-h3, paragraphs, line breaks, bold and italic,
    bulleted and numbered lists, links, and pictures, which show their alt text. Other tags are dropped and
    their text kept; script, style and title contents are dropped. Nothing is fetched and nothing is run.
    Only http and https links are opened. The scroll position is the bounds origin, so drawing and touches
    are in page coordinates. Message thread only. */
class PageView : public View
{
public:
    /** A run of text in one style; a line break is a span of "\n". */
    struct Span
    {
        juce::String text;
        bool bold = false;
        bool italic = false;
        juce::String link; ///< the href as written, empty when not a link
    };

    enum class BlockKind
    {
        paragraph,
        heading1,
        heading2,
        heading3,
        listItem
    };

    struct Block
    {
        BlockKind kind = BlockKind::paragraph;
        int listDepth = 0;   ///< 1 for an item of an outermost list
        juce::String marker; ///< a bullet, or the number of an item of a numbered list ("3.")
        std::vector<Span> spans;

        juce::String plainText() const;
    };

    using Document = std::vector<Block>;

    /** A laid-out piece of text in page coordinates: a word, part of one, or a list marker. */
    struct Fragment
    {
        juce::String text;
        juce::Rectangle<float> area;
        juce::Font font;
        juce::String link;
    };

    PageView();
    explicit PageView(juce::Rectangle<float> frame);
    ~PageView() override;

    /** Parses the page; anything malformed is read as text, never refused. */
    static Document parse(const juce::String& html);
    /** Replaces character references (&amp; &lt; &gt; &quot; &apos; &nbsp; &#NN; &#xHH;); anything else stays
        as written. */
    static juce::String decodeEntities(const juce::String& text);
    /** Whether a link goes to the browser: an http or https address with a host. */
    static bool isOpenableLink(const juce::String& href);

    void loadHtml(const juce::String& html);
    /** Loads a UTF-8 HTML file; false (and the page unchanged) when it cannot be read or is too large. */
    [[nodiscard]] bool loadFile(const juce::File& file);

    const Document& document() const { return doc; }
    const std::vector<Fragment>& fragments() const { return laidOut; }

    // Scrolling -------------------------------------------------------------------------------------------
    float contentHeight() const { return height; }
    float contentOffset() const { return bounds().getY(); }
    /** Scrolls to show the page from y, kept between the top and the last screenful. */
    void setContentOffset(float y);
    float maximumContentOffset() const;

    // Links -----------------------------------------------------------------------------------------------
    /** The href of the link drawn at the point (page coordinates), empty when none. */
    juce::String linkAt(juce::Point<float> point) const;
    /** Opens the link at the point when it is an openable one; true when it was handed to the opener. */
    bool activateLinkAt(juce::Point<float> point);
    /** Opens a link; the system browser unless replaced (tests replace it). */
    std::function<void(const juce::URL&)> linkOpener;

    // Looks -----------------------------------------------------------------------------------------------
    juce::Colour textColour() const { return textTint; }
    void setTextColour(juce::Colour colour);
    juce::Colour linkColour() const { return linkTint; }
    void setLinkColour(juce::Colour colour);
    /** The body text size; headings are larger in proportion. */
    float fontSize() const { return bodySize; }
    void setFontSize(float size);

    /** Points of movement before a touch scrolls the page instead of tapping it. */
    static constexpr float tapSlop = 10.0f;
    /** The largest page file read. */
    static constexpr juce::int64 maximumFileSize = 4 * 1024 * 1024;

    void touchesBegan(const TouchSet& touches) override;
    void touchesMoved(const TouchSet& touches) override;
    void touchesEnded(const TouchSet& touches) override;
    void touchesCancelled(const TouchSet& touches) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    void layoutSubviews() override;
    void draw(juce::Graphics& g) override;

private:
    void relayout();
    juce::Font fontFor(BlockKind kind, bool bold, bool italic) const;

    Document doc;
    std::vector<Fragment> laidOut;
    float height = 0.0f;
    float laidOutWidth = -1.0f;
    juce::Colour textTint = Style::text;
    juce::Colour linkTint = Style::accent;
    float bodySize = Style::controlSize;

    // The touch being followed: a tap unless it moves further than the slop.
    int trackedTouch = -1;
    juce::Point<float> touchStart;
    float offsetAtTouchStart = 0.0f;
    bool dragging = false;
};

} // namespace platform::ui
