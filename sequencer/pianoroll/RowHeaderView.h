#pragma once

#include "platform/ui/View.h"
#include "sequencer/pianoroll/PianoRollRuler.h"

#include <functional>
#include <optional>

namespace orvane
{

/** The row headers left of the piano-roll surface on screen. Pressing a header sounds its row's note until
    the finger lifts; the edit model lays the column out. Main thread. */
class RowHeaderView : public platform::ui::View
{
public:
    /** Told the tag (row + 1) of the header pressed, and of the one released. */
    std::function<void(int)> onTouchRow, onReleaseRow;

    /** The column is asked for each time: the edit model may make a new one. */
    using ColumnSource = std::function<const RowHeaderColumn&()>;
    RowHeaderView(ColumnSource column, juce::Rectangle<float> frame);

    /** The tag of the header under a point of this view; nothing when none. */
    std::optional<int> tagAt(juce::Point<float> point) const;
    /** The header a finger holds; nothing when none. */
    std::optional<int> heldTag() const { return held; }
    /** Lets go of a held header as a lifted finger would. */
    void releaseHeld();

    void draw(juce::Graphics& g) override;
    void touchesBegan(const platform::ui::TouchSet& touches) override;
    void touchesMoved(const platform::ui::TouchSet&) override {}
    void touchesEnded(const platform::ui::TouchSet& touches) override;
    void touchesCancelled(const platform::ui::TouchSet& touches) override;

private:
    ColumnSource column;
    std::optional<int> held;
    int heldTouch = -1;
};

} // namespace orvane
