// The real terminal: runs one program of the family on the terminal that the
// process was started in, and gives the terminal back as it was at the end.
#pragma once

#include "core/program.h"

namespace exo {

// The whole life of a program: checks the terminal and the settings, runs the
// login loop, restores the terminal. Returns the process's exit status.
int runInTerminal(EngineFactory makeEngine);

}  // namespace exo
