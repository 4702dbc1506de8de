#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <vector>

namespace platform::ui
{
class Button;
class Popover;
} // namespace platform::ui

namespace orvane
{

class EditPatternProtocol;

/** A small popover menu for a step pattern: two segments choose the interval (half a bar on the sixteenths
    segment, a bar on the eighths one), and buttons shift the pattern by a column, or cut, copy, paste or
    clear it. Every choice goes to the delegate; shifting keeps the menu open, the others close it. The
    delegate must outlive the menu. Main thread. */
class EditPatternMenuController final : public platform::ui::ViewController
{
public:
    static constexpr float width = 300.0f;
    static constexpr float height = 376.0f;
    static constexpr const char* sixteenthsPressedPicture = "menu-btn-split-L-press.png";
    static constexpr const char* eighthsPressedPicture = "menu-btn-split-R-press.png";

    EditPatternMenuController();
    ~EditPatternMenuController() override;

    /** A menu for the delegate and the popover around it, sized to the menu with the framework's frame. */
    struct InPopover
    {
        std::unique_ptr<EditPatternMenuController> controller;
        std::unique_ptr<platform::ui::Popover> popover;
    };
    static InPopover editPatternControllerInPopoverForDelegate(EditPatternProtocol& delegate);

    EditPatternProtocol* delegate() const { return mDelegate; }
    void setDelegate(EditPatternProtocol* newDelegate) { mDelegate = newDelegate; }
    platform::ui::Popover* containingPopover() const { return mContainingPopover; }
    void setContainingPopover(platform::ui::Popover* popover) { mContainingPopover = popover; }

    /** Selects the segment of the delegate's interval; nothing when it has none. */
    void updatePatternIntervalButtons();
    /** Selects that segment only; 2 for the sixteenths segment, 1 for any other button. */
    int selectPatternInterval(platform::ui::Button& button);

    // The parts, read by tests.
    platform::ui::Button& patternInterval1_16() const { return *mPatternInterval1_16; }
    platform::ui::Button& patternInterval1_8() const { return *mPatternInterval1_8; }
    platform::ui::Button& shiftLeftButton() const { return *mShiftLeft; }
    platform::ui::Button& shiftRightButton() const { return *mShiftRight; }
    platform::ui::Button& cutButton() const { return *mCut; }
    platform::ui::Button& copyButton() const { return *mCopy; }
    platform::ui::Button& pasteButton() const { return *mPaste; }
    platform::ui::Button& clearButton() const { return *mClear; }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    /** Sends the message, then closes the menu. */
    template <typename Send> void sendAndClose(Send&& send);
    platform::ui::Button& addButton(const juce::String& title, juce::Rectangle<float> frame);

    EditPatternProtocol* mDelegate = nullptr;
    platform::ui::Popover* mContainingPopover = nullptr;
    std::vector<std::unique_ptr<platform::ui::View>> parts;
    std::vector<platform::ui::Control::TargetAttachment> actions;
    platform::ui::Button* mPatternInterval1_16 = nullptr;
    platform::ui::Button* mPatternInterval1_8 = nullptr;
    platform::ui::Button* mShiftLeft = nullptr;
    platform::ui::Button* mShiftRight = nullptr;
    platform::ui::Button* mCut = nullptr;
    platform::ui::Button* mCopy = nullptr;
    platform::ui::Button* mPaste = nullptr;
    platform::ui::Button* mClear = nullptr;
};

} // namespace orvane
