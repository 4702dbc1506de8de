// The engine demo: the stand-alone synthesizer's audio side without its panels. It builds the graph
// (transport, master output, synthesizer machine), plays a short phrase through the sound device (or a
// paced null device on a machine without sound) and prints the master meter. scripts/run starts it where no
// display is reachable, in place of the window.

#include "app/SynthGraph.h"
#include "engine/io/AudioOutput.h"
#include "host/InterAppMidiForwarder.h"
#include "host/MidiManager.h"
#include "synth/ProgramRecord.h"
#include "synth/VorthelV.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <iostream>
#include <thread>

namespace
{

using namespace orvane;

/** Chords of a short phrase: root position triads, one every half second. */
constexpr int phrase[][3] = { { 48, 55, 64 }, { 45, 52, 60 }, { 41, 48, 57 }, { 43, 50, 59 },
                              { 48, 55, 64 }, { 45, 52, 60 }, { 41, 48, 57 }, { 43, 50, 55 } };

juce::String meterBar(float rms)
{
    // The master panel shows tanh(5 x RMS); so does this bar.
    const auto width = static_cast<int>(std::tanh(5.0f * rms) * 40.0f);
    return juce::String::repeatedString("#", width).paddedRight(' ', 40);
}

} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    SynthGraph synth;
    // What an inter-app host plays in goes through the MIDI hub like a keyboard's; made before the output,
    // which may call it until it goes.
    InterAppMidiForwarder interAppMidi(MidiManager::sharedInstance());
    AudioOutput output({ AudioOutput::fourCharCode("auri"), AudioOutput::fourCharCode("vrtx"),
                         AudioOutput::fourCharCode("mrvx"), 0, 0 },
                       "iVorthelVS", nullptr);
    output.setCallback(&synth.getPlayer());
    output.setDelegate(&interAppMidi);
    output.createOutput(true);
    output.start();

    std::cout
        << "iVorthelVS engine demo (the synthesizer without its window, for machines without a display): a "
           "phrase through the synthesizer.\n"
        << "Output: " << output.getDeviceName() << "\n";

    // The preset a first run starts on.
    synth.selectPreset(2, 0, 65);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    char path[vrtx::ProgramRecord::kPathSize + 1] = {};
    synth.getInstrument().getCurrentProgram().getPath(path, sizeof(path));
    std::cout << "Preset: " << (path[0] != 0 ? path : "(default patch)") << "\n";

    const auto tick = std::chrono::milliseconds(100);
    int step = 0;
    for (const auto& chord : phrase)
    {
        for (const int note : chord)
            synth.playMidi(MidiMessage::noteOn(1, note, std::uint8_t(100)));
        for (int i = 0; i < 5; ++i, ++step)
        {
            std::this_thread::sleep_for(tick);
            const auto& master = synth.getMaster();
            std::cout << juce::String(step * 0.1, 1).paddedLeft(' ', 5) << " s  L "
                      << meterBar(master.rmsLeft) << "  R " << meterBar(master.rmsRight) << "\n";
        }
        for (const int note : chord)
            synth.playMidi(MidiMessage::noteOff(1, note));
    }

    for (int i = 0; i < 10; ++i, ++step)
    {
        std::this_thread::sleep_for(tick);
        std::cout << juce::String(step * 0.1, 1).paddedLeft(' ', 5) << " s  L "
                  << meterBar(synth.getMaster().rmsLeft) << "\n";
    }

    output.stop();
    output.setDelegate(nullptr);
    output.setCallback(nullptr);
    return 0;
}
