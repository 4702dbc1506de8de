// The synthesizer panel's screen: its views, pages, keyboard controls, menus and popovers.

#include "synth/panels/VorthelVSController.h"

#include "host/AboutWithPushViewController.h"
#include "host/HostRoot.h"
#include "host/LinkOpener.h"
#include "host/MidiLearnMarker.h"
#include "host/OVMachineView.h"
#include "host/StartMidiLearnDelegate.h"
#include "host/StartMidiLearnViewController.h"
#include "host/UseInOrvaneViewController.h"
#include "platform/BundleInfo.h"
#include "sequencer/QuantizeMenuController.h"
#include "sequencer/pianoroll/SequencerViewController.h"
#include "synth/panels/MainPanelLayout.h"
#include "synth/panels/VorthelVSEffectsPanel.h"
#include "synth/panels/VorthelVSEnvelopeEditViewController.h"
#include "synth/panels/VorthelVSMainPanel.h"
#include "synth/panels/VorthelVSMatrixPanel.h"
#include "synth/panels/VorthelVSPopoverBackgroundView.h"
#include "synth/panels/VorthelVSPresetBrowser.h"
#include "synth/panels/VorthelVSPresetBrowserBackgroundView.h"
#include "synth/panels/VorthelVSVectorPanel.h"
#include "synth/panels/VorthelVSWaveSelectionPopover.h"

#include "engine/MachineAudioProcessor.h"
#include "engine/MidiMessage.h"
#include "platform/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Style.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "ui/controls/CenteringRubControl.h"
#include "ui/controls/IndicatorKnob.h"
#include "ui/controls/MusicTheoryMenuViewController.h"
#include "ui/controls/PianoKey.h"
#include "ui/controls/PianoKeyboard.h"
#include "ui/controls/RubControl.h"

#include <cmath>
#include <optional>

namespace orvane
{

using platform::ui::ArrowDirection;
using platform::ui::Button;
using platform::ui::Control;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::Popover;
using platform::ui::View;
using Rect = juce::Rectangle<float>;

namespace
{

// The panel fills the window: a top bar, the page area and the front view with the keyboard.
constexpr float screenWidth = 1024.0f;
constexpr float screenHeight = 768.0f;
constexpr float topBarHeight = 64.0f;
// The two areas meet without a gap: the bar's 64 and the pages' 440 end at 504, where frontArea
// starts, and its 264 reach the screen's 768. Changing one height means changing its neighbour
// too, since nothing here computes one from the other.
const Rect pageArea{ 0.0f, topBarHeight, screenWidth, 440.0f };
const Rect frontArea{ 0.0f, 504.0f, screenWidth, 264.0f };

// The keyboard: 73 keys from the C two octaves below the usual lowest one, scrolled to octave 2.
constexpr int whiteKeyWidth = 55;
constexpr int firstNote = 24;
// The three constants describe one key range and must change together. From note 24, 73 keys are
// six octaves of 12 plus a closing C, so the top note is 96; the white keys are six times 7 plus
// 1, which is 43. sequencerRowTitles makes one title for each of these 73 notes.
constexpr int keyCount = 73;
constexpr int whiteKeyCount = 43;
constexpr int blackKeyOffset = -10;
constexpr int keyboardBackgrounds = 4;
constexpr int startOctave = 2;
constexpr int octaveWhiteKeys = 7;
constexpr float keyboardHeight = 130.0f;
// Sixteen whole white keys: the window's edge never cuts the last one.
constexpr int keyboardVisibleWhiteKeys = 16;
constexpr float keyboardLeft = 120.0f;
// A white key takes 55 points and a gap of 1, so sixteen take 16 * 56 = 896. The last gap is
// dropped, giving a width of 895 that ends exactly on the sixteenth key's edge, at x = 1015.
const Rect keyboardArea{ keyboardLeft, 130.0f, float(keyboardVisibleWhiteKeys*(whiteKeyWidth + 1)) - 1.0f,
                         keyboardHeight };
// Stops the build when a wider key or a larger left margin would push the visible keys off the
// window. With the present numbers the sum is 120 + 896 = 1016, which leaves 8 points.
static_assert(keyboardLeft + keyboardVisibleWhiteKeys * (whiteKeyWidth + 1) <= screenWidth);

// The wheels' pictures are 30 x 157; the strip that takes the finger is a little wider.
constexpr float wheelPictureWidth = 30.0f;
constexpr float wheelPictureHeight = 157.0f;
constexpr float wheelTouchWidth = 40.0f;

constexpr double hiddenControlsFade = 0.7;
/** Shown by the about page; the application has no build counter of its own. */
constexpr const char* buildNumber = "1.0";
/** The program's name in the about and host-ready screens, and the about screen's page. */
constexpr const char* appNameInScreens = "iVorthel";
constexpr const char* userGuidePage = "userguide-ivorthel";

// Menu tags and layouts.
constexpr int scaleMenuTag = 1, keyMenuTag = 2, polyphonyMenuTag = 3;
// Number and channel are taken from the engine's own parameter id, so the message posted by
// menuPopoverSelection addresses the play mode even if the parameter's numbering changes.
constexpr int playModeController = vrtx::ParameterController::numberOf(vrtx::ParameterId::kPlayMode),
              playModeChannel = vrtx::ParameterController::channelOf(vrtx::ParameterId::kPlayMode);

// The position in this list is the scale number itself: didSelectScaleOption hands the row to the
// keyboard's changeScale and the scale menu lists the names in the same order. Inserting or
// reordering a name therefore changes which scale a row selects, not just its label.
const char* const scaleNames[] = {
    "Chromatic",      "Ionian (Major)",   "Dorian",           "Phrygian",    "Lydian",
    "Mixolydian",     "Aeolian (Minor)",  "Locrian",          "Major Blues", "Minor Blues",
    "Diminished",     "Major Pentatonic", "Minor Pentatonic", "Spanish",     "Arabian",
    "Egyptian",       "Ryukyu",           "Wholetone",        "Acoustic",    "Altered",
    "Augmented",      "Double Harmonic",  "Enigmatic",        "Flamenco",    "Gypsy",
    "Half Diminished"
};
// Indexed by semitone above C, because the index is added to firstNote to form the root note.
// There must be twelve names, as didSelectKeyOption wraps its row at 12.
const char* const keyNames[] = { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B" };
// The row is sent to the engine unchanged as the play mode's controller value, so the order is
// part of the message: "Low" goes out as 2.
const char* const polyphonyNames[] = { "Reset", "Circular", "Low", "High", "Last" };

/** The seven-segment face of the number displays. */
const juce::String displayFontName{ "DIGITALDREAMFATSKEWNARROW" };
/** The preset display shows names: a segment face that has letters and punctuation. */
const juce::String nameDisplayFontName{ "DSEG14Classic-BoldItalic" };
const juce::String captionFontName{ "HelveticaNeue-Bold" };
const juce::Colour displayColour{ 0xff7fd8f2 };
const juce::Colour displayBackground{ 0xff0a0c0f };
const juce::Colour barColour{ 0xff101114 };

// A factory and not a shared object: the popovers that are given this function ask it for a
// background, and the caller owns what it returns.
std::unique_ptr<platform::ui::PopoverBackgroundView> panelPopoverBackground()
{
    return std::make_unique<VorthelVSPopoverBackgroundView>();
}

juce::StringArray namesOf(const char* const* names, size_t count)
{
    juce::StringArray list;
    for (size_t i = 0; i < count; ++i)
        list.add(names[i]);
    return list;
}

} // namespace

// Named, not anonymous: the screen's record, which has the class's linkage, holds these pages.
namespace screenpages
{

/** A screen of a later issue shown where the panel opens it: a titled, empty page; one shown over the
    window has a button that takes it away. */
class LaterPage final : public platform::ui::ViewController
{
public:
    // Decides two things in loadView: the page's background, which is transparent in a popover so
    // that the popover's own shows through, and whether there is a DONE button, which a popover
    // does not get.
    enum class Shown
    {
        inPopover,
        overWindow
    };

    // The size given here becomes the frame of the page in loadView, so it has to be known before
    // the view is first asked for.
    LaterPage(const juce::String& pageTitle, platform::ui::ContentSize size, Shown shownAs = Shown::inPopover)
        : shown(shownAs)
    {
        setTitle(pageTitle);
        setPreferredContentSize(size);
    }

