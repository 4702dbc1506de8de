#pragma once

// Reference renders: a fixed list of sounds played with one fixed note pattern and kept as files, so that a
// change in how the engine computes can be checked against what it played before.
//
// Header only: the generator (ivs-reference-render) and the test that compares against its files share the
// list, the note pattern, the rendering and the file format.
//
// File format, one file per sound (<name>.f32z): the left channel's frames, then the right's, as float32
// rounded to their upper three bytes (16 significant bits: a stored sample is within 2^-16 of the render,
// some 96 dB below the sample itself); the bytes regrouped by significance (every sample's lowest kept byte,
// then every middle byte, then every sign-and-exponent byte) so that like bytes sit together, then zlib. The
// lowest byte is noise that no compressor shrinks; what it held is kept as a hash of the whole render in
// index.txt, which tells an unchanged render from a nearly unchanged one.

#include "platform/StoragePaths.h"
#include "synth/SynthCore.h"
#include "synth/VorthelV.h"
#include "synth/presets/vrtxFileSettings.h"
#include "synth/presets/vrtxPresetManager.h"
#include "synth/presets/vrtxPresetTree.h"
#include "tools/render/RenderPatches.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

namespace reference
{

namespace fs = std::filesystem;

constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;
/** 0.5 s: attack, sustain, release, a second attack over the first release's tail, and a last tail. */
constexpr int kFrames = 22050;
constexpr int kHostBlock = 512;
/** Blocks rendered and thrown away after the sound is set up, before the pattern's frame 0. */
constexpr int kSettleBlocks = 2;

constexpr const char* kIndexFile = "index.txt";
constexpr const char* kSoundFileSuffix = ".f32z";

struct Sound
{
    const char* name;
    /** Render-tool patch (plain, vs, heavy), played on the synth core alone; nullptr for a factory preset. */
    const char* patch;
    const char* bank;
    const char* subBank;
    const char* preset;
    /** A parameter set after the preset is in place (-1: none), to push a filter into self-oscillation. */
    int parameterId;
    float parameterValue;
    /** The filter rings on its own: compared by pitch and level rather than sample by sample. */
    bool selfOscillating;
};

/** Filter Resonance and VS Filter Resonance; 0.9 lies above where both filters start to oscillate. */
constexpr int kResonanceId = 19;
constexpr int kVsResonanceId = 23;
constexpr float kRingingResonance = 0.9f;

inline const std::vector<Sound>& sounds()
{
    static const std::vector<Sound> list = {
        { "plain", "plain", nullptr, nullptr, nullptr, -1, 0.0f, false },
        { "vs", "vs", nullptr, nullptr, nullptr, -1, 0.0f, false },
        { "heavy", "heavy", nullptr, nullptr, nullptr, -1, 0.0f, false },
        // Pads: the first-run preset, a resonant sweep, a looping vector, LFO on the wave pitch.
        { "VelvetHalo", nullptr, "Landscapes", "Pads", "VelvetHalo", -1, 0.0f, false },
        { "NebulaSweep", nullptr, "Landscapes", "Pads", "NebulaSweep", -1, 0.0f, false },
        { "GlassMotion", nullptr, "Landscapes", "Pads", "GlassMotion", -1, 0.0f, false },
        { "ChoirShimmer", nullptr, "Landscapes", "Pads", "ChoirShimmer", -1, 0.0f, false },
        // Basses: mono, legato and glide; resonance, sync, unison, a wheel LFO on the filter.
        { "RubberDrive", nullptr, "Analog", "Basses", "RubberDrive", -1, 0.0f, false },
        { "SteelPluck", nullptr, "Analog", "Basses", "SteelPluck", -1, 0.0f, false },
        { "ThickGrowl", nullptr, "Analog", "Basses", "ThickGrowl", -1, 0.0f, false },
        { "DeepSlide", nullptr, "Analog", "Basses", "DeepSlide", -1, 0.0f, false },
        { "BrightStab", nullptr, "Analog", "Brass", "BrightStab", -1, 0.0f, false },
        // Leads: resonant, poly-modulated sync, unison with echo, noise with a wah.
        { "AcidSpike", nullptr, "Analog", "Leads", "AcidSpike", -1, 0.0f, false },
        { "SyncCry", nullptr, "Analog", "Leads", "SyncCry", -1, 0.0f, false },
        { "TwinEcho", nullptr, "Analog", "Leads", "TwinEcho", -1, 0.0f, false },
        { "FluteWah", nullptr, "Analog", "Leads", "FluteWah", -1, 0.0f, false },
        { "TempleRing", nullptr, "Digital", "Bells", "TempleRing", -1, 0.0f, false },
        { "ClavTremolo", nullptr, "Digital", "Keys", "ClavTremolo", -1, 0.0f, false },
        { "ElectricRoom", nullptr, "Digital", "Keys", "ElectricRoom", -1, 0.0f, false },
        // Heavy modulation: LFOs on the vector, the filter, the pan and the wave pitch.
        { "RadioSignal", nullptr, "Landscapes", "SoundFX", "RadioSignal", -1, 0.0f, false },
        { "StormEngine", nullptr, "Landscapes", "SoundFX", "StormEngine", -1, 0.0f, false },
        { "DustGrain", nullptr, "Landscapes", "Textures", "DustGrain", -1, 0.0f, false },
        { "FrostPulse", nullptr, "Landscapes", "Textures", "FrostPulse", -1, 0.0f, false },
        // Self-oscillating: the ladder of a mono lead, the VS filter of a pad.
        { "AcidSpikeRinging", nullptr, "Analog", "Leads", "AcidSpike", kResonanceId, kRingingResonance,
          true },
        { "NebulaSweepRinging", nullptr, "Landscapes", "Pads", "NebulaSweep", kVsResonanceId,
          kRingingResonance, true },
    };
    return list;
}

struct NoteEvent
{
    int frame;
    bool on;
    int note;
    int velocity;
};

/** A four-note chord held, released, and struck again while the first release still sounds. The frames lie
    inside the engine's 32-frame blocks, not on their edges. */
inline std::vector<NoteEvent> notePattern()
{
    constexpr int kChord[] = { 48, 55, 60, 64 };
    struct Phrase
    {
        int on, off, velocity;
    };
    constexpr Phrase kPhrases[] = { { 882, 8837, 100 }, { 11041, 17651, 80 } };
    std::vector<NoteEvent> events;
    for (const Phrase& phrase : kPhrases)
    {
        for (int note : kChord)
            events.push_back({ phrase.on, true, note, phrase.velocity });
        for (int note : kChord)
            events.push_back({ phrase.off, false, note, 0 });
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const NoteEvent& a, const NoteEvent& b) { return a.frame < b.frame; });
    return events;
}

