/*
 * Runs the form in which a preset is named and saved. The popover factory wires controller and
 * popover together, each appearance proposes a fresh name, and Done or the return key leads to
 * donePressed(), which offers the save to the delegate before falling back on the store. Success
 * tells the delegate and closes the popover, while failure fills the error label and leaves the
 * form up. The fields and buttons exist only once loadView() has run.
 */
#include "surface/PresetSaveController.h"

#include "host/MachineViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Style.h"
#include "platform/ui/TextField.h"
#include "sessions/ContentManager.h"
#include "ui/controls/OVPopoverBackgroundView.h"

namespace orvane
{

using platform::ui::Button;
using platform::ui::Control;
using Rect = juce::Rectangle<float>;

namespace
{
constexpr float saverMargin = 12.0f;
constexpr float saverBarHeight = 44.0f;
constexpr float saverFieldHeight = 36.0f;
constexpr float saverButtonWidth = 80.0f;
const juce::Colour saverErrorColour{ 0xffff6b5b };
} // namespace

PresetSaveController::PresetSaveController(MachineViewController& machine, ContentManager& presetStore)
    : mMachine(machine), store(presetStore)
{
    setPreferredContentSize({ width, height });
}

PresetSaveController::~PresetSaveController()
{
    // The handlers capture this and are attached to controls held in parts, so they go before any
    // member is destroyed.
    actions.clear();
}

// The caller owns both halves. The popover is built on a reference to the controller, and
// InPopover declares the controller first so that the popover is destroyed before it.
PresetSaveController::InPopover
PresetSaveController::presetSaveInPopoverForMachine(MachineViewController& machine, const juce::String& name,
                                                    ContentManager& store)
{
    InPopover made;
    made.controller = std::make_unique<PresetSaveController>(machine, store);
    made.controller->setPresetName(name);
    made.popover = std::make_unique<platform::ui::Popover>(*made.controller);
    made.controller->setContainingPopover(made.popover.get());
    // Asking for the view here makes it exist, so the popover takes its size from the frame that
    // loadView() sets.
    const auto frame = made.controller->view().frame();
    made.popover->setPopoverContentSize({ frame.getWidth(), frame.getHeight() });
    made.popover->setBackgroundFactory([] { return std::make_unique<OVPopoverBackgroundView>(); });
    return made;
}

juce::String PresetSaveController::className() const
{
    return mMachine.machineClassName();
}

void PresetSaveController::loadView()
{
    setView(std::make_unique<platform::ui::View>(Rect(0, 0, width, height)));
    auto& page = view();
    page.setBackgroundColour(juce::Colours::transparentBlack);
    page.setComponentID("preset-save");

    mCancelButton = &platform::ui::addOwnedSubview<Button>(
        parts, page, Button::Type::custom, Rect(saverMargin, 6, saverButtonWidth, saverBarHeight - 12));
    mCancelButton->setTitle("Cancel");
    mDoneButton = &platform::ui::addOwnedSubview<Button>(
        parts, page, Button::Type::roundedRect,
        Rect(width - saverMargin - saverButtonWidth, 6, saverButtonWidth, saverBarHeight - 12));
    mDoneButton->setTitle("Done");
    mDoneButton->setFont(platform::ui::Fonts::boldSystem(platform::ui::Style::labelSize));
    // The title fills the gap between the buttons: it starts at 12 + 80 = 92 and is 320 - 2 * 92 =
    // 136 wide, ending at 228, where Done begins.
    auto& title = platform::ui::addOwnedSubview<platform::ui::Label>(
        parts, page,
        Rect(saverMargin + saverButtonWidth, 0, width - 2 * (saverMargin + saverButtonWidth),
             saverBarHeight));
    title.setText("SAVE PRESET");
    title.setAlignment(platform::ui::TextAlignment::centre);
    title.setFont(platform::ui::Fonts::boldSystem(platform::ui::Style::labelSize));
    title.setTextColour(platform::ui::Style::text);

    mPresetNameField = &platform::ui::addOwnedSubview<platform::ui::TextField>(
        parts, page,
        Rect(saverMargin, saverBarHeight + saverMargin, width - 2 * saverMargin, saverFieldHeight));
    // A name set before the view existed was only stored, so it reaches the field here.
    mPresetNameField->setText(mPresetName);
    mPresetNameField->setCornerRadius(6.0f);
    mPresetNameField->setClipsToBounds(true);
    mPresetNameField->setPlaceholder("Preset name");

    // Takes what is left under the field: its top is 44 + 24 + 36 = 104 and its height 150 - 44 -
    // 36 - 36 = 34, which leaves a margin of 12 at the bottom.
    mErrorLabel = &platform::ui::addOwnedSubview<platform::ui::Label>(
        parts, page,
        Rect(saverMargin, saverBarHeight + 2 * saverMargin + saverFieldHeight, width - 2 * saverMargin,
             height - saverBarHeight - 3 * saverMargin - saverFieldHeight));
    mErrorLabel->setTextColour(saverErrorColour);
    mErrorLabel->setFont(platform::ui::Fonts::system(platform::ui::Style::bodySize));
    mErrorLabel->setNumberOfLines(2);

    // A refused save shows its reason in the error label and the saver stays open.
    actions.push_back(mDoneButton->addTarget([this](Control&, Control::Event) { (void)donePressed(); },
                                             Control::touchUpInside));
    actions.push_back(mCancelButton->addTarget([this](Control&, Control::Event) { cancelPressed(); },
                                               Control::touchUpInside));
    // As Done: a refused save shows its reason and the saver stays open.
    actions.push_back(mPresetNameField->addTarget([this](Control&, Control::Event) { (void)donePressed(); },
                                                  Control::editingDidEndOnExit));
}

void PresetSaveController::viewWillAppear(bool)
{
    // Each appearance starts from the machine's current preset name, replacing whatever text the
    // field held.
    updatePresetFieldWithName(mMachine.presetName());
}

void PresetSaveController::viewDidAppear(bool)
{
    // The name is typed straight away.
    (void)mPresetNameField->becomeFirstResponder();
}

void PresetSaveController::viewWillDisappear(bool)
{
    (void)mPresetNameField->resignFirstResponder();
}

void PresetSaveController::setPresetName(const juce::String& name)
{
    // Setting the same name again leaves the field alone, and with it anything typed there since.
    if (name == mPresetName)
        return;
    mPresetName = name;
    updatePresetFieldWithName(name);
}

void PresetSaveController::updatePresetFieldWithName(const juce::String& name)
{
    // Only the field receives the numbered name; mPresetName keeps the name as it was given.
    auto unique = name;
    if (!store.isUniquePresetName(unique, className()))
        unique = store.getUniquePresetName(unique, className());
    if (isViewLoaded())
        mPresetNameField->setText(unique);
}

juce::Result PresetSaveController::donePressed()
{
    // Called for its effect: the field pointer is null until the view has been loaded.
    view();
    auto name = mPresetNameField->text();
    if (name.isEmpty())
        return juce::Result::ok();

    juce::Result saved = juce::Result::ok();
    // An answer from the delegate, good or bad, replaces the store's save altogether, including
    // the check for a unique name.
    const auto delegated =
        mDelegate != nullptr ? mDelegate->presetSaveControllerSaveToName(name) : std::nullopt;
    if (delegated.has_value())
    {
        saved = *delegated;
    }
    else
    {
        // The typed name may already be taken. The numbered one is written back to the field, so
        // the player sees the name that is really used.
        if (!store.isUniquePresetName(name, className()))
        {
            name = store.getUniquePresetName(name, className());
            mPresetNameField->setText(name);
        }
        saved = store.savePreset(mMachine.getPresetForSaving(name), className(), name);
    }
    // A failed save stays open with the reason, so the name can be changed and tried again.
    if (saved.failed())
    {
        mErrorLabel->setText(saved.getErrorMessage());
        return saved;
    }
    mErrorLabel->setText({});
    // The delegate is told before the popover closes and gets the name after any numbering. It
    // must not destroy the saver in this call, because close() still needs it.
    if (mDelegate != nullptr)
        mDelegate->presetSaveControllerDidSavePreset(*this, name, mMachine);
    close(true);
    return saved;
}

void PresetSaveController::cancelPressed()
{
    close(false);
    if (mDelegate != nullptr)
        mDelegate->presetSaveControllerDidCancel(*this);
}

void PresetSaveController::close(bool animated)
{
    // Shown without a popover, the saver has nothing to dismiss and its owner must take it down.
    if (mContainingPopover != nullptr)
        mContainingPopover->dismiss(animated);
}

} // namespace orvane
