/*
 * Runs the current test a second time in a child process whose network namespace has only
 * loopback. The first call to enter() tries out such a namespace, then starts this same executable
 * there with a filter for the one test. In the child, enter() finds the marker variable, checks
 * the interfaces and lets the body run. The child's exit code becomes the outcome in the parent.
 */
#include "tests/sequencer/OwnNetwork.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace orvane::test
{

namespace
{
constexpr const char* insideVariable = "IVS_OWN_NETWORK";
// Loopback up, and multicast sent out of it, which Link's discovery needs.
constexpr const char* bringUpLoopback = "ip link set lo up && ip route add 224.0.0.0/4 dev lo";

std::string& lastReason()
{
    static std::string reason;
    return reason;
}

// Runs argv with the variable that marks the namespace; -1 when it could not be started or did not exit.
int run(std::vector<std::string> arguments)
{
    // The spawn call wants null-terminated arrays of mutable pointers. They point into the
    // by-value arguments and the marker string, which live until the child has been waited for.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::string marker = std::string(insideVariable) + "=1";
    std::vector<char*> envp;
    for (char** variable = environ; *variable != nullptr; ++variable)
        envp.push_back(*variable);
    envp.push_back(marker.data());
    envp.push_back(nullptr);

    pid_t child = 0;
    if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    // A child killed by a signal has no exit code and gives -1, which no real exit code can equal.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool onlyLoopback()
{
    ifaddrs* interfaces = nullptr;
    // When the interfaces cannot be listed the answer is false, so the test body does not run.
    if (::getifaddrs(&interfaces) != 0)
        return false;
    bool loopbackOnly = true;
    for (auto* entry = interfaces; entry != nullptr; entry = entry->ifa_next)
        if (std::strcmp(entry->ifa_name, "lo") != 0)
            loopbackOnly = false;
    ::freeifaddrs(interfaces);
    return loopbackOnly;
}

std::string ownPath()
{
    std::vector<char> path(4096);
    const auto length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    return length > 0 ? std::string(path.data(), static_cast<size_t>(length)) : std::string();
}
} // namespace

OwnNetwork::Where OwnNetwork::enter()
{
    if (const char* marker = std::getenv(insideVariable); marker != nullptr && std::string(marker) == "1")
    {
        if (onlyLoopback())
            return Where::here;
        // Never talk over a real interface, whatever the environment says.
        ADD_FAILURE() << insideVariable << " is set but interfaces other than loopback are present";
        return Where::ranInside;
    }

    // A trial run without the test, so a machine that cannot make the namespace yields a skip
    // reason and not a test failure.
    if (const int made = run({ "unshare", "-rn", "sh", "-c", bringUpLoopback }); made != 0)
    {
        lastReason() = "cannot make a network namespace with only loopback up (unshare -rn and ip, exit " +
                       std::to_string(made) + ")";
        return Where::unavailable;
    }

    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    // After "sh -c script", the next argument becomes $0 and the rest "$@", here the executable's
    // path and the filter. With exec the test replaces the shell, so its exit code is the one
    // returned.
    const auto script = std::string(bringUpLoopback) + " && exec \"$0\" \"$@\"";
    const int result = run({ "unshare", "-rn", "sh", "-c", script, ownPath(), filter });
    EXPECT_EQ(result, 0) << "the test failed inside its own network namespace (output above)";
    return Where::ranInside;
}

const std::string& OwnNetwork::reason()
{
    return lastReason();
}

} // namespace orvane::test
