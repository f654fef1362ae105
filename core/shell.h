// The program shell: the program's start-up, the login loop and the pupil's turn.
#pragma once

#include <string>
#include <string_view>

namespace exo {

class Program;

// Start-up and the login loop; returns when "FIN" is typed.
void programMain(Program& program);
void pupilTurn(Program& program, const std::string& firstName);

}  // namespace exo
