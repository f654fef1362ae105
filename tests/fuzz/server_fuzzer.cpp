// Fuzzes exo-classe's handling of what a client sends, without a socket: the
// first byte of the input chooses
// - requests: any bytes, cut anywhere, through Beast's parser with the
//   server's limits, then the server's answer to each request parsed (one
//   connection may carry several). Properties: only GET and HEAD with the
//   class's access code are ever served; a page is one of the four programs'
//   or the start page; a seat's WebSocket needs an upgrade to /place, the
//   server's own Origin, one of the four programs and a well-formed seat;
//   refusals are 400, 403, 404 or 405; every answer has the server's headers;
// - a page's WebSocket: an upgrade accepted as the server accepts it (the
//   same limit on a message), then any bytes as the page's frames, cut
//   anywhere: every message read is within the limit, and the server's
//   reading of it (keys, Leave, unknown messages) passes on only the page's
//   key messages; the keys, at fuzzed moments, through the allowance of keys
//   a second, which never lets more through than a second's worth plus the
//   rate for the time passed;
// - connections: opened and closed from a few addresses under fuzzed limits,
//   against a plain model: a connection is refused exactly when the total or
//   its address's count is at its limit, and once all are closed no address
//   is kept.
//   build-fuzz/bin/exo_server_fuzz [corpus folder] [-max_total_time=SECONDS]
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <functional>
#include <map>
#include <boost/asio/io_context.hpp>
#include <boost/beast/_experimental/test/stream.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "server/connection.h"
#include "server/options.h"
#include "server/requests.h"

namespace exo::server {
namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using fuzz::require;

constexpr std::string_view kCode = "K7PMQX";

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}
bool hexToken(std::string_view t) {
  return t.size() == 32 && std::all_of(t.begin(), t.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

void checkAnswer(const HttpRequest& request, bool tls) {
  const Request view = requestOf(request, tls);
  const Reply reply = handleRequest(view, kCode);
  const std::string_view path = std::string_view(view.target).substr(0, view.target.find('?'));
  if (reply.route == Route::kRefused) {
    require(reply.status == 400 || reply.status == 403 || reply.status == 404 || reply.status == 405, "a refusal of another status");
    require(!reply.refusal.empty(), "a refusal without its reason for the log");
  } else {
    require(view.method == "GET" || view.method == "HEAD", "a method served that is neither GET nor HEAD");
    require(sameIgnoringCase(queryValue(view.target, "code"), kCode), "served without the access code");
    require(reply.status == 200, "served with another status than 200");
  }
  switch (reply.route) {
    case Route::kStartPage: require(path == "/" && !view.upgrade, "the start page at another path"); break;
    case Route::kSeatPage:
      require(knownProgram(reply.program) && path == "/" + reply.program && !view.upgrade, "a seat's page of no program");
      break;
    case Route::kSeatSocket:
      require(view.upgrade && path == "/place", "a seat's WebSocket without an upgrade to /place");
      require(!view.host.empty() && sameIgnoringCase(view.origin, std::string(tls ? "https://" : "http://") + view.host),
              "a seat's WebSocket from another Origin");
      require(knownProgram(reply.program), "a seat's WebSocket for no program");
      require(reply.token.empty() || hexToken(reply.token), "a seat's WebSocket for a malformed seat");
      break;
    case Route::kRefused: break;
  }
  const HttpResponse answer = answerOf(request, static_cast<unsigned>(reply.status), reply.body, reply.contentType, false);
  require(answer[http::field::cache_control] == "no-store" && !answer["Content-Security-Policy"].empty(),
          "an answer without the server's headers");
  require(request.method() != http::verb::head || answer.body().empty(), "a body for HEAD");
  std::ostringstream written;
  written << answer;
}

// Requests in pieces on one connection, as the server reads them.
void requests(FuzzedDataProvider& input) {
  const bool tls = input.ConsumeBool();
  beast::flat_buffer buffer;
  for (int parsed = 0; parsed < 64;) {
    http::request_parser<http::string_body> parser;
    parser.header_limit(kRequestHeaderBytes);
    parser.body_limit(kRequestBodyBytes);
    beast::error_code ec;
    while (!parser.is_done()) {
      if (buffer.size() == 0) {
        if (input.remaining_bytes() == 0) return;
        const std::string piece = input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(1, 512));
        const auto room = buffer.prepare(piece.size());
        std::copy(piece.begin(), piece.end(), static_cast<char*>(room.data()));
        buffer.commit(piece.size());
      }
      const std::size_t used = parser.put(buffer.data(), ec);
      buffer.consume(used);
      if (ec == http::error::need_more) {
        ec = {};
        if (used == 0 && buffer.size() > 0) {
          // The parser takes no more from what it has: more bytes are needed at once.
          if (input.remaining_bytes() == 0) return;
          const std::string piece = input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(1, 512));
          const auto room = buffer.prepare(piece.size());
          std::copy(piece.begin(), piece.end(), static_cast<char*>(room.data()));
          buffer.commit(piece.size());
        }
        continue;
      }
      if (ec) return;  // the server answers nothing to what it cannot read, and closes
    }
    const HttpRequest request = parser.release();
    require(request.body().size() <= kRequestBodyBytes, "a body over the limit");
    checkAnswer(request, tls);
    ++parsed;
    if (!request.keep_alive()) return;
  }
}

