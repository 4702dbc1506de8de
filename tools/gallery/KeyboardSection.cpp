/*
 * Builds a demo area around one on-screen keyboard: a row of buttons above a clipped container
 * that shows part of a long run of keys. The buttons call the keyboard directly, and it answers
 * through its delegate methods, which hand a pressed or released note back to it to change the
 * key's light and then log it. Play takes the longer way round: it turns key positions into window
 * points and sends scripted touches through a dispatcher, so its notes arrive by the same delegate
 * methods. Set-up reuses the scale and key methods of the buttons, with their log lines held back
 * until the constructor ends.
 */
#include "tools/gallery/KeyboardSection.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "platform/ui/TouchScript.h"
#include "ui/controls/KeyboardPictures.h"
#include "ui/controls/PianoKeyboard.h"
#include "ui/controls/Scales.h"

#include <cmath>
#include <vector>

namespace
{

using namespace platform::ui;
using orvane::PianoKey;
using orvane::PianoKeyboard;
using Rect = juce::Rectangle<float>;

// The range runs from MIDI note 24, a C, up to 24 + 73 - 1 = 96, also a C. Starting on a C lets a
// key number from 0 to 11 be added to it directly as a scale's root.
constexpr int firstNote = 24;
constexpr int keyCount = 73;
// White keys sit one unit further apart than this width, 56 in all. The keyboard's total width and
// the search for the leftmost key in play() both add that 1 and must stay in step.
constexpr int whiteKeyWidth = 55;
constexpr float rowHeight = 28.0f;
constexpr float keyboardTop = 40.0f;

class KeyboardSection : public View, private orvane::KeyboardDelegate
{
public:
    KeyboardSection(Rect area, EventLog eventLog, std::function<TouchDispatcher*()> windowDispatcher)
        : View(area), log(std::move(eventLog)), dispatcherOfWindow(std::move(windowDispatcher))
    {
        // The pictures are registered before buildKeyboard(), which looks them up in the shared
        // library by name.
        orvane::registerKeyboardPictures(ImageLibrary::shared());

        container.setFrame({ 0, keyboardTop, area.getWidth(), area.getHeight() - keyboardTop });
        // The keyboard is laid out at its full length, so without clipping its keys would be drawn
        // beyond the section.
        container.setClipsToBounds(true);
        container.setBackgroundColour(Style::panel);
        addSubview(container);
        buildKeyboard();

        float x = 0.0f;
        // Lays the row out from left to right with gaps of 6: the first button covers 0 to 44, the
        // octave label starts at 50 and the key chooser ends at 670. Each call moves x on, so the
        // order of the calls is the order on screen.
        const auto place = [&x](float width)
        {
            const Rect frame{ x, 0.0f, width, rowHeight };
            x += width + 6.0f;
            return frame;
        };
        addButton(octaveDown, place(44), "<", [this] { keyboard.scrollByWhiteKeyCount(-7, true); });
        octaveLabel.setFrame(place(84));
        octaveLabel.setFont(Fonts::named("Helvetica", Style::labelSize));
        octaveLabel.setTextColour(Style::text);
        octaveLabel.setAlignment(TextAlignment::centre);
        addSubview(octaveLabel);
        addButton(octaveUp, place(44), ">", [this] { keyboard.scrollByWhiteKeyCount(7, true); });
        addButton(slideLock, place(96), "Slide lock", [this] { toggleLock(slideLock, true); });
        addButton(zoomLock, place(96), "Zoom lock", [this] { toggleLock(zoomLock, false); });
        addButton(scaleButton, place(190), "",
                  [this] { chooseScale((keyboard.scale() + 1) % orvane::scaleCount); });
        addButton(keyButton, place(80), "", [this] { chooseKey((currentKey + 1) % 12); });
        // Play leaves the running row and is set against the right edge. It stays clear of the key
        // chooser when the area is at least 750 wide.
        x = area.getWidth() - 80.0f;
        addButton(playButton, place(80), "Play", [this] { play(); });

        // This changes just the look of the two buttons; the keyboard's own locks are set in
        // toggleLock(). As both buttons start selected, the first press on either sends false.
        showLock(slideLock, true);
        showLock(zoomLock, true);
        chooseScale(0);
        chooseKey(0);
        keyboard.setCurrentOctave(2, false);
        showOctave(keyboard.currentOctave());
        // From here on note() writes to the log. Calls made above, and any octave change they
        // report, stay silent.
        ready = true;
    }

