// exo-phrase: the sentence complement: moved with its commas, and deleted.
#include "core/shell.h"
#include "engines/phrase/phrase.h"
#include "platform/terminal/command_line.h"
#include "platform/terminal/terminal.h"

int main(int argc, char** argv) {
  if (const auto status = exo::commandLine(argc, argv, "exercices sur le complément de phrase")) return *status;
  return exo::runInTerminal(exo::phrase::makeEngine, exo::programMain);
}
