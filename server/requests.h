// What the server answers to a request, decided without any I/O: the start
// page, a seat's page, a seat's WebSocket, or a refusal. Every request needs
// the class's access code (?code=...); an upgrade also needs the Origin of
// this server. Nothing of the request reaches a path, a command or the
// environment: the pages are in the binary, the program is one of four names.
#pragma once

#include <string>
#include <string_view>

namespace exo::server {

struct Request {
  std::string method;
  std::string target;  // path and query
  std::string host;    // the Host header
  std::string origin;  // the Origin header
  bool upgrade = false;  // a WebSocket upgrade
  bool tls = false;      // came over HTTPS
};

enum class Route { kStartPage, kSeatPage, kSeatSocket, kRefused };

struct Reply {
  Route route = Route::kRefused;
  int status = 200;
  std::string contentType;
  std::string body;
  std::string program;  // kSeatPage, kSeatSocket: "exo-objet"...
  std::string token;    // kSeatSocket: the seat the tab comes back to (empty: a new seat)
  std::string refusal;  // kRefused: why, in French, for the log
};

// The programs a seat may run: exo-pronom2 and exo-sujet2 are exo-pronom and
// exo-sujet, so they have no seat of their own.
inline constexpr std::string_view kPrograms[] = {"exo-objet", "exo-phrase", "exo-pronom", "exo-sujet"};
bool knownProgram(std::string_view name);

// A random access code of 6 letters and digits (no 0, O, 1, I or L, which are
// told apart badly when read from a board).
std::string randomAccessCode();
// A code set by EXO_CODE_CLASSE: 4 to 32 letters and digits; empty when it is not.
std::string checkedAccessCode(std::string_view value);
// A seat's token: 32 random hexadecimal digits.
std::string randomToken();

// The answer to one request; code is the class's access code.
Reply handleRequest(const Request& request, std::string_view code);

// The value of a query parameter of a target, or empty.
std::string queryValue(std::string_view target, std::string_view name);

}  // namespace exo::server