/** Planar stereo: kFrames of the left channel, then kFrames of the right. */
using Render = std::vector<float>;

/** A render-tool patch on the synth core, events handed over between pulls as ivs-render does. */
inline Render renderPatch(const Sound& sound)
{
    auto core = std::make_unique<vrtx::SynthCore>();
    (void)core->init(); // without chorus or delay the patch still plays; the null test would say so
    vrtx::EngineController& controller = *core->getController();
    const std::string patch = sound.patch;
    if (patch == "vs")
        renderpatches::setUpVs(controller);
    else if (patch == "heavy")
        renderpatches::setUpHeavy(controller);
    else
        renderpatches::setUpPlain(controller);
    core->setPlayMode(vrtx::VoiceAllocator::kModeRoundRobin);
    core->setVoiceCount(renderpatches::kDefaultVoices);
    core->setMasterVolume(renderpatches::kDefaultVolume);

    std::vector<float> left(kHostBlock), right(kHostBlock);
    auto pull = [&](int wanted)
    {
        int count = wanted, more = 0;
        core->pullReplacing(left.data(), right.data(), &count, &more);
        return count;
    };
    for (int settled = 0; settled < kSettleBlocks * kHostBlock;)
        settled +=
            pull(kSettleBlocks * kHostBlock - settled > kHostBlock ? kHostBlock
                                                                   : kSettleBlocks * kHostBlock - settled);

    const std::vector<NoteEvent> events = notePattern();
    Render out(std::size_t(kFrames * kChannels));
    std::size_t next = 0;
    for (int position = 0; position < kFrames;)
    {
        for (; next < events.size() && events[next].frame <= position; ++next)
            core->getEngine().postNoteEvent(events[next].on ? vrtx::SynthEngine::kNoteOnKind : 0,
                                            events[next].note, events[next].velocity);
        int wanted = std::min(kFrames - position, kHostBlock);
        if (next < events.size())
            wanted = std::min(wanted, std::max(1, events[next].frame - position));
        const int count = pull(wanted);
        std::copy_n(left.begin(), count, out.begin() + position);
        std::copy_n(right.begin(), count, out.begin() + kFrames + position);
        position += count;
    }
    core->release();
    return out;
}