    /** Words shown in place of the title (the title again when empty). */
    void setText(const juce::String& newText)
    {
        text = newText;
        // The label is a member and exists before the view does, so this may be called at any
        // time. Words set early are also kept in text, from which loadView fills the label again.
        caption.setText(text.isEmpty() ? title() : text);
    }
    platform::ui::Label& captionLabel() { return caption; }
    /** A button under the words (none when the action is empty); set before the view is made. */
    void setAction(const juce::String& title, const juce::String& name, std::function<void()> action)
    {
        // Just stores the three values. loadView reads them once to decide whether the button gets
        // a place, so an action set after the view is loaded would not appear.
        actionTitle = title;
        actionName = name;
        onAction = std::move(action);
    }
    platform::ui::Button& actionButton() { return act; }

protected:
    // Lays the page out from its preferred size. A 320 by 200 page leaves 288 by 168 inside the
    // margins of 16; an action takes the bottom 36 for its button and 8 for a gap, so the words
    // keep 124 of the height. Without an action the words get the whole area.
    void loadView() override
    {
        using namespace platform::ui;
        const auto size = preferredContentSize();
        auto page = std::make_unique<View>(Rect(0, 0, size.width, size.height));
        page->setBackgroundColour(shown == Shown::overWindow ? Style::panel
                                                             : juce::Colours::transparentBlack);
        auto wordsArea = page->bounds().reduced(16.0f);
        if (onAction)
        {
            act.setFrame(wordsArea.removeFromBottom(36.0f));
            act.setTitle(actionTitle);
            act.setComponentID(actionName);
            act.setFont(Fonts::named(captionFontName, Style::bodySize));
            actionPress =
                act.addTarget([this](Control&, Control::Event) { onAction(); }, Control::touchUpInside);
            page->addSubview(act);
            wordsArea.removeFromBottom(8.0f);
        }
        caption.setFrame(wordsArea);
        caption.setText(text.isEmpty() ? title() : text);
        caption.setFont(Fonts::named(captionFontName, Style::labelSize));
        caption.setTextColour(Style::dimText);
        caption.setAlignment(TextAlignment::centre);
        caption.setNumberOfLines(0);
        page->addSubview(caption);
        if (shown == Shown::overWindow)
        {
            // Sits in the lower right corner with the page's usual margin: 96 less the width of 80
            // leaves 16 at the side, and 52 less the height of 36 leaves 16 below.
            done.setFrame({ size.width - 96.0f, size.height - 52.0f, 80.0f, 36.0f });
            done.setTitle("DONE");
            done.setFont(Fonts::named(captionFontName, Style::bodySize));
            doneAction =
                done.addTarget([this](Control&, Control::Event) { dismiss(true); }, Control::touchUpInside);
            page->addSubview(done);
        }
        setView(std::move(page));
    }

private:
    Shown shown;
    juce::String text;
    // The label and both buttons are members that the page shows by reference, so they belong to
    // this controller and can be reached through captionLabel and actionButton before the view is
    // loaded.
    Label caption;
    Button done{ Button::Type::roundedRect };
    // Declared after its button so that it is destroyed before it; the same holds for actionPress
    // and act below. Keep this order when adding controls.
    Control::TargetAttachment doneAction;
    juce::String actionTitle, actionName;
    std::function<void()> onAction;
    Button act{ Button::Type::roundedRect };
    Control::TargetAttachment actionPress;
};

} // namespace screenpages

using screenpages::LaterPage;

/** The screen's views (owned here, parents before children), the menus, the popovers and the actions. */
struct VorthelVSController::Screen
{
    ~Screen()
    {
        // Popovers and menus first, then the views from the innermost out.
        popovers.clear();
        scaleMenu.reset();
        keyMenu.reset();
        polyphonyMenu.reset();
        // The attachments are released while the controls they were made on still exist, so this
        // has to come before the loop that destroys the views.
        actions.clear();
        while (!views.empty())
            views.pop_back();
    }

    // Creates a view, puts it into its parent and keeps it in views, which is what owns it; the
    // parent holds it by reference. The returned reference, and the panel's raw pointers made from
    // such references, stay valid when the vector grows, because the vector moves the owning
    // pointers and not the views themselves. They end with the Screen.
    template <typename ViewType, typename... Args> ViewType& make(View& parent, Args&&... args)
    {
        auto made = std::make_unique<ViewType>(std::forward<Args>(args)...);
        auto& result = *made;
        parent.addSubview(result);
        views.push_back(std::move(made));
        return result;
    }

    // Adapts an action without arguments to the control's callback and keeps the attachment in
    // actions until the Screen goes. Two calls for one control add two actions, they do not
    // replace each other.
    void onPress(Control& control, std::function<void()> action)
    {
        actions.push_back(control.addTarget([run = std::move(action)](Control&, Control::Event) { run(); },
                                            Control::touchUpInside));
    }

    // In order of creation. A view needs an existing parent to be made, so a child stands after
    // its parent here, and taking views off the back removes children first. The destructor does
    // that by hand because the standard does not fix the order in which a vector destroys its
    // elements.
    std::vector<std::unique_ptr<View>> views;
    std::vector<Control::TargetAttachment> actions;

    std::unique_ptr<MusicTheoryMenuViewController> scaleMenu, keyMenu, polyphonyMenu;
    std::unique_ptr<LaterPage> interApp;
    std::unique_ptr<UseInOrvaneViewController> useInOrvane;
    std::unique_ptr<AboutWithPushViewController> about;
    /** The start screen of MIDI learn, a placeholder page when the panel has no hub. */
    std::unique_ptr<platform::ui::ViewController> startMidiLearn;
    /** Hands the start screen's channel to the panel. */
    struct ChannelChoice final : StartMidiLearnDelegate
    {
        explicit ChannelChoice(VorthelVSController& owner) : panel(owner) {}
        void midiChannelChangedTo(int channel) override { panel.midiChannelChangedTo(channel); }
        VorthelVSController& panel;
    };
    std::unique_ptr<ChannelChoice> channelChoice;
    // Owns the popovers of the preset browser and of the pages made on first use, keyed by the
    // controller each shows. The menus own theirs, and the wave pickers' are in
    // mWaveSelectionPopovers. The raw pointers below are shortcuts into this map, null until their
    // popover is made.
    std::map<const platform::ui::ViewController*, std::unique_ptr<Popover>> popovers;
    Popover* presetBrowserPopover = nullptr;
    Popover* startMidiLearnPopover = nullptr;
    Popover* interAppPopover = nullptr;
    Popover* useInOrvanePopover = nullptr;

