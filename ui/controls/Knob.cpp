/*
 * Turns vertical drags, taps and values from outside into a value and a drawn position. The two
 * are kept apart: on a knob with detents the position follows the finger while the value jumps
 * from step to step, and the end of the touch brings them together. Drawing goes through the
 * installed hook, which by default picks a filmstrip frame from the position. Touch handling sends
 * value changes between a begin and an end event, and a tap can open a precision editor that the
 * knob owns, keeps in step and removes after a delay.
 */
#include "ui/controls/Knob.h"

#include "platform/ui/GestureRecognizers.h"
#include "platform/ui/ImageLibrary.h"
#include "ui/controls/MachineControlOwner.h"
#include "ui/controls/PrecisionKnobViewController.h"

#include <cmath>

namespace orvane
{

using platform::ui::GestureRecognizer;
using platform::ui::TouchSet;

Knob::Knob()
{
    addSubview(mContent);
    setup();
}

Knob::Knob(juce::Rectangle<float> frame) : Knob()
{
    setFrame(frame);
}

Knob::~Knob()
{
    // The editor was given a pointer to this knob, so it must go first.
    removePrecisionEditor();
}

void Knob::setup()
{
    mIndicatorValue = noDefault;
    mDown = false;
    mSegments = -1;
    mTolerance = 0.01f;
    setDefaultValue(noDefault);
    storeValue(0.5f);
    mKnobPosition = 0.5f;
    mIsInfinite = false;
    mPrecisionViewEnabled = true;
    placeContent();
    setBackgroundColour(juce::Colours::transparentBlack);
    // The guard keeps a repeated setup from adding a second recognizer.
    if (mTap == nullptr)
    {
        mTap = &addGestureRecognizer<platform::ui::TapRecognizer>();
        // The knob follows the whole touch itself; the tap only adds the editor on top.
        mTap->cancelsTouchesInView = false;
        mTap->addTarget([this](GestureRecognizer& r) { tapped(r); });
    }
    installDrawing(&Knob::updateVisuals_SetImage);
}

void Knob::installDrawing(void (Knob::*action)())
{
    setUpdateVisuals([this, action](KUIControl&) { (this->*action)(); });
}

void Knob::placeContent()
{
    mContent.setTransform({});
    mContent.setFrame(bounds());
}

void Knob::layoutSubviews()
{
    placeContent();
}

// Filmstrip ------------------------------------------------------------------------------------------------

void Knob::setupKnobWithName(const juce::String& name, bool hasMask, int count)
{
    mKnobName = name;
    mUseMask = hasMask;
    mImagePaths.clear();
    mImagePaths.reserve(49);
    for (int i = 1; i <= count; ++i)
        mImagePaths.push_back(juce::String::formatted("knob_%s_%02d.png", name.toRawUTF8(), i));
    // No real index is -1, so the next drawing loads a picture even if the new set lands on the
    // same frame number.
    mImageIndex = -1;
    installDrawing(&Knob::updateVisuals_SetImage);
}

void Knob::updateVisuals_SetImage()
{
    const auto count = static_cast<double>(mImagePaths.size());
    // Truncation, not rounding: with 49 pictures 0.5 gives 24 and 0.99 gives 47, so the last frame
    // shows only at 1. With no pictures 0.5 gives -0.5, which truncates to 0.
    const auto index = static_cast<int>(static_cast<double>(mKnobPosition) * (count - 1.0));
    if (index != mImageIndex)
        setImageAtIndex(index);
}

void Knob::setImageAtIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(mImagePaths.size()))
        index = 0;
    mImageIndex = index;
    mContent.setFrame(bounds());
    if (mImagePaths.empty())
        return;
    mContent.setImage(platform::ui::ImageLibrary::shared().image(mImagePaths[static_cast<size_t>(index)]));
}

void Knob::forceUpdate()
{
    // Skips the index comparison of updateVisuals_SetImage, so the picture is fetched again.
    setImageAtIndex(mImageIndex);
}

// Value ----------------------------------------------------------------------------------------------------

float Knob::clipValue(float v) const
{
    if (mIsInfinite)
    {
        double whole = 0.0;
        // The added 1 lets a value just below 0 wrap: 1.25 becomes 0.25, -0.25 becomes 0.75, and 1
        // itself becomes 0.
        return static_cast<float>(std::modf(static_cast<double>(v) + 1.0, &whole));
    }
    v = std::min(v, 1.0f);
    return v < 0.0f ? 0.0f : v;
}

