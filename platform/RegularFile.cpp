/*
 * Reads files into memory with a fixed upper bound on size. readPrefix does the work: it opens
 * without blocking, checks the type on the open descriptor and reads up to one byte past the bound
 * to learn whether more follows. read turns such an overrun into a failure, and readText adds the
 * check that the bytes are text. Each clears its output first, so a failed call does not keep the
 * caller's old contents.
 */
#include "platform/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{

juce::String reason(int error)
{
    char buffer[256] = {};
    // The GNU strerror_r may return a fixed string and leave the buffer unused, so its return
    // value is what counts.
    return juce::String(strerror_r(error, buffer, sizeof(buffer)));
}

/** Closes the descriptor when it goes. */
struct Descriptor
{
    explicit Descriptor(int opened) : fd(opened) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

} // namespace

juce::Result RegularFile::readPrefix(const juce::File& file, juce::MemoryBlock& bytes, std::size_t maxBytes,
                                     bool& cut)
{
    bytes.reset();
    cut = false;
    const auto& path = file.getFullPathName();
    // Without O_NONBLOCK the open of a pipe waits for a writer that may never come.
    const Descriptor in(::open(path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (in.fd < 0)
        return juce::Result::fail("cannot open " + path + " (" + reason(errno) + ")");
    struct stat info
    {
    };
    if (::fstat(in.fd, &info) != 0)
        return juce::Result::fail("cannot read " + path + " (" + reason(errno) + ")");
    if (!S_ISREG(info.st_mode))
        return juce::Result::fail(path + " is not a regular file");

    // A file that grows while it is read is still read no further than the bound, plus one byte to tell.
    const auto size = static_cast<std::size_t>(std::max<off_t>(0, info.st_size));
    // With maxBytes 100, a file of 100 bytes asks for 101, gets 100 and is not cut; one of 250
    // gets 101 and is.
    std::size_t wanted = std::min(size, maxBytes) + 1;
    bytes.ensureSize(wanted, false);
    std::size_t got = 0;
    while (got < wanted)
    {
        const auto n = ::read(in.fd, static_cast<char*>(bytes.getData()) + got, wanted - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            // Saved first, because freeing the block may change errno.
            const int error = errno;
            bytes.reset();
            return juce::Result::fail("cannot read " + path + " (" + reason(error) + ")");
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
        if (got == wanted && wanted <= maxBytes)
        {
            // It grew since it was measured: look further, still within the bound.
            wanted = maxBytes + 1;
            bytes.ensureSize(wanted, false);
        }
    }
    cut = got > maxBytes;
    // Removes the extra byte that was read only to detect a longer file.
    bytes.setSize(std::min(got, maxBytes), false);
    return juce::Result::ok();
}

juce::Result RegularFile::read(const juce::File& file, juce::MemoryBlock& bytes, std::size_t maxBytes)
{
    bool cut = false;
    if (auto r = readPrefix(file, bytes, maxBytes, cut); r.failed())
        return r;
    if (cut)
    {
        bytes.reset();
        return juce::Result::fail(file.getFullPathName() + " is larger than " + juce::String(maxBytes) +
                                  " bytes");
    }
    return juce::Result::ok();
}

juce::Result RegularFile::readText(const juce::File& file, juce::String& text, std::size_t maxBytes)
{
    text = {};
    juce::MemoryBlock bytes;
    if (auto r = read(file, bytes, maxBytes); r.failed())
        return r;
    const auto size = bytes.getSize();
    // An empty file is valid and gives an empty text.
    if (size == 0)
        return juce::Result::ok();
    const auto* data = static_cast<const char*>(bytes.getData());
    // The size must fit the int that the JUCE calls take, and a zero byte would end the string
    // early.
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        std::memchr(data, 0, size) != nullptr ||
        !juce::CharPointer_UTF8::isValidString(data, static_cast<int>(size)))
        return juce::Result::fail(file.getFullPathName() + " is not UTF-8 text");
    text = juce::String::fromUTF8(data, static_cast<int>(size));
    return juce::Result::ok();
}

// Follows links, and is false for a failed stat as well as for another kind of file.
bool RegularFile::exists(const juce::File& file)
{
    struct stat info
    {
    };
    return ::stat(file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace platform
