/*
 * Gives tests a short-lived HTTPS server on the loopback address, run as a child process. A test
 * calls start, which makes key and certificate, launches the script and learns its port; address
 * then gives the base URL and readLine the script's next printed line. The destructor ends the
 * process and deletes the folder.
 */
#pragma once

#include "platform/ui/ImageLibrary.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace orvane::test
{

inline juce::File sourceTree()
{
    if (const char* fromTestRun = std::getenv("IVS_SOURCE_DIR"))
        return juce::File(fromTestRun);
    return platform::ui::ImageLibrary::sourceTreeFolder().getParentDirectory().getParentDirectory();
}

/** A self-signed certificate for 127.0.0.1 made with openssl, and Python's server answering one request:
    a PUT is captured and printed, a GET is answered as https_capture_server.py says. */
struct LoopbackHttpsServer
{
    /** Fails the test when openssl or python3 cannot do their part. The server ends after `requests`. */
    void start(int requests = 1)
    {
        // A failed ASSERT returns from start only, so the calling test goes on, with port still 0.
        ASSERT_TRUE(folder.createDirectory());
        juce::ChildProcess openssl;
        ASSERT_TRUE(openssl.start(juce::StringArray{
            "openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", key().getFullPathName(), "-out", certificate().getFullPathName(), "-days", "1",
            "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1" }))
            << "openssl is needed";
        // Reading up to the end of the output waits for openssl, so its files are written before
        // the next check.
        openssl.readAllProcessOutput();
        ASSERT_TRUE(certificate().existsAsFile());
        ASSERT_TRUE(server.start(
            juce::StringArray{
                "python3", sourceTree().getChildFile("tests/host/https_capture_server.py").getFullPathName(),
                certificate().getFullPathName(), key().getFullPathName(), juce::String(requests) },
            juce::ChildProcess::wantStdOut));
        // Blocks until the script prints its first line; "PORT 50123" gives 50123.
        const auto first = readLine();
        ASSERT_TRUE(first.startsWith("PORT ")) << first;
        port = first.fromFirstOccurrenceOf(" ", false, false).getIntValue();
    }
    ~LoopbackHttpsServer()
    {
        server.kill();
        folder.deleteRecursively();
    }

    // Reads single bytes so that nothing after the newline is swallowed. An empty result means a
    // blank line or the end of the output.
    juce::String readLine()
    {
        juce::String line;
        char c = 0;
        while (server.readProcessOutput(&c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    juce::File certificate() const { return folder.getChildFile("cert.pem"); }
    juce::File key() const { return folder.getChildFile("key.pem"); }
    juce::String address() const { return "https://127.0.0.1:" + juce::String(port); }

    // This only picks an unused path; start creates the folder.
    juce::File folder = juce::File::createTempFile("push-server");
    juce::ChildProcess server;
    int port = 0;
};

} // namespace orvane::test
