/*
 * Builds a small prompt with a title, an explanation and two buttons, whose wording depends on the
 * form chosen at construction. Pressing the get button builds the store link and passes it to the
 * link opener; pressing the other asks the delegate to dismiss the prompt. The prompt never closes
 * itself. Its views are made in loadView(), so the button accessors need a loaded view.
 */
#include "host/GetAudioCopyViewController.h"

#include "host/AppStoreOpener.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"

namespace orvane
{

using platform::ui::Button;
using platform::ui::Control;
using platform::ui::Label;
using Rect = juce::Rectangle<float>;

namespace
{
constexpr float promptMargin = 20.0f;
constexpr float promptButtonHeight = 40.0f;
const juce::Colour promptColour{ 0xf0262a30 };
} // namespace

GetAudioCopyViewController::GetAudioCopyViewController(LinkOpener& linkOpener, Form form)
    : opener(linkOpener), mForm(form)
{
    setPreferredContentSize({ width, height });
}

GetAudioCopyViewController::~GetAudioCopyViewController()
{
    // The press handlers capture this, so they are detached first, while the buttons they hang on
    // still exist.
    actions.clear();
}

juce::String GetAudioCopyViewController::storeLink(const juce::String& campaignToken)
{
    // The token enters the query exactly as given, so it must already be in URL form.
    return juce::String(storePage) + "?ls=1&mt=8&at=" + affiliateToken + "&ct=" + campaignToken;
}

void GetAudioCopyViewController::loadView()
{
    auto root = std::make_unique<platform::ui::View>(Rect(0, 0, width, height));
    auto& page = *root;
    page.setBackgroundColour(promptColour);
    page.setCornerRadius(8.0f);
    page.setComponentID("get-audiocopy");
    // The width of 360 less two margins of 20 leaves 320 for the content.
    const float inner = width - 2.0f * promptMargin;

    auto& title = platform::ui::addOwnedSubview<Label>(parts, page, Rect(promptMargin, 16, inner, 26));
    title.setText(mForm == Form::update ? "Update AudioCopy" : "Get AudioCopy");
    title.setFont(platform::ui::Fonts::boldSystem(platform::ui::Style::titleSize));
    title.setTextColour(platform::ui::Style::text);

    auto& blurb = platform::ui::addOwnedSubview<Label>(parts, page, Rect(promptMargin, 48, inner, 70));
    blurb.setText(mForm == Form::update
                      ? "The sounds store needs a newer AudioCopy than the one on this computer."
                      : "Sounds for your machines come from the store of AudioCopy, a free application.");
    blurb.setFont(platform::ui::Fonts::system(platform::ui::Style::bodySize));
    blurb.setTextColour(platform::ui::Style::dimText);
    blurb.setNumberOfLines(0);

    // The two buttons share the inner width with one margin between them: (320 - 20) / 2 gives 150
    // each. The left one spans 20 to 170 and the right one 190 to 340, and both start at y = 220 -
    // 20 - 40 = 160.
    const float half = (inner - promptMargin) / 2.0f;
    const float buttonY = height - promptMargin - promptButtonHeight;
    mDoneButton = &platform::ui::addOwnedSubview<Button>(
        parts, page, Button::Type::roundedRect, Rect(promptMargin, buttonY, half, promptButtonHeight));
    mDoneButton->setTitle("Not now");
    mGetButton = &platform::ui::addOwnedSubview<Button>(
        parts, page, Button::Type::roundedRect,
        Rect(promptMargin * 2.0f + half, buttonY, half, promptButtonHeight));
    mGetButton->setTitle(mForm == Form::update ? "Update" : "Get AudioCopy");
    // The attachments are kept in actions so that the destructor can release them.
    actions.push_back(mGetButton->addTarget([this](Control&, Control::Event) { getAudioCopyPressed(); },
                                            Control::touchUpInside));
    actions.push_back(
        mDoneButton->addTarget([this](Control&, Control::Event) { donePressed(); }, Control::touchUpInside));
    // The root is moved away here, so everything that needs page has to come before this line.
    setView(std::move(root));
}

// The token is read at the press, so one set after the view was loaded still reaches the link.
void GetAudioCopyViewController::getAudioCopyPressed()
{
    // With nothing to take the link nothing is lost: the screen stays as it is.
    (void)AppStoreOpener::present(opener, storeLink(mCampaignToken));
}

void GetAudioCopyViewController::donePressed()
{
    // Without a delegate the press does nothing and the prompt stays.
    if (mDelegate != nullptr)
        mDelegate->dismissGetAudioCopyViewController(*this);
}

} // namespace orvane
