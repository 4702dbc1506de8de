#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace platform::ui
{
class Control;
}

namespace orvane
{

class IndicatorKnob;
class PianoKeyboard;
class VorthelVSEnvelopeEditViewController;
class VorthelVSWaveSelectionPopover;

/** What the synthesizer panel offers its sub-panels: control mapping on the panel, the knob registry, the
    wave table, the shared popovers and the page switches. The synthesizer panel implements it; tests of a
    sub-panel can stand in for it. Main thread. */
class VorthelVSPanelServices
{
public:
    virtual ~VorthelVSPanelServices() = default;

    /** Maps a control of a sub-panel to controller `number` on `channel` (1 or 2) of the synthesizer. */
    virtual void mapSubPanelControl(platform::ui::Control& control, int number, int channel) = 0;

    /** Registers a knob for the dial pictures, or for the pointer pictures of a knob with positions. */
    virtual void addStandardKnob(IndicatorKnob& knob) = 0;
    virtual void addChickenheadKnob(IndicatorKnob& knob) = 0;

    /** The 96 waves: names and controller values, index order. */
    virtual const juce::StringArray& oscNameList() const = 0;
    virtual const std::vector<int>& oscMidiValueList() const = 0;
    /** The index of the first wave with this controller value, -1 when none has it. */
    virtual int oscFromMidi(int value) const = 0;
    /** The controller value of wave `index`. */
    virtual int midiFromOsc(int index) const = 0;

    /** The wave picker of the oscillator whose wave parameter is 5, 8, 11 or 14; nullptr otherwise. */
    virtual VorthelVSWaveSelectionPopover* getOscForSignal(int parameter) const = 0;
    virtual PianoKeyboard* keyboard() const = 0;
    virtual VorthelVSEnvelopeEditViewController* envelopeEditor() const = 0;

    /** Closes every popover of the panel and its sub-panels. */
    virtual void dismissAllPopovers(bool animated) = 0;
    virtual void showVectorPanel() = 0;
    virtual void activateEnvelopeEditor() = 0;
    /** Hides the envelope editor and shows the main page again. */
    virtual void closeEnvelopeEditor() {}
};

} // namespace orvane
