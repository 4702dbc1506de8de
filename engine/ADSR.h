#pragma once

#include <cstdint>

namespace orvane
{

/** The sampler's linear envelope: attack to full level, decay to the sustain level, release to silence, with
    an optional automatic note-off after a hold time. Rates are per frame and times in seconds, both at a
    fixed 44,100 Hz whatever the playback rate. Each stage is rendered as whole ramps, not frame by frame.

    Saved envelopes keep the attack and decay rates, getReleaseRate and the sustain level, and are restored
    with setSustainLevel, setReleaseRate, setAttackRate and setDecayRate in that order: the release rate is
    measured against the sustain level.

    Audio thread for noteOn, noteOff and render; no allocation, no lock. */
class ADSR
{
public:
    enum State : std::int32_t
    {
        attack = 0,
        decay = 1,
        sustain = 2,
        release = 3,
        off = 4
    };

    static constexpr float frameRate = 44100.0f;
    /** The most frames one render may be asked for. */
    static constexpr int maxFrames = 1024;

    ADSR() = default;
    /** A copy takes every setting and the running state, but not the step of a release under way. */
    ADSR(const ADSR& other) { copySettingsAndState(other); }
    ADSR& operator=(const ADSR& other);

    void setAttackTime(float seconds);
    void setDecayTime(float seconds);
    void setReleaseTime(float seconds);
    void setAttackRate(float rate);
    /** 0: the decay never ends, the level stays where the attack left it. */
    void setDecayRate(float rate);
    void setSustainLevel(float level);
    /** Level per frame falling from the sustain level; 0 or less gives a 100 s release. */
    void setReleaseRate(float rate);
    float getReleaseRate() const;
    /** Seconds after note-on at which a note-off comes by itself; negative for none. */
    void setHoldTime(float seconds) { holdTime = seconds; }

    float getAttackRate() const { return attackRate; }
    float getDecayRate() const { return decayRate; }
    float getSustainLevel() const { return sustainLevel; }
    float getReleaseTime() const { return releaseTime; }
    float getHoldTime() const { return holdTime; }
    bool hasInstantAttack() const { return instantAttack; }

    /** Starts from the current level, so a retrigger ramps from where the envelope is. */
    void noteOn();
    void noteOff();

    /** Writes numFrames envelope values times gain. */
    void render(float* buffer, int numFrames, float gain);

    State getState() const { return static_cast<State>(state); }
    float getLevel() const { return level; }
    bool isActive() const { return state != off; }

private:
    void copySettingsAndState(const ADSR& other);

    std::int32_t state = off;
    float level = 0.0f;
    float target = 0.0f;
    float releaseStep = 0.0f;
    float attackRate = 0.001f;
    float decayRate = 0.001f;
    float releaseTime = 0.01f;
    float holdTime = -1.0f;
    std::int32_t holdFrames = 0;
    float sustainLevel = 0.8f;
    bool instantAttack = false;
};

} // namespace orvane
