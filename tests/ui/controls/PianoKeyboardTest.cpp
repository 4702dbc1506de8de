/*
 * Plays scripted fingers on an on-screen piano and checks which notes it presses and releases, how
 * it scrolls and zooms, and which keys light up. The fixture nests the keyboard in a narrower
 * container inside a window root, so positions on it are converted to window points before they
 * are dispatched. The keyboard reports to a delegate that writes each call as a line of text, and
 * tests compare these lines in order. Lighting takes a separate path, through the note handlers.
 * The last two tests check note names and scale tables without a keyboard.
 */
#include "ui/controls/PianoKeyboard.h"

#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"
#include "ui/controls/KeyboardPictures.h"
#include "ui/controls/Scales.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using orvane::KeyboardDelegate;
using orvane::KeyboardPictures;
using orvane::PianoKey;
using orvane::PianoKeyboard;
using platform::ui::ImageLibrary;
using platform::ui::ImageView;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::Touch;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;

using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;
using Lines = std::vector<std::string>;

// Presses, releases and octave changes share one list, so a test sees their order across fingers
// and not just their number.
struct KeyboardLog : KeyboardDelegate
{
    Lines seen;
    void octaveChanged(int octave) override { seen.push_back("octave " + std::to_string(octave)); }
    void keyPress(PianoKey&, int note) override { seen.push_back("press " + std::to_string(note)); }
    void keyUp(PianoKey&, int note) override { seen.push_back("up " + std::to_string(note)); }
};

constexpr int firstNote = 24;
// Notes 24 to 96: six octaves of twelve keys and one more C on top.
constexpr int keyCount = 73;
constexpr int whiteWidth = 55;
constexpr float containerWidth = 944.0f;

/** The synthesizer's keyboard: 73 keys from note 24, white keys 55 wide, black row raised 10 points, four
    strips behind, in a container narrower than the keyboard. */
struct Keyboard : ::testing::Test
{
    const juce::ScopedJuceInitialiser_GUI gui;
    ManualToolkitClock clock;
    ScopedToolkitClock scopedClock{ clock };
    View root{ Rect(0, 0, 1024, 768) };
    View container{ Rect(40, 300, containerWidth, 130) };
    // 43 white keys at 56 points each, the width of 55 and a gap of one.
    PianoKeyboard keyboard{ Rect(0, 0, 43 * 56, 130) };
    TouchDispatcher dispatcher{ root };
    KeyboardLog delegate;

    Keyboard()
    {
        root.setWindowRoot(true);
        root.addSubview(container);
        container.addSubview(keyboard);
        orvane::registerKeyboardPictures(ImageLibrary::shared());
        std::vector<std::unique_ptr<View>> strips;
        for (int i = 0; i < 4; ++i)
        {
            const auto size = KeyboardPictures::whiteStripSize.toFloat();
            auto strip = std::make_unique<ImageView>(Rect(0, 0, size.x, size.y));
            strip->setImage(ImageLibrary::shared().image("WhiteKeysAll"));
            strips.push_back(std::move(strip));
        }
        keyboard.setupWithWhiteKeyImageName("WhiteKeyOn", "", "BlackKeyOn", "BlackKeyOff", std::move(strips),
                                            whiteWidth, firstNote, keyCount, 0, -10);
        keyboard.addHiResPianoKeys("", "white_key_on_hires", "black_key_off_hires", "black_key_on_hires");
        keyboard.setDelegate(&delegate);
    }

    /** A window point on a key: low on a white key (clear of the black keys), mid-way down a black one. */
    Point onKey(const PianoKey& key) const
    {
        const auto frame = key.frame();
        const bool black = std::find(keyboard.blackKeys().begin(), keyboard.blackKeys().end(), &key) !=
                           keyboard.blackKeys().end();
        // The conversion uses the keyboard's position and zoom at the time of the call. A script
        // built from these points keeps them fixed in the window even when the keyboard then
        // scrolls.
        return keyboard.convertPointTo({ frame.getCentreX(), black ? 40.0f : 115.0f }, nullptr);
    }
    /** The key at an index of the key list (chromatic mode: the key of note firstNote + index). */
    const PianoKey& key(int index) const { return *keyboard.keys()[static_cast<size_t>(index)]; }
    // Picks the key by its place, so after changeScale it still finds the key that played this
    // note in the first layout, not the one that plays it now.
    Point onNote(int note) const { return onKey(key(note - firstNote)); }