/** A temporary preset store holding the checked-in factory banks; every instrument made from it starts from
    the same state, whatever was rendered before. */
class FactoryStore
{
public:
    explicit FactoryStore(const fs::path& sourceRoot)
    {
        std::string pattern = (fs::temp_directory_path() / "reference-renders-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        root = pattern;
        platform::StoragePaths::setOverrides((root / "Caches").string(), (root / "Documents").string(),
                                             (root / "Bundle").string());
        const fs::path factory = root / "Bundle" / "Factory" / "Machines" / "VorthelVController";
        fs::create_directories(factory);
        const fs::path checkedIn = sourceRoot / "resources" / "Factory" / "Machines" / "VorthelVController";
        std::error_code error;
        for (fs::directory_iterator it(checkedIn, error), end; !error && it != end; it.increment(error))
            fs::copy_file(it->path(), factory / it->path().filename(), error);
        tree = std::make_unique<vrtx::vrtxPresetTree>(settings);
    }

    ~FactoryStore()
    {
        tree.reset();
        if (root.empty())
            return;
        platform::StoragePaths::clearOverrides();
        std::error_code error;
        fs::remove_all(root, error);
    }

    FactoryStore(const FactoryStore&) = delete;
    FactoryStore& operator=(const FactoryStore&) = delete;

    /** A new instrument with the preset in place and settled; nullptr when the store lacks it (message in
        error). */
    std::unique_ptr<vrtx::VorthelV> instrumentPlaying(const Sound& sound, std::string& error)
    {
        auto owned = std::make_unique<vrtx::vrtxPresetManager>(*tree, settings);
        vrtx::vrtxPresetManager& manager = *owned;
        auto instrument = std::make_unique<vrtx::VorthelV>(&quietHost, std::move(owned));
        instrument->setSampleRate(float(kSampleRate));
        instrument->setBlockSize(kHostBlock);

        const Position at = find(sound);
        if (at.bank < 0)
        {
            error = std::string("no factory preset ") + sound.bank + "/" + sound.subBank + "/" + sound.preset;
            return nullptr;
        }
        manager.selectPreset(at.bank, at.subBank, at.preset, 1);
        manager.waitForLoads();
        std::vector<float> left(kHostBlock), right(kHostBlock);
        float* outputs[kChannels] = { left.data(), right.data() };
        instrument->processReplacing(nullptr, outputs, kHostBlock); // the read preset lands here
        if (std::strcmp(instrument->getSelection().currentPresetName, sound.preset) != 0)
        {
            error = std::string("preset ") + sound.preset + " did not land";
            return nullptr;
        }
        if (sound.parameterId >= 0)
            instrument->setParameter(sound.parameterId, sound.parameterValue);
        for (int block = 1; block < kSettleBlocks; ++block)
            instrument->processReplacing(nullptr, outputs, kHostBlock);
        return instrument;
    }

    /** Every preset of the store as a sound (names owned by the store, valid while it lives); the factory
        banks are in once an instrument was made. */
    std::vector<Sound> allPresets() const
    {
        std::vector<Sound> list;
        for (int b = 0; b < tree->getNumBanksWithoutAll(); ++b)
            for (int s = 0; s < tree->getNumSubBanks(b); ++s)
                for (int p = 0; p < tree->getNumPresets(b, s); ++p)
                    list.push_back({ tree->getPresetName(b, s, p), nullptr, tree->getBankName(b),
                                     tree->getSubBankName(b, s), tree->getPresetName(b, s, p), -1, 0.0f,
                                     false });
        return list;
    }

    /** The preset played through a new instrument; empty when the store lacks it (message in error). */
    Render renderPreset(const Sound& sound, std::string& error)
    {
        const std::unique_ptr<vrtx::VorthelV> instrument = instrumentPlaying(sound, error);
        if (instrument == nullptr)
            return {};
        std::vector<float> left(kHostBlock), right(kHostBlock);
        float* outputs[kChannels] = { left.data(), right.data() };

        const std::vector<NoteEvent> events = notePattern();
        Render out(std::size_t(kFrames * kChannels));
        std::size_t next = 0;
        for (int position = 0; position < kFrames; position += kHostBlock)
        {
            const int frames = std::min(kHostBlock, kFrames - position);
            std::vector<platform::MidiEvent> midi;
            for (; next < events.size() && events[next].frame < position + frames; ++next)
            {
                platform::MidiEvent event;
                event.header.deltaFrames = events[next].frame - position;
                event.midiData[0] = events[next].on ? 0x90 : 0x80;
                event.midiData[1] = std::uint8_t(events[next].note);
                event.midiData[2] = std::uint8_t(events[next].velocity);
                midi.push_back(event);
            }
            if (!midi.empty())
            {
                std::vector<platform::Event*> pointers;
                pointers.reserve(midi.size());
                for (platform::MidiEvent& event : midi)
                    pointers.push_back(&event.header);
                platform::EventList list;
                list.count = int32_t(pointers.size());
                list.events = pointers.data();
                instrument->processEvents(&list);
            }
            instrument->processReplacing(nullptr, outputs, frames);
            std::copy_n(left.begin(), frames, out.begin() + position);
            std::copy_n(right.begin(), frames, out.begin() + kFrames + position);
        }
        return out;
    }

private:
    struct Position
    {
        int bank = -1, subBank = -1, preset = -1;
    };

    static intptr_t quietHost(platform::EffectRecord*, int32_t opcode, int32_t, intptr_t, void*, float)
    {
        return opcode == platform::HostOpcode::version ? 2400 : 0;
    }

    Position find(const Sound& sound) const
    {
        for (int b = 0; b < tree->getNumBanksWithoutAll(); ++b)
            if (std::strcmp(tree->getBankName(b), sound.bank) == 0)
                for (int s = 0; s < tree->getNumSubBanks(b); ++s)
                    if (std::strcmp(tree->getSubBankName(b, s), sound.subBank) == 0)
                        for (int p = 0; p < tree->getNumPresets(b, s); ++p)
                            if (std::strcmp(tree->getPresetName(b, s, p), sound.preset) == 0)
                                return { b, s, p };
        return {};
    }

    fs::path root;
    vrtx::vrtxFileSettings settings = vrtx::vrtxFileSettings::makeInstrumentSettings();
    std::unique_ptr<vrtx::vrtxPresetTree> tree;
};

inline Render render(const Sound& sound, FactoryStore& store, std::string& error)
{
    return sound.patch != nullptr ? renderPatch(sound) : store.renderPreset(sound, error);
}

// ---- Files ---------------------------------------------------------------------------------------------

constexpr int kStoredBytes = 3;

/** The sample as stored: rounded to the nearest value with a zero lowest byte (a carry runs on into the
    exponent, as rounding should). */
inline std::uint32_t storedBits(float sample)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &sample, 4);
    return (bits + 0x80u) >> 8;
}

