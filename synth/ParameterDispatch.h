#pragma once

#include "protocol/ParameterIds.h"

#include <cstdint>

namespace vrtx
{

class DispatchTarget;
class ProgramRecord;
struct PresetSelection;

/** Where every parameter change of the instrument ends: stores the value in the current program and turns
    it into engine units for the engine's setters; answers stored values back; drives the preset selection.

    Holds no lock. Calls from the user interface arrive serialised by the host machine, calls from MIDI on
    the audio thread; the engine setters only write values the next block reads. Takes no memory. */
class ParameterDispatch
{
public:
    /** What the dispatch asks of the instrument around it: the preset store's list sizes, the preset load,
        and the host's overdrive values (194 and 195 are held by the host, not by the program). */
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual int getNumSubBanks(int bank) = 0;
        virtual int getNumPresets(int bank, int subBank) = 0;
        virtual void loadCurrentPreset() = 0;
        virtual void overdriveValueChanged(int id, float value) = 0;
        /** 0 when the host holds no value. */
        virtual float overdriveValue(int id) = 0;
    };

    static constexpr int kMaxId = ParameterId::kLast;
    static constexpr int kFirstSelectorId = ParameterId::kMatrixSelector1;
    static constexpr int kLastSelectorId = ParameterId::kMatrixSelector11;
    static constexpr int kBankId = ParameterId::kBank;
    static constexpr int kSubBankId = ParameterId::kSubBank;
    static constexpr int kPresetId = ParameterId::kPreset;
    static constexpr int kMidiChannelId = ParameterId::kMidiChannel;
    static constexpr int kDriveId = ParameterId::kDrive;
    static constexpr int kDriveOutputId = ParameterId::kDriveOutput;
    static constexpr int kPitchBendId = ParameterId::kPitchBend;
    static constexpr int kModWheelId = ParameterId::kModWheel;
    static constexpr int kPressureId = ParameterId::kPressure;
    static constexpr int kPitchBendRangeId = ParameterId::kPitchBendRange;
    static constexpr int kFootExpressionId = ParameterId::kFootExpression;
    /** Ids the host tempo feeds: delay sync, Vor5 LFO sync, LFO 1 and 2 sync, re-applied on a tempo change.
     */
    static constexpr int kTempoDependentIds[4] = { ParameterId::kDelaySync, ParameterId::kVor5LfoSync,
                                                   ParameterId::kLfo1Sync, ParameterId::kLfo2Sync };

    static constexpr double kDefaultTempo = 120.0;
    /** Fine tune factor per unit: up to one semitone. */
    static constexpr float kFineStep = 0.059463095f;

    ParameterDispatch(ProgramRecord& record, PresetSelection& selection, DispatchTarget& target,
                      Owner& owner);
    ParameterDispatch(const ParameterDispatch&) = delete;
    ParameterDispatch& operator=(const ParameterDispatch&) = delete;

    /** Stores and applies; ids outside 0..220 do nothing. */
    void setParameter(int id, float value);
    /** Stored value; the host's for 194 and 195; selectors as floats; 0 for ids without a place. */
    float getParameter(int id);
    /** Modulation-matrix selector of 198 to 208; other ids are ignored. */
    void setIntParameter(int id, int32_t value);
    int32_t getIntParameter(int id) const;

    /** Set while a whole program is re-applied: switches then apply even when their side of 0.5 stays. */
    void setProgramApplying(bool on) { programApplying = on; }
    bool isProgramApplying() const { return programApplying; }

    /** Set by a MIDI program change or bank select: the next preset selection loads the preset. */
    void setProgramChangePending(bool on) { programChangePending = on; }
    bool isProgramChangePending() const { return programChangePending; }

    /** 0 = omni, 1..16 = that channel only. */
    int getReceiveChannel() const { return receiveChannel; }
    void setReceiveChannel(int channel) { receiveChannel = channel; }

    /** Beats per minute for the tempo-synchronised LFOs and delay. */
    double getHostTempo() const { return hostTempo; }
    void setHostTempo(double bpm) { hostTempo = bpm; }

