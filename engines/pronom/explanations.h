// The explanation screen of exo-pronom.
#pragma once

namespace exo {
class Program;
}

namespace exo::pronom {

// The one page; it reads no key (its callers wait for one after it).
void showExplanations(Program& program);

}  // namespace exo::pronom
