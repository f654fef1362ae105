// The real terminal: runs one program of the family on the terminal that the
// process was started in, and gives the terminal back as it was at the end.
#pragma once

#include "core/program.h"

namespace exo {

// The whole life of a program: checks the terminal, reads the settings from
// the environment (settingsFromEnvironment: EXO_TEACHER_WORD, EXO_PRINTER,
// EXO_SON, NO_COLOR; the class folder is the current directory), creates the
// Program on the terminal, runs body (the login loop) and restores the
// terminal, then prints the lines of the program's EndReport on stderr. Returns the process's exit status: 0 when
// body returned, 1 when a save at the end failed or when the terminal or the
// settings cannot be used (a French message on stderr says why). Ended by a
// request to end (SIGTERM, SIGHUP...: see terminal_platform.h), it restores
// the terminal and ends by that signal.
int runInTerminal(EngineFactory makeEngine, void (*body)(Program&));

}  // namespace exo
