// exo-phrase: the sentence complement: moved with its commas, and deleted.
#include "core/shell.h"
#include "engines/phrase/phrase.h"
#include "platform/terminal/terminal.h"

int main() { return exo::runInTerminal(exo::phrase::makeEngine, exo::programMain); }
