/*
 * Ties hardware controllers and notes to the panel's controls through a hub that holds the
 * bindings and knows each control by its address alone. The learnable lists are filled from the
 * control map, so mapping comes first; learning then checks a message against those lists and
 * replaces older bindings. A bound controller message holds its control, moves it and restarts a
 * release timer, while engine messages go the other way, rewritten to the learned channel.
 * Overlays, held controls and the delegate given to the hub share one state object made on first
 * use. Saved settings name controls by number, since addresses mean nothing in a later session.
 */
#include "host/MachineViewController.h"

#include "host/HostRoot.h"
#include "host/MidiLearnMarker.h"
#include "host/MidiLearnTarget.h"
#include "host/MidiManager.h"
#include "host/MidiMap.h"
#include "platform/Clock.h"
#include "platform/ui/ToolkitTimer.h"
#include "protocol/ParameterIds.h"
#include "ui/controls/KUIControl.h"
#include "ui/controls/PianoKeyboard.h"

#include <algorithm>
#include <map>

namespace orvane
{

using platform::ui::Control;
using platform::ui::View;

namespace
{
// Status bytes with the channel bits clear, to compare after masking with 0xF0: 0xB3, a controller
// on channel 4, becomes 0xB0. They equal the learn types in the header, where 0xB0 is written as
// 176.
constexpr int controllerStatus = 0xB0, noteOnStatus = 0x90, noteOffStatus = 0x80, pitchWheelStatus = 0xE0;
constexpr int allNotesOffController = vrtx::MidiController::kAllNotesOff;
/** Channel 16 is left alone: its notes are not the learned hardware's. */
constexpr int lastSilencedChannel = 15;
// Overlays shrink from double size into place while fading in, and grow to one and a half times
// while fading out.
constexpr float overlayEnterScale = 2.0f, overlayLeaveScale = 1.5f;

// The key for bindings and held controls. Taking the address as a View matters: with several base
// classes the same object can have another address as a Control, and the two would not compare
// equal. Make each key through this function.
const void* identityOf(const View& view)
{
    return static_cast<const void*>(&view);
}

bool isKeyboard(const View& control)
{
    return dynamic_cast<const PianoKeyboard*>(&control) != nullptr;
}

/** Any binding that is not for a note gives notes to nothing, so only note bindings of a keyboard take
    every note. */
bool takesEveryNote(const View* control, int controlType)
{
    // The control is null when a stored binding finds no control on the panel, and such a binding
    // gets no every-note flag.
    return control != nullptr && isKeyboard(*control) &&
           (controlType == MidiTarget::noteOnType || controlType == MidiTarget::noteOffType);
}
} // namespace

//==================================================================================================
// The learn state that needs no place in the header

/** Hands the hub's calls to the panel's virtual answers. */
struct LearnForwarder final : MidiLearnTargetDelegate
{
    explicit LearnForwarder(MachineViewController& owner) : panel(owner) {}
    void midiLearnTargetDidReceiveMidi(MidiLearnTarget& binding, const MidiMessage& message,
                                       const juce::String& sourceName) override
    {
        panel.midiLearnTargetDidReceiveMidi(binding, message, sourceName);
    }
    void didRemoveMidiLearnTarget(MidiLearnTarget& binding) override
    {
        panel.didRemoveMidiLearnTarget(binding);
    }
    // The forwarder lives in the learn state the panel owns, so the reference does not outlast the
    // panel.
    MachineViewController& panel;
};

// Held by pointer and made by midiLearnState when first needed, so a panel that takes no part in
// learning carries none.
struct MachineViewController::MidiLearnState
{
    explicit MidiLearnState(MachineViewController& panel) : forwarder(panel) {}

    struct Held
    {
        // Turns null if the control is deleted during a hold, which both the release timer and
        // isHeldByMidiLearn check.
        juce::Component::SafePointer<Control> control;
        // Made by the first message of a hold and started again by each later one; erasing the
        // entry ends it.
        std::unique_ptr<platform::ui::ToolkitTimer> release;
    };

