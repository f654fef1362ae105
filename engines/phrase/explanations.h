// The explanation screens of exo-phrase.
#pragma once

namespace exo {
class Program;
}

namespace exo::phrase {

// The three pages, each in its own window and ended by its own key; the last
// key read (the abort key stops at once and the later pages are not shown).
int showExplanations(Program& program);

}  // namespace exo::phrase
