// The engine of exo-phrase.
#pragma once

#include <memory>

#include "core/engine.h"

namespace exo {
class Program;
}

namespace exo::phrase {

std::unique_ptr<Engine> makeEngine(Program& program);

}  // namespace exo::phrase
