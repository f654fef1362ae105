// The pages exo-classe serves, all held in the binary: nothing is read from
// the disk to answer a request, and a page loads nothing from elsewhere.
#pragma once

#include <string>
#include <string_view>

namespace exo::server {

// The start page: the four programs' links, with the access code.
std::string startPage(std::string_view code);
// A seat's page for one program (exo-objet...), its style and script inside.
std::string seatPage(std::string_view code, std::string_view program);
// The page of a refused request (403, 404...), in French.
std::string refusalPage(int status);

}  // namespace exo::server
