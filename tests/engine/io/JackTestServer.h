#pragma once

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace orvane::test
{

/** A private JACK server on the dummy driver, for one test: started under the tests' one name, made the
   default server of this process while it lives, and always killed when the object goes. JACK names a
   client's socket after the client alone, whatever its server, so two tests whose clients share a name would
   take each other's notices: every JACK test on the machine holds one lock file while its server lives (the
    window tests take the same lock with flock). */
class JackTestServer
{
public:
    JackTestServer()
    {
        const char* temporary = std::getenv("TMPDIR");
        const std::string lockPath =
            std::string(temporary != nullptr && *temporary != 0 ? temporary : "/tmp") +
            "/ivs-jack-tests.lock";
        lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (lockFd < 0 || ::flock(lockFd, LOCK_EX) != 0)
        {
            problem = "cannot take the JACK tests' lock " + lockPath;
            return;
        }

        // One name for every test's server, as they run one at a time under the lock: a server ended by force
        // leaves its entry in JACK's shared registry, and only a server of the same name takes it back.
        name = "ivs-unit-test";

        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0)
        {
            problem = "cannot make a pipe for jackd's output";
            return;
        }

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);

        std::string nameArgument = name;
        const char* arguments[] = { "jackd",         "-v", "-n",    nameArgument.c_str(),
                                    "--no-realtime", "-d", "dummy", "-r",
                                    "44100",         "-p", "512",   nullptr };
        const int spawned =
            ::posix_spawnp(&pid, "jackd", &actions, nullptr, const_cast<char* const*>(arguments), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);

        if (spawned != 0)
        {
            pid = 0;
            ::close(pipeEnds[0]);
            problem = "jackd is not installed (scripts/setup installs jackd2)";
            return;
        }

        // Drains jackd's output for its whole life, so it never blocks on a full pipe, and watches for the
        // line that says the server runs.
        reader = std::thread(
            [this, fd = pipeEnds[0]]
            {
                std::string pending;
                char chunk[4096];
                ssize_t got = 0;
                while ((got = ::read(fd, chunk, sizeof(chunk))) > 0)
                {
                    pending.append(chunk, static_cast<size_t>(got));
                    if (pending.find("JackServer::Start") != std::string::npos)
                    {
                        std::lock_guard<std::mutex> guard(mutex);
                        ready = true;
                        changed.notify_all();
                    }
                    if (pending.size() > 8192)
                        pending.erase(0, pending.size() - 64);
                }
                ::close(fd);
                std::lock_guard<std::mutex> guard(mutex);
                ended = true;
                changed.notify_all();
            });

        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(20), [this] { return ready || ended; });
        if (!ready)
            problem = "jackd did not start with the dummy driver";
        else
            ::setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    }

    ~JackTestServer()
    {
        ::unsetenv("JACK_DEFAULT_SERVER");
        if (pid > 0)
        {
            ::kill(pid, SIGTERM);
            int status = 0;
            for (int attempt = 0; attempt < 100; ++attempt)
            {
                if (::waitpid(pid, &status, WNOHANG) == pid)
                {
                    pid = 0;
                    break;
                }
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait_for(lock, std::chrono::milliseconds(50), [this] { return ended; });
            }
            if (pid > 0)
            {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
            }
        }
        if (reader.joinable())
            reader.join();
        if (lockFd >= 0)
            ::close(lockFd);
    }

    bool isRunning() const { return problem.empty(); }
    const std::string& whyNotRunning() const { return problem; }
    const std::string& serverName() const { return name; }

    JackTestServer(const JackTestServer&) = delete;
    JackTestServer& operator=(const JackTestServer&) = delete;

private:
    std::string name;
    std::string problem;
    pid_t pid = 0;
    int lockFd = -1;
    std::thread reader;
    std::mutex mutex;
    std::condition_variable changed;
    bool ready = false;
    bool ended = false;
};

} // namespace orvane::test
