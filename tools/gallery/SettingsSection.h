#pragma once

#include "platform/ui/View.h"
#include "tools/gallery/ControlsPage.h"

#include <memory>

/** The transport's session settings and tempo popovers, each opened from a button, and the sync link's
    button in its three states, and the loop quantizer. */
class SettingsSection
{
public:
    virtual ~SettingsSection() = default;
    virtual platform::ui::View& view() = 0;
    /** "settings" or "tempo" opens that popover; false for another name. */
    virtual bool show(const juce::String& name) = 0;
};

std::unique_ptr<SettingsSection> makeSettingsSection(juce::Rectangle<float> area, EventLog log);
