// A pupil's page without a browser: a WebSocket client of exo-classe
// (Boost.Beast on Asio) that opens a seat, keeps the screen as the page shows
// it and sends the page's key messages. The load test plays its seats with
// it; many clients share one io_context.
#pragma once

#include <utility>  // before Asio, whose awaitable.hpp of Boost 1.74 needs it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/web/seat_protocol.h"

namespace exo::load {

namespace beast = boost::beast;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// What a page shows: the cells, the cursor and the border, as the seat's
// messages leave them.
struct PageScreen {
  VideoMemory cells{};
  int column = 0, row = 0;
  CursorShape shape = CursorShape::Normal;
  uint8_t border = 0;
  friend bool operator==(const PageScreen&, const PageScreen&) = default;

  // False for a message of the screen that is malformed.
  bool apply(const web::Message& m) {
    const std::string_view p = m.payload;
    const auto u8 = [&](std::size_t i) { return static_cast<unsigned>(static_cast<uint8_t>(p[i])); };
    switch (m.type) {
      case web::MessageType::kCells:
        for (std::size_t at = 0; at < p.size();) {
          if (at + 3 > p.size()) return false;
          const std::size_t first = u8(at) | (u8(at + 1) << 8), count = u8(at + 2);
          at += 3;
          if (first + count > cells.size() || at + 2 * count > p.size()) return false;
          for (std::size_t k = 0; k < count; ++k, at += 2) {
            cells[first + k] = Cell{static_cast<uint8_t>(u8(at)), static_cast<uint8_t>(u8(at + 1))};
          }
        }
        return true;
      case web::MessageType::kCursor:
        if (p.size() != 3) return false;
        column = static_cast<int>(u8(0));
        row = static_cast<int>(u8(1));
        shape = static_cast<CursorShape>(u8(2));
        return true;
      case web::MessageType::kBorder:
        if (p.size() != 1) return false;
        border = static_cast<uint8_t>(u8(0));
        return true;
      default: return true;
    }
  }
};

// Where a client connects and what it asks for.
struct SeatTarget {
  tcp::endpoint server;         // the server's address and port
  net::ip::address from;        // the client's own address (one of the loopback's)
  std::string code;             // the class's access code
  std::string program;          // exo-objet...
};

// One page's WebSocket. Every message of the seat goes to onMessage after the
// screen took it; onClosed once, when the connection ends (or could not be
// made). Kept alive by its own operations while the connection is open.
class SeatClient : public std::enable_shared_from_this<SeatClient> {
 public:
  using Stream = beast::websocket::stream<beast::tcp_stream>;
  std::function<void(SeatClient&, const web::Message&)> onMessage;
  std::function<void(SeatClient&, const std::string& why)> onClosed;

  SeatClient(net::io_context& io, SeatTarget target) : ws_(io), target_(std::move(target)) {}

  void open() {
    auto& socket = beast::get_lowest_layer(ws_).socket();
    beast::error_code ec;
    socket.open(tcp::v4(), ec);
    if (!ec) socket.bind(tcp::endpoint(target_.from, 0), ec);
    if (ec) return closed("bind: " + ec.message());
    beast::get_lowest_layer(ws_).async_connect(target_.server, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return self->closed("connect: " + ec.message());
      self->handshake();
    });
  }

  void send(const web::Message& m) {
    std::string bytes;
    web::appendMessage(bytes, m.type, m.payload);
    sendBytes(std::move(bytes));
  }
  // Any bytes in one binary frame, as a page that sends what it likes.
  void sendBytes(std::string bytes) {
    if (done_) return;
    out_.push_back(std::move(bytes));
    if (out_.size() == 1) writeNext();
  }
  // Cuts the connection, as a network that goes away.
  void cut() {
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

  const PageScreen& screen() const { return screen_; }
  const std::string& token() const { return token_; }
  bool ended() const { return ended_; }
  web::EndReason endReason() const { return reason_; }
  const SeatTarget& target() const { return target_; }

 private:
  void handshake() {
    const std::string host = target_.server.address().to_string() + ":" + std::to_string(target_.server.port());
    const std::string origin = "http://" + host;
    ws_.set_option(beast::websocket::stream_base::decorator(
        [origin](beast::websocket::request_type& r) { r.set(beast::http::field::origin, origin); }));
    ws_.binary(true);
    const std::string path = "/place?code=" + target_.code + "&programme=" + target_.program;
    ws_.async_handshake(host, path, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return self->closed("handshake: " + ec.message());
      self->read();
    });
  }

  void read() {
    ws_.async_read(in_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->closed(ec == beast::websocket::error::closed ? std::string() : "read: " + ec.message());
      const std::string bytes = beast::buffers_to_string(self->in_.data());
      self->in_.consume(self->in_.size());
      std::vector<web::Message> messages;
      // A frame holds whole messages: a frame cut inside one is a fault of the server.
      web::MessageDecoder decoder;
      if (!decoder.feed(bytes, messages) || decoder.partial()) return self->closed("a frame that is no whole messages");
      for (const web::Message& m : messages) {
        if (!self->screen_.apply(m)) return self->closed("a malformed message of the screen");
        if (m.type == web::MessageType::kSeat) self->token_ = m.payload;
        if (m.type == web::MessageType::kEnded && m.payload.size() == 1) {
          self->ended_ = true;
          self->reason_ = static_cast<web::EndReason>(m.payload[0]);
        }
        if (self->onMessage) self->onMessage(*self, m);
        if (self->done_) return;
      }
      self->read();
    });
  }

  void writeNext() {
    ws_.async_write(net::buffer(out_.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) {
        self->out_.clear();
        return;  // the read that follows tells why
      }
      self->out_.pop_front();
      if (!self->out_.empty()) self->writeNext();
    });
  }

  void closed(const std::string& why) {
    if (done_) return;
    done_ = true;
    cut();
    if (onClosed) onClosed(*this, why);
  }

  Stream ws_;
  SeatTarget target_;
  beast::flat_buffer in_;
  std::deque<std::string> out_;
  PageScreen screen_;
  std::string token_;
  bool ended_ = false, done_ = false;
  web::EndReason reason_{};
};

}  // namespace exo::load
