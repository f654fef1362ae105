// The subject group replaced by a subject pronoun, on the display form of a
// sentence (see engines/common/sentence.h for display forms and gaps).
#pragma once

#include <string>
#include <string_view>

#include "core/driver.h"

namespace exo::pronom {

inline constexpr int kPronouns = 8;

// The text that subject pronoun 1 ("je") to 8 ("elles") puts into the
// sentence: the pronoun and one space. Empty for any other number.
std::string_view subjectPronounText(int pronounChoice);

// The gap that a pronoun put at gap p takes: a gap inside the subject group
// or the one right after it is the place of the subject itself.
int pronounPlace(Selection group, int p);

// T with the group and one of its two bounding spaces taken out and the
// pronoun's text put at gap p (a gap strictly inside the group counts as its
// start). No word is corrected in this program.
std::string pronominaliseSubject(std::string_view t, Selection group, int pronounChoice, int p);

}  // namespace exo::pronom
