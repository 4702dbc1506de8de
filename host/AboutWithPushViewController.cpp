/*
 * Adds a tappable headline banner to the information screen. loadView builds it hidden, and
 * viewDidLoad reveals it and shrinks the page only if the stored link is a web address. Both
 * overrides run the base version first, since they place their parts against the view and page it
 * creates. The headline text is read once at load, while the link is read again at each tap.
 */
#include "host/AboutWithPushViewController.h"

#include "host/LinkOpener.h"
#include "host/PageFetcher.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/GestureRecognizers.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageView.h"
#include "platform/ui/Style.h"

namespace orvane
{

using platform::ui::Label;
using platform::ui::View;
using Rect = juce::Rectangle<float>;

namespace
{
constexpr float headlineMargin = 12.0f;
constexpr float headlineInstructionWidth = 52.0f;
constexpr float headlineInstructionHeight = 22.0f;
const juce::Colour headlineColour{ 0xff2f4f63 };
} // namespace

AboutWithPushViewController::AboutWithPushViewController(MidiManager* hub, LinkOpener& opener,
                                                         platform::UserDefaults& userDefaults,
                                                         std::unique_ptr<PageFetcher> fetcher)
    : AboutViewController(hub, opener, std::move(fetcher)), defaults(userDefaults)
{
}

AboutWithPushViewController::~AboutWithPushViewController() = default;

void AboutWithPushViewController::loadView()
{
    AboutViewController::loadView();
    auto& page = view();
    const float width = page.bounds().getWidth();

    // The banner covers 44 to 88, the top of the page's own area, so it must stay hidden until the
    // page is moved down.
    mHeadlineView = &makePart<View>(page, Rect(0, toolbarHeight, width, headlineHeight));
    mHeadlineView->setBackgroundColour(headlineColour);
    mHeadlineView->setHidden(true);
    mHeadlineView->setComponentID("about-headline");

    // Laid out from the right edge. At width 1024 the instruction starts at 960 and the headline
    // is 936 wide, from 12 to 948, which leaves one margin between them.
    const float instructionX = width - headlineMargin - headlineInstructionWidth;
    mLatestHeadline = &makePart<Label>(
        *mHeadlineView, Rect(headlineMargin, 0, instructionX - 2.0f * headlineMargin, headlineHeight));
    mLatestHeadline->setFont(platform::ui::Fonts::boldSystem(platform::ui::Style::labelSize));
    mLatestHeadline->setTextColour(platform::ui::Style::text);
    mLatestHeadline->setBackgroundColour(juce::Colours::transparentBlack);
    mLatestHeadline->setNumberOfLines(2);
    // Neither label takes touches, so a tap on the text reaches the banner, which carries the
    // recognizer.
    mLatestHeadline->setUserInteractionEnabled(false);

    mInstructionLabel = &makePart<Label>(
        *mHeadlineView, Rect(instructionX, (headlineHeight - headlineInstructionHeight) / 2.0f,
                             headlineInstructionWidth, headlineInstructionHeight));
    mInstructionLabel->setText(instructionText);
    mInstructionLabel->setFont(platform::ui::Fonts::boldSystem(platform::ui::Style::captionSize));
    mInstructionLabel->setTextColour(platform::ui::Style::text);
    mInstructionLabel->setAlignment(platform::ui::TextAlignment::centre);
    mInstructionLabel->setBackgroundColour(juce::Colours::transparentBlack);
    mInstructionLabel->setUserInteractionEnabled(false);
}

void AboutWithPushViewController::viewDidLoad()
{
    AboutViewController::viewDidLoad();
    mInstructionLabel->setBorderColour(juce::Colours::white);
    mInstructionLabel->setBorderWidth(1.0f);
    mInstructionLabel->setCornerRadius(4.0f);
    mInstructionLabel->setClipsToBounds(true);

    // Only the link decides; a link stored without a message still shows the banner, with no
    // headline text.
    if (!LinkOpener::isWebAddress(defaults.stringForKey(lastPushURLKey)))
        return;
    // The page moves down under the banner.
    auto& page = *webView();
    const auto frame = page.frame();
    const float top = mHeadlineView->frame().getBottom();
    // withTop keeps the bottom edge, so the page gets shorter rather than sliding off the screen:
    // 44 to 768 becomes 88 to 768.
    page.setFrame(frame.withTop(top));
    mHeadlineView->setHidden(false);
    mLatestHeadline->setText(defaults.stringForKey(lastPushMessageKey));
    auto& tap = mHeadlineView->addGestureRecognizer<platform::ui::TapRecognizer>();
    tap.addTarget(
        [this](platform::ui::GestureRecognizer& recognizer)
        {
            // A recognizer can report several states; acting on the ended one alone opens the link
            // once per tap.
            if (recognizer.state() == platform::ui::GestureRecognizer::State::ended)
                latestHeadlineTapped();
        });
}

// The stored link may have changed since the banner was shown, so it is checked again here and the
// newest one is opened.
void AboutWithPushViewController::latestHeadlineTapped()
{
    // The link came from outside: only a web address is handed on.
    const auto address = defaults.stringForKey(lastPushURLKey).trim();
    // With no browser to take it nothing is lost: the page stays as it is.
    if (LinkOpener::isWebAddress(address))
        (void)linkOpener().open(juce::URL(address));
}

} // namespace orvane
