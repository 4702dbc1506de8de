/*
 * Packs a session folder, its panel files and its screenshots into a zip, unpacks such a zip, and
 * handles the collaborator list and version comparison. makePlan settles the entries and the
 * progress counts, and write carries that plan out into a hidden part file that is moved into
 * place once complete. unpack makes two passes: the first checks the headers against the limits
 * and picks the usable names, the second extracts and verifies length and checksum. Progress and
 * cancel are atomics, so another thread can watch or stop a run, and a cancel comes back as the
 * failure "cancelled".
 */
#include "sessions/SessionArchive.h"

#include "sessions/CloudStore.h"

#include "platform/FileOps.h"
#include "platform/PropertyList.h"
#include "platform/RegularFile.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <memory>
#include <set>
#include <string>

namespace orvane
{

namespace
{

constexpr size_t chunkBytes = 64 * 1024;
constexpr int maxNameBytes = 255;

const char* const screenshotSet[] = { "screenshot_small.png", "screenshot_small@2x.png", "screenshot.png",
                                      "screenshot@2x.png" };

struct ZipCloser
{
    // The result of zipClose is lost here, so write() releases the handle and closes it itself,
    // where a failure can be answered.
    void operator()(void* zip) const { zipClose(zip, nullptr); }
};
struct UnzipCloser
{
    void operator()(void* unzip) const { unzClose(unzip); }
};

zip_fileinfo infoDatedBy(const juce::File& source)
{
    const auto created = source.getCreationTime();
    zip_fileinfo info{};
    info.tmz_date.tm_sec = static_cast<uInt>(created.getSeconds());
    info.tmz_date.tm_min = static_cast<uInt>(created.getMinutes());
    info.tmz_date.tm_hour = static_cast<uInt>(created.getHours());
    info.tmz_date.tm_mday = static_cast<uInt>(created.getDayOfMonth());
    // Both sides count months from 0, so January is 0 and needs no shift; the year is passed in
    // full.
    info.tmz_date.tm_mon = static_cast<uInt>(created.getMonth());
    info.tmz_date.tm_year = static_cast<uInt>(created.getYear());
    return info;
}

[[nodiscard]] juce::Result addEntry(zipFile zip, const SessionArchive::Entry& entry,
                                    const std::atomic<bool>* cancel)
{
    // The source is opened before the entry is begun, so an unreadable file adds no entry to the
    // archive.
    juce::FileInputStream in(entry.source);
    if (!in.openedOk())
        return juce::Result::fail("cannot read " + entry.source.getFullPathName());
    const auto info = infoDatedBy(entry.source);
    // The plain zip format keeps sizes in 32 bits. minizip has to know before the data is written
    // whether the entry needs the 64-bit form, so the file's length decides it here.
    const int zip64 = in.getTotalLength() >= 0xffffffffLL ? 1 : 0;
    if (zipOpenNewFileInZip64(zip, entry.name.toRawUTF8(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              SessionArchive::compressionLevel, zip64) != ZIP_OK)
        return juce::Result::fail("cannot add " + entry.name + " to the archive");
    std::vector<char> buffer(chunkBytes);
    juce::Result result = juce::Result::ok();
    for (;;)
    {
        // Checked once per chunk, so a cancel waits for at most 64 KB of reading and compressing.
        if (cancel != nullptr && cancel->load())
        {
            result = juce::Result::fail("cancelled");
            break;
        }
        const int got = in.read(buffer.data(), static_cast<int>(buffer.size()));
        if (got < 0)
        {
            result = juce::Result::fail("cannot read " + entry.source.getFullPathName());
            break;
        }
        if (got == 0)
            break;
        if (zipWriteInFileInZip(zip, buffer.data(), static_cast<unsigned>(got)) != ZIP_OK)
        {
            result = juce::Result::fail("cannot write the archive");
            break;
        }
    }
    // The entry is closed after a failure too. The first error is kept, since a failed close after
    // it would say less about the cause.
    if (zipCloseFileInZip(zip) != ZIP_OK && result.wasOk())
        result = juce::Result::fail("cannot write the archive");
    return result;
}

/** The current entry's header and its whole name, read into a buffer sized from the header: minizip leaves
    a name that fills its buffer without a terminating zero. */
bool readCurrentEntry(unzFile unzip, unz_file_info64& info, std::string& name)
{
    // The first call passes no buffers and yields just the header with the name's length; the
    // second fetches the name. An empty name needs no second call.
    if (unzGetCurrentFileInfo64(unzip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    name.assign(info.size_filename, '\0');
    return name.empty() || unzGetCurrentFileInfo64(unzip, &info, name.data(), static_cast<uLong>(name.size()),
                                                   nullptr, 0, nullptr, 0) == UNZ_OK;
}

/** An entry's name as a text. Bytes that are no UTF-8 are no name a file can take here: they are shown as
    replacement characters, and `valid` says the name is unusable. */
juce::String entryName(const std::string& raw, bool& valid)
{
    valid = juce::CharPointer_UTF8::isValidString(raw.data(), static_cast<int>(raw.size()));
    if (valid)
        return juce::String::fromUTF8(raw.data(), static_cast<int>(raw.size()));
    juce::String shown;
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw.data());
    std::size_t at = 0;
    while (at < raw.size())
    {
        // Each character that is UTF-8 is kept; each byte that is not is replaced.
        std::size_t length = 1;
        // The lead byte tells the length: 0xc3 begins two bytes, 0xe2 three and 0xf0 four. A stray
        // continuation byte, 0x80 to 0xbf, keeps length 1 and is refused by the last condition
        // below. For the bytes 'a', 0xff, 'b', the middle one asks for four bytes where two are
        // left, so it becomes one mark and 'b' is kept.
        if (bytes[at] >= 0xc0)
            length = bytes[at] >= 0xf0 ? 4 : bytes[at] >= 0xe0 ? 3 : 2;
        if (at + length <= raw.size() &&
            juce::CharPointer_UTF8::isValidString(raw.data() + at, static_cast<int>(length)) &&
            (bytes[at] < 0x80 || length > 1))
        {
            shown += juce::String::fromUTF8(raw.data() + at, static_cast<int>(length));
            at += length;
        }
        else
        {
            shown += juce::String::charToString(static_cast<juce::juce_wchar>(0xfffd));
            ++at;
        }
    }
    return shown;
}

} // namespace

std::vector<SessionArchive::Entry> SessionArchive::Plan::entries() const
{
    // Steps that merely move the progress count carry no entry and are passed over.
    std::vector<Entry> list;
    for (const auto& step : steps)
        if (step.entry)
            list.push_back(*step.entry);
    return list;
}

juce::Result SessionArchive::makePlan(const Sources& sources, Plan& plan)
{
    std::vector<platform::FileOps::Entry> listed;
    if (auto listing = platform::FileOps::listFolder(sources.sessionFolder, listed); listing.failed())
        return listing;

    Plan made;
    // The count reaches this value after the last listed file and panel: 7 listed files and 2
    // panels give 7 + 2 * progressPerPanel. The minimum of 1 keeps write() from dividing by zero
    // when there are neither.
    made.denominator = juce::jmax(1, static_cast<int>(listed.size()) +
                                         progressPerPanel * static_cast<int>(sources.panelFiles.size()));
    int count = 0;
    for (const auto& [name, status] : listed)
    {
        // Folders and hidden files become steps without an entry. They still raise the count,
        // because the denominator was taken from the whole listing.
        Step step;
        // Hidden entries are the stores' working files (a save's note and staged files, temporaries).
        if (std::filesystem::is_regular_file(status) && !isHiddenName(name))
            step.entry = Entry{ name, platform::FileOps::child(sources.sessionFolder, name) };
        step.countAfter = ++count;
        made.steps.push_back(step);
    }
    for (const auto& files : sources.panelFiles)
    {
        for (const auto& path : files)
        {
            // A plist is read from the path the panel reported; for another file just the last
            // path component is used, looked up in the documents folder. So "/a/b/loop.wav" is
            // packed from "loop.wav" there.
            const juce::File reported(path);
            const auto last = reported.getFileName();
            const auto source = reported.hasFileExtension("plist")
                                    ? reported
                                    : platform::FileOps::child(sources.documentsFolder, last);
            if (isBareName(last) && !isHiddenName(last) && platform::RegularFile::exists(source))
                made.steps.push_back({ Entry{ last, source }, std::nullopt });
        }
        // The count rises by the same amount for a panel whose files are missing or left out,
        // which keeps the sum equal to the denominator.
        count += progressPerPanel;
        made.steps.push_back({ std::nullopt, count });
    }
    // Screenshots carry no count, so progress already stands at its last value while they are
    // packed. Missing ones are left out without an error.
    for (const char* name : screenshotSet)
    {
        const auto source = platform::FileOps::child(sources.screenshotFolder, name);
        if (platform::RegularFile::exists(source))
            made.steps.push_back({ Entry{ name, source }, std::nullopt });
    }
    // The caller's plan is replaced only on success; a failed listing leaves it as it was.
    plan = std::move(made);
    return juce::Result::ok();
}

juce::Result SessionArchive::write(const Plan& plan, const juce::File& archive, std::atomic<float>& progress,
                                   const std::atomic<bool>* cancel)
{
    progress.store(0.0f);
    // For "Song.zip" this is ".Song.zip.part" in the same folder. An archive already standing
    // under the final name is not touched until the new one is complete, and the leading dot makes
    // makePlan pass the part file over.
    const auto temporary = archive.getSiblingFile("." + archive.getFileName() + ".part");
    // A leftover that stays makes the write below fail, which is answered.
    (void)temporary.deleteFile();
    juce::Result result = juce::Result::ok();
    {
        std::unique_ptr<void, ZipCloser> zip(
            zipOpen64(temporary.getFullPathName().toRawUTF8(), APPEND_STATUS_CREATE));
        if (zip == nullptr)
            return juce::Result::fail("cannot create " + temporary.getFullPathName());
        for (const auto& step : plan.steps)
        {
            if (step.entry)
                result = addEntry(zip.get(), *step.entry, cancel);
            if (result.failed())
                break;
            // Progress moves after the step's entry is finished, so a failed entry does not count.
            if (step.countAfter)
                progress.store(static_cast<float>(*step.countAfter) / static_cast<float>(plan.denominator));
        }
        // Closing writes the zip's central directory, without which the file cannot be read as an
        // archive, so its result decides success too. It also runs after a failed step, since the
        // file must be closed before it is deleted below. release() keeps the deleter from closing
        // it a second time.
        if (zipClose(zip.release(), nullptr) != ZIP_OK && result.wasOk())
            result = juce::Result::fail("cannot complete " + temporary.getFullPathName());
    }
    if (result.wasOk())
        result = platform::FileOps::move(temporary, archive);
    // Best effort: the failure is answered; a leftover part is replaced next time.
    if (result.failed())
        (void)temporary.deleteFile();
    return result;
}

bool SessionArchive::isHiddenName(const juce::String& name)
{
    return name.startsWithChar('.');
}

bool SessionArchive::isBareName(const juce::String& name)
{
    // The limit counts UTF-8 bytes, not characters: 128 letters of two bytes each make 256 and are
    // refused.
    if (name.isEmpty() || name == "." || name == ".." || name.getNumBytesAsUTF8() > maxNameBytes)
        return false;
    // Both separators are refused on every platform, as an archive may come from a system that
    // uses the other one.
    if (name.containsAnyOf("/\\") || name.containsChar(0))
        return false;
    // A line break or another control character makes a name no list or line of text can show whole.
    for (auto p = name.getCharPointer(); !p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return false;
    // "C:song" is refused as a drive path, while "1:song" passes because a digit names no drive.
    const bool drive = name.length() >= 2 && name[1] == ':' && juce::CharacterFunctions::isLetter(name[0]);
    return !drive;
}

juce::Result SessionArchive::unpack(const juce::File& archive, const juce::File& folder, const Limits& limits,
                                    juce::StringArray* skipped, std::atomic<float>* progress,
                                    const std::atomic<bool>* cancel)
{
    if (progress != nullptr)
        progress->store(0.0f);
    std::unique_ptr<void, UnzipCloser> unzip(unzOpen64(archive.getFullPathName().toRawUTF8()));
    if (unzip == nullptr)
        return juce::Result::fail(archive.getFileName() + " is no readable archive");
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(unzip.get(), &global) != UNZ_OK)
        return juce::Result::fail(archive.getFileName() + " is no readable archive");
    // This is the count the archive claims for itself. The loop below counts the entries it really
    // meets against the same limit.
    if (global.number_entry > static_cast<ZPOS64_T>(limits.maxEntries))
        return juce::Result::fail(archive.getFileName() + " holds too many files");

    // Every entry's header first: what is written and how much, all checked before the first byte lands.
    struct Planned
    {
        juce::String name;
        // Remembered in the first pass so that the second can go straight back to the entry.
        unz64_file_pos position{};
        juce::int64 declared = 0;
        uLong crc = 0;
    };
    std::vector<Planned> planned;
    juce::StringArray leftOut;
    juce::int64 total = 0;
    int entries = 0;
    for (int status = unzGoToFirstFile(unzip.get()); status != UNZ_END_OF_LIST_OF_FILE;
         status = unzGoToNextFile(unzip.get()))
    {
        if (status != UNZ_OK)
            return juce::Result::fail(archive.getFileName() + " is damaged");
        if (++entries > limits.maxEntries)
            return juce::Result::fail(archive.getFileName() + " holds too many files");

        unz_file_info64 info{};
        std::string rawName;
        if (!readCurrentEntry(unzip.get(), info, rawName))
            return juce::Result::fail(archive.getFileName() + " is damaged");
        // The length comes from the archive's header, checked before a string is made of the bytes.
        const bool nameFits = rawName.size() <= maxNameBytes && rawName.find('\0') == std::string::npos;
        bool isText = false;
        const auto name = entryName(rawName, isText);
        // A hidden entry would plant a store's working file (a save's note) in the session.
        if (!nameFits || !isText || !isBareName(name) || isHiddenName(name))
        {
            // An unusable name does not fail the unpack: the entry is noted and passed over, and
            // its size counts toward no limit.
            leftOut.add(name);
            continue;
        }
        Planned entry;
        entry.name = name;
        entry.declared = static_cast<juce::int64>(info.uncompressed_size);
        entry.crc = info.crc;
        // The header's size is unsigned. A value too large for int64 turns negative in the cast
        // above, which the first test catches.
        if (entry.declared < 0 || entry.declared > limits.maxEntryBytes)
            return juce::Result::fail(name + " is larger than an archive may unpack to");
        // Checked after each addition, so the sum cannot grow past the total limit by more than
        // one entry.
        total += entry.declared;
        if (total > limits.maxTotalBytes)
            return juce::Result::fail(archive.getFileName() + " would unpack to more than " +
                                      juce::File::descriptionOfSizeInBytes(limits.maxTotalBytes));
        if (unzGetFilePos64(unzip.get(), &entry.position) != UNZ_OK)
            return juce::Result::fail(archive.getFileName() + " is damaged");
        planned.push_back(entry);
    }
    // Handed over before the next check, so the caller can name the files left out even when
    // nothing usable remains.
    if (skipped != nullptr)
        skipped->addArray(leftOut);
    if (planned.empty())
        return juce::Result::fail(archive.getFileName() + " holds no file a session can use");

    // A set, since two entries may share a name and the file is to be deleted once.
    std::set<juce::String> written;
    // Removes the files this run has written, including the one in progress; other files in the
    // folder stay. The callers below close the output file before they come here.
    auto failWith = [&](const juce::String& why)
    {
        // Best effort: the failure is answered; what stays is a session's leftover, not a session.
        for (const auto& name : written)
            (void)platform::FileOps::deleteFile(platform::FileOps::child(folder, name));
        return juce::Result::fail(why);
    };

    juce::int64 done = 0;
    std::vector<char> buffer(chunkBytes);
    for (auto& entry : planned)
    {
        const auto& name = entry.name;
        if (unzGoToFilePos64(unzip.get(), &entry.position) != UNZ_OK ||
            unzOpenCurrentFile(unzip.get()) != UNZ_OK)
            return failWith(name + " cannot be read from the archive");
        // Written in place, not synced: a later entry of the same name replaces it, and the whole set is
        // synced once at the end. A failed unpack removes what it wrote.
        platform::FileOps::OutputFile out(platform::FileOps::child(folder, name));
        // Noted before the open is checked, so a file that was created but failed to open properly
        // is also removed.
        written.insert(name);
        juce::int64 length = 0;
        uLong crc = crc32(0L, Z_NULL, 0);
        juce::String error = out.opened().failed() ? out.opened().getErrorMessage() : juce::String();
        // Ends with an error, or through the break when the entry has no more bytes.
        while (error.isEmpty())
        {
            if (cancel != nullptr && cancel->load())
            {
                error = "cancelled";
                break;
            }
            const int got =
                unzReadCurrentFile(unzip.get(), buffer.data(), static_cast<unsigned>(buffer.size()));
            // The order of the tests matters: the length is added up and compared before the chunk
            // is written, so no more than the declared bytes reach the disk. An entry declared as
            // 100000 bytes may arrive as 65536 and 34464; a longer second chunk would end the loop
            // unwritten.
            if (got < 0)
                error = name + " is damaged in the archive";
            else if (got == 0)
                break;
            else if ((length += got) > entry.declared)
                error = name + " is longer than the archive says";
            else if (auto wrote = out.write(buffer.data(), static_cast<size_t>(got)); wrote.failed())
                error = wrote.getErrorMessage();
            else
            {
                crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(got));
                // Summed over the whole archive, not per entry: 65536 of 262144 declared bytes is
                // 0.25.
                done += got;
                if (progress != nullptr && total > 0)
                    progress->store(
                        static_cast<float>(static_cast<double>(done) / static_cast<double>(total)));
            }
        }
        // The close runs even when an error is already set, because the condition is tested after
        // it. Its own failure counts only if nothing failed earlier.
        if (auto closed = out.close(); error.isEmpty() && closed.failed())
            error = closed.getErrorMessage();
        const int closedEntry = unzCloseCurrentFile(unzip.get());
        // Length is tested before the checksum, so a cut-off entry is reported as short rather
        // than as a checksum failure.
        if (error.isEmpty() && length != entry.declared)
            error = name + " is shorter than the archive says";
        if (error.isEmpty() && (closedEntry != UNZ_OK || crc != entry.crc))
            error = name + " fails its checksum";
        if (error.isNotEmpty())
            return failWith(error);
    }
    // The files count as unpacked only once the sync succeeds; otherwise they are removed like
    // those of a failed entry.
    if (auto synced = platform::FileOps::syncDiskOf(folder); synced.failed())
        return failWith(synced.getErrorMessage());
    // An archive of empty files never stores progress in the loop, so the end is set here.
    if (progress != nullptr)
        progress->store(1.0f);
    return juce::Result::ok();
}

juce::String SessionArchive::describeLeftOut(const juce::StringArray& names)
{
    constexpr int namesShown = 5;
    constexpr int charactersShown = 40;
    juce::StringArray shown;
    for (const auto& name : names)
    {
        // With seven names, five are shown and " and 2 more" follows; the rest is counted from the
        // full list below.
        if (shown.size() == namesShown)
            break;
        if (name.isEmpty())
        {
            shown.add("a file without a name");
            continue;
        }
        // A name of 45 characters is cut to its first 40 and "...", while one of exactly 40 stays
        // whole.
        auto text = name.length() > charactersShown ? name.substring(0, charactersShown) + "..." : name;
        // A line break in a name would break the alert's lines: control characters are shown as marks.
        juce::String printable;
        for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
            printable += (*p < 0x20 || *p == 0x7f) ? static_cast<juce::juce_wchar>(0xfffd) : *p;
        shown.add(printable.quoted());
    }
    auto text = shown.joinIntoString(", ");
    if (names.size() > namesShown)
        text << " and " << (names.size() - namesShown) << " more";
    return text;
}

juce::Result SessionArchive::listEntries(const juce::File& archive, juce::StringArray& names)
{
    std::unique_ptr<void, UnzipCloser> unzip(unzOpen64(archive.getFullPathName().toRawUTF8()));
    if (unzip == nullptr)
        return juce::Result::fail(archive.getFileName() + " is no readable archive");
    // Cleared once the archive has opened, so a failed open leaves the caller's list alone. Damage
    // found later leaves the names read up to that point.
    names.clear();
    for (int status = unzGoToFirstFile(unzip.get()); status != UNZ_END_OF_LIST_OF_FILE;
         status = unzGoToNextFile(unzip.get()))
    {
        if (status != UNZ_OK)
            return juce::Result::fail(archive.getFileName() + " is damaged");
        unz_file_info64 info{};
        std::string rawName;
        if (!readCurrentEntry(unzip.get(), info, rawName))
            return juce::Result::fail(archive.getFileName() + " is damaged");
        // The flag is not used: names that unpack would leave out are listed too, with marks for
        // their unreadable bytes.
        bool isText = false;
        names.add(entryName(rawName, isText));
    }
    return juce::Result::ok();
}

juce::StringArray Collaborators::withoutRepeats(const juce::StringArray& names)
{
    juce::StringArray kept;
    // The first occurrence keeps its place and case counts: "ana", "bo", "ana", "Ana" gives "ana",
    // "bo", "Ana".
    for (const auto& name : names)
        kept.addIfNotAlreadyThere(name);
    return kept;
}

juce::StringArray Collaborators::read(const juce::File& sessionFolder)
{
    const auto file = platform::FileOps::child(sessionFolder, fileName);
    juce::String text;
    // A file that cannot be read or parsed gives the same empty list as a session without
    // collaborators; callers cannot tell them apart.
    if (platform::RegularFile::readText(file, text, platform::PropertyList::maxBytes).failed())
        return {};
    juce::var document;
    if (platform::PropertyList::parse(text, document).failed())
        return {};
    juce::StringArray names;
    // Without an array under the key the list stays empty, and items that are not strings are
    // passed over.
    if (const auto* list = document.getProperty(key, {}).getArray())
        for (const auto& item : *list)
            if (item.isString())
                names.add(item.toString());
    return withoutRepeats(names);
}

juce::Result Collaborators::write(const juce::StringArray& names, const juce::File& sessionFolder)
{
    juce::Array<juce::var> list;
    for (const auto& name : withoutRepeats(names))
        list.add(name);
    // The object is reference counted: the var made from it below takes it over and frees it, so
    // it needs no delete.
    auto* dictionary = new juce::DynamicObject();
    dictionary->setProperty(key, list);
    juce::String text;
    if (auto made = platform::PropertyList::toXmlText(juce::var(dictionary), text); made.failed())
        return made;
    return platform::FileOps::writeAtomically(platform::FileOps::child(sessionFolder, fileName), text);
}

juce::String Collaborators::headerForUpload(const juce::File& sessionFolder, const juce::String& user)
{
    auto names = read(sessionFolder);
    // The user goes last, but one already in the list keeps the earlier place because repeats are
    // dropped from the end.
    if (user.isNotEmpty())
        names.add(user);
    return withoutRepeats(names).joinIntoString(",");
}

juce::StringArray Collaborators::fromHeader(const juce::String& header)
{
    juce::StringArray names;
    // The header is decoded first and then split at the commas headerForUpload joins with. Empty
    // parts are dropped, so "ana,,bo" gives two names.
    names.addTokens(CloudStore::decodeHeaderValue(header), ",", "");
    names.removeEmptyStrings();
    return withoutRepeats(names);
}

int VersionNumber::compare(const juce::String& a, const juce::String& b)
{
    juce::StringArray left, right;
    left.addTokens(a, ".", "");
    right.addTokens(b, ".", "");
    const int count = juce::jmax(left.size(), right.size());
    // Parts are compared as numbers, so "1.10" is newer than "1.9". An index past the end of the
    // shorter list yields an empty string, which reads as 0, so "2" equals "2.0". Text after a
    // part's leading digits is ignored: "3b" counts as 3.
    for (int i = 0; i < count; ++i)
    {
        const auto x = left[i].trim().getLargeIntValue();
        const auto y = right[i].trim().getLargeIntValue();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace orvane
