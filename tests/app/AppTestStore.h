#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace orvane
{

/** The preset store is process-wide and lives as long as the process: every test of this binary shares one
    temporary store, removed when the process ends. The folder is made atomically, because test processes run
    side by side and one must never take (and later delete) another's store. */
inline const juce::File& storeRoot()
{
    struct Root
    {
        juce::File folder = make();
        ~Root() { folder.deleteRecursively(); }

        static juce::File make()
        {
            const auto base = juce::File::getSpecialLocation(juce::File::tempDirectory);
            base.createDirectory();
            std::string pattern = base.getChildFile("ivs-app-tests-XXXXXX").getFullPathName().toStdString();
            if (::mkdtemp(pattern.data()) == nullptr)
                throw std::runtime_error("cannot make a temporary folder");
            return juce::File(pattern);
        }
    };
    static Root root;
    return root.folder;
}

} // namespace orvane
