#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform::ui
{
class Button;
class Label;
class Popover;
class TextField;
} // namespace platform::ui

namespace orvane
{

class ContentManager;
class MachineViewController;
class PresetSaveController;

/** Told what became of a preset save; every call is optional. */
class PresetSaveControllerDelegate
{
public:
    virtual ~PresetSaveControllerDelegate() = default;
    virtual void presetSaveControllerDidCancel(PresetSaveController&) {}
    /** Answered (not none): the delegate saved under the name itself, and says how that went. */
    virtual std::optional<juce::Result> presetSaveControllerSaveToName(const juce::String&)
    {
        return std::nullopt;
    }
    virtual void presetSaveControllerDidSavePreset(PresetSaveController&, const juce::String& /*name*/,
                                                   MachineViewController&)
    {
    }
};

/** Asks for a name and saves a machine's current state as a user preset of its class in the preset store.

    The proposed name is never one of the class's user presets: the store's copy numbering makes it unique,
    so a save never overwrites. A name the store refuses, or a save that fails, leaves the list as it was,
    keeps the popover open and says why. The machine, the store and the delegate must outlive the saver.
    Main thread. */
class PresetSaveController final : public platform::ui::ViewController
{
public:
    static constexpr float width = 320.0f;
    static constexpr float height = 150.0f;

    PresetSaveController(MachineViewController& machine, ContentManager& store);
    ~PresetSaveController() override;

    struct InPopover
    {
        std::unique_ptr<PresetSaveController> controller;
        std::unique_ptr<platform::ui::Popover> popover;
    };
    static InPopover presetSaveInPopoverForMachine(MachineViewController& machine, const juce::String& name,
                                                   ContentManager& store);

    MachineViewController& machine() const { return mMachine; }
    const juce::String& presetName() const { return mPresetName; }
    void setPresetName(const juce::String& name);
    void setDelegate(PresetSaveControllerDelegate* newDelegate) { mDelegate = newDelegate; }
    platform::ui::Popover* containingPopover() const { return mContainingPopover; }
    void setContainingPopover(platform::ui::Popover* popover) { mContainingPopover = popover; }

    /** Puts the name, made unique among the class's user presets, into the field. */
    void updatePresetFieldWithName(const juce::String& name);
    /** Saves under the field's name; nothing for an empty field. The outcome, ok when nothing was tried. */
    [[nodiscard]] juce::Result donePressed();
    void cancelPressed();

    platform::ui::TextField& presetNameField() const { return *mPresetNameField; }
    platform::ui::Label& errorLabel() const { return *mErrorLabel; }
    platform::ui::Button& doneButton() const { return *mDoneButton; }
    platform::ui::Button& cancelButton() const { return *mCancelButton; }

protected:
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    juce::String className() const;
    void close(bool animated);

    MachineViewController& mMachine;
    ContentManager& store;
    juce::String mPresetName;
    PresetSaveControllerDelegate* mDelegate = nullptr;
    platform::ui::Popover* mContainingPopover = nullptr;
    std::vector<std::unique_ptr<platform::ui::View>> parts;
    std::vector<platform::ui::Control::TargetAttachment> actions;
    platform::ui::TextField* mPresetNameField = nullptr;
    platform::ui::Label* mErrorLabel = nullptr;
    platform::ui::Button* mDoneButton = nullptr;
    platform::ui::Button* mCancelButton = nullptr;
};

} // namespace orvane
