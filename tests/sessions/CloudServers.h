/*
 * Starts the local store servers the cloud tests talk to and hands out settings that point at
 * them. The constructor checks for node and s3rver, makes a certificate, launches the Python
 * script and reads one line with three ports; a step that fails leaves its reason in why and ends
 * construction early. CloudServersSuite builds one such object per suite, shares it through a
 * static pointer and skips its tests while why is set. A test picks a server by passing one of the
 * ports to settings().
 */
#pragma once

#include "sessions/CloudStore.h"

#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace orvane::cloudtest
{

constexpr const char* accessKey = "S3RVER";
constexpr const char* secretKey = "S3RVER";
constexpr const char* bucket = "ivs-sessions";
constexpr const char* region = "us-east-1";

inline juce::File testSources()
{
    // __FILE__ holds the path the compiler was given, so a binary run against a tree elsewhere
    // needs the variable to find the script.
    if (const char* root = std::getenv("IVS_SOURCE_DIR"))
        return juce::File(root).getChildFile("tests/sessions");
    return juce::File(__FILE__).getParentDirectory();
}

inline juce::File s3rverProgram()
{
    juce::String folder = IVS_S3RVER_DIR;
    // The variable read at run time wins over the folder compiled in.
    if (const char* chosen = std::getenv("IVS_S3RVER_DIR"))
        folder = chosen;
    return juce::File(folder).getChildFile("node_modules/s3rver/bin/s3rver.js");
}

/** s3rver, the two proxies and the hostile server of cloud_servers.py, started once for the suite on loopback
   with a certificate made here. */
class CloudServers
{
public:
    CloudServers()
    {
        if (std::system("command -v node > /dev/null") != 0)
        {
            why = "node is not installed (scripts/setup installs it)";
            return;
        }
        if (!s3rverProgram().existsAsFile())
        {
            why = "s3rver is not installed: run tools/s3rver/install.sh";
            return;
        }
        cert = scratch.file("cert.pem");
        // The key stays local because the servers alone need it; the certificate is a member
        // because settings() hands it to clients as their caFile.
        const auto key = scratch.file("key.pem");
        const juce::String makeCertificate =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
            "subjectAltName=IP:127.0.0.1 -keyout '" +
            key.getFullPathName() + "' -out '" + cert.getFullPathName() + "' 2> /dev/null";
        if (std::system(makeCertificate.toRawUTF8()) != 0)
        {
            why = "openssl could not make a test certificate";
            return;
        }
        const juce::StringArray command{ "python3",
                                         testSources().getChildFile("cloud_servers.py").getFullPathName(),
                                         s3rverProgram().getFullPathName(),
                                         scratch.file("data").getFullPathName(),
                                         cert.getFullPathName(),
                                         key.getFullPathName(),
                                         bucket,
                                         accessKey,
                                         secretKey,
                                         region };
        if (!servers.start(command, juce::ChildProcess::wantStdOut))
        {
            why = "python3 could not start the servers";
            return;
        }
        // One byte at a time: a read waits until its whole buffer is filled.
        juce::String output;
        char byte = 0;
        // Also ends when a read yields no byte, as when the script exits early; the check of the
        // words below then reports what had come so far.
        while (!output.endsWithChar('\n') && servers.readProcessOutput(&byte, 1) == 1)
            output +=
                juce::String::charToString(static_cast<juce::juce_wchar>(static_cast<unsigned char>(byte)));
        juce::StringArray words;
        words.addTokens(output.trim(), " ", "");
        // A good line splits into four words, such as "READY 4001 4002 4003".
        if (words.size() != 4 || words[0] != "READY")
        {
            why = "the test servers did not start: " + output;
            return;
        }
        verifyingPort = words[1].getIntValue();
        droppingPort = words[2].getIntValue();
        hostilePort = words[3].getIntValue();
    }

    ~CloudServers() { (void)servers.kill(); }

    CloudSettings settings(int port, const juce::String& secret = secretKey) const
    {
        return { "https://127.0.0.1:" + juce::String(port),
                 bucket,
                 region,
                 accessKey,
                 secret,
                 cert.getFullPathName() };
    }

    // Declared first and so destroyed last: the destructor body has killed the servers by then,
    // whose data, key and certificate lie in here.
    testsupport::ScratchFolder scratch{ "ivs-cloud" };
    juce::ChildProcess servers;
    juce::File cert;
    // Empty means the servers are up; the ports below hold real values in that case alone.
    juce::String why;
    int verifyingPort = 0;
    int droppingPort = 0;
    int hostilePort = 0;
};

/** A suite over one set of the servers, started before its first test and ended after its last; each test is
    skipped, saying why, when they could not start. */
class CloudServersSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { servers = std::make_unique<CloudServers>(); }
    static void TearDownTestSuite() { servers.reset(); }

    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so tests may use the ports without
        // checking why themselves.
        if (servers->why.isNotEmpty())
            GTEST_SKIP() << servers->why.toStdString();
    }

    static inline std::unique_ptr<CloudServers> servers;
};

} // namespace orvane::cloudtest
