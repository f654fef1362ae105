/*
 * Writes messages as bytes, cuts bytes back into messages, and turns the page's key messages into
 * typed keys. The decoder holds bytes back until a header and its payload are whole. pageKey
 * checks the payload's size before reading it, then hands named keys to a table here and
 * characters to modifiedCharacterKey. fromPage asks pageKey too, so a key message passes exactly
 * when it gives a key.
 */
#include "platform/web/seat_protocol.h"

namespace exo::web {

namespace {

constexpr uint8_t kScanShiftTab = 15, kScanAltBackspace = 14, kScanAltEnter = 28, kScanF1 = 59;
constexpr uint8_t kAbortKey = 20;  // Ctrl+T

// Goes through unsigned char because char may be signed: 0xE9 could otherwise widen to a negative
// number and spoil the shifts.
unsigned byteAt(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

TypedKey plain(uint8_t code) { return {TypedKey::Kind::Key, code, 0}; }
TypedKey extended(uint8_t scan) { return {TypedKey::Kind::Extended, scan, 0}; }

// Shift counts for Tab alone, Alt or Meta for Enter and Backspace alone; elsewhere modifiers are
// ignored.
std::optional<TypedKey> namedKey(unsigned key, unsigned modifiers) {
  const bool alt = (modifiers & (modifier::kAlt | modifier::kMeta)) != 0;
  switch (static_cast<NamedKey>(key)) {
    case NamedKey::kEnter: return alt ? extended(kScanAltEnter) : plain(13);
    case NamedKey::kTab: return (modifiers & modifier::kShift) ? extended(kScanShiftTab) : plain(9);
    case NamedKey::kBackspace: return alt ? extended(kScanAltBackspace) : plain(8);
    case NamedKey::kEscape: return plain(kAbortKey);
    case NamedKey::kUp: return extended(72);
    case NamedKey::kDown: return extended(80);
    case NamedKey::kLeft: return extended(75);
    case NamedKey::kRight: return extended(77);
    case NamedKey::kHome: return extended(71);
    case NamedKey::kEnd: return extended(79);
    case NamedKey::kPageUp: return extended(73);
    case NamedKey::kPageDown: return extended(81);
    case NamedKey::kInsert: return extended(82);
    case NamedKey::kDelete: return extended(83);
    default: break;
  }
  // The keys between F1 and F10 have no enumerator, so the range is tested: 17 is kF1 + 2 and
  // gives scan code 61.
  if (key >= static_cast<unsigned>(NamedKey::kF1) && key <= static_cast<unsigned>(NamedKey::kF10)) {
    return extended(static_cast<uint8_t>(kScanF1 + (key - static_cast<unsigned>(NamedKey::kF1))));
  }
  return std::nullopt;
}

}  // namespace

// Low byte first, so 1000 (0x03E8) goes out as E8 03; bits above the sixteenth are dropped.
void appendU16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void appendU32(std::string& out, uint32_t value) {
  appendU16(out, value & 0xFFFF);
  appendU16(out, value >> 16);
}

void appendMessage(std::string& out, MessageType type, std::string_view payload) {
  out += static_cast<char>(type);
  appendU16(out, static_cast<unsigned>(payload.size()));
  out += payload;
}

// Messages completed before an over-long length in the same call stay in out, even though the call
// returns false.
bool MessageDecoder::feed(std::string_view bytes, std::vector<Message>& out) {
  if (broken_) return false;
  pending_ += bytes;
  std::size_t at = 0;
  while (pending_.size() - at >= kHeaderSize) {
    const std::size_t length = byteAt(pending_, at + 1) | (byteAt(pending_, at + 2) << 8);
    if (length > maxPayload_) {
      broken_ = true;
      pending_.clear();
      return false;
    }
    // The header stays pending as well and is read again when more bytes come.
    if (pending_.size() - at - kHeaderSize < length) break;
    out.push_back({static_cast<MessageType>(pending_[at]), pending_.substr(at + kHeaderSize, length)});
    at += kHeaderSize + length;
  }
  // Erased once after the loop, as at already counts every whole message taken.
  pending_.erase(0, at);
  return true;
}

std::optional<TypedKey> pageKey(const Message& message) {
  const std::string_view p = message.payload;
  if (message.type == MessageType::kKey && p.size() == 2) return namedKey(byteAt(p, 0), byteAt(p, 1));
  if (message.type == MessageType::kCharacter && p.size() == 5) {
    const char32_t c = byteAt(p, 0) | (byteAt(p, 1) << 8) | (byteAt(p, 2) << 16) | (char32_t{byteAt(p, 3)} << 24);
    // Beyond the last Unicode code point.
    if (c > 0x10FFFF) return std::nullopt;
    return modifiedCharacterKey(c, byteAt(p, 4));
  }
  return std::nullopt;
}

Message keyMessage(NamedKey key, unsigned modifiers) {
  Message m{MessageType::kKey, {}};
  m.payload += static_cast<char>(key);
  m.payload += static_cast<char>(modifiers);
  return m;
}

Message characterMessage(char32_t c, unsigned modifiers) {
  Message m{MessageType::kCharacter, {}};
  appendU32(m.payload, static_cast<uint32_t>(c));
  m.payload += static_cast<char>(modifiers);
  return m;
}

bool fromPage(const Message& message) {
  switch (message.type) {
    case MessageType::kKey:
    case MessageType::kCharacter: return pageKey(message).has_value();
    case MessageType::kLeave: return message.payload.empty();
    default: return false;
  }
}

}  // namespace exo::web
