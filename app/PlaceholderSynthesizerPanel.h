#pragma once

#include "host/SynthesizerPanel.h"

#include "platform/ui/Label.h"

namespace platform
{
class UserDefaults;
}

namespace orvane
{

/** Holds the synthesizer panel's place: a framed area saying what will be there. It has no controls, so no
    controller can be bound to it; notes and wheels go straight to the synthesizer, stamped as a panel
    stamps them, and it starts on the factory preset chosen last (the first-run one until then), which it
    remembers in the user defaults as the panel does. */
class PlaceholderSynthesizerPanel final : public SynthesizerPanel, private MidiLearnTargetDelegate
{
public:
    static constexpr const char* bankKey = "iVorthelBankIndex";
    static constexpr const char* subBankKey = "iVorthelSubbankIndex";
    static constexpr const char* presetKey = "iVorthelPresetIndex";

    PlaceholderSynthesizerPanel(int bufferSize, platform::UserDefaults& defaults);

    MidiLearnTargetDelegate& learnDelegate() override { return *this; }
    std::vector<const void*> controlsForDefaultMap(int) const override { return {}; }
    int channelForDefaultMap(const void*) const override { return 0; }
    void noteMidiReceived(const MidiMessage& message) override;
    void flashMidiLED() override { ++midiFlashes; }
    void beginMidiLearn() override {}
    void endMidiLearn() override {}
    void setMidiLearnDict(const MidiMap*) override {}
    int localControlNumOf(const MidiLearnTarget&) const override { return -1; }
    void doInitialize() override;

    int midiFlashes = 0;

protected:
    void loadView() override;

private:
    void midiLearnTargetDidReceiveMidi(MidiLearnTarget&, const MidiMessage&, const juce::String&) override {}

    platform::UserDefaults& defaults;
    platform::ui::Label caption;

    JUCE_DECLARE_NON_COPYABLE(PlaceholderSynthesizerPanel)
};

} // namespace orvane
