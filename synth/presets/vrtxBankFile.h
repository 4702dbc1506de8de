#pragma once

#include <string>

namespace vrtx
{

class vrtxBank;
class vrtxCCPFileIO;
class vrtxFileSettings;

/** Bank files (".vortbank"): one bank as tagged chunks. In order: the leading chunk (the settings' chunk
    tag, the bank's four version characters), "BANK" name, "NBSB" sub-bank count, then per sub-bank "SBNK"
    name and "NBPR" preset count, per preset "PRST" name and "NBPA" parameter count followed by one
    "PARA" name / "PARV" value pair per word pair of its parameter file ("@ATTR" lines included, header
    and comment lines left out). Counts are "%.2d" texts.

    Reading and storing are two steps, so that nothing reaches the store before the whole file has been
    read and checked; storing builds the new bank folder so that a failure leaves nothing behind. */
class vrtxBankFile
{
public:
    // Failure codes (the file interface's and the chunk codec's pass through as well).
    static constexpr int notABankFile = -1; ///< no file object, or a chunk with an unexpected tag (the
                                            ///< leading one included)
    static constexpr int storeFailed = -1;  ///< a file of the store could not be written
    static constexpr int badCount = -5;     ///< no sub-banks, no presets, or a negative parameter count
    static constexpr int badName = -9;      ///< a name the user could not type (PresetNameRules)

    static constexpr const char* bankTag = "BANK";
    static constexpr const char* subBankCountTag = "NBSB";
    static constexpr const char* subBankTag = "SBNK";
    static constexpr const char* presetCountTag = "NBPR";
    static constexpr const char* presetTag = "PRST";
    static constexpr const char* parameterCountTag = "NBPA";
    static constexpr const char* parameterNameTag = "PARA";
    static constexpr const char* parameterValueTag = "PARV";

    static constexpr const char* bankNameFile = "NomPreset";
    static constexpr const char* subBankNameFile = "NomBanque";
    static constexpr const char* presetNameFile = "NomInstrument";
    static constexpr const char* parameterFile = "Parametres";

    /** Reads a whole bank file into an empty bank record (version, name, sub-banks, presets and their
        parameter pairs). The leading chunk carries the settings' chunk tag, every other the tag of its
        place, and every name follows PresetNameRules; anything else refuses the whole file. Writes nothing;
       on failure the record's lists may be partly filled and the record is to be dropped. A name or value of
       256 characters or more arrives empty. */
    static int readBankFile(vrtxBank& bank, vrtxCCPFileIO* file, const vrtxFileSettings& settings);

    /** Writes a read bank into the store folder as <storeRoot>/<folderName> under bankName: sub-bank and
        preset folders with their name and parameter files. Whatever an earlier run left under that name is
        cleared first. On failure everything written is removed again and the code is answered. A parameter
        file holds one line per parameter: a name or value ends at its first line end. */
    static int storeNewBank(const vrtxBank& bank, const std::string& bankName,
                            const vrtxFileSettings& settings, const std::string& folderName);

    /** Reads stored bank <position> from its folders into the empty record and writes it as a bank file.
        Answers 0, or the first failure's code (the caller's close() then fails as well). */
    static int exportBank(vrtxBank& bank, vrtxCCPFileIO* file, const vrtxFileSettings& settings,
                          int position);
};

} // namespace vrtx
