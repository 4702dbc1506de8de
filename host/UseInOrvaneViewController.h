#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <vector>

namespace platform::ui
{
class Button;
class Label;
class Popover;
} // namespace platform::ui

namespace orvane
{

class LinkOpener;

/** The popover that offers to open the program inside the host application, Orvane. It says plainly what
    this computer allows: when a program is registered for the host's address the button opens it, otherwise
    the host is not here and the button shows its page in the browser. The opener must outlive the screen.
    Main thread. */
class UseInOrvaneViewController final : public platform::ui::ViewController
{
public:
    static constexpr float width = 320.0f;
    static constexpr float height = 210.0f;
    /** The title and the button before a name is given. */
    static constexpr const char* plainTitle = "Orvane-Ready";
    static constexpr const char* plainButtonTitle = "Use in Orvane";

    explicit UseInOrvaneViewController(LinkOpener& opener);
    ~UseInOrvaneViewController() override;

    /** Names shown in the title and on the button, at once when the view is loaded. */
    void setAppNameInTitle(const juce::String& name);
    void setAppNameInButton(const juce::String& name);
    const juce::String& appNameInTitle() const { return mAppNameInTitle; }
    const juce::String& appNameInButton() const { return mAppNameInButton; }

    void setContainingPopover(platform::ui::Popover* popover) { mContainingPopover = popover; }
    platform::ui::Popover* containingPopover() const { return mContainingPopover; }

    /** A new controller and a popover around it, sized to its view; the caller keeps both. */
    struct InPopover
    {
        std::unique_ptr<UseInOrvaneViewController> controller;
        std::unique_ptr<platform::ui::Popover> popover;
    };
    static InPopover useInOrvaneInPopover(LinkOpener& opener);

    /** Opens the host, or its page when it is not installed. */
    void useInOrvanePressed();

    /** "<name> is Orvane-Ready" and "Use <name> in Orvane". */
    static juce::String titleText(const juce::String& appName);
    static juce::String buttonText(const juce::String& appName);
    /** What the blurb says, for a program of that name, with or without the host on this computer. */
    static juce::String blurbText(const juce::String& appName, bool hostInstalled);

    platform::ui::Button* useInOrvaneButton() const { return mUseInOrvaneButton; }
    platform::ui::Label* titleLabel() const { return mTitleLabel; }
    platform::ui::Label* blurbLabel() const { return mBlurbLabel; }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void showNames();
    void refreshBlurb();

    LinkOpener& opener;
    juce::String mAppNameInTitle;
    juce::String mAppNameInButton;
    platform::ui::Popover* mContainingPopover = nullptr;

    std::vector<std::unique_ptr<platform::ui::View>> parts;
    platform::ui::Control::TargetAttachment pressAction;
    platform::ui::Button* mUseInOrvaneButton = nullptr;
    platform::ui::Label* mTitleLabel = nullptr;
    platform::ui::Label* mBlurbLabel = nullptr;
};

} // namespace orvane
