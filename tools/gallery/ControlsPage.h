#pragma once

#include "platform/ui/Label.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <vector>

/** Writes a line of what a control did into the gallery's live log. */
using EventLog = std::function<void(const juce::String&)>;

/** The gallery's page of touch controls: each family of controls in its own area, and a live log of their
    events and values under them. */
class ControlsPage : public platform::ui::View
{
public:
    /** The areas of the page, in its coordinates. */
    static inline const juce::Rectangle<float> knobArea{ 20, 70, 480, 250 };
    static inline const juce::Rectangle<float> faderArea{ 520, 70, 484, 250 };
    static inline const juce::Rectangle<float> switchArea{ 20, 330, 984, 150 };
    static inline const juce::Rectangle<float> keyboardArea{ 20, 490, 984, 170 };
    static inline const juce::Rectangle<float> logArea{ 20, 668, 984, 92 };

    /** outside: also told every line (the gallery prints them). */
    explicit ControlsPage(EventLog outside);
    ~ControlsPage() override;

    /** The window's dispatcher, for sections that play touch scripts (nullptr: they make their own). */
    void setTouchDispatcher(platform::ui::TouchDispatcher* d) { dispatcher = d; }

    /** Adds a line to the log (the newest at the bottom). */
    void log(const juce::String& line);
    const juce::StringArray& lines() const { return logLines; }

private:
    void addSection(std::unique_ptr<platform::ui::View> section);

    EventLog outside;
    platform::ui::TouchDispatcher* dispatcher = nullptr;
    platform::ui::Label title{ { 20, 16, 600, 36 } };
    platform::ui::Label logLabel{ logArea };
    juce::StringArray logLines;
    std::vector<std::unique_ptr<platform::ui::View>> sections;
};
