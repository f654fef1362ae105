// The screens' contents of exo-phrase.
#pragma once

#include "core/engine.h"

namespace exo::phrase {

const EngineTexts& texts();
// Boxes 1 to 5 of menu 4 (there is no variant).
const ActionBox& actionBox(int box);

// The verdict messages by number.
enum Message {
  kNoComplement = 1,
  kMisplaced,
  kOneComplement,
  kAnotherComplement,
  kRight,
  kAlreadyFound,
  kMustMove = 8,
};

}  // namespace exo::phrase
