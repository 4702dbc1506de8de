#pragma once

#include "app/ProgramRoot.h"

namespace orvane
{

/** The shared start of every program: "--help", "--screenshot FILE [--show NAME]" (the window's picture in
    a PNG, without a display, a device or the user's settings), else the application with "--status",
    "--touch-script FILE" and the program's own options. Returns the process's exit status. */
int runProgram(int argc, char* argv[], ProgramDescription program);

} // namespace orvane
