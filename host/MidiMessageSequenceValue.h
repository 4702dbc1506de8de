#pragma once

#include "engine/MidiMessageSequence.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace orvane
{

/** A note list owned by a value that a var, and so an undo entry's user info, can hold; the list goes with
    the last reference. */
class MidiMessageSequenceValue final : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<MidiMessageSequenceValue>;

    explicit MidiMessageSequenceValue(std::unique_ptr<MidiMessageSequence> list)
        : sequence(list != nullptr ? std::move(list) : std::make_unique<MidiMessageSequence>())
    {
    }

    /** The list; ownership stays here. */
    const MidiMessageSequence& pointerValue() const { return *sequence; }

    /** The value a var holds, or nullptr when it holds none. */
    static MidiMessageSequenceValue* fromVar(const juce::var& value)
    {
        return dynamic_cast<MidiMessageSequenceValue*>(value.getObject());
    }

private:
    std::unique_ptr<MidiMessageSequence> sequence;

    JUCE_DECLARE_NON_COPYABLE(MidiMessageSequenceValue)
};

} // namespace orvane
