/*
 * Answers wave table questions from the real WaveTable and turns the sub-panel's other requests
 * into lists and counters, so that a test acts on the page first and then reads what it asked for.
 * Nothing is passed on: a request to close popovers only raises a counter and leaves them open.
 */
#pragma once

#include "synth/panels/VorthelVSPanelServices.h"
#include "synth/panels/WaveTable.h"

#include <map>
#include <vector>

namespace orvane
{

/** The synthesizer panel's services as a sub-panel test needs them: the wave table answered from
    WaveTable, the pickers a test registers, and a record of what the sub-panel asked for. */
struct FakePanelServices : VorthelVSPanelServices
{
    struct Mapping
    {
        platform::ui::Control* control = nullptr;
        int number = 0;
        int channel = 0;
    };

    // The pointers in these lists are borrowed and stand in call order. A control registered twice
    // appears twice, so a test can notice it.
    std::vector<Mapping> mappings;
    std::vector<IndicatorKnob*> standardKnobs;
    std::vector<IndicatorKnob*> chickenheadKnobs;
    std::map<int, VorthelVSWaveSelectionPopover*> pickers; // by wave parameter
    int popoverDismissals = 0;
    int vectorPanelShown = 0;
    int envelopeEditorActivations = 0;

    void mapSubPanelControl(platform::ui::Control& control, int number, int channel) override
    {
        mappings.push_back({ &control, number, channel });
    }
    void addStandardKnob(IndicatorKnob& knob) override { standardKnobs.push_back(&knob); }
    void addChickenheadKnob(IndicatorKnob& knob) override { chickenheadKnobs.push_back(&knob); }

    const juce::StringArray& oscNameList() const override { return WaveTable::names(); }
    const std::vector<int>& oscMidiValueList() const override { return WaveTable::midiValues(); }
    int oscFromMidi(int value) const override { return WaveTable::oscFromMidi(value); }
    int midiFromOsc(int index) const override { return WaveTable::midiFromOsc(index); }

    VorthelVSWaveSelectionPopover* getOscForSignal(int parameter) const override
    {
        // A lookup with operator[] would insert an entry and cannot be used in a const method. A
        // parameter with no picker gives null.
        const auto found = pickers.find(parameter);
        return found == pickers.end() ? nullptr : found->second;
    }
    PianoKeyboard* keyboard() const override { return nullptr; }
    VorthelVSEnvelopeEditViewController* envelopeEditor() const override { return nullptr; }

    void dismissAllPopovers(bool) override { ++popoverDismissals; }
    void showVectorPanel() override { ++vectorPanelShown; }
    void activateEnvelopeEditor() override { ++envelopeEditorActivations; }
};

} // namespace orvane
