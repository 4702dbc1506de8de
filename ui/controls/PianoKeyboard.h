#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/View.h"
#include "ui/controls/KeyboardDelegate.h"
#include "ui/controls/PianoKey.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace orvane
{

/** The on-screen piano keyboard: a view wider than its container (its superview, which clips it) holding
    one key per note.

    The keyboard follows every finger itself: each finger presses the key under it, several at once, and
    sliding a finger across keys releases one and presses the next (glissando). Presses and releases go to
    the delegate with their note numbers; a key looks pressed only when told (handleNoteOn), so the look
    follows what the engine plays. With scrolling unlocked one finger drags the keyboard sideways (and no
    finger slides between keys meanwhile); with zoom unlocked two fingers stretch it. Both start locked.
    The octave shown at the left edge is reported whenever it changes.

    In scale mode the black keys go and the white keys play the successive notes of a scale from a key
    note, titled with their note names. A key whose note lies above 127 is disabled: dimmed and never
    played.

    Scrolling and zoom live in the view's transform, in the keyboard's own coordinates. Message thread
    only. */
class PianoKeyboard : public platform::ui::View
{
public:
    /** How far (points) outside a key a finger still hits it. */
    static constexpr float keyHitSlop = 2.0f;
    /** The pinch only zooms between these, exclusive. */
    static constexpr double pinchMinZoom = 0.9;
    static constexpr double pinchMaxZoom = 2.0;
    /** Seconds of the animated octave scroll. */
    static constexpr double scrollAnimationDuration = 0.2;
    /** The highest note MIDI can carry. */
    static constexpr int highestNote = 127;
    /** Pixels per point of the key pictures, and of the sharper set used while zoomed in. */
    static constexpr float pictureScale = 2.0f;
    static constexpr float hiResPictureScale = 4.0f;

    /** The creation defaults: scrolling and zoom locked, zoom 1, no keys yet. */
    explicit PianoKeyboard(juce::Rectangle<float> frame = {});
    ~PianoKeyboard() override;

    // Set-up ------------------------------------------------------------------------------------------------
    /** Builds the keys from the pictures' names (an empty up name: no up picture) and lays the background
        views (owned from now on) side by side behind them. White keys are whiteKeyWidth + 1 apart at y
        whiteKeyOffset; a black key straddles the boundary after the white key before it, at y
        blackKeyOffset. Key 1 plays noteStart. */
    void setupWithWhiteKeyImageName(const juce::String& whiteKeyImageName,
                                    const juce::String& whiteKeyUpImageName,
                                    const juce::String& blackKeyImageName,
                                    const juce::String& blackKeyUpImageName,
                                    std::vector<std::unique_ptr<platform::ui::View>> backgrounds,
                                    int whiteKeyWidth, int noteStart, int totalNotes, int whiteKeyOffset,
                                    int blackKeyOffset);

    /** The sharper pictures shown while the pinch zoom is 1 or more (empty names: none). */
    void addHiResPianoKeys(const juce::String& whiteKeyUp, const juce::String& whiteKeyPress,
                           const juce::String& blackKeyUp, const juce::String& blackKeyPress);

    // Scale mode --------------------------------------------------------------------------------------------
    /** Scale 0: every key, key i playing keyNote + i. Scales 1 to 25: the white keys play the scale from the
        key note upwards, titled with their note names, the black keys hidden. */
    void changeScale(int scale, int keyNote);
    void changeScale(int scale);
    void changeKey(int keyNote);

    // Pressed look ------------------------------------------------------------------------------------------
    /** Shows the key playing a note as pressed (a note without a key changes nothing). */
    void handleNoteOn(int note);
    void handleNoteOff(int note);
    void allNotesOff();

    /** Highlights or clears the key at an index; nullptr when there is none. */
    PianoKey* noteOn(int keyIndex);
    PianoKey* noteOff(int keyIndex);

    // Position and octave -----------------------------------------------------------------------------------
    /** The x of the keyboard's left edge in its container, over the zoom. */
    float keyboardScrollPosPixel() const;
    /** The same in octaves of seven white keys (positive to the right of the first octave). */
    float keyboardScrollPos() const;
    /** The octave shown at a scroll position (as keyboardScrollPosPixel gives it), 0 when left of it. */
    int octaveForPos(float x) const;
    int currentOctave() const;
    int numOctaves() const { return mTotalNotes / 12; }
    void setCurrentOctave(int octave, bool animated);
    /** Scrolls by whole white keys, positive to the right, then keeps the keyboard in its limits. */
    void scrollByWhiteKeyCount(int count, bool animated);
    /** Keeps the keyboard from showing a gap at its left and from scrolling past pixelMax at its right. */
    void fix();
    /** Moves by a step of the scroll value (clamped to its limits) and returns the new value. */
    float moveKeyboardBy(float delta);
    /** Lays the backgrounds and keys out again at a zoom, stretching their pictures. */
    void adjustKeyboardZoom(float zoom, juce::Point<float> centre);

    // Keys and fingers --------------------------------------------------------------------------------------
    /** The key actions: tell the delegate. */
    void hit(PianoKey& key);
    void hitUp(PianoKey& key);
    /** The key of a touch in the touch map. */
    static int touchKey(const platform::ui::Touch& touch) { return touch.id; }
    /** The frontmost shown key whose frame, grown by keyHitSlop, holds the point (keyboard coordinates). */
    PianoKey* findButtonAtPoint(juce::Point<float> point) const;
    /** The finger holds the key (pressing it) or, given nullptr or a point outside the container, nothing. */
    void addButton(PianoKey* key, const platform::ui::Touch& touch);
    /** The finger lets go of what it holds. */
    void removeButton(PianoKey* held, const platform::ui::Touch& touch);
    /** With exactly two fingers held: the mean and the distance of their x in the keyboard; else 0. */
    float touchCenter() const;
    float touchWidth() const;

    // Accessors ---------------------------------------------------------------------------------------------
    KeyboardDelegate* delegate() const { return mDelegate; }
    /** Not owned; the delegate must outlive the keyboard or be cleared first. */
    void setDelegate(KeyboardDelegate* newDelegate) { mDelegate = newDelegate; }
    bool scrollLock() const { return mScrollLock; }
    void setScrollLock(bool locked) { mScrollLock = locked; }
    bool zoomLock() const { return mZoomLock; }
    void setZoomLock(bool locked) { mZoomLock = locked; }
    int noteStart() const { return mNoteStart; }
    int totalNotes() const { return mTotalNotes; }
    float whiteKeyWidth() const { return mWhiteKeyWidth; }
    void setWhiteKeyWidth(float width) { mWhiteKeyWidth = width; }
    float maxScroll() const { return mMaxScroll; }
    void setMaxScroll(float value) { mMaxScroll = value; }
    int pixelMax() const { return mPixelMax; }
    void setPixelMax(int value) { mPixelMax = value; }
    const std::vector<PianoKey*>& keys() const { return mKeys; }
    const std::vector<PianoKey*>& whiteKeys() const { return mWhiteKeys; }
    const std::vector<PianoKey*>& blackKeys() const { return mBlackKeys; }
    const std::vector<platform::ui::View*>& backgrounds() const { return mBackground; }
    int scale() const { return mScale; }
    /** Keys held by fingers, in the order they were pressed. */
    const std::vector<PianoKey*>& pressedKeys() const { return mPressedKeys; }
    std::optional<int> trackingTouchID() const { return mTrackingTouchID; }
    void setTrackingTouchID(std::optional<int> touch) { mTrackingTouchID = touch; }
    float currentZoomLevel() const { return mCurrentZoomLevel; }
    bool usesHiResImages() const { return mUseHiResImages; }
    /** The note a key plays now. */
    int noteForKey(const PianoKey& key) const { return key.tag() + mNoteStart - 1; }
    /** The key a finger holds (nullptr: none, or a finger the keyboard does not know). */
    PianoKey* keyHeldBy(int touchId) const;

    // Touches -----------------------------------------------------------------------------------------------
    void touchesBegan(const platform::ui::TouchSet& touches) override;
    void touchesMoved(const platform::ui::TouchSet& touches) override;
    void touchesEnded(const platform::ui::TouchSet& touches) override;
    void touchesCancelled(const platform::ui::TouchSet& touches) override;

private:
    struct KeyPictures
    {
        juce::Image whiteUp, whitePress, blackUp, blackPress;
    };

    /** What a finger holds: its touch (valid until it ends) and its key, nullptr for nothing. */
    struct Held
    {
        const platform::ui::Touch* touch = nullptr;
        PianoKey* key = nullptr;
    };

    void releaseTouches(const platform::ui::TouchSet& touches);
    void takePinchMeasures();
    void pinchStep();
    void showPictures(const KeyPictures& pictures);
    /** Disables the keys whose notes MIDI cannot carry. */
    void updateKeyAvailability();
    /** Moves the transform by dx in the keyboard's own coordinates. */
    void translateBy(float dx);
    juce::Point<float> locationOf(const platform::ui::Touch& touch) const { return touch.locationIn(this); }
    PianoKey* keyForNote(int note) const;

    juce::Point<float> mLastP;
    std::optional<int> mTrackingTouchID;
    std::map<int, Held> mTouches;
    std::vector<PianoKey*> mPressedKeys;
    KeyboardDelegate* mDelegate = nullptr;
    bool mScrollLock = true;
    bool mZoomLock = true;
    float mCurrentZoomLevel = 1.0f;
    float mMinZoomLevel = 1.0f;
    float mMaxZoomLevel = 8.0f;
    float mCurrentScrollValue = 0.0f;
    float mMinScrollValue = 0.0f;
    float mMaxScrollValue = 1000.0f;
    bool mUseHiResImages = false;
    int mTotalNotes = 0;
    int mNoteStart = 0;
    float mLastTouchCenter = 0.0f;
    float mLastTouchWidth = 0.0f;
    std::vector<platform::ui::View*> mBackground;
    int mWhiteKeyOffset = 0;
    int mBlackKeyOffset = 0;
    float mWhiteKeyWidth = 0.0f;
    float mMaxScroll = 0.0f;
    std::vector<PianoKey*> mKeys;
    std::vector<PianoKey*> mBlackKeys;
    std::vector<PianoKey*> mWhiteKeys;
    std::map<int, PianoKey*> mKeyMap;
    int mScale = 0;
    float mSetupBackgroundWidth = 0.0f;
    float mSetupWhiteKeyWidth = 0.0f;
    float mSetupBlackKeyWidth = 0.0f;
    float mSetupBoundsWidth = 0.0f;
    KeyPictures mNormalPictures;
    KeyPictures mHiResPictures;
    int mPixelMax = 2405;

    std::vector<std::unique_ptr<platform::ui::View>> ownedBackgrounds;
    std::vector<std::unique_ptr<PianoKey>> ownedKeys;
    std::vector<platform::ui::Control::TargetAttachment> keyActions;
};

} // namespace orvane
