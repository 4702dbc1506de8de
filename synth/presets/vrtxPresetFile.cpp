/*
 * Writes a program's parameters as lines of text and reads them back into the record. Both
 * directions take the keyword and value kind from vrtxParameterNames and the packed form from
 * vrtxPackedParameterCodec, and both treat the two overdrive values apart, because the host holds
 * them and not the record. The writer goes through the ids in order and notes the first failure;
 * the reader follows the words of the file, first through a header phase and then keyword by
 * keyword. Reading changes the record as it goes, so a read that ends early leaves the earlier
 * values in place.
 */
#include "synth/presets/vrtxPresetFile.h"

#include "synth/ProgramRecord.h"
#include "synth/presets/vrtxCCPFileIO.h"
#include "synth/presets/vrtxPackedParameterCodec.h"
#include "synth/presets/vrtxParameterNames.h"
#include "synth/presets/vrtxPreset.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vrtx
{

namespace
{
/** Longest line the writer makes: a keyword or attribute text of at most 255 bytes, a value, a line feed. */
constexpr int lineCapacity = 2 * vrtxPresetFile::tokenCapacity + 64;
constexpr int floatDecimals = 6;

// Copies the bytes, since reading a float through an integer pointer would break the aliasing
// rules. 1.0f becomes 0x3F800000.
uint32_t floatBits(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

float bitsToFloat(uint32_t word)
{
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

// Turns every result that is not negative into 0, because the callers take anything other than 0
// for a failure.
int writeText(vrtxCCPFileIO& file, const char* text, int length)
{
    if (length <= 0)
        return 0;
    const int result = file.write(text, 1, length);
    return result < 0 ? result : 0;
}

/** One formatted line; a line that would not fit is cut (the names in the header are the only texts of
    unbounded length). */
template <typename... Args> int writeLine(vrtxCCPFileIO& file, const char* format, Args... args)
{
    char line[lineCapacity];
    const int wanted = std::snprintf(line, sizeof line, format, args...);
    if (wanted < 0)
        return vrtxCCPFileIO::writeFailed;
    // snprintf answers the length it wanted, which may exceed the buffer. At most lineCapacity - 1
    // = 575 bytes are text, as the last one is the terminator.
    return writeText(file, line, wanted < lineCapacity ? wanted : lineCapacity - 1);
}

/** "%s %e\n" in the C locale whatever the process's locale is. */
int writeFloatLine(vrtxCCPFileIO& file, const char* keyword, float value)
{
    char line[lineCapacity];
    const int keywordLength = std::snprintf(line, sizeof line, "%s ", keyword);
    // to_chars adds no terminator and may fill its range to the end; stopping two bytes short
    // leaves room for the line feed stored at converted.ptr.
    char* end = line + sizeof line - 2;
    const auto converted = std::to_chars(line + keywordLength, end, static_cast<double>(value),
                                         std::chars_format::scientific, floatDecimals);
    if (converted.ec != std::errc())
        return vrtxCCPFileIO::writeFailed;
    *converted.ptr = '\n';
    return writeText(file, line, static_cast<int>(converted.ptr + 1 - line));
}

const char* orEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

/** A header line with its name; a line end inside the name would start a line the reader takes for a
    parameter, so it is written as a blank. */
int writeHeaderLine(vrtxCCPFileIO& file, const char* format, const char* name)
{
    char line[lineCapacity];
    const int wanted = std::snprintf(line, sizeof line, format, orEmpty(name));
    if (wanted < 0)
        return vrtxCCPFileIO::writeFailed;
    const int length = wanted < lineCapacity ? wanted : lineCapacity - 1;
    // The last byte is left out because it is set to a line feed afterwards, which also ends a
    // line that was cut.
    for (int i = 0; i < length - 1; ++i)
        if (line[i] == '\n' || line[i] == '\r')
            line[i] = ' ';
    line[length - 1] = '\n';
    return writeText(file, line, length);
}

template <typename Function> void callValueChanged(const VorthelV::Hook<Function>& hook, float value)
{
    hook.call(value);
}

template <typename Function> float callValue(const VorthelV::Hook<Function>& hook, float fallback)
{
    return hook.callOr(fallback);
}
} // namespace

bool vrtxPresetFile::describeParameter(int id, const ProgramRecord& record, const HostHooks* hooks,
                                       Description& description)
{
    if (id < 0 || id > vrtxParameterNames::lastWrittenId)
        return false;
    // Clears what an earlier call left behind, so integer is 0 for ids that are not selectors.
    description = Description{};
    description.keyword = vrtxParameterNames::keywordOf(id);
    // Must come before the record is asked: these two ids have their values in the host, and the
    // defaults stand in when there are no hooks.
    if (id == overdriveId || id == overdrivePostId)
    {
        const float fallback = id == overdriveId ? defaultOverdrive : defaultOverdrivePost;
        float value = fallback;
        if (hooks != nullptr)
            value = id == overdriveId ? callValue(hooks->overdriveValue, fallback)
                                      : callValue(hooks->overdrivePostValue, fallback);
        description.word = floatBits(value);
        return true;
    }
    record.getWord(id, description.word);
    if (id >= ProgramRecord::kFirstSelectorId && id <= ProgramRecord::kLastSelectorId)
        description.integer = record.getSelector(id);
    return true;
}

bool vrtxPresetFile::storeParameterByName(const char* keyword, uint32_t word, ProgramRecord& record,
                                          const HostHooks* hooks)
{
    const ParameterName* entry = vrtxParameterNames::findByKeyword(keyword);
    // Every word stored here is a float: a NaN or an infinity from a damaged file would reach the sound.
    if (entry == nullptr || !std::isfinite(bitsToFloat(word)))
        return false;
    // Answers true even without hooks: the keyword was valid and its value is dropped on purpose.
    if (entry->id == overdriveId || entry->id == overdrivePostId)
    {
        if (hooks != nullptr)
            callValueChanged(entry->id == overdriveId ? hooks->overdriveValueChanged
                                                      : hooks->overdrivePostValueChanged,
                             bitsToFloat(word));
        return true;
    }
    return record.setWord(entry->id, word);
}

bool vrtxPresetFile::storeMatrixLineByName(const char* keyword, int32_t value, ProgramRecord& record)
{
    const ParameterName* entry = vrtxParameterNames::findByKeyword(keyword);
    // The kind check keeps float and packed keywords away from setSelector, which is meant for
    // selector ids.
    if (entry == nullptr || entry->kind != ParameterValueKind::integerValue)
        return false;
    record.setSelector(entry->id, value);
    return true;
}

int vrtxPresetFile::write(vrtxCCPFileIO& file, const HeaderNames& names, const vrtxPreset* preset,
                          const ProgramRecord& record, const HostHooks* hooks)
{
    int firstFailure = 0;
    // Later lines are still written after a failure, but only the first code is kept, so a
    // follow-up error cannot hide the cause.
    auto keep = [&firstFailure](int result)
    {
        if (firstFailure == 0 && result != 0)
            firstFailure = result;
    };

    keep(writeHeaderLine(file, bankHeaderFormat, names.bank));
    keep(writeHeaderLine(file, subBankHeaderFormat, names.subBank));
    keep(writeHeaderLine(file, presetHeaderFormat, names.preset));

    if (preset != nullptr)
        for (int a = 0; a < preset->getNumAttributes(); ++a)
            if (const vrtxPresetAttribute* attribute = preset->getAttribute(a))
                keep(writeLine(file, "%s %s=%s\n", attributeWord, orEmpty(attribute->getKey()),
                               orEmpty(attribute->getValue())));

    const vrtxPackedParameterCodec& codec = vrtxPackedParameterCodec::instance();
    // Ids without a keyword are skipped, so gaps leave no trace in the file.
    for (int id = 0; id <= vrtxParameterNames::lastWrittenId; ++id)
    {
        const ParameterName* entry = vrtxParameterNames::findById(id);
        Description description;
        if (entry == nullptr || !describeParameter(id, record, hooks, description))
            continue;
        switch (entry->kind)
        {
        case ParameterValueKind::floatValue:
            keep(writeFloatLine(file, entry->keyword, bitsToFloat(description.word)));
            break;
        case ParameterValueKind::integerValue:
            keep(writeLine(file, "%s %d\n", entry->keyword, static_cast<int>(description.integer)));
            break;
        case ParameterValueKind::packedValue:
            for (const int32_t number : codec.encodePackedValue(description.word))
                keep(writeLine(file, "%s %d\n", entry->keyword, static_cast<int>(number)));
            break;
        case ParameterValueKind::unknown:
            break;
        }
    }
    return firstFailure;
}

int vrtxPresetFile::read(vrtxCCPFileIO& file, ProgramRecord& record, vrtxPreset* preset,
                         const HostHooks* hooks)
{
    char token[tokenCapacity];
    char repeated[tokenCapacity];
    // An empty file counts as a complete read and changes nothing.
    if (const int result = file.readToken(token, tokenCapacity); result != 0)
        return result == vrtxCCPFileIO::endOfData ? 0 : result;

    const vrtxPackedParameterCodec& codec = vrtxPackedParameterCodec::instance();
    // The header ends for good at the first word that is neither a header word, a comment nor an
    // attribute. After that, "Nom" or "@ATTR" is just an unknown word.
    bool inHeader = true;
    for (;;)
    {
        if (inHeader)
        {
            if (std::strcmp(token, headerWord) == 0 || token[0] == commentMark)
            {
                // The skipped text goes into the second buffer, which serves only as scratch space
                // here.
                file.skipLine(tokenCapacity, repeated);
                if (const int result = file.readToken(token, tokenCapacity); result != 0)
                    return result == vrtxCCPFileIO::endOfData ? 0 : result;
                continue;
            }
            if (std::strcmp(token, attributeWord) == 0)
            {
                if (const int result = file.readToken(token, tokenCapacity); result != 0)
                    return result == vrtxCCPFileIO::endOfData ? 0 : result;
                // The attribute text has already been taken from the file, so a null preset merely
                // ignores it. A refused attribute ends the whole read.
                if (preset != nullptr)
                    if (const int result = preset->addAttribute(token); result != 0)
                        return result;
                if (const int result = file.readToken(token, tokenCapacity); result != 0)
                    return result == vrtxCCPFileIO::endOfData ? 0 : result;
                continue;
            }
            // The word that ends the header is itself the first keyword, so it is handled below
            // without reading another.
            inHeader = false;
        }

        int id = -1;
        switch (static_cast<ParameterValueKind>(vrtxParameterNames::lookupParameterName(token, id)))
        {
        case ParameterValueKind::floatValue:
        {
            float value = 0.0f;
            // The end of the data is an error here, unlike after a complete value: a keyword
            // without its number means the file was cut off.
            if (const int result = file.readFloat(&value); result != 0)
                return result;
            // The result is ignored on purpose: a refused value keeps the old one and reading goes
            // on.
            storeParameterByName(token, floatBits(value), record, hooks);
            break;
        }
        case ParameterValueKind::integerValue:
        {
            int value = 0;
            if (const int result = file.readInt(&value); result != 0)
                return result;
            storeMatrixLineByName(token, value, record);
            break;
        }
        case ParameterValueKind::packedValue:
        {
            // The keyword comes again before each of the last three numbers; only the last read decides
            // whether the value is complete. A number that could not be read counts as 0, which no byte
            // position accepts, so an incomplete value is refused.
            vrtxPackedParameterCodec::Numbers numbers{};
            int value = 0;
            int result = file.readInt(&value);
            numbers[0] = result == 0 ? value : 0;
            for (std::size_t i = 1; i < numbers.size(); ++i)
            {
                // Uses its own buffer because token must still hold the keyword when the value is
                // stored. The repeated word is not compared with it.
                file.readToken(repeated, tokenCapacity);
                value = 0;
                result = file.readInt(&value);
                numbers[i] = result == 0 ? value : 0;
            }
            if (result != 0)
                return result;
            uint32_t word = 0;
            if (codec.decodePackedValue(numbers, word))
                storeParameterByName(token, word, record, hooks);
            break;
        }
        // Only the word itself is passed over. In "FOO 12" the 12 comes back as the next word, is
        // unknown as well and is passed over in turn.
        case ParameterValueKind::unknown:
            break;
        }

        // Running out of data between two values is the normal end and answers 0.
        if (const int result = file.readToken(token, tokenCapacity); result != 0)
            return result == vrtxCCPFileIO::endOfData ? 0 : result;
    }
}

} // namespace vrtx
