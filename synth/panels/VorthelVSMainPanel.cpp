/*
 * Lays out the synth's main page and ties its controls to the engine. loadView builds the sections
 * and fills the control members; viewDidLoad relies on them when it maps controls to parameters,
 * registers the knobs and draws the starting state. The joystick and the filter menu post
 * controller values, while the setters that take a parameter and a value redraw the page from the
 * engine's echoes. Joystick position, chosen filter and envelope points are kept in members, so an
 * echo of one parameter can redraw a picture that depends on several. Opening the filter menu, the
 * voice pan popover or the envelope editor first closes the other popovers.
 */
#include "synth/panels/VorthelVSMainPanel.h"

#include "synth/panels/MainPanelLayout.h"
#include "synth/panels/PageRootView.h"
#include "synth/panels/SubPanelScaffold.h"
#include "synth/panels/VorthelVSEnvelopeEditViewController.h"
#include "synth/panels/VorthelVSEnvelopeView.h"
#include "synth/panels/VorthelVSPanEditBackgroundView.h"
#include "synth/panels/VorthelVSPanEditViewController.h"
#include "synth/panels/VorthelVSPanelServices.h"
#include "synth/panels/VorthelVSWaveSelectionPopover.h"
#include "synth/panels/WaveTable.h"

#include "engine/MachineAudioProcessor.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Style.h"
#include "platform/ui/TableViewCell.h"
#include "ui/controls/IndicatorKnob.h"
#include "ui/controls/MusicTheoryMenuViewController.h"
#include "ui/controls/PianoKeyboard.h"

#include <cmath>

