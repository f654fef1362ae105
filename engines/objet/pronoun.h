// The pronoun that replaces an object complement in exo-objet's sentence:
// the pronoun's text, the word whose form changes with it, and the
// pronominalised sentence.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/driver.h"

namespace exo::objet {

// The text that a pronoun puts into the sentence: for a C.O.D. (kind 1,
// choices 4 to 8) and a C.O.I. (kind 2, choices 1 to 12), the pronoun and one
// space. Empty for any other kind or choice.
std::string_view pronounText(int kind, int pronounChoice);

// A word whose form changes in the pronominalised sentence: the gap before
// it and its new form.
struct Correction {
  int gap = 0;
  std::string_view word;
};
// The correction of complement c (1 or 2) in an exo-objet sentence record:
// the correctionGap and correctedWord (at most 17 characters) of
// answers[c - 1]. None for any other c.
std::optional<Correction> correctionOf(const uint8_t* objetRecord, int c);

// The pronominalised display form: the correction applied when there is one
// whose word is not empty, whose gap lies before the last gap and outside the
// group (gap < start or gap >= end); then T split around the pronoun gap p
// with the group taken out (splitAroundGap on the corrected text), and the
// pronoun's text put between the two parts.
std::string pronominalise(std::string_view t, Selection group, int kind, int pronounChoice, int p,
                          std::optional<Correction> correction);

}  // namespace exo::objet
