/*
 * Builds a page of touch controls with a short live log under them. The constructor sets up the
 * title and log label, then adds the sections, handing each a callback that leads back to log().
 * That call keeps the latest lines on the label and also passes the line to the outside listener,
 * if one is set.
 */
#include "tools/gallery/ControlsPage.h"

#include "tools/gallery/FaderSection.h"
#include "tools/gallery/KeyboardSection.h"
#include "tools/gallery/KnobSection.h"
#include "tools/gallery/MasterOutputSection.h"
#include "tools/gallery/SwitchSection.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Style.h"
#include "platform/ui/TouchDispatcher.h"

using namespace platform::ui;

namespace
{
constexpr int logLinesShown = 6;
}

ControlsPage::ControlsPage(EventLog o) : outside(std::move(o))
{
    setBackgroundColour(Style::background);
    title.setText("Touch controls");
    title.setFont(Fonts::named("HelveticaNeue-Bold", Style::headlineSize));
    title.setTextColour(Style::text);
    addSubview(title);

    logLabel.setNumberOfLines(logLinesShown);
    logLabel.setFont(Fonts::named("Helvetica", Style::bodySize));
    logLabel.setTextColour(Style::dimText);
    logLabel.setBackgroundColour(Style::panel);
    logLabel.setCornerRadius(Style::mediumRadius);
    addSubview(logLabel);
    log("Touch a control: its events and values appear here.");

    const EventLog toLog = [this](const juce::String& line) { log(line); };
    addSection(makeKnobSection(knobArea, toLog));
    addSection(makeFaderSection(faderArea, toLog));
    addSection(makeSwitchSection(switchArea, toLog));
    // Looks the dispatcher up at call time, because setTouchDispatcher() can only run once this
    // constructor is done.
    addSection(makeKeyboardSection(keyboardArea, toLog, [this]() -> TouchDispatcher* { return dispatcher; }));
    // Covers the right-hand 148 units of the log area, x 856 to 1004.
    addSection(makeMasterOutputSection(logArea.withLeft(logArea.getRight() - 148), toLog));
}

ControlsPage::~ControlsPage() = default;

void ControlsPage::addSection(std::unique_ptr<View> section)
{
    addSubview(*section);
    // The page keeps ownership here, since addSubview() was given only a reference.
    sections.push_back(std::move(section));
}

void ControlsPage::log(const juce::String& line)
{
    logLines.add(line);
    // A seventh line pushes out the oldest.
    while (logLines.size() > logLinesShown)
        logLines.remove(0);
    logLabel.setText(logLines.joinIntoString("\n"));
    if (outside)
        outside(line);
}