    void play(const TouchScript& script) { script.play(dispatcher, clock); }
    // Zero at the left end and negative once scrolled to the right.
    float originX() const { return keyboard.frame().getX(); }
};

// Layout ----------------------------------------------------------------------------------------------------

TEST_F(Keyboard, SeventyThreeKeysLieAsAPianoWithBlackKeysInFront)
{
    // Six octaves give 42 white and 30 black keys, and the C on top is the 43rd white one. The
    // sizes are asserted because the checks below index these lists.
    ASSERT_EQ(keyboard.keys().size(), 73u);
    ASSERT_EQ(keyboard.whiteKeys().size(), 43u);
    ASSERT_EQ(keyboard.blackKeys().size(), 30u);

    const auto whiteSize = KeyboardPictures::whiteKeySize.toFloat();
    for (size_t i = 0; i < keyboard.whiteKeys().size(); ++i)
        EXPECT_EQ(keyboard.whiteKeys()[i]->frame(),
                  Rect(56.0f * static_cast<float>(i), 0, whiteSize.x, whiteSize.y))
            << "white key " << i;

    // Note 25 straddles the boundary after the first white key.
    const auto blackSize = KeyboardPictures::blackKeySize.toFloat();
    EXPECT_EQ(key(1).frame(), Rect(56.0f - blackSize.x / 2.0f + 1.0f, -10.0f, blackSize.x, blackSize.y));
    // Note 27 after the second; no black key between E and F (28, 29).
    EXPECT_EQ(key(3).frame().getX(), 112.0f - blackSize.x / 2.0f + 1.0f);
    // Index 4 is note 28, directly after the black note 27, so it must be a white key.
    EXPECT_FALSE(std::find(keyboard.blackKeys().begin(), keyboard.blackKeys().end(), &key(4)) !=
                 keyboard.blackKeys().end());

    for (int i = 0; i < keyCount; ++i)
        EXPECT_EQ(keyboard.noteForKey(key(i)), firstNote + i);

    // Every black key is in front of every white key.
    const auto order = keyboard.subviews();
    const auto position = [&](const View* v)
    { return std::find(order.begin(), order.end(), v) - order.begin(); };
    for (auto* black : keyboard.blackKeys())
        EXPECT_GT(position(black), position(keyboard.whiteKeys().back()));

    ASSERT_EQ(keyboard.backgrounds().size(), 4u);
    // 784 points hold 14 white keys at 56 each, so a strip covers two octaves and the third one
    // starts at 1568.
    EXPECT_EQ(keyboard.backgrounds()[2]->frame().getX(), 2.0f * 784.0f);
    EXPECT_EQ(keyboard.numOctaves(), 6);
}

TEST_F(Keyboard, TheHitTestFindsBlackKeysFirstAndAllowsTwoPointsAroundAKey)
{
    // The middle of this key is at x 57, which the second white key also covers from 56 on; the
    // black one has to win.
    const auto black = key(1).frame();
    EXPECT_EQ(keyboard.findButtonAtPoint(black.getCentre()), &key(1));
    EXPECT_EQ(keyboard.findButtonAtPoint({ 10, 120 }), &key(0));
    // Below the keys by one point still hits; by three points hits nothing.
    EXPECT_EQ(keyboard.findButtonAtPoint({ 10, 131 }), &key(0));
    EXPECT_EQ(keyboard.findButtonAtPoint({ 10, 133 }), nullptr);
}

