/*
 * Shows four oscillators, a joystick that mixes them and a five-node mix envelope, and turns
 * touches on them into controller messages. Data runs in a loop: touches and menu choices are
 * posted to the machine, and the set methods move nodes, titles and pictures when its echo
 * arrives, so the page shows what the engine holds. The choice in the node menu is the exception,
 * as it stays on the page. Loading has a fixed order: views are built, parameters are mapped, the
 * envelope square is turned, and then the defaults are placed, which need the turned square. A
 * touch id of 0 means that no finger holds the joystick.
 */
#include "synth/panels/VorthelVSVectorPanel.h"

#include "synth/panels/MainPanelLayout.h"
#include "synth/panels/PageRootView.h"
#include "synth/panels/SubPanelScaffold.h"
#include "synth/panels/VorthelVSPanelServices.h"
#include "synth/panels/VorthelVSVectorView.h"
#include "synth/panels/VorthelVSWaveSelectionPopover.h"

#include "engine/MachineAudioProcessor.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Style.h"
#include "platform/ui/TableViewCell.h"
#include "ui/controls/IndicatorKnob.h"
#include "ui/controls/MusicTheoryMenuViewController.h"

#include <algorithm>
#include <cmath>

namespace orvane
{

using platform::ui::ArrowDirection;
using platform::ui::Button;
using platform::ui::Control;
using platform::ui::ImageLibrary;
using platform::ui::ImageView;
using platform::ui::View;
using Rect = juce::Rectangle<float>;
using namespace MainPanelLayout;

namespace
{
using P = vrtx::ParameterId;
constexpr float vectorPageWidth = 1024.0f;
constexpr float vectorPageHeight = 440.0f;

// Controller number and channel are worked out at compile time; the same pair is used to post a
// value and to mark the pad as touched or released.
constexpr auto padXController = vrtx::ParameterController::of(P::kMixerPadX); // both ways
constexpr auto padYController = vrtx::ParameterController::of(P::kMixerPadY);
constexpr auto mixLoopController = vrtx::ParameterController::of(P::kMixerEnvelopeLoop);
constexpr auto mixRepeatController = vrtx::ParameterController::of(P::kMixerEnvelopeRepeat);
// Node parameters lie in pairs, X then Y: node k has its X at this number plus 2k and its Y one
// above, so node 3 uses offsets 6 and 7. The code that maps, echoes and drags nodes rests on this
// order.
constexpr int firstMixNodeParameter = P::kMixerEnvelopeX0;
constexpr int firstMixTimeParameter = P::kMixerEnvelopeTime1;
// Last valid index into mLoopOptions, which has seven entries; the repeat limit below belongs to
// eight entries. Change the limits together with the lists in viewDidLoad.
constexpr int lastMixLoopRow = 6;
constexpr int lastMixRepeatRow = 7;

constexpr double turnedSquareSide = 0.7071067811865475; // a square turned 45 degrees: side per frame width
constexpr float eighthTurn = 0.70710678f;               // cos and sin of 45 degrees
constexpr double joystickGridStep =
    0.1889763779527559; // 24/127: pad values to the joystick pictures' 25 x 25 grid
constexpr float mixTimeScale = 0.7795275590551181f; // 99/127: time values to two digits

constexpr float mixNodeSize = 28.0f;
constexpr float mixSquareSide = 220.0f;
constexpr const char* mixNodePicture = "vrtx-vec-node";
constexpr const char* litMixNodePicture = "vrtx-vec-node-lit";
constexpr const char* vectorFontName = "DIGITALDREAMFATSKEWNARROW";

/** Where the nodes stand until the engine tells: a gentle path across the square. */
constexpr int restingMixNodes[VorthelVSVectorPanel::nodeCount][2] = {
    { 0, 0 }, { 32, 96 }, { 64, 64 }, { 96, 32 }, { 127, 127 }
};

// Ties an oscillator's title to the parameter that selects its wave. The position in the table is
// also the oscillator index used for the buttons and pictures.
struct OscillatorStrip
{
    const char* name;
    int waveParameter;
};
constexpr OscillatorStrip oscillatorStrips[] = { { "Osc A", P::kWaveANumber },
                                                 { "Osc B", P::kWaveBNumber },
                                                 { "Osc C", P::kWaveCNumber },
                                                 { "Osc D", P::kWaveDNumber } };
} // namespace

VorthelVSVectorPanel::VorthelVSVectorPanel(VorthelVSPanelServices& parent, MachineAudioProcessor& machine)
    : MachineSubController(parent, machine)
{
    setTitle("Vector");
    setPreferredContentSize({ vectorPageWidth, vectorPageHeight });
}

VorthelVSVectorPanel::~VorthelVSVectorPanel()
{
    // A page closed under the finger must not leave the pad held against playback.
    releaseJoystick();
}

//==================================================================================================
// Building

void VorthelVSVectorPanel::loadView()
{
    // Touches that no control takes go to the nodes and the joystick.
    auto root = std::make_unique<PageRootView>(
        Rect(0.0f, 0.0f, vectorPageWidth, vectorPageHeight),
        [this](const auto& touches) { touchesBegan(touches); },
        [this](const auto& touches) { touchesMoved(touches); },
        [this](const auto& touches) { touchesEnded(touches); });
    root->setBackgroundColour(platform::ui::Style::background);
    buildOscillators(*root);
    buildVector(*root);
    buildEnvelope(*root);
    setView(std::move(root));
}

// Builds the four strips in one loop. Step buttons, captions and pictures are kept by the
// scaffold, while the knobs belong to the panel's members, which mappings() reads later.
void VorthelVSVectorPanel::buildOscillators(View& root)
{
    const auto waveFont = platform::ui::Fonts::boldSystem(15.0f);
    // Pointers to the members themselves, so that the loop can fill them by index. The rows must
    // stay in the order of oscillatorStrips, or a knob would sit in another oscillator's strip.
    std::unique_ptr<IndicatorKnob>* knobs[][2] = { { &mOscACoarseKnob, &mOscAFineKnob },
                                                   { &mOscBCoarseKnob, &mOscBFineKnob },
                                                   { &mOscCCoarseKnob, &mOscCFineKnob },
                                                   { &mOscDCoarseKnob, &mOscDFineKnob } };
    Button** waves[] = { &mOscAWaveSelectButton, &mOscBWaveSelectButton, &mOscCWaveSelectButton,
                         &mOscDWaveSelectButton };
    for (size_t i = 0; i < 4; ++i)
    {
        const auto& strip = oscillatorStrips[i];
        // Strips are 100 high and 108 apart, so they start at 8, 116, 224 and 332, and the last
        // one ends at 432 on a page of 440.
        auto& section = mScaffold.keep(
            root, std::make_unique<Section>(strip.name, Rect(8, 8 + 108 * float(i), 430, 100)));
        auto& prev = mScaffold.keep(section, makeStepButton(false, { 12, 22, 28, 32 }));
        auto& wave = mScaffold.keep(section, makeDisplayButton({ 44, 22, 150, 32 }, waveFont));
        auto& next = mScaffold.keep(section, makeStepButton(true, { 198, 22, 28, 32 }));
        // The four strips share the same handlers, which receive just the button; its tag tells
        // them which wave parameter is meant.
        for (auto* button : { &prev, &wave, &next })
            button->setTag(strip.waveParameter);
        *waves[i] = &wave;
        mScaffold.onPress(prev, [this](Button& b) { prevWaveSelectButtonSelected(b); });
        mScaffold.onPress(wave, [this](Button& b) { waveSelectButtonSelected(b); });
        mScaffold.onPress(next, [this](Button& b) { nextWaveSelectButtonSelected(b); });

        auto& picture = mScaffold.keep(section, std::make_unique<ImageView>(Rect(19, 60, 200, 32)));
        picture.setContentMode(platform::ui::ContentMode::scaleToFill);
        mOscImageViews[i] = &picture;

        const Rect coarse(248, 16, knobSize, knobSize), fine(340, 16, knobSize, knobSize);
        *knobs[i][0] = std::make_unique<IndicatorKnob>(coarse);
        *knobs[i][1] = std::make_unique<IndicatorKnob>(fine);
        section.addSubview(**knobs[i][0]);
        section.addSubview(**knobs[i][1]);
        mScaffold.keep(section, makeCaption("Coarse", captionFrameUnder(coarse)));
        mScaffold.keep(section, makeCaption("Fine", captionFrameUnder(fine)));
    }
}

void VorthelVSVectorPanel::buildVector(View& root)
{
    // The section only frames: the joystick, the nodes and the menus lie on the page's own view, so one
    // event's touches reach the page together wherever they land.
    auto& section = mScaffold.keep(root, std::make_unique<Section>("Vector", Rect(446, 8, 570, 424)));
    section.setUserInteractionEnabled(false);

    mVectorJoystick = std::make_unique<ImageView>(Rect(462, 34, 180, 180));
    mVectorJoystick->setContentMode(platform::ui::ContentMode::scaleToFill);
    root.addSubview(*mVectorJoystick);

    // One row per menu: the members to fill and the method to run on a press. It exists only while
    // the view is being built.
    struct Menu
    {
        const char* caption;
        std::unique_ptr<platform::ui::Label>* label;
        std::unique_ptr<Button>* button;
        void (VorthelVSVectorPanel::*action)();
    };
    const Menu menus[] = {
        { "Node", &mNodeTextLabel, &mNodeMenuButton, &VorthelVSVectorPanel::nodeMenuButtonSelected },
        { "Loop", &mLoopTextLabel, &mLoopMenuButton, &VorthelVSVectorPanel::loopMenuButtonSelected },
        { "Repeat", &mRepeatTextLabel, &mRepeatMenuButton, &VorthelVSVectorPanel::repeatMenuButtonSelected },
    };
    // Rows are 44 apart, so the menus start at 240, 284 and 328.
    float y = 240.0f;
    for (const auto& menu : menus)
    {
        *menu.label = std::make_unique<platform::ui::Label>(Rect(462, y, 70, 32));
        (*menu.label)->setText(juce::String(menu.caption).toUpperCase());
        (*menu.label)->setTextColour(platform::ui::Style::dimText);
        (*menu.label)->setUserInteractionEnabled(false);
        root.addSubview(**menu.label);
        *menu.button = makeDisplayButton({ 536, y, 106, 32 }, platform::ui::Fonts::system(15.0f));
        root.addSubview(**menu.button);
        // The method pointer is copied into the handler, because the table it comes from is gone
        // when this function returns.
        mScaffold.onPress(**menu.button, [this, action = menu.action](Button&) { (this->*action)(); });
        y += 44.0f;
    }
}

// Builds the square upright; setupControls turns it later. The nodes are its subviews, so their
// centres are in the square's own upright coordinates, the same ones the envelope line is given.
void VorthelVSVectorPanel::buildEnvelope(View& root)
{
    using platform::ui::Style;
    mMixerEnvelopeView = std::make_unique<VorthelVSVectorView>(Rect(0, 0, mixSquareSide, mixSquareSide));
    mMixerEnvelopeView->setCenter({ 836.0f, 188.0f });
    mMixerEnvelopeView->setBackgroundColour(Style::ledBezel);
    mMixerEnvelopeView->setBorderWidth(Style::borderWidth);
    mMixerEnvelopeView->setBorderColour(Style::border);
    mMixerEnvelopeView->setLineColour(Style::accent);
    // Touches pass through to the page, where nodeForTouch does its own search for the node under
    // the finger.
    mMixerEnvelopeView->setUserInteractionEnabled(false);
    root.addSubview(*mMixerEnvelopeView);

    auto& library = platform::ui::ImageLibrary::shared();
    for (size_t k = 0; k < mMixerNodes.size(); ++k)
    {
        auto node = std::make_unique<ImageView>(Rect(0, 0, mixNodeSize, mixNodeSize));
        node->setImage(library.image(mixNodePicture, ImageLibrary::controlPictureScale));
        node->setHighlightedImage(library.image(litMixNodePicture, ImageLibrary::controlPictureScale));
        node->setContentMode(platform::ui::ContentMode::scaleToFill);
        mMixerEnvelopeView->addSubview(*node);
        // The plain pointer is taken before ownership moves to mMixerNodes; both arrays share the
        // node index.
        mNodes[k] = node.get();
        mMixerNodes[k] = std::move(node);
    }

    std::unique_ptr<IndicatorKnob>* knobs[] = { &mEnvTime1Knob, &mEnvTime2Knob, &mEnvTime3Knob,
                                                &mEnvTime4Knob };
    for (size_t i = 0; i < 4; ++i)
    {
        // Knobs are 88 apart, at 672, 760, 848 and 936.
        const Rect frame(672.0f + 88.0f * float(i), 344.0f, knobSize, knobSize);
        *knobs[i] = std::make_unique<IndicatorKnob>(frame);
        root.addSubview(**knobs[i]);
        mEnvTimeKnobs[i] = knobs[i]->get();
        auto& caption =
            mScaffold.keep(root, makeCaption("Time " + juce::String(i + 1), captionFrameUnder(frame)));
        caption.setAlignment(platform::ui::TextAlignment::left);
        // The value shares the caption's line: the caption is aligned left, and the value is
        // aligned right in the same frame with 44 cut from its left side.
        auto& label = mScaffold.keep(
            root, std::make_unique<platform::ui::Label>(captionFrameUnder(frame).withTrimmedLeft(44.0f)));
        label.setText("00");
        label.setTextColour(Style::accent);
        label.setAlignment(platform::ui::TextAlignment::right);
        label.setUserInteractionEnabled(false);
        mEnvTimeLabels[i] = &label;
    }
}

void VorthelVSVectorPanel::viewDidLoad()
{
    // Both parameters of a node lead to the same view, so an echo for either axis finds the node
    // with one lookup.
    for (int k = 0; k < nodeCount; ++k)
    {
        mEnvSignalDict[firstMixNodeParameter + 2 * k] = mNodes[size_t(k)];
        mEnvSignalDict[firstMixNodeParameter + 2 * k + 1] = mNodes[size_t(k)];
    }
    // The position in these lists is the value itself: loop value 4 shows "0 >< 3", and repeat
    // value 0 shows "C". Reordering a list would change what a choice sends.
    mNodeOptions = { "0", "1", "2", "3", "4" };
    mLoopOptions = { "Off", "0 > 3", "1 > 3", "2 > 3", "0 >< 3", "1 >< 3", "2 >< 3" };
    mRepeatOptions = { "C", "1", "2", "3", "4", "5", "6", "7" };
    mTouchMap.clear();

    // The order matters: setupControls turns the square, and setDefaults then places the nodes by
    // its turned frame and reads the option lists filled above.
    SubPanelScaffold::mapOnParent(mainController(), mappings());
    setupControls();
    setDefaults();
}

// The one table of knobs and their parameters, used both for mapping them on the main controller
// and for setting them up. It reads the knob members, so it is of use only after the view is
// built.
std::vector<VorthelVSVectorPanel::Mapping> VorthelVSVectorPanel::mappings() const
{
    return {
        { mOscACoarseKnob.get(), P::kWaveACoarse },      { mOscAFineKnob.get(), P::kWaveAFine },
        { mOscBCoarseKnob.get(), P::kWaveBCoarse },      { mOscBFineKnob.get(), P::kWaveBFine },
        { mOscCCoarseKnob.get(), P::kWaveCCoarse },      { mOscCFineKnob.get(), P::kWaveCFine },
        { mOscDCoarseKnob.get(), P::kWaveDCoarse },      { mOscDFineKnob.get(), P::kWaveDFine },
        { mEnvTime1Knob.get(), P::kMixerEnvelopeTime1 }, { mEnvTime2Knob.get(), P::kMixerEnvelopeTime2 },
        { mEnvTime3Knob.get(), P::kMixerEnvelopeTime3 }, { mEnvTime4Knob.get(), P::kMixerEnvelopeTime4 },
    };
}

void VorthelVSVectorPanel::setupControls()
{
    // The cast holds because mappings() lists nothing but IndicatorKnobs; a control of another
    // type added there would break it.
    for (const auto& mapping : mappings())
        mainController().addStandardKnob(*static_cast<IndicatorKnob*>(mapping.control));

    // The display face has digits only: wave names and loop options ("0 >< 3") read in the panel's bold
    // face; the two-digit times keep the display's.
    const auto titleFont = platform::ui::Fonts::boldSystem(15.0f);
    for (auto* button :
         { mOscAWaveSelectButton, mOscBWaveSelectButton, mOscCWaveSelectButton, mOscDWaveSelectButton,
           mNodeMenuButton.get(), mLoopMenuButton.get(), mRepeatMenuButton.get() })
        button->setFont(titleFont);
    for (auto* label : { mNodeTextLabel.get(), mLoopTextLabel.get(), mRepeatTextLabel.get() })
        label->setFont(platform::ui::Fonts::boldSystem(platform::ui::Style::bodySize));
    for (auto* label : mEnvTimeLabels)
        label->setFont(platform::ui::Fonts::named(vectorFontName, 12.0f));

    // An eighth of a turn backwards stands the square on a corner. It has to come before the first
    // use of squareWidth() and squareHeight(), which expect a turned frame.
    mMixerEnvelopeView->setTransform(juce::AffineTransform::rotation(-juce::MathConstants<float>::pi / 4.0f));
    // Node echoes come in bursts while a node is dragged; the line needs no more than a screen shows.
    mMixerEnvelopeView->drawnTime = 0.0;
    mMixerEnvelopeView->frameTime = 0.015;
}

void VorthelVSVectorPanel::setDefaults()
{
    // Until the engine's values arrive the nodes rest on a path of their own and the loop reads "Off".
    for (int k = 0; k < nodeCount; ++k)
    {
        // The same formula as in setMixerNodeParams: the value is spread over the side less one
        // node width, then half a node is added. With a side of 220 and a node of 28, 0 gives 14,
        // 127 gives 206 and 32 gives about 62.4, so a node does not stick out of the square.
        auto& node = *mNodes[size_t(k)];
        const float w = node.frame().getWidth(), h = node.frame().getHeight();
        node.setCenter({ float(restingMixNodes[k][0]) / 127.0f * (squareWidth() - w) + w / 2.0f,
                         float(restingMixNodes[k][1]) / 127.0f * (squareHeight() - h) + h / 2.0f });
    }
    // The line has no link to the node views; it must be given the five centres again whenever a
    // node moves.
    mMixerEnvelopeView->setEnvelopeP0(mNodes[0]->center(), mNodes[1]->center(), mNodes[2]->center(),
                                      mNodes[3]->center(), mNodes[4]->center());
    mLoopMenuButton->setTitle(mLoopOptions[mLoop]);
    mRepeatMenuButton->setTitle(mRepeatOptions[mRepeat]);
    setJoystick(0, 0);
    // As on the main page, the waves read as wave 0 until the engine's first echo.
    for (const auto& strip : oscillatorStrips)
        setOsc(strip.waveParameter, mainController().midiFromOsc(0));
    // Starts with the last node chosen, which also puts it on top of the others. This needs
    // mNodeOptions to be filled.
    selectNode(nodeCount - 1);
}

void VorthelVSVectorPanel::loadViewIfNeeded()
{
    // An echo may come before the page was first shown; what it shows must not be lost.
    if (!isViewLoaded())
        (void)view();
}

//==================================================================================================
// Accessors

Button* VorthelVSVectorPanel::oscWaveSelectButton(int oscillator) const
{
    const std::array<Button*, 4> buttons{ mOscAWaveSelectButton, mOscBWaveSelectButton, mOscCWaveSelectButton,
                                          mOscDWaveSelectButton };
    return oscillator >= 0 && oscillator < 4 ? buttons[size_t(oscillator)] : nullptr;
}

ImageView* VorthelVSVectorPanel::oscImageView(int oscillator) const
{
    return oscillator >= 0 && oscillator < 4 ? mOscImageViews[size_t(oscillator)] : nullptr;
}

// Finds the strip by its wave parameter; null for a parameter that selects no wave, which setOsc
// uses to drop such echoes.
Button* VorthelVSVectorPanel::waveButtonFor(int parameter) const
{
    for (int i = 0; i < 4; ++i)
        if (oscillatorStrips[i].waveParameter == parameter)
            return oscWaveSelectButton(i);
    return nullptr;
}

ImageView* VorthelVSVectorPanel::waveImageFor(int parameter) const
{
    for (int i = 0; i < 4; ++i)
        if (oscillatorStrips[i].waveParameter == parameter)
            return oscImageView(i);
    return nullptr;
}

// Gives 0 for null or for a view that is not a node, and YSignalForNode passes that 0 on instead
// of adding one to it. For node 2 the result is the first node parameter plus 4.
int VorthelVSVectorPanel::XSignalForNode(const View* node) const
{
    for (int k = 0; k < nodeCount; ++k)
        if (node != nullptr && mNodes[size_t(k)] == node)
            return firstMixNodeParameter + 2 * k;
    return 0;
}

int VorthelVSVectorPanel::YSignalForNode(const View* node) const
{
    const int x = XSignalForNode(node);
    return x == 0 ? 0 : x + 1;
}

// Walks the nodes, not the touches, so a node held by two fingers is listed once and the result is
// in node order.
std::vector<ImageView*> VorthelVSVectorPanel::heldNodes() const
{
    std::vector<ImageView*> held;
    for (auto* node : mNodes)
        if (std::any_of(mTouchMap.begin(), mTouchMap.end(),
                        [node](const auto& entry) { return entry.second == node; }))
            held.push_back(node);
    return held;
}

// A square of side 220 turned by 45 degrees spans 220 x 1.4142 = 311.1 from corner to corner, and
// 311.1 x 0.7071 gives the side of 220 back. On an unturned frame the result would be too small.
float VorthelVSVectorPanel::squareWidth() const
{
    return float(turnedSquareSide * double(mMixerEnvelopeView->frame().getWidth()));
}

float VorthelVSVectorPanel::squareHeight() const
{
    return float(turnedSquareSide * double(mMixerEnvelopeView->frame().getHeight()));
}

std::vector<View*> VorthelVSVectorPanel::passthroughViews() const
{
    return { mNodeMenuButton.get(), mLoopMenuButton.get(), mRepeatMenuButton.get(), mOscAWaveSelectButton,
             mOscBWaveSelectButton, mOscCWaveSelectButton, mOscDWaveSelectButton };
}

//==================================================================================================
// Maths

juce::Point<float> VorthelVSVectorPanel::joyTouchToMidi(juce::Point<float> point, float w, float h)
{
    // The point is first held inside the picture, so a finger that slides off the joystick goes on
    // sending the nearest edge. Then it is measured from the centre, from -0.5 to 0.5.
    const float u = juce::jlimit(0.0f, w, point.x) / w - 0.5f;
    const float v = juce::jlimit(0.0f, h, point.y) / h - 0.5f;
    // Turns the point by 45 degrees, as the pad's axes run along the diagonals. The top right
    // corner has u = 0.5 and v = -0.5, so x comes to 1.207 and is cut to 1, and y is 0.5: the
    // result is 127 and 63.5. The picture's centre gives 63.5 for both.
    const float x = juce::jlimit(0.0f, 1.0f, 0.5f + (u - v) * eighthTurn);
    const float y = juce::jlimit(0.0f, 1.0f, 0.5f + (u + v) * eighthTurn);
    return { x * 127.0f, y * 127.0f };
}

juce::Point<float> VorthelVSVectorPanel::translateMidiBack(int x, int y)
{
    const float u = float(x) * (1.0f / 127.0f) - 0.5f;
    const float v = float(y) * (1.0f / 127.0f) - 0.5f;
    return { juce::jlimit(0.0f, 1.0f, 0.5f + (u + v) * eighthTurn) * 127.0f,
             juce::jlimit(0.0f, 1.0f, 0.5f + (v - u) * eighthTurn) * 127.0f };
}

juce::String VorthelVSVectorPanel::joystickPictureName(int x, int y)
{
    const auto back = translateMidiBack(x, y);
    // Adding 0.5 before the cut rounds to the nearest of the 25 columns. Pad values 127 and 127
    // turn back to 127 and 63.5, which give column 24 and row 12, so the picture is
    // "vrtx-js-2412".
    const int column = int(double(back.x) * joystickGridStep + 0.5);
    const int row = int(double(back.y) * joystickGridStep + 0.5);
    return juce::String::formatted("vrtx-js-%02d%02d", column, row);
}

juce::String VorthelVSVectorPanel::timeLabelText(int value)
{
    // 127 shows as "99", and 64 gives 49.89 and shows as "50", so the label stays at two digits
    // over the controller range.
    const float scaled = float(value) * mixTimeScale;
    return juce::String::formatted("%02d", int(std::round(scaled)));
}

//==================================================================================================
// Engine echoes

void VorthelVSVectorPanel::setOsc(int p, int v)
{
    loadViewIfNeeded();
    auto* button = waveButtonFor(p);
    if (button == nullptr)
        return;
    // The parent snaps values to the table before it calls; a value no wave has would name nothing.
    const int index = mainController().oscFromMidi(v);
    const auto& names = mainController().oscNameList();
    if (index < 0 || index >= names.size())
        return;
    button->setTitle(names[index]);
    // The picture exists whenever the button was found, since both are looked up in the same table
    // and filled in the same loop. Index 7 loads "vrtx-vec-wave-007".
    waveImageFor(p)->setImage(platform::ui::ImageLibrary::shared().image(
        juce::String::formatted("vrtx-vec-wave-%03d", index), ImageLibrary::controlPictureScale));
}

void VorthelVSVectorPanel::setJoystick(int p, int v)
{
    loadViewIfNeeded();
    if (p == P::kMixerPadX)
        mJoystickX = v;
    else if (p == P::kMixerPadY)
        mJoystickY = v;
    // An echo brings one axis at a time, so the picture is chosen from both stored values, the new
    // one and the last known other one.
    mJoystickPicture = joystickPictureName(mJoystickX, mJoystickY);
    if (mVectorJoystick != nullptr)
        mVectorJoystick->setImage(platform::ui::ImageLibrary::shared().image(mJoystickPicture));
}

void VorthelVSVectorPanel::setMixerNodeParams(int p, int v)
{
    loadViewIfNeeded();
    const auto found = mEnvSignalDict.find(p);
    if (found == mEnvSignalDict.end())
        return;
    auto& node = *found->second;
    auto centre = node.center();
    // An even distance from the first node parameter is an X, an odd one a Y. Only that coordinate
    // is replaced; the other keeps its place until its own echo comes.
    if ((p - firstMixNodeParameter) % 2 == 0)
    {
        const float w = node.frame().getWidth();
        // The reverse of the sum in touchesMoved. The two must stay matched, or a dragged node
        // would jump away from the finger when its echo arrives.
        centre.x = float(v) * (1.0f / 127.0f) * (squareWidth() - w) + w / 2.0f;
    }
    else
    {
        const float h = node.frame().getHeight();
        centre.y = float(v) * (1.0f / 127.0f) * (squareHeight() - h) + h / 2.0f;
    }
    node.setCenter(centre);
    mMixerEnvelopeView->setEnvelopeP0(mNodes[0]->center(), mNodes[1]->center(), mNodes[2]->center(),
                                      mNodes[3]->center(), mNodes[4]->center());
}

void VorthelVSVectorPanel::setMixerEnvTime(int p, int v)
{
    loadViewIfNeeded();
    // The four time parameters follow one another, so the distance from the first is the label's
    // index; anything outside the labels is dropped.
    const int k = p - firstMixTimeParameter;
    if (k < 0 || k >= int(mEnvTimeLabels.size()))
        return;
    mEnvTimeLabels[size_t(k)]->setText(timeLabelText(v));
}

void VorthelVSVectorPanel::setLoop(int p, int v)
{
    loadViewIfNeeded();
    // Limited here because selectLoop and selectRepeat use the row as an index without checking
    // it: a loop value of 9 is shown as row 6.
    if (p == P::kMixerEnvelopeLoop)
        selectLoop(juce::jlimit(0, lastMixLoopRow, v));
    else if (p == P::kMixerEnvelopeRepeat)
        selectRepeat(juce::jlimit(0, lastMixRepeatRow, v));
}

//==================================================================================================
// Menus and popovers

void VorthelVSVectorPanel::selectNode(int row)
{
    loadViewIfNeeded();
    // A row outside the five nodes leaves the present choice as it is.
    if (row < 0 || row >= nodeCount)
        return;
    mNode = row;
    mNodeMenuButton->setTitle(mNodeOptions[row]);
    // The chosen node comes to the front, so where nodes overlap it is also the one a finger picks
    // up in nodeForTouch.
    mMixerEnvelopeView->bringSubviewToFront(*mNodes[size_t(row)]);
}

void VorthelVSVectorPanel::selectLoop(int row)
{
    loadViewIfNeeded();
    mLoop = row;
    mLoopMenuButton->setTitle(mLoopOptions[row]);
}

void VorthelVSVectorPanel::selectRepeat(int row)
{
    loadViewIfNeeded();
    mRepeat = row;
    mRepeatMenuButton->setTitle(mRepeatOptions[row]);
}

void VorthelVSVectorPanel::dismissAllPopovers(bool animated)
{
    dismissWavePickers(animated);
    // A menu is null until its button is first pressed, so unopened ones are skipped.
    for (auto* menu : { mNodeMenu.get(), mLoopMenu.get(), mRepeatMenu.get() })
        if (menu != nullptr && menu->popover() != nullptr)
            menu->popover()->dismiss(animated);
}

void VorthelVSVectorPanel::waveSelectButtonSelected(Button& button)
{
    toggleWavePicker(button, [this] { dismissAllPopovers(false); });
}

void VorthelVSVectorPanel::prevWaveSelectButtonSelected(Button& button)
{
    stepWave(button, -1);
}

void VorthelVSVectorPanel::nextWaveSelectButtonSelected(Button& button)
{
    stepWave(button, 1);
}

// Builds the menu at its first use and keeps it. The layout, tag and items count only on that
// first call; the tag is what menuPopoverSelection later tells the menus apart by.
MusicTheoryMenuViewController&
VorthelVSVectorPanel::menuFor(std::unique_ptr<MusicTheoryMenuViewController>& menu, const char* layout,
                              int tag, const juce::StringArray& items)
{
    if (menu == nullptr)
        menu = SubPanelScaffold::makeMenu(*this, layout, tag, items, passthroughViews());
    return *menu;
}

void VorthelVSVectorPanel::toggleMenu(MusicTheoryMenuViewController& menu, Button& button)
{
    auto* popover = menu.popover();
    // A second press on the button closes its menu. Otherwise the other popovers are closed first,
    // so that the new one does not open over them.
    if (popover->isVisible())
    {
        popover->dismiss(true);
        return;
    }
    mainController().dismissAllPopovers(false);
    // The button's rectangle is converted to the page's coordinates, because the popover is placed
    // relative to the page's view.
    popover->presentFromRect(button.convertRectTo(button.bounds(), &view()), view(), ArrowDirection::right,
                             false);
}

void VorthelVSVectorPanel::nodeMenuButtonSelected()
{
    toggleMenu(menuFor(mNodeMenu, "VorthelVSMenuEnvelopeNode", nodeMenuTag, mNodeOptions), *mNodeMenuButton);
}

void VorthelVSVectorPanel::loopMenuButtonSelected()
{
    toggleMenu(menuFor(mLoopMenu, "VorthelVSMenuEnvelopeLoop", loopMenuTag, mLoopOptions), *mLoopMenuButton);
}

void VorthelVSVectorPanel::repeatMenuButtonSelected()
{
    toggleMenu(menuFor(mRepeatMenu, "VorthelVSMenuEnvelopeRepeat", repeatMenuTag, mRepeatOptions),
               *mRepeatMenuButton);
}

void VorthelVSVectorPanel::menuPopoverSelection(MusicTheoryMenuViewController& menu, int selection)
{
    switch (menu.view().tag())
    {
    case nodeMenuTag:
        // The node choice is not sent to the machine, so no echo will follow: it is applied at
        // once and the menu closes.
        selectNode(selection);
        if (menu.popover() != nullptr)
            menu.popover()->dismiss(true);
        break;
    case loopMenuTag:
        // The title waits for the engine's echo; the menu stays open for another choice.
        postController(mixLoopController.number, mixLoopController.channel, selection);
        break;
    case repeatMenuTag:
        postController(mixRepeatController.number, mixRepeatController.channel, selection);
        break;
    default:
        break;
    }
}

// Tells a menu which row is current. For loop and repeat this is the last echoed value, not a
// choice still on its way; an unknown tag gives no row.
std::optional<int> VorthelVSVectorPanel::menuPopoverSelection(MusicTheoryMenuViewController& menu)
{
    switch (menu.view().tag())
    {
    case nodeMenuTag:
        return mNode;
    case loopMenuTag:
        return mLoop;
    case repeatMenuTag:
        return mRepeat;
    default:
        return std::nullopt;
    }
}

platform::ui::TableViewCell& VorthelVSVectorPanel::customizeCell(platform::ui::TableViewCell& cell)
{
    return SubPanelScaffold::styleMenuCell(cell);
}

//==================================================================================================
// Touches: nodes and joystick

ImageView* VorthelVSVectorPanel::nodeForTouch(const platform::ui::Touch& touch) const
{
    // Where nodes overlap the one drawn on top is taken.
    const auto at = touch.locationIn(mMixerEnvelopeView.get());
    ImageView* found = nullptr;
    int foundIndex = -1;
    // The subview order runs from back to front, so among the nodes under the finger the one with
    // the highest index is on top. Node numbers say nothing about this, as selectNode changes the
    // order.
    const auto order = mMixerEnvelopeView->subviews();
    for (auto* node : mNodes)
    {
        if (!node->frame().contains(at))
            continue;
        const int index = int(std::find(order.begin(), order.end(), node) - order.begin());
        if (index > foundIndex)
        {
            found = node;
            foundIndex = index;
        }
    }
    return found;
}

void VorthelVSVectorPanel::touchesBegan(const platform::ui::TouchSet& touches)
{
    if (mVectorJoystick == nullptr)
        return;
    for (const auto* touch : touches)
    {
        if (auto* node = nodeForTouch(*touch))
        {
            // The node belongs to this touch until the finger lifts, even when it is dragged
            // across other nodes, and several fingers can hold different nodes at once.
            mTouchMap[touch->id] = node;
            node->setHighlighted(true);
        }
        const auto atJoystick = touch->locationIn(mVectorJoystick.get());
        if (mVectorJoystick->bounds().withZeroOrigin().contains(atJoystick))
        {
            // Marks both pad axes as held, so that playback does not move them under the finger.
            // releaseJoystick has to undo this, with the same numbers and channels.
            mainMachine().addTouchedControl(padXController.number, padXController.channel);
            mainMachine().addTouchedControl(padYController.number, padYController.channel);
            mTouch = touch->id;
            mTouchLocation = atJoystick;
            // Sends the position at once, so a tap without any movement sets the pad too.
            doTouch();
            // The joystick ends the look at this event: later touches of it take nothing.
            return;
        }
    }
}

void VorthelVSVectorPanel::touchesMoved(const platform::ui::TouchSet& touches)
{
    if (mMixerEnvelopeView == nullptr)
        return;
    const auto area = mMixerEnvelopeView->bounds();
    const float sw = squareWidth(), sh = squareHeight();
    for (const auto* touch : touches)
    {
        if (touch->id == mTouch)
            mTouchLocation = touch->locationIn(mVectorJoystick.get());

        const auto at = touch->locationIn(mMixerEnvelopeView.get());
        const auto held = mTouchMap.find(touch->id);
        // A finger outside the square sends nothing for its node, which waits at its last place;
        // the touch still holds it and picks it up again on coming back.
        if (held == mTouchMap.end() || !area.contains(at))
            continue;
        auto* node = held->second;
        if (node == nullptr)
            continue;
        const float w = node->frame().getWidth(), h = node->frame().getHeight();
        // The centre is kept half a node away from the sides, so it runs from 14 to 206 on a side
        // of 220 with nodes of 28.
        const float x = juce::jlimit(w / 2.0f, sw - w / 2.0f, at.x);
        const float y = juce::jlimit(h / 2.0f, sh - h / 2.0f, at.y);
        // Rounded, not cut: a node touched where its echo put it sends that same value back, so dragging
        // along one axis never shifts the other by a step.
        const int vx = int(std::round(127.0f * (x - w / 2.0f) / ((sw - w / 2.0f) - w / 2.0f)));
        // The distance from the lower limit over the whole run, scaled to 127: a centre at 62
        // gives 127 x 48 / 192 = 31.75, which is sent as 32.
        const int vy = int(std::round(127.0f * (y - h / 2.0f) / ((sh - h / 2.0f) - h / 2.0f)));
        const auto nodeX = vrtx::ParameterController::of(XSignalForNode(node));
        const auto nodeY = vrtx::ParameterController::of(YSignalForNode(node));
        // The node view is not moved here; it follows when the echo reaches setMixerNodeParams.
        postController(nodeX.number, nodeX.channel, vx);
        postController(nodeY.number, nodeY.channel, vy);
    }
    // Runs once after the loop with the latest joystick position, and does nothing while no finger
    // holds the joystick.
    doTouch();
}

void VorthelVSVectorPanel::touchesEnded(const platform::ui::TouchSet& touches)
{
    for (const auto* touch : touches)
    {
        // Touches that began off the nodes have no entry here and are passed over.
        const auto found = mTouchMap.find(touch->id);
        if (found == mTouchMap.end())
            continue;
        found->second->setHighlighted(false);
        mTouchMap.erase(found);
    }
    // Any finger lifting lets the joystick go, as on the main page.
    releaseJoystick();
}

void VorthelVSVectorPanel::releaseJoystick()
{
    // Makes repeated calls harmless: touchesEnded calls this for fingers that never touched the
    // joystick, and the destructor calls it again.
    if (mTouch == 0)
        return;
    mainMachine().removeTouchedControl(padXController.number, padXController.channel);
    mainMachine().removeTouchedControl(padYController.number, padYController.channel);
    // Cleared last, so that doTouch sends nothing more for the finger that let go.
    mTouch = 0;
}

void VorthelVSVectorPanel::doTouch()
{
    if (mTouch == 0)
        return;
    const auto size = mVectorJoystick->bounds();
    const auto midi = joyTouchToMidi(mTouchLocation, size.getWidth(), size.getHeight());
    // Rounded to whole controller values: the centre of the joystick gives 63.5 on both axes and
    // is sent as 64.
    postController(padXController.number, padXController.channel, int(std::round(midi.x)));
    postController(padYController.number, padYController.channel, int(std::round(midi.y)));
}

} // namespace orvane
