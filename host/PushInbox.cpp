#include "host/PushInbox.h"

#include "platform/RegularFile.h"
#include "platform/SafeJson.h"
#include "platform/StoragePaths.h"

namespace orvane
{

PushInbox::PushInbox(const juce::File& folder, Received onReceived)
    // The timer looks again; what was found is handed on inside.
    : file(folder.getChildFile(fileName)), received(std::move(onReceived)), timer([this] { (void)check(); })
{
}

juce::File PushInbox::standardFolder()
{
    return juce::File(platform::StoragePaths::dataFolder()).getChildFile("push");
}

juce::var PushInbox::parse(const juce::String& text)
{
    juce::var message;
    if (platform::SafeJson::parse(text, message).failed() || !message.isObject())
        return {};
    const auto aps = message.getProperty("aps", {});
    if (!aps.isObject() || !aps.getProperty("alert", {}).isString())
        return {};
    return message;
}

bool PushInbox::check()
{
    if (!file.exists())
        return false;
    // Anything but a small regular file of text is dropped unread: a pipe or a link to a device there would
    // otherwise hold the program.
    juce::String text;
    // What cannot be read is no message, and goes as any other does.
    (void)platform::RegularFile::readText(file, text, static_cast<std::size_t>(maximumSize));
    // Taken away first, so a message that upsets the receiver is not handed on again and again.
    (void)file.deleteFile();
    const auto message = parse(text);
    if (message.isVoid())
        return false;
    if (received)
        received(message);
    return true;
}

} // namespace orvane