TEST_F(Keyboard, ZoomingTheLayoutToOneGivesTheSetUpLayoutAndTwoDoublesTheKeys)
{
    std::vector<Rect> before;
    for (auto* k : keyboard.keys())
        before.push_back(k->frame());
    keyboard.adjustKeyboardZoom(1.0f, {});
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(keyboard.keys()[i]->frame(), before[i]) << "key " << i;

    keyboard.adjustKeyboardZoom(2.0f, {});
    // The width doubles from 55 to 110 but the one point gap does not, so the keys are 111 apart
    // and the fourth starts at 333. The height stays 130.
    EXPECT_EQ(keyboard.whiteKeys()[3]->frame(), Rect(3 * 111.0f, 0, 110, 130));
    EXPECT_EQ(keyboard.backgrounds()[1]->frame().getX(), 2.0f * 784.0f);
}

// Fingers ---------------------------------------------------------------------------------------------------

TEST_F(Keyboard, TwoFingersSlidingEachReleaseTheirKeyBeforePressingTheNext)
{
    play(TouchScript()
             .down(0, onNote(30))
             .wait(0.05)
             .down(1, onNote(40))
             .wait(0.05)
             .move(0, onNote(31))
             .move(1, onNote(41))
             .wait(0.05)
             .move(0, onNote(31) + Point(3, 0)) // within the same key: nothing
             .wait(0.05)
             .up(1, onNote(41))
             .wait(0.05)
             .up(0, onNote(31)));
    // At each slide the old note ends before the new one begins, and the 3 point move within a key
    // adds no line.
    EXPECT_EQ(delegate.seen,
              (Lines{ "press 30", "press 40", "up 30", "press 31", "up 40", "press 41", "up 41", "up 31" }));
    EXPECT_TRUE(keyboard.pressedKeys().empty());
}

TEST_F(Keyboard, SlidingOntoAKeyOutsideTheContainerReleasesAndPressesNothing)
{
    // Note 52's key straddles the container's right edge (944); note 53's lies beyond it.
    ASSERT_LT(key(52 - firstNote).frame().getX(), containerWidth);
    // White key 16 covers 896 to 951, across the edge at 944, and key 17 starts at 952. Both are
    // asserted because the test would prove nothing in another layout.
    ASSERT_GT(key(53 - firstNote).frame().getX(), containerWidth);
    const auto inside = keyboard.convertPointTo({ 900, 115 }, nullptr);
    play(TouchScript().down(0, inside).wait(0.05).move(0, onNote(53)).wait(0.05).up(0, onNote(53)));
    EXPECT_EQ(delegate.seen, (Lines{ "press 52", "up 52" }));
}

TEST_F(Keyboard, AChordOfThreeFingersPressesThreeKeysAndReleasesEachAsItsFingerLifts)
{
    play(TouchScript()
             .down(0, onNote(36))
             .down(1, onNote(40))
             .down(2, onNote(43))
             .wait(0.1)
             .up(1, onNote(40)));
    EXPECT_EQ(delegate.seen, (Lines{ "press 36", "press 40", "press 43", "up 40" }));
    ASSERT_EQ(keyboard.pressedKeys().size(), 2u);
    EXPECT_EQ(keyboard.noteForKey(*keyboard.pressedKeys()[0]), 36);
    EXPECT_EQ(keyboard.noteForKey(*keyboard.pressedKeys()[1]), 43);
    EXPECT_EQ(keyboard.touchWidth(), 4 * 56.0f); // two fingers left, on C and G: four white keys apart

    play(TouchScript().up(0, onNote(36)).up(2, onNote(43)));
    EXPECT_EQ(delegate.seen.size(), 6u);
    EXPECT_TRUE(keyboard.pressedKeys().empty());
    // Fingers never change the look: only the engine's echo does.
    EXPECT_FALSE(key(36 - firstNote).isSelected());
}

TEST_F(Keyboard, AFingerLeavingTheKeysReleasesItsKeyAndPressesAgainWhenItComesBack)
{
    // y 160 is 30 points under the keys, well past the two point margin of the hit test.
    const auto below = keyboard.convertPointTo({ 200, 160 }, nullptr); // under the keys, still in the window
    play(TouchScript()
             .down(0, onNote(28))
             .wait(0.05)
             .move(0, below)
             .wait(0.05)
             .move(0, below + Point(10, 0))
             .wait(0.05)
             .move(0, onNote(29))
             .wait(0.05)
             .up(0, onNote(29)));
    // The second move outside adds nothing, because the first already released the note. The
    // finger is still followed, so coming back presses a key without a new landing.
    EXPECT_EQ(delegate.seen, (Lines{ "press 28", "up 28", "press 29", "up 29" }));
}

