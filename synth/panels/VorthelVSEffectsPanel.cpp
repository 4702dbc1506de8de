/*
 * Builds the effects page and links it to the engine in both directions. Loading the view creates
 * the sections, switches and knobs, and only then are the controls mapped on the main controller
 * and the knobs set up, because those steps dereference the control pointers. The chorus type
 * buttons stay outside the mapping and post their own controller value. Engine values come back
 * through setEffects, which lights the switches and the matching type button, so a type button's
 * lit state follows the engine and not the press.
 */
#include "synth/panels/VorthelVSEffectsPanel.h"

#include "synth/panels/MainPanelLayout.h"
#include "synth/panels/VorthelVSPanelServices.h"

#include "platform/ui/Button.h"
#include "platform/ui/Style.h"
#include "ui/controls/IndicatorKnob.h"

namespace orvane
{

using platform::ui::Button;
using platform::ui::Control;
using platform::ui::View;
using Rect = juce::Rectangle<float>;

namespace
{
constexpr float effectsPageWidth = 1024.0f;
constexpr float effectsPageHeight = 440.0f;

using P = vrtx::ParameterId;
// Plain int constants, so that setEffects can use them as case labels for its int parameter.
constexpr int chorusOnParameter = P::kChorusOn;
constexpr int chorusTypeParameter = P::kChorusType;
constexpr int delaySyncParameter = P::kDelaySync;
constexpr int delayOnParameter = P::kDelayOn;
constexpr int unisonParameter = P::kUnison;

// The type buttons are missing from mappings(), so the controller and channel they post are worked
// out here from the parameter id.
constexpr int chorusTypeController = vrtx::ParameterController::numberOf(P::kChorusType);
constexpr int chorusTypeChannel = vrtx::ParameterController::channelOf(P::kChorusType);
/** A switch is on from the middle of the controller range up. */
constexpr int effectSwitchOnFrom = 64;
/** Received chorus types split the range in three; sent ones are its ends and middle. */
constexpr int chorusType2From = 43;
// The ranges are thus below 43, 43 to 84, and 85 up. The sent values 0, 63 and 127 fall into one
// range each, so a type that is echoed unchanged lights the button that sent it.
constexpr int chorusType3From = 85;
constexpr double chorusTypeSpacing = 63.5;
/** The output gain the overdrive starts with before the page has its knob. */
constexpr float fullOutputGain = 1.0f;

/** The controller a chorus type button sends: trunc((tag - 1) x 63.5), so 0, 63 and 127. */
int chorusTypeValue(int tag)
{
    // Expects tags 1 to 3. Tag 0 would give -63 and tag 4 would give 190, both outside the
    // controller range.
    return int((tag - 1) * chorusTypeSpacing);
}

// Ownership goes to decor, while the parent is handed only a reference. The returned reference
// stays valid when decor grows, since the vector moves the pointers and not the views.
template <typename ViewType>
ViewType& addEffectsView(View& parent, std::vector<std::unique_ptr<View>>& decor,
                         std::unique_ptr<ViewType> view)
{
    // Taken before the move below, which leaves view null.
    auto& added = *view;
    parent.addSubview(added);
    decor.push_back(std::move(view));
    return added;
}
} // namespace

VorthelVSEffectsPanel::VorthelVSEffectsPanel(VorthelVSPanelServices& parent, MachineAudioProcessor& machine)
    : TitledSubPanel(parent, machine, "Effects", { effectsPageWidth, effectsPageHeight })
{
}

// Defined here, where the button and knob headers are included: the panel's header only
// forward-declares IndicatorKnob, and unique_ptr needs the complete type to delete it.
VorthelVSEffectsPanel::~VorthelVSEffectsPanel() = default;

//==================================================================================================
// Building

void VorthelVSEffectsPanel::loadView()
{
    auto root = std::make_unique<View>(Rect(0.0f, 0.0f, effectsPageWidth, effectsPageHeight));
    root->setBackgroundColour(platform::ui::Style::background);
    buildChorus(*root);
    buildUnisonAndOverdrive(*root);
    buildDelay(*root);
    setView(std::move(root));
}

// The caption is kept in mDecor, but the caller must store the returned knob, because the parent
// view gets just a reference to it.
std::unique_ptr<IndicatorKnob> VorthelVSEffectsPanel::makeKnob(View& parent, Rect frame,
                                                               const juce::String& caption)
{
    auto knob = std::make_unique<IndicatorKnob>(frame);
    parent.addSubview(*knob);
    addEffectsView(parent, mDecor,
                   MainPanelLayout::makeCaption(caption, MainPanelLayout::captionFrameUnder(frame)));
    return knob;
}

std::unique_ptr<Button> VorthelVSEffectsPanel::addSwitch(View& parent, const juce::String& title, Rect frame)
{
    auto button = MainPanelLayout::makeSwitch(title, frame);
    parent.addSubview(*button);
    return button;
}

void VorthelVSEffectsPanel::buildChorus(View& root)
{
    auto& chorus = addEffectsView(root, mDecor,
                                  std::make_unique<MainPanelLayout::Section>("Chorus", Rect(8, 8, 600, 200)));
    mChorusOnButton = addSwitch(chorus, "On", { 20, 76, 64, 40 });
    addEffectsView(chorus, mDecor,
                   MainPanelLayout::makeCaption("Type", { 100, 62, 180, MainPanelLayout::captionHeight }));
    // The tag serves as title, position and type number: tags 1, 2 and 3 put the buttons at x 100,
    // 162 and 224. It is incremented last, in setTag, after the title and frame have used it.
    int tag = 1;
    for (auto* type : { &mChorusType1Button, &mChorusType2Button, &mChorusType3Button })
    {
        *type = addSwitch(chorus, juce::String(tag), { 100.0f + (tag - 1) * 62.0f, 76, 56, 40 });
        (*type)->setTag(tag++);
        // mTargets is declared after the buttons, so the attachments are destroyed before the
        // buttons they belong to. The cast holds because this handler is added to Button objects
        // only.
        mTargets.push_back((*type)->addTarget([this](Control& control, Control::Event)
                                              { selectChorusType(static_cast<Button&>(control)); },
                                              Control::touchUpInside));
    }
    mChorusRateKnob =
        makeKnob(chorus, { 312, 64, MainPanelLayout::knobSize, MainPanelLayout::knobSize }, "Rate");
    mChorusDepthKnob =
        makeKnob(chorus, { 408, 64, MainPanelLayout::knobSize, MainPanelLayout::knobSize }, "Depth");
    mChorusMixKnob =
        makeKnob(chorus, { 504, 64, MainPanelLayout::knobSize, MainPanelLayout::knobSize }, "Mix");
}

void VorthelVSEffectsPanel::buildUnisonAndOverdrive(View& root)
{
    auto& unison = addEffectsView(
        root, mDecor, std::make_unique<MainPanelLayout::Section>("Unison", Rect(616, 8, 120, 200)));
    mUnisonButton = addSwitch(unison, "On", { 28, 76, 64, 40 });

    auto& drive = addEffectsView(
        root, mDecor, std::make_unique<MainPanelLayout::Section>("Overdrive", Rect(744, 8, 272, 200)));
    mPreGainKnob = makeKnob(drive, { 48, 64, MainPanelLayout::knobSize, MainPanelLayout::knobSize }, "Drive");
    mPostGainKnob =
        makeKnob(drive, { 160, 64, MainPanelLayout::knobSize, MainPanelLayout::knobSize }, "Output");
}

void VorthelVSEffectsPanel::buildDelay(View& root)
{
    auto& delay = addEffectsView(
        root, mDecor, std::make_unique<MainPanelLayout::Section>("Delay", Rect(8, 216, 1008, 216)));
    mDelayOnButton = addSwitch(delay, "On", { 20, 60, 64, 40 });
    mDelaySyncButton = addSwitch(delay, "Sync", { 20, 124, 64, 40 });

    // Holds the addresses of the member pointers, so the loop can fill each member with its new
    // knob. Row order sets the order on screen, from x 150 in steps of 170 to 830.
    const struct
    {
        std::unique_ptr<IndicatorKnob>* knob;
        const char* caption;
    } knobs[] = { { &mDelayTimeLKnob, "Time L" },
                  { &mDelayTimeRKnob, "Time R" },
                  { &mDelayFeedbackLKnob, "Feedback L" },
                  { &mDelayFeedbackRKnob, "Feedback R" },
                  { &mDelayMixKnob, "Mix" } };
    float x = 150.0f;
    for (const auto& k : knobs)
    {
        *k.knob = makeKnob(delay, { x, 76, MainPanelLayout::knobSize, MainPanelLayout::knobSize }, k.caption);
        x += 170.0f;
    }
}

void VorthelVSEffectsPanel::viewDidLoad()
{
    mapControls();
    setupControls();
    setDefaults();
}

// The pointers are borrowed from the panel and are null until loadView has created the controls.
std::vector<VorthelVSEffectsPanel::Mapping> VorthelVSEffectsPanel::mappings() const
{
    return {
        { mChorusOnButton.get(), P::kChorusOn },
        { mUnisonButton.get(), P::kUnison },
        { mChorusRateKnob.get(), P::kChorusRate },
        { mChorusDepthKnob.get(), P::kChorusDepth },
        { mChorusMixKnob.get(), P::kChorusMix },
        { mPreGainKnob.get(), P::kDrive },
        { mPostGainKnob.get(), P::kDriveOutput },
        { mDelayOnButton.get(), P::kDelayOn },
        { mDelaySyncButton.get(), P::kDelaySync },
        { mDelayFeedbackLKnob.get(), P::kDelayFeedbackLeft },
        { mDelayFeedbackRKnob.get(), P::kDelayFeedbackRight },
        { mDelayTimeLKnob.get(), P::kDelayTimeLeft },
        { mDelayTimeRKnob.get(), P::kDelayTimeRight },
        { mDelayMixKnob.get(), P::kDelayMix },
    };
}

void VorthelVSEffectsPanel::mapControls()
{
    // The overdrive's gains never come back as echoes; they start at rest.
    mPreGainKnob->setValueNoEvent(0.0f);
    mPostGainKnob->setValueNoEvent(0.0f);
    SubPanelScaffold::mapOnParent(mainController(), mappings());
}

void VorthelVSEffectsPanel::setupControls()
{
    for (auto* knob :
         { mChorusRateKnob.get(), mChorusDepthKnob.get(), mChorusMixKnob.get(), mPreGainKnob.get(),
           mPostGainKnob.get(), mDelayFeedbackLKnob.get(), mDelayFeedbackRKnob.get(), mDelayTimeLKnob.get(),
           mDelayTimeRKnob.get(), mDelayMixKnob.get() })
        mainController().addStandardKnob(*knob);
}

void VorthelVSEffectsPanel::setDefaults()
{
}

//==================================================================================================
// Engine echoes and the type buttons

void VorthelVSEffectsPanel::setEffects(int p, int v)
{
    // Comes before the view check so that values arriving while the page has no buttons are passed
    // to keep as well.
    keep("setEffects", p, v);
    if (!isViewLoaded())
        return;
    Button* onOff = nullptr;
    switch (p)
    {
    case chorusOnParameter:
        onOff = mChorusOnButton.get();
        break;
    case delaySyncParameter:
        onOff = mDelaySyncButton.get();
        break;
    case delayOnParameter:
        onOff = mDelayOnButton.get();
        break;
    case unisonParameter:
        onOff = mUnisonButton.get();
        break;
    case chorusTypeParameter:
    {
        // For example, 42 gives type 1, 43 and 84 give type 2, and 85 gives type 3. The loop also
        // clears the other two buttons, so exactly one stays lit.
        const int type = v < chorusType2From ? 1 : v < chorusType3From ? 2 : 3;
        for (int t = 1; t <= 3; ++t)
            chorusTypeButton(t)->setSelected(t == type);
        return;
    }
    default:
        return;
    }
    onOff->setSelected(v >= effectSwitchOnFrom);
}

void VorthelVSEffectsPanel::selectChorusType(Button& button)
{
    // The buttons light when the engine's type comes back, not on the press.
    if (button.isSelected())
        return;
    // Pressing type 2 posts 63; when 63 comes back, setEffects lights button 2. Until then the
    // button is unselected, so another press posts again.
    postController(chorusTypeController, chorusTypeChannel, chorusTypeValue(button.tag()));
}

// Also returns null for types 1 to 3 before the view is loaded. setEffects can skip the null test
// because it has already checked for the view.
Button* VorthelVSEffectsPanel::chorusTypeButton(int type) const
{
    switch (type)
    {
    case 1:
        return mChorusType1Button.get();
    case 2:
        return mChorusType2Button.get();
    case 3:
        return mChorusType3Button.get();
    default:
        return nullptr;
    }
}

// Compares addresses, so the control's tag plays no part, and the answer is false while the
// buttons do not exist.
bool VorthelVSEffectsPanel::belongsToEffectsPanel(const Control& control) const
{
    for (int type = 1; type <= 3; ++type)
        if (const auto* button = chorusTypeButton(type); button != nullptr && &control == button)
            return true;
    return false;
}

// Uses the loop's type in place of the tag; the two agree because buildChorus numbers the buttons
// 1 to 3. Type 1 also yields 0, so a caller needs belongsToEffectsPanel to tell it from a foreign
// control.
int VorthelVSEffectsPanel::getValueOfControl(const Control& control) const
{
    for (int type = 1; type <= 3; ++type)
        if (const auto* button = chorusTypeButton(type); button != nullptr && &control == button)
            return chorusTypeValue(type);
    return 0;
}

float VorthelVSEffectsPanel::getOverdrivePostValue() const
{
    return mPostGainKnob != nullptr ? mPostGainKnob->value() : fullOutputGain;
}

} // namespace orvane
