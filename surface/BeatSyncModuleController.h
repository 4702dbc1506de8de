#pragma once

#include "platform/ui/Control.h"
#include "surface/BeatSyncModule.h"

#include <juce_core/juce_core.h>

namespace platform::ui
{
class Button;
class Label;
} // namespace platform::ui

namespace orvane
{

class KUIControl;
class SegmentedControl;

/** Binds a label, a sync button and a knob (0 to 1) to one beat-sync module: the knob reads as a time up
    to the module's longest time, or, synced, as one of the offered note values; the label says which.
    The module and the views must outlive the controller. Main thread. */
class BeatSyncModuleController
{
public:
    static constexpr const char* syncKey = "sync";
    /** The segments of the two-segment switch. */
    static constexpr int freeSegment = 0;
    static constexpr int syncSegment = 1;

    explicit BeatSyncModuleController(BeatSyncModule& module);
    ~BeatSyncModuleController();
    BeatSyncModuleController(const BeatSyncModuleController&) = delete;
    BeatSyncModuleController& operator=(const BeatSyncModuleController&) = delete;

    /** The button's tap switches sync; the knob's change updates the label. */
    void mapLabel(platform::ui::Label& label, platform::ui::Button& button, KUIControl& knob);
    /** The two-segment form: FREE and SYNC. Its change switches sync; the knob is taken only when none
        is mapped yet. */
    void mapLabel(platform::ui::Label& label, SegmentedControl& segments, KUIControl& knob);

    /** {"sync": synced}. */
    juce::var getDict() const;
    /** Takes "sync" when present and shows the state on the button and the segments. */
    void setDict(const juce::var& dict);

    /** The note value under the knob: round(value x offered count). */
    int getIntervalFromKnob() const;
    /** The time under the knob: value x longest time. */
    float getTimeFromKnob() const;
    /** The note value's label when synced, else the time as "%0.2f s". */
    void updateBeatSyncLabel();
    /** The knob moves to the offered note value nearest its time. */
    void convertToNote();
    /** The knob moves to the time of its note value. */
    void convertToTime();
    /** Passes the tempo on; a synced knob follows the module's new note value without sending events. */
    void tempoChanged(double beatsPerMinute);
    void beatSyncButtonPressed();
    /** The two-segment form of the switch: the same, but the button is left as it is. */
    void beatSyncSegmentPressed();
    void beatSyncValueChanged() { updateBeatSyncLabel(); }

private:
    /** index / offered count; 0 when none is offered, so the knob rests at its start. */
    float knobPositionForInterval(int index) const;
    void mapKnob(KUIControl& newKnob);
    void showSyncOnSegments();

    BeatSyncModule& module;
    platform::ui::Label* label = nullptr;
    platform::ui::Button* button = nullptr;
    SegmentedControl* segments = nullptr;
    KUIControl* knob = nullptr;
    platform::ui::Control::TargetAttachment buttonAction;
    platform::ui::Control::TargetAttachment segmentAction;
    platform::ui::Control::TargetAttachment knobAction;
};

} // namespace orvane
