/*
 * Builds one row of eight numbered pan knobs under a title and connects them to their controllers
 * through the parent panel. The knobs are null until loadView makes them, and viewDidLoad then
 * maps and registers them, so code that touches a knob needs the view loaded first. The popover
 * around the editor is borrowed and may be absent.
 */
#include "synth/panels/VorthelVSPanEditViewController.h"

#include "synth/panels/MainPanelLayout.h"
#include "synth/panels/VorthelVSPanelServices.h"

#include "platform/ui/Label.h"
#include "platform/ui/Popover.h"
#include "ui/controls/IndicatorKnob.h"

namespace orvane
{

namespace
{
constexpr float margin = 14.0f;
constexpr float gap = 8.0f;
constexpr float titleHeight = 18.0f;
} // namespace

VorthelVSPanEditViewController::VorthelVSPanEditViewController(VorthelVSPanelServices& parent,
                                                               MachineAudioProcessor& machine)
    : MachineSubController(parent, machine)
{
}

VorthelVSPanEditViewController::~VorthelVSPanEditViewController() = default;

void VorthelVSPanEditViewController::loadView()
{
    using namespace MainPanelLayout;
    // Eight knobs have seven gaps between them: 28 for the two margins, 8 * knobSize, and 56 for
    // the gaps.
    const float width = 2.0f * margin + voiceCount * knobSize + (voiceCount - 1) * gap;
    const float height = margin + titleHeight + knobSize + captionHeight + margin;
    auto root = std::make_unique<platform::ui::View>(juce::Rectangle<float>(0.0f, 0.0f, width, height));

    auto title = makeCaption("VOICE PAN", { margin, margin - 4.0f, width - 2.0f * margin, titleHeight });
    title->setAlignment(platform::ui::TextAlignment::left);
    // The root takes the title by reference and mCaptions owns it, so attaching has to come before
    // the move empties the pointer.
    root->addSubview(*title);
    mCaptions.push_back(std::move(title));

    for (int k = 0; k < voiceCount; ++k)
    {
        const juce::Rectangle<float> frame(margin + k * (knobSize + gap), margin + titleHeight, knobSize,
                                           knobSize);
        auto& knob = mVoicePanKnobs[size_t(k)];
        knob = std::make_unique<IndicatorKnob>(frame);
        root->addSubview(*knob);
        auto caption = makeCaption(juce::String(k + 1), captionFrameUnder(frame));
        root->addSubview(*caption);
        mCaptions.push_back(std::move(caption));
    }
    setView(std::move(root));
}

void VorthelVSPanEditViewController::viewDidLoad()
{
    mapControls();
    setupControls();
}

void VorthelVSPanEditViewController::mapControls()
{
    // Knob 0 gets controller 64 and knob 7 gets 71.
    for (int k = 0; k < voiceCount; ++k)
        mainController().mapSubPanelControl(*mVoicePanKnobs[size_t(k)], firstPanController + k, 1);
}

void VorthelVSPanEditViewController::setupControls()
{
    for (auto& knob : mVoicePanKnobs)
    {
        // A popover over a full-screen editor would be one layer too many.
        knob->setPrecisionViewEnabled(false);
        mainController().addStandardKnob(*knob);
    }
}

void VorthelVSPanEditViewController::setAllPanKnobsTo(float value)
{
    // Asking for the view makes it load if it has not yet; the knob pointers below are null before
    // that.
    view();
    for (auto& knob : mVoicePanKnobs)
        knob->setValueNoEvent(value);
}

void VorthelVSPanEditViewController::closePopover()
{
    if (mPopover != nullptr)
        mPopover->dismiss(false);
}

IndicatorKnob& VorthelVSPanEditViewController::voicePanKnob(int voice) const
{
    // A voice out of range trips the assertion in a debug build; the clamp then turns 0 into the
    // first knob and 9 into the eighth.
    jassert(voice >= 1 && voice <= voiceCount);
    return *mVoicePanKnobs[size_t(juce::jlimit(1, voiceCount, voice) - 1)];
}

} // namespace orvane
