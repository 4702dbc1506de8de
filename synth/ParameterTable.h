#pragma once

#include "protocol/ParameterIds.h"

#include <cstddef>

namespace vrtx
{

class ProgramRecord;

/** A value curve: points spread evenly over 0..1 with straight lines between them. Below 0 it gives the
    first point, from 1 on the last. */
struct ValueCurve
{
    const float* points;
    int count;

    float at(float v) const;
};

// The curves that turn stored values into engine units and display texts.
extern const ValueCurve C_PW;      ///< pulse width
extern const ValueCurve C_ATT;     ///< ADSR attack, ms
extern const ValueCurve C_DEC;     ///< ADSR decay, ms
extern const ValueCurve C_REL;     ///< ADSR release, ms
extern const ValueCurve C_GLIDE;   ///< glide time, ms
extern const ValueCurve C_RES;     ///< resonance of the second filter model
extern const ValueCurve C_VSRES;   ///< resonance of the VS filter
extern const ValueCurve C_LFO;     ///< LFO rate, Hz
extern const ValueCurve C_VOL;     ///< master volume
extern const ValueCurve C_KEY;     ///< filter keyboard tracking
extern const ValueCurve C_ENVAMT;  ///< filter envelope amount, semitones
extern const ValueCurve C_4PT;     ///< four-point envelope times, ms
extern const ValueCurve C_MIXENV;  ///< mixer envelope times, ms
extern const ValueCurve C_CHRATE;  ///< chorus rate
extern const ValueCurve C_CHDEPTH; ///< chorus depth
extern const ValueCurve C_DELAY;   ///< delay time, ms

/** What a parameter's value means. */
enum class ParameterKind
{
    Normalised,      ///< 0..1
    Clamped,         ///< 0..1, limited to that range before use
    WaveNumber,      ///< 0..1 picking one of 95 waves; stored on the middle of its step
    Bipolar,         ///< 0..1 standing for -1..1
    Switch,          ///< on from 0.5 upward
    SwitchAboveHalf, ///< on only above 0.5
    ThreeState,      ///< 0 below 1/3, 1 below 2/3, 2 from there
    Raw,             ///< a plain number (model, mode, channel, count), not normalised
    Selector,        ///< a signed 32-bit routing word of the modulation matrix
    StoredOnly,      ///< kept in the program, drives nothing
    Inert,           ///< has a place in the program, but setting it changes nothing
    HostHeld,        ///< held by the host through its hooks, not in the program
    Unstored,        ///< goes to the engine without being kept
    Selection,       ///< bank, sub-bank or preset selection as index / count
    Ignored,         ///< reached but without effect
};

/** How a parameter's value is shown; the row's curve, switch word and sync switch feed some forms. */
enum class DisplayForm
{
    None,              ///< empty text
    Value,             ///< "%.2f" of v
    Percent,           ///< "%.2f %%" of 100 v
    Bipolar,           ///< "%.2f" of 2 v - 1
    Times10,           ///< "%.2f" of 10 v
    Curve,             ///< "%.2f" of curve(v)
    InvertedCurve,     ///< "%.2f" of curve(1 - v)
    CurveMs,           ///< "%.2f ms" of curve(v)
    CurveWholeMs,      ///< "%.0f ms" of curve(v)
    RawMs,             ///< "%.2f ms" of v
    Level99,           ///< "%d" of int(99 v)
    WaveNumber,        ///< "%d" of int(95 v) + 32
    FinePercent,       ///< "%+d %%" of int(100 v)
    CentredPercent,    ///< "%+d %%" of int(200 v - 100)
    CoarseInterval,    ///< "%+d semi-tone" from the coarse interval table
    WaveCoarse,        ///< "%+d semi-tone" of int(48 v) - 24
    Cutoff,            ///< "%.2f Hz" of 8.3 r^int(120 v)
    EnvelopeAmount,    ///< "%.2f semi-tone" of int(curve(v))
    KeyTracking,       ///< "%.2f" of curve(v) / 48, marked "(Tuned)" near 1
    LfoRate,           ///< "%.2f Hz", or the tempo ratio when the sync switch is on
    LfoRateIndexed,    ///< "%d (%.2f Hz)", or "%d (tempo ...)" when the sync switch is on
    LfoNoiseMix,       ///< "%3d %% Lfo  %3d %% Noise"
    PolyAmount,        ///< "%3d %%" of int(100 v)
    SwitchWord,        ///< "<word> On" / "<word> Off"
    OnOff,             ///< "On" / "Off"
    ChorusType,        ///< "Type 1" to "Type 3"
    DelayTime,         ///< "%.2f ms", or the tempo ratio when the sync switch is on
    BendRange,         ///< "+/- %d semi-tone"
    MixerEnvelopeTime, ///< "%d (%.0f ms)" of int(99 v) and curve(v)
};

/** One row of the parameter table. */
struct ParameterInfo
{
    int id;
    const char* name;      ///< long name, "" when it has none (some end in a blank that belongs to them)
    const char* shortName; ///< nullptr: shown as "Param <id>"
    ParameterKind kind;
    int recordOffset; ///< byte offset of its word in the program record, -1 when it has none
    DisplayForm display;
    const ValueCurve* curve; ///< curve of the display form, nullptr when none
    const char* switchWord;  ///< word of the SwitchWord form
    int syncSwitchId;        ///< switch that turns the display into a tempo ratio, -1 when none
    bool controllable;       ///< may be bound to a MIDI controller
};

/** The instrument's parameters, ids 0 to 220: names, value kinds, places in the program record and the
    display texts. One table serves the plug-in, the control maps, the preset files and the panels.

    Texts are always formatted into a caller's buffer with its size, so a stored value of any size cannot
    overrun it; a buffer of kTextBufferSize holds every long name and every display text whole. */
class ParameterTable
{
public:
    static constexpr int kMaxId = ParameterId::kLast;
    static constexpr int kIdCount = kMaxId + 1;
    /** Parameters the plug-in declares to a host; the ids above are reached all the same. */
    static constexpr int kDeclaredCount = ParameterId::kLastDeclared + 1;

