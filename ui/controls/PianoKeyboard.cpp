/*
 * Turns finger touches into note presses and releases on a row of keys, and scrolls, stretches and
 * retunes that row. A touch is matched to a key, whose own touchDown action leads through hit to
 * the delegate; releases go the same way through hitUp. The pressed look arrives separately, by
 * note number. A key's note is its tag plus mNoteStart minus one, so tags, mNoteStart, mKeyMap and
 * availability have to change together. Drags and pinches alter the view's transform, and finger
 * positions are read through that transform, so they are read again after it changes.
 */
#include "ui/controls/PianoKeyboard.h"

#include "platform/ui/ImageLibrary.h"
#include "ui/controls/Scales.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvane
{

using platform::ui::Control;
using platform::ui::ImageLibrary;
using platform::ui::Touch;
using platform::ui::TouchSet;
using platform::ui::View;

PianoKeyboard::PianoKeyboard(juce::Rectangle<float> frame) : View(frame)
{
}

PianoKeyboard::~PianoKeyboard()
{
    // The actions capture this, so they are dropped first, while the keys they are attached to
    // still exist.
    keyActions.clear();
}

// Set-up ----------------------------------------------------------------------------------------------------

void PianoKeyboard::setupWithWhiteKeyImageName(const juce::String& whiteKeyImageName,
                                               const juce::String& whiteKeyUpImageName,
                                               const juce::String& blackKeyImageName,
                                               const juce::String& blackKeyUpImageName,
                                               std::vector<std::unique_ptr<View>> backgrounds,
                                               int whiteKeyWidth, int noteStart, int totalNotes,
                                               int whiteKeyOffset, int blackKeyOffset)
{
    // A second set-up starts from nothing.
    keyActions.clear();
    for (auto& key : ownedKeys)
        key->removeFromSuperview();
    for (auto& view : ownedBackgrounds)
        view->removeFromSuperview();
    // The views have left the tree by now, so destroying them leaves no parent pointing at them.
    // The raw-pointer lists, the note map and the touch map refer to the same keys and must be
    // emptied along with them.
    ownedKeys.clear();
    ownedBackgrounds.clear();
    mKeys.clear();
    mWhiteKeys.clear();
    mBlackKeys.clear();
    mBackground.clear();
    mKeyMap.clear();
    mTouches.clear();
    mPressedKeys.clear();
    mTrackingTouchID.reset();

    // A negative count would wrap to a huge size_t, so it reserves nothing instead; the key loop
    // below then does not run either.
    const auto n = static_cast<size_t>(std::max(0, totalNotes));
    mKeys.reserve(n);
    mWhiteKeys.reserve(n);
    mBlackKeys.reserve(n / 7 * 5);
    mWhiteKeyWidth = static_cast<float>(whiteKeyWidth);
    mNoteStart = noteStart;
    mTotalNotes = totalNotes;
    mScale = 0;
    mWhiteKeyOffset = whiteKeyOffset;
    mBlackKeyOffset = blackKeyOffset;

    // Each view is placed at its index times its own width, so the backgrounds need one common
    // width: three of 300 land at 0, 300 and 600. The width kept is the unzoomed one that
    // adjustKeyboardZoom multiplies.
    for (size_t k = 0; k < backgrounds.size(); ++k)
    {
        auto& view = *backgrounds[k];
        const auto size = view.bounds();
        view.setFrame({ static_cast<float>(k) * size.getWidth(), 0.0f, size.getWidth(), size.getHeight() });
        view.setUserInteractionEnabled(false);
        addSubview(view);
        mBackground.push_back(&view);
        mSetupBackgroundWidth = size.getWidth();
        ownedBackgrounds.push_back(std::move(backgrounds[k]));
    }
    mSetupBoundsWidth = bounds().getWidth();

    auto& library = ImageLibrary::shared();
    const auto picture = [&library](const juce::String& name, float scale)
    { return name.isEmpty() ? juce::Image() : library.image(name, scale); };
    // KeyPictures lists the up picture before the pressed one, while the parameters name the
    // pressed one first, hence the crossed order.
    mNormalPictures = { picture(whiteKeyUpImageName, pictureScale), picture(whiteKeyImageName, pictureScale),
                        picture(blackKeyUpImageName, pictureScale),
                        picture(blackKeyImageName, pictureScale) };
    // Key sizes come from the pressed pictures, because the up names may be empty.
    const auto whiteSize = library.pointSize(whiteKeyImageName).toFloat();
    const auto blackSize = library.pointSize(blackKeyImageName).toFloat();

    float x = 0.0f; // where the next white key starts
    for (int t = 0; t < totalNotes; ++t)
    {
        auto owned = std::make_unique<PianoKey>();
        auto& key = *owned;
        // Tags count from 1, which noteForKey undoes: with noteStart 60 the first key has tag 1
        // and plays 1 + 60 - 1 = 60.
        key.setTag(t + 1);
        // The ID keeps the note given at set-up; changeScale alters tags and titles but not this.
        key.setComponentID("key-" + juce::String(noteStart + t)); // a name scripts find the key by
        keyActions.push_back(key.addTarget(
            [this](Control& c, Control::Event) { hit(static_cast<PianoKey&>(c)); }, Control::touchDown));
        keyActions.push_back(key.addTarget([this](Control& c, Control::Event)
                                           { hitUp(static_cast<PianoKey&>(c)); },
                                           Control::touchUpInside));
        addSubview(key);

        if (isWhiteKey(noteStart + t))
        {
            if (mNormalPictures.whiteUp.isValid())
                key.setImage(mNormalPictures.whiteUp, Control::normal);
            key.setImage(mNormalPictures.whitePress, Control::selected);
            key.setFrame({ x, static_cast<float>(whiteKeyOffset), whiteSize.x, whiteSize.y });
            // The step is the given width plus a one-point gap, not the picture's width: at width
            // 50 the white keys start at 0, 51 and 102.
            x += mWhiteKeyWidth + 1.0f;
            mWhiteKeys.push_back(&key);
            mSetupWhiteKeyWidth = whiteSize.x;
        }
        else
        {
            if (mNormalPictures.blackUp.isValid())
                key.setImage(mNormalPictures.blackUp, Control::normal);
            key.setImage(mNormalPictures.blackPress, Control::selected);
            // x already points at the next white key, so the black key is centred one point past
            // that start. With x at 51 and a picture 30 wide it begins at 51 - 15 + 1 = 37.
            key.setFrame({ x - blackSize.x / 2.0f + 1.0f, static_cast<float>(blackKeyOffset), blackSize.x,
                           blackSize.y });
            mBlackKeys.push_back(&key);
            mSetupBlackKeyWidth = blackSize.x;
        }
        mKeys.push_back(&key);
        ownedKeys.push_back(std::move(owned));
    }

    // Black keys lie over the white ones, so they are drawn and found first.
    for (auto* key : mBlackKeys)
        bringSubviewToFront(*key);
    // Needs the tags and mNoteStart in place, since it works from noteForKey.
    updateKeyAvailability();
}

void PianoKeyboard::addHiResPianoKeys(const juce::String& whiteKeyUp, const juce::String& whiteKeyPress,
                                      const juce::String& blackKeyUp, const juce::String& blackKeyPress)
{
    auto& library = ImageLibrary::shared();
    const auto picture = [&library](const juce::String& name)
    { return name.isEmpty() ? juce::Image() : library.image(name, hiResPictureScale); };
    // Only stores the pictures; they appear when pinchStep next switches to the sharper set. An
    // empty name gives an invalid image, which showPictures passes over.
    mHiResPictures = { picture(whiteKeyUp), picture(whiteKeyPress), picture(blackKeyUp),
                       picture(blackKeyPress) };
}

void PianoKeyboard::showPictures(const KeyPictures& pictures)
{
    const auto show = [](std::vector<PianoKey*>& keys, const juce::Image& up, const juce::Image& press)
    {
        for (auto* key : keys)
        {
            // An invalid image leaves the key's present picture for that state, so a set with gaps
            // never blanks a key.
            if (up.isValid())
                key->setImage(up, Control::normal);
            if (press.isValid())
                key->setImage(press, Control::selected);
            key->setNeedsDisplay();
        }
    };
    show(mWhiteKeys, pictures.whiteUp, pictures.whitePress);
    show(mBlackKeys, pictures.blackUp, pictures.blackPress);
}

void PianoKeyboard::updateKeyAvailability()
{
    for (auto* key : mKeys)
    {
        const int note = noteForKey(*key);
        // Notes below 0 are disabled as well as those above 127. With mNoteStart 120, tag 8 gives
        // 127 and stays enabled, while tag 9 gives 128 and does not.
        key->setEnabled(note >= 0 && note <= highestNote);
        key->setNeedsDisplay();
    }
}

// Scale mode ------------------------------------------------------------------------------------------------

void PianoKeyboard::changeScale(int scale, int keyNote)
{
    scale = juce::jlimit(0, scaleCount - 1, scale);
    if (scale == mScale && keyNote == mNoteStart)
        return;

    // Keys are about to play other notes: let go of the old ones first, so none is left sounding.
    for (auto& [id, held] : mTouches)
    {
        if (held.key == nullptr)
            continue;
        // The finger stays in mTouches without a key, so it still counts as down and can press a
        // key again on a later move. The release has to go out before mNoteStart and the tags
        // change, because hitUp works out the note from them and would otherwise report a
        // different note from the one pressed.
        auto* key = std::exchange(held.key, nullptr);
        key->sendActions(Control::touchUpInside);
        key->setHighlighted(false);
        mPressedKeys.erase(std::find(mPressedKeys.begin(), mPressedKeys.end(), key));
    }

    mScale = scale;
    mNoteStart = keyNote;
    mKeyMap.clear();

    if (scale == 0)
    {
        for (size_t i = 0; i < mKeys.size(); ++i)
        {
            auto& key = *mKeys[i];
            if (std::find(mBlackKeys.begin(), mBlackKeys.end(), &key) != mBlackKeys.end())
            {
                key.setHidden(false);
                bringSubviewToFront(key);
            }
            // Scale mode gave the white keys other tags, so every key gets its chromatic tag back.
            key.setTag(static_cast<int>(i) + 1);
            key.setTitle("", Control::normal);
        }
    }
    else
    {
        for (auto* key : mBlackKeys)
        {
            // Hidden keys are skipped by findButtonAtPoint, so a finger where a black key was
            // reaches the white key there.
            key->setHidden(true);
            sendSubviewToBack(*key);
        }
        const auto& chosen = scaleFor(scale);
        for (size_t i = 0; i < mWhiteKeys.size(); ++i)
        {
            // The scale repeats every chosen.length white keys, one octave higher each time. For a
            // seven-note scale whose third interval is 4, from key note 60, white key index 9 has
            // q = 1 and r = 2, giving 60 + 4 + 12 = 76.
            const auto q = static_cast<int>(i) / chosen.length;
            const auto r = static_cast<size_t>(static_cast<int>(i) % chosen.length);
            const int note = keyNote + chosen.intervals[r] + 12 * q;
            auto& key = *mWhiteKeys[i];
            // The inverse of noteForKey: note 76 from key note 60 gets tag 17, and 17 + 60 - 1 is
            // 76 again.
            key.setTag(note - keyNote + 1);
            mKeyMap[note] = &key;
            key.setTitle(getNoteName(note) + juce::String(getOctaveNumber(note)), Control::normal);
        }
    }
    updateKeyAvailability();
}

void PianoKeyboard::changeScale(int scale)
{
    changeScale(scale, mNoteStart);
}

void PianoKeyboard::changeKey(int keyNote)
{
    changeScale(mScale, keyNote);
}

// Pressed look ----------------------------------------------------------------------------------------------

PianoKey* PianoKeyboard::keyForNote(int note) const
{
    // In scale mode neighbouring keys are not a semitone apart, so the note is looked up in the
    // map. In scale 0 the distance from mNoteStart is itself the index: note 64 from 60 is key 4.
    if (mScale != 0)
    {
        const auto found = mKeyMap.find(note);
        return found != mKeyMap.end() ? found->second : nullptr;
    }
    const int index = note - mNoteStart;
    return index >= 0 && index < static_cast<int>(mKeys.size()) ? mKeys[static_cast<size_t>(index)] : nullptr;
}

void PianoKeyboard::handleNoteOn(int note)
{
    if (auto* key = keyForNote(note))
        key->setSelected(true);
}

void PianoKeyboard::handleNoteOff(int note)
{
    if (auto* key = keyForNote(note))
        key->setSelected(false);
}

void PianoKeyboard::allNotesOff()
{
    for (auto* key : mKeys)
        key->setSelected(false);
}

PianoKey* PianoKeyboard::noteOn(int keyIndex)
{
    if (keyIndex < 0 || keyIndex >= static_cast<int>(mKeys.size()))
        return nullptr;
    auto* key = mKeys[static_cast<size_t>(keyIndex)];
    // Takes an index, not a note, and sets the highlighted state; the selected state belongs to
    // handleNoteOn. The delegate is not told.
    key->setHighlighted(true);
    return key;
}

PianoKey* PianoKeyboard::noteOff(int keyIndex)
{
    if (keyIndex < 0 || keyIndex >= static_cast<int>(mKeys.size()))
        return nullptr;
    auto* key = mKeys[static_cast<size_t>(keyIndex)];
    key->setHighlighted(false);
    return key;
}

// Position and octave ---------------------------------------------------------------------------------------

void PianoKeyboard::translateBy(float dx)
{
    // The shift comes before the existing transform, so dx is in unzoomed keyboard points: at zoom
    // 1.5 a dx of 10 moves the view 15 points in its container.
    setTransform(juce::AffineTransform::translation(dx, 0.0f).followedBy(transform()));
}

float PianoKeyboard::keyboardScrollPosPixel() const
{
    return frame().getX() / mCurrentZoomLevel;
}

float PianoKeyboard::keyboardScrollPos() const
{
    // The frame's x goes negative as the keyboard scrolls towards higher notes, and the -7 turns
    // that into a positive octave count.
    return frame().getX() / (mWhiteKeyWidth * mCurrentZoomLevel * -7.0f);
}

int PianoKeyboard::octaveForPos(float x) const
{
    // Before set-up the width is 0 and there is nothing to divide by.
    if (mWhiteKeyWidth <= 0.0f)
        return 0;
    // With white keys 50 wide an octave counts as 350 points: x = -700 gives 2, x = -349 gives 0,
    // and a positive x gives a negative octave that is raised to 0.
    const auto octave = static_cast<int>(std::floor(x / (mWhiteKeyWidth * -7.0f)));
    return std::max(0, octave);
}

int PianoKeyboard::currentOctave() const
{
    return octaveForPos(keyboardScrollPosPixel());
}

void PianoKeyboard::setCurrentOctave(int octave, bool animated)
{
    // Moves by whole octaves from the present position, so an offset within the octave is kept.
    // With keys 50 wide, going from x = -400 (octave 1) to octave 3 shifts 14 keys of 51 points to
    // -1114, which reads as octave 3.
    scrollByWhiteKeyCount(7 * (octave - currentOctave()), animated);
}

void PianoKeyboard::scrollByWhiteKeyCount(int count, bool animated)
{
    int before = 0;
    // The lambda writes to a local by reference, so View::animate has to run it before returning;
    // the comparison below also relies on that.
    const auto changes = [this, count, &before]
    {
        // A finger that was dragging stops doing so here, and can then slide between keys until a
        // scrolling finger is chosen again.
        mTrackingTouchID.reset();
        before = currentOctave();
        translateBy(-static_cast<float>(count) * (mWhiteKeyWidth + 1.0f));
        fix();
    };
    if (animated)
        View::animate(scrollAnimationDuration, changes);
    else
        changes();
    // Compared after fix, so a scroll stopped by a limit is reported only if the octave really
    // changed.
    if (const int now = currentOctave(); now != before && mDelegate != nullptr)
        mDelegate->octaveChanged(now);
}

void PianoKeyboard::fix()
{
    auto* container = superview();
    if (container == nullptr)
        return;
    // The gap is measured in the container's points, while translateBy takes keyboard points,
    // hence the division by the zoom.
    if (const float left = convertPointTo({ 0.0f, 0.0f }, container).x; left > 0.0f)
        translateBy(-left / mCurrentZoomLevel);
    const auto edge = container->bounds();
    // The container's right edge is converted into keyboard points, so no division is needed: with
    // a limit of 2405, an edge at 2500 moves the keyboard back by 95. This check comes second, so
    // the right limit wins when both cannot be met.
    if (const float right = convertPointFrom({ edge.getRight(), edge.getY() }, container).x;
        right > static_cast<float>(mPixelMax))
        translateBy(right - static_cast<float>(mPixelMax));
}

float PianoKeyboard::moveKeyboardBy(float delta)
{
    const float next = juce::jlimit(mMinScrollValue, mMaxScrollValue, mCurrentScrollValue + delta);
    // Moves by the clamped difference, not by delta: from 990 with a limit of 1000, a delta of 30
    // shifts the keyboard only 10.
    translateBy(-(next - mCurrentScrollValue));
    mCurrentScrollValue = next;
    return next;
}

void PianoKeyboard::adjustKeyboardZoom(float zoom, juce::Point<float>)
{
    mCurrentZoomLevel = zoom;
    float x = 0.0f;
    for (auto* view : mBackground)
    {
        const auto old = view->frame();
        // Widths are worked out from the set-up sizes, not the present frames, so repeated calls
        // do not multiply up.
        const float width = zoom * mSetupBackgroundWidth;
        view->setFrame({ x, old.getY(), width, old.getHeight() });
        x += width;
    }
    // Keys keep the kind they were built as, whatever note they play now.
    x = 0.0f;
    for (auto* key : mKeys)
    {
        const auto old = key->frame();
        if (std::find(mWhiteKeys.begin(), mWhiteKeys.end(), key) != mWhiteKeys.end())
        {
            key->setFrame({ x, old.getY(), zoom * mSetupWhiteKeyWidth, old.getHeight() });
            // The one-point gap is not zoomed: at width 50 and zoom 1.5 the white keys start at 0,
            // 76 and 152. Walking mKeys in note order keeps x at the white key after each black
            // one.
            x += 1.0f + zoom * mWhiteKeyWidth;
        }
        else
        {
            const float width = zoom * mSetupBlackKeyWidth;
            key->setFrame({ x - width / 2.0f + 1.0f, old.getY(), width, old.getHeight() });
        }
    }
}

// Keys and fingers ------------------------------------------------------------------------------------------

void PianoKeyboard::hit(PianoKey& key)
{
    // The note is worked out at the time of the event, so press and release agree only while the
    // key's tag and mNoteStart stay the same.
    if (mDelegate != nullptr)
        mDelegate->keyPress(key, noteForKey(key));
}

void PianoKeyboard::hitUp(PianoKey& key)
{
    if (mDelegate != nullptr)
        mDelegate->keyUp(key, noteForKey(key));
}

PianoKey* PianoKeyboard::findButtonAtPoint(juce::Point<float> point) const
{
    const auto views = subviews();
    // Searched from the front, so a black key wins over the white ones beneath it. Grown frames of
    // neighbouring keys can overlap, and there too the one further forward wins. Disabled keys are
    // still returned; addButton turns them away.
    for (auto it = views.rbegin(); it != views.rend(); ++it)
    {
        auto* key = dynamic_cast<PianoKey*>(*it);
        if (key != nullptr && !key->isHidden() && key->frame().expanded(keyHitSlop).contains(point))
            return key;
    }
    return nullptr;
}

void PianoKeyboard::addButton(PianoKey* key, const Touch& touch)
{
    // The finger is recorded even when it presses nothing, because pinching counts fingers, not
    // keys. This overwrites what the finger held, so a key it was holding has to be released with
    // removeButton first.
    auto& held = mTouches[touchKey(touch)];
    held = { &touch, nullptr };
    // A key whose note MIDI cannot carry is never played.
    if (key == nullptr || !key->isEnabled())
        return;
    // A finger outside the container presses nothing, though the keyboard runs on under it.
    auto* container = superview();
    if (container == nullptr || !container->bounds().contains(touch.locationIn(container)))
        return;
    held.key = key;
    key->sendActions(Control::touchDown);
    mPressedKeys.push_back(key);
}

void PianoKeyboard::removeButton(PianoKey* held, const Touch& touch)
{
    if (held != nullptr)
    {
        // Sent wherever the finger is, since this is the action that leads to hitUp; without it
        // the delegate would never hear of the release.
        held->sendActions(Control::touchUpInside);
        held->setHighlighted(false);
        // A key held by two fingers is listed twice, and each release takes out one entry.
        if (const auto found = std::find(mPressedKeys.begin(), mPressedKeys.end(), held);
            found != mPressedKeys.end())
            mPressedKeys.erase(found);
    }
    mTouches.erase(touchKey(touch));
}

PianoKey* PianoKeyboard::keyHeldBy(int touchId) const
{
    const auto found = mTouches.find(touchId);
    return found != mTouches.end() ? found->second.key : nullptr;
}

float PianoKeyboard::touchCenter() const
{
    if (mTouches.size() != 2)
        return 0.0f;
    const auto a = locationOf(*mTouches.begin()->second.touch).x;
    const auto b = locationOf(*std::next(mTouches.begin())->second.touch).x;
    return (a + b) / 2.0f;
}

float PianoKeyboard::touchWidth() const
{
    if (mTouches.size() != 2)
        return 0.0f;
    const auto a = locationOf(*mTouches.begin()->second.touch).x;
    const auto b = locationOf(*std::next(mTouches.begin())->second.touch).x;
    // The map is ordered by touch id, not by position, so the difference can have either sign.
    return std::abs(a - b);
}

void PianoKeyboard::takePinchMeasures()
{
    // The baseline for the next pinch step. Without exactly two fingers both values are 0, which
    // pinchStep takes as no baseline.
    mLastTouchWidth = touchWidth();
    mLastTouchCenter = touchCenter();
}

// Touches ---------------------------------------------------------------------------------------------------

void PianoKeyboard::touchesBegan(const TouchSet& touches)
{
    // With scrolling unlocked, the first finger becomes the scrolling one if there is none yet. It
    // still presses the key it lands on, in the loop below.
    for (auto* touch : touches)
        if (!mTrackingTouchID && !mScrollLock)
        {
            mTrackingTouchID = touchKey(*touch);
            mLastP = locationOf(*touch);
        }
    for (auto* touch : touches)
        addButton(findButtonAtPoint(locationOf(*touch)), *touch);
    // Measured afresh when a finger lands, so the first pinch step starts from the fingers'
    // present distance and does not jump.
    if (mTouches.size() >= 2)
        takePinchMeasures();
}

void PianoKeyboard::touchesMoved(const TouchSet& touches)
{
    const int octaveBefore = currentOctave();
    const Touch* movedScrollingFinger = nullptr;

    for (auto* touch : touches)
    {
        if (mTrackingTouchID)
        {
            // While a finger scrolls, no finger slides between keys.
            if (*mTrackingTouchID != touchKey(*touch))
                continue;
            const auto location = locationOf(*touch);
            // An x of 0 stands for no earlier position, as after a change of scrolling finger. The
            // first move then only records where the finger is, and the keyboard does not leap.
            if (mLastP.x == 0.0f)
                mLastP = location;
            if (!mScrollLock)
                translateBy(location.x - mLastP.x);
            movedScrollingFinger = touch;
        }
        else
        {
            auto* held = keyHeldBy(touchKey(*touch));
            auto* under = findButtonAtPoint(locationOf(*touch));
            if (held != under)
            {
                // Release comes before press: removeButton erases the finger's entry and addButton
                // makes it again, even when there is no key under the finger.
                removeButton(held, *touch);
                addButton(under, *touch);
            }
        }
    }

    if (mTouches.size() == 2 && !mZoomLock)
        pinchStep();

    // Read again because translateBy and pinchStep have moved the coordinates under the finger:
    // from 300 to 310 shifts the keyboard by 10, and the finger then reads 300 again. It is stored
    // before fix, so when a limit pushes the keyboard back, the finger has to return to the point
    // it grabbed before the keyboard follows.
    mLastP = movedScrollingFinger != nullptr ? locationOf(*movedScrollingFinger) : juce::Point<float>();
    if (!mZoomLock || !mScrollLock)
        fix();
    if (const int now = currentOctave(); now != octaveBefore && mDelegate != nullptr)
        mDelegate->octaveChanged(now);
}

void PianoKeyboard::pinchStep()
{
    // Also keeps the division below from a zero width.
    if (mLastTouchWidth <= 0.0f)
        return;
    const float ratio = touchWidth() / mLastTouchWidth;
    const double zoom = static_cast<double>(ratio) * static_cast<double>(mCurrentZoomLevel);
    // A refused step leaves the baseline alone, so the next one is measured from the same width:
    // at zoom 1.5 a ratio of 1.4 would give 2.1 and is dropped.
    if (!(zoom < pinchMaxZoom && zoom > pinchMinZoom))
        return;

    mCurrentZoomLevel = static_cast<float>(zoom);
    // Pictures are swapped only when the zoom crosses 1, not on each step, since a swap touches
    // every key.
    if (zoom >= 1.0 && !mUseHiResImages)
    {
        showPictures(mHiResPictures);
        mUseHiResImages = true;
    }
    else if (zoom < 1.0 && mUseHiResImages)
    {
        showPictures(mNormalPictures);
        mUseHiResImages = false;
    }
    // Scales by the step's ratio, as the transform already holds the earlier zoom, and only
    // sideways. If the width went from 100 to 120, the ratio is 1.2 and the same fingers then
    // measure 100 again, so the width is taken anew.
    setTransform(juce::AffineTransform::scale(ratio, 1.0f).followedBy(transform()));
    mLastTouchWidth = touchWidth();
    // Keeps the same spot of the keyboard between the fingers: if their centre reads 300 after
    // scaling where it was 360, a shift of -60 makes it read 360 again.
    translateBy(touchCenter() - mLastTouchCenter);
    mLastTouchCenter = touchCenter();
}

void PianoKeyboard::releaseTouches(const TouchSet& touches)
{
    for (auto* touch : touches)
    {
        const auto found = mTouches.find(touchKey(*touch));
        // A finger the map does not hold, such as one from before a second set-up, has nothing to
        // release.
        if (found == mTouches.end())
            continue;
        removeButton(found->second.key, *touch);
    }
    // Has to follow the loop above, which takes the lifted fingers out of the map.
    const auto trackingEnded = mTrackingTouchID && mTouches.count(*mTrackingTouchID) == 0;
    if (!mScrollLock)
    {
        // Scrolling passes to the remaining finger with the lowest id. Clearing x makes its first
        // move a starting point, not a jump from the other finger's position.
        mLastP.x = 0.0f;
        mTrackingTouchID.reset();
        if (!mTouches.empty())
            mTrackingTouchID = mTouches.begin()->first;
    }
    else if (trackingEnded)
    {
        // Scrolling was locked while this finger scrolled: forget it, or no finger could slide again.
        mTrackingTouchID.reset();
    }
    // The number of fingers may have changed, so the pinch starts from a new baseline, or from 0
    // if there are not two.
    takePinchMeasures();
}

void PianoKeyboard::touchesEnded(const TouchSet& touches)
{
    releaseTouches(touches);
}

void PianoKeyboard::touchesCancelled(const TouchSet& touches)
{
    // A cancelled touch releases its key just as a lifted one does, so its note is not left held.
    releaseTouches(touches);
}

} // namespace orvane
