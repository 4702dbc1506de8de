#pragma once

#include "synth/VorthelV.h"

#include <cstdint>

namespace vrtx
{

class ProgramRecord;
class vrtxCCPFileIO;
class vrtxPreset;

/** The "Parametres" text file of a preset: three "Nom" header lines, one "@ATTR key=value" line per
    attribute of the preset, then one line per parameter id 0 to 208 that has a keyword (vrtxParameterNames):
    the keyword, a blank and the value ("%e" for floats, "%d" for matrix line selectors, four "%d" lines of
    the same keyword for packed words). Every line ends with a single line feed.

    Values live in the program record, except OVERDRIVE_PRE and OVERDRIVE_POST, which the host holds: the
    writer asks the host hooks (0 and 1.0 when unset) and the reader hands the value to them (dropped when
    unset). Hooks may be null: then the defaults are written and the values read are dropped.

    The file object is opened and closed by the caller; the writer's output is committed by its close().
    Reading runs on the audio thread inside the instrument's process lock, writing on the main thread. */
class vrtxPresetFile
{
public:
    using HostHooks = VorthelV::HostHooks;

    /** Buffer for one word of the file, terminator included. */
    static constexpr int tokenCapacity = 256;
    static constexpr const char* attributeWord = "@ATTR";
    static constexpr const char* headerWord = "Nom";
    static constexpr char commentMark = '#';
    static constexpr const char* bankHeaderFormat = "Nom du fichier      : %s\n";
    static constexpr const char* subBankHeaderFormat = "Nom de la banque    : %s\n";
    static constexpr const char* presetHeaderFormat = "Nom de l'instrument : %s\n";
    static constexpr float defaultOverdrive = 0.0f;
    static constexpr float defaultOverdrivePost = 1.0f;
    static constexpr int overdriveId = ParameterId::kDrive;
    static constexpr int overdrivePostId = ParameterId::kDriveOutput;

    /** The names written into the header lines (not read back). */
    struct HeaderNames
    {
        const char* bank;
        const char* subBank;
        const char* preset;
    };

    /** A parameter as the writer sees it. */
    struct Description
    {
        const char* keyword; ///< "" when the id has none
        uint32_t word = 0;   ///< the 32-bit value word (float bits, or the raw packed word)
        int32_t integer = 0; ///< an integer-kind value (matrix line selector)
    };

    /** Writes the whole file: header, the preset's attributes (none when preset is null), parameters.
        Answers 0, or the first failing write's code (the caller's close() then fails as well). */
    static int write(vrtxCCPFileIO& file, const HeaderNames& names, const vrtxPreset* preset,
                     const ProgramRecord& record, const HostHooks* hooks);

    /** Reads a file into the record: every keyword found replaces its word, missing ones keep theirs,
        unknown words are passed over. Attribute lines of the header go to the preset (when not null).
        Answers 0 when the parse ran to the end of the data; otherwise the code that ended it (a number that
        could not be read, an attribute the preset refused); what was stored until then stays. A packed
        value whose numbers are out of range, and a NaN or infinite value, are refused and the word keeps its
        value. */
    static int read(vrtxCCPFileIO& file, ProgramRecord& record, vrtxPreset* preset, const HostHooks* hooks);

    // One parameter at a time; the bank files and the reader and writer above share these.
    /** Keyword and value of id 0 to 208; false for ids outside that range. */
    static bool describeParameter(int id, const ProgramRecord& record, const HostHooks* hooks,
                                  Description& description);
    /** Stores the word where the keyword lives; false (nothing changed) for an unknown keyword or a word
        that is not a finite float (the parameter keeps the value it had). */
    static bool storeParameterByName(const char* keyword, uint32_t word, ProgramRecord& record,
                                     const HostHooks* hooks);
    /** Stores a matrix line selector; false (nothing changed) unless the keyword is MATRIX_LINE_n. */
    static bool storeMatrixLineByName(const char* keyword, int32_t value, ProgramRecord& record);
};

} // namespace vrtx
