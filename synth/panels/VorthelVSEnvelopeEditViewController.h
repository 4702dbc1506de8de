#pragma once

#include "synth/panels/MachineSubController.h"
#include "synth/panels/SubPanelScaffold.h"

#include "platform/ui/Control.h"
#include "platform/ui/Touch.h"
#include "ui/controls/MenuOwner.h"

#include <array>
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

class MusicTheoryMenuViewController;
class VorthelVSEnvelopeView;

/** The envelope editor over the keyboard area: the filter envelope (parameters 32-40) or the amplifier
    envelope (42-49) as five draggable nodes over their outline, their levels and times as text, and the
    shown envelope's loop and repeat menus.

    A drag sends the dragged node's time and level, then the times of the nodes after it, as controllers on
    channel 1; nothing moves until the engine echoes them through setEnvelopeEditorParams. Loop and repeat
    travel on channel 2 (38-41) and show when echoed through setMode. Main thread. */
class VorthelVSEnvelopeEditViewController : public MachineSubController, public MenuOwner
{
public:
    enum class Envelope
    {
        filter,
        amplifier
    };

    static constexpr int nodeCount = 5;
    /** The menus' view tags, by which their choices are told apart. */
    static constexpr int loopMenuTag = 1;
    static constexpr int repeatMenuTag = 2;

    /** Envelope times in ms of the 21 steps a controller value runs through. */
    static constexpr std::array<float, 21> envelopeTimeTable{ 11,   22,   53,    98,    153,   231,   334,
                                                              488,  713,  1038,  1524,  1992,  3129,  3700,
                                                              6017, 7900, 11931, 15200, 21340, 27435, 40000 };
    /** The time in ms a value 0-127 stands for, between the table's steps. */
    static int envelopeTimeMs(int value);
    /** The level 0-127 as the labels show it, 0-99. */
    static int levelPercent(int value);

    VorthelVSEnvelopeEditViewController(VorthelVSPanelServices& parent, MachineAudioProcessor& machine);
    ~VorthelVSEnvelopeEditViewController() override;

    // Receivers of the parent's dispatch (p = parameter, v = raw value).
    /** Envelope points 32-40 and 42-49: moves the node, hands both outlines their points, relabels. */
    void setEnvelopeEditorParams(int p, int v);
    /** Loop and repeat of both envelopes, 166-169. */
    void setMode(int p, int v);

    void activateFilterView();
    void activateAmpView();
    Envelope shownEnvelope() const { return shown; }

    /** Closes the menus and asks the panel to close the editor. */
    void closeEnvelopeEditor();
    void loopButtonPressed();
    void repeatButtonPressed();
    void dismissAllPopovers(bool animated);
    void updateLabels();

    /** The parameter a node's time or level travels as; 0 for none (node 0's time, the amplifier's last
        level, or a view that is no node). */
    int timeSignalForNode(const platform::ui::View* node) const;
    int levelSignalForNode(const platform::ui::View* node) const;
    /** The shown envelope's node under a touch, the one on top where they overlap; nullptr for none. */
    platform::ui::ImageView* nodeForTouch(const platform::ui::Touch& touch) const;

    // Valid once the view loaded.
    platform::ui::Button* loopMenuButton() const { return mLoopMenuButton; }
    platform::ui::Button* repeatMenuButton() const { return mRepeatMenuButton; }
    platform::ui::Button* filterEditButton() const { return mFilterEditButton; }
    platform::ui::Button* ampEditButton() const { return mAmpEditButton; }
    platform::ui::Button* closeButton() const { return mCloseButton; }
    VorthelVSEnvelopeView* filterEditView() const { return mFilterEditView; }
    VorthelVSEnvelopeView* ampEditView() const { return mAmpEditView; }
    VorthelVSEnvelopeView* currentEditingView() const { return mCurrentEditingView; }
    platform::ui::ImageView* node(Envelope envelope, int index) const
    {
        return (envelope == Envelope::filter ? mFilterNodes : mAmpNodes)[size_t(index)];
    }
    platform::ui::Label* levelLabel(int index) const { return mLevelLabels[size_t(index)]; }
    platform::ui::Label* rateLabel(int index) const { return mRateLabels[size_t(index)]; }

