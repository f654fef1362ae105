// The explanation screens of exo-objet.
#pragma once

namespace exo {
class Program;
}

namespace exo::objet {

// The three pages, each ended by a key; the last key read (the abort key
// stops at once).
int showExplanations(Program& program);

}  // namespace exo::objet
