// The engine of exo-objet: object complements, their kind, their pronoun and
// the pronoun's place.
#pragma once

#include <memory>

#include "core/engine.h"

namespace exo {
class Program;
}

namespace exo::objet {

std::unique_ptr<Engine> makeEngine(Program& program);

}  // namespace exo::objet
