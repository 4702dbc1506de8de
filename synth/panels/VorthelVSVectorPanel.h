#pragma once

#include "protocol/ParameterIds.h"
#include "synth/panels/MachineSubController.h"
#include "synth/panels/SubPanelScaffold.h"

#include "platform/ui/Control.h"
#include "platform/ui/Touch.h"
#include "ui/controls/MenuOwner.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace platform::ui
{
class Button;
class ImageView;
class Label;
class View;
} // namespace platform::ui

namespace orvane
{

class IndicatorKnob;
class MusicTheoryMenuViewController;
class VorthelVSVectorView;

/** The vector page: the joystick, the mix envelope's five nodes on a square turned by 45 degrees (dragged by
    any number of fingers), its four times, the node, loop and repeat menus, and the four oscillators' tuning
    and waves. Every edit leaves as a controller message; what the page shows (nodes, joystick picture,
    titles, waves, time labels) follows only the parent's dispatch of the engine's echoes (the set...
    receivers, p = parameter, v = value 0-127). Main thread. */
class VorthelVSVectorPanel : public MachineSubController, public MenuOwner
{
public:
    /** The menus' view tags, by which the owner callbacks tell them apart. */
    static constexpr int nodeMenuTag = 1;
    static constexpr int loopMenuTag = 2;
    static constexpr int repeatMenuTag = 3;
    static constexpr int nodeCount = 5;

    VorthelVSVectorPanel(VorthelVSPanelServices& parent, MachineAudioProcessor& machine);
    ~VorthelVSVectorPanel() override;

    // Receivers of the parent's dispatch.
    void setOsc(int p, int v);
    void setJoystick(int p, int v);
    void setMixerNodeParams(int p, int v);
    void setMixerEnvTime(int p, int v);
    void setLoop(int p, int v);

    /** Closes the wave pickers' popovers and the page's three menus. */
    void dismissAllPopovers(bool animated);

    // Local choices: the node on top, and the titles of the loop and repeat buttons. None sends anything.
    void selectNode(int row);
    void selectLoop(int row);
    void selectRepeat(int row);

    // Actions of the page's buttons.
    void waveSelectButtonSelected(platform::ui::Button& button);
    void prevWaveSelectButtonSelected(platform::ui::Button& button);
    void nextWaveSelectButtonSelected(platform::ui::Button& button);
    void nodeMenuButtonSelected();
    void loopMenuButtonSelected();
    void repeatMenuButtonSelected();

    // Menu owner.
    using MenuOwner::menuPopoverSelection;
    void menuPopoverSelection(MusicTheoryMenuViewController& menu, int selection) override;
    std::optional<int> menuPopoverSelection(MusicTheoryMenuViewController& menu) override;
    platform::ui::TableViewCell& customizeCell(platform::ui::TableViewCell& cell) override;

    // The maths of the page, shared with the tests. -------------------------------------------------------
    /** A point in the joystick (size w x h), held within it, turned by +45 degrees about its centre and
        scaled to 0-127: the pad values, not rounded. */
    static juce::Point<float> joyTouchToMidi(juce::Point<float> point, float w, float h);
    /** Pad values turned back by -45 degrees about the middle, held within 0-127. */
    static juce::Point<float> translateMidiBack(int x, int y);
    /** The joystick picture of pad values: "vrtx-js-%02d%02d" of column and row of the 25 x 25 grid. */
    static juce::String joystickPictureName(int x, int y);
    /** The text of a time label for a time value: 0-127 shown as "00" to "99". */
    static juce::String timeLabelText(int value);

    // Read by the parent (pass-through lists) and the tests; valid once the view loaded. ------------------
    platform::ui::Button* nodeMenuButton() const { return mNodeMenuButton.get(); }
    platform::ui::Button* loopMenuButton() const { return mLoopMenuButton.get(); }
    platform::ui::Button* repeatMenuButton() const { return mRepeatMenuButton.get(); }
    platform::ui::Button* oscAWaveSelectButton() const { return mOscAWaveSelectButton; }
    platform::ui::Button* oscBWaveSelectButton() const { return mOscBWaveSelectButton; }
    platform::ui::Button* oscCWaveSelectButton() const { return mOscCWaveSelectButton; }
    platform::ui::Button* oscDWaveSelectButton() const { return mOscDWaveSelectButton; }
    /** Wave button 0 (A) to 3 (D). */
    platform::ui::Button* oscWaveSelectButton(int oscillator) const;
    /** The wave picture of oscillator 0 (A) to 3 (D). */
    platform::ui::ImageView* oscImageView(int oscillator) const;

    platform::ui::ImageView* vectorJoystick() const { return mVectorJoystick.get(); }
    VorthelVSVectorView* mixerEnvelopeView() const { return mMixerEnvelopeView.get(); }
    platform::ui::ImageView* node(int k) const { return mNodes[size_t(k)]; }
    platform::ui::Label* envTimeLabel(int k) const { return mEnvTimeLabels[size_t(k)]; }
    IndicatorKnob* envTimeKnob(int k) const { return mEnvTimeKnobs[size_t(k)]; }
    MusicTheoryMenuViewController* nodeMenu() const { return mNodeMenu.get(); }
    MusicTheoryMenuViewController* loopMenu() const { return mLoopMenu.get(); }
    MusicTheoryMenuViewController* repeatMenu() const { return mRepeatMenu.get(); }

