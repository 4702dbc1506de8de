#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace platform
{
class MainThreadQueue;
class UserDefaults;
} // namespace platform

namespace orvane
{

class AudioOutput;
class MidiManager;
class Transport;
class orvaneViewController;
class SongBrowserLink;

/** What the application shell needs of a program's root controller: its view, the life cycle, and what the
    status lines and the screenshot watch. Main thread only. */
class ProgramRoot
{
public:
    virtual ~ProgramRoot() = default;

    virtual orvaneViewController& rootController() = 0;

    // The system's suspending and resuming; sleep and awake are the root controller's own.
    virtual void background() {}
    virtual void foreground() {}

    /** The master output's louder meter. */
    virtual float masterLevel() const = 0;
    /** The preset name the screen shows, empty when none. */
    virtual juce::String presetShown() const { return {}; }
    /** Plays the transport from the start with its click on; false when there is no transport yet. */
    [[nodiscard]] virtual bool startMetronome() = 0;

    /** Renders the graph without a device until the screen shows what it will play (the start preset, the
        machines); betweenBlocks moves time on and runs the main thread's queue. False when it did not settle
        within maxBlocks. */
    [[nodiscard]] virtual bool settle(const std::function<void()>& betweenBlocks, int maxBlocks) = 0;
    /** Opens the named screen over the root view for a screenshot; false for a name it does not know. */
    virtual bool show(const juce::String& name) = 0;
    /** The program's song browser, which opens sessions and comes back when one closes; null for none. */
    virtual SongBrowserLink* songBrowserLink() { return nullptr; }
    /** Before the program ends, with the output stopped: keeps what the player would lose (a take under way,
        a song changed since it was saved). */
    virtual void keepUnsavedWork() {}
    /** Once the window has painted its first frame: the work the start leaves for then (the host's starting
        song), so the window shows first. */
    virtual void afterFirstFrame() {}
    /** Opens a document given on the command line (the host's song archive), after the start. */
    virtual void openDocument(const juce::File& /*document*/) {}
    /** Where the program's screens tell what they do, a line at a time; given before the view loads. */
    virtual void setStatusReporter(const std::function<void(const juce::String&)>& /*reporter*/) {}
};

/** One program made from the shared libraries: its names, the screens "--show" opens, and its root
    controller. */
struct ProgramDescription
{
    /** The window's title, the JACK client's and the virtual MIDI port's name. */
    juce::String name;
    /** The command, which starts every status line ("ivorthelvs: "). */
    juce::String command;
    /** The names "--show" takes, besides none. */
    juce::StringArray screens;
    /** Options the program takes besides the shared ones; none takes a value. */
    juce::StringArray flags;
    /** The ending of the files the program opens from its command line (".ov"); none: it opens none. */
    juce::String documentExtension;
    /** Whether the device opens with its inputs as well: a root that takes sound in from the start asks for
        them at once, since adding them later remakes the device (a second opening before the first frame). */
    bool deviceTakesInput = false;
    /** The hub, the defaults, the queue and the output (null: none, e.g. a screenshot) outlive the root. */
    std::function<std::unique_ptr<ProgramRoot>(MidiManager&, platform::UserDefaults&,
                                               platform::MainThreadQueue&, AudioOutput*)>
        makeRoot;
};

} // namespace orvane
