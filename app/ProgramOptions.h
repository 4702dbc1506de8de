#pragma once

#include <juce_core/juce_core.h>

namespace orvane
{

/** The command line of either program, checked whole before anything starts: a word the program does not
    know, a value missing after an option, or "--show" without "--screenshot" is a usage error, so a typing
    slip never starts the program with the option silently dropped. */
struct ProgramOptions
{
    enum class Action
    {
        run,
        help,
        screenshot,
        usageError
    };

    Action action = Action::run;
    /** What went wrong, for a usage error. */
    juce::String problem;
    juce::String screenshotFile;
    juce::String screen;
    juce::String touchScript;
    bool status = false;
    /** The program's own flags given (e.g. "--metronome"). */
    juce::StringArray flags;
    /** A document to open (a song archive), as given. */
    juce::String document;

    /** screens: the names "--show" takes; programFlags: the program's own options, which take no value;
        documentExtension: the ending (".ov") of the one file the program opens, none when it opens none. */
    static ProgramOptions parse(const juce::StringArray& arguments, const juce::StringArray& screens,
                                const juce::StringArray& programFlags,
                                const juce::String& documentExtension = {});
};

} // namespace orvane
