#!/usr/bin/env python3
"""Generates synth/WaveRomData.cpp: 128 single-cycle waves of 128 samples in [-1, 1].

Run from anywhere:  python3 tools/wavegen/wavegen.py [output path | -]
Each recipe below is one line: its name, what it is made of, and how.  Harmonics stay at or below 63,
the highest a 128-sample cycle can hold, and are tapered by the Lanczos sigma factor against ringing.  Every wave is scaled to a peak of exactly 1, except "blank".
Values are rounded to seven decimals so the output is the same on every machine.
"""
import math
import os
import sys

SAMPLES = 128
WAVES = 128
MAX_HARMONIC = 63
TWO_PI = 2.0 * math.pi


class Lcg:
    """Small deterministic generator so random recipes never change."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 196314165 + 907633518) & 0xFFFFFFFF
        return self.state / 4294967296.0


def lanczos(h):
    """Tapers the top harmonics so cycles do not ring at their edges."""
    x = math.pi * h / (MAX_HARMONIC + 1)
    return math.sin(x) / x


def partials(harmonics, phase=0.0):
    """harmonics: {harmonic: amplitude} or [(harmonic, amplitude[, phase])]; sine phase unless given."""
    items = harmonics.items() if isinstance(harmonics, dict) else harmonics
    out = [0.0] * SAMPLES
    for item in items:
        h, a = item[0], item[1]
        ph = item[2] if len(item) > 2 else phase
        if h < 1 or h > MAX_HARMONIC or a == 0.0:
            continue
        a *= lanczos(h)
        for s in range(SAMPLES):
            out[s] += a * math.sin(TWO_PI * h * s / SAMPLES + ph)
    return out


def series(amp, base=1, step=1, limit=MAX_HARMONIC, phase=0.0):
    """Harmonics base*n for n = 1, 1+step, ...; amplitude amp(n)."""
    harmonics = []
    n = 1
    while base * n <= limit:
        harmonics.append((base * n, amp(n)))
        n += step
    return partials(harmonics, phase)


def saw(base=1):
    return series(lambda n: 1.0 / n, base)


def square(base=1):
    return series(lambda n: 1.0 / n, base, step=2)


def triangle(base=1):
    return series(lambda n: (1.0 if (n // 2) % 2 == 0 else -1.0) / (n * n), base, step=2)


def pulse(duty):
    return partials([(n, math.sin(math.pi * n * duty) / n, math.pi / 2) for n in range(1, MAX_HARMONIC + 1)])


def mix(*pairs):
    out = [0.0] * SAMPLES
    for gain, wave in pairs:
        for s in range(SAMPLES):
            out[s] += gain * wave[s]
    return out


def drawn(f):
    """Samples f(x) for x in [0, 1) over one cycle and removes its DC."""
    out = [f(s / SAMPLES) for s in range(SAMPLES)]
    mean = sum(out) / SAMPLES
    return [v - mean for v in out]


def phase_mod(carrier, modulator, index):
    return drawn(lambda x: math.sin(TWO_PI * carrier * x + index * math.sin(TWO_PI * modulator * x)))


def feedback_fm(beta):
    def f(x):
        y = 0.0
        for _ in range(60):  # fixed point of y = sin(theta + beta*y)
            y = 0.5 * y + 0.5 * math.sin(TWO_PI * x + beta * y)
        return y

    return drawn(f)


def plucked(position, power, limit=MAX_HARMONIC):
    return series(lambda n: abs(math.sin(math.pi * n * position)) / n ** power, limit=limit)


def formant(centres, width, tilt=1.0, limit=MAX_HARMONIC):
    """Harmonic series 1/n^tilt shaped by Gaussian resonances at the given harmonics."""

    def amp(n):
        peak = sum(g * math.exp(-((n - c) / width) ** 2) for c, g in centres)
        return (0.15 + peak) / n ** tilt

    return series(amp, limit=limit)


# Drawbar organ: the fundamental is the 16' bar; bars sound these harmonics.
DRAWBAR_HARMONICS = [1, 3, 2, 4, 6, 8, 10, 12, 16]


def drawbars(setting):
    harmonics = {}
    for h, level in zip(DRAWBAR_HARMONICS, setting):
        if level != "0":
            harmonics[h] = harmonics.get(h, 0.0) + 10.0 ** ((int(level) - 8) * 3.0 / 20.0)
    return partials(harmonics)


def random_spectrum(seed, weight, limit=MAX_HARMONIC):
    rng = Lcg(seed)
    harmonics = []
    for n in range(1, limit + 1):
        harmonics.append((n, rng.next() * weight(n), TWO_PI * rng.next()))
    return partials(harmonics)


def clip(wave, drive):
    peak = max(abs(v) for v in wave)
    return [max(-1.0, min(1.0, drive * v / peak)) for v in wave]


def hold(wave, every):
    return [wave[s - s % every] for s in range(SAMPLES)]


def quantise(wave, levels):
    peak = max(abs(v) for v in wave)
    return [round(v / peak * levels) / levels for v in wave]


def ring(wave, harmonic):
    return [v * math.sin(TWO_PI * harmonic * s / SAMPLES) for s, v in enumerate(wave)]


def noise(seed):
    rng = Lcg(seed)
    return [2.0 * rng.next() - 1.0 for _ in range(SAMPLES)]


def sine_function(f):
    return drawn(lambda x: f(TWO_PI * x))


# (name, recipe in one line, builder). The index in this list is the wave number.
RECIPES = [
    ("cosine", "harmonic 1 in cosine phase", lambda: partials({1: 1.0}, math.pi / 2)),
    ("sawtooth", "harmonics 1-63 at 1/n", lambda: saw()),
    ("square", "odd harmonics 1-63 at 1/n", lambda: square()),
    ("vs1", "sawtooth plus half a square", lambda: mix((1.0, saw()), (0.5, square()))),
    ("vs2", "Fibonacci harmonics 1,2,3,5,8,13,21,34,55 at 1/sqrt(n)",
     lambda: partials({h: 1.0 / math.sqrt(h) for h in (1, 2, 3, 5, 8, 13, 21, 34, 55)})),
    ("organ1", "drawbars 888000000", lambda: drawbars("888000000")),
    ("grit1", "sawtooth driven 2.5x into a hard clip", lambda: clip(saw(), 2.5)),
    ("vs3", "sawtooth with a resonance at harmonic 12", lambda: formant([(12, 4.0)], 3.0)),
    ("junk1", "random amplitudes and phases at 1/sqrt(n), seed 101",
     lambda: random_spectrum(101, lambda n: 1.0 / math.sqrt(n))),
    ("junk2", "random amplitudes and phases at 1/n^0.3, seed 202",
     lambda: random_spectrum(202, lambda n: 1.0 / n ** 0.3)),
    ("banjo1", "string plucked at 1/9 of its length, 1/n", lambda: plucked(1.0 / 9.0, 1.0)),
    ("triplus9", "triangle plus harmonic 9 at 0.3", lambda: mix((1.0, triangle()), (0.3, partials({9: 1.0})))),
    ("grit2", "sawtooth held every 4 samples (sample-rate crush)", lambda: hold(saw(), 4)),
    ("pulse2", "pulse of 25% duty", lambda: pulse(0.25)),
    ("pulse3", "pulse of 12.5% duty", lambda: pulse(0.125)),
    ("clarinet1", "odd harmonics 1,.75,.5,.14,.5,.12,.17 with faint evens",
     lambda: partials({1: 1.0, 2: 0.02, 3: 0.75, 4: 0.03, 5: 0.5, 7: 0.14, 9: 0.5, 11: 0.12, 13: 0.17})),
    ("metalbas6", "phase modulation, modulator harmonic 6, index 2.5", lambda: phase_mod(1, 6, 2.5)),
    ("menu", "triangle plus a third of a sawtooth", lambda: mix((1.0, triangle()), (0.33, saw()))),
    ("feedbck1", "sine with phase feedback 1.3", lambda: feedback_fm(1.3)),
    ("piano1", "hammer at 1/7, harmonics 1-40 at 1/n^1.4", lambda: plucked(1.0 / 7.0, 1.4, 40)),
    ("dw#4", "harmonics 1-8 at 1,0,.5,0,.25,.6,0,.4",
     lambda: partials({1: 1.0, 3: 0.5, 5: 0.25, 6: 0.6, 8: 0.4})),
    ("dw#8", "harmonics 1-16 at equal level", lambda: series(lambda n: 1.0, limit=16)),
    ("grit3", "sawtooth ring-modulated by harmonic 13", lambda: mix((1.0, saw()), (0.8, ring(saw(), 13)))),
    ("hitop1", "harmonics 6-20 over a weak fundamental",
     lambda: partials(dict([(1, 0.35)] + [(n, 1.0 / (1 + abs(n - 10) * 0.3)) for n in range(6, 21)]))),
    ("grit4", "sawtooth quantised to 3 bits", lambda: quantise(saw(), 3)),
    ("organ2", "drawbars 808000008", lambda: drawbars("808000008")),
    ("organ3", "drawbars 688600000", lambda: drawbars("688600000")),
    ("bellorga", "drawbars 800000808 plus harmonics 5 and 9", 
     lambda: mix((1.0, drawbars("800000808")), (0.5, partials({5: 1.0, 9: 0.7})))),
    ("bassbell", "harmonics 1,2,5,9,14 at 1,.3,.35,.25,.15",
     lambda: partials({1: 1.0, 2: 0.3, 5: 0.35, 9: 0.25, 14: 0.15})),
    ("tine1", "fundamental with tine partials 7 and 8",
     lambda: partials({1: 1.0, 2: 0.12, 3: 0.05, 7: 0.28, 8: 0.12})),
    ("synbell", "phase modulation, modulator harmonic 7, index 1.5", lambda: phase_mod(1, 7, 1.5)),
    ("organ4", "drawbars 800000888", lambda: drawbars("800000888")),
    ("orient1", "nasal: strong harmonics 3-5 over 1 and 2",
     lambda: partials({1: 0.5, 2: 0.3, 3: 1.0, 4: 0.8, 5: 0.6, 6: 0.2, 7: 0.3, 9: 0.15})),
    ("highpipe", "octave pipes: harmonics 1,2,4,8 at 1,.5,.35,.2",
     lambda: partials({1: 1.0, 2: 0.5, 4: 0.35, 8: 0.2})),
    ("g1", "string plucked at 1/5, harmonics at 1/n^1.5", lambda: plucked(0.2, 1.5)),
    ("v1", "voice 'oo': resonances at harmonics 3 and 8", lambda: formant([(3, 3.0), (8, 1.5)], 1.5)),
    ("tp1", "brass: harmonics 1-12 peaking at 3",
     lambda: partials({1: 0.6, 2: 0.9, 3: 1.0, 4: 0.9, 5: 0.7, 6: 0.55, 7: 0.4, 8: 0.3, 9: 0.2, 10: 0.15,
                       11: 0.1, 12: 0.07})),
    ("tp2", "bright brass: harmonics 1-30 at 1/n^0.7", lambda: series(lambda n: 1.0 / n ** 0.7, limit=30)),
    ("clarinet", "odd harmonics 1,.6,.35,.25,.12,.08 with faint evens",
     lambda: partials({1: 1.0, 2: 0.04, 3: 0.6, 4: 0.03, 5: 0.35, 7: 0.25, 9: 0.12, 11: 0.08})),
    ("w2", "sawtooth with every fourth harmonic removed",
     lambda: series(lambda n: 0.0 if n % 4 == 0 else 1.0 / n)),
    ("st2", "strings: sawtooth to 40 with body resonances at 4 and 11",
     lambda: formant([(4, 1.0), (11, 0.8)], 2.0, 1.0, 40)),
    ("p1", "bright piano: hammer at 1/8, harmonics at 1/n^1.1", lambda: plucked(0.125, 1.1, 48)),
    ("sar", "buzzing string: harmonics at 1/n^0.5 with a notch every 6th",
     lambda: series(lambda n: (0.2 if n % 6 == 0 else 1.0) / math.sqrt(n), limit=48)),
    ("voc", "voice 'ah': resonances at harmonics 6 and 11", lambda: formant([(6, 3.0), (11, 2.0)], 1.8)),
    ("man", "male voice 'eh': resonances at harmonics 5 and 17", lambda: formant([(5, 3.0), (17, 1.5)], 2.0)),
    ("harm", "harmonica reed: harmonics 1-12 at 1,.6,.8,.4,.5,.25,.3,...",
     lambda: partials({1: 1.0, 2: 0.6, 3: 0.8, 4: 0.4, 5: 0.5, 6: 0.25, 7: 0.3, 8: 0.15, 9: 0.18, 10: 0.08,
                       11: 0.1, 12: 0.05})),
    ("bass", "round bass: harmonics 1-4 at 1,.5,.25,.1", lambda: partials({1: 1.0, 2: 0.5, 3: 0.25, 4: 0.1})),
    ("guit", "string plucked at 1/7, harmonics at 1/n^1.2", lambda: plucked(1.0 / 7.0, 1.2)),
    ("les", "drawbars 888800000 with the bars spread in phase",
     lambda: partials([(h, 10.0 ** ((lv - 8) * 0.15), i * 0.9) for i, (h, lv) in
                       enumerate(zip([1, 3, 2, 4], [8, 8, 8, 8]))])),
    ("wwd", "woodwind: harmonics 1-5 at 1,.3,.5,.1,.2",
     lambda: partials({1: 1.0, 2: 0.3, 3: 0.5, 4: 0.1, 5: 0.2})),
    ("obo", "oboe: harmonics 2-4 stronger than the fundamental",
     lambda: partials({1: 0.4, 2: 1.0, 3: 0.9, 4: 0.6, 5: 0.35, 6: 0.3, 7: 0.2, 8: 0.12, 9: 0.08, 10: 0.05})),
    ("hrp", "harp: string plucked at 1/3, harmonics at 1/n^2", lambda: plucked(1.0 / 3.0, 2.0)),
    ("add3", "harmonics 1, 2 and 3 at equal level", lambda: partials({1: 1.0, 2: 1.0, 3: 1.0})),
    ("hack1", "sine quantised to 2 bits", lambda: quantise(partials({1: 1.0}), 2)),
    ("hack2", "sawtooth plus square, driven 4x into a hard clip", lambda: clip(mix((1, saw()), (1, square())), 4.0)),
    ("hack3", "sign of sin(x) times sign of sin(5x)",
     lambda: sine_function(lambda t: math.copysign(1.0, math.sin(t) + 1e-12) * math.copysign(1.0, math.sin(5 * t) + 1e-12))),
    ("spec1", "harmonics 1-16 at equal level, cosine phase",
     lambda: series(lambda n: 1.0, limit=16, phase=math.pi / 2)),
    ("spec3", "fundamental plus every third harmonic at 1/sqrt(n)",
     lambda: partials(dict([(1, 1.0)] + [(h, 1.0 / math.sqrt(h)) for h in range(3, 46, 3)]))),
    ("spec4", "harmonics 1-32 at 1/sqrt(n)", lambda: series(lambda n: 1.0 / math.sqrt(n), limit=32)),
    ("spec5", "band of harmonics 5-20 over the fundamental",
     lambda: partials(dict([(1, 1.0)] + [(h, 0.5) for h in range(5, 21)]))),
    ("spec6", "harmonics 1-36 at 1/n, every other one halved",
     lambda: series(lambda n: (1.0 if n % 2 else 0.5) / n ** 0.6, limit=36)),
    ("spec8", "octave series 1,2,4,8,16,32 at equal level", lambda: partials({h: 1.0 for h in (1, 2, 4, 8, 16, 32)})),
    ("clarinet", "low register: odd harmonics 1,.4,.2,.08 with faint evens",
     lambda: partials({1: 1.0, 2: 0.05, 3: 0.4, 4: 0.04, 5: 0.2, 7: 0.08, 9: 0.04})),
    ("corn1", "mellow brass: harmonics 1-10 peaking at 2",
     lambda: partials({1: 0.8, 2: 1.0, 3: 0.75, 4: 0.5, 5: 0.32, 6: 0.2, 7: 0.12, 8: 0.07, 9: 0.04, 10: 0.02})),
    ("flut2", "flute: harmonics 1-5 at 1,.45,.15,.06,.03", 
     lambda: partials({1: 1.0, 2: 0.45, 3: 0.15, 4: 0.06, 5: 0.03})),
    ("oboe6", "nasal oboe: resonance at harmonics 4-6", lambda: formant([(5, 4.0)], 1.5, 0.6, 24)),
    ("tuba1", "tuba: harmonics 1-6 at 1,.8,.5,.3,.15,.08",
     lambda: partials({1: 1.0, 2: 0.8, 3: 0.5, 4: 0.3, 5: 0.15, 6: 0.08})),
    ("new1", "sawtooth with a broad hump around harmonic 8", lambda: formant([(8, 2.0)], 4.0)),
    ("new3", "pulse of 1/3 duty plus a triangle", lambda: mix((1.0, pulse(1.0 / 3.0)), (1.0, triangle()))),
    ("fn1", "half-wave rectified sine", lambda: sine_function(lambda t: max(0.0, math.sin(t)))),
    ("fn2", "sine cubed", lambda: sine_function(lambda t: math.sin(t) ** 3)),
    ("fn5", "periodic parabola", lambda: drawn(lambda x: (2.0 * x - 1.0) ** 2)),
    ("fn6", "decaying exponential ramp e^(-4x)", lambda: drawn(lambda x: math.exp(-4.0 * x))),
    ("fn7", "sin(x)|sin(x)|", lambda: sine_function(lambda t: math.sin(t) * abs(math.sin(t)))),
    ("fn8", "soft square tanh(3 sin x)", lambda: sine_function(lambda t: math.tanh(3.0 * math.sin(t)))),
    ("fn9", "self-modulated sine sin(x + 0.8 sin x)", lambda: sine_function(lambda t: math.sin(t + 0.8 * math.sin(t)))),
    ("fn10", "one-cycle chirp sin(2 pi x^2) shaped by a window",
     lambda: drawn(lambda x: math.sin(TWO_PI * 4 * x * x) * math.sin(math.pi * x))),
    ("fn14", "wavefolded sine sin(3 sin x)", lambda: sine_function(lambda t: math.sin(3.0 * math.sin(t)))),
    ("fn15", "periodic sinc pulse", lambda: drawn(lambda x: 1.0 if x == 0.5 else
                                                  math.sin(12 * math.pi * (x - 0.5)) / (12 * math.pi * (x - 0.5)))),
    ("fn16", "sine stepped in 8 levels", lambda: quantise(partials({1: 1.0}), 4)),
    ("fo1", "single formant at harmonic 8 over a soft series", lambda: formant([(8, 5.0)], 1.2, 1.5)),
    ("bell partials 1", "bell: hum 2, prime 4, tierce 5, quint 6, nominal 8, upper 10,11,12,16",
     lambda: partials({2: 0.6, 4: 1.0, 5: 0.5, 6: 0.35, 8: 0.7, 10: 0.3, 11: 0.25, 12: 0.2, 16: 0.15})),
    ("glass", "sparse upper partials 3,7,12,19,27 over the fundamental",
     lambda: partials({1: 1.0, 3: 0.3, 7: 0.45, 12: 0.3, 19: 0.2, 27: 0.12}, math.pi / 2)),
    ("sawtooth 3rd 5th", "major triad of sawtooths at harmonics 4, 5 and 6",
     lambda: mix((1.0, saw(4)), (1.0, saw(5)), (1.0, saw(6)))),
    ("sine 5th", "sines a fifth apart at harmonics 2 and 3", lambda: partials({2: 1.0, 3: 1.0})),
    ("sine 2 oct", "sines two octaves apart at harmonics 1 and 4", lambda: partials({1: 1.0, 4: 1.0})),
    ("sine 4 oct", "sines four octaves apart at harmonics 1 and 16", lambda: partials({1: 1.0, 16: 1.0})),
    ("sawtooth 5th", "sawtooths a fifth apart at harmonics 2 and 3", lambda: mix((1.0, saw(2)), (1.0, saw(3)))),
    ("sawtooth 2 oct", "sawtooths two octaves apart at harmonics 1 and 4", lambda: mix((1.0, saw(1)), (1.0, saw(4)))),
    ("square 5th", "squares a fifth apart at harmonics 2 and 3", lambda: mix((1.0, square(2)), (1.0, square(3)))),
    ("square oct+5th", "squares an octave and a fifth apart at harmonics 1 and 3",
     lambda: mix((1.0, square(1)), (1.0, square(3)))),
    ("square 2 oct", "squares two octaves apart at harmonics 1 and 4", lambda: mix((1.0, square(1)), (1.0, square(4)))),
    ("piano2", "soft piano: hammer at 1/9, harmonics 1-30 at 1/n^1.8", lambda: plucked(1.0 / 9.0, 1.8, 30)),
    ("bell partials 2", "bell: harmonics 1,2,3,5,7,9,13,17,23 at 1/sqrt(n) weights",
     lambda: partials({1: 0.5, 2: 1.0, 3: 0.6, 5: 0.45, 7: 0.3, 9: 0.35, 13: 0.2, 17: 0.15, 23: 0.1})),
    ("blank", "silence", None),
    ("noise", "white noise (the oscillator makes its own; this cycle is a stand-in), seed 95", lambda: noise(95)),
]

# Waves 96-127 are not selectable but present: a pulse-width sweep and a formant sweep.
for i in range(16):
    d = 0.5 - i * 0.03
    RECIPES.append(("extra pulse %d" % (i + 1), "pulse of %.2f duty" % d, (lambda d=d: lambda: pulse(d))()))
for i in range(16):
    c = 2 + i
    RECIPES.append(("extra formant %d" % (i + 1), "sawtooth with a resonance at harmonic %d" % c,
                    (lambda c=c: lambda: formant([(c, 4.0)], 1.5))()))


def normalised(wave):
    peak = max(abs(v) for v in wave)
    return [v / peak for v in wave]


def build():
    assert len(RECIPES) == WAVES
    rom = []
    for name, _, builder in RECIPES:
        wave = [0.0] * SAMPLES if builder is None else normalised(builder())
        assert len(wave) == SAMPLES, name
        rom.append([round(v, 7) + 0.0 for v in wave])
    return rom


def render():
    rom = build()
    lines = [
        "// Generated by tools/wavegen/wavegen.py. Do not edit: change the recipes and regenerate.",
        "// One recipe per wave: number, name, what it is made of.",
        "// clang-format off",
        "",
        '#include "synth/WaveRom.h"',
        "",
        "namespace vrtx",
        "{",
        "",
        "const float WaveRom::data[WaveRom::waveCount * WaveRom::waveLength] = {",
    ]
    for w, ((name, recipe, _), wave) in enumerate(zip(RECIPES, rom)):
        lines.append("    // %d \"%s\": %s" % (w, name, recipe))
        for row in range(0, SAMPLES, 8):
            lines.append("    " + " ".join("%.7ff," % v for v in wave[row:row + 8]))
    lines += ["};", "", "} // namespace vrtx", "// clang-format on", ""]
    return "\n".join(lines)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "synth", "WaveRomData.cpp")
    text = render()
    if target == "-":
        sys.stdout.write(text)
    else:
        with open(target, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
