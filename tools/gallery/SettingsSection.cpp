/*
 * Shows the session settings and tempo popovers, four still pictures of the sync link's button,
 * and a loop quantizer. Section builds the controllers and points both at one SettingsOwner, which
 * holds the values in memory and logs each change, while a MIDI hub over a silent client supplies
 * source names. The two opener buttons and outside callers go through the same show(), which
 * closes one popover before presenting the other. Button and quantizer callbacks live as long as
 * their attachments in the section's list.
 */
#include "tools/gallery/SettingsSection.h"

#include "host/MidiManager.h"
#include "platform/MainThreadQueue.h"
#include "platform/MidiClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Label.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Style.h"
#include "sequencer/Quantizer.h"
#include "sequencer/SequenceMenuPictures.h"
#include "sequencer/SettingsViewController.h"
#include "sequencer/TempoViewController.h"
#include "ui/controls/MenuPictures.h"
#include "ui/controls/OVPopoverBackgroundView.h"

#include <functional>
#include <utility>
#include <vector>

namespace
{

using namespace platform::ui;
using orvane::SettingsViewController;
using orvane::TempoViewController;
using Rect = juce::Rectangle<float>;

/** Two keyboards that never play: the settings' source list has names to cycle through. */
class GalleryMidiClient final : public platform::MidiClient
{
public:
    // The delegate is dropped because this client has nothing to deliver: it produces no MIDI and
    // its source list is the same at each call.
    void setDelegate(platform::MidiClientDelegate*) override {}
    std::vector<platform::MidiEndpoint> sources() const override
    {
        return { { "Studio Keys 61", "gallery-1" }, { "Pad Controller", "gallery-2" } };
    }
    std::vector<platform::MidiEndpoint> destinations() const override { return {}; }
    // Reports success so that choosing a source is not treated as a failure, though no data
    // follows.
    bool subscribeToSource(const platform::MidiEndpoint&) override { return true; }
    bool setVirtualDestinationEnabled(bool) override { return false; }
    bool isVirtualDestinationEnabled() const override { return false; }
    juce::String virtualEndpointName() const override { return {}; }
    bool send(const platform::MidiEndpoint&, const std::uint8_t*, int) override { return false; }
    void rescan() override {}
};

/** Stands in for the transport panel: keeps the values and reports each change. */
class SettingsOwner final : public orvane::SettingsViewControllerDelegate,
                            public orvane::TempoViewControllerDelegate
{
public:
    explicit SettingsOwner(EventLog eventLog) : log(std::move(eventLog)) {}

    float getTempo() const override { return tempo; }
    void setTempo(float beatsPerMinute) override
    {
        tempo = beatsPerMinute;
        log("settings: tempo " + juce::String(tempo, 2));
    }
    // Joins the two parts and goes through the float overload, so the change is stored and logged
    // once: 124 and 50 become 124.5, logged as 124.50.
    void setTempo(int whole, int hundredths) override { setTempo(float(whole) + float(hundredths) * 0.01f); }
    float getShuffle() const override { return shuffle; }
    void setShuffle(float value) override
    {
        shuffle = value;
        log("settings: shuffle " + juce::String(shuffle, 2));
    }
    bool getCountIn() const override { return countIn; }
    void setCountIn(bool value) override
    {
        countIn = value;
        log(juce::String("settings: count-in ") + (countIn ? "on" : "off"));
    }
    // The controller may have no popover, so the pointer is tested before it is used.
    void settingsViewControllerDismissPopover(SettingsViewController& settings) override
    {
        if (auto* popover = settings.popover())
            popover->dismiss(true);
    }

private:
    EventLog log;
    // These starting values are what the getters return until a controller sets others.
    float tempo = 124.5f;
    float shuffle = 0.25f;
    bool countIn = true;
};

// View is a private base, so callers holding a SettingsSection reach the view through view()
// alone. The object is owned through the interface, whose virtual destructor makes that work.
class Section final : public SettingsSection, private View
{
public:
    // The argument is moved into log first, and owner then copies from the member, not from the
    // emptied argument. This relies on log being declared before owner, since members are
    // initialised in declaration order.
    Section(Rect area, EventLog eventLog)
        : View(area), log(std::move(eventLog)), owner(log),
          hub(std::make_unique<GalleryMidiClient>(), platform::MainThreadQueue::messageManager(), "Gallery")
    {
        setBackgroundColour(Style::background);

        title.setText("Session settings and tempo");
        title.setFont(Fonts::named("HelveticaNeue-Bold", Style::headlineSize));
        title.setTextColour(Style::text);
        title.setFrame({ 20, 16, 600, 36 });
        addSubview(title);

        settings = SettingsViewController::settingsInPopover(hub);
        settings->setDelegate(&owner);

        tempo = std::make_unique<TempoViewController>();
        tempo->setDelegate(&owner);
        tempoPopover = std::make_unique<Popover>(*tempo);
        tempoPopover->setBackgroundFactory([]
                                           { return std::make_unique<orvane::OVPopoverBackgroundView>(); });
        tempoPopover->setPopoverContentSize({ TempoViewController::width, TempoViewController::height });
        // The controller and its popover now refer to each other: the popover was built on the
        // controller, and the controller keeps a way back to the popover. The destructor takes
        // them apart in a fixed order.
        tempo->setContainingPopover(tempoPopover.get());

        // The action calls show(), so a tap and a call by name take the same path and leave the
        // same log line.
        settingsButton = &opener("SESSION SETTINGS", { 20, 80, 200, 40 }, [this] { show("settings"); });
        tempoButton = &opener("TEMPO", { 640, 80, 120, 40 }, [this] { show("tempo"); });

        // The link's button as the settings show it: off, looking, then lit as either end of a link.
        auto& library = ImageLibrary::shared();
        const struct
        {
            const char* picture;
            const char* title;
        } syncStartStates[] = {
            { orvane::glossLedButtonIdlePicture, SettingsViewController::syncStartOffTitle },
            { orvane::glossLedButtonIdlePicture, SettingsViewController::syncStartSearchingTitle },
            { orvane::glossLedButtonLitPicture, SettingsViewController::syncStartMasterTitle },
            { orvane::glossLedButtonLitPicture, SettingsViewController::syncStartSlaveTitle }
        };
        auto& caption = owned<Label>(Rect(20, 530, 400, 20));
        caption.setText("The link's button: off, looking, leading, following");
        caption.setTextColour(Style::dimText);
        caption.setFont(Fonts::named("Helvetica", Style::bodySize));
        // Rows are 40 high with a gap of 8, so the four buttons sit at 560, 608, 656 and 704.
        float y = 560;
        for (const auto& state : syncStartStates)
        {
            // These buttons get no target here: they display a state and do not change the link.
            auto& button = owned<Button>(Button::Type::custom, Rect(20, y, 300, 40));
            button.setBackgroundImage(library.image(state.picture), Control::normal,
                                      orvane::glossLedButtonCaps);
            button.setTitle(state.title);
            button.setFont(Fonts::boldSystem(Style::bodySize));
            y += 48;
        }

        // The after-the-fact quantizer: its go button reports the grid and amount a panel would apply.
        orvane::registerSequenceMenuPictures(library);
        auto& quantizeCaption = owned<Label>(Rect(360, 530, 400, 20));
        quantizeCaption.setText("Quantize the loop: grid, shuffle, amount");
        quantizeCaption.setTextColour(Style::dimText);
        quantizeCaption.setFont(Fonts::named("Helvetica", Style::bodySize));
        auto& quantizer =
            owned<orvane::Quantizer>(Rect(360, 556, orvane::Quantizer::width, orvane::Quantizer::height));
        // The attachment is stored because the callback has to stay connected after the
        // constructor returns.
        actions.push_back(quantizer.addTarget(
            [this](Control& sender, Control::Event)
            {
                // The cast holds because this target is added to the quantizer and to no other
                // control.
                auto& q = static_cast<orvane::Quantizer&>(sender);
                log("quantize: grid " + juce::String(q.quantium(), 0) + " ticks, amount " +
                    juce::String(q.amount(), 1));
            },
            Control::valueChanged));
    }

