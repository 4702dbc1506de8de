#pragma once

#include <juce_core/juce_core.h>

namespace orvane
{

/** Names that become folder and file names: the copy numbering ("Song Copy", "Song Copy 2"), uniqueness
    ignoring case, and the check that a name can be a file name at all. */
class FileNaming
{
public:
    /** The longest name, in bytes, a file or folder may take on this system. */
    static constexpr int maxNameBytes = 255;

    /** The user's documents folder and the application's data folder. */
    static juce::File docsPath();
    static juce::File appSupportPath();

    /** False when any existing name equals the name ignoring case. */
    static bool isUniqueName(const juce::String& name, const juce::StringArray& existingNames);

    /** The next copy name for a name among existing names ("Song" -> "Song Copy", "Song Copy 3" ->
        "Song Copy 4" when that is the highest); does not test uniqueness first. */
    static juce::String getUniqueName(const juce::String& name, const juce::StringArray& existingNames);

    /** The name itself when no entry of the folder, without its extension, equals it ignoring case; else
        the copy name over those entries. */
    static juce::String getUniqueFilename(const juce::String& name, const juce::File& folder);

    /** The path from its first "Documents" component on, or an empty text when it has none. */
    static juce::String stringAbsoluteToRelativeDocumentsPath(const juce::String& path);

    /** Whether a name can stand as one file or folder name with the suffix after it (an extension, say):
        not empty or blank, not "." or "..", no separator, and short enough. The failure says why, in words
        a user can act on. */
    [[nodiscard]] static juce::Result checkName(const juce::String& name, const juce::String& suffix = {});

    /** The entry of a folder with exactly this name. Unlike juce::File::getChildFile, a name beginning with
        "~" stays a name (never a home folder) and nothing in it is interpreted: check the name first. */
    static juce::File childFile(const juce::File& folder, const juce::String& name);

    FileNaming() = delete;
};

} // namespace orvane