TEST_F(Keyboard, CancelledFingersReleaseTheirKeys)
{
    play(TouchScript().down(0, onNote(36)).down(1, onNote(37)));
    dispatcher.cancelAll();
    // A cancel has to release like a lift, or the delegate would never learn that the notes are
    // over.
    EXPECT_EQ(delegate.seen, (Lines{ "press 36", "press 37", "up 36", "up 37" }));
    EXPECT_TRUE(keyboard.pressedKeys().empty());
}

// Scrolling and octaves -------------------------------------------------------------------------------------

TEST_F(Keyboard, OctavesCountSevenWhiteKeysAndScrollingStopsAtBothEnds)
{
    EXPECT_EQ(keyboard.currentOctave(), 0);
    // Two octaves are 14 keys at 56 points, so the origin goes to -784. The scroll position counts
    // octaves of 7 x 55 = 385 points instead, which gives about 2.04 and so octave 2.
    keyboard.setCurrentOctave(2, false);
    EXPECT_EQ(originX(), -784.0f);
    EXPECT_EQ(keyboard.currentOctave(), 2);
    EXPECT_NEAR(keyboard.keyboardScrollPos(), 784.0 / 385.0, 1e-5);

    keyboard.scrollByWhiteKeyCount(-7, true); // animated: the position is set at once
    EXPECT_EQ(keyboard.currentOctave(), 1);
    EXPECT_EQ(originX(), -392.0f);

    keyboard.scrollByWhiteKeyCount(-14, false); // past the left end: no gap
    EXPECT_EQ(originX(), 0.0f);

    keyboard.scrollByWhiteKeyCount(40, false); // past the right end: the container ends at pixelMax
    // 2405 - 944 = 1461 is as far as this scrolls, and 1461 / 385 = 3.79 makes octave 3.
    EXPECT_EQ(originX(), -(2405.0f - containerWidth));
    EXPECT_EQ(keyboard.currentOctave(), 3);
    // One line for each octave a move arrived at; octaves passed on the way, such as 1 and 2 in
    // the last move, are not reported.
    EXPECT_EQ(delegate.seen, (Lines{ "octave 2", "octave 1", "octave 0", "octave 3" }));

    // Octave arithmetic: never negative, whole octaves of 7 x 55 points.
    EXPECT_EQ(keyboard.octaveForPos(100.0f), 0);
    EXPECT_EQ(keyboard.octaveForPos(-384.0f), 0);
    EXPECT_EQ(keyboard.octaveForPos(-385.0f), 1);
    EXPECT_EQ(keyboard.octaveForPos(-1155.0f), 3);
}

TEST_F(Keyboard, WithScrollingUnlockedOneFingerScrollsAndNoFingerSlidesBetweenKeys)
{
    keyboard.setScrollLock(false);
    const auto start = onNote(43);
    TouchScript script;
    script.down(0, start).down(1, onNote(45));
    // Eight steps of 50 add up to 400 points, just enough to pass one octave at 385.
    for (int step = 1; step <= 8; ++step)
        script.wait(0.02).move(0, start - Point(50.0f * static_cast<float>(step), 0));
    play(script.wait(0.02).move(1, onNote(47)));
    // Both fingers pressed; neither slid; the keyboard followed finger 0.
    EXPECT_EQ(delegate.seen, (Lines{ "press 43", "press 45", "octave 1" }));
    EXPECT_NEAR(originX(), -400.0f, 0.01f);

    play(TouchScript().up(0, start - Point(400, 0)).up(1, onNote(47)));
    EXPECT_EQ(delegate.seen.size(), 5u);
    EXPECT_FALSE(keyboard.trackingTouchID().has_value());
}

