// exo-objet: the object complement: its kind, its pronoun and the pronoun's place.
#include "core/shell.h"
#include "engines/objet/objet.h"
#include "platform/terminal/command_line.h"
#include "platform/terminal/terminal.h"

int main(int argc, char** argv) {
  if (const auto status = exo::commandLine(argc, argv, "exercices sur le complément d'objet et le pronom qui le remplace")) return *status;
  return exo::runInTerminal(exo::objet::makeEngine, exo::programMain);
}