    Button* hiddenControlsButton = nullptr;
    Button* midiLearnButton = nullptr;
    // Filled at a press of the piano-roll button once the keyboard exists, even when no new editor
    // is opened, so it tells the last range asked for and not the range an open editor shows.
    SequencerRequest sequencerRequest;
    /** The open piano roll, and the last closed one, kept until the next opens: it lets go of itself only
        when its closing animation has finished. */
    std::unique_ptr<SequencerViewController> sequencer, closedSequencer;
};

// Screen is a complete type in this source file alone. A deleter with its body here lets the other
// source file destroy or reset the panel's pointer without knowing what the record contains.
void VorthelVSController::ScreenDeleter::operator()(Screen* doomed) const
{
    delete doomed;
}

// Building
// ----------------------------------------------------------------------------------------------------

void VorthelVSController::loadView()
{
    using namespace platform::ui;
    if (screen == nullptr)
        screen.reset(new Screen());

    // A machine view of the synthesizer's type with its output jack, so the host's surface can place it
    // and draw its cable; the jack draws nothing off the surface.
    auto root = std::make_unique<OVMachineView>(Rect(0, 0, screenWidth, screenHeight));
    // Type and jack are what the host's surface goes by. The jack's frame starts at 994 and is 30
    // wide, so it touches the right edge at 1024; from 359 with a height of 50 its centre is at
    // 384, half of the window's 768.
    root->setType(kMachineViewType);
    root->setBackgroundColour(Style::background);
    root->addPort(OVMachinePortView::tagFor(OVMachinePortView::output, 0), outputJackFrame);

    // Made before the bar and the front view, so those two lie above it. Pages are later brought
    // to the front inside this view, which changes their order among themselves and leaves the bar
    // and keyboard uncovered; clipping keeps an oversized page from showing beyond the area.
    auto& pages = screen->make<View>(*root, pageArea);
    pages.setClipsToBounds(true);
    pages.setBackgroundColour(Style::panel);
    mSubpanelView = &pages;

    buildTopBar(*root);
    buildFrontView(*root);
    // The root goes to the controller, while the views inside it stay with the Screen. The
    // subviews are complete by now, so setView receives a finished tree; the four pages join it
    // later, in setupPanels.
    setView(std::move(root));
}

// Fills the bar from left to right: preset display and buttons, page buttons, MIDI light, then
// learn, I/O and about. The positions are fixed numbers, so a wider button needs its neighbours
// checked. Pointers that other methods need are kept in members as the views are made.
void VorthelVSController::buildTopBar(View& root)
{
    using namespace platform::ui;
    auto& s = *screen;
    auto& bar = s.make<View>(root, Rect(0, 0, screenWidth, topBarHeight));
    bar.setBackgroundColour(barColour);

    // The preset display: sub-bank above, preset below, in the segment face.
    auto& display = s.make<View>(bar, Rect(10, 8, 250, 48));
    display.setBackgroundColour(displayBackground);
    display.setCornerRadius(Style::smallRadius);
    display.setBorderWidth(Style::borderWidth);
    display.setBorderColour(Style::border);
    mSubbankLabel = &s.make<Label>(display, Rect(10, 5, 230, 12));
    mSubbankLabel->setFont(Fonts::named(nameDisplayFontName, 9.0f));
    mSubbankLabel->setTextColour(displayColour.withAlpha(0.7f));
    mPresetLabel = &s.make<Label>(display, Rect(10, 19, 230, 26));
    mPresetLabel->setFont(Fonts::named(nameDisplayFontName, 20.0f));
    mPresetLabel->setTextColour(displayColour);
    mPresetLabel->setAdjustsFontSizeToFitWidth(true);
    mPresetLabel->setMinimumScaleFactor(0.6f);

    // An empty action leaves the button unconnected. That is used where the action needs the
    // button's own pointer, which exists only after this call: such buttons are connected on the
    // next line with onPress.
    const auto barButton = [&s, &bar](Rect frame, const juce::String& title, std::function<void()> action)
    {
        auto& button = s.make<Button>(bar, Button::Type::roundedRect, frame);
        button.setTitle(title);
        button.setFont(Fonts::named(captionFontName, Style::bodySize));
        if (action)
            s.onPress(button, std::move(action));
        return &button;
    };
    // The preset buttons carry names scripts find them by.
    barButton({ 268, 14, 34, 36 }, "<", [this] { prevPresetPressed(); })->setComponentID("previous-preset");
    barButton({ 306, 14, 34, 36 }, ">", [this] { nextPresetPressed(); })->setComponentID("next-preset");
    mPresetSaveButton = barButton({ 344, 14, 50, 36 }, "SAVE", {});
    // The member is read when the button is pressed, not when the action is made, so the button
    // itself can be passed on as the place the saver's popover belongs to.
    s.onPress(*mPresetSaveButton, [this] { savePresetPressed(*mPresetSaveButton); });
    mPresetSaveButton->setComponentID("save-preset");
    mPresetLoadButton = barButton({ 398, 14, 64, 36 }, "LOAD", [this] { loadPresetPressed(); });
    mPresetLoadButton->setComponentID("load-preset");

    // The inter-app transport shows only while a host is connected; the root controller wires it.
    mInterAppHostImage = &s.make<ImageView>(bar, Rect(318, 14, 36, 36));
    mInterAppRecord = &s.make<Button>(bar, Button::Type::roundedRect, Rect(358, 14, 36, 36));
    mInterAppRecord->setTitle("REC");
    mInterAppPlay = &s.make<Button>(bar, Button::Type::roundedRect, Rect(398, 14, 36, 36));
    mInterAppPlay->setTitle("PLAY");
    mInterAppTimeLabel = &s.make<Label>(bar, Rect(438, 14, 36, 36));
    mInterAppTimeLabel->setFont(Fonts::named(displayFontName, 20.0f));
    mInterAppHost = &s.make<Button>(bar, Button::Type::roundedRect, Rect(318, 14, 36, 36));
    // These views share space with the preset buttons: REC covers 358 to 394, the right part of
    // SAVE, and PLAY covers 398 to 434, the left part of LOAD. The host's picture and button even
    // share one frame. They must start hidden, or they would lie over the buttons below them.
    for (View* transport : std::initializer_list<View*>{ mInterAppHostImage, mInterAppRecord, mInterAppPlay,
                                                         mInterAppTimeLabel, mInterAppHost })
        transport->setHidden(true);

    const char* const pageTitles[] = { "MAIN", "VECTOR", "MATRIX", "EFFECTS" };
    // Buttons are 86 wide and start 92 apart, at 478, 570, 662 and 754, so the last ends at 840,
    // just before the MIDI caption at 842. The tag is the index plus one: selectSubPanel picks the
    // page by tag, and pageButton turns a tag back into the index.
    for (int i = 0; i < 4; ++i)
    {
        auto& page =
            s.make<Button>(bar, Button::Type::roundedRect, Rect(478.0f + 92.0f * float(i), 14, 86, 36));
        page.setTitle(pageTitles[i]);
        page.setFont(Fonts::named(captionFontName, Style::bodySize));
        page.setTitleColour(Style::selectedText, Control::selected);
        page.setTag(i + 1);
        page.setComponentID("page-" + juce::String(pageTitles[i]).toLowerCase());
        s.onPress(page, [this, &page] { selectSubPanel(page); });
        mPanelButtons[size_t(i)] = &page;
    }

    // The MIDI light under its caption, then learn, inter-app and about.
    mMidiStatus = &s.make<ImageView>(bar, Rect(853, 20, 14, 14));
    mMidiStatus->setImage(ImageLibrary::shared().image("led-green-off", 2.0f));
    // Both pictures are set once here, so lighting the lamp takes a change of the view's
    // highlighted state and no new image.
    mMidiStatus->setHighlightedImage(ImageLibrary::shared().image("led-green", 2.0f));
    auto& midiCaption = s.make<Label>(bar, Rect(842, 36, 36, 12));
    midiCaption.setText("MIDI");
    midiCaption.setFont(Fonts::named(captionFontName, 9.0f));
    midiCaption.setTextColour(Style::dimText);
    midiCaption.setAlignment(TextAlignment::centre);

    s.midiLearnButton = &s.make<Button>(bar, Button::Type::roundedRect, Rect(884, 14, 52, 36));
    s.midiLearnButton->setTitle("LEARN");
    s.midiLearnButton->setComponentID("midi-learn");
    s.midiLearnButton->setFont(Fonts::named(captionFontName, Style::captionSize));
    s.onPress(*s.midiLearnButton, [this, button = s.midiLearnButton] { midiPressed(*button); });
    mInterAppInfo = barButton({ 940, 14, 36, 36 }, "I/O", {});
    // The same button is later the anchor for two popovers: its own, and the host-ready one that
    // the I/O page's offer opens through orvaneReadyPressed.
    s.onPress(*mInterAppInfo, [this] { interAppPressed(*mInterAppInfo); });
    mInterAppInfo->setFont(Fonts::named(captionFontName, Style::captionSize));
    mInterAppInfo->setComponentID("io");
    barButton({ 980, 14, 34, 36 }, "?", [this] { aboutPressed(); });
}

// Builds the lower part of the window. mFrontView is set first, because setupKeyboard at the end
// puts the keyboard's container into it. Coordinates are relative to the front view, except those
// of the knobs and buttons that go into the container of hideable controls.
void VorthelVSController::buildFrontView(View& root)
{
    using namespace platform::ui;
    auto& s = *screen;
    auto& front = s.make<View>(root, frontArea);
    front.setBackgroundColour(barColour);
    mFrontView = &front;

    const auto caption = [&s](View& parent, Rect frame, const juce::String& text)
    {
        auto& label = s.make<Label>(parent, frame);
        label.setText(text);
        label.setFont(Fonts::named(captionFontName, Style::captionSize));
        label.setTextColour(Style::dimText);
        label.setAlignment(TextAlignment::centre);
        return &label;
    };
    // Differs from the bar's helper in taking the parent and in setting a colour for the selected
    // state, which the MORE, SLIDE and ZOOM buttons use to show that they are on.
    const auto button =
        [&s](View& parent, Rect frame, const juce::String& title, std::function<void()> action)
    {
        auto& made = s.make<Button>(parent, Button::Type::roundedRect, frame);
        made.setTitle(title);
        made.setFont(Fonts::named(captionFontName, Style::bodySize));
        made.setTitleColour(Style::selectedText, Control::selected);
        if (action)
            s.onPress(made, std::move(action));
        return &made;
    };
    // The caption is a separate label under the dial, 8 points wider on both sides so that it
    // stays centred and a word longer than the dial still fits. Being outside the knob's bounds,
    // it does not shift the centre that a MIDI-learn marker is placed on.
    const auto knob = [&s, &caption](View& parent, float x, const juce::String& title)
    {
        auto& made =
            s.make<IndicatorKnob>(parent, Rect(x, 14, MainPanelLayout::knobSize, MainPanelLayout::knobSize));
        caption(parent, { x - 8.0f, 80.0f, MainPanelLayout::knobSize + 16.0f, 12.0f }, title);
        return &made;
    };

    // Wheels at the left, each over its picture.
    caption(front, { 10, 86, 50, 12 }, "PITCH");
    caption(front, { 56, 86, 50, 12 }, "MOD");
    // Works for both wheels: the control's class is deduced from the member pointer passed in,
    // which is also filled in. The picture is made first so that the control lies over it and
    // takes the touch. For a centre of 35 the picture spans 20 to 50 and the touch strip 15 to 55;
    // the second strip starts at 61, so the two do not overlap.
    const auto wheel = [&s, &front](float centreX, auto& control, ImageView*& picture)
    {
        const Rect pictureFrame{ centreX - wheelPictureWidth / 2, 100, wheelPictureWidth,
                                 wheelPictureHeight };
        picture = &s.make<ImageView>(front, pictureFrame);
        control = &s.make<std::remove_reference_t<decltype(*control)>>(
            front, pictureFrame.withSizeKeepingCentre(wheelTouchWidth, wheelPictureHeight));
    };
    wheel(35.0f, mPitchBendWheel, mPitchBendWheelImage);
    wheel(81.0f, mModWheel, mModWheelImage);

    s.hiddenControlsButton = button(front, { 10, 30, 96, 36 }, "MORE", [this] { hiddenControlsPressed(); });
    // The piano roll on the current loop, over the corner the captions leave free.
    auto* pianoRoll = button(front, { 10, 2, 96, 24 }, "PIANO ROLL", {});
    // The pointer is captured by value because the button has no member of its own; the view
    // behind it lives as long as the Screen that holds this action.
    s.onPress(*pianoRoll, [this, pianoRoll] { sequencerPressed(*pianoRoll); });
    pianoRoll->setFont(Fonts::named(captionFontName, Style::captionSize));
    pianoRoll->setComponentID("sequencer");

    // Octave and locks above, scale, key and play mode below.
    caption(front, { 120, 4, 130, 12 }, "OCTAVE");
    mOctaveDownButton = button(front, { 120, 18, 40, 36 }, "-", [this] { octaveDown(); });
    mOctaveLabel = &s.make<Label>(front, Rect(164, 18, 42, 36));
    mOctaveLabel->setFont(Fonts::named(displayFontName, 15.0f));
    mOctaveLabel->setTextColour(displayColour);
    mOctaveLabel->setAlignment(TextAlignment::centre);
    mOctaveLabel->setBackgroundColour(displayBackground);
    mOctaveLabel->setCornerRadius(Style::smallRadius);
    mOctaveUpButton = button(front, { 210, 18, 40, 36 }, "+", [this] { octaveUp(); });
    for (auto* octaveButton : { mOctaveDownButton, mOctaveUpButton })
        octaveButton->setFont(Fonts::named(captionFontName, Style::headlineSize));
    caption(front, { 266, 4, 150, 12 }, "KEYBOARD");
    mSlideLockButton = button(front, { 266, 18, 72, 36 }, "SLIDE", [this] { slideLockPressed(); });
    mZoomLockButton = button(front, { 344, 18, 72, 36 }, "ZOOM", [this] { zoomLockPressed(); });
    // Tempo and sync belong to the transport, which the root controller owns: it wires and shows it.
    mSessionSettingsButton = button(front, { 430, 18, 82, 36 }, "TEMPO", {});
    mSessionSettingsButton->setComponentID("session-settings");
    mSessionSettingsButton->setHidden(true);

    caption(front, { 120, 62, 150, 12 }, "SCALE");
    // The three option buttons start without a title. didSelectScaleOption, didSelectKeyOption and
    // didSelectPolyphonyOption write it, so the text follows the choice in force; setDefaults
    // calls the first two.
    mScaleOptionButton = button(front, { 120, 76, 150, 36 }, "", [this] { scaleOptionPressed(); });
    // The loop's commands: record quantize, overdub, clipboard and clearing.
    caption(front, { 276, 62, 54, 12 }, "LOOP");
    mSequenceMenuButton = button(front, { 276, 76, 54, 36 }, "SEQ", {});
    s.onPress(*mSequenceMenuButton, [this] { sequenceMenuPressed(*mSequenceMenuButton); });
    mSequenceMenuButton->setComponentID("sequence-menu");
    caption(front, { 336, 62, 60, 12 }, "KEY");
    mKeyOptionButton = button(front, { 336, 76, 60, 36 }, "", [this] { keyOptionPressed(); });
    caption(front, { 402, 62, 110, 12 }, "PLAY MODE");
    mPolyphonyOptionButton = button(front, { 402, 76, 110, 36 }, "", [this] { polyphonyOptionPressed(); });
    // Scale names need letters and brackets the segment face lacks: the display's colour in a plain face.
    for (auto* option : { mScaleOptionButton, mKeyOptionButton, mPolyphonyOptionButton })
    {
        option->setFont(Fonts::named(captionFontName, 15.0f));
        option->setTitleColour(displayColour);
    }

    // The controls that can be hidden, then bend range and volume, which always show.
    auto& hidden = s.make<View>(front, Rect(530, 0, 320, 124));
    // One container for the whole group, so hiddenControlsPressed can fade and hide them together.
    // It spans 530 to 850 in the front view, and the knobs' x positions count from its left edge:
    // GLIDE at 8 stands at 538.
    mHiddenControls = &hidden;
    mGlideKnob = knob(hidden, 8, "GLIDE");
    mPortamentoKnob = knob(hidden, 84, "PORTAMENTO");
    mPortamentoKnob->setSegments(3);
    mPortamentoKnob->setPrecisionViewEnabled(false);
    mUnisonDetuneKnob = knob(hidden, 160, "DETUNE");
    mHoldButton = button(hidden, { 240, 14, 72, 30 }, "HOLD", {});
    mLegatoButton = button(hidden, { 240, 50, 72, 30 }, "LEGATO", {});
    mBendRangeKnob = knob(front, 862, "BEND RANGE");
    mMasterVolumeKnob = knob(front, 944, "VOLUME");

    // Last on purpose: the keyboard's delegate method octaveChanged writes to the octave label,
    // and the lock handlers take an existing keyboard as the sign that their buttons exist.
    setupKeyboard();
}

// Puts a keyboard wider than the window into a clipping container: 43 white keys of 56 points make
// 2408, of which 895 show at a time. Scrolling moves the keyboard inside the container, so the
// octave buttons and a sliding finger change the part in view and not the layout around it.
void VorthelVSController::setupKeyboard()
{
    using namespace platform::ui;
    auto& s = *screen;
    // The container shows part of the keyboard and clips the rest.
    auto& container = s.make<View>(*mFrontView, keyboardArea);
    container.setClipsToBounds(true);
    container.setBackgroundColour(juce::Colours::black);

    auto& keyboard = s.make<PianoKeyboard>(
        container, Rect(0, 0, float(whiteKeyCount * (whiteKeyWidth + 1)), keyboardHeight));
    mKeyboard = &keyboard;
    // Set before the keys are made and the first octave is chosen, so that whatever the keyboard
    // reports from then on reaches the panel.
    keyboard.setDelegate(this);
    keyboard.setTag(0);
    mMidiChannel = 0;

    std::vector<std::unique_ptr<View>> backgrounds;
    const auto strip = ImageLibrary::shared().image("WhiteKeysAll", PianoKeyboard::pictureScale);
    // Separate views of the same picture, since one view can stand in one place only. The
    // picture's size is in pixels and is divided by pictureScale to give points. Ownership of the
    // views passes to the keyboard with the move below.
    for (int i = 0; i < keyboardBackgrounds; ++i)
    {
        auto background = std::make_unique<ImageView>(strip);
        background->setFrame({ 0, 0, strip.getWidth() / PianoKeyboard::pictureScale,
                               strip.getHeight() / PianoKeyboard::pictureScale });
        backgrounds.push_back(std::move(background));
    }
    keyboard.setupWithWhiteKeyImageName("WhiteKeyOn", "", "BlackKeyOn", "BlackKeyOff", std::move(backgrounds),
                                        whiteKeyWidth, firstNote, keyCount, 0, blackKeyOffset);
    keyboard.addHiResPianoKeys("", "white_key_on_hires", "black_key_off_hires", "black_key_on_hires");
    // The limit is negative because scrolling up the keys moves the keyboard to the left. 28 white
    // keys of 56 points are 1568, four octaves of seven.
    keyboard.setMaxScroll(-float(whiteKeyWidth + 1) * 28.0f);
    // Scrolled to the top the last key shows whole: its right edge, not two points short of it.
    keyboard.setPixelMax(whiteKeyCount * (whiteKeyWidth + 1) - 1);
    keyboard.setCurrentOctave(startOctave, false);
    for (auto* key : keyboard.keys())
    {
        key->setTitleColour(juce::Colours::black);
        key->setTitleJustification(juce::Justification::topLeft);
        key->setContentInsets({ 10.0f, 5.0f, 0.0f, 0.0f });
        key->setFont(Fonts::named("Helvetica", 16.0f));
    }
}

void VorthelVSController::viewDidLoad()
{
    // Every control mapped below sets its value in every loop: together they wait for one block, not one
    // each, so a panel that loads while the device plays is ready at once.
    std::optional<MachineAudioProcessor::ControllerValueBatch> controllerValues;
    if (auto* machine = audioProcessor())
        controllerValues.emplace(*machine);

    // These lists hold plain pointers to knobs and are filled through addStandardKnob and
    // addChickenheadKnob, the services the pages receive from this panel. They are emptied before
    // setupPanels makes the pages, so no pointer from an earlier set is kept and no knob of the
    // new one is lost.
    mStandardKnobs.clear();
    mChickenheadKnobs.clear();
    setupPanels();

    // The name lists must be filled before setupMenusAndPopovers, which copies them into the
    // menus.
    mVorthelVSKeys = namesOf(keyNames, std::size(keyNames));
    mVorthelVSScales = namesOf(scaleNames, std::size(scaleNames));
    mVorthelVSPolyphonyOptions = namesOf(polyphonyNames, std::size(polyphonyNames));

    // The views that stay usable while a popover is open.
    const std::vector<View*> options{ mScaleOptionButton, mKeyOptionButton, mPolyphonyOptionButton };
    mControllerPassthroughArray = options;
    // The pages were loaded by setupPanels, so their buttons can be asked for here. The lists are
    // built once, and selectSubPanel and activateEnvelopeEditor hand the fitting one to the
    // popovers whenever the view on show changes.
    mMainPanelPassthroughArray = { mMainPanel->oscAWaveSelectButton(), mMainPanel->oscBWaveSelectButton(),
                                   mMainPanel->oscCWaveSelectButton(), mMainPanel->oscDWaveSelectButton(),
                                   mMainPanel->filterTypeMenuButton(), mMainPanel->panEditMenuButton() };
    mVectorPanelPassthroughArray = {
        mVectorPanel->oscWaveSelectButton(0), mVectorPanel->oscWaveSelectButton(1),
        mVectorPanel->oscWaveSelectButton(2), mVectorPanel->oscWaveSelectButton(3),
        mVectorPanel->nodeMenuButton(),       mVectorPanel->loopMenuButton(),
        mVectorPanel->repeatMenuButton()
    };
    mEnvelopeEditorPassthroughArray = { mEnvelopeEditorViewController->loopMenuButton(),
                                        mEnvelopeEditorViewController->repeatMenuButton() };
    for (auto* list :
         { &mMainPanelPassthroughArray, &mVectorPanelPassthroughArray, &mEnvelopeEditorPassthroughArray })
    {
        // A page may not have all its buttons yet.
        list->erase(std::remove(list->begin(), list->end(), nullptr), list->end());
        // The scale, key and play-mode buttons belong to the front view and show beside whichever
        // page is selected, so they are added to each page's list. They are added after the null
        // entries have been removed.
        list->insert(list->end(), options.begin(), options.end());
    }

    setupMenusAndPopovers();
    mapControls();
    // What follows works on the loops as the controls left them.
    controllerValues.reset();
    setupControls();
    // Comes after the pages, passthrough lists and popovers exist, because it selects the main
    // page, and selecting a page hands those lists to those popovers.
    setDefaults();
    SynthesizerPanel::viewDidLoad();
}

void VorthelVSController::setupPanels()
{
    // The pages take the machine by reference, so it has to be attached to the panel before the
    // view is loaded; there is no version of the pages without one.
    auto& machine = *audioProcessor();
    mMainPanel = std::make_unique<VorthelVSMainPanel>(*this, machine);
    mVectorPanel = std::make_unique<VorthelVSVectorPanel>(*this, machine);
    mMatrixPanel = std::make_unique<VorthelVSMatrixPanel>(*this, machine);
    mEffectsPanel = std::make_unique<VorthelVSEffectsPanel>(*this, machine);
    // Asking for view() loads the page. All four are put at the same origin and stay in the tree
    // from now on; which one the player sees depends on their order alone, which selectSubPanel
    // changes. Until it is called the effects page, added last, is on top.
    for (platform::ui::ViewController* panel : std::initializer_list<platform::ui::ViewController*>{
             mMainPanel.get(), mVectorPanel.get(), mMatrixPanel.get(), mEffectsPanel.get() })
    {
        auto& page = panel->view();
        page.setFrame(page.frame().withPosition(0, 0));
        mSubpanelView->addSubview(page);
    }

    mEnvelopeEditorViewController = std::make_unique<VorthelVSEnvelopeEditViewController>(*this, machine);
    auto& editor = mEnvelopeEditorViewController->view();
    // The editor lives in the front view and not among the pages, so it covers keyboard controls
    // when shown while the current page stays in sight. It starts hidden and is shown by
    // activateEnvelopeEditor.
    editor.setHidden(true);
    mFrontView->addSubview(editor);
}

void VorthelVSController::setupMenusAndPopovers()
{
    auto& s = *screen;
    auto& machine = *audioProcessor();

    // Picker and popover of an oscillator share one index, 0 to 3 for A to D, in two arrays. The
    // index also chooses the parameter in waveParameters, which is what ties an otherwise
    // identical picker to its oscillator.
    for (size_t i = 0; i < mWaveSelectionPopoverOsc.size(); ++i)
    {
        auto picker = std::make_unique<VorthelVSWaveSelectionPopover>(*this, machine);
        // In the pickers' own frame, at the picker's size.
        auto popover = picker->makePopover();
        picker->selectOscillator(MachineSubController::waveParameters[i]);
        mWaveSelectionPopoverOsc[i] = std::move(picker);
        mWaveSelectionPopovers[i] = std::move(popover);
    }

    // The three menus report to the same two methods of this panel, and the tag set on the menu's
    // view is how those methods tell them apart. The popover belongs to the menu, so it is not put
    // into the Screen's map.
    const auto makeMenu = [this](const char* layout, const juce::StringArray& items, int tag)
    {
        auto menu = MusicTheoryMenuViewController::menuPopover(*this, layout);
        menu->setItemNames(items);
        menu->view().setTag(tag);
        menu->popover()->setBackgroundFactory(panelPopoverBackground);
        return menu;
    };
    s.scaleMenu = makeMenu("VorthelVSMenuScaleOptions", mVorthelVSScales, scaleMenuTag);
    s.keyMenu = makeMenu("VorthelVSMenuKeyOptions", mVorthelVSKeys, keyMenuTag);
    s.polyphonyMenu = makeMenu("VorthelVSMenuPolyphonyOptions", mVorthelVSPolyphonyOptions, polyphonyMenuTag);

    // Made once and kept. The browser and its popover know each other: the popover shows the
    // browser, and the browser gets a plain pointer to the popover, which the Screen owns.
    if (mPresetBrowser == nullptr)
    {
        mPresetBrowser = std::make_unique<VorthelVSPresetBrowser>(*this, machine, *this);
        auto& browserView = mPresetBrowser->view();
        auto popover = std::make_unique<Popover>(*mPresetBrowser);
        popover->setPopoverContentSize({ browserView.frame().getWidth(), browserView.frame().getHeight() });
        // The keyboard keeps taking touches while the browser is open, so a preset can be played
        // before the browser is closed.
        popover->setPassthroughViews({ mKeyboard });
        popover->setBackgroundFactory([]
                                      { return std::make_unique<VorthelVSPresetBrowserBackgroundView>(); });
        mPresetBrowser->setPopover(popover.get());
        s.presetBrowserPopover = popover.get();
        s.popovers[mPresetBrowser.get()] = std::move(popover);
    }
}

// Pages
// ---------------------------------------------------------------------------------------------------------

void VorthelVSController::setPopoverPassthrough(const std::vector<View*>& pickers,
                                                const std::vector<View*>& menus)
{
    // Wave pickers and option menus are set separately because the matrix and effects pages and
    // the envelope editor offer no wave buttons: they pass an empty list for the pickers and still
    // give the menus theirs. Setting replaces the former list, so nothing is left over from the
    // previous page.
    for (auto& popover : mWaveSelectionPopovers)
        if (popover != nullptr)
            popover->setPassthroughViews(pickers);
    for (auto* popover : { scaleOptionPopover(), keyOptionPopover(), polyphonyOptionPopover() })
        if (popover != nullptr)
            popover->setPassthroughViews(menus);
}

// Shows a page by raising it above the other three and moves everything that depends on the page
// along with it: the popovers' passthrough lists, mSelectedView and the lit button. Open popovers
// of the main and vector pages are closed first, as the buttons they point at may be covered
// afterwards.
void VorthelVSController::selectSubPanel(Button& pageButton)
{
    // A page button asks for the panel: an open piano roll over it closes.
    if (auto* editor = sequencerEditor())
        editor->done();
    if (mMainPanel != nullptr)
        mMainPanel->dismissAllPopovers(false);
    if (mVectorPanel != nullptr)
        mVectorPanel->dismissAllPopovers(false);

    MachineSubController* page = nullptr;
    switch (pageButton.tag())
    {
    case 1:
        page = mMainPanel.get();
        setPopoverPassthrough(mMainPanelPassthroughArray, mMainPanelPassthroughArray);
        break;
    case 2:
        page = mVectorPanel.get();
        setPopoverPassthrough(mVectorPanelPassthroughArray, mVectorPanelPassthroughArray);
        break;
    case 3:
        page = mMatrixPanel.get();
        setPopoverPassthrough({}, mControllerPassthroughArray);
        break;
    case 4:
        page = mEffectsPanel.get();
        setPopoverPassthrough({}, mControllerPassthroughArray);
        break;
    // An unknown tag leaves the page, its button and the passthrough lists as they were, though
    // the piano roll and the pages' popovers have been closed by then.
    default:
        return;
    }
    if (page == nullptr)
        return;
    // Also read by makeMidiLearnOverlayForControl, which gives markers to controls inside this
    // view and skips those on covered pages.
    mSelectedView = &page->view();
    mSubpanelView->bringSubviewToFront(*mSelectedView);
    // Walks through the four buttons so that one is lit at a time; the test by address clears the
    // one lit before.
    for (auto* button : mPanelButtons)
        if (button != nullptr)
            button->setSelected(button == &pageButton);
}

// Goes through the page button, index 1 for tag 2, so the button lights and the passthrough lists
// change just as on a press. The panel's own popovers are closed first, since selectSubPanel
// closes those of the pages only.
void VorthelVSController::showVectorPanel()
{
    dismissAllPopovers(false);
    if (mPanelButtons[1] != nullptr)
        selectSubPanel(*mPanelButtons[1]);
}

// Makes the editor the selected view without touching the page behind it or the lit page button.
// MIDI-learn markers then go to the editor's controls instead of the page's, and the option menus
// let touches through to the editor's own menu buttons.
void VorthelVSController::activateEnvelopeEditor()
{
    if (mEnvelopeEditorViewController == nullptr)
        return;
    auto& editor = mEnvelopeEditorViewController->view();
    mSelectedView = &editor;
    setPopoverPassthrough({}, mEnvelopeEditorPassthroughArray);
    mFrontView->bringSubviewToFront(editor);
    editor.setHidden(false);
}

// Returns to the main page whichever page was shown when the editor opened. Selecting a page is
// needed here in any case, because mSelectedView and the passthrough lists still refer to the
// editor.
void VorthelVSController::closeEnvelopeEditor()
{
    if (mEnvelopeEditorViewController != nullptr)
        mEnvelopeEditorViewController->view().setHidden(true);
    if (mPanelButtons[0] != nullptr)
        selectSubPanel(*mPanelButtons[0]);
}

// Raises the main page for the picture and nothing else: mSelectedView and the lit button still
// name the page that was selected, so this is not a substitute for selectSubPanel.
void VorthelVSController::beginScreenshot()
{
    if (mMainPanel != nullptr && mSubpanelView != nullptr)
        mSubpanelView->bringSubviewToFront(mMainPanel->view());
}

platform::ui::Button* VorthelVSController::pageButton(int tag) const
{
    return tag >= 1 && tag <= 4 ? mPanelButtons[size_t(tag - 1)] : nullptr;
}

// Key goes before scale, but the order does not matter for the result: each call passes both
// current values to the keyboard, so after the second it has scale 0 on root 0 + 24 = 24.
void VorthelVSController::setDefaults()
{
    didSelectKeyOption(0);
    didSelectScaleOption(0);
    if (mPanelButtons[0] != nullptr)
        selectSubPanel(*mPanelButtons[0]);
    mControlsHidden = true;
    if (mHiddenControls != nullptr)
    {
        // Zero alpha is where hiddenControlsPressed starts a fade in, and the hidden flag keeps
        // the invisible controls from taking touches. Both are set at once here, without a fade.
        mHiddenControls->setAlpha(0.0f);
        mHiddenControls->setHidden(true);
    }
}

// Keyboard controls -----------------------------------------------------------------------------------------

void VorthelVSController::octaveDown()
{
    // Seven white keys are one octave, 7 * 56 = 392 points. The label is not written here; it
    // follows when the keyboard reports its new octave through octaveChanged.
    if (mKeyboard != nullptr)
        mKeyboard->scrollByWhiteKeyCount(-octaveWhiteKeys, true);
}

void VorthelVSController::octaveUp()
{
    if (mKeyboard != nullptr)
        mKeyboard->scrollByWhiteKeyCount(octaveWhiteKeys, true);
}

// The one place that writes the octave label. It is called by the keyboard, so the number also
// follows when the keys are scrolled by hand and not with the buttons.
void VorthelVSController::octaveChanged(int octave)
{
    if (mOctaveLabel != nullptr)
        mOctaveLabel->setText(juce::String(octave));
}

void VorthelVSController::slideLockPressed()
{
    if (mKeyboard == nullptr)
        return;
    // The new state is read back from the keyboard for the button, so the light shows what the
    // keyboard holds. The button needs no null test, as buildFrontView makes it before the
    // keyboard.
    mKeyboard->setScrollLock(!mKeyboard->scrollLock());
    // Lit while the keyboard slides freely.
    mSlideLockButton->setSelected(!mKeyboard->scrollLock());
}

void VorthelVSController::zoomLockPressed()
{
    if (mKeyboard == nullptr)
        return;
    // Works like the slide lock: the button is lit while zooming is free and dark while it is
    // locked.
    mKeyboard->setZoomLock(!mKeyboard->zoomLock());
    mZoomLockButton->setSelected(!mKeyboard->zoomLock());
}

namespace
{
/** A menu button opens its menu, or closes it when it is open already. */
void toggleMenu(VorthelVSController& panel, Popover* popover, Button* button)
{
    if (popover == nullptr || button == nullptr)
        return;
    if (popover->isVisible())
    {
        popover->dismiss(true);
        return;
    }
    // Closes whatever else is open so that one popover shows at a time. It comes after the
    // visibility test, because otherwise this call would close the menu first and the press would
    // open it again.
    panel.dismissAllPopovers(false);
    // A view's frame is in the coordinates of its parent, so the parent is the view to present
    // from. The arrow points down at the button, which puts the menu above it and off the keys.
    if (auto* parent = button->superview())
        popover->presentFromRect(button->frame(), *parent, ArrowDirection::down, false);
}
} // namespace

void VorthelVSController::scaleOptionPressed()
{
    toggleMenu(*this, scaleOptionPopover(), mScaleOptionButton);
}

void VorthelVSController::keyOptionPressed()
{
    toggleMenu(*this, keyOptionPopover(), mKeyOptionButton);
}

void VorthelVSController::polyphonyOptionPressed()
{
    toggleMenu(*this, polyphonyOptionPopover(), mPolyphonyOptionButton);
}

// Applies a scale at once, to the stored number, the button's title and the keyboard. Rows outside
// 0 to 25 are ignored and leave all three as they were, which protects the lookup in scaleNames.
void VorthelVSController::didSelectScaleOption(int row)
{
    if (row < 0 || row >= int(std::size(scaleNames)))
        return;
    mCurrentScale = row;
    if (mScaleOptionButton != nullptr)
        mScaleOptionButton->setTitle(scaleNames[row]);
    // The root is the key's semitone above the keyboard's lowest C: with D chosen, 2 + 24 gives
    // note 26.
    if (mKeyboard != nullptr)
        mKeyboard->changeScale(mCurrentScale, mCurrentKey + firstNote);
}

void VorthelVSController::didSelectKeyOption(int row)
{
    if (row < 0)
        return;
    // Wraps higher rows into one octave, so row 14 selects 2, "D". Negative rows were turned away
    // above, as the remainder of a negative number could be negative and would index before the
    // names.
    mCurrentKey = row % 12;
    if (mKeyOptionButton != nullptr)
        mKeyOptionButton->setTitle(keyNames[mCurrentKey]);
    if (mKeyboard != nullptr)
        mKeyboard->changeScale(mCurrentScale, mCurrentKey + firstNote);
}

// Records and shows a play mode without sending anything to the engine. The request goes out in
// menuPopoverSelection; keeping the two apart means that showing a mode the engine reported cannot
// send it back again.
void VorthelVSController::didSelectPolyphonyOption(int row)
{
    if (row < 0 || row >= int(std::size(polyphonyNames)))
        return;
    mCurrentPolyphonyOption = row;
    if (mPolyphonyOptionButton != nullptr)
        mPolyphonyOptionButton->setTitle(polyphonyNames[row]);
}

// Called by a menu when a row is chosen. Scale and key concern the keyboard on the screen and take
// effect here; the play mode belongs to the engine, so it is only asked for.
void VorthelVSController::menuPopoverSelection(MusicTheoryMenuViewController& menu, int selection)
{
    switch (menu.view().tag())
    {
    case scaleMenuTag:
        didSelectScaleOption(selection);
        break;
    case keyMenuTag:
        didSelectKeyOption(selection);
        break;
    case polyphonyMenuTag:
        // The title follows the engine's echo of the play mode, not the choice.
        if (auto* machine = audioProcessor())
        {
            // The row is the controller value, so "High" is sent as 3. The message carries the
            // present time as its time stamp.
            auto message = MidiMessage::controllerEvent(playModeChannel, playModeController, selection);
            message.setTimeStamp(platform::absoluteTime());
            machine->postMessageToEngine(message);
        }
        break;
    default:
        break;
    }
}

// Tells a menu which row is the current one. The play mode's row is the last one the panel
// recorded, so until the engine has answered a new choice this still gives the old row. A menu
// with an unknown tag gets no row.
std::optional<int> VorthelVSController::menuPopoverSelection(MusicTheoryMenuViewController& menu)
{
    switch (menu.view().tag())
    {
    case scaleMenuTag:
        return mCurrentScale;
    case keyMenuTag:
        return mCurrentKey;
    case polyphonyMenuTag:
        return mCurrentPolyphonyOption;
    default:
        return std::nullopt;
    }
}

platform::ui::TableViewCell& VorthelVSController::customizeCell(platform::ui::TableViewCell& cell)
{
    cell.textLabel().setTextColour(juce::Colours::white);
    cell.textLabel().setFont(platform::ui::Fonts::named("Helvetica", 16.0f));
    // Transparent, so the background made by the popover's factory shows behind the rows.
    cell.setBackgroundColour(juce::Colours::transparentBlack);
    return cell;
}

// Hidden controls -------------------------------------------------------------------------------------------

void VorthelVSController::hiddenControlsPressed()
{
    if (mHiddenControls == nullptr)
        return;
    // Taken before the flag is flipped, so it describes the state being left: hidden controls fade
    // from 0 to 1, shown ones from 1 to 0. A press during a fade starts from the full value and
    // not from the alpha reached so far.
    const float from = mControlsHidden ? 0.0f : 1.0f;
    mControlsHidden = !mControlsHidden;
    if (auto* button = hiddenControlsButton())
        button->setSelected(!mControlsHidden);
    auto* controls = mHiddenControls;
    // Shown for the fade either way; hidden again only once a fade out has run to its end.
    controls->setHidden(false);
    controls->setAlpha(from);
    View::animate(
        hiddenControlsFade, [controls, to = 1.0f - from] { controls->setAlpha(to); },
        [watched = juce::Component::SafePointer<View>(controls), this](bool finished)
        {
            // The flag is read when the fade ends, not when it starts. If another press has
            // reversed the state meanwhile, the newer state decides and controls just asked for
            // are not hidden. The pointer is tested before the flag, since the view may be gone by
            // the time the animation ends.
            if (finished && watched != nullptr)
                watched->setHidden(mControlsHidden);
        });
}

// Closing popovers ------------------------------------------------------------------------------------------

void VorthelVSController::dismissSubpanelPopovers(bool animated)
{
    // Only the main and vector pages are asked to close popovers. They may not exist yet, as this
    // can be called before the view has loaded.
    if (mMainPanel != nullptr)
        mMainPanel->dismissAllPopovers(animated);
    if (mVectorPanel != nullptr)
        mVectorPanel->dismissAllPopovers(animated);
}

void VorthelVSController::dismissControllerPopovers(bool animated)
{
    if (screen == nullptr)
        return;
    // Gathers the popovers the panel opens itself. Several are made on first use and the sequence
    // menu may not exist, so entries can be null; those not on show are left alone. A new popover
    // of the panel has to be added here, or it would stay open when another one opens.
    for (auto* popover : { screen->startMidiLearnPopover, screen->interAppPopover, screen->useInOrvanePopover,
                           screen->presetBrowserPopover, mPresetSaverPopover.get(), scaleOptionPopover(),
                           keyOptionPopover(), polyphonyOptionPopover(),
                           mSequenceMenu != nullptr ? mSequenceMenu->containingPopover() : nullptr })
        if (popover != nullptr && popover->isVisible())
            popover->dismiss(animated);
}

// Closes both groups, the pages' popovers and the panel's own. The toggling helpers call it before
// they present a popover, so it is what keeps two from being open together.
void VorthelVSController::dismissAllPopovers(bool animated)
{
    dismissSubpanelPopovers(animated);
    dismissControllerPopovers(animated);
}

platform::ui::Button* VorthelVSController::midiLearnButton() const
{
    return screen != nullptr ? screen->midiLearnButton : nullptr;
}

platform::ui::Button* VorthelVSController::hiddenControlsButton() const
{
    return screen != nullptr ? screen->hiddenControlsButton : nullptr;
}

// The menu owns this popover, so the pointer is a borrowed one. It is null until
// setupMenusAndPopovers has made the menu, and callers such as setPopoverPassthrough test for
// that.
platform::ui::Popover* VorthelVSController::scaleOptionPopover() const
{
    return screen != nullptr && screen->scaleMenu != nullptr ? screen->scaleMenu->popover() : nullptr;
}

platform::ui::Popover* VorthelVSController::keyOptionPopover() const
{
    return screen != nullptr && screen->keyMenu != nullptr ? screen->keyMenu->popover() : nullptr;
}

platform::ui::Popover* VorthelVSController::polyphonyOptionPopover() const
{
    return screen != nullptr && screen->polyphonyMenu != nullptr ? screen->polyphonyMenu->popover() : nullptr;
}

platform::ui::Popover* VorthelVSController::presetBrowserPopover() const
{
    return screen != nullptr ? screen->presetBrowserPopover : nullptr;
}

platform::ui::Popover* VorthelVSController::startMidiLearnPopover() const
{
    return screen != nullptr ? screen->startMidiLearnPopover : nullptr;
}

platform::ui::Popover* VorthelVSController::interAppPopover() const
{
    return screen != nullptr ? screen->interAppPopover : nullptr;
}

platform::ui::Popover* VorthelVSController::useInOrvanePopover() const
{
    return screen != nullptr ? screen->useInOrvanePopover : nullptr;
}

// Popovers of other screens ---------------------------------------------------------------------------------

namespace
{
/** Opens a popover of a button in the top bar below it, or closes it when it shows. */
void togglePopoverBelow(VorthelVSController& panel, Popover& popover, Button& sender)
{
    // Tested first for the same reason as in toggleMenu: dismissAllPopovers below would close this
    // popover too, and the second press would reopen it.
    if (popover.isVisible())
    {
        popover.dismiss(false);
        return;
    }
    panel.dismissAllPopovers(false);
    // The button may lie several views deep, so its bounds are converted to the coordinates of the
    // panel's root view, from which the popover is presented. The arrow points up at the button.
    popover.presentFromRect(sender.convertRectTo(sender.bounds(), &panel.view()), panel.view(),
                            ArrowDirection::up, true);
}
} // namespace

void VorthelVSController::midiPressed(Button& sender)
{
    if (screen == nullptr)
        return;
    auto& s = *screen;
    // Built at the first press and reused afterwards. Whether the real start screen or the
    // placeholder is made depends on there being a MIDI hub at that moment; a hub that appears
    // later does not replace a placeholder already made.
    if (s.startMidiLearn == nullptr)
    {
        std::unique_ptr<Popover> popover;
        if (auto* hub = midiManager())
        {
            auto start = StartMidiLearnViewController::startMidiLearn(*hub, platform::bundleName);
            s.channelChoice = std::make_unique<Screen::ChannelChoice>(*this);
            start->setDelegate(s.channelChoice.get());
            // The popover is made while the controller still has its own type; after the move
            // below, startMidiLearn knows it just as a general view controller.
            popover = start->makePopover();
            s.startMidiLearn = std::move(start);
        }
        else
        {
            s.startMidiLearn =
                std::make_unique<LaterPage>("MIDI learn", platform::ui::ContentSize{ 320.0f, 200.0f });
            popover = std::make_unique<Popover>(*s.startMidiLearn);
        }
        popover->setBackgroundFactory(panelPopoverBackground);
        // Lets touches through to the whole panel, so its controls can be used while this popover
        // is open.
        popover->setPassthroughViews({ &view() });
        s.startMidiLearnPopover = popover.get();
        // The shortcut pointer was taken before the move, and the popover stays at the same
        // address when the map becomes its owner.
        s.popovers[s.startMidiLearn.get()] = std::move(popover);
    }
    togglePopoverBelow(*this, *s.startMidiLearnPopover, sender);
}

void VorthelVSController::interAppPressed(Button& sender)
{
    if (screen == nullptr)
        return;
    auto& s = *screen;
    // The page is made once, at the first press. Its offer button depends on offersUseInOrvane as
    // it stands then, because setAction works only before the page's view is made.
    if (s.interApp == nullptr)
    {
        s.interApp =
            std::make_unique<LaterPage>("Inter-app audio", platform::ui::ContentSize{ 320.0f, 200.0f });
        // Words that arrived through setAudioDeviceText before the page existed are waiting in the
        // panel and are put in here; later ones go straight to the page.
        s.interApp->setText(audioDeviceText);
        // The program alone offers the host here; inside the host it would offer itself.
        if (offersUseInOrvane)
            s.interApp->setAction("USE IN ORVANE", "offer-orvane",
                                  [this] { orvaneReadyPressed(*mInterAppInfo); });
        auto popover = std::make_unique<Popover>(*s.interApp);
        popover->setBackgroundFactory(panelPopoverBackground);
        popover->setPassthroughViews({ &view() });
        s.interAppPopover = popover.get();
        s.popovers[s.interApp.get()] = std::move(popover);
    }
    togglePopoverBelow(*this, *s.interAppPopover, sender);
}

// Keeps the words in either case, so the order of this call and the first opening of the popover
// does not matter.
void VorthelVSController::setAudioDeviceText(const juce::String& text)
{
    audioDeviceText = text;
    if (screen != nullptr && screen->interApp != nullptr)
        screen->interApp->setText(text);
}

platform::ui::Button* VorthelVSController::useInOrvaneOffer() const
{
    // The page's button exists as a member even when it is not in use, so three things are
    // checked: that the offer is on, that the page was made, and that its view was loaded, which
    // is when the button is given its title and place.
    return offersUseInOrvane && screen != nullptr && screen->interApp != nullptr &&
                   screen->interApp->isViewLoaded()
               ? &screen->interApp->actionButton()
               : nullptr;
}

platform::ui::Label* VorthelVSController::audioDeviceLabel() const
{
    return screen != nullptr && screen->interApp != nullptr ? &screen->interApp->captionLabel() : nullptr;
}

// Reached from the offer inside the I/O popover, with the I/O button as the sender. Opening this
// popover first closes the I/O one through dismissAllPopovers, so it takes over its place under
// the same button.
void VorthelVSController::orvaneReadyPressed(Button& sender)
{
    if (screen == nullptr)
        return;
    auto& s = *screen;
    if (s.useInOrvane == nullptr)
    {
        // The call returns controller and popover together. Both are moved out: the Screen keeps
        // the controller, and the map keeps the popover that shows it.
        auto made = UseInOrvaneViewController::useInOrvaneInPopover(linkOpenerInUse());
        s.useInOrvane = std::move(made.controller);
        s.useInOrvane->setAppNameInButton(appNameInScreens);
        auto popover = std::move(made.popover);
        popover->setBackgroundFactory(panelPopoverBackground);
        popover->setPassthroughViews({ &view() });
        s.useInOrvanePopover = popover.get();
        s.popovers[s.useInOrvane.get()] = std::move(popover);
    }
    togglePopoverBelow(*this, *s.useInOrvanePopover, sender);
}

void VorthelVSController::aboutPressed()
{
    if (screen == nullptr)
        return;
    dismissAllPopovers(false);
    auto& s = *screen;
    // A second press while the about screen is still presented does nothing more than close the
    // popovers. Without this test the assignment below would destroy a screen that is on show.
    if (s.about != nullptr && s.about->presentingController() != nullptr)
        return;
    // Presenting needs a window, so a panel that is not in one makes no screen at all.
    if (view().window() == nullptr)
        return;
    // A new screen each time: it listens for its closing note from its view's load until it closes.
    s.about = std::make_unique<AboutWithPushViewController>(midiManager(), linkOpenerInUse(), defaults,
                                                            std::make_unique<WebPageFetcher>());
    s.about->setTitle("About " + juce::String(appNameInScreens) + " - Build " + juce::String(buildNumber));
    present(*s.about, PresentationStyle::sheet, true);
    s.about->startLoadingFromBundle(userGuidePage);
}

LinkOpener& VorthelVSController::linkOpenerInUse() const
{
    return linkOpener != nullptr ? *linkOpener : LinkOpener::system();
}

// The two strings are read side by side, letter and mark at the same semitone: note 1 gives "C#
// 0", note 10 gives "Bb 0", and a blank mark leaves two spaces, as in "E  0". Six octaves of 12
// and the closing C are 73 titles, the first for note 24 and the last for note 96. Both strings
// must stay twelve characters long.
juce::StringArray VorthelVSController::sequencerRowTitles()
{
    static constexpr const char* letters = "CCDDEFFGGABB";
    static constexpr const char* marks = " # #  # # b ";
    juce::StringArray titles;
    for (int octave = 0; octave <= 5; ++octave)
        for (int note = 0; note < 12; ++note)
            titles.add(juce::String::formatted("%c%c %d", letters[note], marks[note], octave));
    titles.add("C  6");
    return titles;
}

const VorthelVSController::SequencerRequest& VorthelVSController::lastSequencerRequest() const
{
    // Gives callers an empty request to refer to before the view has loaded, so the method can
    // return a reference in both cases.
    static const SequencerRequest none;
    return screen != nullptr ? screen->sequencerRequest : none;
}

void VorthelVSController::sequencerPressed(Button& /*sender*/)
{
    if (screen == nullptr || mKeyboard == nullptr)
        return;
    dismissAllPopovers(false);
    // The piano roll opens on the two octaves from the keyboard's left edge.
    auto& request = screen->sequencerRequest;
    request.titles = sequencerRowTitles();
    // The scroll position counts octaves, so 12 times it is a distance in semitones, rounded to
    // the nearest note. At a position of 2 with the keyboard starting at note 24, begin is 48 and
    // end, two octaves on, is 72.
    request.begin = int(std::lround(mKeyboard->keyboardScrollPos() * 12.0f + float(mKeyboard->noteStart())));
    request.end = request.begin + 24;
    request.lowest = 24;
    // One past the top note: the 73 rows from 24 end at note 96.
    request.highest = 97;

    // An editor that exists is left as it is, so the press has then just renewed the stored
    // request. Without a machine there is no loop to edit and none is made.
    if (screen->sequencer != nullptr || audioProcessor() == nullptr)
        return;
    // The undo history belongs to the root; a panel without one opens the editor with a null
    // history.
    auto* history = orvane() != nullptr ? &orvane()->history() : nullptr;
    screen->sequencer = std::make_unique<SequencerViewController>(copyManager(), history);
    // The grid button offers the quantize menu, driving the editor.
    screen->sequencer->gridMenuFactory =
        [](SequenceProtocol& editor) -> std::unique_ptr<platform::ui::ViewController>
    {
        auto menu = std::make_unique<QuantizeMenuController>();
        menu->setDelegate(&editor);
        return menu;
    };
    // Moves the editor instead of deleting it, because this runs from inside the editor that is
    // closing. It frees the slot, so the next press can make a new editor, and the move releases
    // the one closed before it.
    screen->sequencer->onClosed = [this]
    {
        if (screen != nullptr)
            screen->closedSequencer = std::move(screen->sequencer);
    };
    // A copy in the form the editor takes; the request keeps its own list for
    // lastSequencerRequest.
    std::vector<juce::String> titles(request.titles.begin(), request.titles.end());
    // The last step, so that the menu factory and the closing callback are in place before the
    // editor can be used or closed.
    screen->sequencer->edit(*this, "untitled", std::move(titles), request.begin, request.end, request.lowest,
                            request.highest);
}

// An editor object may exist without being open, so isOpen is asked as well. selectSubPanel and
// the two notifications below go through here and therefore leave an editor that is not open
// alone.
SequencerViewController* VorthelVSController::sequencerEditor() const
{
    return screen != nullptr && screen->sequencer != nullptr && screen->sequencer->isOpen()
               ? screen->sequencer.get()
               : nullptr;
}

void VorthelVSController::sequenceChanged(int sequenceIndex)
{
    // The base class handles the change first, so the editor is told after the panel's own part is
    // done.
    MachineViewController::sequenceChanged(sequenceIndex);
    if (auto* editor = sequencerEditor())
        editor->sequenceChanged(sequenceIndex);
}

void VorthelVSController::engineRecordedEvent()
{
    if (auto* editor = sequencerEditor())
        editor->newEvent();
}

// MIDI-learn markers ----------------------------------------------------------------------------------------

bool VorthelVSController::hiddenControlKnobsMidiLearnOverlayControl(const View& control) const
{
    // Turns the knob into a pointer to its View part before comparing, so both sides are addresses
    // of the same kind. A knob that has not been made yet is null and matches no control.
    const auto is = [&control](const View* knob) { return &control == knob; };
    if (is(mMasterVolumeKnob) || is(mBendRangeKnob))
        return true;
    if (is(mGlideKnob) || is(mUnisonDetuneKnob))
        return !mControlsHidden;
    return false;
}

// The order of the cases matters. Keyboard and wheels are outside the pages, so they are dealt
// with before the test for the page on show would turn them away; buttons are sorted out after it,
// and what is left gets the default marker. The caller owns the marker, which is in the view tree
// already.
std::unique_ptr<MidiLearnMarker> VorthelVSController::makeMidiLearnOverlayForControl(View& control)
{
    if (&control == mKeyboard)
    {
        // The keyboard is 2408 points wide and mostly clipped, so a marker centred on it could lie
        // out of sight. The marker is fitted to the container that shows the keys and added to the
        // panel's root, with the container's centre converted to the root's coordinates.
        auto* area = mKeyboard->superview();
        auto marker = MidiLearnMarker::overlayForControl(control, *area);
        view().addSubview(*marker);
        marker->setCenter(area->convertPointTo(area->bounds().getCentre(), &view()));
        return marker;
    }
    if (&control == static_cast<View*>(mPitchBendWheel) || &control == static_cast<View*>(mModWheel))
        return MidiLearnMarker::defaultMarkerFor(control);
    // Only the page on show is learned, besides the panel's knobs that show.
    const bool onShownPage = mSelectedView != nullptr && control.isDescendantOf(*mSelectedView);
    // Passing either test is enough: the front view's knobs are not inside a page, and a page's
    // controls are not in the list of knobs. While the envelope editor is the selected view, the
    // controls of the page behind it fail both.
    if (!hiddenControlKnobsMidiLearnOverlayControl(control) && !onShownPage)
        return nullptr;
    if (dynamic_cast<IndicatorKnob*>(&control) != nullptr)
    {
        // Our knobs draw their dial filling their bounds (the caption is a label of its own), so the ring
        // sits on the dial's centre.
        auto marker = MidiLearnMarker::overlayForControl(control);
        control.addSubview(*marker);
        marker->setCenter(control.bounds().getCentre());
        return marker;
    }
    // Buttons are learned without a marker.
    if (dynamic_cast<Button*>(&control) != nullptr)
        return nullptr;
    return MidiLearnMarker::defaultMarkerFor(control);
}

} // namespace orvane
