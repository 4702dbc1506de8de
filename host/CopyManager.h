#pragma once

#include "engine/MidiMessageSequence.h"
#include "host/ObserverList.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <typeindex>

namespace orvane
{

/** An observer of the clipboard. Main thread. */
class CopyManagerDelegate
{
public:
    virtual ~CopyManagerDelegate() = default;
    virtual void clipBoardChanged() = 0;
};

/** The application's clipboard: one MIDI clip (notes, the loop length they were copied from and the loop's
    initial control values) and one settings dictionary, both tagged with the machine panel class of the
    last copy. Only panels of exactly that class may paste; nothing can be pasted before the first copy.

    Times are in ticks. Main thread only. */
class CopyManager
{
public:
    using DelegateAttachment = ObserverList<CopyManagerDelegate>::Attachment;

    /** An empty clipboard of its own; the application uses the shared one. */
    CopyManager() = default;
    CopyManager(const CopyManager&) = delete;
    CopyManager& operator=(const CopyManager&) = delete;

    /** The process's clipboard, made on first use. */
    static CopyManager& sharedCopyManager();

    DelegateAttachment addDelegate(CopyManagerDelegate& delegate) { return delegates.add(delegate); }
    void removeDelegate(CopyManagerDelegate& delegate) { delegates.remove(delegate); }

    /** Whether the last copy was made for exactly this class (a subclass does not count). */
    bool hasClipBoardForClass(std::type_index panelClass) const { return clipBoardClass == panelClass; }
    template <typename Panel> bool hasClipBoardFor() const { return hasClipBoardForClass(typeid(Panel)); }

    /** Keeps the dictionary itself, not a copy, and tags the clipboard with the class. */
    void copyDict(juce::DynamicObject::Ptr dictionary, std::type_index panelClass);
    /** For the clipboard's class: the dictionary's properties become the copied ones. False, and nothing
        changes, for any other class. */
    [[nodiscard]] bool pasteDict(juce::DynamicObject& into, std::type_index panelClass) const;

    /** Keeps copies of the notes, with each note-off linked to its note-on, the length and the initial
       control values (none when not given), and tags the clipboard with the class. */
    void copyMidi(const MidiMessageSequence& notes, double length,
                  const MidiMessageSequence* initialControlValues, std::type_index panelClass);

    /** For the clipboard's class: with replace the target becomes the clip; otherwise the clip's events,
        shifted by addTime, are merged into it where they land in [0, length). Notes are linked and the
        initial control values (when given) become the clip's. False, and nothing changes, for another class.
     */
    [[nodiscard]] bool pasteMidi(MidiMessageSequence& target, bool replace, double length,
                                 MidiMessageSequence* initialControlValues, std::type_index panelClass,
                                 double addTime = 0.0) const;

    /** As pasteMidi, but the clip is laid end to end from 0 through a loop of the length, the last copy cut
        at the loop's end; replace empties the target first. A clip of no length is laid once. */
    [[nodiscard]] bool pasteToFillLoopMidi(MidiMessageSequence& target, bool replace, double length,
                                           MidiMessageSequence* initialControlValues,
                                           std::type_index panelClass) const;

    const MidiMessageSequence& midiClipBoard() const { return clip; }
    const MidiMessageSequence& initialControlValuesClipBoard() const { return clipInitialValues; }
    double midiSequenceLength() const { return clipLength; }
    juce::DynamicObject::Ptr dictionaryClipBoard() const { return dictionary; }

private:
    void finishPaste(MidiMessageSequence& target, MidiMessageSequence* initialControlValues) const;
    void tellClipBoardChanged();

    MidiMessageSequence clipInitialValues;
    MidiMessageSequence clip;
    juce::DynamicObject::Ptr dictionary;
    double clipLength = 0.0;
    std::optional<std::type_index> clipBoardClass;
    ObserverList<CopyManagerDelegate> delegates;
};

} // namespace orvane
