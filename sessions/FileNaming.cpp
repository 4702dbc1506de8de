/*
 * Builds file and folder names that are free to use and checks names a user typed. A name is split
 * at single blanks, its trailing copy number and copy word are taken off, and the highest number
 * found among the existing names decides the next one. The folder lookup feeds its entries through
 * the same numbering, and only when the plain name is taken. Nothing is reserved on disk, so a
 * name found free can be taken before it is used.
 */
#include "sessions/FileNaming.h"

#include "platform/FileOps.h"
#include "platform/StoragePaths.h"

namespace orvane
{

namespace
{

// Other spellings count as ordinary words: "song copy" keeps its last word and becomes "song copy
// Copy".
bool isCopyWord(const juce::String& word)
{
    return word == "Copy" || word == "COPY";
}

/** Words at single blanks, empty words kept, as a name was split when it was numbered. */
juce::StringArray wordsOf(const juce::String& name)
{
    juce::StringArray words;
    int start = 0;
    for (;;)
    {
        const int blank = name.indexOfChar(start, ' ');
        if (blank < 0)
        {
            words.add(name.substring(start));
            return words;
        }
        words.add(name.substring(start, blank));
        start = blank + 1;
    }
}

} // namespace

juce::File FileNaming::docsPath()
{
    return juce::File(platform::StoragePaths::documentsFolder());
}

juce::File FileNaming::appSupportPath()
{
    return juce::File(platform::StoragePaths::dataFolder());
}

bool FileNaming::isUniqueName(const juce::String& name, const juce::StringArray& existingNames)
{
    for (const auto& existing : existingNames)
        if (existing.equalsIgnoreCase(name))
            return false;
    return true;
}

juce::String FileNaming::getUniqueName(const juce::String& name, const juce::StringArray& existingNames)
{
    auto words = wordsOf(name);
    if (words[words.size() - 1].getIntValue() != 0)
        words.remove(words.size() - 1);

    // A number goes only together with a copy word before it: "Song Copy 3" gives "Song", while
    // "Song 3" stays whole and becomes "Song 3 Copy".
    juce::String base = name;
    if (!words.isEmpty() && isCopyWord(words[words.size() - 1]))
    {
        const auto copyWord = words[words.size() - 1];
        words.remove(words.size() - 1);
        base = words.isEmpty() ? copyWord : words.joinIntoString(" ");
    }

    // -1 means no copy was found. "Song Copy" has number 0 and raises the counter to 1, giving
    // "Song Copy 1"; a "Song Copy 3" raises it to 4, whatever the order of the names.
    int counter = -1;
    for (const auto& existing : existingNames)
    {
        if (!existing.startsWith(base))
            continue;
        auto existingWords = wordsOf(existing);
        int number = existingWords[existingWords.size() - 1].getIntValue();
        if (number != 0)
            existingWords.remove(existingWords.size() - 1);
        if (!existingWords.isEmpty() && isCopyWord(existingWords[existingWords.size() - 1]) &&
            number >= counter)
            counter = number + 1;
    }

    base = base.trim();
    return counter < 1 ? base + " Copy" : base + " Copy " + juce::String(counter);
}

juce::String FileNaming::getUniqueFilename(const juce::String& name, const juce::File& folder)
{
    // Folders and files of other types count too: "Song.txt" makes "Song" taken.
    juce::StringArray names;
    for (const auto& entry :
         juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFilesAndDirectories))
        names.add(entry.getFile().getFileNameWithoutExtension());
    return isUniqueName(name, names) ? name : getUniqueName(name, names);
}

juce::String FileNaming::stringAbsoluteToRelativeDocumentsPath(const juce::String& path)
{
    auto components = juce::StringArray::fromTokens(path, "/", "");
    components.removeEmptyStrings();
    const int documents = components.indexOf("Documents");
    if (documents < 0)
        return {};
    // "Documents" itself stays in front: "/home/Documents/Songs/a.wav" gives
    // "Documents/Songs/a.wav".
    components.removeRange(0, documents);
    return components.joinIntoString("/");
}

juce::Result FileNaming::checkName(const juce::String& name, const juce::String& suffix)
{
    if (name.trim().isEmpty())
        return juce::Result::fail("The name is empty.");
    if (name == "." || name == "..")
        return juce::Result::fail("\"" + name + "\" cannot be used as a name.");
    if (name.containsChar('/'))
        return juce::Result::fail("A name cannot contain \"/\".");
    // The limit is in bytes, not characters: with ".wav" 251 remain, and an accented letter can
    // use two.
    if (static_cast<int>((name + suffix).getNumBytesAsUTF8()) > maxNameBytes)
        return juce::Result::fail("The name is too long.");
    return juce::Result::ok();
}

juce::File FileNaming::childFile(const juce::File& folder, const juce::String& name)
{
    return platform::FileOps::child(folder, name);
}

} // namespace orvane
