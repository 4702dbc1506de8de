/*
 * Takes an exclusive, non-blocking flock in the constructor and records how that went; the
 * destructor lets go by closing the descriptor. The descriptor stays open only while the lock is
 * held, so it is -1 in both other states.
 */
#include "platform/InstanceLock.h"

#include "platform/StoragePaths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform
{

namespace
{

// GNU strerror_r answers with the message and, unlike strerror, is safe beside other threads.
juce::String errorText(int error)
{
    char buffer[256] = {};
    return juce::String(strerror_r(error, buffer, sizeof(buffer)));
}

} // namespace

InstanceLock::InstanceLock(const juce::File& lockFile)
{
    const auto& path = lockFile.getFullPathName();
    if (const auto made = lockFile.getParentDirectory().createDirectory(); made.failed())
    {
        reason = "cannot make the folder of " + path + ": " + made.getErrorMessage();
        return;
    }
    descriptor = ::open(path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0)
    {
        // Saved first, since building the message may overwrite errno.
        const int error = errno;
        reason = "cannot open " + path + ": " + errorText(error);
        return;
    }
    // A signal can interrupt flock without deciding anything, so only EINTR is tried again.
    int locked = 0;
    do
        locked = ::flock(descriptor, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked == 0)
    {
        lockState = State::held;
        return;
    }
    // The lock belongs to the open file, so a second InstanceLock on the same path within this
    // process also ends up here.
    if (const int error = errno; error == EWOULDBLOCK)
        lockState = State::heldElsewhere;
    else
        reason = "cannot lock " + path + ": " + errorText(error);
    ::close(descriptor);
    descriptor = -1;
}

InstanceLock::~InstanceLock()
{
    // Closing the only descriptor of the open file lets go of the lock.
    if (descriptor >= 0)
        ::close(descriptor);
}

juce::File InstanceLock::standardLockFile()
{
    return juce::File(StoragePaths::dataFolder() + ".lock");
}

} // namespace platform
