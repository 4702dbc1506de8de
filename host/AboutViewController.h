#pragma once

#include "host/PageFetcher.h"
#include "platform/ui/Control.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <vector>

namespace platform::ui
{
class Button;
class Label;
class PageView;
class Spinner;
} // namespace platform::ui

namespace orvane
{

class LinkOpener;
class MidiManager;
class MidiTarget;

/** An information page over the window: a toolbar with the title and a Done button above a page, read from
    the bundle or downloaded. Done, or the note C3 (48) on channel 1 from a MIDI keyboard, closes it.

    Links on the page go to the system browser through the opener, web addresses only; a page from the web
    is downloaded over https only. The hub, the opener and the fetcher must outlive the screen.
    Main thread. */
class AboutViewController : public platform::ui::ViewController
{
public:
    static constexpr int doneNote = 48;
    static constexpr int doneChannel = 1;
    static constexpr float toolbarHeight = 44.0f;
    static constexpr float toolbarLeadingSpace = 56.0f;
    static constexpr float titleWidth = 400.0f;
    static constexpr float doneWidth = 64.0f;
    static inline const juce::Colour titleColour{ 113, 120, 127 };

    /** Without a hub no note closes the screen; without a fetcher pages are read from the bundle only. */
    AboutViewController(MidiManager* hub, LinkOpener& opener, std::unique_ptr<PageFetcher> fetcher = {});
    ~AboutViewController() override;

    /** Shows the page "<name>/<name>.html" of the bundle; a page that cannot be read shows as empty. */
    void startLoadingFromBundle(const juce::String& pageName);
    /** Downloads and shows a web page; false, and nothing loads, for an address that is not https. A page
        that fails to come leaves the screen as it was. */
    bool startLoadingFromWeb(const juce::String& address);
    /** Stops a download under way at once (its page never shows) and the spinner. */
    virtual void stopLoading();
    /** Gives up the note, stops a download and closes the screen. */
    void doneTapped();

    /** Whether the screen still listens for the note. */
    bool isListeningForDoneNote() const { return listening; }
    /** Whether a download is under way. */
    bool isLoading() const { return loading; }

    // The layout's parts, read by tests.
    platform::ui::View* toolbar() const { return mToolbar; }
    platform::ui::PageView* webView() const { return mWebView; }
    platform::ui::Spinner* spinner() const { return mSpinner; }
    platform::ui::Label* titleLabel() const { return mTitleLabel; }
    platform::ui::Button* doneButton() const { return mDoneButton; }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    LinkOpener& linkOpener() const { return opener; }
    /** Keeps a part alive as long as the screen; for the views subclasses add. */
    template <typename ViewType, typename... Args>
    ViewType& makePart(platform::ui::View& parent, Args&&... args)
    {
        auto owned = std::make_unique<ViewType>(std::forward<Args>(args)...);
        auto& made = *owned;
        parent.addSubview(made);
        parts.push_back(std::move(owned));
        return made;
    }

private:
    void layoutToolbar();
    void doneNoteReceived(const MidiTarget&);
    void stopListening();
    void linkTapped(const juce::URL& address);

    MidiManager* hub;
    LinkOpener& opener;
    std::unique_ptr<PageFetcher> fetcher;
    bool listening = false;
    bool loading = false;
    /** Tells the answer of the latest download from those of downloads it replaced. */
    unsigned loadSerial = 0;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    std::vector<std::unique_ptr<platform::ui::View>> parts;
    platform::ui::Control::TargetAttachment doneAction;
    platform::ui::View* mToolbar = nullptr;
    platform::ui::PageView* mWebView = nullptr;
    platform::ui::Spinner* mSpinner = nullptr;
    platform::ui::Label* mTitleLabel = nullptr;
    platform::ui::Button* mDoneButton = nullptr;
};

} // namespace orvane
