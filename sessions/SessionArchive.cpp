#include "sessions/SessionArchive.h"

#include "platform/FileOps.h"
#include "platform/PropertyList.h"
#include "platform/RegularFile.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <array>
#include <memory>
#include <set>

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
    info.tmz_date.tm_mon = static_cast<uInt>(created.getMonth());
    info.tmz_date.tm_year = static_cast<uInt>(created.getYear());
    return info;
}

juce::Result addEntry(zipFile zip, const SessionArchive::Entry& entry, const std::atomic<bool>* cancel)
{
    juce::FileInputStream in(entry.source);
    if (!in.openedOk())
        return juce::Result::fail("cannot read " + entry.source.getFullPathName());
    const auto info = infoDatedBy(entry.source);
    const int zip64 = in.getTotalLength() >= 0xffffffffLL ? 1 : 0;
    if (zipOpenNewFileInZip64(zip, entry.name.toRawUTF8(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              SessionArchive::compressionLevel, zip64) != ZIP_OK)
        return juce::Result::fail("cannot add " + entry.name + " to the archive");
    std::vector<char> buffer(chunkBytes);
    juce::Result result = juce::Result::ok();
    for (;;)
    {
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
    if (zipCloseFileInZip(zip) != ZIP_OK && result.wasOk())
        result = juce::Result::fail("cannot write the archive");
    return result;
}

} // namespace

std::vector<SessionArchive::Entry> SessionArchive::Plan::entries() const
{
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
    made.denominator = juce::jmax(1, static_cast<int>(listed.size()) +
                                         progressPerPanel * static_cast<int>(sources.panelFiles.size()));
    int count = 0;
    for (const auto& [name, status] : listed)
    {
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
            const juce::File reported(path);
            const auto last = reported.getFileName();
            const auto source = reported.hasFileExtension("plist")
                                    ? reported
                                    : platform::FileOps::child(sources.documentsFolder, last);
            if (isBareName(last) && !isHiddenName(last) && platform::RegularFile::exists(source))
                made.steps.push_back({ Entry{ last, source }, std::nullopt });
        }
        count += progressPerPanel;
        made.steps.push_back({ std::nullopt, count });
    }
    for (const char* name : screenshotSet)
    {
        const auto source = platform::FileOps::child(sources.screenshotFolder, name);
        if (platform::RegularFile::exists(source))
            made.steps.push_back({ Entry{ name, source }, std::nullopt });
    }
    plan = std::move(made);
    return juce::Result::ok();
}

juce::Result SessionArchive::write(const Plan& plan, const juce::File& archive, std::atomic<float>& progress,
                                   const std::atomic<bool>* cancel)
{
    progress.store(0.0f);
    const auto temporary = archive.getSiblingFile("." + archive.getFileName() + ".part");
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
            if (step.countAfter)
                progress.store(static_cast<float>(*step.countAfter) / static_cast<float>(plan.denominator));
        }
        if (zipClose(zip.release(), nullptr) != ZIP_OK && result.wasOk())
            result = juce::Result::fail("cannot complete " + temporary.getFullPathName());
    }
    if (result.wasOk())
        result = platform::FileOps::move(temporary, archive);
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
    if (name.isEmpty() || name == "." || name == ".." || name.getNumBytesAsUTF8() > maxNameBytes)
        return false;
    if (name.containsAnyOf("/\\") || name.containsChar(0))
        return false;
    const bool drive = name.length() >= 2 && name[1] == ':' && juce::CharacterFunctions::isLetter(name[0]);
    return !drive;
}

