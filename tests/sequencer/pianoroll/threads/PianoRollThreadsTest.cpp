// Edits from this thread while another thread runs the blocks and records into the edited loop; built
// alone under ThreadSanitizer as well.

#include "PianoRollThreadScenario.h"

#include <gtest/gtest.h>

namespace orvane::pianoroll
{
namespace
{

TEST(PianoRollThreads, EditsWhileBlocksRunAndRecordEndAsBetweenBlocks)
{
    const auto expected = editBetweenOwnBlocks();
    // The recorded key is in, on its own row, untouched by the edits.
    EXPECT_EQ(std::count_if(expected.begin(), expected.end(),
                            [](const std::string& line)
                            { return line.find(" 144 50 80") != std::string::npos; }),
              1);
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        SCOPED_TRACE(attempt);
        const auto run = editWhileBlocksRun();
        EXPECT_EQ(run.loop, expected);
        EXPECT_EQ(run.editorList, expected);
        EXPECT_EQ(run.keptBlocks, 0) << "loop events played late";
    }
}

} // namespace
} // namespace orvane::pianoroll
