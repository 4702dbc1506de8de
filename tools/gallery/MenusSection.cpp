/*
 * Shows the pop-up controls side by side in one strip: two choice menus, a text entry, a busy box
 * and a label that runs through a list. The section is the owner the menus ask for the current
 * choice and tell about a new one, and the delegate the text entry reports to when it has closed.
 * Choices and the preset name live here as plain values, and the buttons and the name label are
 * refreshed from them. The text entry and the busy box are made on demand and placed in the
 * window, so they need the section to be in one; a non-null pointer means that one is open.
 */
#include "tools/gallery/MenusSection.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "platform/ui/ToolkitTimer.h"
#include "ui/controls/IncredibleLabel.h"
#include "ui/controls/KeyboardTextField.h"
#include "ui/controls/MenuPictures.h"
#include "ui/controls/MusicTheoryMenuViewController.h"
#include "ui/controls/OVPopoverBackgroundView.h"
#include "ui/controls/Scales.h"
#include "ui/controls/SmallSpinnerView.h"

#include <vector>

namespace
{

using namespace platform::ui;
using orvane::MusicTheoryMenuViewController;
using Rect = juce::Rectangle<float>;

// Captions start at 6 and end at 22, two units above the controls at 24. The columns below have
// fixed positions, and the last one ends at 970 whatever the width of the area.
constexpr float captionHeight = 16.0f;
constexpr float controlTop = 24.0f;
constexpr float controlHeight = 34.0f;
constexpr double busySeconds = 1.5;

// The position in this list is the value stored in filter and reported by the menu, so changing
// the order changes what a stored number means.
const juce::StringArray filterNames{ "Low Pass", "High Pass", "Band Pass", "Notch" };

class MenusSection : public View, private orvane::MenuOwner, private orvane::KeyboardTextFieldDelegate
{
public:
    MenusSection(Rect area, EventLog eventLog) : View(area), log(std::move(eventLog))
    {
        orvane::registerMenuPictures(ImageLibrary::shared());
        setBackgroundColour(Style::panel);
        setCornerRadius(Style::mediumRadius);

        // Added in number order, so that an index into the list is also the scale's number.
        for (int i = 0; i < orvane::scaleCount; ++i)
            scaleNames.add(orvane::scaleName(i));

        addCaption("FILTER", { 10, 6, 140, captionHeight });
        // The menus do not exist yet at this point. The callback looks the member up through this
        // when the button is pressed, by which time the constructor has filled it.
        filterButton = addButton({ 10, controlTop, 140, controlHeight }, [this] { toggleMenu(filterMenu); });
        addCaption("SCALE", { 160, 6, 180, captionHeight });
        scaleButton = addButton({ 160, controlTop, 180, controlHeight }, [this] { toggleMenu(scaleMenu); });

        addCaption("PRESET NAME", { 360, 6, 220, captionHeight });
        nameLabel = addLabel({ 360, controlTop, 140, controlHeight });
        nameLabel->setText(presetName);
        auto* renameButton = addButton({ 505, controlTop, 80, controlHeight }, [this] { startRenaming(); });
        renameButton->setTitle("Rename");

        addCaption("BUSY", { 600, 6, 100, captionHeight });
        auto* busy = addButton({ 600, controlTop, 100, controlHeight }, [this] { showBusy(); });
        busy->setTitle("Load bank");

        addCaption("MIDI SOURCES", { 720, 6, 250, captionHeight });
        sources = std::make_unique<orvane::IncredibleLabel>(Rect(720, controlTop, 250, controlHeight));
        Label look(sources->bounds());
        look.setFont(Fonts::named("Helvetica", Style::labelSize));
        look.setTextColour(Style::accent);
        sources->useLabel(look);
        sources->setTextList({ "Keystation 49", "iVorthelVS Virtual MIDI In", "Network Session 1" });
        sources->setEmptyString("No MIDI sources");
        addSubview(*sources);
        sources->start();

        filterMenu = makeMenu("VorthelVSMenuFilterSelection", filterNames);
        scaleMenu = makeMenu("VorthelVSMenuScaleOptions", scaleNames);
        // Comes last because it needs both buttons and the full list of scale names.
        showChoices();
    }

