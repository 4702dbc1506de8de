#pragma once

#include "engine/MidiMessageSequence.h"
#include "sequencer/pianoroll/SequencerEvent.h"
#include "sequencer/pianoroll/SequencerEventView.h"

#include <memory>

namespace orvane
{

/** Which value of a note its view shows. */
enum NoteParameterType
{
    velocityParameter = 0,
    tuneParameter = 1,
    velocityParameterShown = 2,
    filterParameter = 15,
    resonanceParameter = 17
};

/** The values an extended note-on carries, as the piano roll reads them. */
struct NoteValues
{
    static constexpr int carried = 0;
    static constexpr int tune = 1;
    static constexpr int filter = 2;
    static constexpr int resonance = 3;
    static constexpr float maxTune = 12.0f;

    static float get(const MidiMessage& m, int index);
    /** The four words of floats. */
    static std::array<std::uint32_t, 4> words(float v0, float v1, float v2, float v3);
    /** Those of a created note: 0, no tune, filter open, no resonance. */
    static std::array<std::uint32_t, 4> created() { return words(0.0f, 0.0f, 1.0f, 0.0f); }
};

/** A note of the edited list as the surface sees it: the note-on's holder in the editor's own copy of the
    loop, and the note's view, which it owns. The holder is cleared when the note goes away. Main thread. */
class MidiSequencerEvent : public SequencerEvent
{
public:
    using Holder = MidiMessageSequence::MidiEventHolder;

    explicit MidiSequencerEvent(Holder* noteOn) : holder(noteOn) {}
    MidiSequencerEvent(const MidiSequencerEvent&) = delete;
    MidiSequencerEvent& operator=(const MidiSequencerEvent&) = delete;

    Holder* getHolder() const { return holder; }
    void setHolder(Holder* newHolder) { holder = newHolder; }
    SequencerEventView* getView() const { return view.get(); }
    void setView(std::unique_ptr<SequencerEventView> newView) { view = std::move(newView); }
    int getParameterType() const { return parameterType; }
    void setParameterType(int type) { parameterType = type; }

    float startPosition() const override;
    float endPosition() const override;
    float rowPosition() const override;
    float parameter() const override;

private:
    Holder* holder;
    std::unique_ptr<SequencerEventView> view;
    int parameterType = velocityParameter;
};

} // namespace orvane
