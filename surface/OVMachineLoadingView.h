#pragma once

#include "host/OVMachineView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Spinner.h"

namespace orvane
{

class OVDeviceManager;

/** Stands on the surface in place of a machine whose panel is still being made: the machine's size, a dark
    face, the device's icon and a white spinner (started by whoever shows it). Message thread only. */
class OVMachineLoadingView : public OVMachineView
{
public:
    static const juce::Colour faceColour;

    /** A placeholder for a machine class of a view type, with the icon its catalogue record names. */
    OVMachineLoadingView(const juce::String& machineClassName, int viewType,
                         const OVDeviceManager& catalogue);
    ~OVMachineLoadingView() override;

    const juce::String& machineClassName() const { return mMachineClassName; }
    void setMachineClassName(const juce::String& name) { mMachineClassName = name; }
    platform::ui::ImageView& imageView() { return mImageView; }
    platform::ui::Spinner& spinner() { return mSpinner; }

private:
    juce::String mMachineClassName;
    platform::ui::View face;
    platform::ui::ImageView mImageView;
    platform::ui::Spinner mSpinner{ platform::ui::Spinner::Style::large };
};

} // namespace orvane
