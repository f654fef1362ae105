// The screens' contents of exo-sujet.
#pragma once

#include "core/engine.h"

namespace exo::sujet {

// The verdict messages by number.
enum Message { kNoSubject = 1, kMisplaced, kOneSubject, kAnotherSubject, kRight, kAlreadySaid };

const EngineTexts& texts();
// Boxes 1 to 3 of menu 4; they have no variant.
const ActionBox& actionBox(int box);

}  // namespace exo::sujet