juce::Result SessionArchive::unpack(const juce::File& archive, const juce::File& folder, const Limits& limits,
                                    juce::StringArray* skipped)
{
    std::unique_ptr<void, UnzipCloser> unzip(unzOpen64(archive.getFullPathName().toRawUTF8()));
    if (unzip == nullptr)
        return juce::Result::fail(archive.getFileName() + " is no readable archive");
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(unzip.get(), &global) != UNZ_OK)
        return juce::Result::fail(archive.getFileName() + " is no readable archive");
    if (global.number_entry > static_cast<ZPOS64_T>(limits.maxEntries))
        return juce::Result::fail(archive.getFileName() + " holds too many files");

    std::set<juce::String> written;
    const auto temporary = folder.getNonexistentChildFile(".unpacking", ".part", false);
    auto failWith = [&](const juce::String& why)
    {
        (void)temporary.deleteFile();
        for (const auto& name : written)
            (void)platform::FileOps::deleteFile(platform::FileOps::child(folder, name));
        return juce::Result::fail(why);
    };

    juce::int64 total = 0;
    int entries = 0;
    std::vector<char> buffer(chunkBytes);
    for (int status = unzGoToFirstFile(unzip.get()); status != UNZ_END_OF_LIST_OF_FILE;
         status = unzGoToNextFile(unzip.get()))
    {
        if (status != UNZ_OK)
            return failWith(archive.getFileName() + " is damaged");
        if (++entries > limits.maxEntries)
            return failWith(archive.getFileName() + " holds too many files");

        std::array<char, maxNameBytes + 2> rawName{};
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(unzip.get(), &info, rawName.data(), rawName.size(), nullptr, 0, nullptr,
                                    0) != UNZ_OK)
            return failWith(archive.getFileName() + " is damaged");
        const bool nameFits = info.size_filename <= maxNameBytes &&
                              std::char_traits<char>::length(rawName.data()) == info.size_filename;
        const auto name = juce::String::fromUTF8(rawName.data());
        // A hidden entry would plant a store's working file (a save's note) in the session.
        if (!nameFits || !isBareName(name) || isHiddenName(name))
        {
            if (skipped != nullptr)
                skipped->add(name);
            continue;
        }
        const auto declared = static_cast<juce::int64>(info.uncompressed_size);
        if (declared < 0 || declared > limits.maxEntryBytes || total + declared > limits.maxTotalBytes)
            return failWith(name + " is larger than an archive may unpack to");

        if (unzOpenCurrentFile(unzip.get()) != UNZ_OK)
            return failWith(name + " cannot be read from the archive");
        juce::int64 length = 0;
        uLong crc = crc32(0L, Z_NULL, 0);
        juce::String error;
        {
            (void)temporary.deleteFile();
            juce::FileOutputStream out(temporary);
            if (!out.openedOk())
                error = "cannot write " + temporary.getFullPathName();
            while (error.isEmpty())
            {
                const int got =
                    unzReadCurrentFile(unzip.get(), buffer.data(), static_cast<unsigned>(buffer.size()));
                if (got < 0)
                    error = name + " is damaged in the archive";
                else if (got == 0)
                    break;
                else if ((length += got) > declared)
                    error = name + " is longer than the archive says";
                else if (!out.write(buffer.data(), static_cast<size_t>(got)))
                    error = "cannot write " + name + ": " + out.getStatus().getErrorMessage();
                else
                    crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(got));
            }
            if (error.isEmpty())
            {
                out.flush();
                if (out.getStatus().failed())
                    error = "cannot write " + name + ": " + out.getStatus().getErrorMessage();
            }
        }
        const int closed = unzCloseCurrentFile(unzip.get());
        if (error.isEmpty() && length != declared)
            error = name + " is shorter than the archive says";
        if (error.isEmpty() && (closed != UNZ_OK || crc != info.crc))
            error = name + " fails its checksum";
        if (error.isNotEmpty())
            return failWith(error);
        total += length;
        if (const auto moved = platform::FileOps::move(temporary, platform::FileOps::child(folder, name));
            moved.failed())
            return failWith(moved.getErrorMessage());
        written.insert(name);
    }
    return juce::Result::ok();
}

juce::Result SessionArchive::listEntries(const juce::File& archive, juce::StringArray& names)
{
    std::unique_ptr<void, UnzipCloser> unzip(unzOpen64(archive.getFullPathName().toRawUTF8()));
    if (unzip == nullptr)
        return juce::Result::fail(archive.getFileName() + " is no readable archive");
    names.clear();
    for (int status = unzGoToFirstFile(unzip.get()); status != UNZ_END_OF_LIST_OF_FILE;
         status = unzGoToNextFile(unzip.get()))
    {
        if (status != UNZ_OK)
            return juce::Result::fail(archive.getFileName() + " is damaged");
        std::array<char, 1024> rawName{};
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(unzip.get(), &info, rawName.data(), rawName.size() - 1, nullptr, 0,
                                    nullptr, 0) != UNZ_OK)
            return juce::Result::fail(archive.getFileName() + " is damaged");
        names.add(juce::String::fromUTF8(rawName.data()));
    }
    return juce::Result::ok();
}

juce::StringArray Collaborators::withoutRepeats(const juce::StringArray& names)
{
    juce::StringArray kept;
    for (const auto& name : names)
        kept.addIfNotAlreadyThere(name);
    return kept;
}

juce::StringArray Collaborators::read(const juce::File& sessionFolder)
{
    const auto file = platform::FileOps::child(sessionFolder, fileName);
    juce::String text;
    if (platform::RegularFile::readText(file, text, platform::PropertyList::maxBytes).failed())
        return {};
    juce::var document;
    if (platform::PropertyList::parse(text, document).failed())
        return {};
    juce::StringArray names;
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
    if (user.isNotEmpty())
        names.add(user);
    return withoutRepeats(names).joinIntoString(",");
}

juce::StringArray Collaborators::fromHeader(const juce::String& header)
{
    juce::StringArray names;
    names.addTokens(header, ",", "");
    names.removeEmptyStrings();
    return withoutRepeats(names);
}

int VersionNumber::compare(const juce::String& a, const juce::String& b)
{
    juce::StringArray left, right;
    left.addTokens(a, ".", "");
    right.addTokens(b, ".", "");
    const int count = juce::jmax(left.size(), right.size());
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
