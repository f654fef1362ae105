// exo-objet: the object complement: its kind, its pronoun and the pronoun's place.
#include "core/shell.h"
#include "engines/objet/objet.h"
#include "platform/terminal/terminal.h"

int main() { return exo::runInTerminal(exo::objet::makeEngine, exo::programMain); }