    ~MenusSection() override
    {
        // An entry still open is destroyed with the members after this body; cleared of its
        // delegate, it cannot report its closing to a section that is partly gone.
        if (entry != nullptr)
            entry->setDelegate(nullptr);
    }

private:
    // Building ---------------------------------------------------------------------------------------------
    void addCaption(const juce::String& text, Rect frame)
    {
        auto* label = addLabel(frame);
        label->setText(text);
        label->setFont(Fonts::named("Helvetica", Style::captionSize));
        label->setTextColour(Style::dimText);
    }

    Label* addLabel(Rect frame)
    {
        labels.push_back(std::make_unique<Label>(frame));
        addSubview(*labels.back());
        // The label is on the heap and owned by the vector, so the plain pointer stays valid when
        // later labels make the vector grow.
        return labels.back().get();
    }

    Button* addButton(Rect frame, std::function<void()> action)
    {
        buttons.push_back(std::make_unique<Button>(Button::Type::roundedRect, frame));
        auto* button = buttons.back().get();
        // The connection is stored apart from the button, and attachments is declared after
        // buttons, so connections are released before the buttons they belong to.
        attachments.push_back(button->addTarget(
            [run = std::move(action)](Control&, Control::Event) { run(); }, Control::touchUpInside));
        addSubview(*button);
        return button;
    }

    std::unique_ptr<MusicTheoryMenuViewController> makeMenu(const juce::String& layout,
                                                            const juce::StringArray& items)
    {
        auto menu = MusicTheoryMenuViewController::menuPopover(*this, layout);
        menu->setItemNames(items);
        // A factory rather than a finished view, so the popover can make its background when it
        // needs one.
        menu->popover()->setBackgroundFactory(
            [] { return std::make_unique<orvane::OVPopoverBackgroundView>(); });
        return menu;
    }

    void showChoices()
    {
        // The buttons carry no state of their own; this is called again after every selection to
        // bring their titles in line with filter and scale.
        filterButton->setTitle(filterNames[filter]);
        scaleButton->setTitle(scaleNames[scale]);
    }

    // Menus ------------------------------------------------------------------------------------------------
    /** A press closes the menu when it is open, else closes the other one and opens it. */
    void toggleMenu(std::unique_ptr<MusicTheoryMenuViewController>& menu)
    {
        auto* popover = menu->popover();
        // A menu that is open closes and nothing else happens, which makes a second press on the
        // same button undo the first.
        if (popover->isVisible())
        {
            popover->dismiss(true);
            return;
        }
        // The loop goes over both menus, but the pressed one is known to be closed here, so it can
        // dismiss just the other.
        for (auto* other : { filterMenu.get(), scaleMenu.get() })
            if (other->popover()->isVisible())
                other->popover()->dismiss(false);
        // The menu hangs from the button that opened it. The rectangle is given in that button's
        // own coordinates, hence bounds() together with the button as the view.
        auto* anchor = menu == filterMenu ? filterButton : scaleButton;
        popover->presentFromRect(anchor->bounds(), *anchor, ArrowDirection::any, true);
    }

    // Answers which item is the current one. There are two menus, so whatever is not the filter
    // menu is the scale menu.
    std::optional<int> menuPopoverSelection(MusicTheoryMenuViewController& menu) override
    {
        return &menu == filterMenu.get() ? filter : scale;
    }

    // The other overload: it receives the new choice. The value is stored before showChoices()
    // reads it, and the menu is dismissed at the end.
    void menuPopoverSelection(MusicTheoryMenuViewController& menu, int selection) override
    {
        if (&menu == filterMenu.get())
        {
            filter = selection;
            log("menu filter " + filterNames[selection] + " (" + juce::String(selection) + ")");
        }
        else
        {
            scale = selection;
            log("menu scale " + scaleNames[selection] + " (" + juce::String(selection) + ")");
        }
        showChoices();
        menu.popover()->dismiss(true);
    }

