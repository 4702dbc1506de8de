#pragma once

#include "protocol/ParameterIds.h"

#include <cstddef>
#include <cstdint>

namespace vrtx
{

/** One complete sound of the instrument as a block of 1060 bytes: every stored parameter at its fixed
    place (little-endian 32-bit words, places from the parameter table), the modulation-matrix selectors,
    the preset selection, the preset path, the program name, the MIDI channel and the control-map index.

    The block is the external form itself: the plug-in chunk, the host machine's saved state and the
    vendor exchange hand these bytes out and take them back as they stand, so every accessor decodes and
    encodes the words explicitly and the layout never depends on the compiler.

    A plain value; whoever owns it decides on which threads it is touched. No accessor allocates. */
class ProgramRecord
{
public:
    static constexpr size_t kSize = 1060;

    // Places that are not parameters.
    static constexpr size_t kHeaderOffset = 0;
    static constexpr size_t kIdentificationOffset = 4;
    static constexpr size_t kIdentificationSize = 32;
    static constexpr size_t kSelectorOffset = 560;
    static constexpr size_t kReservedOffset = 604;
    static constexpr size_t kReservedSize = 8;
    static constexpr size_t kPathOffset = 872;
    static constexpr size_t kPathSize = 128;
    static constexpr size_t kNameOffset = 1000;
    static constexpr size_t kNameSize = 48;
    static constexpr size_t kControlMapOffset = 1056;

    static constexpr int kFirstSelectorId = ParameterId::kMatrixSelector1;
    static constexpr int kLastSelectorId = ParameterId::kMatrixSelector11;
    static constexpr int kMidiChannelId = ParameterId::kMidiChannel;
    static constexpr int kHighestMidiChannel = 16;

    /** Size of each of the bank, sub-bank and preset name fields kept beside the record. */
    static constexpr size_t kPresetNameSize = 128;
    /** Longest program name by number: three names of 127 characters joined by two '/'. */
    static constexpr size_t kMaxProgramNameLength = 3 * (kPresetNameSize - 1) + 2;

    /** Vendor-specific requests for this record carry this code ("MrvX") as their index. */
    static constexpr int32_t kExchangeCode = int32_t(('M' << 24) | ('r' << 16) | ('v' << 8) | 'X');
    /** Answer to the identification request of the exchange ("V5V2", the instrument's own code). */
    static constexpr int32_t kExchangeIdentity = int32_t(('V' << 24) | ('5' << 16) | ('V' << 8) | '2');
    /** Answer to the version request of the exchange. */
    static constexpr intptr_t kExchangeVersion = 13;
    /** Longest long name the exchange hands out, terminator included. */
    static constexpr size_t kExchangeNameSize = 32;

    /** Bank, sub-bank and preset indices of a program number. */
    struct Selection
    {
        int bank;
        int subBank;
        int preset;
    };

    /** Bank, sub-bank and preset names read from the path. */
    struct PathNames
    {
        char bank[kPresetNameSize];
        char subBank[kPresetNameSize];
        char preset[kPresetNameSize];
    };

    /** Result of a vendor-specific request: the answer for the host, and whether the whole record was
        replaced (the owner then applies it). */
    struct ExchangeResult
    {
        intptr_t answer;
        bool recordReplaced;
    };

    /** All bytes zero. */
    ProgramRecord();

    uint8_t* data() { return bytes; }
    const uint8_t* data() const { return bytes; }

    // Parameters by id.
    /** Whether the id has a word in the record (a float, or a selector for 198 to 208). */
    static bool hasPlace(int id);
    /** The stored value; a selector as a float; 0 for ids without a place. */
    float getParameter(int id) const;
    /** Stores the value; a selector takes its integer part; ids without a place are ignored. */
    void setParameter(int id, float value);
    /** Modulation-matrix selector of id 198 to 208; 0 for other ids. */
    int32_t getSelector(int id) const;
    void setSelector(int id, int32_t value);
    /** The id's word as raw bits; false (word untouched) for ids without a place. */
    bool getWord(int id, uint32_t& word) const;
    bool setWord(int id, uint32_t word);

    // Other fields.
    float getHeader() const;
    int32_t getControlMapIndex() const;
    void setControlMapIndex(int32_t index);

    /** Keeps at most 47 characters and the terminator. */
    void setProgramName(const char* name);
    /** Cut to the buffer; a name field without a terminator (from a foreign chunk) ends at its 47th byte. */
    void getProgramName(char* buffer, size_t size) const;

    /** Stores bank "/" sub-bank "/" preset as the path, cut to 127 characters. */
    void setPath(const char* bank, const char* subBank, const char* preset);
    void getPath(char* buffer, size_t size) const;
    /** Splits the path at its first two '/': bank, sub-bank, and the rest (further '/' included) as the
        preset. Missing parts are empty. */
    PathNames splitPath() const;

    /** Puts the MIDI channel field right for use and answers it: its integer part, 0 (omni) when that lies
        outside 0..16. */
    int takeMidiChannel();

    // Whole record.
    /** Writes the default patch over the record; the MIDI channel, the voice model, the selection, the
        path, the reserved bytes and the control-map index stay as they were. */
    void initDefaults();
    /** Whether a chunk of that many bytes can be taken: it must hold a whole record. */
    static bool acceptsChunkSize(size_t size) { return size >= kSize; }
    /** Copies a record from a chunk; a chunk shorter than a record is refused and changes nothing. */
    [[nodiscard]] bool loadChunk(const void* chunk, size_t size);

    // Program numbers and names.
    /** Bank OR sub-bank << 8 OR preset << 16; sub-bank and preset are cut to a byte, the bank is not. */
    static int32_t packProgramNumber(int bank, int subBank, int preset);
    /** The three bytes of a program number. */
    static Selection unpackProgramNumber(int32_t number);
    /** bank "/" sub-bank "/" preset, cut to the buffer (kMaxProgramNameLength + 1 holds any). */
    static void formatProgramName(const char* bank, const char* subBank, const char* preset, char* buffer,
                                  size_t size);

    /** The vendor-specific exchange of this record: identification, version, the record's address, a whole
        new record, and long parameter names. Requests without kExchangeCode answer 0. */
    ExchangeResult exchange(int32_t index, intptr_t value, void* ptr, float opt);

private:
    static int offsetOf(int id);
    uint32_t loadWord(size_t offset) const;
    void storeWord(size_t offset, uint32_t word);
    float loadFloat(size_t offset) const;
    void storeFloat(size_t offset, float value);
    void storeText(size_t offset, size_t fieldSize, const char* text);
    void loadText(size_t offset, size_t fieldSize, char* buffer, size_t size) const;

    alignas(4) uint8_t bytes[kSize];
};

} // namespace vrtx