void Knob::setKnobPositionWithoutSettingValue(float position)
{
    mKnobPosition = clipValue(position);
    performUpdateVisuals();
    checkValueForIndicator();
}

void Knob::setValueNoEvent(float newValue)
{
    auto v = clipValue(newValue);
    storeValue(v);
    if (detented())
    {
        // Five segments lie 0.25 apart: 0.6 x 4 = 2.4 rounds to 2, so 0.5 is stored.
        const double steps = mSegments - 1;
        v = static_cast<float>(std::round(v * steps) / steps);
        storeValue(v);
        setKnobPositionWithoutSettingValue(v);
    }
    if (!mDown || !detented())
        mKnobPosition = value();
    performUpdateVisuals();
    checkValueForIndicator();
    if (mPrecisionEditor != nullptr)
        mPrecisionEditor->setValue(value());
}

void Knob::setSegmentValueNoEvent(int index)
{
    if (!detented())
        return;
    // With five segments index 3 gives 3 / 4 = 0.75, which segmentValue turns back into 3;
    // clipValue brings an index past the end back into range.
    const auto v = clipValue(static_cast<float>(index / static_cast<double>(mSegments - 1)));
    storeValue(v);
    mKnobPosition = v;
    performUpdateVisuals();
    checkValueForIndicator();
    if (mPrecisionEditor != nullptr)
        mPrecisionEditor->setValue(value());
}

int Knob::segmentValue() const
{
    return static_cast<int>(std::round(value() * static_cast<double>(mSegments - 1)));
}

// Value indicator ------------------------------------------------------------------------------------------

void Knob::setValueIndicatorView(platform::ui::View* indicator, float forValue, float tolerance)
{
    mIndicator = indicator;
    mIndicatorValue = forValue;
    mTolerance = tolerance;
    mIndicatorButtonTarget.reset();
    mIndicatorButton.reset();
    if (indicator == nullptr)
        return;
    mIndicatorButton =
        std::make_unique<platform::ui::Button>(platform::ui::Button::Type::custom, indicator->frame());
    mIndicatorButtonTarget =
        mIndicatorButton->addTarget([this](Control&, Event) { setValueToDefaultValue(); }, touchUpInside);
    if (auto* parent = indicator->superview())
    {
        const auto siblings = parent->subviews();
        const auto at = std::find(siblings.begin(), siblings.end(), indicator) - siblings.begin();
        // Directly above the indicator, so it takes the indicator's clicks without covering
        // siblings further up.
        parent->insertSubview(*mIndicatorButton, static_cast<int>(at) + 1);
    }
    checkValueForIndicator();
}

void Knob::checkValueForIndicator()
{
    if (mIndicator == nullptr)
        return;
    // With a mark of 0.5 and a tolerance of 0.01 the indicator is hidden at 0.505 and shown at
    // 0.52.
    mIndicator->setHidden(std::abs(mKnobPosition - mIndicatorValue) < mTolerance);
}

// Touches --------------------------------------------------------------------------------------------------

const platform::ui::Touch* Knob::trackedTouch(const TouchSet& touches) const
{
    for (auto* touch : touches)
        if (touch->id == mTouchId)
            return touch;
    return nullptr;
}

void Knob::touchesBegan(const TouchSet& touches)
{
    // One finger turns the knob; others landing meanwhile are ignored, as on a knob with one-touch input.
    if (touches.empty() || mTouchId != 0)
        return;
    const auto& touch = *touches.front();
    // An id of 0 means no touch is followed.
    mTouchId = touch.id;
    mDown = true;
    mValueChanging = false;
    // Reset before the start value is read, so a drag that follows a double tap begins at the
    // default.
    if (touch.tapCount == 2 && defaultValue() != noDefault)
        setValueToDefaultValue();
    mBeginValue = value();
    mLastLoc = mStartLoc = touch.locationIn(this);
    sendActions(gestureBeginEvent);
}

