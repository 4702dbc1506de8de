#pragma once

#include "platform/ui/ToolkitTimer.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace orvane
{

/** Where pushed messages reach this program: a JSON file dropped into a folder of its data ("push/
    message.json", an object with "aps": {"alert": text} and an optional "url"). The inbox looks once a
   second, takes the file away and hands on the message; a file that is too large or not such an object is
   taken away and dropped. Main thread. */
class PushInbox
{
public:
    static constexpr const char* fileName = "message.json";
    static constexpr double pollSeconds = 1.0;
    static constexpr juce::int64 maximumSize = 64 * 1024;

    using Received = std::function<void(const juce::var& message)>;

    PushInbox(const juce::File& folder, Received onReceived);

    /** The folder of the program's data where messages are dropped. */
    static juce::File standardFolder();

    void start() { timer.start(pollSeconds, true); }
    void stop() { timer.stop(); }
    /** Looks now; true when a message was handed on. */
    bool check();
    /** The message in the text, or none (void) for anything else. */
    static juce::var parse(const juce::String& text);

    const juce::File& messageFile() const { return file; }

private:
    juce::File file;
    Received received;
    platform::ui::ToolkitTimer timer;
};

} // namespace orvane
