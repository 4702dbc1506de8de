#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <vector>

namespace platform::ui
{
class Button;
class Label;
} // namespace platform::ui

namespace orvane
{

class LinkOpener;
class GetAudioCopyViewController;

class GetAudioCopyViewControllerDelegate
{
public:
    virtual ~GetAudioCopyViewControllerDelegate() = default;
    virtual void dismissGetAudioCopyViewController(GetAudioCopyViewController& prompt) = 0;
};

/** A prompt that offers the outside application AudioCopy through its store page; the "update" form says an
    older version is installed. The opener must outlive the prompt. Main thread. */
class GetAudioCopyViewController final : public platform::ui::ViewController
{
public:
    static constexpr float width = 360.0f;
    static constexpr float height = 220.0f;
    static constexpr const char* storePage = "https://apps.apple.com/us/app/audiocopy/id719137307";
    static constexpr const char* affiliateToken = "1l3vpb";

    enum class Form
    {
        get,
        update
    };

    GetAudioCopyViewController(LinkOpener& opener, Form form);
    ~GetAudioCopyViewController() override;

    /** The store page with "ls=1", "mt=8", the affiliate token and the campaign token. */
    static juce::String storeLink(const juce::String& campaignToken);

    void setCampaignToken(const juce::String& token) { mCampaignToken = token; }
    const juce::String& campaignToken() const { return mCampaignToken; }
    void setDelegate(GetAudioCopyViewControllerDelegate* newDelegate) { mDelegate = newDelegate; }
    Form form() const { return mForm; }

    void getAudioCopyPressed();
    void donePressed();

    platform::ui::Button& getButton() const { return *mGetButton; }
    platform::ui::Button& doneButton() const { return *mDoneButton; }

protected:
    void loadView() override;

private:
    LinkOpener& opener;
    Form mForm;
    juce::String mCampaignToken;
    GetAudioCopyViewControllerDelegate* mDelegate = nullptr;
    std::vector<std::unique_ptr<platform::ui::View>> parts;
    std::vector<platform::ui::Control::TargetAttachment> actions;
    platform::ui::Button* mGetButton = nullptr;
    platform::ui::Button* mDoneButton = nullptr;
};

} // namespace orvane
