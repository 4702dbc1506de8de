#pragma once

#include "platform/ui/View.h"
#include "sequencer/pianoroll/PianoRollRuler.h"

namespace orvane
{

/** The ruler above the piano-roll surface on screen; the edit model lays the ruler out. Main thread. */
class PianoRollRulerView : public platform::ui::View
{
public:
    PianoRollRulerView(const PianoRollRuler& ruler, juce::Rectangle<float> frame);
    void draw(juce::Graphics& g) override;

private:
    const PianoRollRuler& ruler;
};

} // namespace orvane
