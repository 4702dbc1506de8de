/*
 * Drives two kinds of envelope and an LFO with settings far outside their useful range and fails
 * as soon as an output sample is not finite. A table per module pairs a name with a setter; the
 * tests combine each entry with each sweep value, build a new module, apply a starting setup, then
 * the extreme setting, and process many blocks. Name and value go into the failure message. A last
 * test varies the sample rate instead. Pool, gate and control signal come from a bench that one
 * test shares among its modules.
 */
#include "synth/AdsrEnvelope.h"
#include "synth/FourPointEnvelope.h"
#include "synth/Lfo.h"

#include "ModuleTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vrtx
{
namespace
{

// Over and far past every setter's useful range.
const float kSweep[] = { -1e9f, -1000.0f, -1.0f,  -0.01f, 0.0f, 1e-6f, 0.5f,
                         1.0f,  7.0f,     128.0f, 1e4f,   1e6f, 1e9f };
const float kSampleRates[] = { 1000.0f, 8000.0f, 22050.0f, 96000.0f, 192000.0f };

struct GateStep
{
    float gate;
    int blocks;
};
// note, release, quick retrigger, long note, release
const GateStep kGatePlan[] = { { 1.0f, 200 }, { 0.0f, 150 }, { 1.0f, 3 },
                               { 0.0f, 2 },   { 1.0f, 300 }, { 0.0f, 300 } };

template <typename Setter> using SetterTable = std::vector<std::pair<std::string, Setter>>;

class ExtremeSettingsTest : public ::testing::Test
{
protected:
    test::ModuleBench bench;

    /** Plays the gate plan through process, failing on the first non-finite sample. */
    template <typename Process>
    void play(const SignalDescriptor* out, Process process, const std::string& what)
    {
        // process takes no arguments, so callers bind whatever their module needs, and one plan of
        // 955 blocks in all can serve different modules.
        for (const GateStep& step : kGatePlan)
        {
            bench.setGate(step.gate);
            for (int b = 0; b < step.blocks; ++b)
            {
                process();
                // Checked after every block, which catches a bad sample before a later block can
                // overwrite it. ASSERT returns from play alone; the calling test goes on and has
                // to ask HasFatalFailure() to stop.
                ASSERT_TRUE(test::allFinite(out->buffer->samples)) << what;
            }
        }
    }
};

using AdsrSetter = std::function<void(AdsrEnvelope&, test::ModuleBench&, float)>;

// Built once and returned by reference. Setters that take an int get the sweep value truncated, so
// -0.01, 0, 1e-6 and 0.5 all arrive as 0. Both ends of the sweep, -1e9 and 1e9, fit an int of 32
// bits; a value past about 2.1e9 would make the cast undefined.
const SetterTable<AdsrSetter>& adsrSetters()
{
    static const SetterTable<AdsrSetter> table = {
        { "attack", [](AdsrEnvelope& e, test::ModuleBench&, float v) { e.setAttack(v); } },
        { "decay", [](AdsrEnvelope& e, test::ModuleBench&, float v) { e.setDecay(v); } },
        { "release", [](AdsrEnvelope& e, test::ModuleBench&, float v) { e.setRelease(v); } },
        { "sustain", [](AdsrEnvelope& e, test::ModuleBench&, float v) { e.setSustain(v); } },
        { "voice mode",
          [](AdsrEnvelope& e, test::ModuleBench&, float v) { e.setVoiceMode(static_cast<int>(v)); } },
        { "release switch",
          [](AdsrEnvelope& e, test::ModuleBench&, float v) { e.setReleaseEnabled(static_cast<int>(v)); } },
        { "expression",
          [](AdsrEnvelope& e, test::ModuleBench&, float v) { e.setExpression(static_cast<int>(v)); } },
        { "hold", [](AdsrEnvelope& e, test::ModuleBench&, float v) { e.setHold(static_cast<int>(v)); } },
        { "modulation",
          [](AdsrEnvelope& e, test::ModuleBench& b, float v)
          {
              // The extreme lies in the control signal, with the route amount at 1. The loop goes
              // over the inputs by number, so it relies on the range from kLevelInput to
              // kSustainInput holding nothing but inputs.
              b.setControl(v);
              for (int input = AdsrEnvelope::kLevelInput; input <= AdsrEnvelope::kSustainInput; ++input)
              {
                  e.attachInput(input, &b.control.descriptor, 1);
                  e.setRouteAmount(input, 1, 1.0f);
              }
          } },
    };
    return table;
}

TEST_F(ExtremeSettingsTest, AdsrEnvelopeStaysFinite)
{
    // Two modes, nine setters and thirteen values make 234 envelopes, all new, so no extreme
    // setting carries over into the next case.
    for (int mode : { 0, 4 })
        for (const auto& [name, set] : adsrSetters())
            for (float v : kSweep)
            {
                AdsrEnvelope env;
                env.init(*bench.pool);
                const SignalDescriptor* out = env.acquireOutput();
                env.setGateSource(&bench.gate.descriptor);
                env.setVoiceMode(mode);
                env.setAttack(5.0f);
                env.setDecay(50.0f);
                env.setSustain(0.5f);
                env.setRelease(20.0f);
                set(env, bench, v);
                play(
                    out, [&] { env.process(); }, name + " " + std::to_string(v));
                // Released before the check for failure, so the output goes back even when play
                // gave up early.
                env.releaseOutput();
                if (HasFatalFailure())
                    return;
            }
}

using FourPointSetter = std::function<void(FourPointEnvelope&, test::ModuleBench&, float)>;

SetterTable<FourPointSetter> fourPointSetters()
{
    SetterTable<FourPointSetter> table;
    // s is captured by value because the lambda is called after the loop variable has gone. Times
    // count from 1 to 5, the levels below from 0 to 4.
    for (int s = 1; s <= 5; ++s)
        table.push_back({ "time " + std::to_string(s),
                          [s](FourPointEnvelope& e, test::ModuleBench&, float v) { e.setTime(s, v); } });
    for (int p = 0; p < 5; ++p)
        table.push_back({ "level " + std::to_string(p),
                          [p](FourPointEnvelope& e, test::ModuleBench&, float v) { e.setLevel(p, v); } });
    table.push_back(
        { "loop type", [](FourPointEnvelope& e, test::ModuleBench&, float v) { e.setLoopType(v); } });
    table.push_back({ "repeat", [](FourPointEnvelope& e, test::ModuleBench&, float v) { e.setRepeat(v); } });
    table.push_back(
        { "base gain", [](FourPointEnvelope& e, test::ModuleBench&, float v) { e.setBaseGain(v); } });
    table.push_back({ "alternate release", [](FourPointEnvelope& e, test::ModuleBench&, float v)
                      { e.setAlternateRelease(static_cast<int>(v)); } });
    table.push_back({ "hold", [](FourPointEnvelope& e, test::ModuleBench&, float v)
                      { e.setHold(static_cast<int>(v)); } });
    table.push_back({ "gain modulation", [](FourPointEnvelope& e, test::ModuleBench& b, float v)
                      {
                          // Here the extreme goes into both the signal and the route amount: at
                          // 1e9 their product is 1e18, large but still within a float.
                          b.setControl(v);
                          e.attachInput(&b.control.descriptor, 1);
                          e.setRouteAmount(1, v);
                      } });
    return table;
}

TEST_F(ExtremeSettingsTest, FourPointEnvelopeStaysFinite)
{
    for (int loop : { 0, 4 })
        for (const auto& [name, set] : fourPointSetters())
            for (float v : kSweep)
            {
                FourPointEnvelope env;
                env.init(*bench.pool);
                const SignalDescriptor* out = env.acquireOutput();
                env.setGateSource(&bench.gate.descriptor);
                env.setLoopType(static_cast<float>(loop));
                set(env, bench, v);
                play(
                    out, [&] { env.process(); }, name + " " + std::to_string(v));
                env.releaseOutput();
                if (HasFatalFailure())
                    return;
            }
}

using LfoSetter = std::function<void(Lfo&, test::ModuleBench&, float)>;

const SetterTable<LfoSetter>& lfoSetters()
{
    static const SetterTable<LfoSetter> table = {
        { "rate", [](Lfo& l, test::ModuleBench&, float v) { l.setRate(v, 1.0f); } },
        { "sync factor",
          [](Lfo& l, test::ModuleBench&, float v)
          {
              l.setRate(1.0f, v);
              l.setMidiSync(1, 120.0f);
          } },
        { "tempo", [](Lfo& l, test::ModuleBench&, float v) { l.setMidiSync(1, v); } },
        { "amplitude", [](Lfo& l, test::ModuleBench&, float v) { l.setAmplitude(v); } },
        { "symmetry", [](Lfo& l, test::ModuleBench&, float v) { l.setSymmetry(v); } },
        { "waveforms",
          [](Lfo& l, test::ModuleBench&, float v)
          {
              // The mask leaves six bits, one per argument: 7 turns on the first three, 128 none,
              // and -1, all ones in two's complement, all six. A flag arrives as its bit value, 4
              // or 32 for example, not as 1.
              const int bits = static_cast<int>(v) & 63;
              l.setWaveforms(bits & 1, bits & 2, bits & 4, bits & 8, bits & 16, bits & 32);
          } },
        { "unipolar",
          [](Lfo& l, test::ModuleBench&, float v)
          {
              // The lowest bit drives all four switches: -1, 1 and 7 turn them on, the other sweep
              // values off.
              const int on = static_cast<int>(v) & 1;
              l.setUnipolar(on, on, on, on);
          } },
        { "modulation",
          [](Lfo& l, test::ModuleBench& b, float v)
          {
              b.setControl(v);
              // Both lists get a route for voice -1 and one for voice 1, the two arguments the
              // test passes to process in turn.
              for (int list : { Lfo::kAmplitudeList, Lfo::kRateList })
                  for (int voice : { -1, 1 })
                  {
                      l.attachInput(list, &b.control.descriptor, 5, voice);
                      l.setRouteAmount(list, 5, 1.0f, voice);
                  }
          } },
    };
    return table;
}

TEST_F(ExtremeSettingsTest, LfoStaysFinite)
{
    for (const auto& [name, set] : lfoSetters())
        for (float v : kSweep)
        {
            Lfo lfo;
            lfo.init(*bench.pool);
            SignalDescriptor* outs[] = { lfo.acquireOutput(Lfo::kSineOutput),
                                         lfo.acquireOutput(Lfo::kSquareOutput),
                                         lfo.acquireOutput(Lfo::kSawOutput),
                                         lfo.acquireOutput(Lfo::kTriangleOutput),
                                         lfo.acquireOutput(Lfo::kMixOutput) };
            lfo.setWaveforms(1, 1, 0, 1, 1, 1);
            lfo.setRate(4.0f, 1.0f);
            set(lfo, bench, v);
            // No gate plan here: the parity of b alternates between -1 and 1, 1000 blocks of each,
            // and all five outputs are checked after each block. This ASSERT stands in the test
            // body, so it ends the test by itself.
            for (int b = 0; b < 2000; ++b)
            {
                lfo.process(b % 2 == 0 ? -1 : 1);
                for (const SignalDescriptor* o : outs)
                    ASSERT_TRUE(test::allFinite(o->buffer->samples)) << name << " " << v;
            }
            for (int o : { 0, 1, 2, 3, 5 })
                lfo.releaseOutput(o);
        }
}

TEST_F(ExtremeSettingsTest, EveryModuleStaysFiniteAtExtremeSampleRates)
{
    for (float rate : kSampleRates)
    {
        // Declared before the modules, so they are destroyed before it at the end of each pass. A
        // module's setSampleRate() takes no rate; the one put in force here must be in place
        // first.
        test::ScopedSampleRate scoped(*bench.pool, rate);
        SCOPED_TRACE(rate);

        AdsrEnvelope adsr;
        adsr.init(*bench.pool);
        const SignalDescriptor* adsrOut = adsr.acquireOutput();
        adsr.setGateSource(&bench.gate.descriptor);
        adsr.setAttack(0.0f);
        adsr.setDecay(0.0f);
        adsr.setSustain(0.5f);
        adsr.setRelease(0.0f);
        adsr.setSampleRate();
        play(
            adsrOut, [&] { adsr.process(); }, "adsr");

        FourPointEnvelope fp;
        fp.init(*bench.pool);
        const SignalDescriptor* fpOut = fp.acquireOutput();
        fp.setGateSource(&bench.gate.descriptor);
        for (int s = 1; s <= 5; ++s)
            fp.setTime(s, 0.0f);
        fp.setLoopType(4.0f);
        fp.setSampleRate();
        play(
            fpOut, [&] { fp.process(); }, "four-point");

        Lfo lfo;
        lfo.init(*bench.pool);
        const SignalDescriptor* lfoOut = lfo.acquireOutput(Lfo::kMixOutput);
        lfo.setWaveforms(1, 1, 0, 1, 1, 1);
        // Equal to the lowest sample rate in the list, which is the highest ratio of LFO rate to
        // sample rate the loop reaches.
        lfo.setRate(1000.0f, 1.0f);
        lfo.setSampleRate();
        play(
            lfoOut, [&] { lfo.process(-1); }, "lfo");

        // A failure in one module does not keep the others from running at this rate; the check
        // below stops before the next rate.
        adsr.releaseOutput();
        fp.releaseOutput();
        lfo.releaseOutput(Lfo::kMixOutput);
        if (HasFatalFailure())
            return;
    }
}

} // namespace
} // namespace vrtx
