/*
 * Builds a placeholder from three centred layers, added back to front: a dark face, the catalogue
 * icon and a white spinner. All the layout happens once, in the constructor.
 */
#include "surface/OVMachineLoadingView.h"

#include "host/OVDeviceManager.h"
#include "platform/ui/ImageLibrary.h"

namespace orvane
{

using platform::ui::ImageLibrary;

// The 0.9 alpha lets a tenth of whatever lies behind the face show through.
const juce::Colour OVMachineLoadingView::faceColour =
    juce::Colour::fromFloatRGBA(26.0f / 255.0f, 25.0f / 255.0f, 23.0f / 255.0f, 0.9f);

OVMachineLoadingView::OVMachineLoadingView(const juce::String& machineClassName, int viewType,
                                           const OVDeviceManager& catalogue)
    : mMachineClassName(machineClassName)
{
    // Set before bounds() is read, because the face's frame and both centres below are taken from
    // it.
    setType(viewType);
    setBackgroundColour(juce::Colours::transparentBlack);
    face.setFrame(bounds());
    face.setBackgroundColour(faceColour);
    face.setUserInteractionEnabled(false);
    addSubview(face);

    // A class name the catalogue doesn't know leaves the image view without a picture; face and
    // spinner still appear.
    if (const auto record = catalogue.deviceDataForClassName(machineClassName))
    {
        auto& library = ImageLibrary::shared();
        const auto& icon = record->iconName();
        mImageView.setImage(library.image(icon, ImageLibrary::controlPictureScale));
        const auto size = library.pointSize(icon);
        mImageView.setFrame({ 0.0f, 0.0f, float(size.x), float(size.y) });
    }
    mImageView.setCenter(bounds().getCentre());
    mImageView.setUserInteractionEnabled(false);
    addSubview(mImageView);

    mSpinner.setColour(juce::Colours::white);
    mSpinner.setCenter(bounds().getCentre());
    addSubview(mSpinner);
}

OVMachineLoadingView::~OVMachineLoadingView()
{
    mMachineClassName.clear();
}

} // namespace orvane
