#include "server/connection.h"

#include <algorithm>
#include <sstream>
#include <boost/beast/websocket/rfc6455.hpp>

namespace exo::server {

Request requestOf(const HttpRequest& request, bool tls) {
  Request view;
  view.method = std::string(request.method_string());
  view.target = std::string(request.target());
  view.host = std::string(request[http::field::host]);
  view.origin = std::string(request[http::field::origin]);
  view.upgrade = boost::beast::websocket::is_upgrade(request);
  view.tls = tls;
  return view;
}

HttpResponse answerOf(const HttpRequest& request, unsigned status, const std::string& body, const std::string& type,
                      bool keepAlive) {
  HttpResponse response(static_cast<http::status>(status), request.version());
  response.set(http::field::server, "exo-classe");
  response.set(http::field::content_type, type);
  response.set(http::field::cache_control, "no-store");
  response.set("Content-Security-Policy",
               "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; connect-src 'self'; "
               "img-src data:; frame-ancestors 'none'; base-uri 'none'; form-action 'none'");
  response.set("X-Content-Type-Options", "nosniff");
  response.set("Referrer-Policy", "no-referrer");
  response.keep_alive(keepAlive);
  if (request.method() != http::verb::head) response.body() = body;
  response.prepare_payload();
  return response;
}

std::string busyAnswer() {
  HttpRequest request(http::verb::get, "/", 11);
  HttpResponse answer = answerOf(request, 503, "Trop de connexions ouvertes : réessayez dans un moment.\n",
                                 "text/plain; charset=utf-8", false);
  answer.set(http::field::retry_after, "5");
  std::ostringstream bytes;
  bytes << answer;
  return bytes.str();
}

PageFrame pageFrame(std::string_view bytes, bool binary) {
  PageFrame frame;
  if (!binary) {
    frame.unknown = 1;
    return frame;
  }
  web::MessageDecoder decoder(16);
  std::vector<web::Message> messages;
  decoder.feed(bytes, messages);
  if (decoder.broken() || decoder.partial()) ++frame.unknown;
  for (web::Message& m : messages) {
    if (!web::fromPage(m)) {
      ++frame.unknown;
    } else if (m.type == web::MessageType::kLeave) {
      frame.leaving = true;
    } else {
      frame.leaving = false;
      frame.keys.push_back(std::move(m));
    }
  }
  return frame;
}

bool KeyAllowance::take(Clock::time_point now) {
  tokens_ = std::min<double>(rate_, tokens_ + std::chrono::duration<double>(now - at_).count() * rate_);
  at_ = now;
  if (tokens_ < 1) return false;
  tokens_ -= 1;
  return true;
}

ConnectionCount::Refusal ConnectionCount::open(const std::string& address) {
  if (open_ >= all_) return Refusal::kAll;
  int& from = byAddress_[address];
  if (from >= perAddress_) return Refusal::kAddress;
  ++from;
  ++open_;
  return Refusal::kNone;
}

void ConnectionCount::close(const std::string& address) {
  const auto found = byAddress_.find(address);
  if (found == byAddress_.end()) return;
  --open_;
  if (--found->second == 0) byAddress_.erase(found);
}

int ConnectionCount::from(const std::string& address) const {
  const auto found = byAddress_.find(address);
  return found == byAddress_.end() ? 0 : found->second;
}

std::optional<long> LimitNotice::bite(Clock::time_point now) {
  if (told_ && now - *told_ < every_) {
    ++untold_;
    return std::nullopt;
  }
  told_ = now;
  const long untold = untold_;
  untold_ = 0;
  return untold;
}

}  // namespace exo::server
