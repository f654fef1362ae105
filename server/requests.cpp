/*
 * Decides the reply to one request from its method, target, host and origin, and makes or checks
 * the access codes and seat tokens that requests carry. handleRequest tests the method, then the
 * code, and only then looks at the path, so a caller without the code does not learn which
 * addresses exist. The first test that fails returns a refusal. No state is kept between calls.
 */
#include "server/requests.h"

#include <algorithm>
#include <random>

#include "server/page.h"

namespace exo::server {

namespace {

constexpr std::string_view kCodeAlphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Letter case ignored, in a time that does not tell how much of it matched.
bool sameCode(std::string_view given, std::string_view code) {
  // An empty code matches nothing; without that test an empty given value would pass, as the loop
  // would compare no character.
  if (given.size() != code.size() || code.empty()) return false;
  unsigned difference = 0;
  for (std::size_t i = 0; i < code.size(); ++i) difference |= static_cast<unsigned>(upper(given[i]) ^ upper(code[i]));
  return difference == 0;
}

bool sameOrigin(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return upper(x) == upper(y);
         });
}

// The page is built from the status alone; the reason travels apart in refusal, for the log.
Reply refused(int status, std::string why) {
  Reply r;
  r.route = Route::kRefused;
  r.status = status;
  r.contentType = "text/html; charset=utf-8";
  r.body = refusalPage(status);
  r.refusal = std::move(why);
  return r;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A % without two hexadecimal digits after it stays as it is: "%4a+b" gives "J b", "%4" stays
// "%4".
std::string percentDecoded(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      i += 2;
    } else if (s[i] == '+') {
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

// Only the form is checked here; whether a seat has this token is found out when the seat is
// opened.
bool validToken(std::string_view token) {
  return token.size() == 32 && std::all_of(token.begin(), token.end(), [](char c) { return hexValue(c) >= 0; });
}

}  // namespace

bool knownProgram(std::string_view name) {
  return std::find(std::begin(kPrograms), std::end(kPrograms), name) != std::end(kPrograms);
}

std::string randomAccessCode() {
  std::random_device device;
  // Both bounds are included, hence the - 1.
  std::uniform_int_distribution<std::size_t> pick(0, kCodeAlphabet.size() - 1);
  std::string code;
  for (int i = 0; i < 6; ++i) code += kCodeAlphabet[pick(device)];
  return code;
}

std::string checkedAccessCode(std::string_view value) {
  if (value.size() < 4 || value.size() > 32) return {};
  for (const char c : value) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return {};
  }
  std::string code(value);
  std::transform(code.begin(), code.end(), code.begin(), upper);
  return code;
}

std::string randomToken() {
  std::random_device device;
  std::uniform_int_distribution<int> digit(0, 15);
  std::string token;
  for (int i = 0; i < 32; ++i) token += "0123456789abcdef"[digit(device)];
  return token;
}

// Takes the first parameter of that name: "/place?code=AB2C&code=X" gives "AB2C" for code. Names
// are compared undecoded, and a name without "=" gives the same empty value as a missing one.
std::string queryValue(std::string_view target, std::string_view name) {
  const std::size_t q = target.find('?');
  if (q == std::string_view::npos) return {};
  std::string_view query = target.substr(q + 1);
  const std::size_t hash = query.find('#');
  if (hash != std::string_view::npos) query = query.substr(0, hash);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t eq = pair.find('=');
    if (pair.substr(0, eq) == name) return eq == std::string_view::npos ? std::string() : percentDecoded(pair.substr(eq + 1));
    // On the last pair amp + 1 would wrap to 0, remove nothing and loop for ever.
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

Reply handleRequest(const Request& request, std::string_view code) {
  const std::string_view target = request.target;
  const std::string_view path = target.substr(0, target.find('?'));
  if (request.method != "GET" && request.method != "HEAD") return refused(405, "méthode " + request.method.substr(0, 16) + " refusée");
  const std::string given = queryValue(target, "code");
  if (given.empty()) return refused(403, "code d'accès absent");
  if (!sameCode(given, code)) return refused(403, "code d'accès faux");
  if (request.upgrade) {
    if (path != "/place") return refused(404, "adresse inconnue");
    const std::string expected = std::string(request.tls ? "https://" : "http://") + request.host;
    if (request.host.empty() || !sameOrigin(request.origin, expected)) return refused(403, "origine étrangère");
    Reply r;
    r.route = Route::kSeatSocket;
    r.program = queryValue(target, "programme");
    if (!knownProgram(r.program)) return refused(404, "programme inconnu");
    r.token = queryValue(target, "place");
    if (!r.token.empty() && !validToken(r.token)) return refused(400, "place inconnue");
    return r;
  }
  Reply r;
  r.contentType = "text/html; charset=utf-8";
  if (path == "/") {
    r.route = Route::kStartPage;
    r.body = startPage(code);
    return r;
  }
  const std::string_view program = path.substr(1);
  if (path.size() > 1 && knownProgram(program)) {
    r.route = Route::kSeatPage;
    r.program = std::string(program);
    r.body = seatPage(code, program);
    return r;
  }
  return refused(404, "adresse inconnue");
}

}  // namespace exo::server