    // The tempo popover goes before the controller it was built on. Both controllers go while the
    // owner and the hub they were given are still alive, as members are destroyed after this body
    // has run.
    ~Section() override
    {
        tempoPopover.reset();
        settings.reset();
        tempo.reset();
    }

    View& view() override { return *this; }

    // Dismisses the other popover before presenting the named one, so the two are not up together.
    // An unknown name returns before the log call and changes nothing.
    bool show(const juce::String& name) override
    {
        if (name == "settings")
        {
            if (tempoPopover->isVisible())
                tempoPopover->dismiss(false);
            // The rectangle is the button's own bounds, passed along with the button as the view
            // it belongs to, so the popover is anchored to the button wherever that lies on the
            // page.
            settings->popover()->presentFromRect(settingsButton->bounds(), *settingsButton,
                                                 ArrowDirection::up, true);
        }
        else if (name == "tempo")
        {
            if (settings->popover()->isVisible())
                settings->popover()->dismiss(false);
            tempoPopover->presentFromRect(tempoButton->bounds(), *tempoButton, ArrowDirection::up, true);
        }
        else
            return false;
        log(name + " popover shown");
        return true;
    }

private:
    // Creates a view, adds it to this section and passes parts as the place that keeps it. The
    // returned reference stays usable as the list grows, because the vector moves its pointers and
    // not the views.
    template <typename ViewType, typename... Args> ViewType& owned(Args&&... args)
    {
        return addOwnedSubview<ViewType>(parts, *this, std::forward<Args>(args)...);
    }

    // Builds a titled button whose tap runs the action. The action is moved into the callback, so
    // it lives as long as the attachment kept in actions.
    Button& opener(const juce::String& name, Rect frame, std::function<void()> action)
    {
        auto& button = owned<Button>(Button::Type::roundedRect, frame);
        button.setTitle(name);
        actions.push_back(button.addTarget(
            [action = std::move(action)](Control&, Control::Event) { action(); }, Control::touchUpInside));
        return button;
    }

    // Has to stay ahead of owner, which is initialised from it.
    EventLog log;
    SettingsOwner owner;
    orvane::MidiManager hub;
    Label title{ Rect() };
    std::vector<std::unique_ptr<View>> parts;
    // Declared after parts, so the attachments are released before the buttons and the quantizer
    // they belong to.
    std::vector<Control::TargetAttachment> actions;
    // These two point at buttons held through parts and own nothing. They are set in the
    // constructor, before show() can be reached.
    Button* settingsButton = nullptr;
    Button* tempoButton = nullptr;
    std::unique_ptr<SettingsViewController> settings;
    std::unique_ptr<TempoViewController> tempo;
    std::unique_ptr<Popover> tempoPopover;
};

} // namespace

std::unique_ptr<SettingsSection> makeSettingsSection(Rect area, EventLog log)
{
    return std::make_unique<Section>(area, std::move(log));
}
