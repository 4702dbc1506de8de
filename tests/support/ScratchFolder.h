#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace testsupport
{

/** A folder of its own under the temporary folder, removed with everything in it. Made in one step by
    mkdtemp, so test processes running side by side never share one. */
class ScratchFolder
{
public:
    explicit ScratchFolder(const char* prefix = "ivs-test") : folder(make(prefix)) {}
    ~ScratchFolder()
    {
        if (folder != juce::File())
            folder.deleteRecursively();
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    juce::File file(const juce::String& name) const { return folder.getChildFile(name); }

    const juce::File folder;

private:
    static juce::File make(const char* prefix)
    {
        auto pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                           .getChildFile(juce::String(prefix) + "-XXXXXX")
                           .getFullPathName()
                           .toStdString();
        if (::mkdtemp(pattern.data()) == nullptr)
            return {};
        return juce::File(juce::String(pattern));
    }
};

} // namespace testsupport
