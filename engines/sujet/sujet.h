// The engine of exo-sujet.
#pragma once

#include <memory>

#include "core/engine.h"

namespace exo {
class Program;
}

namespace exo::sujet {

std::unique_ptr<Engine> makeEngine(Program& program);

}  // namespace exo::sujet
