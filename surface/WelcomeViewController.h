#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform::ui
{
class Button;
}

namespace orvane
{

/** The welcome screen over the window: a few words and three ways on, closing it, the guide, or the
    developer's other application. The last two close the screen first and then ask for the named view
    ("guide", "hazefold") through showView. Main thread. */
class WelcomeViewController final : public platform::ui::ViewController
{
public:
    static constexpr float width = 560.0f;
    static constexpr float height = 360.0f;
    static constexpr const char* guideView = "guide";
    static constexpr const char* hazefoldView = "hazefold";

    WelcomeViewController();
    ~WelcomeViewController() override;

    /** Asked for a view by name once the screen is gone. */
    std::function<void(const juce::String& viewName)> showView;

    void doneTapped();
    void hazefoldTapped();
    void guideTapped();

    platform::ui::View& blocker() const { return *mBlocker; }
    platform::ui::Button& doneButton() const { return *mDoneButton; }
    platform::ui::Button& guideButton() const { return *mGuideButton; }
    platform::ui::Button& hazefoldButton() const { return *mHazefoldButton; }

protected:
    void loadView() override;

private:
    void closeThenShow(const juce::String& viewName);

    std::vector<std::unique_ptr<platform::ui::View>> parts;
    std::vector<platform::ui::Control::TargetAttachment> actions;
    platform::ui::View* mBlocker = nullptr;
    platform::ui::Button* mDoneButton = nullptr;
    platform::ui::Button* mGuideButton = nullptr;
    platform::ui::Button* mHazefoldButton = nullptr;
};

} // namespace orvane
