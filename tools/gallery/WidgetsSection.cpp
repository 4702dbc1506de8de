/*
 * Builds one page that puts the family controls to work and shows what they send in a short log.
 * The constructor configures the member controls, creates the pads and captions, and wires them
 * through delegate methods or stored listeners. The handlers update what the page shows and pass a
 * line to log, which keeps the latest six on its label and hands the same line to the caller's
 * log. Views join the tree by reference, so the section has to own them for as long as it lives.
 * The turntable's record picture is painted once in code.
 */
#include "tools/gallery/WidgetsSection.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "ui/controls/GridControl.h"
#include "ui/controls/MatrixView.h"
#include "ui/controls/OptionSelector.h"
#include "ui/controls/ToneArm.h"
#include "ui/controls/TriggerPad.h"
#include "ui/controls/TurnView.h"
#include "ui/controls/WidgetPictures.h"

#include <vector>

namespace
{

using namespace platform::ui;
using Rect = juce::Rectangle<float>;

constexpr float widgetCaptionHeight = 16.0f;
constexpr int widgetLogLinesShown = 6;

/** A record: grooves, a run-out and a coloured centre label with a stripe, so its turn shows. */
juce::Image paintRecord(int size)
{
    juce::Image image(juce::Image::ARGB, size, size, true);
    juce::Graphics g(image);
    const auto disc = Rect(0, 0, static_cast<float>(size), static_cast<float>(size));
    const auto centre = disc.getCentre();
    g.setColour(juce::Colour(0xff101113));
    g.fillEllipse(disc);
    // For the 570-pixel record made below, the radii run from 281 down to 116 in steps of 2.5,
    // which gives 67 rings. Rings of radius 171 or less are drawn fainter, as the run-out.
    for (float r = disc.getWidth() * 0.5f - 4.0f; r > disc.getWidth() * 0.2f; r -= 2.5f)
    {
        g.setColour(juce::Colours::white.withAlpha(r > disc.getWidth() * 0.3f ? 0.05f : 0.02f));
        g.drawEllipse(Rect(r * 2.0f, r * 2.0f).withCentre(centre), 0.8f);
    }
    // A sheen that turns with the record.
    juce::Path sheen;
    // The angles are radians clockwise from the top, so this is a wedge of about 40 degrees. At
    // 570 pixels its hollow ends at radius 117, outside the label's 103, so the sheen stays off
    // the label.
    sheen.addPieSegment(disc.reduced(6.0f), -0.35f, 0.35f, 0.42f);
    g.setColour(juce::Colours::white.withAlpha(0.04f));
    g.fillPath(sheen);
    const auto label = Rect(disc.getWidth() * 0.36f, disc.getWidth() * 0.36f).withCentre(centre);
    g.setColour(juce::Colour(0xffd9532c));
    g.fillEllipse(label);
    g.setColour(juce::Colour(0xfff2e6c9));
    // The stripe lies 18 pixels above the centre. Its height and offset are fixed, as is the font
    // size below, so they do not scale with the record.
    g.fillRect(label.withSizeKeepingCentre(label.getWidth() * 0.8f, 10.0f).translated(0.0f, -18.0f));
    g.setFont(Fonts::named("HelveticaNeue-Bold", 11.0f));
    g.setColour(juce::Colour(0xff3a1a0e));
    g.drawText("33 1/3", label.withTrimmedTop(label.getHeight() * 0.62f), juce::Justification::centredTop);
    return image;
}

/** A cell of the step matrix: a small key, lit while selected. */
class StepCell : public Control
{
public:
    using Control::Control;

