/*
 * Builds a popover page for record quantizing and loop commands and turns its touches into calls
 * on the delegate. loadView creates the controls and keeps raw pointers to them, viewDidLoad
 * dresses them, and viewWillAppear copies the delegate's state into them. The amount lives in
 * mQuantizeAmount and is changed through setQuantizeAmount, whether a stepper or the knob moves
 * it. A held stepper repeats by way of a timer and hands the amount over when the hold ends.
 * Without a delegate the page still responds to touches but sends nothing.
 */
#include "sequencer/SequenceMenuController.h"

#include "host/SequenceProtocol.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Style.h"
#include "sequencer/QuantizeMenuController.h"
#include "sequencer/SequenceMenuPictures.h"
#include "ui/controls/MenuPictures.h"
#include "ui/controls/OVPopoverBackgroundView.h"
#include "ui/controls/StretchedImageView.h"

#include <cmath>

namespace orvane
{

using platform::ui::Button;
using platform::ui::Control;
using platform::ui::Fonts;
using platform::ui::ImageLibrary;
using platform::ui::Label;
using platform::ui::Style;
using platform::ui::View;
using Rect = juce::Rectangle<float>;

namespace
{
// stringForQuantizeNote treats this divisor like 0: a whole note of 1920 ticks cut into 1920 parts
// leaves a grid of one tick, which is no quantizing at all.
constexpr int wholeNoteTickCount = 1920;
constexpr float columnWidth = 135.0f;
constexpr float rowHeight = 36.0f;
// From the top of one row to the top of the next, so rows 36 high stand 8 apart. Row 4 starts at
// 138 + 4 * 44 = 314.
constexpr float rowStep = 44.0f;
constexpr float firstCommandRow = 138.0f;
constexpr float leftColumn = 10.0f;
// The left column ends at 10 + 135 = 145, so this leaves a gap of 10, and the right column ends at
// 290, 10 short of the page width.
constexpr float rightColumn = 155.0f;

// The label is owned by parts; the returned reference is good only as long as that entry stays
// there.
Label& caption(std::vector<std::unique_ptr<View>>& parts, View& parent, Rect frame, const juce::String& text)
{
    auto& label = platform::ui::addOwnedSubview<Label>(parts, parent, frame);
    label.setText(text);
    label.setFont(Fonts::boldSystem(Style::captionSize));
    label.setTextColour(Style::accent);
    return label;
}
} // namespace

// The timer callback holds this, so the menu has to stay at one address for its whole life.
SequenceMenuController::SequenceMenuController() : mTapHoldTimer([this] { changeQuantizeWithTimer(); })
{
    setTitle("SEQUENCE");
    setPreferredContentSize({ width, height });
}

// Tears down from the outside in. The action attachments go before the controls in parts, the
// popover before the navigation controller it shows, and that before the quantize list pushed onto
// it. Left to the reverse order of declaration, the quantize list would go first, while the
// navigation controller still stood.
SequenceMenuController::~SequenceMenuController()
{
    actions.clear();
    mContainingPopover.reset();
    mNavigation.reset();
    mQuantizeMenu.reset();
}

// Each layer is built on a reference to the one inside it, menu, then navigation controller, then
// popover, and the menu owns the outer two. Keeping the returned pointer therefore keeps the whole
// stack alive.
std::unique_ptr<SequenceMenuController> SequenceMenuController::sequenceMenuInPopover()
{
    auto menu = std::make_unique<SequenceMenuController>();
    menu->mNavigation = std::make_unique<platform::ui::NavigationController>(*menu);
    menu->mContainingPopover = std::make_unique<platform::ui::Popover>(*menu->mNavigation);
    menu->mContainingPopover->setBackgroundFactory([]
                                                   { return std::make_unique<OVPopoverBackgroundView>(); });
    // The navigation bar takes its height from the popover, so it is added here to leave the page
    // its full 358.
    menu->mContainingPopover->setPopoverContentSize(
        { width, height + platform::ui::NavigationController::barHeight });
    return menu;
}

// The number is a divisor of the whole note, so 16 gives "1/16 NOTE". The triplet grids need cases
// of their own because the default would print them as plain fractions, 12 as "1/12 NOTE".
juce::String SequenceMenuController::stringForQuantizeNote(int note)
{
    switch (note)
    {
    case 0:
    case wholeNoteTickCount:
        return "NONE";
    case 1:
        return "WHOLE NOTE";
    case 12:
        return "1/4T";
    case 24:
        return "1/8T";
    default:
        return "1/" + juce::String(note) + " NOTE";
    }
}

// Makes a button that calls the given member function when a finger lifts inside it. The
// attachment is kept in actions, which the destructor clears first.
Button& SequenceMenuController::commandButton(View& parent, Rect frame, const juce::String& title,
                                              void (SequenceMenuController::*action)())
{
    auto& made = platform::ui::addOwnedSubview<Button>(parts, parent, Button::Type::roundedRect, frame);
    made.setTitle(title);
    made.setFont(Fonts::boldSystem(Style::bodySize));
    made.setTitleColour(Style::disabledText, Control::disabled);
    // The ID comes from the title given here, "PASTE TO FILL" becoming "sequence-paste-to-fill".
    // It does not follow later title changes, so the quantize button stays "sequence-quantize"
    // whatever grid it shows.
    made.setComponentID("sequence-" + title.toLowerCase().replaceCharacter(' ', '-'));
    actions.push_back(made.addTarget([this, action](Control&, Control::Event) { (this->*action)(); },
                                     Control::touchUpInside));
    return made;
}

// Sets all the control pointers that the other methods and the header's outlets dereference
// without a check, so none of those may be used before this has run.
void SequenceMenuController::loadView()
{
    auto root = std::make_unique<View>(Rect(0, 0, width, height));
    auto& page = *root;
    page.setBackgroundColour(Style::raised);

    // The quantize box: grid, amount with its steppers, and the endless knob that trims it.
    auto& box = platform::ui::addOwnedSubview<View>(parts, page, Rect(10, 8, 280, 120));
    auto& frame =
        platform::ui::addOwnedSubview<StretchedImageView>(parts, box, boundingBoxPicture, boundingBoxCaps);
    // The picture is a child of the box, so it takes the box's own bounds, not its frame at (10,
    // 8) on the page.
    frame.setFrame(box.bounds());
    caption(parts, box, Rect(12, 6, 150, 14), "RECORD QUANTIZE");
    mQuantizeBtn =
        &commandButton(box, Rect(12, 22, 180, 34), "QUANTIZE", &SequenceMenuController::quantizeBtnPressed);
    mQuantizeBtn->setFont(Fonts::boldSystem(Style::controlSize));

    caption(parts, box, Rect(12, 62, 80, 14), "AMOUNT (%)");
    mQuantizeAmountLbl = &platform::ui::addOwnedSubview<Label>(parts, box, Rect(12, 76, 72, 36));
    mQuantizeAmountLbl->setFont(Fonts::named(Fonts::segmentFamily, 24.0f));
    mQuantizeAmountLbl->setTextColour(Style::ledBlue);
    mQuantizeAmountLbl->setAlignment(platform::ui::TextAlignment::right);
    mQuantizeAmountLbl->setBackgroundColour(Style::panel);
    mQuantizeAmountLbl->setCornerRadius(Style::smallRadius);

    // Not a commandButton, because a stepper has to act on touch down and again when the touch
    // ends. The local box is captured by reference for use during loadView only; the stored
    // actions capture just this and the direction, which outlive the call.
    const auto stepper = [this, &box](Rect where, const juce::String& title, bool increment) -> Button&
    {
        auto& made = platform::ui::addOwnedSubview<Button>(parts, box, Button::Type::roundedRect, where);
        made.setTitle(title);
        made.setFont(Fonts::boldSystem(Style::headlineSize));
        made.setComponentID(increment ? "sequence-amount-up" : "sequence-amount-down");
        actions.push_back(made.addTarget([this, increment](Control&, Control::Event)
                                         { changeQuantizeTouchDown(increment); },
                                         Control::touchDown));
        // Lifting anywhere ends the hold, as does a cancelled touch.
        actions.push_back(
            made.addTarget([this](Control&, Control::Event) { changeQuantizeDone(); },
                           Control::touchUpInside | Control::touchUpOutside | Control::touchCancel));
        return made;
    };
    mQuantizeAmountUp = &stepper(Rect(92, 78, 40, 34), "+", true);
    mQuantizeAmountDown = &stepper(Rect(138, 78, 40, 34), "-", false);

    mQuantizeKnob = &platform::ui::addOwnedSubview<IndicatorKnob>(parts, box, Rect(204, 40, 64, 64));
    mQuantizeKnob->setPrecisionViewEnabled(false);
    actions.push_back(mQuantizeKnob->addTarget(
        [this](Control&, Control::Event) { quantizeKnobValueChanged(); }, Control::valueChanged));

    // The commands, two to a row.
    const auto row = [](int index) { return firstCommandRow + rowStep * static_cast<float>(index); };
    mOverdubBtn = &commandButton(page, Rect(leftColumn, row(0), columnWidth, rowHeight), "OVERDUB",
                                 &SequenceMenuController::overdubBtnPressed);
    mReplaceBtn = &commandButton(page, Rect(rightColumn, row(0), columnWidth, rowHeight), "REPLACE",
                                 &SequenceMenuController::replaceBtnPressed);
    mCutBtn = &commandButton(page, Rect(leftColumn, row(1), columnWidth, rowHeight), "CUT",
                             &SequenceMenuController::cutBtnPressed);
    mCopyBtn = &commandButton(page, Rect(rightColumn, row(1), columnWidth, rowHeight), "COPY",
                              &SequenceMenuController::copyBtnPressed);
    mPasteBtn = &commandButton(page, Rect(leftColumn, row(2), columnWidth, rowHeight), "PASTE",
                               &SequenceMenuController::pasteBtnPressed);
    mPasteToFillLoopBtn = &commandButton(page, Rect(rightColumn, row(2), columnWidth, rowHeight),
                                         "PASTE TO FILL", &SequenceMenuController::pasteToFillLoopBtnPressed);
    mClearBtn = &commandButton(page, Rect(leftColumn, row(3), columnWidth, rowHeight), "CLEAR LOOP",
                               &SequenceMenuController::clearBtnPressed);
    mClearPitchEventsButton = &commandButton(page, Rect(rightColumn, row(3), columnWidth, rowHeight),
                                             "CLEAR PITCH", &SequenceMenuController::clearPitchEventsPressed);
    // Spans both columns, 300 - 2 * 10 = 280 wide, and is 4 lower than the others: it ends at 314
    // + 32 = 346, 12 above the bottom of the page.
    mClearForTableBtn =
        &commandButton(page, Rect(leftColumn, row(4), width - 2.0f * leftColumn, rowHeight - 4.0f),
                       "CLEAR ALL LOOPS", &SequenceMenuController::clearForTableBtnPressed);
    mClearForTableBtn->setTitleColour(Style::warning);
    setView(std::move(root));
}

void SequenceMenuController::viewDidLoad()
{
    // Gives the label a figure even if no delegate is set by the time the menu shows.
    setQuantizeAmount(0.0f);
    mQuantizeKnob->setBackgroundColour(juce::Colours::transparentBlack);
    mQuantizeKnob->setupKnobWithName(quantizeKnobPicture, false, 30.0f, 330.0f);
    mQuantizeKnob->setIsInfinite(true);

    auto& pictures = ImageLibrary::shared();
    const auto lit = pictures.image(glossLedButtonLitPicture, ImageLibrary::controlPictureScale);
    const auto idle = pictures.image(glossLedButtonIdlePicture, ImageLibrary::controlPictureScale);
    // These two show a choice through their selected state, so they need a picture for it, unlike
    // the plain command buttons.
    for (auto* button : { mOverdubBtn, mReplaceBtn })
    {
        button->setBackgroundImage(idle, Control::normal, glossLedButtonCaps);
        // A press on the chosen one keeps it lit.
        button->setBackgroundImage(lit, Control::selected, glossLedButtonCaps);
        button->setBackgroundImage(lit, Control::selected | Control::highlighted, glossLedButtonCaps);
        // The title keeps clear of the LED in the left cap.
        button->setContentInsets({ 0.0f, static_cast<float>(glossLedButtonCaps.getLeft()), 0.0f, 0.0f });
    }
}

// Without a delegate the grid reads "NONE" and the other controls keep what they showed before.
void SequenceMenuController::viewWillAppear(bool)
{
    const int note = mDelegate != nullptr ? mDelegate->sequenceQuantizeNote() : 0;
    mQuantizeBtn->setTitle(stringForQuantizeNote(note));
    if (mDelegate == nullptr)
        return;
    setQuantizeAmount(mDelegate->sequenceQuantizeAmount());
    mPrevQuantizeKnobValue = mQuantizeKnob->value();
    // Goes through the press handlers to set both buttons as a pair; this also sends the same mode
    // back to the delegate.
    if (mDelegate->isSequenceOverdub())
        overdubBtnPressed();
    else
        replaceBtnPressed();
    // Checked only on appearing. That is enough for this menu's own cut and copy, since both close
    // the popover and the pastes are looked at again on the next showing.
    const bool canPaste = mDelegate->hasSequenceClipboard();
    mPasteBtn->setEnabled(canPaste);
    mPasteToFillLoopBtn->setEnabled(canPaste);
}

// The timer is started by a touch down and stopped when the touch ends, so a running timer means a
// hold is still on.
void SequenceMenuController::viewWillDisappear(bool)
{
    // A finger still on an amount button when the menu goes would step on unseen and never hand over.
    if (mTapHoldTimer.isRunning())
        changeQuantizeDone();
}

void SequenceMenuController::setQuantizeAmount(float amount)
{
    // Asks for the view first because the label exists only after loadView.
    view();
    mQuantizeAmount = juce::jlimit(0.0f, 1.0f, amount);
    // Rounds to the nearest ten for display while the member keeps the finer value: 0.44 shows 40
    // and 0.46 shows 50. Rounding also hides the small float errors that repeated steps of 0.1
    // build up.
    mQuantizeAmountLbl->setText(juce::String(static_cast<int>(std::round(mQuantizeAmount * 10.0f)) * 10));
}

void SequenceMenuController::quantizeBtnPressed()
{
    // A menu made without sequenceMenuInPopover has nowhere to push the list.
    if (mNavigation == nullptr)
        return;
    mQuantizeMenu = std::make_unique<QuantizeMenuController>();
    mQuantizeMenu->setDelegate(mDelegate);
    mNavigation->push(*mQuantizeMenu, true);
}

// The direction is read from a member because the timer callback has no argument to carry it. At 0
// or 1 further steps are held by the clamp in setQuantizeAmount.
void SequenceMenuController::stepAmount()
{
    setQuantizeAmount(mQuantizeAmount + (mIsQuantizeIncrement ? amountStep : -amountStep));
}

void SequenceMenuController::changeQuantizeTouchDown(bool increment)
{
    // A second finger on the other button may arrive during a hold; stopping first lets the new
    // press take over with its own direction and a fresh first interval.
    mTapHoldTimer.stop();
    mIsQuantizeIncrement = increment;
    stepAmount();
    mTapHoldInterval = firstRepeatInterval;
    mTapHoldTimer.start(mTapHoldInterval, false);
}

void SequenceMenuController::changeQuantizeWithTimer()
{
    stepAmount();
    mTapHoldInterval = juce::jmax(shortestRepeatInterval, mTapHoldInterval / 2.0);
    // Started anew on each tick because the interval changes.
    mTapHoldTimer.start(mTapHoldInterval, false);
}

// The delegate hears the final amount once per hold, not every step on the way.
void SequenceMenuController::changeQuantizeDone()
{
    mTapHoldTimer.stop();
    if (mDelegate != nullptr)
        mDelegate->setSequenceQuantizeAmount(mQuantizeAmount);
}

// Uses only the sign of the turn: each change moves the amount by 0.01 however large it was, and a
// zero turn is ignored. It takes about ten changes to move the label by one ten.
void SequenceMenuController::quantizeKnobValueChanged()
{
    const float turn = mQuantizeKnob->adjustmentValue();
    if (turn != 0.0f)
        setQuantizeAmount(mQuantizeAmount + (turn > 0.0f ? knobStep : -knobStep));
}

// Mirror of replaceBtnPressed: each handler selects its own button and clears the other, so after
// either one exactly one is lit.
void SequenceMenuController::overdubBtnPressed()
{
    mOverdubBtn->setSelected(true);
    mReplaceBtn->setSelected(false);
    if (mDelegate != nullptr)
        mDelegate->setSequenceOverdub(true);
}

void SequenceMenuController::replaceBtnPressed()
{
    mReplaceBtn->setSelected(true);
    mOverdubBtn->setSelected(false);
    if (mDelegate != nullptr)
        mDelegate->setSequenceOverdub(false);
}

// Does nothing for a menu that was built without a popover.
void SequenceMenuController::dismissPopover()
{
    if (mContainingPopover != nullptr)
        mContainingPopover->dismiss(true);
}

// The command goes out before the popover starts to close, and the popover closes even when there
// is no delegate. The copy and paste handlers keep the same order.
void SequenceMenuController::cutBtnPressed()
{
    if (mDelegate != nullptr)
        mDelegate->sequenceCut();
    dismissPopover();
}

void SequenceMenuController::copyBtnPressed()
{
    if (mDelegate != nullptr)
        mDelegate->sequenceCopy();
    dismissPopover();
}

void SequenceMenuController::pasteBtnPressed()
{
    if (mDelegate != nullptr)
        mDelegate->sequencePaste();
    dismissPopover();
}

void SequenceMenuController::pasteToFillLoopBtnPressed()
{
    if (mDelegate != nullptr)
        mDelegate->sequencePasteToFillLoop();
    dismissPopover();
}

// Nothing the menu shows is read from the loop's contents, so neither this nor the other two
// clears refreshes the page.
void SequenceMenuController::clearBtnPressed()
{
    if (mDelegate != nullptr)
        mDelegate->sequenceClear();
}

void SequenceMenuController::clearPitchEventsPressed()
{
    if (mDelegate != nullptr)
        mDelegate->sequenceClearPitchForLoop();
}

void SequenceMenuController::clearForTableBtnPressed()
{
    if (mDelegate != nullptr)
        mDelegate->sequenceClearForTable();
}

} // namespace orvane
