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

/** What a song browser answers to its delete confirmation. */
class SessionDeleteConfirmTarget
{
public:
    virtual ~SessionDeleteConfirmTarget() = default;
    virtual void deleteSession() = 0;
    virtual void dismissDeletePopover() = 0;
};

/** The bubble a song browser shows before it deletes a session: a title naming the session, a delete and a
    cancel button that go straight to the browser. Main thread. */
class SessionDeleteConfirmController final : public platform::ui::ViewController
{
public:
    static constexpr float width = 300.0f, height = 110.0f;

    SessionDeleteConfirmController();
    ~SessionDeleteConfirmController() override;

    /** The title becomes: Delete "<name>"? */
    void setDeleteItemName(const juce::String& name);
    void setSongBrowser(SessionDeleteConfirmTarget* browser) { mSongBrowser = browser; }
    SessionDeleteConfirmTarget* songBrowser() const { return mSongBrowser; }

    platform::ui::Label* titleLabel() const { return mTitleLabel; }
    platform::ui::Button* deleteButton() const { return mDeleteButton; }
    platform::ui::Button* cancelButton() const { return mCancelButton; }

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    std::vector<std::unique_ptr<platform::ui::View>> parts;
    std::vector<platform::ui::Control::TargetAttachment> actions;
    SessionDeleteConfirmTarget* mSongBrowser = nullptr;
    platform::ui::Label* mTitleLabel = nullptr;
    platform::ui::Button* mDeleteButton = nullptr;
    platform::ui::Button* mCancelButton = nullptr;
};

} // namespace orvane
