/*
 * Reads the command line in one pass from left to right and settles the action after the last
 * word. The first bad word ends the pass with a fresh usage error, which carries nothing gathered
 * before it. Rules that span two options wait until after the loop, so "--show" may come before or
 * after "--screenshot".
 */
#include "app/ProgramOptions.h"

namespace orvane
{

namespace
{

ProgramOptions usageError(const juce::String& problem)
{
    ProgramOptions options;
    options.action = ProgramOptions::Action::usageError;
    options.problem = problem;
    return options;
}

} // namespace

ProgramOptions ProgramOptions::parse(const juce::StringArray& arguments, const juce::StringArray& screens,
                                     const juce::StringArray& programFlags,
                                     const juce::String& documentExtension)
{
    ProgramOptions options;
    bool help = false;
    bool screenshot = false;
    bool show = false;
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& word = arguments[i];
        // The options that take a value: the next word is the value, whatever it looks like.
        const auto value = [&](juce::String& into) -> bool
        {
            if (i + 1 >= arguments.size())
                return false;
            // Moving i on consumes the value, so the loop does not read it again as an option:
            // "--screenshot --help" takes "--help" as the file's name and asks for no help.
            into = arguments[++i];
            return true;
        };
        if (word == "-h" || word == "--help")
            help = true;
        else if (word == "--status")
            options.status = true;
        else if (word == "--screenshot")
        {
            if (!value(options.screenshotFile))
                return usageError("--screenshot needs a file");
            screenshot = true;
        }
        else if (word == "--show")
        {
            if (!value(options.screen))
                return usageError("--show needs a screen");
            if (!screens.contains(options.screen))
                return usageError("unknown screen: " + options.screen);
            show = true;
        }
        else if (word == "--touch-script")
        {
            if (!value(options.touchScript))
                return usageError("--touch-script needs a file");
        }
        else if (programFlags.contains(word))
            options.flags.addIfNotAlreadyThere(word);
        else if (documentExtension.isNotEmpty() && !word.startsWith("-") &&
                 word.endsWithIgnoreCase(documentExtension))
        {
            // A second document is refused even when it repeats the first, whereas a repeated
            // "--screenshot" or "--touch-script" keeps its last value.
            if (options.document.isNotEmpty())
                return usageError("one file at a time: " + options.document + " and " + word);
            options.document = word;
        }
        else
            return usageError("unknown option: " + word);
    }
    // Help outranks the check below: "--show" with a known screen and "--help" gives help, not a
    // usage error. An unknown word has already returned by now, wherever it stood.
    if (help)
        options.action = Action::help;
    else if (show && !screenshot)
        return usageError("--show goes with --screenshot");
    else if (screenshot)
        options.action = Action::screenshot;
    return options;
}

} // namespace orvane