inline std::string encode(const Render& samples)
{
    const std::size_t count = samples.size();
    std::string planes(count * kStoredBytes, '\0');
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::uint32_t bits = storedBits(samples[i]);
        for (std::size_t b = 0; b < kStoredBytes; ++b)
            planes[b * count + i] = char((bits >> (8 * b)) & 0xFF);
    }
    uLongf size = compressBound(uLong(planes.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                  reinterpret_cast<const Bytef*>(planes.data()), uLong(planes.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return {};
    packed.resize(size);
    return packed;
}

/** False unless the bytes unpack to exactly count samples. */
inline bool decode(const std::string& packed, std::size_t count, Render& samples)
{
    std::string planes(count * kStoredBytes, '\0');
    uLongf size = uLongf(planes.size());
    if (uncompress(reinterpret_cast<Bytef*>(planes.data()), &size,
                   reinterpret_cast<const Bytef*>(packed.data()), uLong(packed.size())) != Z_OK ||
        size != planes.size())
        return false;
    samples.assign(count, 0.0f);
    for (std::size_t i = 0; i < count; ++i)
    {
        std::uint32_t bits = 0;
        for (std::size_t b = 0; b < kStoredBytes; ++b)
            bits |= std::uint32_t(std::uint8_t(planes[b * count + i])) << (8 * (b + 1));
        std::memcpy(&samples[i], &bits, 4);
    }
    return true;
}

/** FNV-1a over every sample's four bytes, lowest first. */
inline std::uint64_t hashOf(const Render& samples)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (float sample : samples)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &sample, 4);
        for (int b = 0; b < 4; ++b)
        {
            hash ^= (bits >> (8 * b)) & 0xFFu;
            hash *= 0x100000001b3ull;
        }
    }
    return hash;
}

