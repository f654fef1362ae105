// exo-pronom: the subject group replaced by a subject pronoun.
#include "core/shell.h"
#include "engines/pronom/pronom.h"
#include "platform/terminal/command_line.h"
#include "platform/terminal/terminal.h"

int main(int argc, char** argv) {
  if (const auto status = exo::commandLine(argc, argv, "exercices sur le pronom personnel sujet")) return *status;
  return exo::runInTerminal(exo::pronom::makeEngine, exo::programMain);
}
