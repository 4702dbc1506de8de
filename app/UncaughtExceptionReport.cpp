/*
 * Turns an exception that ends in std::terminate into one compact report, passes it to the
 * analytics client, saves it as a text file and aborts the process. install() stores the client
 * and registers the handler, which runs on whichever thread terminated. The handler describes the
 * exception, then callStackSymbols() prints the stack as lines and processCallStack() reduces them
 * to bare addresses, so those two must agree on the "0x" form of an address. writeReport() returns
 * an empty File on failure, and the handler then leaves the path out of its message.
 */
#include "app/UncaughtExceptionReport.h"

#include "app/KDev.h"
#include "platform/BundleInfo.h"
#include "platform/StoragePaths.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

namespace orvane
{

namespace
{
constexpr int framesLeftOut = 4;
constexpr int maxFrames = 128;

// Null until install() has run. Atomic because the handler reads it on the thread that terminates,
// which need not be the one that installed it.
std::atomic<AnalyticsClient*> installedAnalytics{ nullptr };

// An exception_ptr cannot be inspected directly, so the exception is thrown again and caught by
// type. The pointer is null when std::terminate was called with no exception in flight, and
// rethrowing null is not allowed, hence the early return.
juce::String describe(const std::exception_ptr& exception)
{
    if (exception == nullptr)
        return "terminate without an exception";
    try
    {
        std::rethrow_exception(exception);
    }
    catch (const std::exception& e)
    {
        return juce::String(e.what());
    }
    catch (...) // anything thrown, whatever its type, is still reported
    {
        return "an exception of unknown type";
    }
}

[[noreturn]] void uncaughtExceptionHandler()
{
    const auto description = describe(std::current_exception());
    const auto text = UncaughtExceptionReport::reportText(
        KDev::systemVersion(), UncaughtExceptionReport::unknownOrientation, KDev::platformString(),
        UncaughtExceptionReport::callStackSymbols());
    // The client is told before the disk is touched, so a folder that cannot be written does not
    // cost it the report.
    if (auto* analytics = installedAnalytics.load())
        analytics->logError("Uncaught", text, description);
    const auto file =
        UncaughtExceptionReport::writeReport(UncaughtExceptionReport::reportFolder(), text, description);
    std::cerr << "Uncaught exception: " << description;
    if (file != juce::File())
        std::cerr << " (reported in " << file.getFullPathName() << ")";
    std::cerr << std::endl;
    // A terminate handler must not return.
    std::abort();
}
} // namespace

juce::String UncaughtExceptionReport::processCallStack(const juce::StringArray& symbols)
{
    juce::String result;
    result.preallocateBytes(255);
    for (int i = 0; i < symbols.size() - framesLeftOut; ++i)
    {
        juce::StringArray tokens;
        tokens.addTokens(symbols[i], " \t\r\n", "");
        tokens.removeEmptyStrings();
        // Splitting at whitespace isolates the address column: "0x00000001000a2b3c" becomes
        // "00000001000a2b3c;", while the index, image and symbol tokens are passed over.
        for (const auto& token : tokens)
            if (token.startsWith("0x"))
                result << token.substring(2) << ";";
    }
    return result;
}

juce::StringArray UncaughtExceptionReport::callStackSymbols()
{
    void* frames[maxFrames];
    // The innermost frame comes first, which is why processCallStack() drops its frames from the
    // end of the list.
    const int count = ::backtrace(frames, maxFrames);
    juce::StringArray lines;
    for (int i = 0; i < count; ++i)
    {
        Dl_info info{};
        juce::String image = "???", symbol;
        long offset = 0;
        if (::dladdr(frames[i], &info) != 0)
        {
            if (info.dli_fname != nullptr)
                image = juce::String(info.dli_fname).fromLastOccurrenceOf("/", false, false);
            if (info.dli_sname != nullptr)
            {
                int status = 0;
                // Names that are not mangled C++, such as "main", give a non-zero status and are
                // kept as they stand. The returned buffer comes from malloc, so it is released
                // with free, which accepts null.
                char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
                symbol = status == 0 && demangled != nullptr ? juce::String(demangled)
                                                             : juce::String(info.dli_sname);
                std::free(demangled);
                offset =
                    static_cast<long>(static_cast<char*>(frames[i]) - static_cast<char*>(info.dli_saddr));
            }
        }
        char address[32];
        // "0x", sixteen zero-padded digits and the terminator take 19 of the 32 characters.
        std::snprintf(address, sizeof(address), "0x%016llx",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(frames[i])));
        // Image and symbol names never start with "0x" in practice; a symbol's own spaces stay inside it.
        lines.add(juce::String(i).paddedRight(' ', 4) + image.paddedRight(' ', 24) + " " +
                  juce::String(address) + " " +
                  (symbol.isEmpty() ? juce::String("?")
                                    : symbol + " + " + juce::String(static_cast<juce::int64>(offset))));
    }
    return lines;
}

juce::String UncaughtExceptionReport::reportText(const juce::String& systemVersion, int orientation,
                                                 const juce::String& machine,
                                                 const juce::StringArray& symbols)
{
    return "v=" + systemVersion + ";o=" + juce::String(orientation) + ";" + machine + ";" +
           processCallStack(symbols);
}

juce::File UncaughtExceptionReport::writeReport(const juce::File& folder, const juce::String& text,
                                                const juce::String& exceptionDescription)
{
    if (!folder.createDirectory())
        return {};
    const auto stamp = juce::Time::getCurrentTime().formatted("%Y-%m-%d-%H%M%S");
    // Two reports within the same second share a stamp, so the second gets a different name
    // instead of replacing the first.
    const auto file = folder.getNonexistentChildFile("Uncaught-" + stamp, ".txt", false);
    // The inner scope closes the stream before the temporary file takes the target's place. On an
    // early return the target is never created, and the TemporaryFile removes what was written.
    juce::TemporaryFile temporary(file);
    {
        juce::FileOutputStream out(temporary.getFile());
        if (!out.openedOk())
            return {};
        out << "Uncaught\n" << exceptionDescription << "\n" << text << "\n";
        out.flush();
        // Checked after the flush, since a full disk may show only when buffered bytes are really
        // written.
        if (out.getStatus().failed())
            return {};
    }
    return temporary.overwriteTargetFileWithTemporary() ? file : juce::File();
}

juce::File UncaughtExceptionReport::reportFolder()
{
    return juce::File(platform::StoragePaths::cachesFolder())
        .getChildFile(platform::bundleName)
        .getChildFile("Crash Reports");
}

void UncaughtExceptionReport::install(AnalyticsClient& analytics)
{
    // Stored before the handler is registered, so the handler cannot run from here and find no
    // client.
    installedAnalytics = &analytics;
    std::set_terminate(uncaughtExceptionHandler);
}

} // namespace orvane
