/*
 * Answers where a note lies and which value its view shows by reading the holder's MIDI messages
 * at each call, with neutral results when no holder is set. The floats of an extended note-on
 * travel as raw 32-bit words, packed and unpacked by a matching pair of functions.
 */
#include "sequencer/pianoroll/MidiSequencerEvent.h"

#include <cstring>

namespace orvane
{

float NoteValues::get(const MidiMessage& m, int index)
{
    if (!m.isExtendedNoteOn())
        return 0.0f;
    const auto word = m.getExtendedNoteData().values[static_cast<size_t>(index)];
    float value = 0.0f;
    // The bits are copied, not converted, so a float packed by words() comes back unchanged.
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

std::array<std::uint32_t, 4> NoteValues::words(float v0, float v1, float v2, float v3)
{
    std::array<std::uint32_t, 4> result{};
    const float values[] = { v0, v1, v2, v3 };
    for (size_t i = 0; i < result.size(); ++i)
        std::memcpy(&result[i], &values[i], sizeof(float));
    return result;
}

float MidiSequencerEvent::startPosition() const
{
    return holder != nullptr ? static_cast<float>(holder->message.getTimeStamp()) : 0.0f;
}

float MidiSequencerEvent::endPosition() const
{
    // -1 stands for a note whose note-off is not known, since 0 could be a real time.
    if (holder == nullptr || holder->noteOffObject == nullptr)
        return -1.0f;
    return static_cast<float>(holder->noteOffObject->message.getTimeStamp());
}

float MidiSequencerEvent::rowPosition() const
{
    return holder != nullptr ? static_cast<float>(holder->message.getNoteNumber()) : 0.0f;
}

float MidiSequencerEvent::parameter() const
{
    if (holder == nullptr)
        return 0.0f;
    const auto& m = holder->message;
    switch (parameterType)
    {
    case velocityParameter:
    case velocityParameterShown:
        return m.getVelocity() / 127.0f;
    // Tune runs from -12 to 12 and maps onto 0 to 1, so 0 gives 0.5. A plain note-on is tested for
    // first, because get() returns 0 for it and that would show as 0.5.
    case tuneParameter:
        return m.isExtendedNoteOn() ? (NoteValues::get(m, NoteValues::tune) + NoteValues::maxTune) / 24.0f
                                    : 0.0f;
    case filterParameter:
        return NoteValues::get(m, NoteValues::filter);
    case resonanceParameter:
        return NoteValues::get(m, NoteValues::resonance);
    default:
        return 0.0f;
    }
}

} // namespace orvane
