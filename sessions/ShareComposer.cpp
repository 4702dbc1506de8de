/*
 * Describes a song for sharing and supplies the composer that turns each share down with a fixed
 * text. Callers ask isAvailable or read the error of the answer; no platform check is needed on
 * their side.
 */
#include "sessions/ShareComposer.h"

namespace orvane
{

namespace
{
class UnavailableShareComposer final : public ShareComposer
{
public:
    bool isAvailable() const override { return false; }
    Shared share(const Track&) override { return { false, {}, {}, notAvailableText }; }
};
} // namespace

ShareComposer::Track ShareComposer::trackFor(const juce::String& sessionName,
                                             const juce::StringArray& machineNames, double tempo,
                                             const juce::Image& cover)
{
    Track track;
    track.cover = cover;
    track.title = sessionName;
    track.tags = machineNames;
    // Added after the machines' names, so a song without machines still has three tags.
    track.tags.addArray(juce::StringArray{ "ORVANE", "KelvorOrvane", "Hazefold" });
    track.description = "<a href=\"https://orvane.example.org/\">Created with Orvane for iPad</a>";
    // The cast drops the fraction: 127.9 becomes 127.
    track.tempo = static_cast<int>(tempo);
    return track;
}

std::unique_ptr<ShareComposer> ShareComposer::platformComposer()
{
    return std::make_unique<UnavailableShareComposer>();
}

} // namespace orvane