    void draw(juce::Graphics& g) override
    {
        const auto area = bounds().reduced(1.0f);
        g.setColour(isSelected() ? Style::accent : Style::raised);
        g.fillRoundedRectangle(area, Style::smallRadius);
        g.setColour(isSelected() ? Style::accent.brighter(0.5f) : Style::border);
        g.drawRoundedRectangle(area, Style::smallRadius, Style::hairline);
    }
};

/** Eight steps of four lanes: a finger toggles each cell it arrives on. */
class StepMatrix : public orvane::MatrixView
{
public:
    StepMatrix(Rect frame, EventLog logTo) : MatrixView(frame), log(std::move(logTo))
    {
        // The cells and gaps fill the frame the section gives: 8 x (40 + 6) = 368 across and 4 x
        // (28 + 6) = 136 down. Change both places together. The layout is set before the loop asks
        // for cell rectangles.
        setupWithColumns(8, 4, 40, 28, 6.0f, 6.0f);
        for (int id = 0; id < 32; ++id)
        {
            auto cell = std::make_unique<StepCell>(getRectForCell(id));
            // The cells take no touches themselves, so a drag stays with the matrix, which passes
            // on each cell reached through touchedCell.
            cell->setUserInteractionEnabled(false);
            // The remainder test lights ids 0, 8, 16 and 24; with 12 and 20, six of the 32 cells
            // start lit.
            cell->setSelected(id % 8 == 0 || id == 12 || id == 20);
            addSubview(*cell);
            cells.push_back(std::move(cell));
        }
    }

    // The cells were stored in id order, so the id is also the index. An id outside 0 to 31 gives
    // null.
    View* getCellView(int id) override
    {
        return id >= 0 && id < static_cast<int>(cells.size()) ? cells[static_cast<size_t>(id)].get()
                                                              : nullptr;
    }

