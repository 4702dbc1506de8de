#include "host/SliceLoopFile.h"

#include "platform/RegularFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace orvane
{

namespace
{
/** Ticks at 480 per quarter note from ticks at the file's division: whole ticks, within a buffer's range. */
int sliceLoopPatternTick(double fileTicks, int division)
{
    const double ticks =
        std::floor(fileTicks / double(division) * double(SliceLoopFile::ticksPerQuarterNote));
    return int(juce::jlimit(0.0, double(std::numeric_limits<int>::max()), ticks));
}
} // namespace

juce::Array<juce::File> SliceLoopFile::findSlices(const juce::File& midiFile)
{
    const auto prefix = midiFile.getFileNameWithoutExtension();
    auto files = midiFile.getParentDirectory().findChildFiles(juce::File::findFiles, false, "*");
    // The listing's order depends on the file system: sorted, the same folder always gives the same notes.
    std::sort(files.begin(), files.end(),
              [](const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });

    juce::Array<juce::File> slices;
    for (const auto& file : files)
    {
        const auto name = file.getFileName();
        if (name.startsWith(prefix) && name.endsWith("wav"))
            slices.add(file);
        if (slices.size() == maxSlices)
            break;
    }
    return slices;
}

juce::MidiBuffer SliceLoopFile::readPattern(const juce::File& midiFile, int numSlices)
{
    juce::MemoryBlock data;
    if (numSlices <= 0 ||
        platform::RegularFile::read(midiFile, data, static_cast<std::size_t>(maxFileSize)).failed())
        return {};
    return readPattern(data.getData(), data.getSize(), numSlices);
}

juce::MidiBuffer SliceLoopFile::readPattern(const void* data, std::size_t numBytes, int numSlices)
{
    juce::MidiBuffer events;
    if (numSlices <= 0 || data == nullptr || numBytes > std::size_t(maxFileSize))
        return events;

    juce::MidiFile file;
    juce::MemoryInputStream stream(data, numBytes, false);
    // Matching is done below, in one pass over the one track used, not by the reader over every track.
    // A file that fails part way keeps the tracks read before the failure.
    (void)file.readFrom(stream, false);
    // Negative is SMPTE frames: there is no quarter note to count in, and 0 would divide by zero.
    const int division = file.getTimeFormat();
    if (division <= 0 || file.getNumTracks() < 2)
        return events;
    const auto& track = *file.getTrack(1);

    // A note-on ends at the next note-off of its note and channel, or at the next note-on of them.
    struct Note
    {
        const juce::MidiMessage* on = nullptr;
        const juce::MidiMessage* off = nullptr;
        double offTime = 0.0;
    };
    std::vector<Note> notes;
    std::array<int, 16 * 128> open;
    open.fill(-1);
    for (int i = 0; i < track.getNumEvents(); ++i)
    {
        const auto& message = track.getEventPointer(i)->message;
        // A damaged file can give a note byte with its top bit set.
        if (!message.isNoteOnOrOff() || !juce::isPositiveAndBelow(message.getNoteNumber(), 128))
            continue;
        auto& slot = open[size_t((message.getChannel() - 1) * 128 + message.getNoteNumber())];
        if (message.isNoteOff())
        {
            if (slot >= 0)
            {
                notes[size_t(slot)].off = &message;
                notes[size_t(slot)].offTime = message.getTimeStamp();
                slot = -1;
            }
            continue;
        }
        // A repeated note-on: the earlier note gets a note-off of its own at this time.
        if (slot >= 0)
            notes[size_t(slot)].offTime = message.getTimeStamp();
        slot = int(notes.size());
        notes.push_back({ &message, nullptr, -1.0 });
    }

    int slice = 0;
    for (const auto& note : notes)
    {
        if (note.offTime < 0.0)
            continue; // never ended
        if (slice == numSlices)
            break;
        auto on = *note.on;
        on.setNoteNumber(slice);
        auto off = note.off != nullptr ? *note.off : juce::MidiMessage::noteOff(note.on->getChannel(), slice);
        off.setNoteNumber(slice);
        events.addEvent(on, sliceLoopPatternTick(on.getTimeStamp(), division));
        events.addEvent(off, sliceLoopPatternTick(note.offTime, division));
        ++slice;
    }
    return events;
}

} // namespace orvane
