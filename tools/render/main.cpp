// ivs-render: plays a note list through the synth engine and writes a 44,100 Hz, 16-bit stereo WAV file.
//
// Note list: one note per line, "start-seconds note velocity length-seconds"; '#' starts a comment.
// Options: --patch plain|vs|heavy (default plain), --tail seconds after the last note-off (default 2),
//          --volume 0..1 (default 0.8), --voices 1-4 (default 4), --tone (adds the 440 Hz test tone).

#include "synth/EngineController.h"
#include "synth/SynthCore.h"
#include "tools/render/RenderPatches.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using vrtx::EngineController;
using vrtx::SynthCore;
using vrtx::SynthEngine;

constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;
constexpr int kBitsPerSample = 16;
// Size of the left and right buffers, and so the upper limit of what one pull may ask for.
constexpr int kPullFrames = 512;
// Must stay below SynthEngine::kNoteOnKind, because the sort in readNotes orders events of the
// same frame by this number.
constexpr int kNoteOffKind = 0;

// Half of a note: readNotes turns each line of the list into one note-on and one note-off. The
// frame counts from the start of the output, not from the previous event.
struct NoteEvent
{
    long frame = 0;
    int kind = kNoteOffKind;
    int note = 0;
    int velocity = 0;
};

struct Options
{
    std::string patch = "plain";
    double tailSeconds = 2.0;
    float volume = renderpatches::kDefaultVolume;
    int voices = renderpatches::kDefaultVoices;
    bool tone = false;
    std::string notesPath;
    std::string outputPath;
};

void usage()
{
    std::fputs(
        "usage: ivs-render [--patch plain|vs|heavy] [--tail seconds] [--volume v] [--voices n] [--tone]"
        " notes.txt out.wav\n",
        stderr);
}

// An option that needs a value but stands last on the command line falls through to the '-' test
// and is refused. A value is taken as it comes, even with a leading '-', so "--tail -1" is read as
// -1 and then raised to 0. Text that is not a number reads as 0, which for --voices becomes 1.
bool parseOptions(int argc, char** argv, Options& options)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--patch" && hasValue)
            options.patch = argv[++i];
        else if (arg == "--tail" && hasValue)
            options.tailSeconds = std::atof(argv[++i]);
        else if (arg == "--volume" && hasValue)
            options.volume = (float)std::atof(argv[++i]);
        else if (arg == "--voices" && hasValue)
            options.voices = std::atoi(argv[++i]);
        else if (arg == "--tone")
            options.tone = true;
        else if (!arg.empty() && arg[0] == '-')
            return false;
        else
            positional.push_back(arg);
    }
    if (positional.size() != 2)
        return false;
    if (options.patch != "plain" && options.patch != "vs" && options.patch != "heavy")
        return false;
    options.notesPath = positional[0];
    options.outputPath = positional[1];
    options.tailSeconds = std::max(0.0, options.tailSeconds);
    options.voices = std::clamp(options.voices, 1, 4);
    return true;
}

/** Reads the note list; false with a message on the first line that does not parse. */
bool readNotes(const std::string& path, std::vector<NoteEvent>& events, long& lastFrame)
{
    std::ifstream in(path);
    if (!in)
    {
        std::fprintf(stderr, "ivs-render: cannot open %s\n", path.c_str());
        return false;
    }
    std::string line;
    int lineNumber = 0;
    lastFrame = 0;
    while (std::getline(in, line))
    {
        ++lineNumber;
        // Without a '#', find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        std::istringstream fields(line);
        double start = 0.0, length = 0.0;
        int note = 0, velocity = 0;
        // Anything after the fourth field is ignored. Velocity 0 is refused.
        if (!(fields >> start >> note >> velocity >> length) || start < 0.0 || length < 0.0 || note < 0 ||
            note > 127 || velocity < 1 || velocity > 127)
        {
            std::fprintf(stderr, "ivs-render: %s:%d: expected \"start note velocity length\"\n", path.c_str(),
                         lineNumber);
            return false;
        }
        const long on = std::lround(start * kSampleRate);
        // Rounds the end time itself rather than adding a rounded length, so the two roundings
        // don't add up. A start of 0.5 and a length of 0.25 give frames 22050 and 33075.
        const long off = std::lround((start + length) * kSampleRate);
        events.push_back({ on, SynthEngine::kNoteOnKind, note, velocity });
        events.push_back({ off, kNoteOffKind, note, 0 });
        // Lines may come in any order and notes may overlap, so the last line need not hold the
        // latest note-off.
        lastFrame = std::max(lastFrame, off);
    }
    // Offs before ons at the same frame, so a repeated note starts again.
    std::stable_sort(events.begin(), events.end(),
                     [](const NoteEvent& a, const NoteEvent& b)
                     { return a.frame != b.frame ? a.frame < b.frame : a.kind < b.kind; });
    return true;
}

// Shifts the bytes out one at a time, so the result doesn't depend on the byte order of the host.
// 44100 is 0xAC44 and comes out in four bytes as 44 AC 00 00.
void appendLittleEndian(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back((char)((value >> (8 * i)) & 0xFF));
}

