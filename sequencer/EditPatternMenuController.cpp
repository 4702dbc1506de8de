/*
 * Builds a popover menu of eight buttons and turns their touches into calls on an
 * EditPatternProtocol delegate. The factory method joins controller, delegate and popover before
 * the menu is shown; loadView then makes the buttons and attaches their handlers. The interval
 * pair works as a switch that follows the finger but reports to the delegate on release, and is
 * set from the delegate when the menu appears. Shift buttons just send, while the editing commands
 * go through sendAndClose.
 */
#include "sequencer/EditPatternMenuController.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Style.h"
#include "sequencer/EditPatternProtocol.h"
#include "ui/controls/OVPopoverBackgroundView.h"

namespace orvane
{

using platform::ui::Button;
using platform::ui::Control;
using Rect = juce::Rectangle<float>;

namespace
{
// In a menu 300 wide these leave 260 inside the margins, so a half-width button is (260 - 12) / 2
// = 124 and the right one starts at 20 + 124 + 12 = 156.
constexpr float menuMargin = 20.0f;
constexpr float menuRowHeight = 44.0f;
constexpr float menuRowGap = 12.0f;
// The state of a segment that is chosen and under the finger at once, which is distinct from
// either flag alone.
constexpr unsigned pressedAndSelected = Control::highlighted | Control::selected;
} // namespace

EditPatternMenuController::EditPatternMenuController()
{
    setPreferredContentSize({ width, height });
}

EditPatternMenuController::~EditPatternMenuController()
{
    // The handlers capture this and are attached to the buttons in parts, so they go before the
    // buttons do.
    actions.clear();
}

EditPatternMenuController::InPopover
EditPatternMenuController::editPatternControllerInPopoverForDelegate(EditPatternProtocol& delegate)
{
    InPopover made;
    made.controller = std::make_unique<EditPatternMenuController>();
    made.controller->setDelegate(&delegate);
    made.popover = std::make_unique<platform::ui::Popover>(*made.controller);
    // The controller and popover refer to each other by plain pointers. Both live on the heap, so
    // those stay valid when the returned struct is moved.
    made.controller->setContainingPopover(made.popover.get());
    const auto frame = made.controller->view().frame();
    made.popover->setPopoverContentSize({ frame.getWidth(), frame.getHeight() });
    made.popover->setBackgroundFactory([] { return std::make_unique<OVPopoverBackgroundView>(); });
    return made;
}

Button& EditPatternMenuController::addButton(const juce::String& title, Rect frame)
{
    // parts owns the button through a unique_ptr, so the returned reference holds even when the
    // vector grows.
    auto& button = platform::ui::addOwnedSubview<Button>(parts, view(), Button::Type::roundedRect, frame);
    button.setTitle(title);
    button.setFont(platform::ui::Fonts::boldSystem(platform::ui::Style::bodySize));
    return button;
}

void EditPatternMenuController::loadView()
{
    setView(std::make_unique<platform::ui::View>(Rect(0, 0, width, height)));
    view().setBackgroundColour(juce::Colours::transparentBlack);
    const float inner = width - 2.0f * menuMargin;
    const float half = (inner - menuRowGap) / 2.0f;
    // Rows are 56 points apart, 44 of button and 12 of gap: row 0 starts at 20, row 1 at 76 and
    // row 5 at 300.
    auto row = [](int index)
    { return menuMargin + static_cast<float>(index) * (menuRowHeight + menuRowGap); };

    mPatternInterval1_16 = &addButton("1/16", Rect(menuMargin, row(0), half, menuRowHeight));
    mPatternInterval1_8 =
        &addButton("1/8", Rect(menuMargin + half + menuRowGap, row(0), half, menuRowHeight));
    mShiftLeft = &addButton("SHIFT <", Rect(menuMargin, row(1), half, menuRowHeight));
    mShiftRight = &addButton("SHIFT >", Rect(menuMargin + half + menuRowGap, row(1), half, menuRowHeight));
    mCut = &addButton("CUT", Rect(menuMargin, row(2), inner, menuRowHeight));
    mCopy = &addButton("COPY", Rect(menuMargin, row(3), inner, menuRowHeight));
    mPaste = &addButton("PASTE", Rect(menuMargin, row(4), inner, menuRowHeight));
    mClear = &addButton("CLEAR", Rect(menuMargin, row(5), inner, menuRowHeight));

    for (auto* segment : { mPatternInterval1_16, mPatternInterval1_8 })
    {
        // Touching down moves the selection at once, without telling the delegate yet.
        actions.push_back(segment->addTarget([this](Control& c, Control::Event)
                                             { selectPatternInterval(static_cast<Button&>(c)); },
                                             Control::touchDown));
        // A finger that slides off has chosen nothing, so the selection returns to the interval
        // the delegate still has.
        actions.push_back(segment->addTarget(
            [this](Control&, Control::Event) { updatePatternIntervalButtons(); }, Control::touchDragExit));
        actions.push_back(segment->addTarget(
            [this](Control& c, Control::Event)
            {
                // Lifting inside the segment makes the choice final. Selecting again also covers a
                // finger that slid off and came back, after which the old segment was selected.
                const int interval = selectPatternInterval(static_cast<Button&>(c));
                if (mDelegate != nullptr)
                    mDelegate->setInterval(interval);
            },
            Control::touchUpInside));
    }
    // The action is copied into the handler, because the lambdas passed in are gone when loadView
    // returns.
    auto onTap = [this](Button& button, auto&& action)
    {
        actions.push_back(
            button.addTarget([action](Control&, Control::Event) { action(); }, Control::touchUpInside));
    };
    onTap(*mShiftLeft,
          [this]
          {
              if (mDelegate != nullptr)
                  mDelegate->patternShiftLeft();
          });
    onTap(*mShiftRight,
          [this]
          {
              if (mDelegate != nullptr)
                  mDelegate->patternShiftRight();
          });
    onTap(*mCut, [this] { sendAndClose([](EditPatternProtocol& d) { d.patternCut(); }); });
    onTap(*mCopy, [this] { sendAndClose([](EditPatternProtocol& d) { d.patternCopy(); }); });
    onTap(*mPaste, [this] { sendAndClose([](EditPatternProtocol& d) { d.patternPaste(); }); });
    onTap(*mClear, [this] { sendAndClose([](EditPatternProtocol& d) { d.patternClear(); }); });
}

void EditPatternMenuController::viewDidLoad()
{
    auto& pictures = platform::ui::ImageLibrary::shared();
    // The touchDown handler selects the segment while it is pressed, so the picture belongs to the
    // combined state.
    mPatternInterval1_16->setBackgroundImage(pictures.image(sixteenthsPressedPicture), pressedAndSelected);
    mPatternInterval1_8->setBackgroundImage(pictures.image(eighthsPressedPicture), pressedAndSelected);
    // The chosen segment reads as chosen also while no finger is on it.
    for (auto* segment : { mPatternInterval1_16, mPatternInterval1_8 })
    {
        segment->setTitleColour(juce::Colours::white, Control::selected);
        segment->setTitleColour(juce::Colours::white, pressedAndSelected);
    }
}

void EditPatternMenuController::viewWillAppear(bool)
{
    // The delegate's interval may have changed since the buttons were last set, so it is read
    // again before the menu shows.
    updatePatternIntervalButtons();
}

template <typename Send> void EditPatternMenuController::sendAndClose(Send&& send)
{
    // The command goes out before the dismissal, and the menu closes even without a delegate.
    if (mDelegate != nullptr)
        send(*mDelegate);
    if (mContainingPopover != nullptr)
        mContainingPopover->dismiss(true);
}

void EditPatternMenuController::updatePatternIntervalButtons()
{
    // The segment pointers are null until loadView has run, so an earlier call has to stop here.
    if (mDelegate == nullptr || !isViewLoaded())
        return;
    const auto interval = mDelegate->getInterval();
    if (!interval.has_value())
        return;
    // 2 selects the sixteenths segment and any other value the eighths, the same pairing
    // selectPatternInterval returns.
    selectPatternInterval(*interval == 2 ? *mPatternInterval1_16 : *mPatternInterval1_8);
}

int EditPatternMenuController::selectPatternInterval(Button& button)
{
    // Compared by address, so a button that is neither segment counts as eighths. Setting both
    // segments every time keeps exactly one selected.
    const bool sixteenths = &button == mPatternInterval1_16;
    mPatternInterval1_16->setSelected(sixteenths);
    mPatternInterval1_8->setSelected(!sixteenths);
    return sixteenths ? 2 : 1;
}

} // namespace orvane
