// Moving a sentence complement: the sentence rebuilt with the complement at
// another gap and the commas that its new place needs, or without it.
#pragma once

#include <string>
#include <string_view>

#include "core/driver.h"

namespace exo::phrase {

// The display form T with the complement (the group's words, text M) moved
// to gap p: B and A are T's parts around p with the group and one of its
// bounding spaces taken out; then
//   at the head (p = 0): B + M + ", " + A (M's own final comma is kept alone);
//   at the end (A starts with the full stop): B's final space becomes ", ",
//     and M's own final comma becomes a space, or M gets one space;
//   between two words: B's final space becomes ", " unless B already ends
//     with ", ", and M gets ", " (a single space after its own comma).
// With an empty M the result is B + A: the sentence without the complement.
// T unchanged when p is not one of its gaps.
std::string moveComplement(std::string_view t, std::string_view complement, Selection group, int p);

}  // namespace exo::phrase
