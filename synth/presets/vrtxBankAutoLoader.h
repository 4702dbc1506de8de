#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace vrtx
{

class vrtxIAutoloaderSupport;

/** Imports a list of factory bank files through its support object: each file whose bank is not yet
    stored is opened and handed over. A thread class so that the work could move off the caller's thread;
    the autoload calls run() directly and starts no thread. */
class vrtxBankAutoLoader : public juce::Thread
{
public:
    static constexpr const char* threadName = "autoload";

    /** Neither the support object nor the list is owned; both must outlive the loader. */
    vrtxBankAutoLoader(vrtxIAutoloaderSupport& support, const std::vector<std::string>& files);
    ~vrtxBankAutoLoader() override;

    void run() override;

    /** The files of the last run that could not be opened or imported, in order. */
    const std::vector<std::string>& failedFiles() const { return failed; }

private:
    vrtxIAutoloaderSupport& support;
    const std::vector<std::string>& files;
    std::vector<std::string> failed;

    JUCE_DECLARE_NON_COPYABLE(vrtxBankAutoLoader)
};

} // namespace vrtx
