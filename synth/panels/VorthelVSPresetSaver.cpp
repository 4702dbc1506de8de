/*
 * Offers to overwrite the current preset or to save the sound under a new name, and checks a typed
 * name before passing it on. Overwriting hands the stored name and sub-bank straight to the
 * delegate. A new name first closes the popover, then goes through the name entry, whose dismissal
 * ends in a save, a cancel or an alert. The saving itself is the delegate's work. The delegate,
 * entry view, name and sub-bank have to be set before a button is pressed, because they are read
 * at that moment.
 */
#include "synth/panels/VorthelVSPresetSaver.h"

#include "engine/VSTMachine.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "synth/panels/VorthelVSKeyboardTextField.h"
#include "synth/presets/PresetNameRules.h"

namespace orvane
{

using platform::ui::AlertView;
using platform::ui::Button;
using platform::ui::Control;
using platform::ui::Fonts;
using platform::ui::Label;
using platform::ui::Style;
using platform::ui::View;
using Rect = juce::Rectangle<float>;

namespace saverNaming
{
/** Trailing digits counted as the name's number; more stay part of the name, so the number fits an int. */
constexpr int longestNumber = 9;
} // namespace saverNaming

VorthelVSPresetSaver::VorthelVSPresetSaver(VorthelVSPanelServices& parent, MachineAudioProcessor& machine)
    : MachineSubController(parent, machine)
{
    setPreferredContentSize({ viewWidth, viewHeight });
}

// An entry still up is destroyed with the members, after this body; with its delegate cleared it
// cannot call back into a half-destroyed saver.
VorthelVSPresetSaver::~VorthelVSPresetSaver()
{
    if (mEntry != nullptr)
        mEntry->setDelegate(nullptr);
}

VSTMachine* VorthelVSPresetSaver::machine() const
{
    // Null when the machine is of another kind, so callers test the result before using it.
    return dynamic_cast<VSTMachine*>(&mainMachine());
}

void VorthelVSPresetSaver::loadView()
{
    auto root = std::make_unique<View>(Rect(0.0f, 0.0f, viewWidth, viewHeight));
    root->setBackgroundColour(juce::Colours::transparentBlack);

    auto question = std::make_unique<Label>(Rect(12.0f, 8.0f, viewWidth - 24.0f, 34.0f));
    question->setText("Save this preset");
    question->setFont(Fonts::named("HelveticaNeue-Bold", Style::titleSize));
    question->setTextColour(Style::text);
    question->setAlignment(platform::ui::TextAlignment::centre);
    root->addSubview(*question);
    views.push_back(std::move(question));

    const auto button =
        [&](Rect frame, const juce::String& title, const juce::String& id, std::function<void()> action)
    {
        auto made = std::make_unique<Button>(Button::Type::roundedRect, frame);
        made->setTitle(title);
        made->setFont(Fonts::named("HelveticaNeue-Bold", Style::controlSize));
        made->setComponentID(id);
        actions.push_back(made->addTarget([run = std::move(action)](Control&, Control::Event) { run(); },
                                          Control::touchUpInside));
        // Taken before the move: the button stays where it is on the heap, so the pointer remains
        // good for as long as views owns it.
        auto* result = made.get();
        root->addSubview(*made);
        views.push_back(std::move(made));
        return result;
    };
    // Margins of 12 at both edges and between the buttons: (280 - 36) / 2 = 122, so they start at
    // 12 and 146 and the second ends at 268.
    const float width = (viewWidth - 36.0f) / 2.0f;
    mOverwriteButton = button({ 12.0f, 54.0f, width, 48.0f }, "Overwrite", "overwrite-preset",
                              [this] { overwritePresetPressed(); });
    mSaveNewButton = button({ 24.0f + width, 54.0f, width, 48.0f }, "New Name", "save-new-preset",
                            [this] { saveNewPresetPressed(); });
    setView(std::move(root));
}

// Names
// ------------------------------------------------------------------------------------------------------

juce::String VorthelVSPresetSaver::findUniqueNameFrom(const juce::String& name,
                                                      const juce::StringArray& existingNames)
{
    // The scan stops at the start of the name: a name of digits only has an empty base.
    int digitsStart = name.length();
    while (digitsStart > 0 && name.length() - digitsStart < saverNaming::longestNumber &&
           juce::CharacterFunctions::isDigit(name[digitsStart - 1]))
        --digitsStart;
    const bool numbered = digitsStart < name.length();
    const auto base = name.substring(0, digitsStart);
    // With at most nine digits read, "A1234567890" splits into the base "A1" and the number
    // 234567890. A name without digits starts from 0, so its first numbered try ends in 1.
    int number = numbered ? name.substring(digitsStart).getIntValue() : 0;

    // Going through the int drops leading zeros, which is why "Lead07" turns into "Lead7" even
    // when nothing is taken.
    auto candidate = numbered ? base + juce::String(number) : name;
    while (existingNames.contains(candidate))
        candidate = base + juce::String(++number);
    return candidate;
}

juce::StringArray VorthelVSPresetSaver::userPresetNames() const
{
    juce::StringArray names;
    auto* source = machine();
    if (source == nullptr)
        return names;
    const int bank = source->indexOfUserBank();
    if (bank < 0)
        return names;
    // The sub-banks are pooled, so the proposed name is new to the whole user bank, while the
    // check after typing looks in the chosen sub-bank.
    const auto subBanks = source->getSubBankNames(bank);
    for (int s = 0; s < subBanks.size(); ++s)
        names.addArray(source->getPresetNames(bank, s));
    return names;
}

// Saving
// -----------------------------------------------------------------------------------------------------

void VorthelVSPresetSaver::showKeyboard()
{
    if (mEntry != nullptr)
        return; // one saverNaming at a time
    mEntry = VorthelVSKeyboardTextField::create();
    mEntry->setDelegate(this);
    // Without a match the first sub-bank is chosen, in plain view before saving.
    (void)mEntry->setSubbankWithName(_subBankName);
    mEntry->textField().setText(findUniqueNameFrom(_instrumentName, userPresetNames()));
    mEntry->setParentView(entryView);
    mEntry->showWithKeyboard();
}

void VorthelVSPresetSaver::saveNewPresetPressed()
{
    // The popover is asked to close before the entry opens; without a delegate the entry still
    // opens.
    if (mDelegate != nullptr)
        mDelegate->dismissPresetSaver(*this);
    showKeyboard();
}

void VorthelVSPresetSaver::overwritePresetPressed()
{
    if (mDelegate != nullptr)
        mDelegate->presetSaverDidSavePreset(*this, _instrumentName, _subBankName);
}

void VorthelVSPresetSaver::keyboardTextFieldDidFinishDismiss(KeyboardTextField& entry)
{
    // The entry is ours and goes at the end of this call, whatever happens.
    const std::unique_ptr<VorthelVSKeyboardTextField> done = std::move(mEntry);
    // The local pointer keeps the entry alive to the end of this call, while mEntry is already
    // empty, so a new entry may be opened from a delegate callback.
    entry.setDelegate(nullptr);
    entry.removeFromSuperview();
    if (done == nullptr)
        return;

    if (!entry.didConfirmInput())
    {
        if (mDelegate != nullptr)
            mDelegate->presetSaverDidCancel(*this);
        return;
    }

    const auto subBank = done->selectedSubbank();
    // Trimmed before the checks, so " Pad " is compared and saved as "Pad", and a name of spaces
    // is checked as an empty one.
    const auto name = done->text().trim();
    auto* source = machine();
    // The rules a bank file's names are read with, too.
    const auto fault = vrtx::PresetNameRules::check(name.toStdString());
    // Taken first: a name that exists can be nothing else wrong.
    if (source != nullptr && source->userPresetExists(subBank, name))
        refuse(nameTakenMessage);
    else if (fault == vrtx::PresetNameRules::Fault::invalidCharacters)
        refuse(invalidCharactersMessage);
    else if (fault == vrtx::PresetNameRules::Fault::empty)
        refuse(emptyNameMessage);
    else if (mDelegate != nullptr)
        mDelegate->presetSaverDidSavePreset(*this, name, subBank);
}

void VorthelVSPresetSaver::refuse(const juce::String& message)
{
    // Replaces and so destroys the previous alert. With neither an entry view nor a loaded view of
    // its own there is nowhere to show the new one, and it stays unshown.
    mAlert = std::make_unique<AlertView>(alertTitle, message, juce::StringArray{ "OK" });
    if (auto* over = entryView != nullptr ? entryView : viewIfLoaded())
        mAlert->show(*over);
}

AlertView* VorthelVSPresetSaver::alert() const
{
    // The alert object is kept after it closes, so being open is tested as well as being there.
    return mAlert != nullptr && mAlert->isOpen() ? mAlert.get() : nullptr;
}

} // namespace orvane
