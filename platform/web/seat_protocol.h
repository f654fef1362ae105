// The messages of the web seat. One format on both links: between a seat's
// process and the server (a socket pair) and between the server and the page
// (the payload of binary WebSocket frames), so that the server relays what a
// seat sends without turning it into anything else.
//
// A message is a type byte, the payload's length (2 bytes, little-endian) and
// the payload; a stream or a frame holds any number of whole messages. The
// numbers are little-endian.
//
//   from the seat (the server relays them to the page, but kEndLine)
//   01 kCells    runs of cells: [u16 first cell (row x 80 + column)]
//                [u8 count] count x [u8 CP437 character][u8 attribute]
//   02 kCursor   [u8 column][u8 row][u8 shape: 0 normal, 1 block, 2 hidden]
//   03 kBorder   [u8 PC colour]
//   04 kTone     [u16 frequency in Hz][u16 length in ms]: a square wave
//   05 kBell     (empty)
//   06 kPrint    [u8 last][UTF-8 text]: a part of a printout; the parts of
//                one job come in order, the last one with last = 1
//   07 kWaiting  (empty) the program waits for a key and none is typed ahead
//   08 kEndLine  [UTF-8 line] a line of what the program tells as it ends
//   09 kDisplay  [u8 1 colour, 0 monochrome] sent first
//   from the server to the page
//   20 kSeat     [ASCII token] the seat's token, with which the same tab
//                comes back to it after a lost connection
//   21 kEnded    [u8 EndReason] the seat has ended; the socket closes
//   from the page (the server checks them and passes the keys on)
//   40 kKey      [u8 NamedKey][u8 modifier bits, platform/keyboard.h]
//   41 kCharacter [u32 Unicode character][u8 modifier bits]
//   43 kLeave    (empty) the tab is being closed (it may be a reload)
//   from the server to the seat
//   42 kRedraw   (empty) send the whole screen again
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace exo::web {

enum class MessageType : uint8_t {
  kCells = 0x01,
  kCursor = 0x02,
  kBorder = 0x03,
  kTone = 0x04,
  kBell = 0x05,
  kPrint = 0x06,
  kWaiting = 0x07,
  kEndLine = 0x08,
  kDisplay = 0x09,
  kSeat = 0x20,
  kEnded = 0x21,
  kKey = 0x40,
  kCharacter = 0x41,
  kRedraw = 0x42,
  kLeave = 0x43,
};

// Why a seat ended, as the page is told.
enum class EndReason : uint8_t {
  kFinished = 1,  // FIN at the first-name prompt, or the program ended by itself
  kIdle = 2,      // no key for too long
  kStopped = 3,   // the server is stopping
  kCrashed = 4,   // the seat's process failed
  kUnknown = 5,   // the seat the tab asked for is no more
  kRefused = 6,   // no seat could be opened (a limit)
  kTimedOut = 7,  // the connection did not come back in time
};

// The keys that are no characters.
enum class NamedKey : uint8_t {
  kEnter = 1,
  kTab,
  kBackspace,
  kEscape,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kF1,
  kF10 = kF1 + 9,
};

inline constexpr std::size_t kHeaderSize = 3;
inline constexpr std::size_t kMaxPayload = 0xFFFF;

struct Message {
  MessageType type{};
  std::string payload;
  friend bool operator==(const Message&, const Message&) = default;
};

// Appends one message; the payload must fit kMaxPayload.
void appendMessage(std::string& out, MessageType type, std::string_view payload = {});
void appendU16(std::string& out, unsigned value);
void appendU32(std::string& out, uint32_t value);

// Cuts a stream of bytes into messages. It does no I/O: bytes go in, in any
// pieces, and whole messages come out. A message whose length is over the
// decoder's limit breaks the stream: nothing comes out of it any more.
class MessageDecoder {
 public:
  explicit MessageDecoder(std::size_t maxPayload = kMaxPayload) : maxPayload_(maxPayload) {}
  // Appends the messages completed by these bytes; false once the stream is broken.
  bool feed(std::string_view bytes, std::vector<Message>& out);
  bool broken() const { return broken_; }
  bool partial() const { return !pending_.empty(); }

 private:
  std::size_t maxPayload_;
  std::string pending_;
  bool broken_ = false;
};

// A key message of the page (kKey or kCharacter) as the keys it types at the
// seat: Esc is the abort key (Ctrl+T), which browsers keep for themselves;
// characters as at the terminal (œ as oe, a character without a CP437 form
// is refused). No value for a message that is no key or is malformed.
std::optional<TypedKey> pageKey(const Message& message);

// The page's key messages, for tests and tools that play the page.
Message keyMessage(NamedKey key, unsigned modifiers = 0);
Message characterMessage(char32_t c, unsigned modifiers = 0);

// True for a message a page may send (the server drops and counts the others).
bool fromPage(const Message& message);

}  // namespace exo::web
