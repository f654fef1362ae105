// exo-sujet: the subject framed by "c'est ... qui".
#include "core/shell.h"
#include "engines/sujet/sujet.h"
#include "platform/terminal/terminal.h"

int main() { return exo::runInTerminal(exo::sujet::makeEngine, exo::programMain); }
