#pragma once

#include "synth/panels/MachineSubController.h"
#include "ui/controls/KeyboardTextField.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace platform::ui
{
class AlertView;
class Button;
class Popover;
class View;
} // namespace platform::ui

namespace orvane
{

class VSTMachine;
class VorthelVSKeyboardTextField;
class VorthelVSPresetSaver;

/** What the saver tells the panel. */
struct VorthelVSPresetSaverDelegate
{
    virtual ~VorthelVSPresetSaverDelegate() = default;
    /** Save the current sound into the user's bank, in that sub-bank under that name (an existing preset
        of the name is overwritten). */
    virtual void presetSaverDidSavePreset(VorthelVSPresetSaver& saver, const juce::String& presetName,
                                          const juce::String& subBankName) = 0;
    /** Close the saver's popover. */
    virtual void dismissPresetSaver(VorthelVSPresetSaver& saver) = 0;
    virtual void presetSaverDidCancel(VorthelVSPresetSaver& saver) = 0;
};

/** Saving a preset: for a preset of the user's bank a small popover offers to overwrite it or to save under
    a new name; a new name is typed in the name entry with its category, which proposes a name not yet
    taken in the user's bank. A name already taken in that category, or with characters outside 7-bit ASCII,
    or left empty, is refused with an alert and nothing is saved.

    The name entry and the alerts show in the entry view (the panel's view); the popover is the panel's.
    Main thread. */
class VorthelVSPresetSaver : public MachineSubController, private KeyboardTextFieldDelegate
{
public:
    static constexpr float viewWidth = 280.0f;
    static constexpr float viewHeight = 116.0f;
    static constexpr const char* alertTitle = "Oops!";
    static constexpr const char* nameTakenMessage = "This preset name already exists. Please choose another.";
    static constexpr const char* invalidCharactersMessage =
        "This preset name uses invalid characters. Please choose another.";
    static constexpr const char* emptyNameMessage = "This preset name is empty. Please choose another.";

    VorthelVSPresetSaver(VorthelVSPanelServices& parent, MachineAudioProcessor& machine);
    ~VorthelVSPresetSaver() override;

    /** Not owned. */
    VorthelVSPresetSaverDelegate* delegate() const { return mDelegate; }
    void setDelegate(VorthelVSPresetSaverDelegate* newDelegate) { mDelegate = newDelegate; }
    platform::ui::Popover* popover() const { return mPopover; }
    void setPopover(platform::ui::Popover* shownIn) { mPopover = shownIn; }
    /** Where the name entry and the alerts show; not owned. */
    void setEntryView(platform::ui::View* view) { entryView = view; }

    /** The current preset's sub-bank and name, set before the saver opens. */
    const juce::String& subBankName() const { return _subBankName; }
    void setSubBankName(const juce::String& name) { _subBankName = name; }
    const juce::String& instrumentName() const { return _instrumentName; }
    void setInstrumentName(const juce::String& name) { _instrumentName = name; }

    /** The name with its trailing digits counted up until it is not in the list: "Pad" with "Pad" taken
        gives "Pad1", "Lead7" with "Lead7" and "Lead8" taken "Lead9", "Lead07" not taken "Lead7". A name of
        digits only counts up the whole number ("12" taken gives "13"); an empty name taken gives "1". */
    static juce::String findUniqueNameFrom(const juce::String& name, const juce::StringArray& existingNames);

    /** Opens the name entry: the current preset's category, and its name made unique in the user's bank. */
    void showKeyboard();
    /** Actions of the popover's buttons. */
    void saveNewPresetPressed();
    void overwritePresetPressed();

    platform::ui::Button* overwriteButton() const { return mOverwriteButton; }
    platform::ui::Button* saveNewButton() const { return mSaveNewButton; }
    /** The name entry while it is up, else nullptr. */
    VorthelVSKeyboardTextField* nameEntry() const { return mEntry.get(); }
    /** The last refusal's alert while it shows, else nullptr. */
    platform::ui::AlertView* alert() const;

protected:
    void loadView() override;

private:
    VSTMachine* machine() const;
    /** Every preset name of the user's bank. */
    juce::StringArray userPresetNames() const;
    void refuse(const juce::String& message);

    void keyboardTextFieldWillDismiss(KeyboardTextField&) override {}
    void keyboardTextFieldDidFinishDismiss(KeyboardTextField& entry) override;

    VorthelVSPresetSaverDelegate* mDelegate = nullptr;
    platform::ui::Popover* mPopover = nullptr;
    platform::ui::Button* mOverwriteButton = nullptr;
    platform::ui::Button* mSaveNewButton = nullptr;
    juce::String _subBankName, _instrumentName;
    platform::ui::View* entryView = nullptr;
    std::unique_ptr<VorthelVSKeyboardTextField> mEntry;
    std::unique_ptr<platform::ui::AlertView> mAlert;
    std::vector<std::unique_ptr<platform::ui::View>> views;
    std::vector<platform::ui::Control::TargetAttachment> actions;

    JUCE_DECLARE_NON_COPYABLE(VorthelVSPresetSaver)
};

} // namespace orvane
