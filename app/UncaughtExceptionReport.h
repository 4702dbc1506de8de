#pragma once

#include "platform/AnalyticsClient.h"

#include <juce_core/juce_core.h>

namespace orvane
{

/** The report of an exception nobody caught: a line of system version, orientation and machine, then the
    addresses of the call stack, given to the analytics client and written to a file in the user's cache
    folder, so it survives the process. */
class UncaughtExceptionReport
{
public:
    /** One hexadecimal address per frame, each followed by ";", leaving out the last four frames (the
        process's start-up, the same in every report). Only tokens beginning "0x" are addresses. */
    static juce::String processCallStack(const juce::StringArray& symbols);

    /** The calling thread's stack, one frame a line: index, image, address, symbol. */
    static juce::StringArray callStackSymbols();

    /** "v=VERSION;o=ORIENTATION;MACHINE;" followed by the compacted stack. */
    static juce::String reportText(const juce::String& systemVersion, int orientation,
                                   const juce::String& machine, const juce::StringArray& symbols);

    /** Writes the text to a new file in `folder` (made if missing), through a temporary file; returns the
        file, or an empty File when it could not be written. */
    static juce::File writeReport(const juce::File& folder, const juce::String& text,
                                  const juce::String& exceptionDescription);

    /** Where reports go: "Crash Reports" in the program's folder under the user's cache folder. */
    static juce::File reportFolder();

    /** Installs the process's handler: it reports the exception once through `analytics` (not owned, lives
        to the end of the process) and to reportFolder(), then aborts. */
    static void install(AnalyticsClient& analytics);

    /** A desktop has no device orientation: "unknown". */
    static constexpr int unknownOrientation = 0;
};

} // namespace orvane
