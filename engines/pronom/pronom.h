// The engine of exo-pronom.
#pragma once

#include <memory>

#include "core/engine.h"

namespace exo {
class Program;
}

namespace exo::pronom {

std::unique_ptr<Engine> makeEngine(Program& program);

}  // namespace exo::pronom
