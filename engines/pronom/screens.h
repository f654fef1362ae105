// The screens' contents of exo-pronom.
#pragma once

#include "core/engine.h"

namespace exo::pronom {

const EngineTexts& texts();
// Boxes 1 to 4 of menu 4; this program's boxes have no variant.
const ActionBox& actionBox(int box);

}  // namespace exo::pronom
