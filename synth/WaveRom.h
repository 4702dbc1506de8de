#pragma once

namespace vrtx
{

/** The read-only set of single-cycle waves the wave oscillators play.

    128 waves of 128 samples in [-1, 1]; wave w sample s sits at index 128 w + s. Waves 0-95 are the ones
    a player can pick; 94 is silent and 95 stands for the oscillator's white noise. The samples come from
    tools/wavegen/wavegen.py, whose output is WaveRomData.cpp. */
class WaveRom
{
public:
    static constexpr int waveCount = 128;
    static constexpr int waveLength = 128;
    static constexpr int selectableWaves = 96;
    static constexpr int silentWave = 94;
    static constexpr int noiseWave = 95;

    /** First sample of wave w; w must lie in 0..waveCount - 1. */
    static const float* wave(int w) { return data + w * waveLength; }

    static const float data[waveCount * waveLength];
};

} // namespace vrtx