    int selectedNode() const { return mNode; }
    int loop() const { return mLoop; }
    int repeat() const { return mRepeat; }
    int joystickX() const { return mJoystickX; }
    int joystickY() const { return mJoystickY; }
    const juce::String& joystickPicture() const { return mJoystickPicture; }
    const juce::StringArray& nodeOptions() const { return mNodeOptions; }
    const juce::StringArray& loopOptions() const { return mLoopOptions; }
    const juce::StringArray& repeatOptions() const { return mRepeatOptions; }

    /** The controllers a node's horizontal and vertical drags send (parameters 170 + 2k and 171 + 2k);
        0 for a view that is no node. */
    int XSignalForNode(const platform::ui::View* node) const;
    int YSignalForNode(const platform::ui::View* node) const;
    /** The nodes fingers hold now, node 0 first. */
    std::vector<platform::ui::ImageView*> heldNodes() const;
    /** Whether a finger holds the joystick. */
    bool isJoystickHeld() const { return mTouch != 0; }

    /** The side of the turned square in the envelope view's own coordinates, for horizontal and vertical
        positions (the square's frame is its bounding box, 1/sqrt 2 of it is the side). */
    float squareWidth() const;
    float squareHeight() const;

    /** Every control the page maps on its parent, with its controller and channel, in mapping order. */
    using Mapping = SubPanelMapping;
    std::vector<Mapping> mappings() const;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void touchesBegan(const platform::ui::TouchSet& touches);
    void touchesMoved(const platform::ui::TouchSet& touches);
    void touchesEnded(const platform::ui::TouchSet& touches);

    void loadViewIfNeeded();
    platform::ui::ImageView* nodeForTouch(const platform::ui::Touch& touch) const;
    void doTouch();
    void releaseJoystick();

    void buildOscillators(platform::ui::View& root);
    void buildVector(platform::ui::View& root);
    void buildEnvelope(platform::ui::View& root);
    void setupControls();
    void setDefaults();
    platform::ui::Button* waveButtonFor(int parameter) const;
    platform::ui::ImageView* waveImageFor(int parameter) const;
    std::vector<platform::ui::View*> passthroughViews() const;
    MusicTheoryMenuViewController& menuFor(std::unique_ptr<MusicTheoryMenuViewController>& menu,
                                           const char* layout, int tag, const juce::StringArray& items);
    void toggleMenu(MusicTheoryMenuViewController& menu, platform::ui::Button& button);

    int mNode = 0;
    int mLoop = 0;
    int mRepeat = 0;
    std::array<platform::ui::ImageView*, nodeCount> mNodes{};
    std::map<int, platform::ui::ImageView*> mEnvSignalDict;
    juce::StringArray mNodeOptions, mLoopOptions, mRepeatOptions;
    /** The node each finger holds, by touch id. */
    std::map<int, platform::ui::ImageView*> mTouchMap;

    std::unique_ptr<IndicatorKnob> mOscACoarseKnob, mOscAFineKnob;
    std::unique_ptr<IndicatorKnob> mOscBCoarseKnob, mOscBFineKnob;
    std::unique_ptr<IndicatorKnob> mOscCCoarseKnob, mOscCFineKnob;
    std::unique_ptr<IndicatorKnob> mOscDCoarseKnob, mOscDFineKnob;
    platform::ui::Button* mOscAWaveSelectButton = nullptr;
    platform::ui::Button* mOscBWaveSelectButton = nullptr;
    platform::ui::Button* mOscCWaveSelectButton = nullptr;
    platform::ui::Button* mOscDWaveSelectButton = nullptr;
    std::array<platform::ui::ImageView*, 4> mOscImageViews{};

    std::unique_ptr<platform::ui::ImageView> mVectorJoystick;
    /** The finger holding the joystick (its id; 0 when none) and where it was last seen in the joystick. */
    int mTouch = 0;
    juce::Point<float> mTouchLocation;
    int mJoystickX = 0;
    int mJoystickY = 0;
    juce::String mJoystickPicture;

    std::unique_ptr<VorthelVSVectorView> mMixerEnvelopeView;
    std::array<std::unique_ptr<platform::ui::ImageView>, nodeCount> mMixerNodes;

    std::unique_ptr<platform::ui::Label> mNodeTextLabel, mRepeatTextLabel, mLoopTextLabel;
    std::unique_ptr<platform::ui::Button> mNodeMenuButton, mRepeatMenuButton, mLoopMenuButton;
    std::unique_ptr<MusicTheoryMenuViewController> mNodeMenu, mRepeatMenu, mLoopMenu;

    std::array<platform::ui::Label*, 4> mEnvTimeLabels{};
    std::array<IndicatorKnob*, 4> mEnvTimeKnobs{};
    std::unique_ptr<IndicatorKnob> mEnvTime1Knob, mEnvTime2Knob, mEnvTime3Knob, mEnvTime4Knob;

    // Views that only show (sections, captions, buttons without a field) and the buttons' targets.
    SubPanelScaffold mScaffold;
};

} // namespace orvane
