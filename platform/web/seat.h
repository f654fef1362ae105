// The whole life of one program at a web seat, in a process of its own.
#pragma once

#include "core/program.h"

namespace exo::web {

// Runs body (the login loop) for the program at the web seat whose socket to
// the server is fd, in the current directory (the program's folder of the
// class folder), with the settings read as at the terminal (EXO_TEACHER_WORD,
// EXO_SON, NO_COLOR) and automatic saving on at start when autoSave is set.
// The lines of the program's EndReport go to the server (kEndLine) as it
// ends. Returns the exit status: 0, or 1 when a save at the end failed or
// the settings cannot be used (the reason goes to the server too, and to
// stderr).
int runAtWebSeat(int fd, EngineFactory makeEngine, bool autoSave, void (*body)(Program&));

}  // namespace exo::web