TEST_F(Keyboard, LockingScrollWhileAFingerScrollsLetsFingersSlideAgainOnceItLifts)
{
    keyboard.setScrollLock(false);
    play(TouchScript().down(0, onNote(33)));
    // The finger already tracked for scrolling has to be forgotten when it lifts, although the
    // lock is on by then. If it stayed tracked, the later slide from 30 to 31 could still be held
    // back.
    keyboard.setScrollLock(true);
    play(TouchScript()
             .up(0, onNote(33))
             .wait(0.1)
             .down(1, onNote(30))
             .wait(0.05)
             .move(1, onNote(31))
             .up(1, onNote(31)));
    EXPECT_EQ(delegate.seen, (Lines{ "press 33", "up 33", "press 30", "up 30", "press 31", "up 31" }));
}

// Pinch -----------------------------------------------------------------------------------------------------

/** Two fingers about the middle of the container, placed by their distance in the keyboard's coordinates. */
struct Pinch : Keyboard
{
    Point fingerAt(float keyboardX) const { return keyboard.convertPointTo({ keyboardX, 60 }, nullptr); }

    void down(float width)
    {
        // Both fingers go in one dispatch, so that they arrive as a pair and not as one finger
        // after the other.
        dispatcher.dispatch({ { 0, Touch::Phase::began, fingerAt(400 - width / 2) },
                              { 1, Touch::Phase::began, fingerAt(400 + width / 2) } });
    }
    void stretchTo(float width)
    {
        // The middle is asked for anew, since an earlier zoom may have moved it in the keyboard's
        // coordinates.
        const auto centre = keyboard.touchCenter();
        dispatcher.dispatch({ { 0, Touch::Phase::moved, fingerAt(centre - width / 2) },
                              { 1, Touch::Phase::moved, fingerAt(centre + width / 2) } });
    }
    void up() { dispatcher.dispatch({ { 0, Touch::Phase::ended, {} }, { 1, Touch::Phase::ended, {} } }); }
};

TEST_F(Pinch, AStepOnlyZoomsBetweenNineTenthsAndTwoAndSwapsToSharperPicturesFromOne)
{
    // Zooming is locked until asked for: the next test leaves the lock alone and nothing scales.
    keyboard.setZoomLock(false);
    down(100);
    stretchTo(95);
    EXPECT_NEAR(keyboard.currentZoomLevel(), 0.95f, 1e-4f);
    EXPECT_FALSE(keyboard.usesHiResImages());
    // After the first step the fingers are 95 / 0.95 = 100 apart again in the rescaled keyboard,
    // so the new ratio is 110 / 100 and the level 0.95 x 1.1 = 1.045.
    stretchTo(110); // 1.1 x 0.95
    EXPECT_NEAR(keyboard.currentZoomLevel(), 1.045f, 1e-4f);
    EXPECT_TRUE(keyboard.usesHiResImages());
    const auto sharp = ImageLibrary::shared().image("white_key_on_hires", PianoKeyboard::hiResPictureScale);
    EXPECT_EQ(keyboard.whiteKeys()[0]->imageForState(platform::ui::Control::selected).getWidth(),
              sharp.getWidth());
    stretchTo(100.0f * 1.5f / 1.045f); // to 1.5
    EXPECT_NEAR(keyboard.currentZoomLevel(), 1.5f, 1e-3f);
    up();

    // A new pinch multiplies the level the last one left: 1.5 x 150 / 100 = 2.25. A refused step
    // leaves the level as it was instead of stopping at the limit.
    down(100);
    stretchTo(150); // 2.25 is not below 2: refused, nothing moves
    EXPECT_NEAR(keyboard.currentZoomLevel(), 1.5f, 1e-3f);
    EXPECT_NEAR(keyboard.transform().mat00, 1.5f, 1e-3f);
    stretchTo(50); // 0.75 is not above 0.9
    EXPECT_NEAR(keyboard.currentZoomLevel(), 1.5f, 1e-3f);
    up();
}

TEST_F(Pinch, ALockedZoomIgnoresTwoFingers)
{
    down(100);
    stretchTo(150);
    EXPECT_EQ(keyboard.currentZoomLevel(), 1.0f);
    EXPECT_TRUE(keyboard.transform().isIdentity());
    up();
}

