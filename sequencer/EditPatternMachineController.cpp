/*
 * Turns grid taps, menu commands, stored settings and incoming notes into changes of one
 * InstrumentPattern, and draws that model as a grid of steps. The grid keeps no steps of its own
 * but asks the controller while drawing, so a change to the steps shows once setNeedsDisplay has
 * been called. Menu edits pass through EditsShown to InstrumentPatternEditing, while taps go
 * through toggleStep. Playback reaches the grid through midiClock and didStop, which move one lit
 * column. The model exists from construction but the grid from viewDidLoad on, hence the null
 * checks on grid.
 */
#include "sequencer/EditPatternMachineController.h"

#include "engine/StepPatternMachine.h"
#include "engine/Transport.h"
#include "host/MachineStateDictionaries.h"
#include "host/OVMachinePortView.h"
#include "host/OVMachineView.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NamedPlaces.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Style.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace orvane
{

using platform::ui::Control;
using Rect = juce::Rectangle<float>;

namespace
{
// The panel's layout, in its 1004 x 688 points.
const Rect titleFrame{ 20.0f, 24.0f, 300.0f, 44.0f };
const Rect patternButtonFrame{ 864.0f, 24.0f, 120.0f, 44.0f };
// With 16 columns and 16 rows a cell is 60.25 points wide and 36.25 high, since StepGrid divides
// this frame evenly.
const Rect editGridFrame{ 20.0f, 88.0f, 964.0f, 580.0f };
constexpr float stepGap = 3.0f;
const juce::Colour stepOff{ 0xff2b2f36 };
const juce::Colour stepOn{ 0xffe8a23a };
const juce::Colour beatColumn{ 0xff363b44 };
const juce::Colour playingOff{ 0xff5a6270 };
const juce::Colour playingOn{ 0xfffff2c8 };
// The jacks: the output on the right edge halfway down, as the synthesizer's; the input on the left edge
// above the grid.
const Rect outputJackFrame{ 994.0f, 359.0f, 30.0f, 50.0f };
const Rect inputJackFrame{ 0.0f, 20.0f, 30.0f, 50.0f };

// The largest valid mask, with one bit for each column: 16 columns give 65535.
constexpr int allColumns = (1 << InstrumentPattern::numColumns) - 1;

/** A stored whole number within the range, or nothing. */
std::optional<int> storedWholeNumber(const juce::var& value, int lowest, int highest)
{
    // juce::var converts true to the number 1, so a bool is turned away before the numeric
    // reading.
    if (value.isBool())
        return std::nullopt;
    const auto stored = MachineStateDictionaries::storedNumber(value, lowest, highest);
    // A whole value kept as a double passes, such as 2.0, while 2.5 differs from its floor and is
    // refused rather than rounded.
    if (!stored.isUsable() || stored.value != std::floor(stored.value))
        return std::nullopt;
    return static_cast<int>(stored.value);
}

/** A stored pattern's masks, one per track, or nothing unless every one is usable. */
std::optional<std::vector<int>> storedMasks(const juce::var& value, int tracks)
{
    const auto* list = value.getArray();
    // The length has to match exactly, because a mask's index in the list is its track.
    if (list == nullptr || list->size() != tracks)
        return std::nullopt;
    std::vector<int> masks;
    for (const auto& entry : *list)
    {
        // One bad entry rejects the whole pattern, so the caller never applies half of a stored
        // one.
        const auto mask = storedWholeNumber(entry, 0, allColumns);
        if (!mask)
            return std::nullopt;
        masks.push_back(*mask);
    }
    return masks;
}
} // namespace

/** The current pattern's steps: tracks from the bottom up, columns from the left. Each cell's centre is
    the place "step-TRACK-COLUMN". */
class EditPatternMachineController::StepGrid final : public platform::ui::View,
                                                     public platform::ui::NamedPlaces
{
public:
    StepGrid(EditPatternMachineController& owner, Rect frame) : View(frame), owner(owner) {}

    std::optional<juce::Point<float>> namedPlace(const juce::String& name) const override
    {
        // "step-0-0" splits into three parts and names the bottom left cell, whose centre is at
        // (30.125, 561.875) in the grid's own coordinates.
        const auto parts = juce::StringArray::fromTokens(name, "-", "");
        // containsOnly is true for empty text, so the separate isEmpty tests are what refuse a
        // name such as "step--3".
        if (parts.size() != 3 || parts[0] != "step" || !parts[1].containsOnly("0123456789") ||
            !parts[2].containsOnly("0123456789") || parts[1].isEmpty() || parts[2].isEmpty())
            return std::nullopt;
        const int track = parts[1].getIntValue();
        const int column = parts[2].getIntValue();
        if (!juce::isPositiveAndBelow(track, InstrumentPattern::numColumns) ||
            !juce::isPositiveAndBelow(column, InstrumentPattern::numColumns))
            return std::nullopt;
        return cellArea(track, column).getCentre();
    }

    void draw(juce::Graphics& g) override
    {
        for (int track = 0; track < InstrumentPattern::numColumns; ++track)
            for (int column = 0; column < InstrumentPattern::numColumns; ++column)
            {
                // Each cell asks the model afresh through stepIsOn, which searches the current
                // pattern's events, so a full draw makes one search per cell.
                const bool on = owner.stepIsOn(track, column);
                // The playing colours take precedence over the beat shading. While nothing plays
                // playingColumn() is -1, which matches no column.
                if (column == owner.playingColumn())
                    g.setColour(on ? playingOn : playingOff);
                else
                    g.setColour(on ? stepOn : column % 4 == 0 ? beatColumn : stepOff);
                g.fillRoundedRectangle(cellArea(track, column).reduced(stepGap / 2.0f), 3.0f);
            }
    }

    void touchesBegan(const platform::ui::TouchSet& touches) override
    {
        if (touches.empty())
            return;
        // Further fingers of the same touch set are ignored, so one event toggles at most one
        // step.
        const auto at = touches.front()->locationIn(this);
        const int column = static_cast<int>(at.x / cellWidth());
        const int row = static_cast<int>(at.y / cellHeight());
        // A point exactly on the right or bottom edge divides to 16 and is dropped here, as
        // toggleStep does no range check itself.
        if (juce::isPositiveAndBelow(column, InstrumentPattern::numColumns) &&
            juce::isPositiveAndBelow(row, InstrumentPattern::numColumns))
            owner.toggleStep(InstrumentPattern::numColumns - 1 - row, column);
    }

private:
    float cellWidth() const
    {
        return bounds().getWidth() / static_cast<float>(InstrumentPattern::numColumns);
    }
    float cellHeight() const
    {
        return bounds().getHeight() / static_cast<float>(InstrumentPattern::numColumns);
    }
    Rect cellArea(int track, int column) const
    {
        // Rows count down from the top but tracks count up from the bottom, so track 0 lies in row
        // 15. touchesBegan applies the same flip in reverse, and the two must stay in step or a
        // tap would change another cell than the one touched.
        const int row = InstrumentPattern::numColumns - 1 - track;
        return { cellWidth() * static_cast<float>(column), cellHeight() * static_cast<float>(row),
                 cellWidth(), cellHeight() };
    }

    EditPatternMachineController& owner;
};

/** The menu's messages on the model, and the grid redrawn after each. */
class EditPatternMachineController::EditsShown final : public EditPatternProtocol
{
public:
    // Holds plain references, so both the editing object and the controller have to outlive it.
    EditsShown(InstrumentPatternEditing& editing, EditPatternMachineController& owner)
        : editing(editing), owner(owner)
    {
    }
    std::optional<int> getInterval() override { return editing.getInterval(); }
    void setInterval(int interval) override
    {
        after([&] { editing.setInterval(interval); });
    }
    void patternShiftLeft() override
    {
        after([&] { editing.patternShiftLeft(); });
    }
    void patternShiftRight() override
    {
        after([&] { editing.patternShiftRight(); });
    }
    void patternCut() override
    {
        after([&] { editing.patternCut(); });
    }
    void patternCopy() override
    {
        after([&] { editing.patternCopy(); });
    }
    void patternPaste() override
    {
        after([&] { editing.patternPaste(); });
    }
    void patternClear() override
    {
        after([&] { editing.patternClear(); });
    }

private:
    // Runs the edit to its end before asking for the redraw, so the next draw reads the changed
    // model. The grid may be absent if the view has not loaded.
    template <typename Edit> void after(Edit&& edit)
    {
        edit();
        if (owner.grid != nullptr)
            owner.grid->setNeedsDisplay();
    }

    InstrumentPatternEditing& editing;
    EditPatternMachineController& owner;
};

// Builds a chain of objects that point at one another: the model keeps to the processor, editing
// to the model, and shown to editing and this controller. They have to be made in this order, and
// the member order in the class destroys them in reverse.
EditPatternMachineController::EditPatternMachineController(int bufferSize)
    : MachineViewController(bufferSize), ownedProcessor(std::make_unique<StepPatternMachine>())
{
    // The base class gets a plain pointer. It stays valid when takeProcessor hands over ownership,
    // because moving a unique_ptr does not move the object.
    setAudioProcessor(ownedProcessor.get());
    // The transport is the host's: the model asks the processor for it whenever it needs one.
    model = std::make_unique<InstrumentPattern>(numPatterns, ownedProcessor.get(), nullptr, patternNoteStart);
    model->reset();
    editing = std::make_unique<InstrumentPatternEditing>(*model);
    shown = std::make_unique<EditsShown>(*editing, *this);
}

EditPatternMachineController::~EditPatternMachineController()
{
    // The button's callback captures this, so its attachment is dropped before the rest is taken
    // down.
    actions.clear();
    // An open menu sends its commands to shown, so it is dismissed without animation while shown
    // still exists.
    if (menu.popover != nullptr)
        menu.popover->dismiss(false);
    menu = {};
    removeFromTable();
}

MachineClass EditPatternMachineController::machineClass()
{
    return { className, [](int bufferSize)
             {
                 auto panel = std::make_unique<EditPatternMachineController>(bufferSize);
                 // The processor is taken out before the panel is moved into Parts, since the
                 // local panel pointer is null after that move.
                 auto processor = panel->takeProcessor();
                 return MachineClass::Parts{ std::move(panel), std::move(processor) };
             } };
}

void EditPatternMachineController::loadView()
{
    auto machine = std::make_unique<OVMachineView>();
    machine->addPort(OVMachinePortView::tagFor(OVMachinePortView::output, 0), outputJackFrame);
    machine->addPort(OVMachinePortView::tagFor(OVMachinePortView::input, 0), inputJackFrame);
    setView(std::move(machine));
}

void EditPatternMachineController::viewDidLoad()
{
    if (auto* machine = machineView())
        machine->setType(viewType);
    auto& panelView = view();
    panelView.setBackgroundColour(platform::ui::Style::panel);
    panelView.setCornerRadius(platform::ui::Style::mediumRadius);

    mTitle.setFrame(titleFrame);
    mTitle.setText("STEP PATTERNS");
    mTitle.setFont(platform::ui::Fonts::boldSystem(20.0f));
    mTitle.setTextColour(platform::ui::Style::text);
    panelView.addSubview(mTitle);

    mPatternButton.setFrame(patternButtonFrame);
    mPatternButton.setTitle("PATTERN");
    mPatternButton.setTitleColour(platform::ui::Style::text);
    mPatternButton.setFont(platform::ui::Fonts::boldSystem(15.0f));
    mPatternButton.setBorderColour(platform::ui::Style::text);
    mPatternButton.setBorderWidth(1.0f);
    mPatternButton.setCornerRadius(platform::ui::Style::mediumRadius);
    mPatternButton.setComponentID("pattern-menu");
    panelView.addSubview(mPatternButton);
    actions.push_back(mPatternButton.addTarget([this](Control&, Control::Event) { openPatternMenu(); },
                                               Control::touchUpInside));

    // From here on the redraw requests in the other methods have a grid to reach. It is made with
    // the steps the model already holds, so a setDict that ran before loading shows at the first
    // draw.
    grid = std::make_unique<StepGrid>(*this, editGridFrame);
    panelView.addSubview(*grid);
    MachineViewController::viewDidLoad();
}

void EditPatternMachineController::openPatternMenu()
{
    // A second call while the menu is visible leaves it as it is. A menu object that is no longer
    // visible does not block a new one.
    if (!isViewLoaded() || (menu.popover != nullptr && menu.popover->isVisible()))
        return;
    // Brings the model's transport up to date before the menu can send edits to it; it becomes
    // null when there is no processor.
    model->setTransport(audioProcessor() != nullptr ? audioProcessor()->getTransport() : nullptr);
    if (menu.popover != nullptr)
        menu.popover->dismiss(false);
    menu = EditPatternMenuController::editPatternControllerInPopoverForDelegate(*shown);
    // The button is a direct subview of the panel, so its frame is already in the coordinates of
    // the view passed along.
    menu.popover->presentFromRect(mPatternButton.frame(), view(), platform::ui::ArrowDirection::up, true);
}

// Flips the step by writing the opposite of what stepIsOn finds, then hands the pattern to the
// arpeggiator. Without patternToArp the grid would show the new step but the arpeggiator would not
// be given it. Track and column must already be within the grid.
void EditPatternMachineController::toggleStep(int track, int column)
{
    const int current = model->getCurrentPatternId();
    model->setState(!stepIsOn(track, column), track, column, current);
    model->patternToArp(current);
    if (grid != nullptr)
        grid->setNeedsDisplay();
}

// The reverse of setStepMasks: note-ons are folded into bits, where bit 0 is the leftmost column.
// Steps in columns 0, 4, 8 and 12 of a track give 1 + 16 + 256 + 4096 = 4369. Two events on the
// same step set the same bit, so duplicates do no harm.
std::vector<int> EditPatternMachineController::stepMasks(int pattern) const
{
    std::vector<int> masks(static_cast<size_t>(model->getNumTracks()), 0);
    for (const auto& event : model->getPatternEvents(pattern))
    {
        const auto& message = event->message;
        if (!message.isNoteOn())
            continue;
        const int track = message.getNoteNumber() - InstrumentPattern::firstTrackNote;
        const double column = message.getTimeStamp() / InstrumentPattern::columnTicks;
        // Events between two columns, or outside the tracks and columns, are left out rather than
        // rounded to a neighbour.
        if (juce::isPositiveAndBelow(track, model->getNumTracks()) && column == std::floor(column) &&
            juce::isPositiveAndBelow(static_cast<int>(column), InstrumentPattern::numColumns))
            masks[static_cast<size_t>(track)] |= 1 << static_cast<int>(column);
    }
    return masks;
}

void EditPatternMachineController::setStepMasks(int pattern, const std::vector<int>& masks)
{
    // setState below only adds steps, so the old ones have to be cleared first or they would mix
    // with the new.
    model->clearPattern(pattern);
    for (int track = 0; track < static_cast<int>(masks.size()); ++track)
        for (int column = 0; column < InstrumentPattern::numColumns; ++column)
            if ((masks[static_cast<size_t>(track)] >> column & 1) != 0)
                model->setState(true, track, column, pattern);
}

juce::var EditPatternMachineController::getDict() const
{
    auto dict = MachineViewController::getDict();
    // The object is shared with dict, so properties set through this pointer appear in the
    // returned value. It requires the base class to return a var that holds an object.
    auto* object = dict.getDynamicObject();
    juce::Array<juce::var> patterns;
    for (int pattern = 0; pattern < model->getNumPatterns(); ++pattern)
    {
        juce::Array<juce::var> masks;
        // The position in the outer list is the pattern and in the inner list the track, which is
        // the order setDict reads back.
        for (const int mask : stepMasks(pattern))
            masks.add(mask);
        patterns.add(masks);
    }
    object->setProperty(patternsKey, patterns);
    object->setProperty(intervalKey, model->getInterval());
    object->setProperty(currentPatternKey, model->getCurrentPatternId());
    return dict;
}

void EditPatternMachineController::setDict(const juce::var& dict)
{
    MachineViewController::setDict(dict);
    if (const auto interval = storedWholeNumber(dict[intervalKey], 1, 2))
        model->setInterval(*interval);
    // getArray gives null for a missing or differently typed entry, which leaves all patterns as
    // they are. A list shorter than the machine's leaves the remaining ones untouched.
    if (const auto* patterns = dict[patternsKey].getArray())
    {
        // A long list is read no further than the machine's patterns.
        const int count = std::min(patterns->size(), model->getNumPatterns());
        for (int pattern = 0; pattern < count; ++pattern)
            if (const auto masks = storedMasks(patterns->getReference(pattern), model->getNumTracks()))
            {
                setStepMasks(pattern, *masks);
                // setStepMasks changes the model alone, so each restored pattern is also passed to
                // the arpeggiator.
                model->patternToArp(pattern);
            }
    }
    if (const auto current = storedWholeNumber(dict[currentPatternKey], 0, model->getNumPatterns() - 1))
        model->setCurrentPattern(*current);
    if (grid != nullptr)
        grid->setNeedsDisplay();
}

void EditPatternMachineController::handleMessages(const juce::MidiBuffer& messages)
{
    MachineViewController::handleMessages(messages);
    for (const auto metadata : messages)
    {
        const auto* bytes = metadata.data;
        // The status is compared without its channel, so 0x93 counts like 0x90. A note-on with
        // velocity 0 means note-off in MIDI and is passed over, and the length test comes first so
        // that bytes[2] is there to read.
        const bool noteOn = metadata.numBytes >= 3 && (bytes[0] & 0xF0) == 0x90 && bytes[2] > 0;
        if (!noteOn)
            continue;
        const int pattern = model->noteToPattern(bytes[1]);
        // Notes that map to no pattern are ignored, and a repeated trigger of the current pattern
        // causes neither a switch nor a redraw. With several triggers in one buffer the last valid
        // one stays current.
        if (juce::isPositiveAndBelow(pattern, model->getNumPatterns()) &&
            pattern != model->getCurrentPatternId())
        {
            model->setCurrentPattern(pattern);
            if (grid != nullptr)
                grid->setNeedsDisplay();
        }
    }
}

void EditPatternMachineController::midiClock(int /*tick*/)
{
    auto* transport = audioProcessor() != nullptr ? audioProcessor()->getTransport() : nullptr;
    // Set before getCurrentBeat is asked, so the beat is read with the transport of this call. A
    // missing or standing transport gives -1, which unlights the column.
    model->setTransport(transport);
    showPlayingColumn(transport != nullptr && transport->isPlaying() ? model->getCurrentBeat() : -1);
}

void EditPatternMachineController::didStop()
{
    showPlayingColumn(-1);
}

void EditPatternMachineController::showPlayingColumn(int column)
{
    // Successive clock calls can report the same column, so the grid is redrawn only when it
    // changes.
    if (column == mPlayingColumn)
        return;
    mPlayingColumn = column;
    if (grid != nullptr)
        grid->setNeedsDisplay();
}

platform::ui::View& EditPatternMachineController::stepGrid() const
{
    // Must not be called before viewDidLoad has made the grid, as there is no null check.
    return *grid;
}

// Looks in the current pattern for a note-on at this track's note and exactly at the column's
// time. The exact comparison agrees with stepMasks, which also skips events that lie off the
// column times.
bool EditPatternMachineController::stepIsOn(int track, int column) const
{
    const int note = track + InstrumentPattern::firstTrackNote;
    const double time = column * InstrumentPattern::columnTicks;
    for (const auto& event : model->getPatternEvents(model->getCurrentPatternId()))
        if (event->message.isNoteOn() && event->message.getNoteNumber() == note &&
            event->message.getTimeStamp() == time)
            return true;
    return false;
}

} // namespace orvane
