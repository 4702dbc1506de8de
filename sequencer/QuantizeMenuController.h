#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ViewController.h"

#include <array>
#include <memory>
#include <vector>

namespace orvane
{

class SequenceProtocol;

/** The list of record-quantize grids: none, 1/1 to 1/64 and the 1/4 and 1/8 triplets, with a check mark on
    the delegate's current grid. Choosing one hands it to the delegate and, inside a navigation stack, goes
    back. Main thread only. */
class QuantizeMenuController final : public platform::ui::ViewController
{
public:
    /** One row of the list: what the delegate is sent, and what it answers afterwards. */
    struct Grid
    {
        const char* title;
        int note;
        bool triplet;
        int readBack;
    };
    static constexpr int gridCount = 10;
    static const std::array<Grid, gridCount> grids;

    static constexpr float width = 300.0f;
    static constexpr float rowHeight = 30.0f;
    static constexpr float rowGap = 4.0f;
    static constexpr float margin = 10.0f;
    static constexpr float height = 2.0f * margin + gridCount * rowHeight + (gridCount - 1) * rowGap;

    QuantizeMenuController();
    ~QuantizeMenuController() override;

    /** A menu in a popover of its own (the piano roll opens it so), kept by the menu. */
    static std::unique_ptr<QuantizeMenuController> quantizeMenuInPopover(SequenceProtocol* delegate);
    platform::ui::Popover* containingPopover() const { return mContainingPopover.get(); }

    SequenceProtocol* delegate() const { return mDelegate; }
    void setDelegate(SequenceProtocol* newDelegate) { mDelegate = newDelegate; }

    /** The row a read-back grid names; anything else names the none row. */
    platform::ui::Button& buttonForQuantizeNote(int note);
    /** The row pressed: its grid to the delegate, the check mark onto it, then back. */
    void quantizeAmountPressed(platform::ui::Button* sender);

    /** A row's button (the view is made first when needed). */
    platform::ui::Button& button(int row);
    platform::ui::ImageView& checkmark();

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void markButton(const platform::ui::Button& button);

    SequenceProtocol* mDelegate = nullptr;
    std::array<platform::ui::Button*, gridCount> mButtons{};
    platform::ui::ImageView* mCheckmark = nullptr;
    std::unique_ptr<platform::ui::Popover> mContainingPopover;
    std::vector<std::unique_ptr<platform::ui::View>> parts;
    std::vector<platform::ui::Control::TargetAttachment> actions;
};

} // namespace orvane
