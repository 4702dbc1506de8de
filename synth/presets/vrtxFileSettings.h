#pragma once

#include <string>

namespace vrtx
{

/** The names from which the preset store builds its paths.

    One record per process, made by the first instrument and never destroyed; read-only after creation, so
    any thread may read it. The texts after storeRoot and indexFileName that nothing reads are kept so the
    record carries every name the store has ever used. */
class vrtxFileSettings
{
public:
    static constexpr const char* instrumentBaseFolderName = "Marovex-Lumenbay-VorthelVS";
    static constexpr const char* instrumentChunkTag = "VORTHELV";
    static constexpr const char* instrumentBankFileExtension = ".vortbank";
    static constexpr const char* instrumentBankFileFilter =
        "Vorthel-V2 Preset File (*.vortbank)|*.vortbank||";

    vrtxFileSettings(const char* baseFolderName, const char* chunkTag);

    /** The record the instrument makes: its base folder, chunk tag, bank-file extension and filter. */
    static vrtxFileSettings makeInstrumentSettings();

    void setBankFileExtension(const char* extension, const char* filter);

    std::string baseFolderName;
    std::string bankFileExtension;
    std::string bankFileFilter;
    std::string storeRoot{ "save" };
    std::string defaultFolderName{ "default" };
    std::string controlMidiFolder{ "save/controlMidi" };
    std::string controlName{ "control" };
    std::string separator{ "/" };
    std::string indexFileName{ "ambt.dat" };
    std::string sessionFileName{ "session.dat" };
    std::string runningName{ "running" };
    std::string modifiedName{ "modified" };
    std::string chunkTag;
};

} // namespace vrtx
