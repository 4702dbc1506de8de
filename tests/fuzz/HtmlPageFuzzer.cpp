// libFuzzer target for the help pages' HTML reader: the parser, the character references, the link check and
// the layout of what was read, all fed the same page. Listed with its corpus in tests/fuzz/CMakeLists.txt:
// run by scripts/fuzz (clang), and its corpus replayed through it by the ordinary tests under the sanitizers.

#include "platform/ui/PageView.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto html = juce::String::fromUTF8(reinterpret_cast<const char*>(data), static_cast<int>(size));

    for (const auto& block : platform::ui::PageView::parse(html))
        for (const auto& span : block.spans)
            (void)platform::ui::PageView::isOpenableLink(span.link);
    (void)platform::ui::PageView::decodeEntities(html);

    // A narrow page, so long words and deep lists have to be broken and capped.
    static platform::ui::PageView page(juce::Rectangle<float>(0.0f, 0.0f, 160.0f, 120.0f));
    page.loadHtml(html);
    page.setContentOffset(page.maximumContentOffset());
    // A few taps spread over the page: each looks through every fragment.
    const auto& fragments = page.fragments();
    const std::size_t stride = fragments.size() / 16 + 1;
    for (std::size_t i = 0; i < fragments.size(); i += stride)
        (void)page.linkAt(fragments[i].area.getCentre());
    return 0;
}
