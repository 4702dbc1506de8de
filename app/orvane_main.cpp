// orvane: the modular host: the transport, the master output and a synthesizer from the device catalogue,
// wired and played as the host plays machines. Usage: orvane [--status] [--screenshot FILE]
// [--touch-script FILE] [--metronome]
#include "app/OrvaneAppViewController.h"
#include "app/ProgramMain.h"

int main(int argc, char* argv[])
{
    return orvane::runProgram(argc, argv, orvane::OrvaneAppViewController::program());
}
