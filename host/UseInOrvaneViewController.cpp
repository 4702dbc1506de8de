/*
 * Builds a small page with a title, a blurb and one button that hands over to the host, and words
 * the blurb by whether the link opener can open the host's address. The factory loads the view
 * early to size the popover, so the texts start plain and are rewritten as names arrive. Both name
 * setters and the load itself go through showNames, which ends in refreshBlurb; each appearance
 * runs refreshBlurb alone. A press goes to OVDeviceManager with the same opener that the blurb
 * asks.
 */
#include "host/UseInOrvaneViewController.h"

#include "host/LinkOpener.h"
#include "host/OVDeviceManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Style.h"

namespace orvane
{

using platform::ui::Button;
using platform::ui::Control;
using platform::ui::Label;
using platform::ui::View;
using Rect = juce::Rectangle<float>;

namespace
{
constexpr float hostPopoverMargin = 20.0f;
constexpr float hostButtonHeight = 40.0f;
} // namespace

UseInOrvaneViewController::UseInOrvaneViewController(LinkOpener& linkOpener) : opener(linkOpener)
{
    setPreferredContentSize({ width, height });
}

UseInOrvaneViewController::~UseInOrvaneViewController()
{
    // The press handler captures this, so its attachment is given up before the members go.
    pressAction = {};
}

juce::String UseInOrvaneViewController::titleText(const juce::String& appName)
{
    return appName + " is Orvane-Ready";
}

juce::String UseInOrvaneViewController::buttonText(const juce::String& appName)
{
    return "Use " + appName + " in Orvane";
}

// Takes the host's presence as an argument instead of asking for it, so either wording can be had
// without a LinkOpener.
juce::String UseInOrvaneViewController::blurbText(const juce::String& appName, bool hostInstalled)
{
    const juce::String name = appName.isNotEmpty() ? appName : juce::String("This instrument");
    const juce::String offer = name + " can also play inside Orvane, the studio of machines, wired to other "
                                      "instruments and effects. ";
    if (hostInstalled)
        return offer + "Orvane is installed on this computer: the button closes " +
               (appName.isNotEmpty() ? appName : juce::String("this instrument")) +
               " and opens Orvane in its place, with your presets and settings.";
    return offer + "Orvane is not installed on this computer, so here " + name +
           " plays on its own. The button shows Orvane's page in your web browser.";
}

UseInOrvaneViewController::InPopover UseInOrvaneViewController::useInOrvaneInPopover(LinkOpener& opener)
{
    // InPopover declares the controller before the popover, so the popover, built around a
    // reference to the controller, is destroyed first.
    InPopover made;
    made.controller = std::make_unique<UseInOrvaneViewController>(opener);
    made.popover = std::make_unique<platform::ui::Popover>(*made.controller);
    made.controller->setContainingPopover(made.popover.get());
    // Asking for the view loads it, with both names still empty; its frame is the 320 by 210 of
    // loadView's root.
    const auto frame = made.controller->view().frame();
    made.popover->setPopoverContentSize({ frame.getWidth(), frame.getHeight() });
    return made;
}

void UseInOrvaneViewController::loadView()
{
    // The root goes to setView at the end, while the subviews are owned by parts; the label and
    // button members are plain pointers to them, null until this has run.
    auto root = std::make_unique<View>(Rect(0, 0, width, height));
    auto& page = *root;
    page.setBackgroundColour(juce::Colours::transparentBlack);
    const float inner = width - 2.0f * hostPopoverMargin;

    mTitleLabel = &platform::ui::addOwnedSubview<Label>(parts, page, Rect(hostPopoverMargin, 12, inner, 24));
    mTitleLabel->setText(plainTitle);
    mTitleLabel->setFont(platform::ui::Fonts::boldSystem(platform::ui::Style::titleSize));
    mTitleLabel->setTextColour(platform::ui::Style::text);
    mTitleLabel->setAdjustsFontSizeToFitWidth(true);

    // The blurb takes what the title and button leave: 210 - 42 - 40 - 24 = 104 high, so it ends
    // at 146. The button starts at 210 - 40 - 16 = 154, which leaves 8 between them and 16 below
    // the button.
    mBlurbLabel = &platform::ui::addOwnedSubview<Label>(
        parts, page, Rect(hostPopoverMargin, 42, inner, height - 42 - hostButtonHeight - 24));
    mBlurbLabel->setFont(platform::ui::Fonts::system(platform::ui::Style::bodySize));
    mBlurbLabel->setTextColour(platform::ui::Style::dimText);
    mBlurbLabel->setNumberOfLines(0);

    mUseInOrvaneButton = &platform::ui::addOwnedSubview<Button>(
        parts, page, Button::Type::roundedRect,
        Rect(hostPopoverMargin, height - hostButtonHeight - 16, inner, hostButtonHeight));
    mUseInOrvaneButton->setTitle(plainButtonTitle);
    mUseInOrvaneButton->setComponentID("use-in-orvane");
    pressAction = mUseInOrvaneButton->addTarget([this](Control&, Control::Event) { useInOrvanePressed(); },
                                                Control::touchUpInside);
    setView(std::move(root));
}

void UseInOrvaneViewController::setAppNameInTitle(const juce::String& name)
{
    mAppNameInTitle = name;
    showNames();
}

void UseInOrvaneViewController::setAppNameInButton(const juce::String& name)
{
    mAppNameInButton = name;
    showNames();
}

void UseInOrvaneViewController::viewDidLoad()
{
    showNames();
}

void UseInOrvaneViewController::showNames()
{
    // The popover is sized from a loaded view, so names may come after the load.
    if (!isViewLoaded())
        return;
    // Title and button fall back separately: with only the title's name set, the button keeps its
    // plain text.
    mTitleLabel->setText(mAppNameInTitle.isNotEmpty() ? titleText(mAppNameInTitle)
                                                      : juce::String(plainTitle));
    mUseInOrvaneButton->setTitle(mAppNameInButton.isNotEmpty() ? buttonText(mAppNameInButton)
                                                               : juce::String(plainButtonTitle));
    refreshBlurb();
}

void UseInOrvaneViewController::viewWillAppear(bool)
{
    // Asked again each time: the host may have been installed since.
    refreshBlurb();
}

// Needs a loaded view, since it writes to the blurb label without a check; showNames returns early
// before the load.
void UseInOrvaneViewController::refreshBlurb()
{
    // The button's name wins because the blurb describes what the button does; the title's name
    // stands in when the button has none.
    const auto name = mAppNameInButton.isNotEmpty() ? mAppNameInButton : mAppNameInTitle;
    mBlurbLabel->setText(blurbText(name, opener.canOpen(juce::URL(OVDeviceManager::orvaneURL))));
}

// Does not look at the blurb's last answer: OVDeviceManager gets the opener and settles at the
// press what to open.
void UseInOrvaneViewController::useInOrvanePressed()
{
    // With nothing to take the link nothing is lost: the screen stays as it is.
    (void)OVDeviceManager::handleUseInOrvane(opener);
}

} // namespace orvane
