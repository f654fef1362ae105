// exo-classe's answers to requests, decided without the network: the access
// code on every request, the Origin on every upgrade, the pages from the
// binary (no path of a request reaches the disk); the count of connections
// open and the answer to one over the limit; and its command line.
#include <gtest/gtest.h>

#include <regex>

#include "server/connection.h"
#include "server/options.h"
#include "server/requests.h"

namespace exo::server {
namespace {

// Upper case, the form checkedAccessCode gives back; the requests below may write it in lower case
// and still pass.
constexpr std::string_view kCode = "K7PMQX";

// A plain request: upgrade, tls and origin keep their defaults. The host includes its port because
// the Origin of an upgrade is compared with it.
Request get(std::string target) {
  Request r;
  r.method = "GET";
  r.target = std::move(target);
  r.host = "192.168.1.20:8080";
  return r;
}

Request upgrade(std::string target, std::string origin = "http://192.168.1.20:8080") {
  Request r = get(std::move(target));
  r.upgrade = true;
  r.origin = std::move(origin);
  return r;
}

TEST(ServerRequests, EveryRequestNeedsTheAccessCodeWhateverItsLetterCase) {
  struct Case {
    Request request;
    Route route;
    int status;
  };
  // The code is checked before the path: /favicon.ico without it gives 403, while an unknown page
  // with it gives 404. In "/?code%3DK7PMQX" the escaped "=" separates nothing, so the request
  // carries no code. An upgrade also needs an Origin equal to the host, scheme included: another
  // host, https on a plain connection or an empty Origin gives 403. After that an unknown program
  // gives 404 and a malformed seat token 400.
  const Case cases[] = {
      {get("/?code=K7PMQX"), Route::kStartPage, 200},
      {get("/?code=k7pmqx"), Route::kStartPage, 200},
      {get("/exo-objet?code=K7PMQX"), Route::kSeatPage, 200},
      {get("/exo-sujet?x=1&code=K7PMQX"), Route::kSeatPage, 200},
      {get("/"), Route::kRefused, 403},
      {get("/?code="), Route::kRefused, 403},
      {get("/?code=K7PMQ"), Route::kRefused, 403},
      {get("/?code=K7PMQXX"), Route::kRefused, 403},
      {get("/?code%3DK7PMQX"), Route::kRefused, 403},
      {get("/exo-objet"), Route::kRefused, 403},
      {get("/exo-pronom2?code=K7PMQX"), Route::kRefused, 404},  // the twin is exo-pronom
      {get("/../../etc/passwd?code=K7PMQX"), Route::kRefused, 404},
      {get("/exo-objet/../x?code=K7PMQX"), Route::kRefused, 404},
      {get("/favicon.ico"), Route::kRefused, 403},
      {upgrade("/place?code=K7PMQX&programme=exo-objet"), Route::kSeatSocket, 200},
      {upgrade("/place?programme=exo-objet"), Route::kRefused, 403},
      {upgrade("/place?code=K7PMQX&programme=exo-objet", "http://ailleurs.example"), Route::kRefused, 403},
      {upgrade("/place?code=K7PMQX&programme=exo-objet", "https://192.168.1.20:8080"), Route::kRefused, 403},
      {upgrade("/place?code=K7PMQX&programme=exo-objet", ""), Route::kRefused, 403},
      {upgrade("/place?code=K7PMQX&programme=/bin/sh"), Route::kRefused, 404},
      {upgrade("/place?code=K7PMQX&programme=exo-objet&place=../../x"), Route::kRefused, 400},
      {upgrade("/?code=K7PMQX&programme=exo-objet"), Route::kRefused, 404},
  };
  for (const Case& c : cases) {
    const Reply reply = handleRequest(c.request, kCode);
    EXPECT_EQ(reply.route, c.route) << c.request.target << " " << c.request.origin;
    EXPECT_EQ(reply.status, c.status) << c.request.target << " " << c.request.origin;
    // A refusal carries a text for whoever asked, besides its status.
    if (c.route == Route::kRefused) {
      EXPECT_FALSE(reply.refusal.empty());
    }
  }
  // The code and the page are good here, so the 405 comes from the method alone.
  Request post = get("/?code=K7PMQX");
  post.method = "POST";
  EXPECT_EQ(handleRequest(post, kCode).status, 405);
}

TEST(ServerRequests, ASeatSocketNamesItsProgramAndTheSeatItComesBackTo) {
  // Thirty-two characters, each a lower-case hexadecimal digit: the form randomToken produces, so
  // it gets past the check that answers "../../x" with 400.
  const std::string token(32, 'a');
  const Reply reply = handleRequest(upgrade("/place?code=K7PMQX&programme=exo-phrase&place=" + token), kCode);
  EXPECT_EQ(reply.route, Route::kSeatSocket);
  EXPECT_EQ(reply.program, "exo-phrase");
  EXPECT_EQ(reply.token, token);
  Request tls = upgrade("/place?code=K7PMQX&programme=exo-objet", "https://192.168.1.20:8080");
  // The same https origin gives 403 in the table above; it is accepted once the request is marked
  // as TLS, because the expected scheme follows the connection.
  tls.tls = true;
  EXPECT_EQ(handleRequest(tls, kCode).route, Route::kSeatSocket);
}

TEST(ServerRequests, ThePagesNeedNothingFromElsewhereAndCarryTheCode) {
  const Reply start = handleRequest(get("/?code=K7PMQX"), kCode);
  // Each link must repeat the code, since the page it leads to asks for it again.
  for (const char* program : {"exo-objet", "exo-phrase", "exo-pronom", "exo-sujet"}) {
    EXPECT_NE(start.body.find(std::string("href=\"/") + program + "?code=K7PMQX\">" + program + "</a>"), std::string::npos);
  }
  EXPECT_EQ(start.body.find("exo-pronom2"), std::string::npos);
  EXPECT_NE(start.body.find("Échap"), std::string::npos);  // the abort key at the web seat
  const Reply seat = handleRequest(get("/exo-objet?code=K7PMQX"), kCode);
  for (const Reply* page : {&start, &seat}) {
    EXPECT_FALSE(std::regex_search(page->body, std::regex(R"((src|href)=\"(https?:)?//)"))) << "a resource from elsewhere";
    EXPECT_EQ(page->body.find("{{"), std::string::npos);
  }
  EXPECT_NE(seat.body.find("data-code=\"K7PMQX\""), std::string::npos);
  EXPECT_NE(seat.body.find("id=\"ecran\""), std::string::npos);
  EXPECT_NE(seat.body.find("\"\\u2554\""), std::string::npos);  // the glyphs of the programs' table
  EXPECT_NE(seat.body.find("#aa5500"), std::string::npos);       // brown
}

TEST(ServerRequests, AccessCodesAndTokens) {
  // The results are random, so one draw would prove little about their alphabet.
  for (int i = 0; i < 50; ++i) {
    const std::string code = randomAccessCode();
    // The class leaves out I, L, O, 0 and 1, which are easily mistaken for one another when a code
    // is read aloud or copied.
    EXPECT_TRUE(std::regex_match(code, std::regex("[A-HJKMNP-Z2-9]{6}"))) << code;
    EXPECT_TRUE(std::regex_match(randomToken(), std::regex("[0-9a-f]{32}")));
  }
  // A chosen code may be longer than a random one and use characters that one avoids, such as L
  // and 1. It comes back in upper case; an empty string means it was refused.
  EXPECT_EQ(checkedAccessCode("salle12"), "SALLE12");
  EXPECT_EQ(checkedAccessCode("abc"), "");
  EXPECT_EQ(checkedAccessCode("ab cd"), "");
  EXPECT_EQ(checkedAccessCode("ab&cd=1"), "");
  // The value ends at "&" and is then percent-decoded: %43 is C, so AB%43D becomes ABCD. A name
  // without "=" gives an empty value, and names must match in full, so codex is not code.
  EXPECT_EQ(queryValue("/x?a=1&code=AB%43D&b", "code"), "ABCD");
  EXPECT_EQ(queryValue("/x?code", "code"), "");
  EXPECT_EQ(queryValue("/x?codex=1", "code"), "");
}

TEST(ServerConnections, ConnectionsAreCountedInAllAndByAddressUntilTheyClose) {
  // At most 4 connections in all and 2 from one address.
  ConnectionCount count(4, 2);
  using R = ConnectionCount::Refusal;
  struct Step {
    bool open;  // else close
    const char* address;
    R refusal;  // for an open
  };
  const Step steps[] = {
      {true, "10.0.0.1", R::kNone},    {true, "10.0.0.1", R::kNone},    {true, "10.0.0.1", R::kAddress},
      {true, "10.0.0.2", R::kNone},    {true, "10.0.0.3", R::kNone},    {true, "10.0.0.4", R::kAll},
      {true, "10.0.0.3", R::kAll},     {false, "10.0.0.1", R::kNone},   {true, "10.0.0.4", R::kNone},
      {true, "10.0.0.1", R::kAll},     {false, "10.0.0.9", R::kNone},   {true, "10.0.0.9", R::kAll},
  };
  for (const Step& step : steps) {
    if (step.open) {
      EXPECT_EQ(count.open(step.address), step.refusal) << step.address << " with " << count.total() << " open";
    } else {
      count.close(step.address);  // an address with none open (a fault of the caller) changes nothing
    }
  }
  EXPECT_EQ(count.total(), 4);
  EXPECT_EQ(count.from("10.0.0.1"), 1);
  EXPECT_EQ(count.from("10.0.0.9"), 0);
  // Every one closed: no address is kept, whoever came.
  for (const char* address : {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"}) count.close(address);
  EXPECT_EQ(count.total(), 0);
  // An address must be dropped with its last connection, not kept at zero, or the table would grow
  // with every visitor.
  EXPECT_EQ(count.addresses(), 0u);
}

TEST(ServerConnections, ALimitThatBitesAgainIsToldAtMostOnceInItsTimeWithTheBitesUntold) {
  using namespace std::chrono_literals;
  LimitNotice notice(10s);
  // The time is passed to bite, so the test moves it forward without waiting.
  const LimitNotice::Clock::time_point t{};
  // A number means the bite is to be told, with the count of those left untold since the last
  // notice; nullopt means to stay silent.
  EXPECT_EQ(notice.bite(t), 0);
  EXPECT_EQ(notice.bite(t + 1s), std::nullopt);
  EXPECT_EQ(notice.bite(t + 9s), std::nullopt);
  // Exactly 10 s after the last notice is late enough. The bites at 1 s and 9 s make 2, and
  // telling them resets the count, so the next notice gives 0.
  EXPECT_EQ(notice.bite(t + 10s), 2);
  EXPECT_EQ(notice.bite(t + 30s), 0);
}

TEST(ServerConnections, AConnectionOverTheLimitIsAnswered503AndClosed) {
  const std::string answer = busyAnswer();
  // rfind from position 0 can match only at the start, so the status line must come first.
  EXPECT_EQ(answer.rfind("HTTP/1.1 503 Service Unavailable\r\n", 0), 0u) << answer;
  for (const char* header : {"Connection: close\r\n", "Retry-After: 5\r\n", "Cache-Control: no-store\r\n",
                             "Content-Type: text/plain; charset=utf-8\r\n"}) {
    EXPECT_NE(answer.find(header), std::string::npos) << header;
  }
  const std::string body = "Trop de connexions ouvertes : réessayez dans un moment.\n";
  // Content-Length counts bytes, as size() does: the "é" of "réessayez" is two bytes in UTF-8.
  EXPECT_NE(answer.find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos) << answer;
  // The 4 skips the blank line "\r\n\r\n" that ends the headers; nothing may follow the body.
  EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4), body);
}

TEST(ServerOptions, TheCommandLineWithItsDefaultsAndItsRefusals) {
  std::string error;
  const auto defaults = parseOptions({}, error);
  // ASSERT stops the test here, since the lines below dereference the result.
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->address, "127.0.0.1");
  EXPECT_EQ(defaults->port, 8080);
  EXPECT_EQ(defaults->reprise.count(), 120);
  EXPECT_TRUE(defaults->autoSave);
  EXPECT_EQ(defaults->limits.seats, 60);
  EXPECT_EQ(defaults->limits.seatsPerAddress, 4);
  EXPECT_EQ(defaults->limits.idle.count(), 7200);
  EXPECT_EQ(defaults->limits.connections, 256);
  EXPECT_EQ(defaults->limits.connectionsPerAddress, 16);
  // Each value checked against a default above differs from it, so an option that was ignored
  // would show. A reprise of 0 is accepted, and the argument without an option name is the folder.
  const auto set = parseOptions({"--adresse", "0.0.0.0", "--port", "9000", "--reprise", "0", "--sauvegarde-auto", "non",
                                 "--places", "30", "--connexions", "100", "--connexions-par-adresse", "8", "classe"},
                                error);
  ASSERT_TRUE(set) << error;
  EXPECT_EQ(set->address, "0.0.0.0");
  EXPECT_EQ(set->port, 9000);
  EXPECT_EQ(set->reprise.count(), 0);
  EXPECT_FALSE(set->autoSave);
  EXPECT_EQ(set->limits.seats, 30);
  EXPECT_EQ(set->limits.connections, 100);
  EXPECT_EQ(set->limits.connectionsPerAddress, 8);
  EXPECT_EQ(set->folder, "classe");
  // Refused are values out of range (port 0 or 70000, a negative reprise, 0 connections), an
  // option without its value, a word where a number or oui/non is expected, a certificate given
  // alone, an unknown option and a second folder.
  for (const std::vector<std::string>& wrong :
       std::vector<std::vector<std::string>>{{"--port", "0"}, {"--port", "70000"}, {"--port"}, {"--reprise", "-1"},
                                             {"--sauvegarde-auto", "peut-etre"}, {"--certificat", "a.pem"},
                                             {"--inconnue", "1"}, {"a", "b"}, {"--places", "dix"},
                                             {"--connexions", "0"}, {"--connexions-par-adresse", "5000"}}) {
    EXPECT_FALSE(parseOptions(wrong, error)) << wrong[0];
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace exo::server
