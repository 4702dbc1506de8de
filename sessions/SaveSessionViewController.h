#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <vector>

namespace platform::ui
{
class Button;
class Label;
class PageView;
} // namespace platform::ui

namespace orvane
{

/** The content of the save popover: the session commands (quick save, save as a copy, save and close,
    close), the exports (share, render to a WAV file, copy to the clipboard application) and help pages from
    the bundle's "userguide" folder. The presenter wires the buttons to its commands. Main thread. */
class SaveSessionViewController final : public platform::ui::ViewController
{
public:
    static constexpr float width = 460.0f, height = 330.0f;
    static constexpr double helpFadeDuration = 0.2;
    /** Between the bottom of a help page and the row of its Close Help button. */
    static constexpr float helpPageGap = 8.0f;

    /** The open session's name; the help pages are looked for under the resource folder. */
    SaveSessionViewController(const juce::String& sessionName, const juce::File& resourceFolder);
    ~SaveSessionViewController() override;

    /** "Sync-Mode Help" opens "syncmode.html": the title in lower case, " help", "/" and "-" taken out. */
    static juce::String helpPageName(const juce::String& buttonTitle);

    void contextHelpButtonPressed(platform::ui::Button& sender);
    void closeContextHelpPressed();
    /** The help page shown, or nullptr. */
    platform::ui::PageView* helpPage() const { return mHelpPage.get(); }

    platform::ui::Label* projectName() const { return mProjectName; }
    platform::ui::Label* exportSongLabel() const { return mExportSongLabel; }
    platform::ui::Label* changesToSongLabel() const { return mChangesToSongLabel; }
    platform::ui::Button* quickSaveBtn() const { return mQuickSaveBtn; }
    platform::ui::Button* saveDuplicateBtn() const { return mSaveDuplicateBtn; }
    platform::ui::Button* saveAndCloseBtn() const { return mSaveAndCloseBtn; }
    platform::ui::Button* closeBtn() const { return mCloseBtn; }
    platform::ui::Button* shareOnSoundCloudBtn() const { return mShareBtn; }
    platform::ui::Button* renderToWavBtn() const { return mRenderToWavBtn; }
    platform::ui::Button* audioCopyBtn() const { return mAudioCopyBtn; }
    platform::ui::Button* contextHelpButton() const { return mContextHelpButton; }
    platform::ui::Button* closeContextHelpButton() const { return mCloseContextHelpButton; }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;

private:
    platform::ui::Button& addButton(const juce::String& title, juce::Rectangle<float> frame);

    juce::String sessionName;
    juce::File resources;
    std::vector<std::unique_ptr<platform::ui::View>> parts;
    std::vector<platform::ui::Control::TargetAttachment> actions;
    std::unique_ptr<platform::ui::PageView> mHelpPage;
    platform::ui::Label* mProjectName = nullptr;
    platform::ui::Label* mExportSongLabel = nullptr;
    platform::ui::Label* mChangesToSongLabel = nullptr;
    platform::ui::Button* mQuickSaveBtn = nullptr;
    platform::ui::Button* mSaveDuplicateBtn = nullptr;
    platform::ui::Button* mSaveAndCloseBtn = nullptr;
    platform::ui::Button* mCloseBtn = nullptr;
    platform::ui::Button* mShareBtn = nullptr;
    platform::ui::Button* mRenderToWavBtn = nullptr;
    platform::ui::Button* mAudioCopyBtn = nullptr;
    platform::ui::Button* mContextHelpButton = nullptr;
    platform::ui::Button* mCloseContextHelpButton = nullptr;
};

} // namespace orvane