// Scale mode ------------------------------------------------------------------------------------------------

struct ScaleCase
{
    int scale;
    int keyNote;
    // Notes expected on the white keys from the left. firstTitles is read with the same index, so
    // it must be at least as long.
    std::vector<int> firstNotes;
    Lines firstTitles;
};

class ScaleMode : public Keyboard, public ::testing::WithParamInterface<ScaleCase>
{
};

TEST_P(ScaleMode, WhiteKeysPlayTheScaleFromTheKeyNoteTitledWithTheirNames)
{
    const auto& c = GetParam();
    keyboard.changeScale(c.scale, c.keyNote);
    for (size_t i = 0; i < c.firstNotes.size(); ++i)
    {
        const auto& white = *keyboard.whiteKeys()[i];
        EXPECT_EQ(keyboard.noteForKey(white), c.firstNotes[i]) << "white key " << i;
        EXPECT_EQ(white.titleForState(platform::ui::Control::normal).toStdString(), c.firstTitles[i]);
    }
    for (auto* black : keyboard.blackKeys())
        EXPECT_TRUE(black->isHidden());

    // What a finger plays is what the key shows.
    play(TouchScript().tap(onKey(*keyboard.whiteKeys()[1])));
    // In the first case the second white key gives 27, though it stands where 26 was in the
    // chromatic layout.
    EXPECT_EQ(delegate.seen,
              (Lines{ "press " + std::to_string(c.firstNotes[1]), "up " + std::to_string(c.firstNotes[1]) }));
}

// White key i plays the key note plus the interval at i modulo the scale's length, and 12 more for
// each full pass. In the five-note scale 12 from 24, key 5 begins a second pass with 24 + 12 + 0 =
// 36, and key 6 adds 3 to give 39. The cases also cover six and seven note scales, key notes other
// than C, and titles with sharps and flats.
INSTANTIATE_TEST_SUITE_P(
    Keyboard, ScaleMode,
    ::testing::Values(
        ScaleCase{ 12, 24, { 24, 27, 29, 31, 34, 36, 39 }, { "C1", "Eb1", "F1", "G1", "Bb1", "C2", "Eb2" } },
        ScaleCase{
            1, 24, { 24, 26, 28, 29, 31, 33, 35, 36 }, { "C1", "D1", "E1", "F1", "G1", "A1", "B1", "C2" } },
        ScaleCase{ 8, 34, { 34, 37, 38, 41, 43, 44, 46 }, { "Bb1", "C#2", "D2", "F2", "G2", "G#2", "Bb2" } },
        ScaleCase{
            17, 26, { 26, 28, 30, 32, 34, 36, 38 }, { "D1", "E1", "F#1", "G#1", "Bb1", "C2", "D2" } }));

TEST_F(Keyboard, ChromaticModeWithAKeyNoteTransposesEveryKeyAndBringsTheBlackKeysBack)
{
    keyboard.changeScale(12, 24);
    keyboard.changeScale(0, 26);
    EXPECT_EQ(keyboard.noteStart(), 26);
    for (auto* black : keyboard.blackKeys())
        EXPECT_FALSE(black->isHidden());
    EXPECT_TRUE(keyboard.whiteKeys()[1]->titleForState(platform::ui::Control::normal).isEmpty());
    // The keys keep their places and shapes: the first one stands where 24 was and now plays 26.
    play(TouchScript().tap(onKey(key(0))).tap(onKey(key(1))));
    EXPECT_EQ(delegate.seen, (Lines{ "press 26", "up 26", "press 27", "up 27" }));

    // Each of these calls changes one setting and keeps the other, so the third white key plays 24
    // + 4 = 28.
    keyboard.changeKey(24);
    keyboard.changeScale(1);
    EXPECT_EQ(keyboard.scale(), 1);
    EXPECT_EQ(keyboard.noteForKey(*keyboard.whiteKeys()[2]), 28);
}

