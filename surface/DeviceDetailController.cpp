/*
 * Builds and runs the page that describes one machine, with its texts, pictures, guide button and
 * a looping drag hint. The record and the view may arrive in either order: refreshView() does
 * nothing until both exist, and it is called when either one arrives and again before the page
 * appears. It also decides whether the machine can still be placed, which switches between the
 * drag hint and a disabled button that says why not. The hint is a ring of animations, each
 * started by the completion of the one before.
 */
#include "surface/DeviceDetailController.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "surface/DevicePickerPictures.h"
#include "surface/DeviceStoreControllerDelegate.h"

namespace orvane
{

namespace
{
using platform::ui::AnimationCurve;
using platform::ui::Control;
using platform::ui::View;
constexpr float margin = 20.0f;
constexpr float hintY = 250.0f;
} // namespace

DeviceDetailController::DeviceDetailController(const OVDeviceManager& deviceCatalogue)
    : catalogue(deviceCatalogue)
{
}

DeviceDetailController::~DeviceDetailController() = default;

void DeviceDetailController::loadView()
{
    auto page = std::make_unique<View>(juce::Rectangle<float>(0.0f, 0.0f, width, height));
    page->setBackgroundColour(juce::Colours::black);
    mDeviceTitle.setFrame({ margin, 16.0f, width - 2 * margin, 24.0f });
    mDeviceTitle.setFont(platform::ui::Fonts::boldSystem(18.0f));
    mDeviceTitle.setTextColour(juce::Colours::white);
    mDeviceDescription.setFrame({ margin, 42.0f, width - 2 * margin, 16.0f });
    mDeviceDescription.setFont(platform::ui::Fonts::system(11.0f));
    mDeviceDescription.setTextColour(juce::Colours::grey);
    mDeviceImage.setFrame({ (width - 180.0f) / 2, 70.0f, 180.0f, 180.0f });
    mActionBtn.setFrame({ margin, 262.0f, 160.0f, 32.0f });
    mGuideButton.setFrame({ width - margin - 100.0f, 262.0f, 100.0f, 32.0f });
    mGuideButton.setTitle("GUIDE");
    // Names touch scripts find the buttons by.
    mGuideButton.setComponentID("device-guide");
    mActionBtn.setComponentID("device-action");
    mGuideButton.setFont(platform::ui::Fonts::boldSystem(12.0f));
    mGuideButton.setTitleColour(juce::Colour(0, 154, 242));
    // The height is provisional; refreshView() fits it to the text.
    mDeviceLongDescription.setFrame({ margin, 310.0f, width - 2 * margin, 20.0f });
    mDeviceLongDescription.setFont(platform::ui::Fonts::system(12.0f));
    mDeviceLongDescription.setTextColour(juce::Colours::lightgrey);
    mDeviceLongDescription.setNumberOfLines(0);
    auto& library = platform::ui::ImageLibrary::shared();
    mHelpFingerImage.setImage(library.image(devicePickerPictures::hintFinger));
    mHelpFingerImage.setFrame({ hintStartX, hintY, 40.0f, 56.0f });
    mHelpArrowImage.setImage(library.image(devicePickerPictures::hintArrow));
    // The arrow ends 4 points above the finger's top: it starts 28 above and is 24 high.
    mHelpArrowImage.setFrame({ hintEndX - 4.0f, hintY - 28.0f, 48.0f, 24.0f });
    mOrvaneReadyLogo.setImage(library.image(devicePickerPictures::readyLogo));
    mOrvaneReadyLogo.setFrame({ margin, 66.0f, 16.0f, 16.0f });
    for (View* view :
         std::initializer_list<View*>{ &mDeviceTitle, &mDeviceDescription, &mDeviceImage, &mActionBtn,
                                       &mGuideButton, &mDeviceLongDescription, &mPartnerLogoImage,
                                       &mOrvaneReadyLogo, &mHelpFingerImage, &mHelpArrowImage })
        page->addSubview(*view);
    setView(std::move(page));
}

void DeviceDetailController::viewDidLoad()
{
    mDeviceImage.setUserInteractionEnabled(true);
    addTap = mActionBtn.addTarget([this](Control&, Control::Event) { addToTable(); }, Control::touchUpInside);
    guideTap = mGuideButton.addTarget([this](Control&, Control::Event) { userGuideBtnPressed(); },
                                      Control::touchUpInside);
    // A record set before the view was loaded has not been shown yet, so the page is filled here,
    // before the hint starts.
    refreshView();
    animateHelpImages();
}

void DeviceDetailController::viewWillAppear(bool)
{
    // The number of machines on the table can change while the page is out of sight, and with it
    // the limit.
    refreshView();
}

void DeviceDetailController::setDeviceData(OVDeviceManager::Record data)
{
    // The same record again is ignored and causes no refresh.
    if (data == mDeviceData)
        return;
    mDeviceData = std::move(data);
    // Reads the member, since the argument has been moved from.
    mDeviceImage.setDeviceData(mDeviceData);
    refreshView();
}

void DeviceDetailController::setIsDragFromStoreEnabled(bool enabled)
{
    // The flag is kept here and handed to the picture, so the two agree.
    mIsDragFromStoreEnabled = enabled;
    mDeviceImage.setIsDragFromStoreEnabled(enabled);
}

void DeviceDetailController::refreshView()
{
    if (mDeviceData == nullptr || viewIfLoaded() == nullptr)
        return;
    const auto& device = *mDeviceData;
    mDeviceTitle.setText(device.deviceName().toUpperCase());
    mDeviceImage.setImage(devicePickerPictures::imageFor(device));
    mDeviceDescription.setText(device.description().toUpperCase());
    mDeviceLongDescription.setText(device.detailedDescription());
    const auto frame = mDeviceLongDescription.frame();
    // The width stays fixed and 9999 stands for unlimited height. This must come before the
    // partner logo is placed, as the logo hangs from the bottom of this label.
    mDeviceLongDescription.setFrame(
        frame.withHeight(mDeviceLongDescription.sizeThatFits({ frame.getWidth(), 9999.0f }).getHeight()));

    // A machine at its limit is "ON TABLE" whether or not another could be made; one that cannot be made
    // here at all says so.
    const bool onTable = catalogue.hasNumOnTableLimitReachedForDevice(device);
    // Without a delegate only the catalogue's limit counts. At that limit the delegate is not
    // asked at all.
    const bool limitReached =
        onTable || (mDelegate != nullptr && !mDelegate->canPlaceMachineOfClass(device.deviceClass()));
    setIsDragFromStoreEnabled(!limitReached);

    const bool ready = device.isOrvaneReady();
    mOrvaneReadyLogo.setHidden(!ready);
    // Both conditions are needed: a logo named for a machine that is not ready stays hidden, and a
    // ready machine without a logo name shows only the ready mark.
    mPartnerLogoImage.setHidden(!ready || device.partnerLogo().isEmpty());
    if (ready && device.partnerLogo().isNotEmpty())
    {
        auto& library = platform::ui::ImageLibrary::shared();
        mPartnerLogoImage.setImage(library.image(device.partnerLogo()));
        // The logo keeps its own size and is set against the right margin: 60 points wide in a
        // view of 320, it starts at 320 - 20 - 60 = 240.
        const auto size = library.pointSize(device.partnerLogo());
        // Below the long description's last line, however many lines it has.
        mPartnerLogoImage.setFrame({ view().bounds().getWidth() - margin - float(size.x),
                                     mDeviceLongDescription.frame().getBottom(), float(size.x),
                                     float(size.y) });
    }
    mGuideButton.setHidden(device.guideName().isEmpty());

    // The hint and the button exclude each other: the hint invites a drag while one is possible,
    // and the button takes its place as a notice once it is not.
    mHelpFingerImage.setHidden(limitReached);
    mHelpArrowImage.setHidden(limitReached);
    mActionBtn.setHidden(!limitReached);
    if (limitReached)
    {
        mActionBtn.setFrame(mActionBtn.frame().withWidth(onTableWidth));
        // The table limit takes precedence when both reasons apply.
        mActionBtn.setTitle(onTable ? onTableTitle : notHereTitle);
        mActionBtn.setBackgroundImage(
            platform::ui::ImageLibrary::shared().image(devicePickerPictures::onTableButton));
        mActionBtn.removeTargets(Control::touchUpInside);
        mActionBtn.setEnabled(false);
        setWhiteFont(false);
    }
}

void DeviceDetailController::setWhiteFont(bool white)
{
    // The flag sets colour and size together: white goes with 12 points, grey with 10.
    mActionBtn.setTitleColour(white ? juce::Colours::white : juce::Colour::greyLevel(0.4f));
    mActionBtn.setFont(platform::ui::Fonts::boldSystem(white ? 12.0f : 10.0f));
}

void DeviceDetailController::addToTable()
{
    // The request goes out before the popover closes. The popover is dismissed even when there was
    // no delegate or record to make a request with.
    if (mDelegate != nullptr && mDeviceData != nullptr)
        mDelegate->addMachineFromStoreOfClass(mDeviceData->deviceClass());
    if (mContainingPopover != nullptr)
        mContainingPopover->dismiss(true);
}

void DeviceDetailController::userGuideBtnPressed()
{
    // The handler is optional, and the name is checked again here although the button is hidden
    // without one.
    if (openGuide && mDeviceData != nullptr && mDeviceData->guideName().isNotEmpty())
        openGuide(guidePageFor(mDeviceData->guideName()));
}

// A dot anywhere in the name counts as a kind: "intro" becomes "intro.html", while "intro.pdf" and
// "intro.v2" stay as they are.
juce::String DeviceDetailController::guidePageFor(const juce::String& guideName)
{
    // The catalogue names a page of the guide folder; one named without its kind is a web page.
    return guideName.containsChar('.') ? guideName : guideName + ".html";
}

bool DeviceDetailController::hintMayLoop()
{
    // The loaded view is tested first, so that asking for the window does not touch a view that is
    // not there.
    return viewIfLoaded() != nullptr && view().window() != nullptr;
}

void DeviceDetailController::animateHelpImages()
{
    // Every pass starts from the same state, whatever the last one left: arrow invisible, finger
    // visible at its start.
    mHelpArrowImage.setAlpha(0.0f);
    mHelpFingerImage.setAlpha(1.0f);
    mHelpFingerImage.setFrame(mHelpFingerImage.frame().withX(hintStartX));
    // The completions can run after the controller is gone. They hold only this weak token and
    // check it before reaching the controller, and holding it does not prolong the controller's
    // life.
    std::weak_ptr<DeviceDetailController*> page = alive;
    // The finger slides for 0.9 s, then the arrow fades in over 0.6 s. With the 2 s wait and 0.6 s
    // fade of the arrow, the finger's 0.6 s fade out and 0.3 s fade in, one full round takes 5 s.
    View::animate(
        0.9, 0.0, AnimationCurve::easeInOut,
        [this] { mHelpFingerImage.setFrame(mHelpFingerImage.frame().withX(hintEndX)); },
        [page](bool)
        {
            if (page.expired())
                return;
            auto* self = *page.lock();
            View::animate(
                0.6, 0.0, AnimationCurve::easeInOut, [self] { self->mHelpArrowImage.setAlpha(1.0f); },
                [page](bool)
                {
                    if (!page.expired())
                        (*page.lock())->animateHelpImagesFadeOut();
                });
        });
}

void DeviceDetailController::animateHelpImagesFadeOut()
{
    // Off screen the hint rests after one pass, so nothing keeps animating for a page nobody sees.
    if (!hintMayLoop())
        return;
    std::weak_ptr<DeviceDetailController*> page = alive;
    // The 2 s delay holds the finished picture, finger and arrow together, before the arrow fades;
    // the finger follows only when the arrow has gone.
    View::animate(
        0.6, 2.0, AnimationCurve::easeInOut, [this] { mHelpArrowImage.setAlpha(0.0f); },
        [page](bool)
        {
            if (page.expired())
                return;
            auto* self = *page.lock();
            View::animate(
                0.6, [self] { self->mHelpFingerImage.setAlpha(0.0f); },
                [page](bool)
                {
                    if (!page.expired())
                        (*page.lock())->animateHelpImagesFadeIn();
                });
        });
}

void DeviceDetailController::animateHelpImagesFadeIn()
{
    // The finger is transparent at this point, so its jump back to the start is not seen. Moving
    // it after the fade in would show the jump.
    mHelpFingerImage.setFrame(mHelpFingerImage.frame().withX(hintStartX));
    std::weak_ptr<DeviceDetailController*> page = alive;
    View::animate(
        0.3, [this] { mHelpFingerImage.setAlpha(1.0f); },
        [page](bool)
        {
            // Closes the ring by starting the next pass, unless the controller has gone in the
            // meantime.
            if (!page.expired())
                (*page.lock())->animateHelpImages();
        });
}

} // namespace orvane