namespace orvane
{

using platform::ui::ArrowDirection;
using platform::ui::Button;
using platform::ui::Control;
using platform::ui::View;
using Rect = juce::Rectangle<float>;
using namespace MainPanelLayout;

namespace
{
using P = vrtx::ParameterId;
/** The page's size; the panel puts it under its top bar, above the keyboard. */
constexpr float pageWidth = 1024.0f;
constexpr float pageHeight = 440.0f;
constexpr float joystickSize = 180.0f;

// Number and channel are worked out at compile time. The joystick's pair serves both for posting
// values and for marking the controls as touched, so the two uses cannot drift apart.
constexpr auto joystickXController = vrtx::ParameterController::of(P::kMixerPadX);
constexpr auto joystickYController = vrtx::ParameterController::of(P::kMixerPadY);
constexpr auto filterTypeController = vrtx::ParameterController::of(P::kVsFilterType);
constexpr int joystickGridSteps = 24; // 25 x 25 pictures

constexpr const char* waveFontName = "DIGITALDREAMFATSKEWNARROW";
constexpr float waveFontSize = 22.0f;

/** Turns a point about a centre by the angle, with the y axis pointing down as on screen. */
juce::Point<float> turnAbout(juce::Point<float> p, juce::Point<float> centre, double angle)
{
    // A positive angle turns clockwise on screen: a point straight to the right of the centre,
    // turned by 90 degrees, ends up straight below it.
    const double c = std::cos(angle), s = std::sin(angle);
    const double dx = p.x - centre.x, dy = p.y - centre.y;
    return { float(centre.x + dx * c - dy * s), float(centre.y + dx * s + dy * c) };
}

// Needed after the 45 degree turns below, which carry the corners of a square outside the range of
// a controller value.
float clampMidi(float v)
{
    return juce::jlimit(0.0f, 127.0f, v);
}
} // namespace

VorthelVSMainPanel::VorthelVSMainPanel(VorthelVSPanelServices& parent, MachineAudioProcessor& machine)
    : MachineSubController(parent, machine)
{
}

VorthelVSMainPanel::~VorthelVSMainPanel()
{
    // The joystick's hold must not outlive the page.
    if (mTouch != 0)
    {
        mainMachine().removeTouchedControl(joystickXController.number, joystickXController.channel);
        mainMachine().removeTouchedControl(joystickYController.number, joystickYController.channel);
    }
}

//==================================================================================================
// Building

void VorthelVSMainPanel::loadView()
{
    // Touches that no control takes move the joystick.
    auto root = std::make_unique<PageRootView>(
        Rect(0.0f, 0.0f, pageWidth, pageHeight),
        [this](const auto& touches) { joystickTouchesBegan(touches); },
        [this](const auto& touches) { joystickTouchesMoved(touches); },
        [this](const auto& touches) { joystickTouchesEnded(touches); });
    root->setBackgroundColour(platform::ui::Style::background);
    // The section frames set in these builders are 8 apart and 8 from the page's edges: columns
    // start at x 8, 408 and 636, and the lowest sections end at 432 of 440. Resizing one section
    // means moving its neighbours.
    buildOscillators(*root);
    buildLfos(*root);
    buildVector(*root);
    buildFilterAndAmp(*root);
    buildEffects(*root);
    // Handed over last, once the builders have filled the members that viewDidLoad goes on to use.
    setView(std::move(root));
}

// The parent gets only a reference to the knob; the caller must store the returned pointer for as
// long as the knob is on the page.
std::unique_ptr<IndicatorKnob> VorthelVSMainPanel::makeKnob(View& parent, Rect frame,
                                                            const juce::String& caption)
{
    auto knob = std::make_unique<IndicatorKnob>(frame);
    parent.addSubview(*knob);
    addCaption(parent, caption, captionFrameUnder(frame));
    return knob;
}

platform::ui::Label& VorthelVSMainPanel::addCaption(View& parent, const juce::String& text, Rect frame)
{
    return mScaffold.keep(parent, makeCaption(text, frame));
}

void VorthelVSMainPanel::buildOscillators(View& root)
{
    auto& section = mScaffold.keep(root, std::make_unique<Section>("Oscillators", Rect(8, 8, 392, 304)));
    const auto waveFont = platform::ui::Fonts::named(waveFontName, waveFontSize);

    // One table row for each oscillator. The last three fields point at the panel's own members,
    // so the loop below can fill those members while it lays out the strips.
    struct Strip
    {
        const char* name;
        int waveParameter;
        std::unique_ptr<IndicatorKnob>* coarse;
        std::unique_ptr<IndicatorKnob>* fine;
        Button** wave;
    };
    const Strip strips[] = {
        { "Osc A", P::kWaveANumber, &mOscACoarseKnob, &mOscAFineKnob, &mOscAWaveSelectButton },
        { "Osc B", P::kWaveBNumber, &mOscBCoarseKnob, &mOscBFineKnob, &mOscBWaveSelectButton },
        { "Osc C", P::kWaveCNumber, &mOscCCoarseKnob, &mOscCFineKnob, &mOscCWaveSelectButton },
        { "Osc D", P::kWaveDNumber, &mOscDCoarseKnob, &mOscDFineKnob, &mOscDWaveSelectButton },
    };
    for (int i = 0; i < 4; ++i)
    {
        const auto& strip = strips[i];
        // Two strips to a row, each 196 wide, half of the section's 392. Index 2, Osc C, gives row
        // 1 and x 0; index 3, Osc D, gives row 1 and x 196.
        const int row = i / 2;
        const float x = (i % 2) * 196.0f;
        const float y = sectionTitleHeight + 2.0f + row * 140.0f;
        if (i % 2 == 1)
        {
            auto rule = std::make_unique<View>(Rect(x, y + 4.0f, 1.0f, 128.0f));
            rule->setBackgroundColour(platform::ui::Style::separator);
            mScaffold.keep(section, std::move(rule));
        }
        auto& name = addCaption(section, strip.name, { x + 12.0f, y, 80.0f, captionHeight });
        name.setAlignment(platform::ui::TextAlignment::left);

        auto& prev = mScaffold.keep(section, makeStepButton(false, { x + 12.0f, y + 18.0f, 32.0f, 38.0f }));
        auto& wave =
            mScaffold.keep(section, makeDisplayButton({ x + 48.0f, y + 18.0f, 100.0f, 38.0f }, waveFont));
        auto& next = mScaffold.keep(section, makeStepButton(true, { x + 152.0f, y + 18.0f, 32.0f, 38.0f }));
        // The press handlers receive nothing but the button, so all three carry the wave parameter
        // as their tag to tell which oscillator is meant.
        for (auto* button : { &prev, &wave, &next })
            button->setTag(strip.waveParameter);
        *strip.wave = &wave;
        mScaffold.onPress(prev, [this](Button& b) { prevWaveSelectButtonSelected(b); });
        mScaffold.onPress(wave, [this](Button& b) { waveSelectButtonSelected(b); });
        mScaffold.onPress(next, [this](Button& b) { nextWaveSelectButtonSelected(b); });

        *strip.coarse = makeKnob(section, { x + 24.0f, y + 62.0f, knobSize, knobSize }, "Coarse");
        *strip.fine = makeKnob(section, { x + 108.0f, y + 62.0f, knobSize, knobSize }, "Fine");
    }
}

void VorthelVSMainPanel::buildLfos(View& root)
{
    struct Lfo
    {
        const char* name;
        float x;
        std::unique_ptr<IndicatorKnob>* rate;
        std::unique_ptr<IndicatorKnob>* wave;
        std::unique_ptr<Button>* sync;
    };
    const Lfo lfos[] = {
        { "LFO 1", 8.0f, &mLfo1RateKnob, &mLfo1WaveKnob, &mLfo1SyncButton },
        { "LFO 2", 208.0f, &mLfo2RateKnob, &mLfo2WaveKnob, &mLfo2SyncButton },
    };
    for (const auto& lfo : lfos)
    {
        auto& section = mScaffold.keep(root, std::make_unique<Section>(lfo.name, Rect(lfo.x, 320, 192, 112)));
        *lfo.rate = makeKnob(section, { 10.0f, 24.0f, knobSize, knobSize }, "Rate");
        *lfo.wave = makeKnob(section, { 80.0f, 24.0f, knobSize, knobSize }, "Wave");
        const Rect syncFrame(150.0f, 40.0f, 34.0f, 32.0f);
        *lfo.sync = makeSwitch({}, syncFrame);
        section.addSubview(**lfo.sync);
        // The caption's y is taken from the bottom of the knobs, 24 + knobSize, and not from the
        // bottom of the switch, which ends at 72.
        addCaption(section, "Sync", captionFrameUnder(syncFrame, 8.0f).withY(24.0f + knobSize));
    }
}

void VorthelVSMainPanel::buildVector(View& root)
{
    auto& section = mScaffold.keep(root, std::make_unique<Section>("Vector", Rect(408, 8, 220, 424)));
    // At 180 wide with 20 on either side, the picture fills the section's width of 220. Its size
    // is also the scale for touches, which joyTouchToMidi divides by.
    mVectorJoystick = std::make_unique<platform::ui::ImageView>(Rect(20, 24, joystickSize, joystickSize));
    mVectorJoystick->setContentMode(platform::ui::ContentMode::scaleToFill);
    section.addSubview(*mVectorJoystick);

    mMixerEnvButton = makeSwitch("Mix env", { 14, 214, 92, 30 });
    section.addSubview(*mMixerEnvButton);
    auto& edit = mScaffold.keep(section, makePushButton("Times", { 114, 214, 92, 30 }));
    mScaffold.onPress(edit, [this](Button&) { envTimeEditButtonSelected(); });

    std::unique_ptr<IndicatorKnob>* times[] = { &mEnvTime1Knob, &mEnvTime2Knob, &mEnvTime3Knob,
                                                &mEnvTime4Knob };
    // Fills a grid of two by two, row by row: Time 3 has index 2, so row 1 and column 0, which
    // puts it at x 26, y 340.
    for (int i = 0; i < 4; ++i)
    {
        const int row = i / 2;
        const Rect frame(26.0f + (i % 2) * 104.0f, 256.0f + row * 84.0f, knobSize, knobSize);
        *times[i] = makeKnob(section, frame, "Time " + juce::String(i + 1));
    }
}

void VorthelVSMainPanel::buildFilterAndAmp(View& root)
{
    using platform::ui::Style;
    // Builds a bezel with the envelope picture inside and a button of the same frame over it. The
    // bezel and the button go to mScaffold, while the picture is returned for the caller to keep,
    // since setEnvelopeMiniViews has to reach it later. The inset of 3 makes the filter's picture
    // 122 by 96 inside a frame of 128 by 102.
    auto makeEnvelopePicture = [this](View& parent, Rect frame, int tag)
    {
        auto display = std::make_unique<View>(frame);
        display->setBackgroundColour(Style::ledBezel);
        display->setCornerRadius(Style::smallRadius);
        display->setBorderWidth(Style::borderWidth);
        display->setBorderColour(Style::border);
        auto picture = std::make_unique<VorthelVSEnvelopeView>(
            Rect(0, 0, frame.getWidth(), frame.getHeight()).reduced(3));
        picture->setLineColour(Style::accent);
        picture->setFillColour(Style::accent.withAlpha(0.25f));
        picture->setUserInteractionEnabled(false);
        display->addSubview(*picture);
        mScaffold.keep(parent, std::move(display));
        addCaption(parent, "Envelope", captionFrameUnder(frame, 0.0f));
        // The whole picture is the button that opens the editor on that envelope.
        auto& open = mScaffold.keep(parent, std::make_unique<Button>(Button::Type::custom, frame));
        // The tag is what waveformEditorButtonSelected reads to choose the envelope: 1 for the
        // filter, 2 for the amplifier.
        open.setTag(tag);
        mScaffold.onPress(open, [this](Button& b) { waveformEditorButtonSelected(b); });
        return picture;
    };

    auto& filter = mScaffold.keep(root, std::make_unique<Section>("Filter", Rect(636, 8, 380, 150)));
    mFilterMenuButton = std::make_unique<Button>(Button::Type::roundedRect, Rect(14, 24, 212, 30));
    filter.addSubview(*mFilterMenuButton);
    // The filter's name is a separate label lying over the menu button. It takes no touches, so a
    // press on the words still reaches the button below.
    mFilterLabel = std::make_unique<platform::ui::Label>(Rect(24, 24, 192, 30));
    mFilterLabel->setFont(platform::ui::Fonts::boldSystem(Style::bodySize));
    mFilterLabel->setTextColour(Style::accent);
    mFilterLabel->setUserInteractionEnabled(false);
    filter.addSubview(*mFilterLabel);
    auto& menuCaption = addCaption(filter, "Type", { 160, 24, 56, 30 });
    menuCaption.setAlignment(platform::ui::TextAlignment::right);
    mScaffold.onPress(*mFilterMenuButton, [this](Button&) { filterMenuButtonSelected(); });

    mFilterCutoffKnob = makeKnob(filter, { 14, 62, knobSize, knobSize }, "Cutoff");
    mFilterResoKnob = makeKnob(filter, { 88, 62, knobSize, knobSize }, "Resonance");
    mFilterEnvAmtKnob = makeKnob(filter, { 162, 62, knobSize, knobSize }, "Env amount");
    mFilterEnvMiniView = makeEnvelopePicture(filter, { 240, 24, 128, 102 }, 1);

    auto& amp = mScaffold.keep(root, std::make_unique<Section>("Amplifier", Rect(636, 166, 380, 120)));
    mAmpVolumeKnob = makeKnob(amp, { 14, 24, knobSize, knobSize }, "Volume");
    mAmpPanKnob = makeKnob(amp, { 88, 24, knobSize, knobSize }, "Pan");
    mAmpVoicePanPopoverButton = makePushButton("Voices", { 162, 40, 64, 32 });
    amp.addSubview(*mAmpVoicePanPopoverButton);
    addCaption(amp, "Voice pan", captionFrameUnder(mAmpVoicePanPopoverButton->frame()).translated(0, 16));
    mScaffold.onPress(*mAmpVoicePanPopoverButton, [this](Button& b) { voicePanButtonSelected(b); });
    mAmpEnvMiniView = makeEnvelopePicture(amp, { 240, 24, 128, 64 }, 2);
}

void VorthelVSMainPanel::buildEffects(View& root)
{
    auto& fx = mScaffold.keep(root, std::make_unique<Section>("Effects", Rect(636, 294, 380, 138)));
    const struct
    {
        const char* name;
        float x;
        float width;
    } groups[] = { { "Overdrive", 8, 84 }, { "Chorus", 104, 128 }, { "Delay", 240, 128 } };
    for (const auto& group : groups)
        addCaption(fx, group.name, { group.x, 24, group.width, captionHeight });

    // Overdrive has no on switch in this section, only its amount, which getOverdriveValue reads
    // straight from the knob.
    mOverdriveDriveKnob = makeKnob(fx, { 18, 44, knobSize, knobSize }, "Drive");
    mChorusOnButton = makeSwitch("On", { 106, 56, 48, 36 });
    fx.addSubview(*mChorusOnButton);
    mChorusMixKnob = makeKnob(fx, { 162, 44, knobSize, knobSize }, "Mix");
    mDelayOnButton = makeSwitch("On", { 242, 56, 48, 36 });
    fx.addSubview(*mDelayOnButton);
    mDelayMixKnob = makeKnob(fx, { 298, 44, knobSize, knobSize }, "Mix");
}

// Runs on the controls made by loadView and keeps a fixed order: the filter names must exist
// before the label shows one, and the voice pan editor before the popover that displays it.
void VorthelVSMainPanel::viewDidLoad()
{
    mFilterOptions = { "Low Pass", "High Pass", "Band Pass", "Band Reject" };
    mFilterLabel->setText(mFilterOptions[mFilter]);

    mVoicePanEditor = std::make_unique<VorthelVSPanEditViewController>(mainController(), mainMachine());
    const auto editorFrame = mVoicePanEditor->view().frame();
    mVoicePanPopover = std::make_unique<platform::ui::Popover>(*mVoicePanEditor);
    // The link goes both ways: the popover is built on the editor, and the editor gets a plain
    // pointer back to a popover that this panel owns.
    mVoicePanEditor->setPopover(mVoicePanPopover.get());
    mVoicePanPopover->setPopoverContentSize({ editorFrame.getWidth(), editorFrame.getHeight() });
    mVoicePanPopover->setPassthroughViews(passthroughViews());
    mVoicePanPopover->setBackgroundFactory([] { return std::make_unique<VorthelVSPanEditBackgroundView>(); });

    SubPanelScaffold::mapOnParent(mainController(), mappings());
    setupControls();
    setDefaults();
}

// Pairs each knob and switch with its engine parameter. The pointers are read from the members at
// the time of the call, so the list is of use only after loadView. The joystick and the filter
// menu are absent because they post their values themselves, in doTouch and menuPopoverSelection.
// A new knob needs an entry here and a place in setupControls.
std::vector<VorthelVSMainPanel::Mapping> VorthelVSMainPanel::mappings() const
{
    return {
        { mOscACoarseKnob.get(), P::kWaveACoarse },
        { mOscAFineKnob.get(), P::kWaveAFine },
        { mOscBCoarseKnob.get(), P::kWaveBCoarse },
        { mOscBFineKnob.get(), P::kWaveBFine },
        { mOscCCoarseKnob.get(), P::kWaveCCoarse },
        { mOscCFineKnob.get(), P::kWaveCFine },
        { mOscDCoarseKnob.get(), P::kWaveDCoarse },
        { mOscDFineKnob.get(), P::kWaveDFine },
        { mMixerEnvButton.get(), P::kMixerEnvelopeOn },
        { mEnvTime1Knob.get(), P::kMixerEnvelopeTime1 },
        { mEnvTime2Knob.get(), P::kMixerEnvelopeTime2 },
        { mEnvTime3Knob.get(), P::kMixerEnvelopeTime3 },
        { mEnvTime4Knob.get(), P::kMixerEnvelopeTime4 },
        { mFilterEnvAmtKnob.get(), P::kFilterEnvelopeLevel },
        { mFilterCutoffKnob.get(), P::kVsCutoff },
        { mFilterResoKnob.get(), P::kVsResonance },
        { mLfo1RateKnob.get(), P::kLfo1Rate },
        { mLfo1SyncButton.get(), P::kLfo1Sync },
        { mLfo1WaveKnob.get(), P::kLfo1Shape },
        { mAmpVolumeKnob.get(), P::kVsVcaLevel },
        { mAmpPanKnob.get(), P::kAllPans },
        { mLfo2RateKnob.get(), P::kLfo2Rate },
        { mLfo2SyncButton.get(), P::kLfo2Sync },
        { mLfo2WaveKnob.get(), P::kLfo2Shape },
        { mOverdriveDriveKnob.get(), P::kDrive },
        { mChorusOnButton.get(), P::kChorusOn },
        { mChorusMixKnob.get(), P::kChorusMix },
        { mDelayOnButton.get(), P::kDelayOn },
        { mDelayMixKnob.get(), P::kDelayMix },
    };
}

void VorthelVSMainPanel::setupControls()
{
    for (auto* knob :
         { mOscACoarseKnob.get(),   mOscAFineKnob.get(),     mOscBCoarseKnob.get(), mOscBFineKnob.get(),
           mOscCCoarseKnob.get(),   mOscCFineKnob.get(),     mOscDCoarseKnob.get(), mOscDFineKnob.get(),
           mEnvTime1Knob.get(),     mEnvTime2Knob.get(),     mEnvTime3Knob.get(),   mEnvTime4Knob.get(),
           mFilterEnvAmtKnob.get(), mFilterCutoffKnob.get(), mFilterResoKnob.get(), mAmpVolumeKnob.get(),
           mAmpPanKnob.get(),       mLfo1RateKnob.get(),     mLfo2RateKnob.get(),   mOverdriveDriveKnob.get(),
           mChorusMixKnob.get(),    mDelayMixKnob.get() })
        mainController().addStandardKnob(*knob);
    // The two LFO wave knobs are kept out of the list above, as they pick one of a few shapes and
    // are registered as another kind of knob.
    for (auto* knob : { mLfo1WaveKnob.get(), mLfo2WaveKnob.get() })
    {
        knob->setSegments(5);
        mainController().addChickenheadKnob(*knob);
    }
    for (auto* button :
         { mOscAWaveSelectButton, mOscBWaveSelectButton, mOscCWaveSelectButton, mOscDWaveSelectButton })
        button->setFont(platform::ui::Fonts::named(waveFontName, waveFontSize));
}

void VorthelVSMainPanel::setDefaults()
{
    mAmpPanKnob->setPrecisionViewEnabled(false);
    for (auto* picture : { mFilterEnvMiniView.get(), mAmpEnvMiniView.get() })
    {
        // Moves the outline's left edge and floor one unit inside the picture; for the filter's
        // picture, 96 high, the floor lies at 95.
        picture->setAdditionalWidth(1.0f);
        picture->setMinimumHeight(picture->bounds().getHeight() - 1.0f);
    }
    // Until the engine's first echo the joystick rests in the middle and the waves read as wave 0.
    setJoystick(P::kMixerPadX, mJoystickX);
    for (int parameter : waveParameters)
        setOsc(parameter, 0);
}

// Answers 0 while the knob has not been built yet, so it can be asked before the view is loaded.
float VorthelVSMainPanel::getOverdriveValue() const
{
    return mOverdriveDriveKnob != nullptr ? mOverdriveDriveKnob->value() : 0.0f;
}

//==================================================================================================
// Accessors

platform::ui::Button* VorthelVSMainPanel::filterTypeMenuButton() const
{
    return mFilterMenuButton.get();
}
platform::ui::Button* VorthelVSMainPanel::panEditMenuButton() const
{
    return mAmpVoicePanPopoverButton.get();
}
IndicatorKnob* VorthelVSMainPanel::lfo1WaveKnob() const
{
    return mLfo1WaveKnob.get();
}
IndicatorKnob* VorthelVSMainPanel::lfo2WaveKnob() const
{
    return mLfo2WaveKnob.get();
}
platform::ui::Button* VorthelVSMainPanel::oscAWaveSelectButton() const
{
    return mOscAWaveSelectButton;
}
platform::ui::Button* VorthelVSMainPanel::oscBWaveSelectButton() const
{
    return mOscBWaveSelectButton;
}
platform::ui::Button* VorthelVSMainPanel::oscCWaveSelectButton() const
{
    return mOscCWaveSelectButton;
}
platform::ui::Button* VorthelVSMainPanel::oscDWaveSelectButton() const
{
    return mOscDWaveSelectButton;
}
platform::ui::ImageView* VorthelVSMainPanel::vectorJoystick() const
{
    return mVectorJoystick.get();
}
platform::ui::Button* VorthelVSMainPanel::sync1() const
{
    return mLfo1SyncButton.get();
}
platform::ui::Button* VorthelVSMainPanel::sync2() const
{
    return mLfo2SyncButton.get();
}

// Maps a wave parameter to its display button. Any other parameter gives null, which setOsc takes
// as a sign to ignore the call. The result is also null before loadView has run.
platform::ui::Button* VorthelVSMainPanel::waveButtonFor(int parameter) const
{
    switch (parameter)
    {
    case P::kWaveANumber:
        return mOscAWaveSelectButton;
    case P::kWaveBNumber:
        return mOscBWaveSelectButton;
    case P::kWaveCNumber:
        return mOscCWaveSelectButton;
    case P::kWaveDNumber:
        return mOscDWaveSelectButton;
    default:
        return nullptr;
    }
}

// Lists the views that go on taking touches while a popover is open, so that the button that
// opened one can also close it and the keyboard stays playable. The list is built anew at each
// call, and the keyboard is left out when the parent has none.
std::vector<View*> VorthelVSMainPanel::passthroughViews() const
{
    std::vector<View*> views{
        mFilterMenuButton.get(), mAmpVoicePanPopoverButton.get(), mOscAWaveSelectButton,
        mOscBWaveSelectButton,   mOscCWaveSelectButton,           mOscDWaveSelectButton
    };
    if (auto* keys = mainController().keyboard())
        views.push_back(keys);
    return views;
}

//==================================================================================================
// Engine echoes

void VorthelVSMainPanel::setOsc(int p, int v)
{
    auto* button = waveButtonFor(p);
    if (button == nullptr)
        return;
    int index = mainController().oscFromMidi(v);
    if (index < 0) // the parent snaps before it calls; a stray value still shows a wave
        index = mainController().oscFromMidi(WaveTable::snap(v));
    // The shown number is the index plus the table's first number, padded to three digits. jmax
    // keeps a value that is still unmatched after snapping at the first wave.
    button->setTitle(juce::String::formatted("%03d", juce::jmax(0, index) + WaveTable::firstWaveNumber));
}

// Turns the touch 45 degrees clockwise about the picture's centre, then scales it to 0 to 127. On
// a picture of 180 by 180 the centre gives 63.5 and 63.5. The middle of the top edge turns to
// about (153.6, 26.4), which gives 108.4 and 18.6. The top left corner turns to y -37.3, which is
// clamped to 0, with x at 63.5.
juce::Point<float> VorthelVSMainPanel::joyTouchToMidi(juce::Point<float> point, float w, float h)
{
    const auto turned = turnAbout(point, { w / 2.0f, h / 2.0f }, juce::MathConstants<double>::pi / 4.0);
    return { clampMidi(turned.x / w * 127.0f), clampMidi(turned.y / h * 127.0f) };
}

// The reverse turn, used to place the picture. It turns about 64, the value that a touch at the
// exact centre sends once 63.5 has been rounded. The values 108 and 19 come back as about 63.3 and
// 1.1, the middle of the top edge again.
juce::Point<float> VorthelVSMainPanel::translateMidiBack(float x, float y)
{
    const auto turned = turnAbout({ x, y }, { 64.0f, 64.0f }, -juce::MathConstants<double>::pi / 4.0);
    return { clampMidi(turned.x), clampMidi(turned.y) };
}

juce::String VorthelVSMainPanel::joystickPictureName(int x, int y)
{
    const auto back = translateMidiBack(float(x), float(y));
    // Adding 0.5 before the cut to int rounds to the nearest grid step. The clamped 0 to 127 gives
    // 0 to 24, and the resting value 64 gives 12.59, so 12: the middle picture is vrtx-js-1212.
    const int i = int(back.x * joystickGridSteps / 127.0f + 0.5f);
    const int j = int(back.y * joystickGridSteps / 127.0f + 0.5f);
    return juce::String::formatted("vrtx-js-%02d%02d", i, j);
}

void VorthelVSMainPanel::setJoystick(int p, int v)
{
    // Each echo carries one axis, so both are remembered and the picture is drawn from the new
    // value and the other axis's last one. The values are stored even when there is no view yet;
    // setDefaults draws from them once there is.
    if (p == P::kMixerPadX)
        mJoystickX = v;
    else if (p == P::kMixerPadY)
        mJoystickY = v;
    mJoystickPicture = joystickPictureName(mJoystickX, mJoystickY);
    if (mVectorJoystick != nullptr)
        mVectorJoystick->setImage(platform::ui::ImageLibrary::shared().image(mJoystickPicture));
}

void VorthelVSMainPanel::setMixerEnv(int p, int v)
{
    // A switch counts as on from the upper half of the controller range: 64 lights it, 63 does
    // not. The same threshold holds in setLFO and setEffects.
    if (p == P::kMixerEnvelopeOn && mMixerEnvButton != nullptr)
        mMixerEnvButton->setSelected(v >= 64);
}

void VorthelVSMainPanel::setFilter(int p, int v)
{
    // A row the menu does not have would name no filter: such an echo is left alone.
    if (p != P::kVsFilterType || v < 0 || v >= mFilterOptions.size())
        return;
    mFilter = v;
    if (mFilterLabel != nullptr)
        mFilterLabel->setText(mFilterOptions[v]);
    // The menu ticks mFilter whenever it appears; the echo of a choice closes it.
    if (mFilterMenu != nullptr && mFilterMenu->popover() != nullptr)
        mFilterMenu->popover()->dismiss(true);
}

void VorthelVSMainPanel::setLFO(int p, int v)
{
    auto* button = p == P::kLfo1Sync   ? mLfo1SyncButton.get()
                   : p == P::kLfo2Sync ? mLfo2SyncButton.get()
                                       : nullptr;
    // Only the two sync parameters find a button; for others the pointer is null and nothing
    // changes.
    if (button != nullptr)
        button->setSelected(v >= 64);
}

void VorthelVSMainPanel::setEffects(int p, int v)
{
    auto* button = p == P::kChorusOn  ? mChorusOnButton.get()
                   : p == P::kDelayOn ? mDelayOnButton.get()
                                      : nullptr;
    if (button != nullptr)
        button->setSelected(v >= 64);
}

void VorthelVSMainPanel::setPan(int p, int v)
{
    // The editor takes its pan as 0 to 1, so 127 becomes 1. Before viewDidLoad there is no editor
    // and the value is dropped.
    if (p == P::kAllPans && mVoicePanEditor != nullptr)
        mVoicePanEditor->setAllPanKnobsTo(float(v) / 127.0f);
}

void VorthelVSMainPanel::setEnvelopeMiniViews(int p, int v)
{
    // Both pictures are made together in buildFilterAndAmp, so testing the filter's one covers the
    // amplifier's as well.
    if (mFilterEnvMiniView == nullptr)
        return;
    const float level = float(127 - v) / 127.0f; // 0 at the top
    const float time = float(v) / 508.0f;        // a quarter of the width at 127
    const float wf = mFilterEnvMiniView->frame().getWidth(), hf = mFilterEnvMiniView->frame().getHeight();
    const float wa = mAmpEnvMiniView->frame().getWidth(), ha = mAmpEnvMiniView->frame().getHeight();
    auto& f = filterP;
    auto& a = ampP;

    // Each echo updates one point of the kept arrays, as the engine sends one parameter at a time.
    // Levels become a y, with 127 at the top and 0 at the full height. Times become a distance
    // from the point before.
    switch (p)
    {
    case P::kEnvelope1Level0:
        f[0] = { 0.0f, level * hf };
        break;
    case P::kEnvelope1Time1:
        // Added to the x that the previous point has at this moment, so times arriving in order
        // from 1 to 4 build up along the width. In a picture 122 wide, 127 adds 30.5 and four such
        // steps reach the right edge.
        f[1].x = f[0].x + time * wf;
        break;
    case P::kEnvelope1Level1:
        f[1].y = level * hf;
        break;
    case P::kEnvelope1Time2:
        f[2].x = f[1].x + time * wf;
        break;
    case P::kEnvelope1Level2:
        f[2].y = level * hf;
        break;
    case P::kEnvelope1Time3:
        f[3] = { f[2].x + time * wf, f[2].y };
        break;
    case P::kEnvelope1Level3:
        f[3].y = level * hf;
        break;
    case P::kEnvelope1Time4:
        f[4].x = f[3].x + time * wf;
        break;
    case P::kEnvelope1Level4:
        f[4].y = level * hf;
        break;
    case P::kEnvelope2Level0:
        a[0] = { 0.0f, level * ha };
        break;
    case P::kEnvelope2Time1:
        // Nothing is added here because the level 0 case puts the amplifier's first point at x 0.
        a[1].x = time * wa;
        break;
    case P::kEnvelope2Level1:
        a[1].y = level * ha;
        break;
    case P::kEnvelope2Time2:
        a[2].x = a[1].x + time * wa;
        break;
    case P::kEnvelope2Level2:
        a[2].y = level * ha;
        break;
    case P::kEnvelope2Time3:
        a[3].x = a[2].x + time * wa;
        break;
    case P::kEnvelope2Level3:
        a[3].y = level * ha;
        break;
    case P::kEnvelope2Time4:
        a[4] = { a[3].x + time * wa, ha };
        break; // the amplifier always ends silent
    default:
        // Leaves before the redraw below, so parameters that belong to neither envelope cost
        // nothing.
        return;
    }
    mFilterEnvMiniView->setEnvelopeP0(f[0], f[1], f[2], f[3], f[4]);
    mAmpEnvMiniView->setEnvelopeP0(a[0], a[1], a[2], a[3], a[4]);
}

//==================================================================================================
// Popovers and buttons

void VorthelVSMainPanel::dismissAllPopovers(bool animated)
{
    // The filter menu and the voice pan popover are tested for null because the menu is made only
    // at its first opening and the popover in viewDidLoad.
    dismissWavePickers(animated);
    if (mFilterMenu != nullptr && mFilterMenu->popover() != nullptr)
        mFilterMenu->popover()->dismiss(animated);
    if (mVoicePanPopover != nullptr)
        mVoicePanPopover->dismiss(animated);
}

void VorthelVSMainPanel::dismissPageAndParentPopovers()
{
    // Closes without animation, as the callers open something else straight afterwards.
    mainController().dismissAllPopovers(false);
    dismissAllPopovers(false);
}

void VorthelVSMainPanel::waveSelectButtonSelected(Button& button)
{
    // Closing the page's popovers is passed in as a callback, which leaves it to toggleWavePicker
    // whether and when to run it.
    toggleWavePicker(button, [this] { dismissAllPopovers(false); });
}

void VorthelVSMainPanel::prevWaveSelectButtonSelected(Button& button)
{
    stepWave(button, -1);
}

void VorthelVSMainPanel::nextWaveSelectButtonSelected(Button& button)
{
    stepWave(button, 1);
}

void VorthelVSMainPanel::envTimeEditButtonSelected()
{
    mainController().showVectorPanel();
}

void VorthelVSMainPanel::voicePanButtonSelected(Button& button)
{
    // A press while the popover is open only closes it. This must be tested before the general
    // dismissal below, after which the popover would no longer count as open and would be shown
    // again.
    if (mVoicePanPopover->isVisible())
    {
        mVoicePanPopover->dismiss(false);
        return;
    }
    dismissPageAndParentPopovers();
    // Set at every opening: a list emptied at a closing would leave the button unable to close it again.
    mVoicePanPopover->setPassthroughViews(passthroughViews());
    // The button sits inside a section, so its own bounds are converted to the page's coordinates,
    // the ones the popover is anchored in.
    mVoicePanPopover->presentFromRect(button.convertRectTo(button.bounds(), &view()), view(),
                                      ArrowDirection::up, true);
}

void VorthelVSMainPanel::waveformEditorButtonSelected(Button& button)
{
    dismissPageAndParentPopovers();
    // The envelope is chosen before the editor is brought up, so it appears on the one that was
    // pressed. Without an editor object the choice is skipped and only the activation is asked
    // for.
    if (auto* editor = mainController().envelopeEditor())
    {
        if (button.tag() == 1)
            editor->activateFilterView();
        else if (button.tag() == 2)
            editor->activateAmpView();
    }
    mainController().activateEnvelopeEditor();
}

void VorthelVSMainPanel::filterMenuButtonSelected()
{
    if (mFilterMenu != nullptr && mFilterMenu->popover() != nullptr && mFilterMenu->popover()->isVisible())
    {
        mFilterMenu->popover()->dismiss(true);
        return;
    }
    // A new menu replaces the old one at each opening. filterMenuTag is given to it so that the
    // two menuPopoverSelection methods can recognise it by its view's tag.
    mFilterMenu = SubPanelScaffold::makeMenu(*this, "VorthelVSMenuFilterSelection", filterMenuTag,
                                             mFilterOptions, passthroughViews());
    auto* popover = mFilterMenu->popover();
    // Must come before the presenting: mFilterMenu already holds the new menu, so
    // dismissAllPopovers reaches it too and would close it if it were on screen.
    dismissPageAndParentPopovers();
    popover->presentFromRect(mFilterMenuButton->frame(), *mFilterMenuButton->superview(), ArrowDirection::up,
                             false);
}

void VorthelVSMainPanel::menuPopoverSelection(MusicTheoryMenuViewController& menu, int selection)
{
    // Only posts the chosen row. mFilter, the label and the closing of the menu are left to
    // setFilter when the engine echoes the value, so the page shows what the engine has taken.
    if (menu.view().tag() == filterMenuTag)
        postController(filterTypeController.number, filterTypeController.channel, selection);
}

// Tells the menu which row to mark as current; for a menu with another tag there is no answer.
std::optional<int> VorthelVSMainPanel::menuPopoverSelection(MusicTheoryMenuViewController& menu)
{
    if (menu.view().tag() == filterMenuTag)
        return mFilter;
    return std::nullopt;
}

platform::ui::TableViewCell& VorthelVSMainPanel::customizeCell(platform::ui::TableViewCell& cell)
{
    return SubPanelScaffold::styleMenuCell(cell);
}

//==================================================================================================
// Joystick

void VorthelVSMainPanel::joystickTouchesBegan(const platform::ui::TouchSet& touches)
{
    if (mVectorJoystick == nullptr)
        return;
    // Touch positions are asked for in the picture's own coordinates, so the area to test against
    // starts at zero.
    const auto area = mVectorJoystick->bounds().withZeroOrigin();
    for (const auto* touch : touches)
    {
        const auto at = touch->locationIn(mVectorJoystick.get());
        if (area.contains(at))
        {
            // A non-zero mTouch means that the joystick is held and both controls are marked as
            // touched; the destructor and joystickTouchesEnded rely on this to know that there are
            // marks to remove. The marks are set before doTouch posts the first values.
            mTouch = touch->id;
            mTouchLocation = at;
            mainMachine().addTouchedControl(joystickXController.number, joystickXController.channel);
            mainMachine().addTouchedControl(joystickYController.number, joystickYController.channel);
            break;
        }
    }
    // Called even when no new touch hit the picture; doTouch then returns at once, or posts the
    // held finger's position again.
    doTouch();
}

void VorthelVSMainPanel::joystickTouchesMoved(const platform::ui::TouchSet& touches)
{
    // Follows only the finger that took hold. Its position is not tested against the picture, so
    // it goes on steering after sliding off the edge, with joyTouchToMidi clamping the result.
    for (const auto* touch : touches)
        if (touch->id == mTouch)
            mTouchLocation = touch->locationIn(mVectorJoystick.get());
    doTouch();
}

void VorthelVSMainPanel::joystickTouchesEnded(const platform::ui::TouchSet&)
{
    // Any finger lifting lets the joystick go, as a second finger cannot be told from a slip.
    if (mTouch == 0)
        return;
    // Both marks set at the start of the touch are removed here, and mTouch is cleared afterwards
    // so that the destructor does not remove them again. No value is posted, so the joystick stays
    // where the last move left it.
    mainMachine().removeTouchedControl(joystickXController.number, joystickXController.channel);
    mainMachine().removeTouchedControl(joystickYController.number, joystickYController.channel);
    mTouch = 0;
}

// Sends the held finger's position as two controller values. It does not change the picture
// itself; that is done by setJoystick.
void VorthelVSMainPanel::doTouch()
{
    if (mTouch == 0)
        return;
    const auto size = mVectorJoystick->bounds();
    const auto midi = joyTouchToMidi(mTouchLocation, size.getWidth(), size.getHeight());
    // std::round takes halves upwards before the conversion to int, so the centre's 63.5 goes out
    // as 64.
    postController(joystickXController.number, joystickXController.channel,
                   juce::roundToInt(std::round(midi.x)));
    postController(joystickYController.number, joystickYController.channel,
                   juce::roundToInt(std::round(midi.y)));
}

} // namespace orvane
