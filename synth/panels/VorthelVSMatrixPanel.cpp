/*
 * Builds the modulation matrix page, a grid with one row per source, a switch for each destination
 * that source offers and a draggable amount at the end of the row. Taps and drags become messages
 * to the engine, and the values the engine echoes come back through the set... receivers, which
 * store them and repaint. Two maps tie engine parameter numbers to rows and labels, and the same
 * maps are searched backwards to find the parameter behind a touched view. Echoes may arrive
 * before the view exists; they are stored then and shown when it loads. A switch changes at once
 * when pressed, whereas an amount label waits for the echo.
 */
#include "synth/panels/VorthelVSMatrixPanel.h"

#include "protocol/ParameterIds.h"
#include "synth/panels/MainPanelLayout.h"

#include "engine/MachineAudioProcessor.h"
#include "engine/MidiMessage.h"
#include "platform/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/GestureRecognizers.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"

#include <cmath>

namespace orvane
{

using platform::ui::Button;
using platform::ui::Control;
using platform::ui::GestureRecognizer;
using platform::ui::Label;
using platform::ui::Style;
using platform::ui::View;
using Rect = juce::Rectangle<float>;

namespace
{
constexpr float matrixPageWidth = 1024.0f;
constexpr float matrixPageHeight = 440.0f;

// Both the routing masks and the amounts go out on this channel.
constexpr int matrixChannel = 2;
// The echo receivers accept any parameter between first and last, so the eight selectors, and
// likewise the eight amounts, have to be numbered without gaps for that test to pick out matrix
// lines only.
constexpr int firstRoutingParameter = vrtx::ParameterId::kMatrixSelector1;
constexpr int lastRoutingParameter = vrtx::ParameterId::kMatrixSelector8;
constexpr int firstAmountParameter = vrtx::ParameterId::kMatrixAmount1;
constexpr int lastAmountParameter = vrtx::ParameterId::kMatrixAmount8;
constexpr int motionXRouting = vrtx::ParameterId::kMatrixSelector3;
constexpr int motionYRouting = vrtx::ParameterId::kMatrixSelector4;
// Positions of the two motion sources in matrixRows and in mMatrixNodeCollection. Reordering the
// rows means changing these too, or turnOffAccelerometerNodes clears the switches of other
// sources.
constexpr int motionXRow = 6;
constexpr int motionYRow = 7;

constexpr const char* amountFontName = "DIGITALDREAMFATSKEWNARROW";
constexpr float amountFontSize = 14.0f;

/** Drag speeds (points per second) past which an amount moves by 1 and by 4 per update. */
constexpr int amountSlowDragSpeed = 30;
// Both limits are exclusive: a speed of exactly 30 moves nothing, and exactly 60 still takes the
// slow step.
constexpr int amountFastDragSpeed = 60;
constexpr int amountSlowStep = 1;
constexpr int amountFastStep = 4;
/** What a tap resets an amount to: the middle of a bipolar line, the bottom of a plain one. */
constexpr int bipolarAmountNeutral = 64;
constexpr int unipolarAmountNeutral = 0;

constexpr std::uint16_t slotBit(int s)
{
    return std::uint16_t(1u << s);
}
// Mask with bits first to last set, both ends included. All bits up to last are made, then those
// below first are cleared: slotRange(8, 9) is 1023 without 255, which is 768, bits 8 and 9.
constexpr std::uint16_t slotRange(int first, int last)
{
    return std::uint16_t(((1u << (last + 1)) - 1u) & ~((1u << first) - 1u));
}

// Fixed description of one line of the page. The position in matrixRows sets where the row is
// drawn, while the two parameters set which engine line it talks to.
struct MatrixRow
{
    const char* source;
    std::uint16_t slotsPresent; // bit n: the row offers destination n
    int routingParameter;
    int amountParameter;
    bool bipolar; // the engine scales the line by 2 x amount - 1
};

using P = vrtx::ParameterId;

// Row order is the page's, top to bottom; the parameters are the engine's line numbers, which differ.
const MatrixRow matrixRows[VorthelVSMatrixPanel::rowCount] = {
    { "LFO 1", std::uint16_t(slotRange(0, 6) | slotRange(10, 12) | slotBit(14)), P::kMatrixSelector1,
      P::kMatrixAmount1, false },
    { "LFO 2", std::uint16_t(slotRange(0, 6) | slotRange(8, 9) | slotBit(12) | slotBit(14)),
      P::kMatrixSelector2, P::kMatrixAmount2, false },
    { "Keyboard", std::uint16_t(slotRange(4, 6) | slotBit(14)), P::kMatrixSelector5, P::kMatrixAmount5,
      true },
    { "Filter Env", std::uint16_t(slotRange(0, 5) | slotRange(8, 11) | slotBit(14)), P::kMatrixSelector6,
      P::kMatrixAmount6, true },
    { "Amp Env", std::uint16_t(slotRange(0, 6) | slotRange(8, 11) | slotBit(14)), P::kMatrixSelector7,
      P::kMatrixAmount7, false },
    { "Mod Wheel", std::uint16_t(slotBit(6) | slotRange(8, 11) | slotBit(14)), P::kMatrixSelector8,
      P::kMatrixAmount8, false },
    { "Motion X", std::uint16_t(slotRange(0, 6) | slotRange(8, 14)), P::kMatrixSelector3, P::kMatrixAmount3,
      true },
    { "Motion Y", std::uint16_t(slotRange(0, 8) | slotBit(10) | slotRange(12, 14)), P::kMatrixSelector4,
      P::kMatrixAmount4, true },
};

/** What each mask bit feeds in the engine, as the column captions say it. */
const char* const destinationNames[VorthelVSMatrixPanel::slotCount] = {
    "Pitch A",   "Pitch B",    "Pitch C",   "Pitch D",    "Vector X", "Vector Y", "Cutoff", "Filter Env",
    "LFO1 Rate", "LFO1 Depth", "LFO2 Rate", "LFO2 Depth", "Level",    "Amp Env",  "Pan",
};

// Linear search over the rows; nullptr when no row has this amount parameter.
const MatrixRow* rowOfAmount(int amountParameter)
{
    for (const auto& row : matrixRows)
        if (row.amountParameter == amountParameter)
            return &row;
    return nullptr;
}

/** Where things sit on the page, in the matrix section's points. */
struct MatrixGrid
{
    // The figures depend on each other: 15 columns of 52 from x = 124 end at 904, just short of
    // the amounts at 914, and 8 rows of 46 from y = 46 end at 414, inside the section's height of
    // 424. Another column or row needs new sizes.
    static constexpr float sourceX = 12.0f;
    static constexpr float sourceWidth = 104.0f;
    static constexpr float firstColumnX = 124.0f;
    static constexpr float columnWidth = 52.0f;
    static constexpr float amountX = 914.0f;
    static constexpr float amountWidth = 82.0f;
    static constexpr float headerY = 24.0f;
    static constexpr float firstRowY = 46.0f;
    static constexpr float rowHeight = 46.0f;
    static constexpr float nodeWidth = 40.0f;
    static constexpr float nodeHeight = 32.0f;
};

// Hands the view to the list, which owns it from then on, and returns a reference for further
// setup. The reference stays valid as the list grows, since only the owning pointers move and not
// the views.
template <typename ViewType>
ViewType& addMatrixView(View& parent, std::vector<std::unique_ptr<View>>& views,
                        std::unique_ptr<ViewType> view)
{
    auto& added = *view;
    parent.addSubview(added);
    views.push_back(std::move(view));
    return added;
}
} // namespace

// The collection must list its rows in the order of matrixRows, because index r pairs the two from
// here on. Amounts start at 0, so each row has an entry to show and to step from before the first
// echo; a bipolar row then reads -1.00.
VorthelVSMatrixPanel::VorthelVSMatrixPanel(VorthelVSPanelServices& parent, MachineAudioProcessor& machine)
    : TitledSubPanel(parent, machine, "Matrix", { matrixPageWidth, matrixPageHeight }), mMatrixNodeCollection{
          &mMatrixNodesLfo1,   &mMatrixNodesLfo2,     &mMatrixNodesKeyboard, &mMatrixNodesFilterEnv,
          &mMatrixNodesAmpEnv, &mMatrixNodesModWheel, &mMatrixNodesAccelX,   &mMatrixNodesAccelY
      }
{
    for (int r = 0; r < rowCount; ++r)
    {
        mControlMatrixNodesMap[matrixRows[r].routingParameter] = mMatrixNodeCollection[size_t(r)];
        mAmountsDictionary[matrixRows[r].amountParameter] = 0;
    }
}

VorthelVSMatrixPanel::~VorthelVSMatrixPanel() = default;

//==================================================================================================
// Building

void VorthelVSMatrixPanel::loadView()
{
    auto root = std::make_unique<View>(Rect(0.0f, 0.0f, matrixPageWidth, matrixPageHeight));
    root->setBackgroundColour(Style::background);
    auto& area =
        addMatrixView(*root, mViews,
                      std::make_unique<MainPanelLayout::Section>("Modulation Matrix", Rect(8, 8, 1008, 424)));
    buildRows(area);
    setView(std::move(root));
}

void VorthelVSMatrixPanel::buildRows(View& area)
{
    auto& sourceCaption =
        addMatrixView(area, mViews,
                      MainPanelLayout::makeCaption("Source", { MatrixGrid::sourceX, MatrixGrid::headerY,
                                                               MatrixGrid::sourceWidth, 14 }));
    sourceCaption.setAlignment(platform::ui::TextAlignment::left);
    for (int s = 0; s < slotCount; ++s)
    {
        // Two short lines under each other read better than one squeezed line.
        auto& caption = addMatrixView(
            area, mViews,
            MainPanelLayout::makeCaption(destinationNames[s],
                                         { MatrixGrid::firstColumnX + s * MatrixGrid::columnWidth,
                                           MatrixGrid::headerY - 6.0f, MatrixGrid::columnWidth, 26 }));
        // The caption is 26 high and starts 6 above the single-line ones, so both kinds are
        // centred on y = 31 and the tall one ends at 44, before the first row at 46.
        caption.setNumberOfLines(2);
        caption.setAdjustsFontSizeToFitWidth(false);
    }
    addMatrixView(area, mViews,
                  MainPanelLayout::makeCaption(
                      "Amount", { MatrixGrid::amountX, MatrixGrid::headerY, MatrixGrid::amountWidth, 14 }));

    for (int r = 0; r < rowCount; ++r)
    {
        const auto& rowLayout = matrixRows[r];
        const float y = MatrixGrid::firstRowY + r * MatrixGrid::rowHeight;
        // Separators lie between rows, so the first row has none above it.
        if (r > 0)
        {
            auto rule = std::make_unique<View>(
                Rect(MatrixGrid::sourceX, y - 1.0f,
                     MatrixGrid::amountX + MatrixGrid::amountWidth - MatrixGrid::sourceX, 1.0f));
            rule->setBackgroundColour(Style::separator.withAlpha(0.5f));
            addMatrixView(area, mViews, std::move(rule));
        }
        auto& name = addMatrixView(
            area, mViews,
            MainPanelLayout::makeCaption(rowLayout.source, { MatrixGrid::sourceX, y, MatrixGrid::sourceWidth,
                                                             MatrixGrid::rowHeight }));
        name.setAlignment(platform::ui::TextAlignment::left);
        name.setTextColour(Style::text);

        auto& row = *mMatrixNodeCollection[size_t(r)];
        for (int s = 0; s < slotCount; ++s)
        {
            // The row's entry for this slot is left alone, which is why the loops over a row test
            // for null.
            if ((rowLayout.slotsPresent & slotBit(s)) == 0)
                continue;
            // Centres the switch in its cell, with 6 points free at each side and 7 above and
            // below: slot 0 of the first row lands at (130, 53).
            const Rect frame(MatrixGrid::firstColumnX + s * MatrixGrid::columnWidth +
                                 (MatrixGrid::columnWidth - MatrixGrid::nodeWidth) / 2.0f,
                             y + (MatrixGrid::rowHeight - MatrixGrid::nodeHeight) / 2.0f,
                             MatrixGrid::nodeWidth, MatrixGrid::nodeHeight);
            auto& node = addMatrixView(area, mViews, MainPanelLayout::makeSwitch({}, frame));
            // The tag carries the slot number plus one, and the mask code takes the one off again:
            // Pan is slot 14, tag 15, bit 14. Building and reading must keep the same offset.
            node.setTag(s + 1);
            row[size_t(s)] = &node;
            mTargets.push_back(node.addTarget([this](Control& control, Control::Event)
                                              { matrixNodePressed(static_cast<Button&>(control)); },
                                              Control::touchUpInside));
        }

        auto label = std::make_unique<Label>(Rect(MatrixGrid::amountX,
                                                  y + (MatrixGrid::rowHeight - MatrixGrid::nodeHeight) / 2.0f,
                                                  MatrixGrid::amountWidth, MatrixGrid::nodeHeight));
        label->setBackgroundColour(Style::ledBezel);
        label->setCornerRadius(Style::smallRadius);
        label->setBorderWidth(Style::borderWidth);
        label->setBorderColour(Style::border);
        label->setTextColour(Style::accent);
        label->setAlignment(platform::ui::TextAlignment::centre);
        label->setUserInteractionEnabled(true); // the amount is dragged and tapped
        auto& added = addMatrixView(area, mViews, std::move(label));
        mAmtLabels[size_t(r)] = &added;
        // Only amount parameters from matrixRows become keys here, so a parameter found through a
        // label has a row as well.
        mControlLabelDictionary[rowLayout.amountParameter] = &added;
    }
}

void VorthelVSMatrixPanel::viewDidLoad()
{
    // The labels and switches were made in loadView, so the stored echoes can be written into them
    // once the setup below is done.
    mapControls();
    setupControls();
    setDefaults();
    // Echoes that came before the view show now.
    for (const auto& [parameter, value] : mAmountsDictionary)
        mControlLabelDictionary[parameter]->setText(amountText(parameter, value));
    // Only lines that have had an echo are replayed; the others keep their switches as built.
    for (const auto& [parameter, mask] : mReceivedMasks)
        setLineAmounts(parameter, mask);
}

void VorthelVSMatrixPanel::mapControls()
{
    // Nothing here is a mapped control: rows and amounts post their own messages.
}

void VorthelVSMatrixPanel::setupControls()
{
    for (auto* label : mAmtLabels)
        label->setFont(platform::ui::Fonts::named(amountFontName, amountFontSize));
}

// Attaches the gestures rather than setting values. Each label gets its own drag and tap
// recognizers, and the shared handlers tell the labels apart by the recognizer's view.
void VorthelVSMatrixPanel::setDefaults()
{
    for (auto* label : mAmtLabels)
    {
        auto& pan = label->addGestureRecognizer<platform::ui::PanRecognizer>();
        pan.minimumNumberOfTouches = 1;
        pan.addTarget([this](GestureRecognizer& g) { adjustLabel(g); });
        auto& tap = label->addGestureRecognizer<platform::ui::TapRecognizer>();
        tap.addTarget([this](GestureRecognizer& g) { resetLabel(g); });
    }
}

//==================================================================================================
// Engine echoes

juce::String VorthelVSMatrixPanel::amountText(int amountParameter, int value)
{
    const float x = float(value) * (1.0f / 127.0f);
    const auto* row = rowOfAmount(amountParameter);
    if (row != nullptr && row->bipolar)
    {
        // 64 is the middle: 2 x 64/127 - 1 is not quite 0 and would read as 0.01.
        if (value == bipolarAmountNeutral)
            return "0.00";
        return juce::String::formatted("%.2f", double(2.0f * x - 1.0f));
    }
    return juce::String::formatted("%.2f", double(x));
}

void VorthelVSMatrixPanel::setLabelAmounts(int p, int amount)
{
    // Called ahead of the range test, so it also gets parameters that are not matrix amounts.
    keep("setLabelAmounts", p, amount);
    if (p < firstAmountParameter || p > lastAmountParameter)
        return;
    // Stored even when there is no label yet, for viewDidLoad to show. Drags also step from this
    // value, so it has to follow the engine and not the finger.
    mAmountsDictionary[p] = amount;
    if (auto found = mControlLabelDictionary.find(p); found != mControlLabelDictionary.end())
        found->second->setText(amountText(p, amount));
}

void VorthelVSMatrixPanel::setMatrixSelections(int p, int mask)
{
    keep("setMatrixSelections", p, mask);
    if (p < firstRoutingParameter || p > lastRoutingParameter)
        return;
    // The new mask replaces the old one whole; a bit missing from it means that the destination is
    // off.
    mReceivedMasks[p] = std::uint32_t(mask);
    setLineAmounts(p, std::uint32_t(mask));
}

// Shows a mask on the switches of one line, without posting anything. Bits for destinations the
// row does not offer have no switch and are passed over: mask 65 (bits 0 and 6) on the Keyboard
// row lights Cutoff alone.
void VorthelVSMatrixPanel::setLineAmounts(int p, std::uint32_t mask)
{
    const auto found = mControlMatrixNodesMap.find(p);
    if (found == mControlMatrixNodesMap.end())
        return;
    for (auto* node : *found->second)
        if (node != nullptr)
            node->setSelected(((mask >> (node->tag() - 1)) & 1u) != 0);
}

// Clears both motion rows and tells the engine, without waiting for an echo. The masks are posted
// even if the switches have not been built, as null entries are skipped.
void VorthelVSMatrixPanel::turnOffAccelerometerNodes()
{
    for (auto* row : { mMatrixNodeCollection[motionXRow], mMatrixNodeCollection[motionYRow] })
        for (auto* node : *row)
            if (node != nullptr)
                node->setSelected(false);
    postRoutingMask(motionXRouting, 0);
    postRoutingMask(motionYRouting, 0);
}

//==================================================================================================
// Actions

std::optional<int> VorthelVSMatrixPanel::signalForCollection(const NodeRow& row) const
{
    // Compares addresses and not contents, because two rows may well have the same switches on.
    // The map points at the very arrays that mMatrixNodeCollection lists, so a row taken from
    // there is found.
    for (const auto& [parameter, nodes] : mControlMatrixNodesMap)
        if (nodes == &row)
            return parameter;
    return std::nullopt;
}

const VorthelVSMatrixPanel::NodeRow*
VorthelVSMatrixPanel::matrixNodeCollectionFromNode(const Button& node) const
{
    for (const auto* row : mMatrixNodeCollection)
        for (const auto* member : *row)
            if (member == &node)
                return row;
    return nullptr;
}

void VorthelVSMatrixPanel::matrixNodePressed(Button& node)
{
    const auto* row = matrixNodeCollectionFromNode(node);
    if (row == nullptr)
        return;
    // The switch has to flip first, since the mask is then read back from the switches.
    node.setSelected(!node.isSelected());
    // The engine gets the state of the whole line, not the one change. With Cutoff on in the
    // Keyboard row, pressing Pan sends 64 + 16384 = 16448. Only slots that have a switch can add a
    // bit.
    std::uint32_t mask = 0;
    for (const auto* member : *row)
        if (member != nullptr && member->isSelected())
            mask |= 1u << (member->tag() - 1);
    if (const auto routing = signalForCollection(*row))
        postRoutingMask(*routing, mask);
}

void VorthelVSMatrixPanel::postRoutingMask(int routingParameter, std::uint32_t mask) const
{
    // A mask can reach bit 14, far beyond the 0-127 of an ordinary controller value, hence the
    // extended event. Amounts fit that range and go through postController.
    auto message = MidiMessage::extendedControllerEvent(
        matrixChannel, vrtx::ParameterController::numberOf(routingParameter), mask);
    message.setTimeStamp(platform::absoluteTime());
    mainMachine().postMessageToEngine(message);
}

// Finds which amount a touched label stands for by searching the label map backwards; empty if the
// view is not one of the labels.
std::optional<int> VorthelVSMatrixPanel::amountParameterOf(const View* view) const
{
    for (const auto& [parameter, label] : mControlLabelDictionary)
        if (label == view)
            return parameter;
    return std::nullopt;
}

void VorthelVSMatrixPanel::adjustLabel(GestureRecognizer& gesture)
{
    // Each movement steps once; a lift or a cancel moves nothing.
    using State = GestureRecognizer::State;
    if (gesture.state() != State::began && gesture.state() != State::changed)
        return;
    const auto* pan = dynamic_cast<const platform::ui::PanRecognizer*>(&gesture);
    const auto parameter = amountParameterOf(gesture.view());
    if (pan == nullptr || !parameter)
        return;

    // Only the vertical speed counts, and the fraction is cut off, so 30.9 becomes 30 and still
    // moves nothing. The sign gives the direction, as y grows downwards.
    const int vy = int(pan->velocityIn(&view()).y);
    const int speed = std::abs(vy);
    const int step = speed > amountFastDragSpeed   ? amountFastStep
                     : speed > amountSlowDragSpeed ? amountSlowStep
                                                   : 0;
    if (step == 0)
        return;
    // Down lowers the amount; the label follows when the engine echoes it.
    const int current = mAmountsDictionary[*parameter];
    // A fast upward drag at 126 would give 130 and is held at 127; a fast downward one at 2 stops
    // at 0. The stored amount is not changed here, so updates that come before the next echo start
    // from the same value.
    const int next = juce::jlimit(0, 127, vy > 0 ? current - step : current + step);
    postController(vrtx::ParameterController::numberOf(*parameter), matrixChannel, next);
}

void VorthelVSMatrixPanel::resetLabel(GestureRecognizer& tap)
{
    const auto parameter = amountParameterOf(tap.view());
    if (!parameter)
        return;
    // Not null here: the parameter came from the label map, whose keys are taken from matrixRows.
    const auto* row = rowOfAmount(*parameter);
    // Either reset value reads 0.00 on its line: 64 on a bipolar one, 0 on a plain one. The label
    // changes when the echo arrives.
    postController(vrtx::ParameterController::numberOf(*parameter), matrixChannel,
                   row->bipolar ? bipolarAmountNeutral : unipolarAmountNeutral);
}

//==================================================================================================
// State shown

platform::ui::Button* VorthelVSMatrixPanel::node(int row, int slotIndex) const
{
    if (!juce::isPositiveAndBelow(row, rowCount) || !juce::isPositiveAndBelow(slotIndex, slotCount))
        return nullptr;
    // May be null for valid indices too, when the row does not offer that destination, so callers
    // have to check.
    return (*mMatrixNodeCollection[size_t(row)])[size_t(slotIndex)];
}

platform::ui::Label* VorthelVSMatrixPanel::amountLabel(int row) const
{
    return juce::isPositiveAndBelow(row, rowCount) ? mAmtLabels[size_t(row)] : nullptr;
}

int VorthelVSMatrixPanel::amount(int amountParameter) const
{
    // Looks up without adding an entry; a parameter that is not stored reads as 0, the same as an
    // amount at the bottom.
    const auto found = mAmountsDictionary.find(amountParameter);
    return found != mAmountsDictionary.end() ? found->second : 0;
}

} // namespace orvane
