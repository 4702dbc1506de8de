#pragma once

// The factory templates a new song starts from: each a session folder of the synthesizer wired to the master
// output, a few with a loop already recorded in the first sequence. Written by ivs-templates into
// resources/Templates, where the session store finds them; a test regenerates them and compares.

#include "engine/MachineMidiFile.h"
#include "engine/MidiMessage.h"
#include "engine/MidiMessageSequence.h"
#include "sessions/SessionFile.h"
#include "tools/templates/TemplateScreenshots.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace templatesessions
{

inline constexpr const char* transportClassName = "TransportViewController";
inline constexpr const char* synthesizerClassName = "VorthelVSController";
inline constexpr const char* masterOutputClassName = "MasterOutputController";

/** Where the machines stand: the master output where a new session puts it, synthesizers to its left. */
inline constexpr int masterPosition = 16;
inline constexpr int firstSynthesizerPosition = 12;
inline constexpr int secondSynthesizerPosition = 8;

inline constexpr int ticksPerQuarter = 480;
inline constexpr int ticksPerBar = 4 * ticksPerQuarter;

/** One note of a loop: start and length in ticks. */
struct LoopNote
{
    int start;
    int length;
    int note;
    int velocity;
};

struct SynthesizerRecipe
{
    int bankIndex;
    int subbankIndex;
    int presetIndex;
    /** Empty: no loop. */
    std::vector<LoopNote> loop;
};

struct TemplateRecipe
{
    const char* name;
    double tempo;
    /** Length of the first sequence in bars; 0 keeps the transport's own. */
    int loopBars;
    std::vector<SynthesizerRecipe> synthesizers;
};

/** A bar of eighth-note roots walking C, C, G, A flat (bass register). */
inline std::vector<LoopNote> bassLine()
{
    const int roots[] = { 36, 36, 43, 44 };
    std::vector<LoopNote> notes;
    for (int bar = 0; bar < 4; ++bar)
        for (int step = 0; step < 8; ++step)
            notes.push_back({ bar * ticksPerBar + step * ticksPerQuarter / 2, ticksPerQuarter / 2 - 40,
                              roots[bar] + (step % 4 == 3 ? 12 : 0), step % 2 == 0 ? 110 : 80 });
    return notes;
}

/** Four bars of whole-note triads: C minor, A flat, E flat, B flat. */
inline std::vector<LoopNote> chords()
{
    const int triads[4][3] = { { 60, 63, 67 }, { 56, 60, 63 }, { 55, 58, 63 }, { 58, 62, 65 } };
    std::vector<LoopNote> notes;
    for (int bar = 0; bar < 4; ++bar)
        for (int note : triads[bar])
            notes.push_back({ bar * ticksPerBar, ticksPerBar - 60, note, 90 });
    return notes;
}

/** A sparse arpeggio over the chords, one bar repeated with a different top note. */
inline std::vector<LoopNote> arpeggio()
{
    const int tops[] = { 72, 75, 79, 77 };
    std::vector<LoopNote> notes;
    for (int bar = 0; bar < 4; ++bar)
    {
        notes.push_back({ bar * ticksPerBar, ticksPerQuarter, 60, 96 });
        notes.push_back({ bar * ticksPerBar + ticksPerQuarter, ticksPerQuarter, 67, 84 });
        notes.push_back({ bar * ticksPerBar + 2 * ticksPerQuarter, ticksPerQuarter, tops[bar], 100 });
        notes.push_back({ bar * ticksPerBar + 3 * ticksPerQuarter, ticksPerQuarter, 67, 76 });
    }
    return notes;
}

/** The templates, in the order the store lists them (by folder name); the default one comes first on the
    new-song screen wherever it stands. */
inline std::vector<TemplateRecipe> templateRecipes()
{
    return {
        { "Template - Default", 120.0, 0, { { 0, 0, 0, {} } } },
        { "Template - Bass Loop", 98.0, 4, { { 0, 0, 1, bassLine() } } },
        { "Template - Chords", 84.0, 4, { { 0, 0, 2, chords() } } },
        // One synthesizer each: the catalogue allows one, and the master output takes one cable.
        { "Template - Arpeggio", 110.0, 4, { { 0, 0, 3, arpeggio() } } },
    };
}

inline int synthesizerPosition(size_t index)
{
    return index == 0 ? firstSynthesizerPosition : secondSynthesizerPosition;
}

/** The session file's content: the transport, the synthesizers and the master output, each synthesizer
    wired to the master. */
inline orvane::SessionContent contentOf(const TemplateRecipe& recipe)
{
    orvane::SessionContent content;
    content.hasMachineArray = true;

    auto* transport = new juce::DynamicObject();
    transport->setProperty("tempo", recipe.tempo);
    transport->setProperty("looping", true);
    if (recipe.loopBars > 0)
        transport->setProperty("sequenceLengths", juce::Array<juce::var>{ recipe.loopBars * ticksPerBar });
    content.machines.push_back({ transportClassName, -1, juce::var(transport) });

    for (size_t i = 0; i < recipe.synthesizers.size(); ++i)
    {
        const auto& synth = recipe.synthesizers[i];
        auto* settings = new juce::DynamicObject();
        settings->setProperty("bankIndex", synth.bankIndex);
        settings->setProperty("subbankIndex", synth.subbankIndex);
        settings->setProperty("presetIndex", synth.presetIndex);
        content.machines.push_back({ synthesizerClassName, synthesizerPosition(i), juce::var(settings) });
        content.routes.push_back({ synthesizerPosition(i), masterPosition, 0, 0 });
    }
    content.machines.push_back(
        { masterOutputClassName, masterPosition, juce::var(new juce::DynamicObject()) });
    return content;
}

/** Each machine's two MIDI files: a synthesizer's loop (if any) in the first track of its notes file, every
    other track empty. */
inline std::vector<orvane::MachineMidiFiles> midiFilesOf(const TemplateRecipe& recipe)
{
    std::vector<orvane::MachineMidiFiles> files;
    for (size_t i = 0; i < recipe.synthesizers.size(); ++i)
    {
        orvane::MidiMessageSequence loop;
        for (const auto& n : recipe.synthesizers[i].loop)
            loop.addNotePair(
                orvane::MidiMessage(
                    orvane::MidiMessage::noteOn(1, n.note, static_cast<std::uint8_t>(n.velocity)), n.start),
                orvane::MidiMessage(orvane::MidiMessage::noteOff(1, n.note), n.start + n.length));
        std::vector<const orvane::MidiMessageSequence*> noteTracks(orvane::MachineMidiFile::maxTracks,
                                                                   nullptr);
        noteTracks[0] = &loop;
        const std::vector<const orvane::MidiMessageSequence*> controlTracks(
            orvane::MachineMidiFile::maxTracks, nullptr);
        files.push_back({ orvane::SessionFile::machineName(synthesizerClassName, synthesizerPosition(i)),
                          orvane::MachineMidiFile::write(noteTracks),
                          orvane::MachineMidiFile::write(controlTracks) });
    }
    // The transport and the master keep files too, as a saved session does: empty ones.
    const std::vector<const orvane::MidiMessageSequence*> none(orvane::MachineMidiFile::maxTracks, nullptr);
    for (const auto& [className, position] :
         { std::pair{ transportClassName, -1 }, std::pair{ masterOutputClassName, masterPosition } })
        files.push_back({ orvane::SessionFile::machineName(className, position),
                          orvane::MachineMidiFile::write(none), orvane::MachineMidiFile::write(none) });
    return files;
}

/** Writes every template as a session folder inside the folder. False with the reason on any failure. */
[[nodiscard]] inline bool writeTemplateSessions(const std::string& folder, std::string& error)
{
    const juce::File root(folder);
    for (const auto& recipe : templateRecipes())
    {
        const auto session = root.getChildFile(recipe.name);
        if (!session.createDirectory())
        {
            error = "cannot make " + session.getFullPathName().toStdString();
            return false;
        }
        if (const auto written = orvane::SessionFile::write(session, contentOf(recipe), midiFilesOf(recipe));
            written.failed())
        {
            error = recipe.name + std::string(": ") + written.getErrorMessage().toStdString();
            return false;
        }
        std::vector<int> positions;
        for (size_t i = 0; i < recipe.synthesizers.size(); ++i)
            positions.push_back(synthesizerPosition(i));
        if (const auto shot = writeTemplateScreenshot(positions, masterPosition, session); shot.failed())
        {
            error = recipe.name + std::string(": ") + shot.getErrorMessage().toStdString();
            return false;
        }
    }
    return true;
}

} // namespace templatesessions
