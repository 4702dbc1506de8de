#pragma once

// The render tool's three patches: plain (one saw pair through the Vor5 filter), vs (the vector path) and
// heavy (both paths, noise, poly mod, matrix, chorus and delay). Header only, so that ivs-render and the
// reference renders play the very same sounds.

#include "synth/EngineController.h"

namespace renderpatches
{

using vrtx::EngineController;

constexpr int kAll = EngineController::kAllVoices;

/** What ivs-render plays with unless told otherwise. */
constexpr float kDefaultVolume = 0.8f;
constexpr int kDefaultVoices = 4;

/** Coarse settings at the key's own pitch. A voice starts with its oscillators an octave below the key until
    a coarse value is set; the wave oscillators' key pitch lies 12 steps above their middle. */
constexpr float kAnalogAtKeyPitch = 0.5f;
constexpr float kWaveAtKeyPitch = 36.5f / 48.0f;

/** Both analog oscillators at the key's pitch, oscillator B following the keyboard as A does. */
inline void analogOscillatorsAtKeyPitch(EngineController& c)
{
    for (int osc = 0; osc < 2; ++osc)
        c.setOscCoarse(osc, false, kAll, kAnalogAtKeyPitch);
    c.setOscBKeyboard(kAll, 1);
}

inline void waveOscillatorsAtKeyPitch(EngineController& c)
{
    for (int wave = 0; wave < 4; ++wave)
        c.setOscCoarse(wave, true, kAll, kWaveAtKeyPitch);
}

inline void setUpPlain(EngineController& c)
{
    c.setModel(EngineController::kModelVor5, kAll);
    analogOscillatorsAtKeyPitch(c);
    c.setOscWaveforms(0, kAll, 1, 0, 0);
    c.setOscWaveforms(1, kAll, 0, 1, 0);
    c.setVor5MixerOscA(0.7f, kAll);
    c.setVor5MixerOscB(0.4f, kAll);
    c.setVoicesDetune(kAll, 0.3f);
    c.setFilterCutoff(0, kAll, 2500.0f);
    c.setFilterResonance(0, kAll, 1.5f);
    c.setFilterEnvelopeAmount(kAll, 24.0f);
    for (int env = 0; env < 2; ++env)
    {
        c.setEnvAttack(env, kAll, 5.0f);
        c.setEnvDecay(env, kAll, 400.0f);
        c.setEnvSustain(env, kAll, 0.6f);
        c.setEnvRelease(env, kAll, 300.0f);
    }
}

inline void setUpVs(EngineController& c)
{
    c.setModel(EngineController::kModelVs, kAll);
    waveOscillatorsAtKeyPitch(c);
    for (int wave = 0; wave < 4; ++wave)
        c.setOscWidth(wave, true, kAll, 0.1f + 0.2f * (float)wave);
    c.setFilterCutoff(1, kAll, 3000.0f);
    c.setFilterResonance(1, kAll, 1.0f);
    c.setMixerPad(kAll, 0, 0.3f, 0.6f);
    for (int env = 0; env < 2; ++env)
    {
        const float levels[5] = { 0.0f, 1.0f, 0.8f, 0.7f, 0.0f };
        for (int node = 0; node < 5; ++node)
            c.setEnvelope4Level(env, kAll, node, levels[node]);
        const float times[5] = { 10.0f, 200.0f, 300.0f, 400.0f, 400.0f };
        for (int segment = 1; segment <= 5; ++segment)
            c.setEnvelope4Time(env, kAll, segment, times[segment - 1]);
    }
    c.setFilterEnvelopeLevel(kAll, 0.5f, 1);
    c.setVsVcaLevel(kAll, 0.75f); // four voices of it stay below full scale at the default volume
}

inline void setUpHeavy(EngineController& c)
{
    c.setModel(EngineController::kModelBoth, kAll);
    analogOscillatorsAtKeyPitch(c);
    waveOscillatorsAtKeyPitch(c);
    c.setMixerRouting(kAll, EngineController::kMixOscA, EngineController::kMixOscB,
                      EngineController::kMixWaveC, EngineController::kMixWaveD, 1, 1);
    c.setOscWaveforms(0, kAll, 1, 1, 1);
    c.setOscWaveforms(1, kAll, 1, 1, 1);
    c.setVor5MixerOscA(0.7f, kAll);
    c.setVor5MixerOscB(0.7f, kAll);
    c.setVor5MixerNoise(0.05f, kAll);
    c.setNoiseToFilters(1, 1, kAll, 1);
    c.setVsFilterToVor5Filter(kAll, 1);
    c.setFilterType(1, kAll, 0);
    for (int filter = 0; filter < 2; ++filter)
    {
        c.setFilterCutoff(filter, kAll, 1800.0f + 900.0f * (float)filter);
        c.setFilterResonance(filter, kAll, 2.0f);
    }
    c.setPolyMod(kAll, 1, 0, 1, 0.2f, 0.2f);
    c.setLfoFrequency(1, 3.0f, 1.0f);
    c.setLfoAmplitude(1, 1.0f);
    c.setLfoShape(1, 0);
    c.setMatrixLine(kAll, 0, (1u << 4) | (1u << 14) | (1u << 22), 0.1f);
    for (int env = 0; env < 2; ++env)
    {
        c.setEnvAttack(env, kAll, 5.0f);
        c.setEnvDecay(env, kAll, 300.0f);
        c.setEnvSustain(env, kAll, 0.7f);
        c.setEnvRelease(env, kAll, 400.0f);
        for (int node = 0; node < 5; ++node)
            c.setEnvelope4Level(env, kAll, node, node == 4 ? 0.0f : 0.5f + 0.1f * (float)node);
        for (int segment = 1; segment <= 5; ++segment)
            c.setEnvelope4Time(env, kAll, segment, 80.0f * (float)segment);
    }
    c.setFilterEnvelopeLevel(kAll, 0.8f, 1);
    c.setVsVcaLevel(kAll, 0.9f);
    c.setChorus(0.9f, 0.4f, 0.5f, 0.5f);
    c.setChorusOn(1);
    c.setDelayOn(1);
    c.setDelayTime(0, false, 350.0f, 120.0f);
    c.setDelayTime(1, false, 500.0f, 120.0f);
    c.setDelayFeedback(0, 0.35f);
    c.setDelayFeedback(1, 0.35f);
    c.setDelayMix(0.25f);
}

} // namespace renderpatches
