// exo-pronom: the subject group replaced by a subject pronoun.
#include "core/shell.h"
#include "engines/pronom/pronom.h"
#include "platform/terminal/terminal.h"

int main() { return exo::runInTerminal(exo::pronom::makeEngine, exo::programMain); }
