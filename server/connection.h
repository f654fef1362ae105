// What the server makes of a connection's bytes once Beast has read them,
// apart from any socket: the parts of a request that decide its answer, the
// headers every answer has, the messages of a page's WebSocket frame, the
// allowance of keys a second and the count of connections open. The server's sessions and its fuzzer share them.
#pragma once

#include <boost/beast/http.hpp>
#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web/seat_protocol.h"
#include "server/requests.h"

namespace exo::server {

namespace http = boost::beast::http;
using HttpRequest = http::request<http::string_body>;
using HttpResponse = http::response<http::string_body>;

// What a request may hold: its header, and a body (no request has one to
// give; a page's form would be refused anyway).
inline constexpr std::size_t kRequestHeaderBytes = 8 * 1024;
inline constexpr std::size_t kRequestBodyBytes = 1024;

Request requestOf(const HttpRequest& request, bool tls);

// The answer with the server's headers (no caching, the content's rules for
// the page, no sniffing, no referrer); no body for HEAD.
HttpResponse answerOf(const HttpRequest& request, unsigned status, const std::string& body, const std::string& type,
                      bool keepAlive);

// The whole answer to a connection refused by the limit of connections, sent
// before any request is read: 503, try again in a moment, and the close.
std::string busyAnswer();

// A page's WebSocket message: whole messages of seat_protocol.h, 16 bytes of
// payload at most. The keys go to the seat in their order; Leave says the tab
// is closing (a key after it says it is not); anything else is dropped and
// counted, a binary message cut inside a message too, and a text message.
struct PageFrame {
  std::vector<web::Message> keys;
  std::optional<bool> leaving;  // set by Leave or a key: what the last of them says
  int unknown = 0;
};
PageFrame pageFrame(std::string_view bytes, bool binary);

// At most `perSecond` keys a second, a second's worth at once, full at the start.
class KeyAllowance {
 public:
  using Clock = std::chrono::steady_clock;
  KeyAllowance(int perSecond, Clock::time_point now) : rate_(perSecond), tokens_(perSecond), at_(now) {}
  // True when a key at `now` is within the allowance (it is counted).
  bool take(Clock::time_point now);

 private:
  int rate_;
  double tokens_;
  Clock::time_point at_;
};

// The connections open at once, in all and from each client address: a
// socket counts from its accept to its close, whether it becomes a seat's
// WebSocket or stays a slow or idle one, so that no client holds more of the
// server's descriptors than its share.
class ConnectionCount {
 public:
  enum class Refusal { kNone, kAll, kAddress };
  ConnectionCount(int all, int perAddress) : all_(all), perAddress_(perAddress) {}
  // kNone: the connection is counted until close(address).
  Refusal open(const std::string& address);
  void close(const std::string& address);
  int total() const { return open_; }
  int from(const std::string& address) const;
  std::size_t addresses() const { return byAddress_.size(); }  // those with a connection open

 private:
  int all_, perAddress_, open_ = 0;
  std::map<std::string, int> byAddress_;
};

// When a limit that bites again and again is told in the log: at its first
// bite, then at most once in `every`, each line with the bites left untold
// since the one before.
class LimitNotice {
 public:
  using Clock = std::chrono::steady_clock;
  explicit LimitNotice(Clock::duration every) : every_(every) {}
  // A bite at `now`: when a line is due, the bites untold before it.
  std::optional<long> bite(Clock::time_point now);

 private:
  Clock::duration every_;
  std::optional<Clock::time_point> told_;
  long untold_ = 0;
};

}  // namespace exo::server
