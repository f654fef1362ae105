// The explanation screens of exo-objet.
#pragma once

#include <cstdint>

#include "core/screen.h"

namespace exo {
class Program;
}

namespace exo::objet {

// The three pages, each ended by a key; the last key read (the abort key
// stops at once).
int showExplanations(Program& program);

// The attribute of the current scheme that an explanation item names:
// 0 plainAttr, 1 boxAttr, 2 highlightAttr, 3 highlightFrameAttr.
uint8_t schemeAttr(const ColourScheme& scheme, int attr);

}  // namespace exo::objet