TEST_F(Keyboard, ChangingTheScaleUnderAHeldKeyReleasesTheNoteItWasPlaying)
{
    // The fourth white key plays 29 now and 31 in the minor pentatonic scale from 24.
    play(TouchScript().down(0, onNote(29)));
    keyboard.changeScale(12, 24);
    play(TouchScript().up(0, onNote(29)));
    // The release has to name 29, the note that was pressed. Looked up at the lift, the key would
    // give 31, and 29 would be left without its release.
    EXPECT_EQ(delegate.seen, (Lines{ "press 29", "up 29" }));
    EXPECT_TRUE(keyboard.pressedKeys().empty());
}

TEST_F(Keyboard, NoKeyEverPlaysANoteAbove127)
{
    // 43 white keys over a five-note scale reach eight octaves and more above the key note.
    for (int keyNote = 24; keyNote <= 35; ++keyNote)
        for (int scale : { 0, 1, 11, 12 })
        {
            keyboard.changeScale(scale, keyNote);
            for (auto* k : keyboard.keys())
                EXPECT_EQ(k->isEnabled(), keyboard.noteForKey(*k) <= 127)
                    << "scale " << scale << " key " << keyNote << " note " << keyboard.noteForKey(*k);
        }

    // The last white key is number 42 counted from 0: eight passes of five notes and two over, so
    // 28 + 96 + 4 = 128, one past the range. Key 39, used below it, plays 28 + 84 + 9 = 121.
    keyboard.changeScale(11, 28);
    auto* top = keyboard.whiteKeys().back();
    ASSERT_GT(keyboard.noteForKey(*top), 127);
    auto* belowTop = keyboard.whiteKeys()[keyboard.whiteKeys().size() - 4];
    ASSERT_LE(keyboard.noteForKey(*belowTop), 127);
    // Brings both keys inside the container, since sliding onto a key outside it presses nothing.
    // The clear then drops the octave line that this scroll causes.
    keyboard.scrollByWhiteKeyCount(43, false);
    delegate.seen.clear();

    const int last = keyboard.noteForKey(*belowTop);
    play(TouchScript()
             .tap(onKey(*top))
             .down(0, onKey(*belowTop))
             .wait(0.05)
             .move(0, onKey(*top))
             .wait(0.05)
             .up(0, onKey(*top)));
    // The tap on the top key leaves no line, and sliding onto it releases the old note without
    // pressing a new one.
    EXPECT_EQ(delegate.seen, (Lines{ "press " + std::to_string(last), "up " + std::to_string(last) }));

    // Back in range the keys play again.
    keyboard.changeScale(0, 24);
    EXPECT_TRUE(top->isEnabled());
}

TEST_F(Keyboard, KeysOutOfMidiRangeAreDrawnDimmed)
{
    keyboard.changeScale(11, 28);
    keyboard.scrollByWhiteKeyCount(43, false);
    const auto shot = container.snapshot(1.0f);
    const auto brightnessUnder = [&](const PianoKey& k)
    {
        const auto p = keyboard.convertPointTo({ k.frame().getCentreX(), 100.0f }, &container).toInt();
        return shot.getPixelAt(p.x, p.y).getBrightness();
    };
    const auto& whites = keyboard.whiteKeys();
    ASSERT_FALSE(whites.back()->isEnabled());
    ASSERT_TRUE(whites[whites.size() - 4]->isEnabled());
    // Compared with an enabled key and not with a fixed value, so the check does not hang on the
    // exact colours of the pictures.
    EXPECT_LT(brightnessUnder(*whites.back()), 0.6f * brightnessUnder(*whites[whites.size() - 4]));
}

TEST_F(Keyboard, MovingByAScrollValueStaysWithinItsLimits)
{
    // The result is the position reached, not the distance moved. 300 + 900 would be 1200 and is
    // held at 1000, lower than the 1461 that scrolling by white keys can reach; going back stops
    // at 0.
    EXPECT_EQ(keyboard.moveKeyboardBy(300.0f), 300.0f);
    EXPECT_EQ(originX(), -300.0f);
    EXPECT_EQ(keyboard.moveKeyboardBy(900.0f), 1000.0f);
    EXPECT_EQ(originX(), -1000.0f);
    EXPECT_EQ(keyboard.moveKeyboardBy(-2000.0f), 0.0f);
    EXPECT_EQ(originX(), 0.0f);
}

