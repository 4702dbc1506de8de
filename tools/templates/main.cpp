// Writes the factory template sessions from the recipes in TemplateSessions.h.
// Usage: ivs-templates <folder>   (the checked-in copy lives in resources/Templates)
//        ivs-templates --auto-save-pictures <folder>   (the checked-in copy lives in resources)
#include "tools/templates/TemplateSessions.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--auto-save-pictures")
    {
        const auto written = templatesessions::writeAutoSavePictures(juce::File(juce::String(argv[2])));
        juce::DeletedAtShutdown::deleteAll();
        if (written.failed())
        {
            std::fprintf(stderr, "%s\n", written.getErrorMessage().toRawUTF8());
            return 1;
        }
        return 0;
    }
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output folder> | --auto-save-pictures <output folder>\n", argv[0]);
        return 2;
    }
    std::string error;
    const bool written = templatesessions::writeTemplateSessions(argv[1], error);
    // The screenshots' painting leaves the font cache behind.
    juce::DeletedAtShutdown::deleteAll();
    if (!written)
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