    static constexpr size_t kMaxLongNameLength = 35;
    /** Longest display text, from "%.2f ms" of -3.4e38 stored as a raw value. */
    static constexpr size_t kMaxDisplayTextLength = 46;
    /** Longest short name for ids up to 999 ("Param 999"). */
    static constexpr size_t kMaxShortNameLength = 9;
    static constexpr size_t kTextBufferSize = 64;

    /** 2^(1/12). */
    static constexpr double kSemitoneRatio = 1.0594630943592953;

    /** The row of an id, nullptr outside 0..220. */
    static const ParameterInfo* find(int id);

    /** Long name; "" when the id has none or lies outside the table. */
    static const char* fullName(int id);

    /** Short name, or "Param <id>" when there is none; cut to the buffer. */
    static void formatShortName(int id, char* buffer, size_t size);

    /** The text for the value the record holds for the id; empty for ids without a display. Reads the
        record only; cut to the buffer. */
    static void formatDisplayText(int id, const ProgramRecord& record, char* buffer, size_t size);

    /** Ids below 156 and 170 to 184. */
    static bool isControllable(int id);

    /** Whether the id's value has a meaning only within 0..1 (a level, a mix, a switch, ...). */
    static bool holdsUnitRange(int id);

    /** Whether a switch value counts as on for this id (most switch from 0.5, a few only above it). */
    static bool isSwitchOn(int id, float value);

    /** Semitones of the analog oscillators' coarse tune, negative up to v = 0.5. */
    static int coarseInterval(float v);

    /** Tempo synchronisation step of a value: -8 to -2 divide the tempo, 1 to 9 multiply it. */
    static int syncStepCode(float v);

    /** Voices of the choice index (1 to 8, 16, 32); the index is limited to 0..9. */
    static int voicesChoice(int index);

    /** int() of a value: cuts toward zero, saturates at the 32-bit limits, NaN gives 0. Stored values
        come from outside (chunks, preset files), so a plain cast could overflow. */
    static int integerPart(double value);
};

} // namespace vrtx
