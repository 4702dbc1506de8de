#pragma once

#include "platform/ui/Label.h"
#include "ui/controls/KeyboardTextField.h"

#include <array>
#include <memory>

namespace orvane
{

/** The name entry of the preset saver: the text entry bar with a row of the 13 sound categories above it,
    one of which is always chosen; the chosen one is the sub-bank a new preset goes into.

    A name is at most 32 characters, a lone typed blank is refused, and "/" and "\" never go in (they
    would split the stored names). A refused blank shows spaceHintText in the bar from then on, so the
    user knows where the space went. Message thread only. */
class VorthelVSKeyboardTextField : public KeyboardTextField
{
public:
    static constexpr int categoryCount = 13;
    /** Category names, button tag t standing for name t - 1. */
    static constexpr std::array<const char*, categoryCount> categoryNames{
        "Ambient", "Basses", "Brass", "Chords",   "EFX",     "Instruments", "Keyboards",
        "Leads",   "Moving", "Pads",  "Sequence", "Strings", "Woodwinds"
    };
    /** An insertion is refused once the text holds more than this many characters. */
    static constexpr int longestNameBeforeInsert = 31;
    static constexpr float categoryRowHeight = 44.0f;
    static constexpr const char* spaceHintText = "Typed spaces are left out of preset names";

    /** The entry set up, with "/" and "\" refused. */
    static std::unique_ptr<VorthelVSKeyboardTextField> create();

    VorthelVSKeyboardTextField();
    ~VorthelVSKeyboardTextField() override;

    /** The base's set-up, then the first category chosen and the space hint hidden. */
    void setup();

    /** Chooses the category whose title matches the name, ignoring case; the first one, answering false,
        when none does. */
    bool setSubbankWithName(const juce::String& name);
    /** The chosen category's name; empty when none is chosen. */
    juce::String selectedSubbank() const;
    /** Chooses the button's category alone. */
    void subbankPressed(platform::ui::Button& pressed);
    /** The button of category `index` (0 to 12; tag index + 1). */
    platform::ui::Button& subbankButton(int index) const { return *mSubbankButtons.at(size_t(index)); }

    bool shouldChangeCharacters(platform::ui::TextField& field, juce::Range<int> range,
                                const juce::String& replacement) override;

    /** The hint beside the name, shown once a typed blank has been refused. */
    const platform::ui::Label& spaceHint() const { return *mSpaceHint; }

    float entryHeight() const override { return barHeight + categoryRowHeight; }
    void layoutSubviews() override;

private:
    std::array<std::unique_ptr<platform::ui::Button>, categoryCount> mSubbankButtons;
    std::unique_ptr<platform::ui::Label> mSpaceHint;
    juce::StringArray mNames;
    std::vector<platform::ui::Control::TargetAttachment> presses;
};

} // namespace orvane
