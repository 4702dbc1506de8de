#pragma once

#include "platform/ui/ToolkitTimer.h"
#include "platform/ui/View.h"
#include "surface/CablePieces.h"

#include <memory>
#include <vector>

namespace platform::ui
{
class ImageView;
}

namespace orvane
{

class OVMachinePortView;

/** One connection on the surface: a full-surface view holding the picture pieces of a cable from an output
    jack to an input jack through the squares the cable layout chose, plain or highlighted, and a glow that
    runs along it piece by piece.

    The jacks are only pointed to; the surface removes a cable before its jacks go. Message thread only. */
class OVRoutingCable : public platform::ui::View
{
public:
    /** Seconds before the glow starts, between pieces, and between glowing and fading. */
    static constexpr double pulseDelay = 0.5;
    static constexpr double pulseStep = 0.04;
    static constexpr double pulseHold = 0.2;

    explicit OVRoutingCable(juce::Rectangle<float> frame);
    ~OVRoutingCable() override;

    OVMachinePortView* src() const { return mSrc; }
    void setSrc(OVMachinePortView* port) { mSrc = port; }
    OVMachinePortView* dest() const { return mDest; }
    void setDest(OVMachinePortView* port) { mDest = port; }

    /** Rebuilds every piece from the jacks' places and the squares (in the cable's coordinates); an empty
        list draws nothing. */
    void drawCableWithCorners(const std::vector<juce::Rectangle<float>>& corners);
    const std::vector<juce::Rectangle<float>>& corners() const { return mCorners; }
    /** The piece frames in drawing order. */
    const std::vector<juce::Rectangle<float>>& rects() const { return mRects; }
    /** The short picture names of the pieces, in glow order; subview i shows entry i. */
    const juce::StringArray& imageList() const { return mImageList; }
    /** The piece views in glow order. */
    std::vector<platform::ui::ImageView*> pieces() const;

    bool highlight() const { return mHighlight; }
    void setHighlight(bool on);

    /** Starts the glow along the cable, unless the pulse was cancelled. */
    void pulse();
    /** Stops the glow for good; the source machine keeps the highlight it has. */
    void cancelPulse();
    bool canceled() const { return mCanceled; }
    bool isPulsing() const { return pulseTimer.isRunning(); }
    /** One step of the glow: piece i lights up, or goes back to plain. */
    void addHighlight(int index);
    void removeHighlight(int index);

private:
    juce::Rectangle<float> frameOfPort(const OVMachinePortView* port) const;
    void setPicture(int index, bool highlighted);
    void schedule(bool lighting, int index, double delay);
    void step();

    OVMachinePortView* mSrc = nullptr;
    OVMachinePortView* mDest = nullptr;
    std::vector<juce::Rectangle<float>> mCorners;
    std::vector<juce::Rectangle<float>> mRects;
    juce::StringArray mImageList;
    std::vector<std::unique_ptr<platform::ui::ImageView>> pieceViews;
    bool mHighlight = false;
    bool mCanceled = false;

    bool pendingLighting = false;
    int pendingIndex = 0;
    platform::ui::ToolkitTimer pulseTimer{ [this] { step(); } };
};

} // namespace orvane
