// The screens' contents of exo-objet.
#pragma once

#include "core/engine.h"

namespace exo::objet {

const EngineTexts& texts();
// Box 3 with variant 1 is the C.O.D. box, with variant 2 the C.O.I. box.
const ActionBox& actionBox(int box, int variant);

}  // namespace exo::objet