    // State, for the parent and for tests.
    /** The last value received for a parameter, 0 before any. */
    int signalValue(int parameter) const;
    int filterLoop() const { return mFilterLoop; }
    int filterRepeat() const { return mFilterRepeat; }
    int ampLoop() const { return mAmpLoop; }
    int ampRepeat() const { return mAmpRepeat; }
    const juce::StringArray& loopOptions() const { return mLoopOptions; }
    const juce::StringArray& repeatOptions() const { return mRepeatOptions; }
    /** Made at first use; nullptr before. */
    MusicTheoryMenuViewController* loopMenu() const { return mLoopMenu.get(); }
    MusicTheoryMenuViewController* repeatMenu() const { return mRepeatMenu.get(); }

    // Menu owner: a row chosen sends the shown envelope's loop or repeat; the title follows the echo.
    using MenuOwner::menuPopoverSelection;
    void menuPopoverSelection(MusicTheoryMenuViewController& chosen, int selection) override;
    std::optional<int> menuPopoverSelection(MusicTheoryMenuViewController& asking) override;
    platform::ui::TableViewCell& customizeCell(platform::ui::TableViewCell& cell) override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    using Nodes = std::array<platform::ui::ImageView*, nodeCount>;

    void nodesTouchesBegan(const platform::ui::TouchSet& touches);
    void nodesTouchesMoved(const platform::ui::TouchSet& touches);
    void nodesTouchesEnded(const platform::ui::TouchSet& touches);

    void buildEnvelope(platform::ui::View& parent, VorthelVSEnvelopeView*& view, Nodes& nodes);
    void buildSideColumn(platform::ui::View& root);
    void buildValueTable(platform::ui::View& root);
    void mapControls() {}
    void setupControls();
    void setDefaults();
    void activate(Envelope envelope);
    void showModeTitles();
    MusicTheoryMenuViewController& menu(std::unique_ptr<MusicTheoryMenuViewController>& made,
                                        const char* layout, const juce::StringArray& options, int tag,
                                        platform::ui::Button& own, platform::ui::Button& other);
    void menuButtonPressed(std::unique_ptr<MusicTheoryMenuViewController>& pressed,
                           std::unique_ptr<MusicTheoryMenuViewController>& other);
    /** Which envelope and place a node view is, when it is one. */
    std::optional<std::pair<Envelope, int>> placeOf(const platform::ui::View* view) const;
    /** Posts a parameter's value as the controller that carries it. */
    void postParameterController(int parameter, int value);

    int mFilterLoop = 0, mFilterRepeat = 0, mAmpLoop = 0, mAmpRepeat = 0;
    juce::StringArray mLoopOptions, mRepeatOptions;
    /** The node each finger holds, by touch id. */
    std::map<int, platform::ui::ImageView*> mTouchMap;
    Envelope shown = Envelope::filter;
    VorthelVSEnvelopeView* mCurrentEditingView = nullptr;
    const Nodes* mCurrentEditingNodes = nullptr;
    std::map<int, platform::ui::ImageView*> mNodeSignalDict;
    std::map<int, int> mSignalValueDict;

    platform::ui::Button* mFilterEditButton = nullptr;
    platform::ui::Button* mAmpEditButton = nullptr;
    Nodes mFilterNodes{};
    VorthelVSEnvelopeView* mFilterEditView = nullptr;
    Nodes mAmpNodes{};
    VorthelVSEnvelopeView* mAmpEditView = nullptr;
    std::array<platform::ui::Label*, nodeCount> mLevelLabels{};
    std::array<platform::ui::Label*, nodeCount> mRateLabels{};

    std::unique_ptr<MusicTheoryMenuViewController> mLoopMenu, mRepeatMenu;
    platform::ui::Label* mLoopTextLabel = nullptr;
    platform::ui::Label* mRepeatTextLabel = nullptr;
    platform::ui::Button* mLoopMenuButton = nullptr;
    platform::ui::Button* mRepeatMenuButton = nullptr;
    platform::ui::Button* mCloseButton = nullptr;

    // Every view of the page but the root, which the controller owns; and the buttons' targets.
    SubPanelScaffold mScaffold;
};

} // namespace orvane
