/*
 * Builds the two envelope pages, turns drags on their nodes into controller values, and turns the
 * values that come back into node positions, outlines and labels. loadView makes the views, then
 * viewDidLoad fills the map from parameter to node, so a value that arrives earlier moves no node.
 * After the first layout, node centres change only in setEnvelopeEditorParams, while
 * nodesTouchesMoved just reads them and posts. The formulas in these two methods are inverses of
 * each other and have to be changed together. The shown envelope, set in activate, decides which
 * parameters the labels, titles, menus and drags refer to.
 */
#include "synth/panels/VorthelVSEnvelopeEditViewController.h"

#include "protocol/ParameterIds.h"

#include "synth/panels/EnvelopeModeOptions.h"
#include "synth/panels/EnvelopeNodePictures.h"
#include "synth/panels/PageRootView.h"
#include "synth/panels/SubPanelScaffold.h"
#include "synth/panels/VorthelVSEnvelopeView.h"
#include "synth/panels/VorthelVSPanelServices.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Style.h"
#include "platform/ui/TableViewCell.h"
#include "ui/controls/MusicTheoryMenuViewController.h"

#include <algorithm>
#include <cmath>

namespace orvane
{

using platform::ui::ArrowDirection;
using platform::ui::Button;
using platform::ui::Control;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::Style;
using platform::ui::View;
using Rect = juce::Rectangle<float>;
using Envelope = VorthelVSEnvelopeEditViewController::Envelope;

namespace
{
using P = vrtx::ParameterId;

// The page's fixed size in its own coordinates. The frames in the build methods below are plain
// numbers laid out against it, so changing it moves none of them.
constexpr float editorWidth = 1024.0f;
constexpr float editorHeight = 264.0f;
/** Where the two envelope views lie, one over the other; both the same size, as positions depend on it. */
const Rect envelopeDisplayFrame{ 164.0f, 16.0f, 620.0f, 232.0f };
// Taken off on each side, so an envelope view inside the 620 x 232 display is 612 x 224.
constexpr float envelopeDisplayInset = 4.0f;

constexpr const char* envelopeValueFontName = "DIGITALDREAMFATSKEWNARROW";
constexpr float envelopeValueFontSize = 14.0f;

/** A node's level or time it does not have. */
constexpr int noSignal = 0;

/** The parameters of each node: its level and its time, noSignal where it has none. */
struct EnvelopeNodeSignals
{
    int level;
    int time;
};
// Indexed by node number. Node 0 has no time because a time is the distance from the node before,
// and node 0 has none before it.
constexpr std::array<EnvelopeNodeSignals, VorthelVSEnvelopeEditViewController::nodeCount>
    filterEnvelopeSignals{ { { P::kEnvelope1Level0, noSignal },
                             { P::kEnvelope1Level1, P::kEnvelope1Time1 },
                             { P::kEnvelope1Level2, P::kEnvelope1Time2 },
                             { P::kEnvelope1Level3, P::kEnvelope1Time3 },
                             { P::kEnvelope1Level4, P::kEnvelope1Time4 } } };
// The amplifier's last node has no level: the sound always ends silent.
constexpr std::array<EnvelopeNodeSignals, VorthelVSEnvelopeEditViewController::nodeCount> ampEnvelopeSignals{
    { { P::kEnvelope2Level0, noSignal },
      { P::kEnvelope2Level1, P::kEnvelope2Time1 },
      { P::kEnvelope2Level2, P::kEnvelope2Time2 },
      { P::kEnvelope2Level3, P::kEnvelope2Time3 },
      { noSignal, P::kEnvelope2Time4 } }
};

const std::array<EnvelopeNodeSignals, VorthelVSEnvelopeEditViewController::nodeCount>&
envelopeSignalsOf(Envelope envelope)
{
    return envelope == Envelope::filter ? filterEnvelopeSignals : ampEnvelopeSignals;
}

/** The loop and repeat parameters of an envelope: sent as their controllers, echoed as themselves. */
struct EnvelopeModeSignals
{
    int loopParameter, repeatParameter;
};
// Filled in the struct's order, loop first. Both members are plain ints, so a swap would still
// compile and make each menu drive the other's parameter.
constexpr EnvelopeModeSignals filterEnvelopeModes{ P::kEnvelope1LoopType, P::kEnvelope1Repeat };
constexpr EnvelopeModeSignals ampEnvelopeModes{ P::kEnvelope2LoopType, P::kEnvelope2Repeat };

const EnvelopeModeSignals& envelopeModesOf(Envelope envelope)
{
    return envelope == Envelope::filter ? filterEnvelopeModes : ampEnvelopeModes;
}

/** Where a node sits before the engine's values arrive, as fractions of its range: a plain attack,
    decay and release, so the page reads as an envelope from the start. */
constexpr std::array<juce::Point<float>, VorthelVSEnvelopeEditViewController::nodeCount> envelopeLayoutShape{
    { { 0.0f, 0.0f }, { 0.1f, 1.0f }, { 0.25f, 0.6f }, { 0.55f, 0.6f }, { 0.75f, 0.0f } }
};

/** The controller value 0-127 of a fraction of a node's range. */
int nearestEnvelopeValue(float fraction)
{
    // Rounds to the nearest step instead of cutting off: a fraction of 0.6 gives 76.2 and so 76.
    // Fractions outside 0 to 1 end at 0 or 127.
    return juce::jlimit(0, 127, juce::roundToInt(127.0f * fraction));
}

} // namespace

//==================================================================================================
// Values as shown

int VorthelVSEnvelopeEditViewController::envelopeTimeMs(int value)
{
    // Maps the value onto the 20 intervals between the table's 21 entries and interpolates
    // linearly within one. For 64, steps is about 10.08, so the result lies 0.08 of the way from
    // 1524 to 1992, which is 1560 ms after the cut to int.
    const float x = float(value) * (1.0f / 127.0f);
    if (x >= 1.0f)
        return int(envelopeTimeTable.back());
    const float steps = 20.0f * std::max(x, 0.0f);
    // The interval index stops at 19, so that the read of entry i + 1 stays inside the table.
    // Values below 0 were already raised to the first entry, 11 ms.
    const int i = std::min(int(steps), int(envelopeTimeTable.size()) - 2);
    const float f = steps - float(i);
    return int((1.0f - f) * envelopeTimeTable[size_t(i)] + f * envelopeTimeTable[size_t(i + 1)]);
}

// The factor is 100 / 127 and the cast cuts off instead of rounding: 64 gives 50.39 and shows as
// 50.
int VorthelVSEnvelopeEditViewController::levelPercent(int value)
{
    // 127 shows 99: the display has two digits.
    return int(double(value) * 0.7874015748031495);
}

//==================================================================================================
// Building

VorthelVSEnvelopeEditViewController::VorthelVSEnvelopeEditViewController(VorthelVSPanelServices& parent,
                                                                         MachineAudioProcessor& machine)
    : MachineSubController(parent, machine)
{
    setTitle("Envelope");
    setPreferredContentSize({ editorWidth, editorHeight });
}

VorthelVSEnvelopeEditViewController::~VorthelVSEnvelopeEditViewController()
{
    // The menus' popovers point at the page's buttons: they go first.
    dismissAllPopovers(false);
    // Needed here although the members would be destroyed anyway: mScaffold is declared last and
    // is therefore destroyed before the two menus, which would then outlive the buttons they were
    // made with.
    mLoopMenu.reset();
    mRepeatMenu.reset();
}

// Makes every view before viewDidLoad runs, which sets fonts, maps nodes and picks the shown
// envelope through the pointers stored here. The scaffold keeps the views, so the members are
// plain pointers that do not own.
void VorthelVSEnvelopeEditViewController::loadView()
{
    // Touches that no control takes come here from the nodes and the envelope views.
    auto root = std::make_unique<PageRootView>(
        Rect(0.0f, 0.0f, editorWidth, editorHeight),
        [this](const auto& touches) { nodesTouchesBegan(touches); },
        [this](const auto& touches) { nodesTouchesMoved(touches); },
        [this](const auto& touches) { nodesTouchesEnded(touches); });
    root->setBackgroundColour(Style::panel);

    auto display = std::make_unique<View>(envelopeDisplayFrame);
    display->setBackgroundColour(Style::ledBezel);
    display->setCornerRadius(Style::mediumRadius);
    display->setBorderWidth(Style::borderWidth);
    display->setBorderColour(Style::border);
    display->setClipsToBounds(true);
    auto& area = mScaffold.keep(*root, std::move(display));
    // Both envelopes fill the same area, one over the other. They stay built for the life of the
    // page, and activate hides one of them.
    buildEnvelope(area, mFilterEditView, mFilterNodes);
    buildEnvelope(area, mAmpEditView, mAmpNodes);

    buildSideColumn(*root);
    buildValueTable(*root);
    setView(std::move(root));
}

void VorthelVSEnvelopeEditViewController::buildEnvelope(View& parent, VorthelVSEnvelopeView*& envelopeView,
                                                        Nodes& nodes)
{
    auto made = std::make_unique<VorthelVSEnvelopeView>(
        Rect(0.0f, 0.0f, envelopeDisplayFrame.getWidth(), envelopeDisplayFrame.getHeight())
            .reduced(envelopeDisplayInset));
    made->setLineColour(Style::accent);
    made->setFillColour(Style::accent.withAlpha(0.22f));
    envelopeView = &mScaffold.keep(parent, std::move(made));

    auto& library = platform::ui::ImageLibrary::shared();
    const auto size = float(EnvelopeNodePictures::nodeSize);
    const float w = envelopeView->bounds().getWidth(), h = envelopeView->bounds().getHeight();
    // The longest time of a single node: a quarter of the distance a centre can travel. Four nodes
    // at full time thus bring the last one exactly to the right edge, and nodesTouchesMoved uses
    // the same quarter.
    const float s = (w - size) / 4.0f;
    float x = size / 2.0f;
    for (int k = 0; k < nodeCount; ++k)
    {
        auto node = std::make_unique<ImageView>(Rect(0.0f, 0.0f, size, size));
        node->setImage(
            library.image(EnvelopeNodePictures::node, platform::ui::ImageLibrary::controlPictureScale));
        node->setHighlightedImage(library.image(EnvelopeNodePictures::highlightedNode,
                                                platform::ui::ImageLibrary::controlPictureScale));
        node->setTag(k + 1);
        // Horizontal shape values add up, as times do: each is a share of s counted from the node
        // before, not from the left edge. Node 2 therefore starts at 0.1 + 0.25 = 0.35 of s from
        // node 0.
        x += envelopeLayoutShape[size_t(k)].x * s;
        // The vertical value is turned over because y grows downwards: 1 puts the centre half a
        // node below the top edge, 0 half a node above the bottom one, so that a node is never cut
        // off.
        node->setCenter({ x, (1.0f - envelopeLayoutShape[size_t(k)].y) * (h - size) + size / 2.0f });
        nodes[size_t(k)] = &mScaffold.keep(*envelopeView, std::move(node));
    }
    // The outline does not follow the nodes by itself. It is handed the five centres here and
    // again after each echo that moves a node.
    envelopeView->setEnvelopeP0(nodes[0]->center(), nodes[1]->center(), nodes[2]->center(),
                                nodes[3]->center(), nodes[4]->center());
}

void VorthelVSEnvelopeEditViewController::buildSideColumn(View& root)
{
    const auto button = [this, &root](Rect frame, const juce::String& title, std::function<void()> action)
    {
        auto made = std::make_unique<Button>(Button::Type::roundedRect, frame);
        made->setTitle(title);
        made->setFont(platform::ui::Fonts::named("HelveticaNeue-Bold", Style::bodySize));
        made->setTitleColour(Style::selectedText, Control::selected);
        auto& kept = mScaffold.keep(root, std::move(made));
        // The action is moved into the handler, since the local function object passed in ends
        // with this call while the handler stays with the button.
        mScaffold.onPress(kept, [run = std::move(action)](Button&) { run(); });
        return &kept;
    };
    const auto caption = [this, &root](Rect frame, const juce::String& text)
    {
        auto made = std::make_unique<Label>(frame);
        made->setText(text);
        made->setTextColour(Style::dimText);
        made->setUserInteractionEnabled(false);
        return &mScaffold.keep(root, std::move(made));
    };

    mFilterEditButton = button({ 16, 16, 132, 36 }, "FILTER", [this] { activateFilterView(); });
    mAmpEditButton = button({ 16, 58, 132, 36 }, "AMPLIFIER", [this] { activateAmpView(); });
    mLoopTextLabel = caption({ 16, 108, 132, 16 }, "LOOP");
    // The option lists are read from EnvelopeModeOptions directly because mLoopOptions and
    // mRepeatOptions are filled only in viewDidLoad. Row 0 matches the initial value of the stored
    // loop and repeat rows.
    mLoopMenuButton =
        button({ 16, 126, 132, 34 }, EnvelopeModeOptions::loop()[0], [this] { loopButtonPressed(); });
    mRepeatTextLabel = caption({ 16, 170, 132, 16 }, "REPEAT");
    mRepeatMenuButton =
        button({ 16, 188, 132, 34 }, EnvelopeModeOptions::repeat()[0], [this] { repeatButtonPressed(); });
    mCloseButton = button({ 900, 204, 100, 36 }, "CLOSE", [this] { closeEnvelopeEditor(); });
}

void VorthelVSEnvelopeEditViewController::buildValueTable(View& root)
{
    const auto label = [this, &root](Rect frame, const juce::String& text, juce::Colour colour,
                                     platform::ui::TextAlignment alignment)
    {
        auto made = std::make_unique<Label>(frame);
        made->setText(text);
        made->setTextColour(colour);
        made->setAlignment(alignment);
        made->setUserInteractionEnabled(false);
        return &mScaffold.keep(root, std::move(made));
    };
    using platform::ui::TextAlignment;
    constexpr float left = 800.0f, top = 16.0f, rowHeight = 28.0f;
    for (auto [x, width, text] :
         { std::tuple{ left, 44.0f, "NODE" }, std::tuple{ left + 48.0f, 64.0f, "LEVEL" },
           std::tuple{ left + 116.0f, 92.0f, "TIME" } })
        label({ x, top, width, 16.0f }, text, Style::dimText, TextAlignment::right)
            ->setFont(platform::ui::Fonts::named("HelveticaNeue-Bold", Style::captionSize));
    for (int k = 0; k < nodeCount; ++k)
    {
        // Rows start 20 below the captions and lie 28 apart: node 0 at y 36, node 4 at y 148. The
        // last row ends at 174, above the close button at 204.
        const float y = top + 20.0f + rowHeight * float(k);
        label({ left, y, 44.0f, rowHeight - 2.0f }, juce::String(k), Style::dimText, TextAlignment::right);
        // Level and time start empty and get their text from updateLabels, which viewDidLoad
        // reaches through setDefaults and activate.
        mLevelLabels[size_t(k)] =
            label({ left + 48.0f, y, 64.0f, rowHeight - 2.0f }, {}, Style::accent, TextAlignment::right);
        mRateLabels[size_t(k)] =
            label({ left + 116.0f, y, 92.0f, rowHeight - 2.0f }, {}, Style::accent, TextAlignment::right);
    }
}

void VorthelVSEnvelopeEditViewController::viewDidLoad()
{
    MachineSubController::viewDidLoad();
    for (auto envelope : { Envelope::filter, Envelope::amplifier })
        for (int k = 0; k < nodeCount; ++k)
        {
            const auto& signals = envelopeSignalsOf(envelope)[size_t(k)];
            for (int parameter : { signals.level, signals.time })
                if (parameter != noSignal)
                {
                    // The maps are keyed by parameter, which works for both envelopes at once
                    // because no parameter belongs to two nodes. One node appears under two keys
                    // when it has both a level and a time.
                    mNodeSignalDict[parameter] = node(envelope, k);
                    mSignalValueDict[parameter] = 0;
                }
        }
    // Filled before setDefaults, which leads to showModeTitles: that method looks its titles up in
    // these lists, and from empty ones the buttons would get blank titles.
    mLoopOptions = EnvelopeModeOptions::loop();
    mRepeatOptions = EnvelopeModeOptions::repeat();
    mTouchMap.clear();
    mapControls();
    setupControls();
    setDefaults();
}

void VorthelVSEnvelopeEditViewController::setupControls()
{
    const auto font = platform::ui::Fonts::named(envelopeValueFontName, envelopeValueFontSize);
    for (int k = 0; k < nodeCount; ++k)
    {
        mLevelLabels[size_t(k)]->setFont(font);
        mRateLabels[size_t(k)]->setFont(font);
    }
    // A seven-segment face has no ">" or "<": the loop options and their captions read in the panel's own.
    const auto words = platform::ui::Fonts::named("HelveticaNeue-Bold", Style::labelSize);
    // withHeight returns a changed copy, so the menu buttons below still get the font at label
    // size.
    mLoopTextLabel->setFont(words.withHeight(Style::captionSize));
    mRepeatTextLabel->setFont(words.withHeight(Style::captionSize));
    mLoopMenuButton->setFont(words);
    mRepeatMenuButton->setFont(words);
}

void VorthelVSEnvelopeEditViewController::setDefaults()
{
    // The outline's floor is level 0: where a node's centre lies at the bottom of its range.
    for (auto* envelopeView : { mFilterEditView, mAmpEditView })
    {
        const auto* first = envelopeView == mFilterEditView ? mFilterNodes[0] : mAmpNodes[0];
        // Equals the centre height that level 0 gives in setEnvelopeEditorParams, H - h / 2, so
        // the outline's floor and a node at level 0 fall on the same line.
        envelopeView->setMinimumHeight(envelopeView->bounds().getHeight() -
                                       first->frame().getHeight() / 2.0f);
    }
    // Comes last because activate needs the finished views and option lists. It also gives
    // mCurrentEditingView its first value, and until then touches and echoes leave the nodes
    // alone.
    activateFilterView();
}

//==================================================================================================
// Engine values

int VorthelVSEnvelopeEditViewController::signalValue(int parameter) const
{
    // Uses find instead of the index operator, which would add an entry for each parameter merely
    // asked about and could not be used in a const method.
    const auto found = mSignalValueDict.find(parameter);
    return found != mSignalValueDict.end() ? found->second : 0;
}

std::optional<std::pair<Envelope, int>> VorthelVSEnvelopeEditViewController::placeOf(const View* view) const
{
    for (auto envelope : { Envelope::filter, Envelope::amplifier })
    {
        // A node is recognised by its address, not by its tag, as the tags 1 to 5 occur in both
        // envelopes.
        const auto& nodes = envelope == Envelope::filter ? mFilterNodes : mAmpNodes;
        for (int k = 0; k < nodeCount; ++k)
            if (view != nullptr && nodes[size_t(k)] == view)
                return std::pair{ envelope, k };
    }
    return std::nullopt;
}

int VorthelVSEnvelopeEditViewController::timeSignalForNode(const View* node) const
{
    const auto place = placeOf(node);
    return place ? envelopeSignalsOf(place->first)[size_t(place->second)].time : 0;
}

int VorthelVSEnvelopeEditViewController::levelSignalForNode(const View* node) const
{
    const auto place = placeOf(node);
    return place ? envelopeSignalsOf(place->first)[size_t(place->second)].level : 0;
}

void VorthelVSEnvelopeEditViewController::setEnvelopeEditorParams(int p, int v)
{
    // Stored before the checks below, so the value is kept even when no node can be moved yet or
    // the parameter belongs to none.
    mSignalValueDict[p] = v;
    const auto found = mNodeSignalDict.find(p);
    if (found == mNodeSignalDict.end() || mCurrentEditingView == nullptr)
        return;
    auto* node = found->second;
    // Not checked for being empty: mNodeSignalDict is filled only from the two node arrays that
    // placeOf searches, so a view found in it has a place. Adding other views to that map would
    // break this.
    const auto place = placeOf(node);
    const auto& nodes = place->first == Envelope::filter ? mFilterNodes : mAmpNodes;
    const int index = place->second;

    // Both envelope views have the size of the one shown.
    const double W = mCurrentEditingView->frame().getWidth(), H = mCurrentEditingView->frame().getHeight();
    const double w = node->frame().getWidth(), h = node->frame().getHeight();
    auto centre = node->center();
    if (p == levelSignalForNode(node))
    {
        // Value 127 puts the centre at h / 2, the top of its range, and 0 at H - h / 2, the
        // bottom. Only y changes here, so a level echo leaves the node's time position as it is.
        centre.y = float(double(127 - v) * (1.0 / 127.0) * (H - h) + h / 2.0);
    }
    else
    {
        // A time counts from the node before, where it is now; the nodes after follow as their own times
        // come back.
        const double step = double(v) * (1.0 / 508.0) * (W - w);
        // Node 1 counts from w / 2, where node 0's centre was laid out. Node 0 has no time and so
        // never leaves that x.
        centre.x =
            index == 1 ? float(step + w / 2.0) : float(double(nodes[size_t(index - 1)]->center().x) + step);
        // This node has no level parameter that could set its height, so each echo of its time
        // puts it on the floor again.
        if (p == ampEnvelopeSignals[4].time)
            centre.y = float(H - h / 2.0);
    }
    node->setCenter(centre);

    // Both outlines get their points, also the hidden one: an echo may be for the envelope not
    // shown, and activate only switches visibility without handing over points.
    for (auto [envelopeView, n] :
         { std::pair{ mFilterEditView, &mFilterNodes }, std::pair{ mAmpEditView, &mAmpNodes } })
        envelopeView->setEnvelopeP0((*n)[0]->center(), (*n)[1]->center(), (*n)[2]->center(),
                                    (*n)[3]->center(), (*n)[4]->center());
    updateLabels();
}

void VorthelVSEnvelopeEditViewController::setMode(int p, int v)
{
    switch (p)
    {
    case P::kEnvelope1LoopType:
        // The row is stored for either envelope, shown or not, since activate later takes the
        // titles from these four members.
        mFilterLoop = EnvelopeModeOptions::row(mLoopOptions, v);
        break;
    case P::kEnvelope1Repeat:
        mFilterRepeat = EnvelopeModeOptions::row(mRepeatOptions, v);
        break;
    case P::kEnvelope2LoopType:
        mAmpLoop = EnvelopeModeOptions::row(mLoopOptions, v);
        break;
    case P::kEnvelope2Repeat:
        mAmpRepeat = EnvelopeModeOptions::row(mRepeatOptions, v);
        break;
    default:
        return;
    }
    // An echo for the hidden envelope leaves the buttons alone, as their titles belong to the
    // shown one.
    const auto& modes = envelopeModesOf(shown);
    if (p == modes.loopParameter || p == modes.repeatParameter)
        showModeTitles();
}

void VorthelVSEnvelopeEditViewController::showModeTitles()
{
    if (mLoopMenuButton == nullptr)
        return;
    const bool filter = shown == Envelope::filter;
    mLoopMenuButton->setTitle(mLoopOptions[filter ? mFilterLoop : mAmpLoop]);
    mRepeatMenuButton->setTitle(mRepeatOptions[filter ? mFilterRepeat : mAmpRepeat]);
}

void VorthelVSEnvelopeEditViewController::updateLabels()
{
    // The labels are made together in buildValueTable, so the first one being null means that the
    // view has not loaded.
    if (mLevelLabels[0] == nullptr)
        return;
    const auto& signals = envelopeSignalsOf(shown);
    for (int k = 0; k < nodeCount; ++k)
    {
        // The texts come from the last values received, not from node positions, so during a drag
        // they follow the echoes. A missing time reads 0 ms, while a time whose value is 0 reads
        // 11 ms, the table's first entry.
        const auto& node = signals[size_t(k)];
        mLevelLabels[size_t(k)]->setText(
            juce::String(node.level != noSignal ? levelPercent(signalValue(node.level)) : 0));
        mRateLabels[size_t(k)]->setText(
            juce::String(node.time != noSignal ? envelopeTimeMs(signalValue(node.time)) : 0) + " ms");
    }
}

//==================================================================================================
// Showing one envelope

void VorthelVSEnvelopeEditViewController::activateFilterView()
{
    activate(Envelope::filter);
}

void VorthelVSEnvelopeEditViewController::activateAmpView()
{
    activate(Envelope::amplifier);
}

void VorthelVSEnvelopeEditViewController::activate(Envelope envelope)
{
    shown = envelope;
    if (mFilterEditView == nullptr)
        return; // the view loads later and shows what was chosen
    const bool filter = envelope == Envelope::filter;
    mFilterEditButton->setSelected(filter);
    mAmpEditButton->setSelected(!filter);
    mFilterEditView->setHidden(!filter);
    mAmpEditView->setHidden(filter);
    // View and node array have to change together: the touch methods check only the view for null
    // and then use the array, and they measure its nodes inside that view.
    mCurrentEditingView = filter ? mFilterEditView : mAmpEditView;
    mCurrentEditingNodes = filter ? &mFilterNodes : &mAmpNodes;
    updateLabels();
    showModeTitles();
}

void VorthelVSEnvelopeEditViewController::closeEnvelopeEditor()
{
    dismissAllPopovers(false);
    mainController().closeEnvelopeEditor();
}

//==================================================================================================
// Nodes under the fingers

platform::ui::ImageView*
VorthelVSEnvelopeEditViewController::nodeForTouch(const platform::ui::Touch& touch) const
{
    if (mCurrentEditingView == nullptr)
        return nullptr;
    const auto at = touch.locationIn(mCurrentEditingView);
    const auto& nodes = *mCurrentEditingNodes;
    const auto subviews = mCurrentEditingView->subviews();
    // Back to front is the drawing order: the first hit from the end is the node on top.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
    {
        // The outline view may have other subviews, so each one is first looked up among the
        // nodes. Frames and touch position are both in the envelope view's coordinates, which
        // makes them comparable.
        const auto* const node = std::find(nodes.begin(), nodes.end(), *it);
        if (node != nodes.end() && (*node)->frame().contains(at))
            return *node;
    }
    return nullptr;
}

void VorthelVSEnvelopeEditViewController::nodesTouchesBegan(const platform::ui::TouchSet& touches)
{
    for (const auto* touch : touches)
        if (auto* node = nodeForTouch(*touch))
        {
            // The node is held by touch id from here until the finger lifts. Moves look it up in
            // this map and not under the finger, so a drag goes on when the finger runs ahead of
            // the node.
            mTouchMap[touch->id] = node;
            node->setHighlighted(true);
        }
}

void VorthelVSEnvelopeEditViewController::nodesTouchesMoved(const platform::ui::TouchSet& touches)
{
    if (mCurrentEditingView == nullptr)
        return;
    const auto& nodes = *mCurrentEditingNodes;
    const float W = mCurrentEditingView->frame().getWidth(), H = mCurrentEditingView->frame().getHeight();
    for (const auto* touch : touches)
    {
        // A finger that came down beside every node has no entry and is passed over. Each finger
        // is handled on its own, so several nodes can be dragged at once.
        const auto held = mTouchMap.find(touch->id);
        if (held == mTouchMap.end())
            continue;
        auto* node = held->second;
        // A node of the envelope no longer shown would be measured against the other envelope's nodes.
        const auto* const at = std::find(nodes.begin(), nodes.end(), node);
        if (at == nodes.end())
            continue;
        const int index = int(at - nodes.begin());
        const float w = node->frame().getWidth(), h = node->frame().getHeight();
        const float s = (W - w) / 4.0f;
        const auto location = touch->locationIn(mCurrentEditingView);

        // Values are the nearest to where the finger is, the inverse of where an echo puts a node: a node
        // touched and moved along one axis keeps its value on the other. Cut down instead, float errors
        // would take a step off a value sent again as it stands, at every move.
        if (index > 0)
        {
            const float px = nodes[size_t(index - 1)]->center().x;
            // Keeps the node between its predecessor and one full time beyond it, so the fraction
            // stays within 0 to 1. With s = 150, a finger 37.5 to the right of px gives 0.25, sent
            // as 32, and the echo puts the node 37.8 from px.
            const float x = std::min(std::max(location.x, px), px + s);
            postParameterController(timeSignalForNode(node), nearestEnvelopeValue((x - px) / s));
        }
        if (const int level = levelSignalForNode(node); level != noSignal)
        {
            // Limits the finger to the range of node centres, then turns it over: y = h / 2 gives
            // 1 and so 127, y = H - h / 2 gives 0. The amplifier's last node has no level and
            // skips this, so moving it up or down sends nothing new.
            const float y = std::min(std::max(location.y, h / 2.0f), H - h / 2.0f);
            postParameterController(
                level, nearestEnvelopeValue(1.0f + (h / 2.0f - y) / ((H - h / 2.0f) - h / 2.0f)));
        }
        // The nodes after it keep their own times, sent again as they stand; their echoes place them behind
        // the moved node.
        const ImageView* previous = node;
        for (int n = index + 1; n < nodeCount; ++n)
        {
            const auto* next = nodes[size_t(n)];
            // Each time is read back from the distance between two neighbouring centres. Measuring
            // from the node before, rather than from the dragged one, keeps every node's own time
            // when several follow.
            postParameterController(timeSignalForNode(next),
                                    nearestEnvelopeValue((next->center().x - previous->center().x) / s));
            previous = next;
        }
    }
    updateLabels();
}

void VorthelVSEnvelopeEditViewController::nodesTouchesEnded(const platform::ui::TouchSet& touches)
{
    for (const auto* touch : touches)
    {
        const auto held = mTouchMap.find(touch->id);
        if (held == mTouchMap.end())
            continue;
        // Works on the held node even if its envelope was hidden during the drag, so the highlight
        // does not remain when that envelope is shown again.
        held->second->setHighlighted(false);
        mTouchMap.erase(held);
    }
}

void VorthelVSEnvelopeEditViewController::postParameterController(int parameter, int value)
{
    // The engine is addressed by controller number and channel, not by parameter. Both come from
    // this lookup, so callers need not know which channel a parameter travels on.
    const auto controller = vrtx::ParameterController::of(parameter);
    postController(controller.number, controller.channel, value);
}

//==================================================================================================
// Loop and repeat menus

MusicTheoryMenuViewController&
VorthelVSEnvelopeEditViewController::menu(std::unique_ptr<MusicTheoryMenuViewController>& made,
                                          const char* layout, const juce::StringArray& options, int tag,
                                          Button& own, Button& other)
{
    // Made once and then kept, so the options passed at later calls have no effect. The method
    // needs the loaded view, because its callers pass both buttons by reference.
    if (made == nullptr)
        made = SubPanelScaffold::makeMenu(*this, layout, tag, options, { &own, &other });
    return *made;
}

void VorthelVSEnvelopeEditViewController::loopButtonPressed()
{
    // Has to run before menuButtonPressed, which uses the menu's popover without a null check. The
    // other menu may still be missing at that point, and that case is checked there.
    menu(mLoopMenu, "VorthelVSMenuEnvelopeLoop", mLoopOptions, loopMenuTag, *mLoopMenuButton,
         *mRepeatMenuButton);
    menuButtonPressed(mLoopMenu, mRepeatMenu);
}

void VorthelVSEnvelopeEditViewController::repeatButtonPressed()
{
    menu(mRepeatMenu, "VorthelVSMenuEnvelopeRepeat", mRepeatOptions, repeatMenuTag, *mRepeatMenuButton,
         *mLoopMenuButton);
    menuButtonPressed(mRepeatMenu, mLoopMenu);
}

void VorthelVSEnvelopeEditViewController::menuButtonPressed(
    std::unique_ptr<MusicTheoryMenuViewController>& pressed,
    std::unique_ptr<MusicTheoryMenuViewController>& other)
{
    auto* popover = pressed->popover();
    // A second press on the same button closes its menu and stops there. Without the return, the
    // popover would be presented again at once.
    if (popover->isVisible())
    {
        popover->dismiss(true);
        return;
    }
    if (other != nullptr)
        other->popover()->dismiss(false);
    // Whatever else is open goes before the new popover is presented. In the reverse order, this
    // general dismissal could reach the new one too.
    mainController().dismissAllPopovers(false);
    // The button is told from the menu's identity, so a further menu would need a case of its own
    // here. Its frame is in its superview's coordinates, which is why that view is passed along.
    auto& button = pressed.get() == mLoopMenu.get() ? *mLoopMenuButton : *mRepeatMenuButton;
    popover->presentFromRect(button.frame(), *button.superview(), ArrowDirection::down, false);
}

void VorthelVSEnvelopeEditViewController::dismissAllPopovers(bool animated)
{
    // Menus exist only after their first use, so a null one is skipped. That lets the destructor
    // call this even if no menu was ever opened.
    for (auto* made : { mLoopMenu.get(), mRepeatMenu.get() })
        if (made != nullptr && made->popover() != nullptr)
            made->popover()->dismiss(animated);
}

void VorthelVSEnvelopeEditViewController::menuPopoverSelection(MusicTheoryMenuViewController& chosen,
                                                               int selection)
{
    // The choice goes to the envelope shown at the moment of choosing. Nothing is stored here: the
    // row and the button title change in setMode when the echo arrives.
    const auto& modes = envelopeModesOf(shown);
    if (chosen.view().tag() == loopMenuTag)
        postParameterController(modes.loopParameter, selection);
    else if (chosen.view().tag() == repeatMenuTag)
        postParameterController(modes.repeatParameter, selection);
}

std::optional<int>
VorthelVSEnvelopeEditViewController::menuPopoverSelection(MusicTheoryMenuViewController& asking)
{
    // Answers with the stored row, that is, the last echoed one, for the shown envelope. The menus
    // are shared by both envelopes, so the answer changes with the one shown; a menu with another
    // tag gets no row.
    const bool filter = shown == Envelope::filter;
    if (asking.view().tag() == loopMenuTag)
        return filter ? mFilterLoop : mAmpLoop;
    if (asking.view().tag() == repeatMenuTag)
        return filter ? mFilterRepeat : mAmpRepeat;
    return std::nullopt;
}

platform::ui::TableViewCell&
VorthelVSEnvelopeEditViewController::customizeCell(platform::ui::TableViewCell& cell)
{
    return SubPanelScaffold::styleMenuCell(cell);
}

} // namespace orvane
