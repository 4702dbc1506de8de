#pragma once

#include "host/DefaultControllerMap.h"

#include "engine/MidiMessage.h"
#include "engine/io/CycleMidiRoute.h"
#include "host/MachineViewController.h"
#include "host/MidiLearnTargetDelegate.h"
#include "host/MidiMap.h"

namespace platform::ui
{
class Button;
class ImageView;
class Label;
} // namespace platform::ui

namespace orvane
{

class MidiLearnTarget;

/** What the stand-alone root controller needs of the synthesizer's panel beyond a machine panel's own: the
    notes and wheels of external keyboards, the MIDI light, learn mode and the stored map. Main thread. */
class SynthesizerPanel : public MachineViewController, public DefaultControllerMap::Panel
{
public:
    using MachineViewController::MachineViewController;

    /** A note, the pitch wheel or the modulation wheel of an external source. */
    virtual void noteMidiReceived(const MidiMessage& message) = 0;

    /** What noteMidiReceived does, as values the audio thread can play by (no machine: nothing plays). */
    virtual CycleMidiRoute::Panel cycleMidiPanel() const { return {}; }

    /** Which external messages the root controller hands to noteMidiReceived itself. Learned note bindings
        pass on only the others, so a note never arrives twice; without a filter (a root that leaves external
        notes to the bindings) they pass on all they take. */
    using NoteFilter = bool (*)(const MidiMessage& message);
    void setNotesFromRoot(NoteFilter filter) { notesFromRoot = filter; }
    bool rootPassesNote(const MidiMessage& message) const
    {
        return notesFromRoot != nullptr && notesFromRoot(message);
    }
    virtual void flashMidiLED() = 0;

    virtual void beginMidiLearn() = 0;
    virtual void endMidiLearn() = 0;
    /** Restores the ignored sources and the learned bindings; `stored` is null when nothing is stored. */
    virtual void setMidiLearnDict(const MidiMap* stored) = 0;
    /** The panel's own number for a learned control, as the stored map keeps it. */
    virtual int localControlNumOf(const MidiLearnTarget& binding) const = 0;

    /** Selects the last factory preset chosen (or the first-run one). */
    virtual void doInitialize() = 0;

    /** The inter-app transport's views, which the root controller wires and enables while a host is
        connected; a panel without them answers null. */
    virtual platform::ui::Button* interAppRecord() const { return nullptr; }
    virtual platform::ui::Button* interAppPlay() const { return nullptr; }
    virtual platform::ui::Label* interAppTimeLabel() const { return nullptr; }
    virtual platform::ui::Button* interAppHost() const { return nullptr; }
    virtual platform::ui::Button* interAppInfo() const { return nullptr; }
    virtual platform::ui::ImageView* interAppHostImage() const { return nullptr; }

    /** The button that opens the transport's session settings (tempo, shuffle, the sync link), hidden until
        the root controller wires and shows it; a panel without one answers null. */
    virtual platform::ui::Button* sessionSettingsButton() const { return nullptr; }

    /** One line saying what plays the sound (the audio device and its rate, or that nothing does), for a
        panel that shows it. */
    virtual void setAudioDeviceText(const juce::String& /*text*/) {}
    /** The program alone offers the host from the panel; inside the host it would offer itself. */
    virtual void setOffersUseInOrvane(bool /*offers*/) {}

    /** The label that names the preset playing; null in a panel without one. */
    virtual platform::ui::Label* presetLabel() const { return nullptr; }

private:
    NoteFilter notesFromRoot = nullptr;
};

} // namespace orvane
