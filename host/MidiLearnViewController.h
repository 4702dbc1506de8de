#pragma once

#include "host/HostServices.h"
#include "platform/ui/Control.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform::ui
{
class Button;
class ImageView;
class Label;
} // namespace platform::ui

namespace orvane
{

class MachineViewController;
class MidiLearnMarker;
class MidiLearnScreenView;
class MidiManager;

/** The layer laid over the whole screen while learn mode is on: a banner at the top says what to do, which
    control is chosen and what drives it, with Clear and Done. Touching a panel's overlay chooses its control;
    the next MIDI message from a device binds it.

    The root controller makes it when learn mode begins, hands it the panels that take part and every
    incoming message, and lets it go when the banner has slid away. The panels are only used; the hub must
    outlive the layer. Main thread. */
class MidiLearnViewController final : public platform::ui::ViewController, public MidiLearnOverlay
{
public:
    static constexpr const char* zoomedOutText = "MIDI learn mode. Zoom into a Device...";
    static constexpr const char* tapControlText = "MIDI learn mode. Tap a control...";
    static constexpr const char* connectText = "Connect a MIDI device...";
    static constexpr const char* moveControlText = "Move a control on your MIDI device...";
    static constexpr double bannerDuration = 0.3;
    static constexpr float bannerHeight = 64.0f;

    /** withSurfaceButtons: the host's layout, with the zoom and swipe-mode buttons its surface wires. */
    explicit MidiLearnViewController(MidiManager& hub, bool withSurfaceButtons = false);
    ~MidiLearnViewController() override;

    void setDevices(std::vector<MachineViewController*> devices);
    const std::vector<MachineViewController*>& devices() const { return mDevices; }
    void setIsZoomedOut(bool zoomedOut);
    bool isZoomedOut() const { return mIsZoomedOut; }

    /** Slides the banner in or out; the completion runs when an animated slide ends (never without one). */
    void show(bool shown, bool animated, std::function<void()> completion = {});

    /** Whether the inter-app host's MIDI (which the hub lists among no sources) is there to learn from. */
    void setInterAppSourceConnected(bool connected);

    /** Told the banner's line each time a control learns from MIDI ("JACK MIDI: Control #3"). */
    std::function<void(const juce::String& banner)> onLearned;

    // MidiLearnOverlay
    void updateMidiLearnSources() override;
    void midiLearn(const MidiMessage& message, const juce::String& sourceName) override;

    struct BindingInfo
    {
        juce::String sourceName;
        int number = 0;
    };
    /** The source and number of the control's first binding. */
    std::optional<BindingInfo> midiLearnInfoForControl(const platform::ui::View& control) const;
    /** The first of the device's overlays under the point (in the layer's view's coordinates). */
    MidiLearnMarker* overlayAtPoint(juce::Point<float> point, MachineViewController& device) const;
    /** A touch began at the point (the layer's view's coordinates). */
    void touchBeganAt(juce::Point<float> point);

    void donePressed();
    void clearPressed();

    // The selection and the layout's parts, read by the root controller and tests.
    platform::ui::View* currentControl() const { return mCurrentControl.getComponent(); }
    MidiLearnMarker* currentOverlay() const;
    MachineViewController* currentDevice() const { return mCurrentDevice; }
    MidiLearnScreenView* screenView() const { return mScreenView; }
    platform::ui::View* bannerView() const { return mBannerView; }
    platform::ui::Label* statusLabel() const { return mStatusLabel; }
    platform::ui::Label* controlLabel() const { return mControlLabel; }
    platform::ui::Label* connectMidiDeviceLabel() const { return mConnectMidiDeviceLabel; }
    platform::ui::ImageView* checkmark() const { return mCheckmark; }
    platform::ui::Button* zoomButton() const { return mZoomButton; }
    platform::ui::Button* swipeModeButton() const { return mSwipeModeButton; }
    platform::ui::Button* clearButton() const { return mClearButton; }
    platform::ui::Button* doneButton() const { return mDoneButton; }

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    bool hasSources() const;
    juce::Rectangle<float> bannerFrame(bool shown) const;
    template <typename ViewType, typename... Args> ViewType& make(platform::ui::View& parent, Args&&... args);

    MidiManager& hub;
    const bool surfaceButtons;
    std::vector<MachineViewController*> mDevices;
    juce::Component::SafePointer<platform::ui::View> mCurrentControl;
    juce::Component::SafePointer<platform::ui::View> mCurrentOverlay;
    MachineViewController* mCurrentDevice = nullptr;
    bool mIsZoomedOut = false;
    bool interAppSource = false;

    std::vector<std::unique_ptr<platform::ui::View>> parts;
    std::vector<platform::ui::Control::TargetAttachment> actions;
    MidiLearnScreenView* mScreenView = nullptr;
    platform::ui::View* mBannerView = nullptr;
    platform::ui::Label* mStatusLabel = nullptr;
    platform::ui::Label* mControlLabel = nullptr;
    platform::ui::Label* mConnectMidiDeviceLabel = nullptr;
    platform::ui::ImageView* mCheckmark = nullptr;
    platform::ui::Button* mZoomButton = nullptr;
    platform::ui::Button* mSwipeModeButton = nullptr;
    platform::ui::Button* mClearButton = nullptr;
    platform::ui::Button* mDoneButton = nullptr;
    /** Slides finishing after the layer is gone run nothing. */
    std::shared_ptr<MidiLearnViewController*> alive = std::make_shared<MidiLearnViewController*>(this);
};

} // namespace orvane
