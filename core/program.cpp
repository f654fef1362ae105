/*
 * Assembles a Program; makeEngine runs before screen and data exist, adjustSchemes after both.
 */
#include "core/program.h"

namespace exo {

Program::Program(Platform& p, EngineFactory makeEngine, Settings s)
    : platform(p), settings(std::move(s)), engine_(makeEngine(*this)), screen(p), data(engine_->layout()) {
  engine_->adjustSchemes(screen);
}

}  // namespace exo