    // Text entry -------------------------------------------------------------------------------------------
    void startRenaming()
    {
        // One entry at a time: the pointer is cleared once the last one has finished closing, so a
        // press during that time does nothing. Outside a window there is no parent view to give
        // it.
        if (entry != nullptr || window() == nullptr)
            return;
        entry = orvane::KeyboardTextField::create();
        // The limit, the ignored slash, the delegate and the starting text are all in place before
        // the entry is shown. The name it starts with, \"Warm Pad\", has 8 characters and fits the
        // 13 allowed.
        entry->setCharLimit(13);
        entry->ignoreCharacters().add("/");
        entry->setDelegate(this);
        entry->setParentView(window());
        entry->textField().setText(presetName);
        entry->textField().setPlaceholder("Preset name");
        entry->showWithKeyboard();
    }

    void keyboardTextFieldDidFinishDismiss(orvane::KeyboardTextField& finished) override
    {
        if (finished.didConfirmInput())
        {
            // The text is copied out here because finished is the object that entry owns. After
            // the reset at the end the reference is dangling, so nothing may use it below that
            // line.
            presetName = finished.text();
            nameLabel->setText(presetName);
            log("text entry \"" + presetName + "\" confirmed");
        }
        else
        {
            log("text entry cancelled");
        }
        // Done for a cancelled entry too, as startRenaming() refuses to open another while this
        // pointer is set.
        entry.reset();
    }

    // Busy box ---------------------------------------------------------------------------------------------
    void showBusy()
    {
        // A second press while the box is up is ignored, so the timer is not restarted and the
        // first box is not replaced.
        if (busyBox != nullptr || window() == nullptr)
            return;
        busyBox = orvane::SmallSpinnerView::create();
        // The box is a child of the window and takes its full size, so it covers the other
        // sections as well as this one.
        busyBox->setFrame(window()->bounds());
        busyBox->titleLabel().setText("Loading bank");
        window()->addSubview(*busyBox);
        log("busy box shown");
        // A single shot of 1.5 seconds, standing in for real work; it ends in busyDone().
        busyTimer.start(busySeconds, false);
    }

    void busyDone()
    {
        if (busyBox == nullptr)
            return;
        busyBox->dismissAndCleanUp();
        // The box must outlive its dismissal to fade out, so it is moved aside instead of
        // destroyed. The move empties busyBox, which lets the button open a new box at once, and
        // destroys any box left from the time before.
        leavingBusyBox = std::move(busyBox);
        log("busy box dismissed");
    }

    EventLog log;
    juce::StringArray scaleNames;
    // Indexes into filterNames and scaleNames. The section starts on the first filter and the
    // second scale.
    int filter = 0;
    int scale = 1;
    juce::String presetName{ "Warm Pad" };

    std::vector<std::unique_ptr<Label>> labels;
    std::vector<std::unique_ptr<Button>> buttons;
    std::vector<Control::TargetAttachment> attachments;
    // These three point into the vectors above and own nothing.
    Button* filterButton = nullptr;
    Button* scaleButton = nullptr;
    Label* nameLabel = nullptr;
    std::unique_ptr<orvane::IncredibleLabel> sources;
    // Declared after the buttons, so the menus are destroyed before the buttons they are anchored
    // to.
    std::unique_ptr<MusicTheoryMenuViewController> filterMenu;
    std::unique_ptr<MusicTheoryMenuViewController> scaleMenu;
    std::unique_ptr<orvane::KeyboardTextField> entry;
    std::unique_ptr<orvane::SmallSpinnerView> busyBox;
    std::unique_ptr<orvane::SmallSpinnerView> leavingBusyBox; // fading out; kept until the next one
    // The last member and so the first destroyed, which keeps busyDone() from running once the
    // boxes are gone.
    ToolkitTimer busyTimer{ [this] { busyDone(); } };
};

} // namespace

std::unique_ptr<View> makeMenusSection(Rect area, EventLog log)
{
    return std::make_unique<MenusSection>(area, std::move(log));
}