    /** A position for a normalised value in a list of count entries: nearest, held to the list; 0 for an
        empty list. */
    static int selectionIndex(float value, int count);

private:
    using Apply = void (ParameterDispatch::*)(int id, float v);
    enum class Store
    {
        Value,    ///< the value as given
        Clamped,  ///< the value held to 0..1, which is then applied
        WaveStep, ///< the value held to 0..1 is applied; the middle of its wave step is stored
        Nothing,  ///< not stored (or stored by the row itself)
    };
    struct Row
    {
        int firstId;
        int lastId;
        Store store;
        Apply apply;
    };
    static const Row rows[];
    static const Row* rowFor(int id);
    static bool skipsRepeatedSwitch(int id);

    float p(int id) const;
    int on(int id) const;
    float tempo() const { return float(hostTempo); }

    void applyNothing(int, float) {}
    void applyOscWidth(int id, float v);
    void applyOscCoarse(int id, float v);
    void applyOscFine(int id, float v);
    void applyWave(int id, float c);
    void applyWaveFine(int id, float v);
    void applyWaveCoarse(int id, float v);
    void applyCutoff(int id, float v);
    void applyResonance(int id, float v);
    void applyFilterEnvelopeAmount(int id, float v);
    void applyFilterKeyboard(int id, float v);
    void applyVsCutoff(int id, float v);
    void applyVsResonance(int id, float v);
    void applyAdsr(int id, float v);
    void applyEnvelope4(int id, float c);
    void applyLfoRate(int id, float v);
    void applyWheelAmounts(int id, float v);
    void applyPolyMod(int id, float v);
    void applyMixerPad(int id, float v);
    void applyFilterEnvelopeLevel(int id, float v);
    void applyVor5Mixer(int id, float v);
    void applyVsVcaLevel(int id, float v);
    void applyPan(int id, float v);
    void applyChorus(int id, float v);
    void applyDelayFeedback(int id, float v);
    void applyDelayMix(int id, float v);
    void applyGlideTime(int id, float v);
    void applyPitchBend(int id, float v);
    void applyModWheel(int id, float v);
    void applyPressure(int id, float v);
    void applyVolume(int id, float v);
    void applyTune(int id, float v);
    void applyOscAWaveforms(int id, float v);
    void applyOscBWaveforms(int id, float v);
    void applyOscSync(int id, float v);
    void applyOscBRange(int id, float v);
    void applyLfoMidiSync(int id, float v);
    void applyLfoWaveform(int id, float v);
    void applyLfoSync(int id, float v);
    void applyWheelMod(int id, float v);
    void applyChorusOn(int id, float v);
    void applyDelayTime(int id, float v);
    void applyDelayOn(int id, float v);
    void applyDetune(int id, float v);
    void applyHold(int id, float v);
    void applyRelease(int id, float v);
    void applyGlideMode(int id, float v);
    void applyLegato(int id, float v);
    void applyUnison(int id, float v);
    void applyTestTone(int id, float v);
    void applyPitchBendRange(int id, float v);
    void applyLfoAmplitude(int id, float c);
    void applyMatrixAmount(int id, float c);
    void applyModel(int id, float v);
    void applyMixerRouting(int id, float v);
    void applyNoiseToFilters(int id, float v);
    void applyVsToVor5(int id, float v);
    void applyEnvelope4Loop(int id, float v);
    void applyMixerEnvelopePoint(int id, float v);
    void applyMixerEnvelopeTime(int id, float v);
    void applyMixerEnvelopeOn(int id, float v);
    void applyMixerEnvelopeLoop(int id, float v);
    void applyLfoShape(int id, float v);
    void applyFilterType(int id, float v);
    void applyPlayMode(int id, float v);
    void applyVoiceCount(int id, float v);
    void applyMidiChannel(int id, float v);
    void applyOverdrive(int id, float v);
    void applyControlValue(int id, float v);
    void applySelector(int id, float v);
    void applyBank(int id, float v);
    void applySubBank(int id, float v);
    void applyPreset(int id, float v);
    void applyFootExpression(int id, float v);

    void applyDelayLine(int line, float v);
    void selectPresetFrom(float presetValue);

    ProgramRecord& record;
    PresetSelection& selection;
    DispatchTarget& engine;
    Owner& owner;

    bool programApplying = false;
    bool programChangePending = false;
    int receiveChannel = 0;
    double hostTempo = kDefaultTempo;
};

} // namespace vrtx
