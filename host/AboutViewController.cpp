/*
 * Builds an information screen and fills its page from the bundle or by an asynchronous download.
 * loadView creates the parts, and viewDidLoad registers a MIDI note that ends in doneTapped just
 * as the Done button does. Both loaders call view() first, because the part pointers they use stay
 * null until loadView has run. Each new load or stop raises loadSerial, and a download's answer
 * touches the screen only if its serial is still current and the shared alive flag is still true.
 * Closing stops the download and the listening before the presenter is asked to dismiss.
 */
#include "host/AboutViewController.h"

#include "host/LinkOpener.h"
#include "host/MidiManager.h"
#include "host/PageFetcher.h"
#include "platform/StoragePaths.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageView.h"
#include "platform/ui/Spinner.h"
#include "platform/ui/Style.h"

namespace orvane
{

using platform::ui::Button;
using platform::ui::Control;
using platform::ui::Label;
using platform::ui::PageView;
using platform::ui::Spinner;
using platform::ui::View;
using Rect = juce::Rectangle<float>;

namespace
{
constexpr float aboutToolbarMargin = 8.0f;
constexpr float aboutDoneHeight = 30.0f;
/** A light bar, so the title's grey text and white shadow read as engraved. */
const juce::Colour aboutToolbarColour{ 0xffc4c9cf };
const juce::Colour aboutToolbarEdge{ 0xff7d848c };
const juce::Colour aboutPageColour{ 0xff1d1f23 };

/** The bar's background: a top-lit light strip with a dark lower edge. */
class AboutToolbarView final : public View
{
public:
    void draw(juce::Graphics& g) override
    {
        const auto area = bounds();
        g.setGradientFill(juce::ColourGradient(aboutToolbarColour.brighter(0.15f), 0.0f, area.getY(),
                                               aboutToolbarColour.darker(0.12f), 0.0f, area.getBottom(),
                                               false));
        g.fillRect(area);
        g.setColour(aboutToolbarEdge);
        // Drawn last, over the gradient: withTop keeps the bottom, so this is a strip one unit
        // high along the lower edge.
        g.fillRect(area.withTop(area.getBottom() - 1.0f));
    }
};
} // namespace

AboutViewController::AboutViewController(MidiManager* midiHub, LinkOpener& linkOpener,
                                         std::unique_ptr<PageFetcher> pageFetcher)
    : hub(midiHub), opener(linkOpener), fetcher(std::move(pageFetcher))
{
    setPreferredContentSize(defaultSheetSize);
}

// The flag is cleared first, so a late download answer returns before it reads any member. The hub
// holds a bare pointer to this screen and must forget it here. The button's handler also captures
// this, so it is detached while the button still exists in parts.
AboutViewController::~AboutViewController()
{
    *alive = false;
    stopListening();
    doneAction = {};
}

void AboutViewController::loadView()
{
    const auto size = preferredContentSize();
    auto root = std::make_unique<View>(Rect(0, 0, size.width, size.height));
    auto& page = *root;
    page.setBackgroundColour(aboutPageColour);

    mWebView = &makePart<PageView>(page, Rect(0, toolbarHeight, size.width, size.height - toolbarHeight));
    mWebView->linkOpener = [this](const juce::URL& address) { linkTapped(address); };

    mToolbar = &makePart<AboutToolbarView>(page);
    mToolbar->setFrame({ 0, 0, size.width, toolbarHeight });

    // This frame is provisional, and the Done button gets none here: layoutToolbar places both
    // once the view has loaded.
    mTitleLabel = &makePart<Label>(*mToolbar, Rect(0, 0, titleWidth, toolbarHeight));
    mTitleLabel->setFont(platform::ui::Fonts::boldSystem(20.0f));
    mTitleLabel->setAlignment(platform::ui::TextAlignment::centre);
    mTitleLabel->setShadowOffset({ 0.0f, 1.0f });
    mTitleLabel->setShadowColour(juce::Colours::white.withAlpha(0.5f));
    mTitleLabel->setTextColour(titleColour);
    mTitleLabel->setBackgroundColour(juce::Colours::transparentBlack);
    mTitleLabel->setAdjustsFontSizeToFitWidth(true);

    mDoneButton = &makePart<Button>(*mToolbar, Button::Type::roundedRect);
    mDoneButton->setTitle("Done");
    mDoneButton->setFont(platform::ui::Fonts::boldSystem(platform::ui::Style::labelSize));
    mDoneButton->setComponentID("about-done");
    doneAction =
        mDoneButton->addTarget([this](Control&, Control::Event) { doneTapped(); }, Control::touchUpInside);

    mSpinner = &makePart<Spinner>(page, Spinner::Style::large);
    // The spinner and the page view share the root as parent, so the page's frame centre can be
    // used without conversion.
    mSpinner->setCenter(mWebView->frame().getCentre());
    mSpinner->setHidesWhenStopped(true);
    mSpinner->stopAnimating();

    setView(std::move(root));
}

void AboutViewController::viewDidLoad()
{
    if (hub != nullptr)
    {
        hub->addTargetForNoteOn(this, midiAction<&AboutViewController::doneNoteReceived>, doneNote,
                                doneChannel);
        // Records that there is a registration to take back; without a hub it stays false.
        listening = true;
    }
    mTitleLabel->setText(title());
    layoutToolbar();
}

void AboutViewController::viewWillAppear(bool)
{
    // Read again at each appearance, so a title changed after loading still shows.
    mTitleLabel->setText(title());
}

// The title is centred in the room between the leading space and Done, not in the whole bar. At
// width 1024, Done starts at 952, the room is 896 and the 400 wide title starts at 304. At width
// 320 the room is 192, so the title shrinks to 192 and starts at 56. Below 128 the room is
// negative and the title's width is held at 0.
void AboutViewController::layoutToolbar()
{
    // Left to right: a fixed space, a flexible space, the title, a flexible space, Done.
    const float width = mToolbar->bounds().getWidth();
    const float doneX = width - aboutToolbarMargin - doneWidth;
    mDoneButton->setFrame({ doneX, (toolbarHeight - aboutDoneHeight) / 2.0f, doneWidth, aboutDoneHeight });
    const float room = doneX - toolbarLeadingSpace;
    const float titleW = std::max(0.0f, std::min(titleWidth, room));
    mTitleLabel->setFrame({ toolbarLeadingSpace + (room - titleW) / 2.0f, 0.0f, titleW, toolbarHeight });
}

void AboutViewController::doneNoteReceived(const MidiTarget&)
{
    doneTapped();
}

void AboutViewController::stopListening()
{
    // The flag makes a second call harmless: doneTapped comes here first and the destructor again
    // later.
    if (listening && hub != nullptr)
        hub->removeTarget(this, midiAction<&AboutViewController::doneNoteReceived>);
    listening = false;
}

void AboutViewController::stopLoading()
{
    // Raised before cancel, so even an answer delivered from inside cancel would count as stale.
    ++loadSerial; // an answer already on its way no longer counts
    loading = false;
    if (fetcher != nullptr)
        fetcher->cancel();
    // Unlike the loaders, this does not make the view load, so the spinner may not exist yet.
    if (mSpinner != nullptr)
        mSpinner->stopAnimating();
}

void AboutViewController::doneTapped()
{
    stopLoading();
    stopListening();
    // Dismissing comes last, so nothing here uses the screen after its presenter has let it go.
    // Without a presenter the screen stays, but no longer hears the note.
    if (auto* presenter = presentingController())
        presenter->dismiss(true);
}

void AboutViewController::startLoadingFromBundle(const juce::String& pageName)
{
    view();
    ++loadSerial; // a download still under way no longer counts
    loading = false;
    mSpinner->stopAnimating();
    // The page and its pictures live in a folder of its own name; a name that climbs out of the bundle
    // reads nothing.
    const bool plainName =
        pageName.isNotEmpty() && !pageName.containsAnyOf("/\\") && pageName != "." && pageName != "..";
    const auto file = juce::File(platform::StoragePaths::bundleFolder())
                          .getChildFile(pageName)
                          .getChildFile(pageName + ".html");
    // The name is tested first, so loadFile never sees a refused one. Either failure replaces the
    // page already showing.
    if (!plainName || !mWebView->loadFile(file))
        mWebView->loadHtml({});
}

bool AboutViewController::startLoadingFromWeb(const juce::String& address)
{
    view();
    // A refusal comes before the serial changes, so a download already under way carries on
    // undisturbed.
    if (fetcher == nullptr || !LinkOpener::isSecureWebAddress(address))
        return false;
    // The answer keeps its own copy of the number. If two downloads take serials 1 and 2, the
    // answer to 1 finds 2 and returns, leaving the spinner turning for the second.
    const unsigned serial = ++loadSerial;
    loading = true;
    mSpinner->startAnimating();
    std::weak_ptr<bool> stillAlive = alive;
    fetcher->fetch(juce::URL(address.trim()),
                   [this, stillAlive, serial](bool fetched, const juce::String& text)
                   {
                       const auto owner = stillAlive.lock();
                       // The order matters: loadSerial is a member and may be read only after the
                       // flag has shown that the screen still exists.
                       if (owner == nullptr || !*owner || serial != loadSerial)
                           return;
                       loading = false;
                       mSpinner->stopAnimating();
                       if (fetched)
                           mWebView->loadHtml(text);
                   });
    // True means the download was requested, not that the page arrived.
    return true;
}

void AboutViewController::linkTapped(const juce::URL& address)
{
    // The page screen shows nothing but its own page: a web link goes to the browser, anything else is
    // not followed.
    // With no browser to take it nothing is lost: the page stays as it is.
    if (LinkOpener::isWebAddress(address.toString(true)))
        (void)opener.open(address);
}

} // namespace orvane
