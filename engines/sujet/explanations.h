// The explanation page of exo-sujet.
#pragma once

namespace exo {
class Program;
}

namespace exo::sujet {

// The one page of grammar; it reads no key (its callers wait for one).
int showExplanations(Program& program);

}  // namespace exo::sujet
