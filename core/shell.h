// The program shell: the program's start-up, the login loop and the pupil's turn.
#pragma once

#include <string>
#include <string_view>

namespace exo {

class Program;

// Start-up and the login loop; returns when "FIN" is typed, or when a wait
// for a key was ended by an EndRequest (the terminal went away, a request to
// stop). Before it returns it saves what would be lost with the program
// (saveWhatWouldBeLost: a turn's work cut short, the exercises changed, the
// results recorded, each as a new file); program.endReport tells what it
// saved, and the signal.
void programMain(Program& program);
void pupilTurn(Program& program, const std::string& firstName);

}  // namespace exo
