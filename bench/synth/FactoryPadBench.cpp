// The first-run factory pad through the whole instrument (preset store, parameter layer, engine), four
// voices held: what a new user hears first, and the figure the engine work is measured by.

#include "synth/ParameterTable.h"
#include "synth/SynthCore.h"
#include "synth/VorthelV.h"
#include "tools/references/ReferenceRenders.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vrtx
{
namespace
{

constexpr double kAudioSeconds = 20.0;
constexpr int kVoicesParameter = 192;
constexpr int kVoicesWanted = 4;

const reference::Sound& firstRunPad()
{
    for (const reference::Sound& sound : reference::sounds())
        if (std::strcmp(sound.name, "VelvetHalo") == 0)
            return sound;
    return reference::sounds().front();
}

float voicesChoiceFor(int voices)
{
    int index = 0;
    while (ParameterTable::voicesChoice(index) < voices)
        ++index;
    return static_cast<float>(index);
}

int busyVoices(VorthelV& instrument)
{
    const auto& manager = instrument.getSynthCore().getEngine().getVoiceManager();
    int busy = 0;
    for (int voice = 0; voice < SynthCore::kMaxVoiceCount; ++voice)
        busy += manager.isVoiceBusy(voice) ? 1 : 0;
    return busy;
}

void play(VorthelV& instrument, std::initializer_list<int> notes, bool on = true)
{
    std::vector<platform::MidiEvent> midi;
    for (int note : notes)
    {
        platform::MidiEvent event;
        event.header.deltaFrames = 0;
        event.midiData[0] = on ? 0x90 : 0x80;
        event.midiData[1] = std::uint8_t(note);
        event.midiData[2] = on ? 100 : 0;
        midi.push_back(event);
    }
    std::vector<platform::Event*> pointers;
    for (platform::MidiEvent& event : midi)
        pointers.push_back(&event.header);
    platform::EventList list;
    list.count = int32_t(pointers.size());
    list.events = pointers.data();
    instrument.processEvents(&list);
}

/** The first-run pad loaded into an instrument over the factory store, four voices, rendered in host-sized
    pulls. */
class PadRig
{
public:
    PadRig() : store(IVS_SOURCE_ROOT), pad(firstRunPad())
    {
        instrument = store.instrumentPlaying(pad, error);
        if (instrument == nullptr)
            return;
        instrument->setParameter(kVoicesParameter, voicesChoiceFor(kVoicesWanted));
        render(reference::kHostBlock);
    }

    ~PadRig() { instrument.reset(); } // before the store it reads from

    void render(long frames)
    {
        float* outputs[reference::kChannels] = { left.data(), right.data() };
        for (long done = 0; done < frames; done += reference::kHostBlock)
            instrument->processReplacing(nullptr, outputs,
                                         int(std::min<long>(reference::kHostBlock, frames - done)));
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }

    reference::FactoryStore store;
    const reference::Sound& pad;
    std::string error;
    std::unique_ptr<VorthelV> instrument;
    std::vector<float> left = std::vector<float>(reference::kHostBlock);
    std::vector<float> right = std::vector<float>(reference::kHostBlock);
};

/** 20 s of audio per iteration in 512-frame pulls, a four-note chord held. "x_real_time" is audio seconds
    rendered per second of one core. */
void BM_FactoryPadFourVoices(benchmark::State& state)
{
    PadRig rig;
    if (rig.instrument == nullptr)
    {
        state.SkipWithError(rig.error.c_str());
        return;
    }
    play(*rig.instrument, { 48, 55, 60, 64 });
    rig.render(4 * reference::kHostBlock);
    const int busyBefore = busyVoices(*rig.instrument);
    if (busyBefore != kVoicesWanted)
    {
        state.SkipWithError("four voices are not sounding");
        return;
    }

    const long frames = long(kAudioSeconds * reference::kSampleRate);
    for (auto _ : state)
        rig.render(frames);
    state.SetLabel(rig.pad.name);
    state.counters["busy_voices"] = busyBefore;
    state.counters["busy_voices_after"] = busyVoices(*rig.instrument);
    state.counters["x_real_time"] =
        benchmark::Counter(kAudioSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FactoryPadFourVoices)->Unit(benchmark::kMillisecond)->MinTime(2.0);

constexpr double kTailsSeconds = 30.0;
constexpr double kChordEverySeconds = 10.0;
constexpr double kChordHeldSeconds = 0.5;

/** 30 s of audio per iteration: the same chord struck every 10 s and held for half a second, so most of the
    time only release tails, chorus and echoes sound. What a player mostly costs between notes. */
void BM_FactoryPadChordTails(benchmark::State& state)
{
    PadRig rig;
    if (rig.instrument == nullptr)
    {
        state.SkipWithError(rig.error.c_str());
        return;
    }
    const long held = long(kChordHeldSeconds * reference::kSampleRate);
    const long period = long(kChordEverySeconds * reference::kSampleRate);
    const int chords = int(kTailsSeconds / kChordEverySeconds);
    for (auto _ : state)
    {
        for (int chord = 0; chord < chords; ++chord)
        {
            play(*rig.instrument, { 48, 55, 60, 64 });
            rig.render(held);
            play(*rig.instrument, { 48, 55, 60, 64 }, false);
            rig.render(period - held);
        }
    }
    state.SetLabel(rig.pad.name);
    state.counters["x_real_time"] =
        benchmark::Counter(kTailsSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FactoryPadChordTails)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
} // namespace vrtx
