/*
 * Builds the save popover's page in code, fills its texts from the session name and fades a help
 * page in and out over it. loadView makes the labels and buttons that viewDidLoad and the help
 * methods use, so it has to run before them. The widgets belong to parts and the plain pointers
 * merely refer to them, while the help page has its own owner because it comes and goes. Only the
 * two help buttons get their actions here.
 */
#include "sessions/SaveSessionViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageView.h"
#include "platform/ui/Style.h"

namespace orvane
{

using platform::ui::Button;
using platform::ui::Control;
using platform::ui::Label;
using Rect = juce::Rectangle<float>;

SaveSessionViewController::SaveSessionViewController(const juce::String& name,
                                                     const juce::File& resourceFolder)
    : sessionName(name), resources(resourceFolder)
{
    setPreferredContentSize({ width, height });
}

SaveSessionViewController::~SaveSessionViewController()
{
    // The handlers capture this, so their attachments go first, ahead of mHelpPage, which member
    // destruction would reach before them.
    actions.clear();
}

juce::String SaveSessionViewController::helpPageName(const juce::String& buttonTitle)
{
    // "Save Help" becomes "save help.html" and then "save.html". Spaces other than the one before
    // "help" stay in the name.
    return (buttonTitle.toLowerCase() + ".html")
        .replace(" help", "")
        .removeCharacters("/")
        .removeCharacters("-");
}

Button& SaveSessionViewController::addButton(const juce::String& title, Rect frame)
{
    // The button is added to view(), so the root view has to be set before this is called.
    auto& button = platform::ui::addOwnedSubview<Button>(parts, view(), Button::Type::roundedRect, frame);
    button.setTitle(title);
    // A name touch scripts find the button by: "Render to WAV" is "save-render-to-wav".
    button.setComponentID("save-" + title.toLowerCase().replaceCharacter(' ', '-'));
    return button;
}

void SaveSessionViewController::loadView()
{
    auto root = std::make_unique<platform::ui::View>(Rect(0, 0, width, height));
    root->setBackgroundColour(platform::ui::Style::panel);
    setView(std::move(root));
    auto& page = view();

    const auto label = [&](Rect frame, float size, juce::Colour colour)
    {
        auto& made = platform::ui::addOwnedSubview<Label>(parts, page, frame);
        made.setFont(platform::ui::Fonts::boldSystem(size));
        made.setTextColour(colour);
        return &made;
    };
    mProjectName = label({ 20, 12, 380, 26 }, 20.0f, platform::ui::Style::text);
    mChangesToSongLabel = label({ 20, 48, 420, 16 }, 11.0f, platform::ui::Style::accent);
    mQuickSaveBtn = &addButton("Save", { 20, 70, 200, 40 });
    mSaveDuplicateBtn = &addButton("Save as Copy", { 240, 70, 200, 40 });
    mSaveAndCloseBtn = &addButton("Save and Close", { 20, 118, 200, 40 });
    mCloseBtn = &addButton("Close without Saving", { 240, 118, 200, 40 });
    mExportSongLabel = label({ 20, 176, 420, 16 }, 11.0f, platform::ui::Style::accent);
    mShareBtn = &addButton("Share", { 20, 198, 130, 40 });
    mRenderToWavBtn = &addButton("Render to WAV", { 165, 198, 130, 40 });
    mAudioCopyBtn = &addButton("Copy Audio", { 310, 198, 130, 40 });
    mContextHelpButton = &addButton("Save Help", { 20, 270, 130, 36 });
    mCloseContextHelpButton = &addButton("Close Help", { 310, 270, 130, 36 });
    // The two help buttons take turns: one is hidden whenever the other is shown, and the page
    // starts without help.
    mCloseContextHelpButton->setHidden(true);

    actions.push_back(mContextHelpButton->addTarget(
        [this](Control& sender, Control::Event) { contextHelpButtonPressed(static_cast<Button&>(sender)); },
        Control::touchUpInside));
    actions.push_back(mCloseContextHelpButton->addTarget(
        [this](Control&, Control::Event) { closeContextHelpPressed(); }, Control::touchUpInside));
}

void SaveSessionViewController::viewDidLoad()
{
    mProjectName->setText(sessionName);
    mExportSongLabel->setText(("Export \"" + sessionName + "\"").toUpperCase());
    mChangesToSongLabel->setText(("Changes to \"" + sessionName + "\"").toUpperCase());
}

void SaveSessionViewController::contextHelpButtonPressed(Button& sender)
{
    auto& page = view();
    // The sender's title picks the page, so renaming a help button also changes the file it opens.
    // With Close Help at y = 270 and a gap of 8, the page ends at 262.
    const auto file =
        resources.getChildFile("userguide").getChildFile(helpPageName(sender.titleForState(Control::normal)));
    // A page that is not there opens empty and still closes. It ends above Close Help, whose row it leaves
    // to that button alone, so that no word of the page is drawn under it.
    auto help = std::make_unique<platform::ui::PageView>(
        page.bounds().withBottom(mCloseContextHelpButton->frame().getY() - helpPageGap));
    help->setBackgroundColour(page.backgroundColour());
    if (!help->loadFile(file))
        help->loadHtml({});
    help->setAlpha(0.0f);
    // An earlier page can still be here, fading out or hidden by viewDidDisappear. It leaves the
    // view before the assignment below destroys it.
    if (mHelpPage != nullptr)
        mHelpPage->removeFromSuperview();
    mHelpPage = std::move(help);
    page.addSubview(*mHelpPage);

    mContextHelpButton->setHidden(true);
    // Close Help is unhidden but transparent during the page's fade; the completion then fades it
    // in as a second step.
    mCloseContextHelpButton->setAlpha(0.0f);
    mCloseContextHelpButton->setHidden(false);
    auto* shown = mHelpPage.get();
    platform::ui::View::animate(
        helpFadeDuration, [shown] { shown->setAlpha(1.0f); },
        [this](bool)
        {
            view().bringSubviewToFront(*mCloseContextHelpButton);
            platform::ui::View::animate(helpFadeDuration,
                                        [this] { mCloseContextHelpButton->setAlpha(1.0f); });
        });
}

void SaveSessionViewController::closeContextHelpPressed()
{
    // The buttons switch back at once, before the page has faded, so help can be opened again
    // during the fade.
    mCloseContextHelpButton->setHidden(true);
    mContextHelpButton->setHidden(false);
    if (mHelpPage == nullptr)
        return;
    auto* leaving = mHelpPage.get();
    platform::ui::View::animate(
        helpFadeDuration, [leaving] { leaving->setAlpha(0.0f); },
        [this, leaving](bool)
        {
            // If help was opened again meanwhile, mHelpPage holds a newer page and the leaving one
            // is already destroyed. The old pointer is therefore compared before it is used, and
            // the newer page stays.
            if (mHelpPage.get() != leaving)
                return;
            leaving->removeFromSuperview();
            mHelpPage.reset();
        });
}

void SaveSessionViewController::viewDidDisappear(bool)
{
    // The page is hidden without a fade but not destroyed, so helpPage() still returns it until it
    // is closed or replaced. The buttons return to their starting state for the next showing.
    if (mHelpPage != nullptr)
        mHelpPage->setHidden(true);
    mCloseContextHelpButton->setHidden(true);
    mContextHelpButton->setHidden(false);
}

} // namespace orvane
