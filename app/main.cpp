// ivorthelvs: the stand-alone synthesizer. Usage: ivorthelvs [--status] [--screenshot FILE [--show about]]
// [--touch-script FILE] [--metronome]
// --screenshot paints the window's picture into a PNG without a display and ends; with --show about, the
// about screen is open in it.
// --touch-script plays timed touches on the window (see platform::ui::TouchScript::parse).
// --metronome plays the transport from the start with its click on, at its tempo (120 BPM).
#include "app/ProgramMain.h"
#include "app/VorthelVSAppViewController.h"

int main(int argc, char* argv[])
{
    return orvane::runProgram(argc, argv, orvane::VorthelVSAppViewController::program());
}
