#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>

namespace
{
// Tests never read or write the user's own settings, presets or songs: each test process gets a home of its
// own.
void giveTheProcessAHomeOfItsOwn(const testsupport::ScratchFolder& home)
{
    if (home.folder == juce::File())
        return;
    const auto path = [&](const char* name) { return home.file(name).getFullPathName().toStdString(); };
    for (const auto& [variable, folder] :
         { std::pair{ "XDG_DATA_HOME", path("data") }, std::pair{ "XDG_CONFIG_HOME", path("config") },
           std::pair{ "XDG_CACHE_HOME", path("cache") }, std::pair{ "XDG_DOCUMENTS_DIR", path("documents") },
           std::pair{ "HOME", path("home") } })
        ::setenv(variable, folder.c_str(), 1);
}

// CTest counts an entry as skipped by this exit code. GoogleTest's own summary cannot tell: it says
// "0 tests passed" alike when all were skipped and when all failed.
constexpr int everyTestSkippedExitCode = 77;

bool everyTestThatRanWasSkipped()
{
    const auto& run = *::testing::UnitTest::GetInstance();
    return !GTEST_FLAG_GET(list_tests) && run.test_to_run_count() > 0 &&
           run.skipped_test_count() == run.test_to_run_count();
}
} // namespace

// JUCE's message manager and leak detectors expect to be initialised before any of its objects exist.
int main(int argc, char** argv)
{
    const testsupport::ScratchFolder home("ivs-test-home");
    giveTheProcessAHomeOfItsOwn(home);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
        if (result == 0 && everyTestThatRanWasSkipped())
            result = everyTestSkippedExitCode;
    }
    return result;
}