// Pressed look ----------------------------------------------------------------------------------------------

TEST_F(Keyboard, TheEngineNotesLightTheirKeysAndNotesWithoutAKeyChangeNothing)
{
    keyboard.handleNoteOn(30);
    EXPECT_TRUE(key(6).isSelected());
    keyboard.handleNoteOn(10);
    keyboard.handleNoteOn(200);
    int lit = 0;
    for (auto* k : keyboard.keys())
        lit += k->isSelected() ? 1 : 0;
    EXPECT_EQ(lit, 1);
    keyboard.handleNoteOff(30);
    EXPECT_FALSE(key(6).isSelected());

    keyboard.changeScale(12, 24);
    // In scale mode the lookup follows the scale: 27 is on the second white key, and 25 below has
    // no key at all.
    keyboard.handleNoteOn(27);
    EXPECT_TRUE(keyboard.whiteKeys()[1]->isSelected());
    keyboard.handleNoteOn(25); // not in the scale
    keyboard.handleNoteOn(36);
    keyboard.allNotesOff();
    for (auto* k : keyboard.keys())
        EXPECT_FALSE(k->isSelected());

    // noteOn takes a place in the key list, not a note, and highlights the key where the handlers
    // select it. 73 is one past the last place.
    EXPECT_EQ(keyboard.noteOn(3), &key(3));
    EXPECT_TRUE(key(3).isHighlighted());
    EXPECT_EQ(keyboard.noteOn(73), nullptr);
}

// Note helpers ----------------------------------------------------------------------------------------------

TEST(NoteNames, OctavesTruncateTowardZeroAndNamesFollowThePitchClass)
{
    struct Case
    {
        int note;
        const char* name;
        int octave;
        bool white;
    };
    // Octaves are (note - 12) / 12 cut toward zero: 24 gives 1 and 0 gives -1, but 6 gives -6 / 12
    // = 0 and so shares octave 0 with 23.
    for (const auto& c : { Case{ 24, "C", 1, true }, Case{ 48, "C", 3, true }, Case{ 62, "D", 4, true },
                           Case{ 63, "Eb", 4, false }, Case{ 70, "Bb", 4, false }, Case{ 23, "B", 0, true },
                           Case{ 6, "F#", 0, false }, Case{ 0, "C", -1, true }, Case{ 127, "G", 9, true } })
    {
        EXPECT_EQ(orvane::getNoteName(c.note), c.name) << c.note;
        EXPECT_EQ(orvane::getOctaveNumber(c.note), c.octave) << c.note;
        EXPECT_EQ(orvane::isWhiteKey(c.note), c.white) << c.note;
    }
}

TEST(Scales, EveryScaleRisesFromItsKeyNoteWithinAnOctave)
{
    EXPECT_EQ(orvane::scaleName(0), "Chromatic");
    EXPECT_EQ(orvane::scaleName(11), "Major Pentatonic");
    EXPECT_EQ(orvane::scaleName(25), "Half Diminished");
    for (int s = 0; s < orvane::scaleCount; ++s)
    {
        const auto& scale = orvane::scaleFor(s);
        // Asserted because the length is used as an index into the intervals below.
        ASSERT_GE(scale.length, 5);
        ASSERT_LE(scale.length, 12);
        EXPECT_EQ(scale.intervals[0], 0) << scale.name;
        for (int i = 1; i < 12; ++i)
        {
            const auto at = static_cast<size_t>(i);
            // The table has twelve slots; those past the scale's length must hold 0.
            if (i < scale.length)
                EXPECT_GT(scale.intervals[at], scale.intervals[at - 1]) << scale.name;
            else
                EXPECT_EQ(scale.intervals[at], 0) << scale.name;
        }
        // Below 12, the last note stays under the key note's next octave, so the white keys keep
        // rising where a new pass begins.
        EXPECT_LT(scale.intervals[static_cast<size_t>(scale.length - 1)], 12) << scale.name;
    }
}

} // namespace
