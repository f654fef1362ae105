// exo-sujet: the subject framed by "c'est ... qui".
#include "core/shell.h"
#include "engines/sujet/sujet.h"
#include "platform/terminal/command_line.h"
#include "platform/terminal/terminal.h"

int main(int argc, char** argv) {
  if (const auto status = exo::commandLine(argc, argv, "exercices pour reconnaître le sujet")) return *status;
  return exo::runInTerminal(exo::sujet::makeEngine, exo::programMain);
}
