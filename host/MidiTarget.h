#pragma once

#include <juce_core/juce_core.h>

namespace orvane
{

class MidiTarget;

/** The action of a registration: a plain function called with the registered object and the registration.
    Two registrations have the same action when they name the same function; midiAction<&Class::method>
    makes one from a member function. */
using MidiAction = void (*)(void* target, const MidiTarget& registration);

/** The registration of one action for one kind of MIDI message. The target is a plain reference: whoever
    registers removes the registration before going away. Main thread. */
class MidiTarget
{
public:
    static constexpr int any = -1;
    static constexpr int controllerType = 176;
    static constexpr int noteOnType = 144;
    static constexpr int noteOffType = 128;
    static constexpr int pitchWheelType = 224;

    MidiTarget() = default;
    virtual ~MidiTarget() = default;

    int controlType = any;
    int controlNum = any;
    int value = any;
    int channel = any;
    MidiAction selector = nullptr;
    void* target = nullptr;
    juce::String sourceName;
    /** Class name shown by description(); set by whoever registers, when it helps. */
    juce::String targetClassName;

    bool isController() const { return controlType == controllerType; }
    bool isNoteOnOrOff() const { return controlType == noteOnType || controlType == noteOffType; }
    bool isNoteOn() const { return controlType == noteOnType; }
    bool isNoteOff() const { return controlType == noteOffType; }

    /** Whether a message with these raw bytes (status, first and second data byte; -1 where the message has
        none) fires this registration. */
    bool matches(int status, int data1, int data2) const;

    juce::String description() const;
};

namespace detail
{
template <typename T> struct MemberOf;
template <typename Class> struct MemberOf<void (Class::*)(const MidiTarget&)>
{
    using type = Class;
};
} // namespace detail

/** The action that calls `Method` (void Class::method(const MidiTarget&)) on the registered object. */
template <auto Method> void midiAction(void* target, const MidiTarget& registration)
{
    using Class = typename detail::MemberOf<decltype(Method)>::type;
    (static_cast<Class*>(target)->*Method)(registration);
}

} // namespace orvane