    ~KeyboardSection() override
    {
        // The player goes first, while the keyboard and the log that its touches and its closing
        // callback use still exist. The delegate is then cleared because the keyboard, a member,
        // is destroyed after this body has run and must not call back into a section that is
        // partly gone.
        player.reset();
        keyboard.setDelegate(nullptr);
    }

private:
    void buildKeyboard()
    {
        std::vector<std::unique_ptr<View>> strips;
        const auto stripSize = orvane::KeyboardPictures::whiteStripSize.toFloat();
        for (int i = 0; i < 4; ++i)
        {
            auto strip = std::make_unique<ImageView>(Rect(0, 0, stripSize.x, stripSize.y));
            strip->setImage(ImageLibrary::shared().image("WhiteKeysAll", PianoKeyboard::pictureScale));
            strips.push_back(std::move(strip));
        }
        // Follows from keyCount: 73 keys are six octaves of 7 white keys plus the top C, 6 * 7 + 1
        // = 43. At 56 units each the keyboard is 2408 wide. A change to the key range needs a new
        // number here.
        const float whiteKeys = 43.0f;
        keyboard.setFrame({ 0, 0, whiteKeys * (whiteKeyWidth + 1), container.bounds().getHeight() });
        keyboard.setupWithWhiteKeyImageName("WhiteKeyOn", "", "BlackKeyOn", "BlackKeyOff", std::move(strips),
                                            whiteKeyWidth, firstNote, keyCount, 0,
                                            -static_cast<int>(orvane::KeyboardPictures::blackKeyHiddenTop));
        keyboard.addHiResPianoKeys("", "white_key_on_hires", "black_key_off_hires", "black_key_on_hires");
        keyboard.setDelegate(this);
        // Runs after the set-up calls, since it styles the keys that the keyboard holds at this
        // moment.
        for (auto* key : keyboard.keys())
        {
            key->setTitleColour(juce::Colour(0xff30343a));
            key->setFont(Fonts::named("Helvetica", Style::bodySize));
        }
        container.addSubview(keyboard);
    }

    void addButton(Button& button, Rect frame, const juce::String& title, std::function<void()> action)
    {
        button.setFrame(frame);
        button.setTitle(title);
        button.setTitleColour(Style::text);
        button.setFont(Fonts::named("Helvetica", Style::bodySize));
        addSubview(button);
        // The attachment is kept in a member so that the connection lasts as long as the section.
        // The action is moved into the callback, which drops the control and event arguments the
        // actions have no use for.
        attachments.push_back(button.addTarget([run = std::move(action)](Control&, Control::Event) { run(); },
                                               Control::touchUpInside));
    }

    void toggleLock(Button& button, bool scroll)
    {
        // The button's selected state is the record of the lock; it is flipped first and then
        // passed on to the keyboard.
        const bool locked = !button.isSelected();
        showLock(button, locked);
        if (scroll)
            keyboard.setScrollLock(locked);
        else
            keyboard.setZoomLock(locked);
        note(juce::String(scroll ? "keyboard slide " : "keyboard zoom ") + (locked ? "locked" : "free"));
    }

    static void showLock(Button& button, bool locked)
    {
        button.setSelected(locked);
        button.setTitleColour(locked ? Style::accent : Style::text);
    }

    void chooseScale(int scale)
    {
        // The root is a note number, not a key number: key 7 gives 7 + 24 = 31.
        keyboard.changeScale(scale, currentKey + firstNote);
        scaleButton.setTitle("Scale: " + orvane::scaleName(scale));
        note("keyboard scale " + orvane::scaleName(scale));
    }

    void chooseKey(int key)
    {
        currentKey = key;
        // The scale is read back from the keyboard, which holds it, so changing the key leaves the
        // scale as it was. The key is held here in currentKey.
        keyboard.changeScale(keyboard.scale(), currentKey + firstNote);
        keyButton.setTitle("Key: " + orvane::getNoteName(key));
        note("keyboard key " + orvane::getNoteName(key));
    }

    void showOctave(int octave) { octaveLabel.setText("Octave " + juce::String(octave)); }

