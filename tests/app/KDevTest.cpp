/*
 * Checks the one-line launch summary, first from fixed fields and then from the running program
 * and machine.
 */
#include "app/KDev.h"

#include <gtest/gtest.h>

namespace orvane
{
namespace
{

TEST(KDev, SummaryKeepsTheShapeOfTheLaunchLine)
{
    // The system name and version are joined without a space, hence Linux6.1.0-18-amd64.
    EXPECT_EQ(KDev::formatSummary({ "IVORTHELVS", "1.0", "AdHoc", "ThinkPad X1", "Linux", "6.1.0-18-amd64" }),
              "IVORTHELVS v1.0 (AdHoc). Device=ThinkPad X1 Linux6.1.0-18-amd64");
}

TEST(KDev, SummaryNamesThisProgramAndMachineAndIsPrintedOnStandardErrorWhenAsked)
{
    auto& dev = KDev::sharedKDev();
    // Both calls must return the same object, not equal copies.
    EXPECT_EQ(&dev, &KDev::sharedKDev());

    testing::internal::CaptureStderr();
    const auto quiet = dev.buildSummary(false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    const auto printed = dev.buildSummary(true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), printed.toStdString() + "\n");

    // The flag decides only whether the line is printed; the returned text is the same either way.
    EXPECT_EQ(quiet, printed);
    EXPECT_TRUE(printed.startsWith("IVORTHELVS v" + dev.buildVersion() + " (AdHoc). Device=")) << printed;
    EXPECT_TRUE(printed.endsWith(" " + KDev::systemName() + KDev::systemVersion())) << printed;
    EXPECT_TRUE(printed.contains("Device=" + KDev::platformString() + " ")) << printed;
}

} // namespace
} // namespace orvane