void Knob::touchesMoved(const TouchSet& touches)
{
    const auto* touch = trackedTouch(touches);
    if (touch == nullptr)
        return;
    const auto before = value();
    mDown = true;
    const auto location = touch->locationIn(this);
    const double y = location.y;
    mAdjustmentValue = static_cast<float>((mLastLoc.y - y) * (1.0 / detentTravel));

    if (!detented())
    {
        // Measured from the start of the drag, not from the last move, so small errors do not add
        // up. Moving up raises the value because y grows downward.
        auto v = static_cast<float>(mBeginValue + (mStartLoc.y - y) * dragScale);
        if (mIsInfinite)
        {
            // fmod keeps the sign, so -0.25 stays -0.25 and needs the added 1 to become 0.75.
            v = std::fmod(v, 1.0f);
            if (v < 0.0f)
                v += 1.0f;
        }
        else if (v > 1.0f || v < 0.0f)
        {
            // Re-anchor at the end, so turning back responds at once.
            mStartLoc = location;
            mBeginValue = v > 1.0f ? 1.0f : 0.0f;
            v = mBeginValue;
        }
        setValue(v);
    }
    else
    {
        const double steps = mSegments - 1;
        // The position takes in small moves, the value only whole steps: with five segments 0.6
        // still rounds to 0.5, while 0.65 gives 2.6, rounds to 3 and sends 0.75.
        const auto f = clipValue(mKnobPosition + mAdjustmentValue);
        const auto g = static_cast<float>(std::round(f * steps) / steps);
        if (std::abs(g - value()) > detentThreshold)
        {
            storeValue(g);
            checkValueForIndicator();
            sendValueChanged();
        }
        setKnobPositionWithoutSettingValue(mKnobPosition + mAdjustmentValue);
    }

    mLastLoc = location;
    performUpdateVisuals();
    if (mPrecisionEditor != nullptr)
        mPrecisionEditor->setValue(value());
    else if (value() != before)
        mValueChanging = true;
}

void Knob::touchesEnded(const TouchSet& touches)
{
    if (trackedTouch(touches) != nullptr)
        endTouch();
}

void Knob::touchesCancelled(const TouchSet& touches)
{
    if (trackedTouch(touches) != nullptr)
        endTouch();
}

void Knob::endTouch()
{
    mTouchId = 0;
    mValueChanging = false;
    mDown = false;
    // A picture left between two detents returns to the step the value holds.
    if (detented())
        setKnobPositionWithoutSettingValue(value());
    sendActions(gestureEndEvent);
    performUpdateDone();
}

// Precision editor -----------------------------------------------------------------------------------------

void Knob::tapped(GestureRecognizer& recognizer)
{
    if (!PrecisionKnobViewController::isActive() || !mPrecisionViewEnabled ||
        recognizer.state() != GestureRecognizer::State::ended || mValueChanging ||
        mPrecisionEditor != nullptr)
        return;
    openPrecisionEditor();
}

void Knob::openPrecisionEditor()
{
    auto* root = window();
    if (root == nullptr)
        return;
    mPrecisionEditor = std::make_unique<PrecisionKnobViewController>();
    mPrecisionEditor->setKnob(this);
    auto& editorView = mPrecisionEditor->view();
    editorView.setFrame(root->bounds());
    root->addSubview(editorView);
    auto& tapOff = editorView.addGestureRecognizer<platform::ui::TapRecognizer>();
    tapOff.setDelegate(mPrecisionEditor.get());
    tapOff.addTarget([this](GestureRecognizer& r) { tappedOff(r); });
}

void Knob::tappedOff(GestureRecognizer&)
{
    if (mPrecisionEditor == nullptr || mEditorRemoval != nullptr)
        return; // already on its way out
    // The view stays up for editorRemovalDelay after dismissKnob; the pending timer marks that
    // stretch and makes further taps return early.
    mPrecisionEditor->dismissKnob();
    mEditorRemoval = std::make_unique<platform::ui::ToolkitTimer>([this] { removePrecisionEditor(); });
    mEditorRemoval->start(editorRemovalDelay, false);
}

void Knob::removePrecisionEditor()
{
    // A timer may be destroyed from its own callback, which is where this usually runs.
    mEditorRemoval.reset();
    // Moved out first, so the knob counts as having no editor while the view comes down; the
    // editor itself is destroyed on return.
    auto editor = std::move(mPrecisionEditor);
    if (editor == nullptr)
        return;
    if (auto* editorView = editor->viewIfLoaded())
    {
        editorView->setAlpha(0.0f);
        editorView->removeFromSuperview();
    }
}

void Knob::setCurrentValueForTable()
{
    // The qualified name picks the free function; the bare name would find this member, which
    // takes no arguments.
    orvane::setCurrentValueForTable(*this, mMachineViewController);
}

} // namespace orvane
