// The framed sentence of exo-sujet: the subject group taken out of the
// sentence and put back at a gap between "c'est " (or "ce sont ") and " qui ".
#pragma once

#include <string>
#include <string_view>

#include "core/driver.h"

namespace exo::sujet {

// The subject as it stands in the frame: a group that is exactly one of the
// subject pronouns je, tu, il, ils (letter case included) becomes moi, toi,
// lui, eux; any other group stays as it is.
std::string_view subjectWord(std::string_view subject);

// The display form T with the group taken out and put at gap p, framed:
// the part of T before p, "ce sont " when plural (else "c'est "), the
// subject word of the subject text, " qui ", and the rest of T.
std::string frameSubject(std::string_view t, std::string_view subject, Selection group, int p, bool plural);

}  // namespace exo::sujet
