/*
 * Keeps one program as a fixed block of bytes and gives typed access to it. A parameter id becomes
 * a byte offset through the parameter table, and the word there is read or written by the load and
 * store helpers, as a signed integer for selectors and as a float for other ids. Text fields go
 * through their own pair of helpers, which cut and terminate. The whole block can also be replaced
 * at once, by a chunk or by the exchange call. Nothing here locks, so callers must keep writers
 * and readers apart.
 */
#include "synth/ProgramRecord.h"

#include "synth/DefaultProgram.h"
#include "synth/ParameterTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vrtx
{

// These tie the layout together: the name follows the path directly and the control map index is
// the last word. The size check fails as soon as a data member is added beside the bytes.
static_assert(ProgramRecord::kPathOffset + ProgramRecord::kPathSize == ProgramRecord::kNameOffset);
static_assert(ProgramRecord::kControlMapOffset + 4 == ProgramRecord::kSize);
static_assert(sizeof(ProgramRecord) == ProgramRecord::kSize);

ProgramRecord::ProgramRecord()
{
    std::memset(bytes, 0, kSize);
}

int ProgramRecord::offsetOf(int id)
{
    const ParameterInfo* info = ParameterTable::find(id);
    return info != nullptr ? info->recordOffset : -1;
}

bool ProgramRecord::hasPlace(int id)
{
    return offsetOf(id) >= 0;
}

// Assembling the word byte by byte, lowest first, keeps the format the same on any host and needs
// no alignment. The float 1.0, 0x3F800000, lies in the record as 00 00 80 3F.
uint32_t ProgramRecord::loadWord(size_t offset) const
{
    return uint32_t(bytes[offset]) | (uint32_t(bytes[offset + 1]) << 8) |
           (uint32_t(bytes[offset + 2]) << 16) | (uint32_t(bytes[offset + 3]) << 24);
}

void ProgramRecord::storeWord(size_t offset, uint32_t word)
{
    bytes[offset] = uint8_t(word);
    bytes[offset + 1] = uint8_t(word >> 8);
    bytes[offset + 2] = uint8_t(word >> 16);
    bytes[offset + 3] = uint8_t(word >> 24);
}

float ProgramRecord::loadFloat(size_t offset) const
{
    const uint32_t word = loadWord(offset);
    float value;
    // Copying the bits avoids the undefined behaviour of reading an integer through a float
    // pointer.
    std::memcpy(&value, &word, sizeof value);
    return value;
}

void ProgramRecord::storeFloat(size_t offset, float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    storeWord(offset, word);
}

static bool isSelector(int id)
{
    return id >= ProgramRecord::kFirstSelectorId && id <= ProgramRecord::kLastSelectorId;
}

float ProgramRecord::getParameter(int id) const
{
    const int offset = offsetOf(id);
    if (offset < 0)
        return 0.0f;
    // A float holds whole numbers exactly only up to 2^24, so larger routing words may come back
    // rounded; getSelector returns them exactly.
    if (isSelector(id))
        return float(int32_t(loadWord(size_t(offset))));
    return loadFloat(size_t(offset));
}

void ProgramRecord::setParameter(int id, float value)
{
    const int offset = offsetOf(id);
    if (offset < 0)
        return;
    // integerPart keeps the conversion defined for every float: 2.9 is stored as 2, 3e9 as
    // 2147483647 and NaN as 0.
    if (isSelector(id))
        storeWord(size_t(offset), uint32_t(int32_t(ParameterTable::integerPart(value))));
    else
        storeFloat(size_t(offset), value);
}

int32_t ProgramRecord::getSelector(int id) const
{
    return isSelector(id) ? int32_t(loadWord(size_t(offsetOf(id)))) : 0;
}

void ProgramRecord::setSelector(int id, int32_t value)
{
    const int offset = offsetOf(id);
    if (isSelector(id) && offset >= 0)
        storeWord(size_t(offset), uint32_t(value));
}

// Passes the stored bits on without conversion: an integer for selectors, a float pattern
// otherwise. An id without a place leaves word untouched.
bool ProgramRecord::getWord(int id, uint32_t& word) const
{
    const int offset = offsetOf(id);
    if (offset < 0)
        return false;
    word = loadWord(size_t(offset));
    return true;
}

bool ProgramRecord::setWord(int id, uint32_t word)
{
    const int offset = offsetOf(id);
    if (offset < 0)
        return false;
    storeWord(size_t(offset), word);
    return true;
}

float ProgramRecord::getHeader() const
{
    return loadFloat(kHeaderOffset);
}

int32_t ProgramRecord::getControlMapIndex() const
{
    return int32_t(loadWord(kControlMapOffset));
}

void ProgramRecord::setControlMapIndex(int32_t index)
{
    storeWord(kControlMapOffset, uint32_t(index));
}

void ProgramRecord::storeText(size_t offset, size_t fieldSize, const char* text)
{
    // At most fieldSize - 1 characters are taken, so the zero fill below writes at least the
    // terminator and also wipes what a longer earlier text left behind.
    const size_t length = text != nullptr ? strnlen(text, fieldSize - 1) : 0;
    std::memcpy(bytes + offset, text, length);
    std::memset(bytes + offset + length, 0, fieldSize - length);
}

void ProgramRecord::loadText(size_t offset, size_t fieldSize, char* buffer, size_t size) const
{
    // Without this, size - 1 below would wrap round to a huge length.
    if (size == 0)
        return;
    // A record from outside may fill the whole field without a terminator; its last byte ends the text.
    const size_t stored = strnlen(reinterpret_cast<const char*>(bytes + offset), fieldSize - 1);
    const size_t length = std::min(stored, size - 1);
    std::memcpy(buffer, bytes + offset, length);
    buffer[length] = '\0';
}

void ProgramRecord::setProgramName(const char* name)
{
    storeText(kNameOffset, kNameSize, name);
}

void ProgramRecord::getProgramName(char* buffer, size_t size) const
{
    loadText(kNameOffset, kNameSize, buffer, size);
}

void ProgramRecord::setPath(const char* bank, const char* subBank, const char* preset)
{
    char path[kPathSize];
    formatProgramName(bank, subBank, preset, path, sizeof path);
    storeText(kPathOffset, kPathSize, path);
}

void ProgramRecord::getPath(char* buffer, size_t size) const
{
    loadText(kPathOffset, kPathSize, buffer, size);
}

// Only the first two slashes separate: "A/B/C/D" gives bank A, sub-bank B and preset "C/D". Parts
// that are absent stay empty, and the zeroed fields supply the terminators.
ProgramRecord::PathNames ProgramRecord::splitPath() const
{
    char path[kPathSize];
    getPath(path, sizeof path);

    PathNames names{};
    char* fields[3] = { names.bank, names.subBank, names.preset };
    size_t field = 0;
    size_t length = 0;
    for (const char* c = path; *c != '\0'; ++c)
    {
        if (*c == '/' && field < 2)
        {
            ++field;
            length = 0;
            continue;
        }
        // The path holds at most 127 characters, so every part fits its field.
        fields[field][length++] = *c;
    }
    return names;
}

// The cleaned channel is written back, so the record and the caller agree: 3.7 becomes 3 in both.
// A value beyond the highest channel falls back to 0 rather than to the nearest limit.
int ProgramRecord::takeMidiChannel()
{
    int channel = ParameterTable::integerPart(getParameter(kMidiChannelId));
    if (channel < 0 || channel > kHighestMidiChannel)
        channel = 0;
    setParameter(kMidiChannelId, float(channel));
    return channel;
}

// Overwrites only what has a default and leaves other bytes as they were; the texts are copied
// with their terminator but without clearing the rest of their fields.
void ProgramRecord::initDefaults()
{
    storeFloat(kHeaderOffset, DefaultProgram::kHeader);
    const size_t identificationLength = std::strlen(DefaultProgram::kIdentification) + 1;
    std::memcpy(bytes + kIdentificationOffset, DefaultProgram::kIdentification, identificationLength);
    const size_t nameLength = std::strlen(DefaultProgram::kName) + 1;
    std::memcpy(bytes + kNameOffset, DefaultProgram::kName, nameLength);

    for (size_t i = 0; i < DefaultProgram::valueCount; ++i)
    {
        const DefaultProgram::Value& run = DefaultProgram::values[i];
        for (int id = run.firstId; id <= run.lastId; ++id)
            setParameter(id, run.value);
    }
    // Selectors are set as integers, after the runs, so these values win if a run covers the same
    // ids.
    for (int line = 0; line < 11; ++line)
        setSelector(kFirstSelectorId + line, DefaultProgram::selectors[line]);
}

bool ProgramRecord::loadChunk(const void* chunk, size_t size)
{
    if (chunk == nullptr || !acceptsChunkSize(size))
        return false;
    // Copies kSize bytes whatever size was accepted, so acceptsChunkSize must not pass a smaller
    // one. The values are not checked here.
    std::memcpy(bytes, chunk, kSize);
    return true;
}

// Bank 2, sub-bank 3 and preset 5 give 0x00050302, or 328450. The three numbers survive the way
// through unpackProgramNumber only within 0..255.
int32_t ProgramRecord::packProgramNumber(int bank, int subBank, int preset)
{
    return int32_t(uint32_t(bank) | ((uint32_t(subBank) & 255u) << 8) | ((uint32_t(preset) & 255u) << 16));
}

ProgramRecord::Selection ProgramRecord::unpackProgramNumber(int32_t number)
{
    const uint32_t n = uint32_t(number);
    return Selection{ int(n & 255u), int((n >> 8) & 255u), int((n >> 16) & 255u) };
}

void ProgramRecord::formatProgramName(const char* bank, const char* subBank, const char* preset, char* buffer,
                                      size_t size)
{
    if (size == 0)
        return;
    std::snprintf(buffer, size, "%s/%s/%s", bank, subBank, preset);
}

ProgramRecord::ExchangeResult ProgramRecord::exchange(int32_t index, intptr_t value, void* ptr, float opt)
{
    if (index != kExchangeCode)
        return { 0, false };

    // The operation is chosen by the whole part of opt, so 1.9 selects 1 and NaN selects 0.
    switch (ParameterTable::integerPart(opt))
    {
    case -1:
        return { kExchangeIdentity, false };
    case 0:
        return { kExchangeVersion, false };
    case 1:
        // The caller receives a pointer to the live bytes, not a copy: it is valid only as long as
        // this record, and writes through it change the program directly.
        if (ptr == nullptr)
            return { 0, false };
        *static_cast<void**>(ptr) = bytes;
        return { intptr_t(kSize), false };
    case 2:
        if (ptr == nullptr)
            return { 0, false };
        // No size comes with the pointer, so it must lead to at least kSize readable bytes. This
        // is the one case that answers true in the second field.
        std::memcpy(bytes, ptr, kSize);
        return { 0, true };
    // The id is checked before it is narrowed to int, since a wide value could otherwise wrap into
    // the valid range. Outside the table the name is empty, yet the answer is still 1.
    case 25:
    {
        if (ptr == nullptr)
            return { 0, false };
        // Long names run to 35 characters; the receiver has room for 32 bytes, so cut and terminate.
        const int id = value >= 0 && value <= ParameterTable::kMaxId ? int(value) : -1;
        std::snprintf(static_cast<char*>(ptr), kExchangeNameSize, "%s", ParameterTable::fullName(id));
        return { 1, false };
    }
    default:
        return { 1, false };
    }
}

} // namespace vrtx