    void touchedCell(View& cell, int column, int row, const Touch&) override
    {
        // The views handed out by getCellView are StepCells, so this cast holds; a view that is
        // not a Control would throw std::bad_cast.
        auto& step = dynamic_cast<Control&>(cell);
        step.setSelected(!step.isSelected());
        step.setNeedsDisplay();
        // Columns and rows count from 0 but the log counts from 1: column 0, row 2 reads "step 1
        // lane 3".
        log("matrix step " + juce::String(column + 1) + " lane " + juce::String(row + 1) +
            (step.isSelected() ? " on" : " off"));
    }

private:
    EventLog log;
};

// The delegate bases are private, so outside code cannot use the section as a delegate; it hands
// itself to its controls from within.
class WidgetsSection : public View,
                       private orvane::TurnViewDelegate,
                       private orvane::TriggerPadDelegate,
                       private orvane::GridControlDelegate
{
public:
    WidgetsSection(Rect area, EventLog outside) : View(area), outsideLog(std::move(outside))
    {
        orvane::registerWidgetPictures(ImageLibrary::shared());
        setBackgroundColour(Style::background);

        title.setText("Family widgets");
        title.setFont(Fonts::named("HelveticaNeue-Bold", Style::headlineSize));
        title.setTextColour(Style::text);
        addSubview(title);

        // The member controls already exist here with their frames. The build methods configure
        // and add them, and a view added later lies above an earlier one.
        buildTurntable();
        buildPads();
        buildMatrix();
        buildGrid();
        buildSelector();

        logLabel.setNumberOfLines(widgetLogLinesShown);
        logLabel.setFont(Fonts::named("Helvetica", Style::bodySize));
        logLabel.setTextColour(Style::dimText);
        logLabel.setBackgroundColour(Style::panel);
        logLabel.setCornerRadius(Style::mediumRadius);
        addSubview(logLabel);
        log("Scratch the record, swing the arm, play the pads: what they send appears here.");
    }

private:
    // Adds the line, then drops the oldest until six are left, so a seventh line pushes out the
    // first. The outside log may be empty and is tested before the call.
    void log(const juce::String& line)
    {
        lines.add(line);
        while (lines.size() > widgetLogLinesShown)
            lines.remove(0);
        logLabel.setText(lines.joinIntoString("\n"));
        if (outsideLog)
            outsideLog(line);
    }

    // Uses the frame's position and width but replaces its height. The captions vector owns the
    // label; moving the pointer into it leaves the label's address, which the tree uses,
    // unchanged.
    void addCaption(const juce::String& text, Rect frame)
    {
        auto label = std::make_unique<Label>(frame.withHeight(widgetCaptionHeight));
        label->setText(text);
        label->setFont(Fonts::named("Helvetica", Style::captionSize));
        label->setTextColour(Style::dimText);
        addSubview(*label);
        captions.push_back(std::move(label));
    }

    // Adapts a handler that needs just the event to the control's target signature, and keeps the
    // attachment with the section.
    void listen(Control& control, std::function<void(Control::Event)> action, Control::Events events)
    {
        attachments.push_back(
            control.addTarget([run = std::move(action)](Control&, Control::Event e) { run(e); }, events));
    }

    // Turntable and tone arm -------------------------------------------------------------------------------

    void buildTurntable()
    {
        addCaption("Turntable: drag the record to scratch, the arm to cue",
                   { 20, 52, 400, widgetCaptionHeight });
        turntable.setDelegate(this);
        turntable.setVinylImage(paintRecord(570), true, false);
        addSubview(turntable);
        turntable.startTimers();

        arm.setValueNoEvent(0.3f);
        // The arm's frame starts at x 300 and the turntable's ends at 339, so they overlap; adding
        // the arm second puts it on top.
        addSubview(arm);
        listen(
            arm, [this](Control::Event) { log("tone arm value " + juce::String(arm.value(), 2)); },
            Control::valueChanged);
        listen(
            arm,
            [this](Control::Event e)
            { log(e == Control::touchDown ? "tone arm touched" : "tone arm released"); },
            Control::touchDown | Control::touchDragExit);

        play.setFrame({ 20, 400, 90, 30 });
        play.setTitle("Play");
        addSubview(play);
        listen(
            play,
            [this](Control::Event)
            {
                // The title and the log line read the state back from the turntable after the
                // switch, so both show what it reports.
                turntable.setPlaying(!turntable.isPlaying());
                play.setTitle(turntable.isPlaying() ? "Stop" : "Play");
                log(turntable.isPlaying() ? "turntable playing" : "turntable stopped");
            },
            Control::touchUpInside);

        speed.setFrame({ 120, 400, 280, 30 });
        speed.setFont(Fonts::named("Helvetica", Style::bodySize));
        speed.setTextColour(Style::dimText);
        addSubview(speed);
        showSpeed();
    }

    void showSpeed()
    {
        speed.setText("speed " + juce::String(turntable.velocity(), 3) + " (" +
                      juce::String(turntable.velocityRatio(), 2) + " x)");
    }

    void turnTouched(orvane::TurnView&) override { log("turntable touched"); }

    // The label follows each update, but a line is logged just while a finger is down; otherwise a
    // playing record would push everything else out of the six-line log.
    void turnUpdated(orvane::TurnView& t) override
    {
        showSpeed();
        if (t.isDown())
            log("turntable speed " + juce::String(t.velocity(), 3));
    }

    // Pads -------------------------------------------------------------------------------------------------

    void buildPads()
    {
        addCaption("Trigger pads", { 460, 52, 200, widgetCaptionHeight });
        const char* names[] = { "Kick",       "Snare",
                                "Closed hat", "Open hat",
                                "Clap",       "Rim shot",
                                "Low tom",    "Crash cymbal with a long tail, pitched down" };
        for (int i = 0; i < 8; ++i)
        {
            // Four pads to a row at 100-point steps, leaving 10 points between them: i = 5 gives
            // row 1, column 1, so x 560 and y 172.
            const int row = i / 4;
            auto pad =
                std::make_unique<orvane::TriggerPad>(Rect(460.0f + static_cast<float>(i % 4) * 100.0f,
                                                          72.0f + static_cast<float>(row) * 100.0f, 90, 90));
            pad->setTag(orvane::TriggerPad::firstPadNote + i);
            pad->setDelegate(this);
            pad->setSampleName(names[i], 8.0f);
            addSubview(*pad);
            pads.push_back(std::move(pad));
        }
        pads[2]->setPressed(true); // one lit, to show the look
    }

    // The lit look is set here and cleared in triggerUp, so the two must stay paired.
    void triggerDown(orvane::TriggerPad& pad, const TouchSet&) override
    {
        pad.setPressed(true);
        log("pad " + juce::String(pad.padNumber()) + " down (note " + juce::String(pad.noteNumber()) + ")");
    }

    void triggerUp(orvane::TriggerPad& pad, const TouchSet&) override
    {
        pad.setPressed(false);
        log("pad " + juce::String(pad.padNumber()) + " up");
    }

    // Matrix, grid and option stepper ----------------------------------------------------------------------

    void buildMatrix()
    {
        addCaption("Step matrix: drag across the cells", { 460, 282, 300, widgetCaptionHeight });
        addSubview(matrix);
    }

    void buildGrid()
    {
        addCaption("Cell grid", { 20, 446, 200, widgetCaptionHeight });
        grid.setBackgroundColour(Style::panel);
        grid.setCornerRadius(Style::mediumRadius);
        addSubview(grid);
        grid.setCellSize({ 44, 44 });
        grid.setDelegate(this);
        listen(
            grid, [this](Control::Event) { log("grid released on cell " + juce::String(lastCell)); },
            Control::touchUpInside);
    }

    void gridControlDidTouchCellAtIndex(orvane::GridControl&, int index) override
    {
        // Repeated calls for the same cell are dropped, so a finger moving within one cell logs it
        // once.
        if (index == lastCell)
            return;
        lastCell = index;
        log("grid cell " + juce::String(index));
    }

    void buildSelector()
    {
        addCaption("Option stepper", { 460, 446, 200, widgetCaptionHeight });
        // The options must be in place before stepOption(0) below, which takes a remainder by
        // their count and would divide by zero on an empty list.
        selector.options().addArray({ "Sine", "Triangle", "Saw", "Square", "Noise" });
        // In the 260-point selector this leaves 36 points free on each side of the text.
        optionText.setFrame({ 36, 0, 188, 30 });
        optionText.setAlignment(TextAlignment::centre);
        optionText.setFont(Fonts::named("HelveticaNeue-Bold", Style::labelSize));
        optionText.setBackgroundColour(Style::panel);
        selector.addSubview(optionText);
        selector.setTextDisplay(&optionText);
        addSubview(selector);
        stepOption(0);
        listen(
            selector.leftButton(), [this](Control::Event) { stepOption(-1); }, Control::touchUpInside);
        listen(
            selector.rightButton(), [this](Control::Event) { stepOption(1); }, Control::touchUpInside);
    }

    // Steps with wrap-around; adding count keeps the sum from going negative. With five options,
    // -1 from 0 gives 4 (Noise) and +1 from 4 gives 0 (Sine). A step of 0 refreshes the text
    // without logging.
    void stepOption(int by)
    {
        const int count = selector.options().size();
        option = (option + by + count) % count;
        optionText.setText(selector.options()[option]);
        if (by != 0)
            log("option " + selector.options()[option]);
    }

    EventLog outsideLog;
    Label title{ Rect(20, 16, 600, 36) };
    Label logLabel{ Rect(20, 668, 984, 92) };
    juce::StringArray lines;
    std::vector<std::unique_ptr<Label>> captions;
    std::vector<Control::TargetAttachment> attachments;

    orvane::TurnView turntable{ Rect(20, 72, 319, 319) };
    orvane::ToneArm arm{ Rect(300, 58, 80, 280) };
    Button play{ Button::Type::roundedRect };
    Label speed;

    std::vector<std::unique_ptr<orvane::TriggerPad>> pads;
    StepMatrix matrix{ Rect(460, 302, 368, 136), [this](const juce::String& line) { log(line); } };

    orvane::GridControl grid{ Rect(20, 466, 410, 190) };
    // Starts at -1, which matches no cell index, so a first touch on cell 0 is still logged.
    int lastCell = -1;

    orvane::OptionSelector selector{ Rect(460, 466, 260, 30) };
    Label optionText;
    int option = 0;
};

} // namespace

std::unique_ptr<View> makeWidgetsSection(juce::Rectangle<float> area, EventLog log)
{
    return std::make_unique<WidgetsSection>(area, std::move(log));
}