    // The hub gets this object's address as the owner of the panel's bindings, so the state must
    // stay in place while bindings name it.
    LearnForwarder forwarder;
    // Controller overlays come before note overlays within one learn mode. They stay here until
    // the leaving animation has ended, not just until endMidiLearn is called.
    std::vector<std::unique_ptr<MidiLearnMarker>> overlays;
    /** Controls held by learned messages, by identity, each with its release timer. */
    std::map<const void*, Held> touching;
    /** Leaving animations hold a weak copy, so none finishes into a destroyed panel. */
    std::shared_ptr<MidiLearnState*> alive = std::make_shared<MidiLearnState*>(this);
};

// Defined here, where the state is a complete type, so that other files can destroy the panel's
// pointer knowing only the declaration.
void MachineViewController::MidiLearnStateDeleter::operator()(MidiLearnState* state) const
{
    delete state;
}

// Makes the state on the first call and returns the same one afterwards. Read-only queries test
// learnState themselves instead, so that asking does not create it.
MachineViewController::MidiLearnState& MachineViewController::midiLearnState()
{
    if (learnState == nullptr)
        learnState.reset(new MidiLearnState(*this));
    return *learnState;
}

// Null when no hub was set and there is no root controller, so callers must check the result.
MidiManager* MachineViewController::midiManager() const
{
    if (mMidiManager != nullptr)
        return mMidiManager;
    return mOrvane != nullptr ? mOrvane->midiManager() : nullptr;
}

MidiLearnTargetDelegate& MachineViewController::midiLearnDelegate()
{
    return midiLearnState().forwarder;
}

//==================================================================================================
// Learnable controls

void MachineViewController::setupMidiLearn()
{
    // Note controls are dropped here too, so a subclass must add its own after calling this, and
    // again after each further call.
    mMidiLearnNoteControls.clear();
    refreshMidiLearnControls();
}

// Copies the live controls out of the control map, ordered by controller number and then by
// mapping order. It is a snapshot: a control mapped later is not learnable until this runs again.
void MachineViewController::refreshMidiLearnControls()
{
    mMidiLearnControls.clear();
    for (const auto& [number, controls] : controlMap)
        for (const auto& control : controls)
        {
            auto* view = static_cast<View*>(control.getComponent());
            // A control mapped twice still gets one overlay.
            if (view != nullptr && std::find(mMidiLearnControls.begin(), mMidiLearnControls.end(), view) ==
                                       mMidiLearnControls.end())
                mMidiLearnControls.emplace_back(view);
        }
}

// Places count from 0 in the order of the calls and are what a session stores. Adding the controls
// in another order would make stored bindings find a different keyboard.
void MachineViewController::addMidiLearnNoteControl(View& control)
{
    mMidiLearnNoteControls.emplace_back(&control);
}

// The controller list is asked first, so a control in both lists counts as controller-learnable.
int MachineViewController::midiLearnControlType(const View& control) const
{
    const auto contains = [&control](const auto& list)
    {
        return std::any_of(list.begin(), list.end(),
                           [&control](const auto& listed) { return listed.getComponent() == &control; });
    };
    if (contains(mMidiLearnControls))
        return controllerLearnType;
    if (contains(mMidiLearnNoteControls))
        return noteLearnType;
    return noLearnType;
}

int MachineViewController::midiLearnNumberForControl(const View& control) const
{
    switch (midiLearnControlType(control))
    {
    case controllerLearnType:
        // The cast holds because refreshMidiLearnControls fills this list from the control map,
        // which contains nothing but Controls.
        return numberForControl(static_cast<const Control&>(control));
    case noteLearnType:
        // A deleted control leaves an empty place in the list, so those after it keep their
        // numbers.
        for (size_t i = 0; i < mMidiLearnNoteControls.size(); ++i)
            if (mMidiLearnNoteControls[i].getComponent() == &control)
                return int(i);
        break;
    default:
        break;
    }
    return -1;
}

View* MachineViewController::controlForMidiLearnNumber(int number, int controlType) const
{
    if (controlType == controllerLearnType)
    {
        // Several controls may share a controller number; the one mapped first stands for them.
        const auto* controls = controlsForNumber(number);
        return controls != nullptr && !controls->empty() ? controls->front().getComponent() : nullptr;
    }
    // Note-on and note-off bindings look in the same list. The range check matters because the
    // number can come from a stored session.
    if (controlType == noteLearnType || controlType == noteOffLearnType)
        return number >= 0 && size_t(number) < mMidiLearnNoteControls.size()
                   ? mMidiLearnNoteControls[size_t(number)].getComponent()
                   : nullptr;
    return nullptr;
}

// Turns a binding's address back into a control by searching the mapped ones, never by casting,
// since the control may be gone. A null address and a note control that was never mapped both give
// nullptr.
Control* MachineViewController::learnedControl(const void* identity) const
{
    if (identity == nullptr)
        return nullptr;
    // Compares the address of the live control rather than the map's key, so an entry left by a
    // deleted control cannot match.
    for (const auto& [key, entry] : controlEntries)
        if (entry.control != nullptr && identityOf(*entry.control.getComponent()) == identity)
            return entry.control.getComponent();
    return nullptr;
}

//==================================================================================================
// Overlays

std::unique_ptr<MidiLearnMarker> MachineViewController::makeMidiLearnOverlayForControl(View& control)
{
    return MidiLearnMarker::defaultMarkerFor(control);
}

// Gives nullptr outside learn mode and for controls that got no overlay, so callers test the
// result before setting a checkmark.
MidiLearnMarker* MachineViewController::midiLearnOverlayForControl(const View& control) const
{
    if (learnState == nullptr)
        return nullptr;
    for (const auto& overlay : learnState->overlays)
        if (overlay->control() == &control)
            return overlay.get();
    return nullptr;
}

// The pointers are borrowed: the learn state owns the overlays and deletes them when their leaving
// animation finishes.
std::vector<MidiLearnMarker*> MachineViewController::midiLearnOverlays() const
{
    std::vector<MidiLearnMarker*> shown;
    if (learnState != nullptr)
        for (const auto& overlay : learnState->overlays)
            shown.push_back(overlay.get());
    return shown;
}

void MachineViewController::beginMidiLearn()
{
    auto& state = midiLearnState();
    // Without a hub the overlays still appear, but none is checked.
    auto* hub = midiManager();
    std::vector<MidiLearnMarker*> added;
    for (const auto* list : { &mMidiLearnControls, &mMidiLearnNoteControls })
        for (size_t i = 0; i < list->size(); ++i)
            if (auto* control = (*list)[i].getComponent())
                if (auto overlay = makeMidiLearnOverlayForControl(*control))
                {
                    overlay->setCheckmark(hub != nullptr && hub->isControlMidiLearned(identityOf(*control)));
                    // The starting look has to be set before the animation block, which then moves
                    // each overlay to normal size and full opacity.
                    overlay->setTransform(juce::AffineTransform::scale(overlayEnterScale));
                    overlay->setAlpha(0.0f);
                    // The plain pointer is noted before ownership moves into the state; the
                    // overlay itself stays at the same address, so the animation can use it.
                    added.push_back(overlay.get());
                    state.overlays.push_back(std::move(overlay));
                }
    View::animate(midiLearnOverlayDuration,
                  [added]
                  {
                      for (auto* overlay : added)
                      {
                          overlay->setTransform({});
                          overlay->setAlpha(1.0f);
                      }
                  });
}

void MachineViewController::endMidiLearn()
{
    if (learnState == nullptr)
        return;
    // Fixes which overlays are leaving now, because the state's list may have grown by the time
    // the animation ends.
    std::vector<MidiLearnMarker*> leaving;
    for (const auto& overlay : learnState->overlays)
        leaving.push_back(overlay.get());
    View::animate(
        midiLearnOverlayDuration,
        [leaving]
        {
            for (auto* overlay : leaving)
            {
                overlay->setTransform(juce::AffineTransform::scale(overlayLeaveScale));
                overlay->setAlpha(0.0f);
            }
        },
        [weak = std::weak_ptr<MidiLearnState*>(learnState->alive), leaving](bool)
        {
            // Only the overlays that were leaving go: a learn mode begun meanwhile keeps its own.
            auto owner = weak.lock();
            // The overlays died with the state, so there is nothing left to remove and the state
            // must not be touched.
            if (owner == nullptr)
                return;
            // The shared pointer holds a pointer to the state, hence the two dereferences.
            auto& overlays = (**owner).overlays;
            overlays.erase(std::remove_if(overlays.begin(), overlays.end(),
                                          [&leaving](const auto& overlay)
                                          {
                                              if (std::find(leaving.begin(), leaving.end(), overlay.get()) ==
                                                  leaving.end())
                                                  return false;
                                              // Taken out of the view tree first; the erase then
                                              // destroys it.
                                              overlay->removeFromSuperview();
                                              return true;
                                          }),
                           overlays.end());
        });
}

//==================================================================================================
// Binding

bool MachineViewController::midiLearnFromSource(const juce::String& sourceName, const MidiMessage& message,
                                                View& control)
{
    auto* hub = midiManager();
    // Pitch-wheel messages are refused as well: a wheel is bound along with a note, not learned by
    // itself.
    if (hub == nullptr || !(message.isController() || message.isNoteOnOrOff()))
        return false;
    const int type = midiLearnControlType(control);
    // The kinds must agree: a keyboard ignores a turned knob, a knob ignores a played key, and a
    // control with noLearnType passes neither test.
    if (!(type == noteLearnType && message.isNoteOnOrOff()) &&
        !(type == controllerLearnType && message.isController()))
        return false;

    const auto* identity = identityOf(control);
    const auto answering = hub->midiLearnTargetsForMidiMessage(message, sourceName);
    // If this control is among those the message already drives, the message is just passed on and
    // the bindings stay as they were.
    for (const auto& binding : answering)
        if (binding->control == identity)
        {
            midiLearnTargetDidReceiveMidi(*binding, message, sourceName);
            return false;
        }

    // The message moves here from any other control; the control keeps no other binding. A note binding
    // taken away takes its pitch-wheel companion with it.
    auto taken = answering;
    // Walks the original list while adding to the copy, since growing the list being walked would
    // invalidate the loop. The wheel binding has to be found through its control because a note
    // message does not match it.
    for (const auto& binding : answering)
        if (binding->isNoteOnOrOff())
            for (const auto& other : hub->midiLearnTargetsForControl(binding->control))
                if (other->controlType == MidiTarget::pitchWheelType &&
                    other->sourceName == binding->sourceName && other->channel == binding->channel)
                    taken.push_back(other);
    if (!taken.empty())
        hub->removeMidiLearnTargets(taken);
    // Clears what the control had learned from other messages, so it must come before the new
    // binding is added.
    hub->removeMidiLearnTargetsForControl(identity);

    auto& owner = midiLearnDelegate();
    const int channel = message.getChannel();
    std::shared_ptr<MidiLearnTarget> bound;
    if (message.isController())
        bound = hub->addMidiLearnTarget(&owner, nullptr, controllerLearnType, message.getControllerNumber(),
                                        channel, identity, sourceName);
    else
    {
        // Asked with the note type, this comes down to whether the control is a keyboard. Other
        // note controls answer just the note they learned.
        const bool everyNote = takesEveryNote(&control, noteLearnType);
        bound = hub->addMidiLearnTarget(&owner, nullptr, noteLearnType, message.getNoteNumber(), channel,
                                        identity, sourceName, everyNote);
        // The wheel companion shares source, channel and control with the note binding, which is
        // how it is found again when the note moves elsewhere. Its number is 0 because a pitch
        // wheel has none.
        hub->addMidiLearnTarget(&owner, nullptr, pitchWheelLearnType, 0, channel, identity, sourceName);
    }
    // The message that taught the binding is also applied, so a controller's control takes the
    // hardware's position at once.
    midiLearnTargetDidReceiveMidi(*bound, message, sourceName);

    // Set last, because didRemoveMidiLearnTarget unchecks this same overlay when an earlier
    // binding of the control is taken away.
    if (auto* overlay = midiLearnOverlayForControl(control))
        overlay->setCheckmark(true);
    return true;
}

void MachineViewController::clearMidiLearnControl(View& control)
{
    if (auto* hub = midiManager())
        hub->removeMidiLearnTargetsForControl(identityOf(control));
    // Unchecks the overlay here as well, so the mark goes even without a hub.
    if (auto* overlay = midiLearnOverlayForControl(control))
        overlay->setCheckmark(false);
}

//==================================================================================================
// Learned messages

void MachineViewController::midiLearnTargetDidReceiveMidi(MidiLearnTarget& binding,
                                                          const MidiMessage& message,
                                                          const juce::String& /*sourceName*/)
{
    // Notes are left to subclasses; the base moves controls by controller messages alone.
    if (!message.isController())
        return;
    auto* control = learnedControl(binding.control);
    if (control == nullptr)
        return;

    auto& state = midiLearnState();
    // The lookup makes an empty entry for the first message of a movement, and later messages find
    // the filled one.
    auto& held = state.touching[binding.control];
    // Also true when an earlier control died during its hold and a new one now has the same
    // address; the new one is then reported as touched in its own right.
    if (held.control == nullptr)
    {
        // Held as a finger holds it, without a button's toggle on landing: the value below sets it.
        held.control = control;
        if (auto* processor = audioProcessorForControl(*control))
            processor->addTouchedControl(numberForControl(*control) & 0xFF,
                                         channelForControl(*control) & 0xFF);
    }
    // The hardware gives a position, not an engine value: a stepped knob reads it as a finger's turn, and
    // its value-changed action sends it.
    if (auto* valueControl = dynamic_cast<KUIControl*>(control))
        valueControl->setValue(float(message.getControllerValue()) / 127.0f);
    else
    {
        // Setting the value sends nothing by itself, so controlChanged has to follow it to queue
        // the message. A button goes off at 0 and on at 1 to 127.
        setValueForControl(message.getControllerValue(), *control);
        controlChanged(*control);
    }

    if (held.release == nullptr)
        held.release = std::make_unique<platform::ui::ToolkitTimer>(
            [this, identity = binding.control]
            {
                // The callback keeps the address and looks the entry up again, because the hold
                // may have ended or the control gone since the timer was made.
                auto& touching = midiLearnState().touching;
                const auto found = touching.find(identity);
                if (found == touching.end())
                    return;
                // A live control gets the full release, which also erases the entry. For a deleted
                // one there is nothing to release and the entry is just dropped.
                if (auto* releasing = found->second.control.getComponent())
                    midiLearnControlReleased(*releasing);
                else
                    touching.erase(found);
            });
    // Starting again puts the release off: with messages at 0 and 0.3 seconds the control is let
    // go at 0.8, so a continuous movement counts as one touch.
    held.release->start(midiLearnReleaseDelay, false);
}

// Ends the touch in the processor and then forgets the hold, so the next message begins a new one
// and reports the touch again. Erasing the entry also destroys its timer.
void MachineViewController::midiLearnControlReleased(Control& control)
{
    controlReleased(control);
    if (learnState != nullptr)
        learnState->touching.erase(identityOf(control));
}

// An entry whose control has been deleted does not count as held, even before its timer removes
// it.
bool MachineViewController::isHeldByMidiLearn(const Control& control) const
{
    if (learnState == nullptr)
        return false;
    const auto found = learnState->touching.find(identityOf(control));
    return found != learnState->touching.end() && found->second.control != nullptr;
}

void MachineViewController::didRemoveMidiLearnTarget(MidiLearnTarget& binding)
{
    // While learning, the hardware may be holding notes through the binding that just went.
    auto* hub = midiManager();
    // The binding does not tell which notes are sounding, so all-notes-off goes out on channels 1
    // to 15 instead of single note-offs. Outside learn mode nothing is silenced.
    if (auto* processor = audioProcessor(); processor != nullptr && hub != nullptr && hub->isMidiLearnOn())
        for (int channel = 1; channel <= lastSilencedChannel; ++channel)
            processor->postMessageToEngine(
                MidiMessage(juce::MidiMessage::controllerEvent(channel, allNotesOffController, 0),
                            platform::absoluteTime()));
    // The binding's control is only compared as an address, as it may already be deleted. A
    // binding to no control matches no overlay.
    if (learnState != nullptr)
        for (const auto& overlay : learnState->overlays)
            if (overlay->control() != nullptr && identityOf(*overlay->control()) == binding.control)
                overlay->setCheckmark(false);
}

//==================================================================================================
// Echo to the hardware

void MachineViewController::sendMidiToExternal(const juce::MidiMessageMetadata& message, Control& control)
{
    auto* hub = midiManager();
    // Only plain channel messages reach hardware; an extended controller stays between panel and engine.
    if (hub == nullptr || message.numBytes < 2 || message.numBytes > 3)
        return;
    // Drops the engine's channel, leaving the kind of message to compare with each binding.
    const int status = message.data[0] & 0xF0;
    // For a pitch wheel these are the low and high seven bits of one value: 0 and 64 give 0 + 64 x
    // 128 = 8192, the middle position.
    const int data1 = message.data[1] & 0x7F;
    const int data2 = message.numBytes > 2 ? message.data[2] & 0x7F : 0;
    for (const auto& binding : hub->midiLearnTargetsForControl(identityOf(control)))
    {
        // The hardware listens on the channel it was learned from, not on the engine's.
        const int channel = binding->channel >= 1 && binding->channel <= 16 ? binding->channel : 1;
        // A controller is rewritten to the number it was learned from and keeps its value: if the
        // engine's controller 20 is bound to hardware controller 74 on channel 3, a value of 100
        // leaves as controller 74 on channel 3 with 100.
        juce::MidiMessage out;
        if (status == controllerStatus && binding->isController())
            out = juce::MidiMessage::controllerEvent(channel, binding->controlNum, data2);
        else if ((status == noteOnStatus || status == noteOffStatus) && binding->isNoteOnOrOff())
            out = status == noteOnStatus
                      ? juce::MidiMessage::noteOn(channel, binding->controlNum, std::uint8_t(data2))
                      : juce::MidiMessage::noteOff(channel, binding->controlNum, std::uint8_t(data2));
        else if (status == pitchWheelStatus &&
                 (binding->controlType == MidiTarget::pitchWheelType || binding->isNoteOnOrOff()))
            out = juce::MidiMessage::pitchWheel(channel, data1 | (data2 << 7));
        else
            continue;
        // Stamped with the present time, not the engine's, and sent to the binding's own source,
        // so a control bound to two devices updates both.
        hub->dispatchMidiMessageToDestination(MidiMessage(out, platform::absoluteTime()),
                                              binding->sourceName);
    }
}

//==================================================================================================
// The learn dictionary

void MachineViewController::getMidiLearnDict(juce::var& dict) const
{
    auto* object = dict.getDynamicObject();
    auto* hub = midiManager();
    if (object == nullptr || hub == nullptr)
        return;
    // The cast is needed because asking for the delegate may create the learn state. The callback
    // turns each binding's address into the number that controlForMidiLearnNumber takes when the
    // session is loaded.
    const auto map =
        hub->makeMidiMap(&const_cast<MachineViewController*>(this)->midiLearnDelegate(),
                         [this](const MidiLearnTarget& binding)
                         {
                             // The cast undoes identityOf and reads nothing from the object. The
                             // null test below keeps a binding to no control from matching a list
                             // place whose control is gone, which is null too.
                             const auto* control = static_cast<const View*>(binding.control);
                             if (binding.control == nullptr)
                                 return -1;
                             // Only the panel's own learnable views are followed.
                             for (const auto* list : { &mMidiLearnControls, &mMidiLearnNoteControls })
                                 for (const auto& listed : *list)
                                     if (listed.getComponent() == control)
                                         return midiLearnNumberForControl(*control);
                             return -1;
                         });
    const auto stored = map.toVar();
    // Removes the old list first: with no bindings the map brings no "midiLearn" key, and an
    // earlier one in the dictionary would otherwise remain.
    object->removeProperty("midiLearn");
    for (const auto& property : stored.getDynamicObject()->getProperties())
        object->setProperty(property.name, property.value);
}

void MachineViewController::setMidiLearnDict(const juce::var& dict)
{
    auto* hub = midiManager();
    if (hub == nullptr)
        return;
    const auto map = MidiMap::fromVar(dict);
    // The ignored sources are replaced as a whole, while the bindings below are added to those the
    // hub already has.
    hub->setIgnoreSources(map.ignoreSources);
    auto& owner = midiLearnDelegate();
    for (const auto& entry : map.midiLearn)
    {
        // Numbers are looked up among the present controls, so the control map and the note list
        // must be complete before settings are applied.
        auto* control = controlForMidiLearnNumber(entry.localControlNum, entry.controlType);
        // With no control found, the binding is made with a null address, which learnedControl
        // answers with nullptr, so its messages move nothing.
        hub->addMidiLearnTarget(&owner, nullptr, entry.controlType, entry.externalControlNum, entry.channel,
                                control != nullptr ? identityOf(*control) : nullptr, entry.source,
                                takesEveryNote(control, entry.controlType));
    }
}

} // namespace orvane