// A page's frames after an accepted upgrade.
void frames(FuzzedDataProvider& input) {
  boost::asio::io_context io;
  beast::test::stream server(io), client(io);
  server.connect(client);
  websocket::stream<beast::test::stream&> ws(server);
  const std::size_t limit = Limits{}.frameBytes;
  ws.read_message_max(limit);
  const std::string upgrade =
      "GET /place?code=K7PMQX&programme=exo-objet HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n"
      "Origin: http://127.0.0.1:8080\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
  beast::error_code ec;
  ws.accept(boost::asio::buffer(upgrade), ec);
  require(!ec, "the server's own upgrade was refused");
  const int rate = Limits{}.keysPerSecond;
  const auto start = KeyAllowance::Clock::time_point{} + std::chrono::hours(1);
  KeyAllowance allowance(rate, start);
  auto now = start;
  long long passed = 0;
  // The bytes from the front, the cuts and the moments from the end; the
  // server reads what has come after each piece.
  beast::flat_buffer message;
  bool over = false;
  std::function<void()> readNext = [&] {
    ws.async_read(message, [&](beast::error_code error, std::size_t) {
      if (error) {
        over = true;  // closed, a protocol error or a message over the limit: the connection ends
        return;
      }
      require(message.size() <= limit, "a message over the limit was read");
      const PageFrame frame = pageFrame(beast::buffers_to_string(message.data()), ws.got_binary());
      message.consume(message.size());
      for (const web::Message& key : frame.keys) {
        require(web::fromPage(key) && key.type != web::MessageType::kLeave, "passed on what is no key of the page");
        now += std::chrono::microseconds(input.ConsumeIntegralInRange<int>(0, 200000));
        if (allowance.take(now)) ++passed;
        const double seconds = std::chrono::duration<double>(now - start).count();
        require(static_cast<double>(passed) <= rate + rate * seconds + 1e-6, "more keys than the allowance");
      }
      readNext();
    });
  };
  readNext();
  while (!over && input.remaining_bytes() > 0) {
    const std::string piece = input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(1, 256));
    client.write_some(boost::asio::buffer(piece), ec);
    io.poll();
  }
  client.close();
  io.run();
}

// Connections opened and closed in any order.
void connections(FuzzedDataProvider& input) {
  const int all = input.ConsumeIntegralInRange<int>(1, 12), perAddress = input.ConsumeIntegralInRange<int>(1, 6);
  ConnectionCount count(all, perAddress);
  std::map<std::string, int> model;
  int open = 0;
  for (int step = 0; step < 512 && input.remaining_bytes() > 0; ++step) {
    const std::string address = "10.0.0." + std::to_string(input.ConsumeIntegralInRange<int>(1, 5));
    if (input.ConsumeBool()) {
      const auto refusal = count.open(address);
      const auto expected = open >= all                   ? ConnectionCount::Refusal::kAll
                            : model[address] >= perAddress ? ConnectionCount::Refusal::kAddress
                                                           : ConnectionCount::Refusal::kNone;
      require(refusal == expected, "a connection refused or let in against the limits");
      if (refusal == ConnectionCount::Refusal::kNone) {
        ++model[address];
        ++open;
      }
    } else if (model[address] > 0) {  // the server closes only what it opened
      count.close(address);
      --model[address];
      --open;
    }
    require(count.total() == open && count.from(address) == model[address], "the count differs from the connections");
    require(count.total() <= all && count.from(address) <= perAddress, "more connections than the limits");
  }
  for (const auto& [address, n] : model) {
    for (int i = 0; i < n; ++i) count.close(address);
  }
  require(count.total() == 0 && count.addresses() == 0, "an address kept with no connection open");
}

}  // namespace
}  // namespace exo::server

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace exo::server;
  if (size == 0) return 0;
  FuzzedDataProvider input(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0: requests(input); break;
    case 1: frames(input); break;
    default: connections(input); break;
  }
  return 0;
}
