/*
 * Keeps one shared clipboard for dictionaries and MIDI clips, tagged with the panel class that
 * copied last. A paste whose class is not accepted returns false and leaves its target untouched.
 * Each copy tells the delegates only after the new content and class are in place.
 */
#include "host/CopyManager.h"

namespace orvane
{

CopyManager& CopyManager::sharedCopyManager()
{
    // Function-local statics are made once, under the compiler's lock.
    static CopyManager shared;
    return shared;
}

void CopyManager::copyDict(juce::DynamicObject::Ptr newDictionary, std::type_index panelClass)
{
    // The object itself is kept, not a duplicate, so changes made to it elsewhere would show in a
    // later paste.
    dictionary = std::move(newDictionary);
    clipBoardClass = panelClass;
    tellClipBoardChanged();
}

bool CopyManager::pasteDict(juce::DynamicObject& into, std::type_index panelClass) const
{
    if (!hasClipBoardForClass(panelClass))
        return false;

    // Cleared first, so properties the clipboard lacks do not survive the paste.
    into.clear();
    if (dictionary != nullptr)
        for (const auto& property : dictionary->getProperties())
            into.setProperty(property.name, property.value);
    return true;
}

void CopyManager::copyMidi(const MidiMessageSequence& notes, double length,
                           const MidiMessageSequence* initialControlValues, std::type_index panelClass)
{
    clip = notes;
    clip.updateMatchedPairs();
    clipLength = length;
    // A clip copied without control values carries none, rather than those of an older clip.
    clipInitialValues = initialControlValues != nullptr ? *initialControlValues : MidiMessageSequence();
    clipBoardClass = panelClass;
    tellClipBoardChanged();
}

bool CopyManager::pasteMidi(MidiMessageSequence& target, bool replace, double length,
                            MidiMessageSequence* initialControlValues, std::type_index panelClass,
                            double addTime) const
{
    if (!hasClipBoardForClass(panelClass))
        return false;

    // Replacing takes the whole clip and ignores length and addTime; only merging shifts and cuts
    // it.
    if (replace)
        target = clip;
    else
        target.addSequence(clip, addTime, 0.0, length);

    finishPaste(target, initialControlValues);
    return true;
}

bool CopyManager::pasteToFillLoopMidi(MidiMessageSequence& target, bool replace, double length,
                                      MidiMessageSequence* initialControlValues,
                                      std::type_index panelClass) const
{
    if (!hasClipBoardForClass(panelClass))
        return false;

    if (replace)
        target.clear();

    if (clipLength > 0.0)
    {
        // A clip of length 4 in a loop of 10 is added at 0, 4 and 8, the last copy cut at 10. A
        // zero clipLength would never advance t, hence the test above.
        for (double t = 0.0; t < length; t += clipLength)
            target.addSequence(clip, t, t, length);
    }
    else if (length > 0.0)
    {
        // Nothing to repeat by: one copy, cut at the loop's end.
        target.addSequence(clip, 0.0, 0.0, length);
    }

    finishPaste(target, initialControlValues);
    return true;
}

void CopyManager::finishPaste(MidiMessageSequence& target, MidiMessageSequence* initialControlValues) const
{
    target.updateMatchedPairs();
    // The clip's starting values overwrite the caller's even after a merge; passing null keeps
    // them.
    if (initialControlValues != nullptr)
        *initialControlValues = clipInitialValues;
}

void CopyManager::tellClipBoardChanged()
{
    delegates.call([](CopyManagerDelegate& delegate) { delegate.clipBoardChanged(); });
}

} // namespace orvane
