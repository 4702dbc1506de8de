/*
 * Joins a knob, a label and a sync switch to one beat-sync module. A switch event flips the
 * module's mode and then moves the knob to the nearest equivalent length in the new mode; a knob
 * event only rewrites the label. The knob's 0 to 1 position has no unit of its own, so it is
 * converted when the mode changes, and placed again when a new tempo changes a synced module.
 */
#include "surface/BeatSyncModuleController.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "ui/controls/KUIControl.h"
#include "ui/controls/SegmentedControl.h"

#include <algorithm>
#include <cmath>

namespace orvane
{

using platform::ui::Control;

BeatSyncModuleController::BeatSyncModuleController(BeatSyncModule& syncModule) : module(syncModule)
{
}

BeatSyncModuleController::~BeatSyncModuleController() = default;

void BeatSyncModuleController::mapLabel(platform::ui::Label& newLabel, platform::ui::Button& newButton,
                                        KUIControl& newKnob)
{
    label = &newLabel;
    button = &newButton;
    buttonAction = button->addTarget([this](Control&, Control::Event) { beatSyncButtonPressed(); },
                                     Control::touchUpInside);
    mapKnob(newKnob);
}

void BeatSyncModuleController::mapLabel(platform::ui::Label& newLabel, SegmentedControl& newSegments,
                                        KUIControl& newKnob)
{
    label = &newLabel;
    segments = &newSegments;
    segmentAction = segments->addTarget([this](Control&, Control::Event) { beatSyncSegmentPressed(); },
                                        Control::valueChanged);
    showSyncOnSegments();
    // A knob mapped earlier, for example along with the button, keeps its single subscription.
    if (knob == nullptr)
        mapKnob(newKnob);
}

void BeatSyncModuleController::mapKnob(KUIControl& newKnob)
{
    knob = &newKnob;
    knobAction =
        knob->addTarget([this](Control&, Control::Event) { beatSyncValueChanged(); }, Control::valueChanged);
}

void BeatSyncModuleController::showSyncOnSegments()
{
    if (segments != nullptr)
        segments->setSelectedSegmentIndex(module.isSynced() ? syncSegment : freeSegment);
}

juce::var BeatSyncModuleController::getDict() const
{
    auto* dict = new juce::DynamicObject();
    dict->setProperty(syncKey, module.isSynced());
    return juce::var(dict);
}

void BeatSyncModuleController::setDict(const juce::var& dict)
{
    // A value that is not an object, or lacks the key, keeps the module's state. The knob stays
    // where it is and is read in the restored mode.
    if (auto* object = dict.getDynamicObject(); object != nullptr && object->hasProperty(syncKey))
        module.setSynced(static_cast<bool>(object->getProperty(syncKey)));
    if (button != nullptr)
        button->setSelected(module.isSynced());
    showSyncOnSegments();
}

int BeatSyncModuleController::getIntervalFromKnob() const
{
    const float value = knob != nullptr ? knob->value() : 0.0f;
    return static_cast<int>(std::lround(value * static_cast<float>(module.getNumIntervals())));
}

float BeatSyncModuleController::getTimeFromKnob() const
{
    return (knob != nullptr ? knob->value() : 0.0f) * module.getMaxTime();
}

void BeatSyncModuleController::updateBeatSyncLabel()
{
    if (label == nullptr)
        return;
    if (module.isSynced())
    {
        // A knob at 1 yields the count itself: with all 11 offered that is 11, one past the
        // table's last index.
        const int index = std::min(getIntervalFromKnob(), BeatSyncModule::numIntervals - 1);
        label->setText(BeatSyncModule::intervals[static_cast<size_t>(std::max(index, 0))].label);
    }
    else
    {
        label->setText(juce::String::formatted("%0.2f s", static_cast<double>(getTimeFromKnob())));
    }
}

float BeatSyncModuleController::knobPositionForInterval(int index) const
{
    const int count = module.getNumIntervals();
    return count > 0 ? static_cast<float>(index) / static_cast<float>(count) : 0.0f;
}

void BeatSyncModuleController::convertToNote()
{
    // At 120 beats per minute and a longest time of 3 s, nine values are offered; a knob at 0.2
    // means 0.6 s, nearest to 1/4 (0.5 s, index 6), so it moves to 6/9.
    const int index = module.nearestInterval(getTimeFromKnob());
    module.setIntervalIndex(index);
    if (knob != nullptr)
        knob->setValue(knobPositionForInterval(index));
}

void BeatSyncModuleController::convertToTime()
{
    // The negated test also turns away a NaN as the divisor.
    if (knob == nullptr || !(module.getMaxTime() > 0.0f))
        return;
    knob->setValue(
        static_cast<float>(module.getIntervalSeconds(getIntervalFromKnob()) / module.getMaxTime()));
}

void BeatSyncModuleController::tempoChanged(double beatsPerMinute)
{
    // The tempo goes first, because the count and the time used below follow from it.
    module.setTempo(beatsPerMinute);
    if (!module.isSynced() || knob == nullptr)
        return;
    knob->setValueNoEvent(knobPositionForInterval(module.nearestInterval(module.getTime())));
}

void BeatSyncModuleController::beatSyncButtonPressed()
{
    // The mode is flipped only by the next call, so the button is given the opposite of the
    // present one.
    if (button != nullptr)
        button->setSelected(!module.isSynced());
    beatSyncSegmentPressed();
    showSyncOnSegments();
}

void BeatSyncModuleController::beatSyncSegmentPressed()
{
    // The flip comes before the conversion, so a label update during it already uses the new mode.
    if (module.toggleSync())
        convertToNote();
    else
        convertToTime();
    updateBeatSyncLabel();
}

} // namespace orvane