/** Writes next to the target first and renames over it only when every byte is out. */
bool writeWav(const std::string& path, const std::vector<float>& interleaved)
{
    const uint32_t dataBytes = (uint32_t)(interleaved.size() * sizeof(int16_t));
    std::string bytes;
    bytes.reserve(44 + dataBytes);
    bytes += "RIFF";
    // The RIFF size leaves out its own 8-byte header: 44 header bytes less 8 is 36.
    appendLittleEndian(bytes, 36 + dataBytes, 4);
    bytes += "WAVEfmt ";
    appendLittleEndian(bytes, 16, 4);
    appendLittleEndian(bytes, 1, 2); // PCM
    appendLittleEndian(bytes, kChannels, 2);
    appendLittleEndian(bytes, kSampleRate, 4);
    // Bytes per second: 44100 * 2 * 16 / 8 = 176400. The next field is the bytes per frame, 4.
    appendLittleEndian(bytes, kSampleRate * kChannels * kBitsPerSample / 8, 4);
    appendLittleEndian(bytes, kChannels * kBitsPerSample / 8, 2);
    appendLittleEndian(bytes, kBitsPerSample, 2);
    bytes += "data";
    appendLittleEndian(bytes, dataBytes, 4);
    for (float s : interleaved)
    {
        // Must come before the conversion, as a louder sample would not fit 16 bits. Both ends
        // scale to 32767, so -32768 is not produced. A sample of -0.5 rounds to -16384, or 0xC000,
        // and is stored as 00 C0.
        const float clipped = std::clamp(s, -1.0f, 1.0f);
        appendLittleEndian(bytes, (uint32_t)(uint16_t)(int16_t)std::lround(clipped * 32767.0f), 2);
    }

    const std::string temporary = path + ".part";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (f == nullptr)
    {
        std::fprintf(stderr, "ivs-render: cannot create %s\n", temporary.c_str());
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closes even after a short write, and checks the result because buffered bytes may fail to
    // reach the disk only here.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "ivs-render: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

// Returns 2 for a bad command line, 1 when the notes cannot be read or the WAV cannot be written,
// and 0 otherwise.
int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options))
    {
        usage();
        return 2;
    }
    std::vector<NoteEvent> events;
    long lastFrame = 0;
    if (!readNotes(options.notesPath, events, lastFrame))
        return 1;

    auto core = std::make_unique<SynthCore>();
    if (core->init() != 0)
        std::fputs("ivs-render: chorus or delay unavailable, rendering without them\n", stderr);
    EngineController& controller = *core->getController();
    if (options.patch == "vs")
        renderpatches::setUpVs(controller);
    else if (options.patch == "heavy")
        renderpatches::setUpHeavy(controller);
    else
        renderpatches::setUpPlain(controller);
    // Comes after the patch set-up, so the command line has the last word on voices and volume.
    core->setPlayMode(vrtx::VoiceAllocator::kModeRoundRobin);
    core->setVoiceCount(options.voices);
    core->setMasterVolume(options.volume);
    core->setTestTone(options.tone ? 1 : 0);

    // Let the set-up (routes, voice layout and its all-notes-off) take effect before the first note.
    std::vector<float> left(kPullFrames), right(kPullFrames);
    for (int settled = 0; settled < kPullFrames;)
    {
        // count goes in as the frames wanted and comes back as the frames rendered, which may be
        // fewer. This output is dropped and does not count towards position.
        int count = kPullFrames - settled, more = 0;
        core->pullReplacing(left.data(), right.data(), &count, &more);
        settled += count;
    }

    // With the last note-off at frame 33075 and a 2 second tail, this is 33075 + 88200 = 121275
    // frames.
    const long total = lastFrame + std::lround(options.tailSeconds * kSampleRate);
    std::vector<float> interleaved;
    interleaved.reserve((size_t)total * kChannels);
    size_t next = 0;
    long position = 0;
    while (position < total)
    {
        // Events are handed over between pulls, as the plug-in does; a pull renders at most 32 frames.
        while (next < events.size() && events[next].frame <= position)
        {
            const NoteEvent& e = events[next++];
            core->getEngine().postNoteEvent(e.kind, e.note, e.velocity);
        }
        long wanted = std::min<long>(total - position, kPullFrames);
        // Stops the pull at the next event so that it is posted on its own frame: at position 0
        // with an event at 20, only 20 frames are asked for. The loop above has taken everything
        // due, so the distance is at least 1.
        if (next < events.size())
            wanted = std::min(wanted, std::max<long>(1, events[next].frame - position));
        int count = (int)wanted, more = 0;
        core->pullReplacing(left.data(), right.data(), &count, &more);
        for (int i = 0; i < count; ++i)
        {
            interleaved.push_back(left[(size_t)i]);
            interleaved.push_back(right[(size_t)i]);
        }
        // Advances by what was delivered, not by what was wanted, or short pulls would leave gaps.
        position += count;
    }
    core->release();

    // Measured before writeWav clips, so a peak above 1 tells the user that the file has lost its
    // tops.
    float peak = 0.0f;
    for (float s : interleaved)
        peak = std::max(peak, std::fabs(s));
    if (!writeWav(options.outputPath, interleaved))
        return 1;
    std::printf("ivs-render: %s, %.2f s, peak %.3f%s\n", options.outputPath.c_str(),
                (double)total / kSampleRate, (double)peak, peak > 1.0f ? " (clipped)" : "");
    return 0;
}
