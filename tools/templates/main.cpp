// Writes the factory template sessions from the recipes in TemplateSessions.h.
// Usage: ivs-templates <folder>   (the checked-in copy lives in resources/Templates)
#include "tools/templates/TemplateSessions.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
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
