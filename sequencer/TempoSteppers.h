#pragma once

#include "platform/ui/Label.h"
#include "sequencer/TempoButton.h"
#include "ui/controls/IncredibleButton.h"

#include <functional>
#include <memory>
#include <vector>

namespace orvane
{

/** The tempo box both tempo views show: the whole beats and the hundredths in seven-segment digits, a
    stepper pair for each (40 to 320, by 1 and by 0.01) and the tap button. The steppers are bound to the
    owner's tempo; each step and each measured tap goes to the owner's action. Message thread only. */
class TempoSteppers
{
public:
    static constexpr float lowestTempo = 40.0f;
    static constexpr float highestTempo = 320.0f;
    static constexpr float wholeStep = 1.0f;
    static constexpr float hundredthStep = 0.01f;
    /** The fastest a held stepper repeats. */
    static constexpr float shortestRepeat = 0.0125f;
    static constexpr float width = 300.0f;
    static constexpr float height = 96.0f;

    /** The new tempo, from a stepper's value or the tap button's measurement. */
    using Changed = std::function<void(float)>;

    /** Lays the box out in the parent at the origin, bound to the tempo the owner keeps. */
    TempoSteppers(platform::ui::View& parent, juce::Point<float> origin, float* tempo, Changed changed);
    ~TempoSteppers();

    // A stepped tempo is held to ten-thousandths (SteppedValue); a measured tap keeps its own value.
    /** "%d" of the tempo truncated, and ".%02d" of its hundredths truncated, both read to ten-thousandths
        first. */
    static juce::String wholeText(float tempo);
    static juce::String hundredthsText(float tempo);
    void show(float tempo);

    /** Ends the repeats of every stepper. */
    void cancelRepeats();

    IncredibleButton& tempoUp() const { return *mTempoUp; }
    IncredibleButton& tempoDown() const { return *mTempoDown; }
    IncredibleButton& centaUp() const { return *mCentaUp; }
    IncredibleButton& centaDown() const { return *mCentaDown; }
    TempoButton& tapTempo() const { return *mTap; }
    platform::ui::Label& tempoValueLabel() const { return *mTempoValue; }
    platform::ui::Label& centaTempoValueLabel() const { return *mCentaValue; }
    platform::ui::View& boundingBox() const { return *mBox; }

private:
    std::vector<std::unique_ptr<platform::ui::View>> parts;
    std::vector<platform::ui::Control::TargetAttachment> actions;
    platform::ui::View* mBox = nullptr;
    platform::ui::Label* mTempoValue = nullptr;
    platform::ui::Label* mCentaValue = nullptr;
    IncredibleButton* mTempoUp = nullptr;
    IncredibleButton* mTempoDown = nullptr;
    IncredibleButton* mCentaUp = nullptr;
    IncredibleButton* mCentaDown = nullptr;
    TempoButton* mTap = nullptr;
};

} // namespace orvane
