// The pronouns of the text form by their position in the program's box, as
// an AnswerKey records them (empty: no pronoun there).
#pragma once

#include <string_view>

namespace exo::tool {

// exo-objet: a C.O.D.'s box, then a C.O.I.'s.
inline constexpr std::string_view kDirectPronouns[9] = {"", "", "", "", "le", "la", "les", "l'", "en"};
inline constexpr std::string_view kIndirectPronouns[13] = {"",       "lui",     "en",   "de lui", "d'elle",
                                                           "d'eux",  "d'elles", "leur", "y",      "à lui",
                                                           "à elle", "à eux",   "à elles"};
// exo-pronom: 1 je .. 8 elles.
inline constexpr std::string_view kSubjectPronouns[9] = {"", "je", "tu", "il", "elle", "nous", "vous", "ils", "elles"};

}  // namespace exo::tool
