#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace orvane
{

/** A session's flat ".ov" archive: a zip of bare-named, deflated entries. Packing reads a plan that the
    main thread made from the panels and the session folder, so the worker that zips touches no panel and no
    session state; unpacking reads untrusted archives and writes only bare names into the folder it is
    given. */
class SessionArchive
{
public:
    static constexpr int compressionLevel = 9;
    static constexpr const char* fileExtension = "ov";
    /** Each machine panel counts as this many listed entries in the packing progress. */
    static constexpr int progressPerPanel = 5;

    /** One entry: its bare name in the archive and the file it comes from. */
    struct Entry
    {
        juce::String name;
        juce::File source;
    };

    /** One step of packing: at most one entry, then the progress count it brings (none: unchanged). */
    struct Step
    {
        std::optional<Entry> entry;
        std::optional<int> countAfter;
    };

    /** What the worker packs, made on the main thread. */
    struct Plan
    {
        std::vector<Step> steps;
        int denominator = 1;

        std::vector<Entry> entries() const;
    };

    /** The snapshot of a session the plan is made from. */
    struct Sources
    {
        juce::File sessionFolder;
        /** Each machine panel's reported files, in panel order. */
        std::vector<juce::StringArray> panelFiles;
        /** Where a panel's non-"plist" file is read from, under its last component. */
        juce::File documentsFolder;
        /** Where the export screen leaves its screenshot set. */
        juce::File screenshotFolder;
    };

    /** Lists the session folder and orders every entry: the folder's plain files, each panel's files, then
        the export screenshot set. Main thread. Fails when the folder cannot be listed. */
    [[nodiscard]] static juce::Result makePlan(const Sources& sources, Plan& plan);

    /** Zips the plan into the archive, replacing it only once the new one is complete, and sets progress
        to count / denominator after each counted step. Any thread; stops with a failure when cancel is
        set. */
    [[nodiscard]] static juce::Result write(const Plan& plan, const juce::File& archive,
                                            std::atomic<float>& progress,
                                            const std::atomic<bool>* cancel = nullptr);

    /** How much an archive may unpack to: archives come from the network. */
    struct Limits
    {
        juce::int64 maxEntryBytes = juce::int64(1) << 30;
        juce::int64 maxTotalBytes = juce::int64(4) << 30;
        int maxEntries = 4096;

        /** The largest archive file that can unpack within these limits: every byte stored, deflate's
            worst growth, and the headers of the most entries with their longest names. A download over it
            is refused as it comes. */
        juce::int64 maxArchiveBytes() const
        {
            constexpr juce::int64 headerBytesPerEntry = 1024;
            return maxTotalBytes + maxTotalBytes / 256 + headerBytesPerEntry * maxEntries +
                   (juce::int64(1) << 16);
        }
    };

    /** A name unpacking writes: one plain file name, never a path, ".", "..", a drive, an empty name or one
        holding a line break or another control character. (Entry names that are no UTF-8 are left out before
        they get here.) */
    static bool isBareName(const juce::String& name);
    /** A name beginning with ".": the stores' working files, which no archive carries either way. */
    static bool isHiddenName(const juce::String& name);

    /** Writes every entry with a bare name that is not hidden into the folder, in order (a repeated name: the
       later wins); other names are left out and listed in skipped. Every entry's declared size is checked
       against the limits, and summed, before anything is written; then each is checked against its stored
       length and CRC as it streams in, and the whole set is made safe on the disk with one sync. The folder
       is one made for the archive (a staging folder): entries replace files of their names there. Progress
       goes from 0 to 1 of the declared bytes; a set cancel stops it. An archive without any usable entry is
        refused. On failure the files it wrote are removed and the result says why. Any thread. */
    [[nodiscard]] static juce::Result unpack(const juce::File& archive, const juce::File& folder,
                                             const Limits& limits, juce::StringArray* skipped = nullptr,
                                             std::atomic<float>* progress = nullptr,
                                             const std::atomic<bool>* cancel = nullptr);
    [[nodiscard]] static juce::Result unpack(const juce::File& archive, const juce::File& folder)
    {
        return unpack(archive, folder, Limits{});
    }
    /** The names an unpack left out, as a player reads them: quoted, long ones shortened, at most a few. */
    static juce::String describeLeftOut(const juce::StringArray& names);

    /** Reads every entry name of an archive in order (for tests and tools); bytes that are no UTF-8 come as
        replacement characters. */
    [[nodiscard]] static juce::Result listEntries(const juce::File& archive, juce::StringArray& names);

    SessionArchive() = delete;
};

/** The user names kept in a session's "collaborators.plist". */
class Collaborators
{
public:
    static constexpr const char* fileName = "collaborators.plist";
    static constexpr const char* key = "collaborators";

    /** The names without repeats, first seen first. */
    static juce::StringArray withoutRepeats(const juce::StringArray& names);
    /** The stored names, or none when there is no readable file. */
    static juce::StringArray read(const juce::File& sessionFolder);
    /** Replaces the file with the names, without repeats. */
    [[nodiscard]] static juce::Result write(const juce::StringArray& names, const juce::File& sessionFolder);
    /** The stored names and the sharing user, comma-separated, each once: the upload's header. */
    static juce::String headerForUpload(const juce::File& sessionFolder, const juce::String& user);
    /** The names of a download's header, its encoded words decoded. */
    static juce::StringArray fromHeader(const juce::String& header);

    Collaborators() = delete;
};

/** Application versions as dot-separated whole numbers: "1.10" is after "1.9". */
class VersionNumber
{
public:
    /** Negative, zero or positive as a is before, equal to or after b; a missing or unreadable component
        counts as 0. */
    static int compare(const juce::String& a, const juce::String& b);
    /** A session stored by version `stored` opens in version `mine` when it is not newer; no header is 0. */
    static bool canOpen(const juce::String& stored, const juce::String& mine)
    {
        return compare(stored, mine) <= 0;
    }

    VersionNumber() = delete;
};

} // namespace orvane
