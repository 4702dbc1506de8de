/*
 * Builds the welcome page and carries out its three buttons. loadView creates the page, a touch
 * blocker, two labels and the buttons, and ties each button to a handler. Every handler closes the
 * page through its presenter; two of them then pass a view name to showView.
 */
#include "surface/WelcomeViewController.h"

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
// Half of this margin also serves as the gap between buttons.
constexpr float welcomeMargin = 28.0f;
constexpr float welcomeButtonHeight = 44.0f;
const juce::Colour welcomeColour{ 0xff20252b };
} // namespace

WelcomeViewController::WelcomeViewController()
{
    setPreferredContentSize({ width, height });
}

WelcomeViewController::~WelcomeViewController()
{
    // The handlers capture this and belong to buttons held in parts, so their attachments are
    // dropped first, while the buttons and this object are still whole.
    actions.clear();
}

// The parts list owns the subviews, and the member pointers only refer to them. Those pointers are
// null until this has run, so the accessors that dereference them must not be called earlier.
void WelcomeViewController::loadView()
{
    setView(std::make_unique<platform::ui::View>(Rect(0, 0, width, height)));
    auto& page = view();
    page.setBackgroundColour(welcomeColour);
    page.setCornerRadius(10.0f);
    page.setComponentID("welcome");
    // Takes every touch that misses the buttons, so nothing under the screen is reached.
    mBlocker = &platform::ui::addOwnedSubview<platform::ui::View>(parts, page, Rect(0, 0, width, height));
    // The blocker is added ahead of the labels and buttons so that it lies beneath them; added
    // last, it would take their touches too.
    mBlocker->setBackgroundColour(juce::Colours::transparentBlack);

    const float inner = width - 2.0f * welcomeMargin;
    auto& title =
        platform::ui::addOwnedSubview<Label>(parts, page, Rect(welcomeMargin, welcomeMargin, inner, 36));
    title.setText("Welcome to Orvane");
    title.setFont(platform::ui::Fonts::boldSystem(26.0f));
    title.setTextColour(platform::ui::Style::text);
    auto& text = platform::ui::addOwnedSubview<Label>(parts, page, Rect(welcomeMargin, 80, inner, 150));
    text.setText(
        "Place machines on the surface, wire their outputs to the master, and play them from the "
        "keyboard or any MIDI controller. Every machine keeps 64 sequences; the transport bar records "
        "and plays them together.\n\nThe guide explains each part in a few pages.");
    text.setFont(platform::ui::Fonts::system(platform::ui::Style::bodySize + 2.0f));
    text.setTextColour(platform::ui::Style::dimText);
    text.setNumberOfLines(0);

    // Three buttons share the inner width less two gaps: (504 - 28) / 3 is about 158.7. They start
    // at about 28, 200.7 and 373.3, and the last ends at 532, one margin short of the right edge.
    const float third = (inner - 2.0f * welcomeMargin / 2.0f) / 3.0f;
    const float buttonY = height - welcomeMargin - welcomeButtonHeight;
    auto button = [&](const char* titleText, int index)
    {
        auto& made = platform::ui::addOwnedSubview<Button>(
            parts, page, Button::Type::roundedRect,
            Rect(welcomeMargin + static_cast<float>(index) * (third + welcomeMargin / 2.0f), buttonY, third,
                 welcomeButtonHeight));
        made.setTitle(titleText);
        return &made;
    };
    mGuideButton = button("Read the guide", 0);
    mHazefoldButton = button("Hazefold", 1);
    mDoneButton = button("Start", 2);
    // The attachments are kept as members so that the destructor can release them.
    actions.push_back(
        mDoneButton->addTarget([this](Control&, Control::Event) { doneTapped(); }, Control::touchUpInside));
    actions.push_back(
        mGuideButton->addTarget([this](Control&, Control::Event) { guideTapped(); }, Control::touchUpInside));
    actions.push_back(mHazefoldButton->addTarget([this](Control&, Control::Event) { hazefoldTapped(); },
                                                 Control::touchUpInside));
}

// Only closes the page, without calling showView; with no presenter it does nothing.
void WelcomeViewController::doneTapped()
{
    if (auto* presenter = presentingController())
        presenter->dismiss(true);
}

// Works on a local copy of showView, and touches no member after the dismissal, so the request can
// still go out if dismissing destroys this controller. The name stays valid as well, because the
// caller's temporary string lives until this returns.
void WelcomeViewController::closeThenShow(const juce::String& viewName)
{
    // The callback may present the next screen from the same presenter: this one leaves first.
    auto ask = showView;
    if (auto* presenter = presentingController())
        presenter->dismiss(false);
    // Calling an empty std::function would throw, so an unset callback just leaves the page
    // closed. Without a presenter the view is still asked for.
    if (ask)
        ask(viewName);
}

void WelcomeViewController::hazefoldTapped()
{
    closeThenShow(hazefoldView);
}

void WelcomeViewController::guideTapped()
{
    closeThenShow(guideView);
}

} // namespace orvane