    // The engine would echo each note back; the gallery lights the keys itself.
    void octaveChanged(int octave) override
    {
        showOctave(octave);
        note("keyboard octave " + juce::String(octave));
    }
    void keyPress(PianoKey&, int note) override
    {
        // The parameter hides the method note(), so the line goes straight to log.
        keyboard.handleNoteOn(note);
        log("keyboard note on " + juce::String(note) + " (" + orvane::getNoteName(note) +
            juce::String(orvane::getOctaveNumber(note)) + ")");
    }
    void keyUp(PianoKey&, int note) override
    {
        keyboard.handleNoteOff(note);
        log("keyboard note off " + juce::String(note));
    }

    /** A window point low on the n-th white key, clear of the black keys. */
    juce::Point<float> onWhiteKey(size_t index) const
    {
        // The index is not checked here; the caller keeps it below the number of white keys. The
        // result is a fixed point, so a script built from it does not follow a keyboard that
        // scrolls later.
        const auto& key = *keyboard.whiteKeys()[index];
        return keyboard.convertPointTo({ key.frame().getCentreX(), key.frame().getBottom() - 16.0f },
                                       nullptr);
    }

    TouchDispatcher* touchDispatcher()
    {
        // The window's dispatcher is asked for on each call and preferred. The fallback needs a
        // window, and a null result tells play() that there is none.
        if (dispatcherOfWindow)
            if (auto* given = dispatcherOfWindow())
                return given;
        auto* root = window();
        if (root == nullptr)
            return nullptr;
        // A dispatcher is bound to one root view, so it is made again when the section has moved
        // to another window.
        if (ownDispatcher == nullptr || &ownDispatcher->root() != root)
            ownDispatcher = std::make_unique<TouchDispatcher>(*root);
        return ownDispatcher.get();
    }

    /** A C major chord on the octave at the left edge, then a finger sliding up over eight white keys. */
    void play()
    {
        auto* dispatcher = touchDispatcher();
        if (dispatcher == nullptr)
        {
            log("keyboard: not in a window, nothing to play on");
            return;
        }
        // The first white key wholly in view.
        const auto leftmost = static_cast<int>(std::ceil(-keyboard.frame().getX() / (whiteKeyWidth + 1.0f)));
        // The glissando reaches first + 7, so 35 is the highest start: 35 + 7 = 42, the last of 43
        // white keys. A keyboard shifted left by 100 gives 100 / 56 = 1.79, rounded up to key 2.
        const auto first = static_cast<size_t>(juce::jlimit(0, 35, leftmost));
        TouchScript script;
        // Every second white key makes a triad. When first is a multiple of 7 it is a C, and the
        // three are C, E and G.
        script.down(0, onWhiteKey(first)).down(1, onWhiteKey(first + 2)).down(2, onWhiteKey(first + 4));
        script.wait(0.6).up(0, onWhiteKey(first)).up(1, onWhiteKey(first + 2)).up(2, onWhiteKey(first + 4));
        script.wait(0.3).drag(onWhiteKey(first), onWhiteKey(first + 7), 1.0, 28);
        log("keyboard: playing a chord and a glissando");
        // Without this the assignment would build the new player before destroying the old one,
        // and two scripts would exist at once on the same dispatcher.
        player.reset();
        player =
            std::make_unique<TouchScriptPlayer>(script, *dispatcher, [this] { log("keyboard: played"); });
    }

    void note(const juce::String& line)
    {
        if (ready)
            log(line);
    }

    EventLog log;
    std::function<TouchDispatcher*()> dispatcherOfWindow;
    View container;
    PianoKeyboard keyboard;
    Label octaveLabel;
    Button octaveDown{ Button::Type::roundedRect };
    Button octaveUp{ Button::Type::roundedRect };
    Button slideLock{ Button::Type::roundedRect };
    Button zoomLock{ Button::Type::roundedRect };
    Button scaleButton{ Button::Type::roundedRect };
    Button keyButton{ Button::Type::roundedRect };
    Button playButton{ Button::Type::roundedRect };
    std::vector<Control::TargetAttachment> attachments;
    std::unique_ptr<TouchDispatcher> ownDispatcher;
    // Declared after ownDispatcher and so destroyed before it, as the player works on a dispatcher
    // that may be that one.
    std::unique_ptr<TouchScriptPlayer> player;
    int currentKey = 0;
    bool ready = false; // set-up is not logged
};

} // namespace

std::unique_ptr<View> makeKeyboardSection(Rect area, EventLog log,
                                          std::function<TouchDispatcher*()> dispatcher)
{
    return std::make_unique<KeyboardSection>(area, std::move(log), std::move(dispatcher));
}
