// The text of a printout as it leaves the program, for every printer the seats
// have (a file, a command, the browser's page).
#pragma once

#include <string>
#include <string_view>

namespace exo {

// A job of CP437 bytes with CR LF line ends as plain UTF-8 text, the NUL
// bytes (which take no column on a printer) left out.
std::string printoutText(std::string_view cp437Job);

}  // namespace exo
