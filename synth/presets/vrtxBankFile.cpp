/*
 * Turns bank files into bank records and stored bank folders, and back. On the way in, chunks are
 * read into a record level by level (bank, sub-bank, preset, parameter), and a second call turns
 * that record into a list of files which StoreFiles puts in place as one folder. On the way out,
 * the numbered folders are loaded into an empty record first and then written as chunks in the
 * order the reader expects. Both directions borrow the codec inside the bank record and attach it
 * to the caller's file for one call; neither opens or closes that file.
 */
#include "synth/presets/vrtxBankFile.h"

#include "synth/presets/PresetNameRules.h"
#include "synth/presets/StoreFiles.h"
#include "synth/presets/vrtxBank.h"
#include "synth/presets/vrtxCCPFileIO.h"
#include "synth/presets/vrtxChunkIO.h"
#include "synth/presets/vrtxFileSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace vrtx
{

namespace
{
// The words of a preset's parameter file that carry no parameter; kept here so that the bank code builds
// without the instrument (the store's fuzz target links the store alone).
constexpr int wordCapacity = 256;
// Compared as a whole word, so a parameter whose name merely begins with these letters is still
// kept.
constexpr const char* headerWord = "Nom";
// Only the first byte of a word is compared, so "#x" starts a comment line just as "# x" does.
constexpr char commentMark = '#';

/** Keeps the codec attached for one read or write only: the file object dies with the caller's call. */
class AttachedCodec
{
public:
    explicit AttachedCodec(vrtxChunkIO& codecToUse) : codec(codecToUse) {}
    // Runs on every way out of the calling function, so no early return can leave the codec
    // pointing at the caller's file.
    ~AttachedCodec() { codec.detach(); }
    AttachedCodec(const AttachedCodec&) = delete;
    AttachedCodec& operator=(const AttachedCodec&) = delete;

    vrtxChunkIO& codec;
};

/** The next chunk, which must carry the tag. */
int readTagged(vrtxChunkIO& codec, const char* tag)
{
    // A result of 0 does not mean that the tag was the expected one; that is asked separately
    // through isMatched. A read failure keeps its own code, and a wrong tag becomes notABankFile.
    if (const int result = codec.readChunk(tag); result != 0)
        return result;
    return codec.isMatched() ? 0 : vrtxBankFile::notABankFile;
}

/** A bank's, sub-bank's or preset's name, held to the rules of a typed name: a file cannot bring in what
    the user could not type. */
int readName(vrtxChunkIO& codec, const char* tag, char* buffer, int capacity)
{
    if (const int result = readTagged(codec, tag); result != 0)
        return result;
    // The rules are applied to the chunk's full length, before getString puts the name into a
    // buffer of limited capacity.
    if (!PresetNameRules::isAcceptable(
            std::string(codec.getValueBytes(), static_cast<std::size_t>(codec.getLength()))))
        return vrtxBankFile::badName;
    return codec.getString(buffer, capacity);
}

/** A parameter text of the file: one that a parameter record cannot hold arrives empty. */
int readParameterText(vrtxChunkIO& codec, const char* tag, std::string& text)
{
    if (const int result = readTagged(codec, tag); result != 0)
        return result;
    // The limit leaves room for the terminator: with a capacity of 256, a text of 255 bytes is
    // kept and one of 256 arrives empty. The chunk has been read either way, so the next read
    // still finds the following chunk.
    if (codec.getLength() >= static_cast<int>(vrtxPresetParameter::textCapacity))
    {
        text.clear();
        return 0;
    }
    // Copied by length first and cut afterwards: the five bytes "ab", zero, "cd" end up as "ab".
    text.assign(codec.getValueBytes(), static_cast<std::size_t>(codec.getLength()));
    // The store's texts end at a zero byte, as the record's would.
    text.resize(std::strlen(text.c_str()));
    return 0;
}

/** A count chunk; a value without a number leaves count as it was. */
int readCount(vrtxChunkIO& codec, const char* tag, int& count)
{
    if (const int result = readTagged(codec, tag); result != 0)
        return result;
    // The answer of getInt is not passed on. The callers therefore start their count at 0, and for
    // sub-banks and presets that 0 is then refused as badCount.
    codec.getInt(count);
    return 0;
}

// The tag and value must be set before writeChunk sends them out; the first step that fails ends
// the sequence, so no chunk is written with a value left from an earlier one.
int writeChunk(vrtxChunkIO& codec, const char* tag, const void* bytes, int length)
{
    if (const int result = codec.setTag(tag); result != 0)
        return result;
    if (const int result = codec.setValue(bytes, length); result != 0)
        return result;
    return codec.writeChunk();
}

int writeTextChunk(vrtxChunkIO& codec, const char* tag, const std::string& text)
{
    return writeChunk(codec, tag, text.data(), static_cast<int>(text.size()));
}

// Two digits at least: 3 is written as "03", 12 as "12" and 128 as "128". The length from snprintf
// leaves out the terminator, so the chunk holds digits only.
int writeCountChunk(vrtxChunkIO& codec, const char* tag, int count)
{
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%.2d", count);
    return writeChunk(codec, tag, text, length);
}

/** The word pairs of a stored parameter file, without its header and comment lines. */
int readParameterPairs(const vrtxFileSettings& settings, const std::string& path, vrtxPreset& preset)
{
    // Needs a file object of its own, because the caller's is still open for the export and an
    // object serves one file at a time.
    auto io = vrtxCCPFileIO::create(settings);
    if (const int result = io->openRelative(path.c_str(), "rb"); result != 0)
        return result;
    char name[wordCapacity];
    char value[wordCapacity];
    while (io->readToken(name, wordCapacity) == 0)
    {
        // readToken answers 0 with an empty word here. Taken as a name, it would swallow the next
        // word as its value and shift all later pairs by one.
        if (name[0] == '\0')
            continue; // a zero byte inside the file
        if (std::strcmp(name, headerWord) == 0 || name[0] == commentMark)
        {
            io->skipLine(wordCapacity, value);
            continue;
        }
        if (io->readToken(value, wordCapacity) != 0)
            break; // a name without its value is dropped
        auto parameter = std::make_unique<vrtxPresetParameter>();
        parameter->setName(name);
        parameter->setValue(value);
        preset.addParameter(std::move(parameter));
    }
    io->close();
    return 0;
}

/** A text as far as its first line end: what follows would be read back as lines of their own. */
std::string oneLine(const char* text)
{
    const std::string whole(text);
    // Without a line end find_first_of gives npos and substr keeps the whole text; "Saw" and
    // "Saw\nSquare" both give "Saw".
    return whole.substr(0, whole.find_first_of("\n\r"));
}

// Builds the text that readParameterPairs takes apart again: name, one blank, value, line feed.
// Line ends inside a name or value are cut first, since they would start a line of their own.
std::string parameterFileText(const vrtxPreset& preset)
{
    std::string text;
    for (int k = 0; k < preset.getNumParameters(); ++k)
    {
        const vrtxPresetParameter* parameter = preset.getParameter(k);
        text += oneLine(parameter->getName());
        text += ' ';
        text += oneLine(parameter->getValue());
        text += '\n';
    }
    return text;
}
} // namespace

// Three nested loops follow the counts in the file, and the first failure ends the call with its
// code. A sub-bank joins the bank only after its last preset has been read, so a failure midway
// drops the unfinished sub-bank and preset with their owners, while the sub-banks completed before
// it stay in the record.
int vrtxBankFile::readBankFile(vrtxBank& bank, vrtxCCPFileIO* file, const vrtxFileSettings& settings)
{
    if (file == nullptr)
        return notABankFile;
    vrtxChunkIO& codec = bank.getChunkIO();
    // Made before attach is called, so that a failed attach is followed by a detach as well.
    const AttachedCodec attached(codec);
    if (const int result = codec.attach(file); result != 0)
        return result;

    if (const int result = codec.readChunk(settings.chunkTag.c_str()); result != 0)
        return result;
    if (!codec.isMatched())
        return notABankFile;
    // The copy is bounded on both sides: a value shorter than the version field changes only its
    // first bytes, and a longer one is cut to versionLength.
    const int versionBytes = std::min(codec.getLength(), static_cast<int>(vrtxBank::versionLength));
    std::memcpy(bank.version, codec.getValueBytes(), static_cast<std::size_t>(versionBytes));

    if (const int result = readName(codec, bankTag, bank.textBuffer, vrtxBank::textBufferSize); result != 0)
        return result;
    // textBuffer serves the names of all three levels. Each readName writes over it, so a name has
    // to be handed on before the next one is read.
    bank.setName(bank.textBuffer);

    int subBankCount = 0;
    if (const int result = readCount(codec, subBankCountTag, subBankCount); result != 0)
        return result;
    if (subBankCount <= 0)
        return badCount;

    // Nothing is reserved in advance from the count. One that is larger than what the file holds
    // ends at the first chunk that fails to read or has another tag.
    for (int s = 0; s < subBankCount; ++s)
    {
        auto subBank = std::make_unique<vrtxSubBank>(&settings);
        if (const int result = readName(codec, subBankTag, bank.textBuffer, vrtxBank::textBufferSize);
            result != 0)
            return result;
        subBank->setName(bank.textBuffer);
        int presetCount = 0;
        if (const int result = readCount(codec, presetCountTag, presetCount); result != 0)
            return result;
        if (presetCount <= 0)
            return badCount;

        for (int p = 0; p < presetCount; ++p)
        {
            auto preset = std::make_unique<vrtxPreset>();
            if (const int result = readName(codec, presetTag, bank.textBuffer, vrtxBank::textBufferSize);
                result != 0)
                return result;
            preset->setName(bank.textBuffer);
            int parameterCount = 0;
            if (const int result = readCount(codec, parameterCountTag, parameterCount); result != 0)
                return result;
            // Zero is accepted here, unlike for sub-banks and presets: a preset may come without
            // parameters.
            if (parameterCount < 0)
                return badCount;

            std::string name;
            std::string value;
            for (int k = 0; k < parameterCount; ++k)
            {
                if (const int result = readParameterText(codec, parameterNameTag, name); result != 0)
                    return result;
                if (const int result = readParameterText(codec, parameterValueTag, value); result != 0)
                    return result;
                auto parameter = std::make_unique<vrtxPresetParameter>();
                parameter->setName(name.c_str());
                parameter->setValue(value.c_str());
                preset->addParameter(std::move(parameter));
            }
            subBank->addPreset(std::move(preset), std::string(), s, 0);
        }
        bank.addSubBank(std::move(subBank), std::string(), 0);
    }
    return 0;
}

// Touches no file itself until the full list of paths and contents stands in memory; buildFolder
// then does all the writing. The paths in the list are relative to the new bank folder. Sub-banks
// and presets are numbered from 0 without gaps, which exportBank relies on to find them again.
int vrtxBankFile::storeNewBank(const vrtxBank& bank, const std::string& bankName,
                               const vrtxFileSettings& settings, const std::string& folderName)
{
    // An empty name would stand for no folder of its own below the store root.
    if (folderName.empty())
        return storeFailed;
    std::vector<std::pair<std::string, std::string>> files;
    for (int s = 0; s < bank.getNumSubBanks(); ++s)
    {
        const vrtxSubBank& subBank = *bank.getSubBank(s);
        const std::string subBankFolder = StoreFiles::numbered('B', s);
        files.emplace_back(StoreFiles::join(settings, subBankFolder, subBankNameFile), subBank.getNameText());
        for (int p = 0; p < subBank.getNumPresets(); ++p)
        {
            const vrtxPreset& preset = *subBank.getPreset(p);
            const std::string presetFolder =
                StoreFiles::join(settings, subBankFolder, StoreFiles::numbered('I', p));
            files.emplace_back(StoreFiles::join(settings, presetFolder, parameterFile),
                               parameterFileText(preset));
            files.emplace_back(StoreFiles::join(settings, presetFolder, presetNameFile),
                               preset.getNameText());
        }
    }
    // The name passed in is stored, not the one in the record, because the caller may have had to
    // choose another to keep bank names unique.
    files.emplace_back(bankNameFile, bankName);
    return StoreFiles::buildFolder(settings, settings.storeRoot, folderName, files);
}

// Works in two phases. The stored bank is loaded completely first, so a store file that cannot be
// read ends the call before any chunk is written. The record must arrive empty, since the loaded
// sub-banks are added to what it holds and all of it is written.
int vrtxBankFile::exportBank(vrtxBank& bank, vrtxCCPFileIO* file, const vrtxFileSettings& settings,
                             int position)
{
    if (file == nullptr)
        return notABankFile;
    vrtxChunkIO& codec = bank.getChunkIO();
    const AttachedCodec attached(codec);
    if (const int result = codec.attach(file); result != 0)
        return result;
    if (position < 0)
        return storeFailed;

    const std::string folder = StoreFiles::bankFolder(settings, position);
    std::string name;
    bool isFactory = false;
    if (const int result = StoreFiles::readBankNameFile(
            settings, StoreFiles::join(settings, folder, bankNameFile), name, isFactory);
        result != 0)
        return result;
    bank.setName(name);

    for (int s = 0;; ++s)
    {
        const std::string subBankFolder = StoreFiles::join(settings, folder, StoreFiles::numbered('B', s));
        const std::string subBankNamePath = StoreFiles::join(settings, subBankFolder, subBankNameFile);
        // The store keeps no count; the first number without a readable name file ends the list.
        // With sub-banks 0, 1 and 3 present, only 0 and 1 are exported.
        if (!StoreFiles::canOpenForReading(settings, subBankNamePath))
            break;
        auto subBank = std::make_unique<vrtxSubBank>(&settings);
        if (const int result = StoreFiles::readNameFile(settings, subBankNamePath, name); result != 0)
            return result;
        subBank->setName(name);

        for (int p = 0;; ++p)
        {
            const std::string presetFolder =
                StoreFiles::join(settings, subBankFolder, StoreFiles::numbered('I', p));
            const std::string presetNamePath = StoreFiles::join(settings, presetFolder, presetNameFile);
            // Presets end in the same way, at the first gap in their numbers.
            if (!StoreFiles::canOpenForReading(settings, presetNamePath))
                break;
            auto preset = std::make_unique<vrtxPreset>();
            if (const int result = StoreFiles::readNameFile(settings, presetNamePath, name); result != 0)
                return result;
            preset->setName(name);
            if (const int result = readParameterPairs(
                    settings, StoreFiles::join(settings, presetFolder, parameterFile), *preset);
                result != 0)
                return result;
            subBank->addPreset(std::move(preset), std::string(), s, 0);
        }
        bank.addSubBank(std::move(subBank), std::string(), 0);
    }

    int firstFailure = 0;
    // Writing goes on after a failure, but the first code is the one answered: results of 0, -29,
    // 0, -21 give -29.
    auto keep = [&firstFailure](int result)
    {
        if (firstFailure == 0 && result != 0)
            firstFailure = result;
    };
    // No version is read from the store, so this chunk carries what the record was made with, at
    // its full fixed length.
    keep(writeChunk(codec, settings.chunkTag.c_str(), bank.version, vrtxBank::versionLength));
    keep(writeTextChunk(codec, bankTag, bank.getNameText()));
    // The counts come from the loaded record, the same one the loops below walk, so each count
    // matches the chunks that follow it.
    keep(writeCountChunk(codec, subBankCountTag, bank.getNumSubBanks()));
    for (int s = 0; s < bank.getNumSubBanks(); ++s)
    {
        const vrtxSubBank& subBank = *bank.getSubBank(s);
        keep(writeTextChunk(codec, subBankTag, subBank.getNameText()));
        keep(writeCountChunk(codec, presetCountTag, subBank.getNumPresets()));
        for (int p = 0; p < subBank.getNumPresets(); ++p)
        {
            const vrtxPreset& preset = *subBank.getPreset(p);
            keep(writeTextChunk(codec, presetTag, preset.getNameText()));
            keep(writeCountChunk(codec, parameterCountTag, preset.getNumParameters()));
            for (int k = 0; k < preset.getNumParameters(); ++k)
            {
                const vrtxPresetParameter* parameter = preset.getParameter(k);
                keep(writeTextChunk(codec, parameterNameTag, parameter->getName()));
                keep(writeTextChunk(codec, parameterValueTag, parameter->getValue()));
            }
            // Not passed through keep, so a failure of the flush has no part in this function's
            // answer.
            codec.flush();
        }
    }
    return firstFailure;
}

} // namespace vrtx
