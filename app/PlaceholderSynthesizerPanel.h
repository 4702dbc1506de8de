#pragma once

#include "app/SynthesizerPanel.h"

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace platform
{
class UserDefaults;
}

namespace orvane
{

class SynthGraph;

/** Holds the synthesizer panel's place: a framed area saying what will be there. It has no controls, so no
    controller can be bound to it; notes and wheels go straight to the synthesizer, stamped as a panel
    stamps them, and it starts on the factory preset chosen last (the first-run one until then), which it
    remembers in the user defaults as the panel does. */
class PlaceholderSynthesizerPanel final : public SynthesizerPanel, private MidiLearnTargetDelegate
{
public:
    PlaceholderSynthesizerPanel(SynthGraph& graph, platform::UserDefaults& defaults);

    static constexpr const char* bankKey = "iVorthelBankIndex";
    static constexpr const char* subBankKey = "iVorthelSubbankIndex";
    static constexpr const char* presetKey = "iVorthelPresetIndex";

    platform::ui::View& panelView() override { return view; }
    MidiLearnTargetDelegate& learnDelegate() override { return *this; }
    std::vector<const void*> controlsForNumber(int) const override { return {}; }
    int channelForControl(const void*) const override { return 0; }
    void noteMidiReceived(const MidiMessage& message) override;
    void flashMidiLED() override { ++midiFlashes; }
    void beginMidiLearn() override {}
    void endMidiLearn() override {}
    void setMidiLearnDict(const MidiMap*) override {}
    int localControlNumOf(const MidiLearnTarget&) const override { return -1; }
    void doInitialize() override;

    int midiFlashes = 0;

private:
    void midiLearnTargetDidReceiveMidi(MidiLearnTarget&, const MidiMessage&, const juce::String&) override {}

    SynthGraph& graph;
    platform::UserDefaults& defaults;
    platform::ui::View view;
    platform::ui::Label caption;

    JUCE_DECLARE_NON_COPYABLE(PlaceholderSynthesizerPanel)
};

} // namespace orvane
