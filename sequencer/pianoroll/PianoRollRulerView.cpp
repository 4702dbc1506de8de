/*
 * Shows a ruler it only refers to, so the ruler must outlive the view.
 */
#include "sequencer/pianoroll/PianoRollRulerView.h"

namespace orvane
{

PianoRollRulerView::PianoRollRulerView(const PianoRollRuler& r, juce::Rectangle<float> frame)
    : View(frame), ruler(r)
{
    // Ticks and numbers can be laid out past the edges.
    setClipsToBounds(true);
}

void PianoRollRulerView::draw(juce::Graphics& g)
{
    ruler.paint(g);
}

} // namespace orvane
