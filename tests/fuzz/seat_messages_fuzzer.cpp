// Fuzzes the messages of the web seat (platform/web/seat_protocol.h) with any
// bytes, cut anywhere, in both directions where they are decoded:
// - the decoder: the bytes fed whole or in any pieces give the same messages
//   and the same broken stream, and the messages written again are the bytes
//   it took; the page's limit (16 bytes of payload, as the server reads a
//   page's frames) breaks the stream only at a message over it;
// - the page's keys: a message taken as a key is a key message of the right
//   length, and its codes are codes the program may read (never FFh, an
//   extended key's scan code never 0);
// - the seat's process: the bytes, in the same pieces, reach a WebPlatform
//   through its socket as the server's messages; the program's side takes
//   the keys as they come (a flush now and then), never blocks, reads the end
//   of the stream as a hangup, and everything it sends back is whole messages
//   of the seat whose screen messages a page can draw.
//   build-fuzz/bin/exo_seat_fuzz [corpus folder] [-max_total_time=SECONDS]
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "fuzz_support.h"
#include "platform/web/seat_protocol.h"
#include "platform/web/web_platform.h"

namespace exo {
namespace {

using fuzz::require;
using web::Message;
using web::MessageType;

struct Decoded {
  std::vector<Message> messages;
  bool broken = false, partial = false;
  friend bool operator==(const Decoded&, const Decoded&) = default;
};

Decoded decode(const std::vector<std::string>& pieces, std::size_t limit) {
  web::MessageDecoder decoder(limit);
  Decoded out;
  for (const std::string& piece : pieces) {
    const bool fed = decoder.feed(piece, out.messages);
    require(fed == !decoder.broken(), "feed says otherwise than broken()");
  }
  out.broken = decoder.broken();
  out.partial = decoder.partial();
  return out;
}

void checkDecoder(const std::string& whole, const std::vector<std::string>& pieces, std::size_t limit) {
  const Decoded once = decode({whole}, limit);
  require(decode(pieces, limit) == once, "a cut changed the messages");
  std::string again;
  for (const Message& m : once.messages) {
    require(m.payload.size() <= limit, "a message over the decoder's limit");
    web::appendMessage(again, m.type, m.payload);
  }
  require(whole.compare(0, again.size(), again) == 0, "the messages written again are not the bytes taken");
  // What is left after the whole messages: a message over the limit, or less than one message.
  const std::string_view rest = std::string_view(whole).substr(again.size());
  const std::size_t length = rest.size() >= web::kHeaderSize
                                 ? (static_cast<uint8_t>(rest[1]) | (static_cast<uint8_t>(rest[2]) << 8))
                                 : 0;
  require(once.broken == (rest.size() >= web::kHeaderSize && length > limit), "broken otherwise than by a message over the limit");
  require(once.broken || once.partial == !rest.empty(), "partial otherwise than by a message begun");
}

void checkKeys(const std::vector<Message>& messages) {
  for (const Message& m : messages) {
    const auto key = web::pageKey(m);
    if (key) {
      require((m.type == MessageType::kKey && m.payload.size() == 2) ||
                  (m.type == MessageType::kCharacter && m.payload.size() == 5),
              "a key from a message that is no key message");
      require(key->first != 0xFF && key->second != 0xFF, "a key code FFh, the end marker of the work log");
      require(key->kind != TypedKey::Kind::Extended || key->first != 0, "an extended key without a scan code");
    }
    require(web::fromPage(m) == (key.has_value() || (m.type == MessageType::kLeave && m.payload.empty())),
            "fromPage otherwise than a key or an empty Leave");
  }
}

// What the seat sends: whole messages of the seat's own, and screen messages within the screen.
void checkSeatOutput(const std::string& bytes) {
  web::MessageDecoder decoder;
  std::vector<Message> messages;
  require(decoder.feed(bytes, messages) && !decoder.partial(), "the seat sent what is no whole messages");
  for (const Message& m : messages) {
    const std::string_view p = m.payload;
    const auto u8 = [&](std::size_t i) { return static_cast<unsigned>(static_cast<uint8_t>(p[i])); };
    switch (m.type) {
      case MessageType::kCells:
        for (std::size_t at = 0; at < p.size();) {
          require(at + 3 <= p.size(), "a run of cells cut in its header");
          const std::size_t first = u8(at) | (u8(at + 1) << 8), count = u8(at + 2);
          at += 3 + 2 * count;
          require(count > 0 && first + count <= kScreenRows * kScreenColumns && at <= p.size(), "a run of cells off the screen");
        }
        break;
      case MessageType::kCursor:
        require(p.size() == 3 && u8(0) < kScreenColumns && u8(1) < kScreenRows && u8(2) <= 2, "a cursor off the screen");
        break;
      case MessageType::kBorder: require(p.size() == 1 && u8(0) < 16, "a border that is no PC colour"); break;
      case MessageType::kDisplay: require(p.size() == 1 && u8(0) <= 1, "a display that is neither colour nor monochrome"); break;
      case MessageType::kBell:
      case MessageType::kWaiting: require(p.empty(), "a bell or a wait with a payload"); break;
      case MessageType::kTone:
      case MessageType::kPrint:
      case MessageType::kEndLine: break;
      default: require(false, "a message that a seat never sends");
    }
  }
}

// The server's messages reach a seat's platform in these pieces.
void playSeat(const std::vector<std::string>& pieces, FuzzedDataProvider& choices) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
  std::string sent;
  std::thread drain([fd = pair[0], &sent] {
    char bytes[16384];
    for (ssize_t n; (n = read(fd, bytes, sizeof bytes)) > 0;) sent.append(bytes, static_cast<std::size_t>(n));
  });
  bool ended = false;
  {
    web::WebSeatOptions options;
    options.fd = pair[1];
    web::WebPlatform platform(options);
    bool scanDue = false;
    try {
      for (const std::string& piece : pieces) {
        if (!piece.empty()) {
          // The server's end writes; the seat reads it at its next look at the keyboard.
          require(send(pair[0], piece.data(), piece.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(piece.size()), "a write to the seat failed");
        }
        while (platform.keyWaiting()) {
          const uint8_t code = platform.rawKey();
          require(code != 0xFF, "the seat gave the program FFh");
          require(!scanDue || code != 0, "an extended key's scan code 0");
          scanDue = !scanDue && code == 0;
          if (!scanDue && choices.ConsumeIntegralInRange<int>(0, 7) == 0) platform.flushKeyboard();
        }
        if (scanDue) require(false, "an extended key given half");
      }
      shutdown(pair[0], SHUT_WR);  // the server closes its side: a hangup
      while (platform.keyWaiting()) platform.rawKey();
      platform.rawKey();
    } catch (const EndRequest&) {
      ended = true;
    }
  }
  close(pair[1]);
  drain.join();
  close(pair[0]);
  require(ended, "the end of the server's messages was not a hangup");
  checkSeatOutput(sent);
}

}  // namespace
}  // namespace exo

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace exo;
  FuzzedDataProvider input(data, size);
  // The cuts come from the end of the input, the bytes from its front.
  std::vector<std::string> pieces;
  std::string whole;
  while (input.remaining_bytes() > 0) {
    pieces.push_back(input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(0, 64)));
    whole += pieces.back();
  }
  checkDecoder(whole, pieces, web::kMaxPayload);
  checkDecoder(whole, pieces, 16);
  checkKeys(decode({whole}, web::kMaxPayload).messages);
  FuzzedDataProvider choices(data, size);
  playSeat(pieces, choices);
  return 0;
}