struct IndexEntry
{
    std::string name;
    int frames = 0;
    int channels = 0;
    bool selfOscillating = false;
    std::uint64_t hash = 0;
};

/** hashes: one per sound of the list, of its full render. */
inline std::string indexText(const std::vector<Sound>& list, const std::vector<std::uint64_t>& hashes)
{
    std::ostringstream out;
    out << "# Reference renders of the synth engine, one <name>" << kSoundFileSuffix
        << " per sound: made by ivs-reference-render\n"
        << "# (cmake --build <build> --target regenerate_reference_renders).\n"
        << "# name frames channels self-oscillating hash-of-the-unrounded-render\n";
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        char hash[17];
        std::snprintf(hash, sizeof(hash), "%016llx", static_cast<unsigned long long>(hashes[i]));
        out << list[i].name << ' ' << kFrames << ' ' << kChannels << ' ' << (list[i].selfOscillating ? 1 : 0)
            << ' ' << hash << '\n';
    }
    return out.str();
}

/** The entries of an index file; false when it is missing or a line does not parse. */
[[nodiscard]] inline bool readIndex(const fs::path& path, std::vector<IndexEntry>& entries)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        IndexEntry entry;
        int ringing = 0;
        std::string hash;
        if (!(fields >> entry.name >> entry.frames >> entry.channels >> ringing >> hash) ||
            entry.frames <= 0 || entry.channels <= 0 || hash.size() != 16 ||
            hash.find_first_not_of("0123456789abcdef") != std::string::npos)
            return false;
        entry.hash = std::stoull(hash, nullptr, 16);
        entry.selfOscillating = ringing != 0;
        entries.push_back(entry);
    }
    return true;
}

[[nodiscard]] inline bool readFile(const fs::path& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream content;
    content << in.rdbuf();
    bytes = content.str();
    return true;
}

/** Next to the target first, renamed over it once every byte is out. */
[[nodiscard]] inline bool writeFile(const fs::path& path, const std::string& bytes)
{
    const fs::path temporary = path.string() + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.close();
        if (!out)
        {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    return !error;
}

} // namespace reference
