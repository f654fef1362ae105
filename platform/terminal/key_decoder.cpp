#include "platform/terminal/key_decoder.h"

#include <charconv>
#include <vector>

#include "core/cp437.h"

namespace exo {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr std::size_t kLongestSequence = 32;  // longer ones are junk: swallowed, not kept

// Scan codes of the extended keys.
constexpr uint8_t kScanAltEscape = 1, kScanAltBackspace = 14, kScanShiftTab = 15, kScanAltEnter = 28,
                  kScanCtrlAt = 3, kScanF1 = 59, kScanHome = 71, kScanUp = 72, kScanPgUp = 73, kScanLeft = 75,
                  kScanRight = 77, kScanEnd = 79, kScanDown = 80, kScanPgDn = 81, kScanIns = 82, kScanDel = 83,
                  kScanF11 = 133, kScanF12 = 134;

// Modifier bits of the "1 + bits" parameter of xterm, CSI u and modifyOtherKeys.
constexpr unsigned kAlt = 2, kCtrl = 4, kMeta = 8;

std::vector<int> parameters(std::string_view text) {
  std::vector<int> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    int value = -1;  // missing
    std::from_chars(text.data() + start, text.data() + end, value);
    // A sub-parameter (":"), as CSI u may carry, ends the number.
    out.push_back(value);
    start = end + 1;
  }
  return out;
}

}  // namespace

const KeyCapability kKeyCapabilities[kKeyCapabilityCount] = {
    {"kcuu1", kScanUp},    {"kcud1", kScanDown},      {"kcub1", kScanLeft},  {"kcuf1", kScanRight},
    {"khome", kScanHome},  {"kend", kScanEnd},        {"kpp", kScanPgUp},    {"knp", kScanPgDn},
    {"kich1", kScanIns},   {"kdch1", kScanDel},       {"kcbt", kScanShiftTab}, {"kf1", kScanF1},
    {"kf2", kScanF1 + 1},  {"kf3", kScanF1 + 2},      {"kf4", kScanF1 + 3},  {"kf5", kScanF1 + 4},
    {"kf6", kScanF1 + 5},  {"kf7", kScanF1 + 6},      {"kf8", kScanF1 + 7},  {"kf9", kScanF1 + 8},
    {"kf10", kScanF1 + 9}, {"kf11", kScanF11},        {"kf12", kScanF12},
};

uint8_t altScanCode(char c) {
  static constexpr std::string_view kRows[] = {"qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  static constexpr std::string_view kShiftedRows[] = {"QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
  static constexpr uint8_t kRowStart[] = {16, 30, 43};
  static constexpr std::string_view kDigits = "1234567890-=", kShiftedDigits = "!@#$%^&*()_+";
  for (int r = 0; r < 3; ++r) {
    for (std::string_view row : {kRows[r], kShiftedRows[r]}) {
      const std::size_t at = row.find(c);
      if (at != std::string_view::npos) return static_cast<uint8_t>(kRowStart[r] + at);
    }
  }
  for (std::string_view row : {kDigits, kShiftedDigits}) {
    const std::size_t at = row.find(c);
    if (at != std::string_view::npos) return static_cast<uint8_t>(120 + at);  // Alt+1 ... Alt+=
  }
  return 0;
}

void KeyDecoder::feed(std::string_view bytes) {
  for (const char b : bytes) feed(static_cast<uint8_t>(b));
}

void KeyDecoder::setKeyStrings(std::vector<std::pair<std::string, uint8_t>> strings) {
  keyStrings_.clear();
  for (auto& [bytes, scan] : strings) {
    if (bytes.size() >= 2 && bytes.size() <= kLongestSequence && bytes[0] == '\033') {
      keyStrings_.emplace_back(std::move(bytes), scan);
    }
  }
}

bool KeyDecoder::keyString(uint8_t byte) {
  sequence_ += static_cast<char>(byte);
  for (const auto& [bytes, scan] : keyStrings_) {
    if (bytes == sequence_) {
      extended(scan);
      return true;
    }
  }
  return false;
}

void KeyDecoder::feed(uint8_t byte) {
  const bool inSequence = state_ == State::Escape || state_ == State::Csi || state_ == State::Ss3 ||
                          state_ == State::LinuxFunction;
  if (inSequence && !keyStrings_.empty() && sequence_.size() < kLongestSequence && keyString(byte)) return;
  switch (state_) {
    case State::Ground: ground(byte); break;
    case State::Escape: escape(byte); break;
    case State::Csi: csi(byte); break;
    case State::LinuxFunction:
      if (byte >= 'A' && byte <= 'E') extended(static_cast<uint8_t>(kScanF1 + (byte - 'A')));
      else nothing();
      break;
    case State::Ss3: ss3(byte); break;
    case State::Utf8: utf8(byte); break;
    case State::MouseX10:
      if (--mouseLeft_ == 0) nothing();
      break;
    case State::Osc: osc(byte); break;
    case State::OscEscape:
      if (byte == '\\') {
        finishOsc();
      } else {
        oscText_.clear();  // a broken string: what follows starts afresh
        state_ = State::Escape;
        feed(byte);
      }
      break;
  }
  if (byte == kEsc && state_ == State::Escape) sequence_.assign(1, static_cast<char>(kEsc));
}

void KeyDecoder::dropAll() {
  typeAhead_.clear();
  dropCurrent_ = partial();
}

void KeyDecoder::accepted(bool kept) {
  if (!kept) ++overflows_;
}

void KeyDecoder::key(uint8_t code) {
  if (!dropCurrent_) accepted(typeAhead_.key(code));
  dropCurrent_ = false;
  state_ = State::Ground;
}

void KeyDecoder::keys(uint8_t first, uint8_t second) {
  if (!dropCurrent_ && !typeAhead_.keys(first, second)) ++overflows_;  // one key pressed
  dropCurrent_ = false;
  state_ = State::Ground;
}

void KeyDecoder::extended(uint8_t scanCode) {
  if (!dropCurrent_) accepted(typeAhead_.extendedKey(scanCode));
  dropCurrent_ = false;
  state_ = State::Ground;
}

void KeyDecoder::refused() {
  if (!dropCurrent_) accepted(typeAhead_.refusal());
  dropCurrent_ = false;
  state_ = State::Ground;
}

void KeyDecoder::nothing() {
  dropCurrent_ = false;
  state_ = State::Ground;
}

void KeyDecoder::expire() {
  switch (state_) {
    case State::Ground: break;
    case State::Escape: key(kEsc); break;
    case State::Ss3:
      if (params_.empty()) extended(altScanCode('o'));
      else nothing();
      break;
    case State::Csi:
      if (params_.empty() && !overlong_) extended(altScanCode('['));
      else nothing();
      break;
    case State::Osc:
      if (oscText_.empty()) extended(altScanCode(']'));  // Escape and ] alone: Alt+]
      else nothing();
      oscText_.clear();
      break;
    case State::LinuxFunction:
    case State::Utf8:
    case State::MouseX10:
    case State::OscEscape: nothing(); break;
  }
}

void KeyDecoder::ground(uint8_t byte) {
  if (byte == kEsc) {
    state_ = State::Escape;
  } else if (byte == 0) {
    extended(kScanCtrlAt);  // a lone 0 would be taken for the start of an extended key
  } else if (byte == 0x7F) {
    key(8);  // Backspace
  } else if (byte < 0x80) {
    key(byte);
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    utf8Left_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    utf8Min_ = byte >= 0xF0 ? 0x10000 : byte >= 0xE0 ? 0x800 : 0x80;
    codepoint_ = byte & (byte >= 0xF0 ? 0x07 : byte >= 0xE0 ? 0x0F : 0x1F);
    altPrefix_ = false;
    state_ = State::Utf8;
  }
  // Any other byte (a stray continuation byte, C0, C1, F5 to FF) is not a
  // character: it is ignored.
}

void KeyDecoder::escape(uint8_t byte) {
  params_.clear();
  overlong_ = false;
  if (byte == '[') {
    state_ = State::Csi;
  } else if (byte == ']') {
    oscText_.clear();
    state_ = State::Osc;
  } else if (byte == 'O') {
    state_ = State::Ss3;
  } else if (byte == kEsc) {
    // Escape pressed twice, or Escape before a sequence: the first one is a key.
    key(kEsc);
    state_ = State::Escape;
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    ground(byte);  // Alt with a non-ASCII character: read it whole, then drop it
    altPrefix_ = true;
  } else if (byte == 0x7F || byte == 8) {
    extended(kScanAltBackspace);
  } else if (byte == '\r') {
    extended(kScanAltEnter);
  } else if (byte >= 0x20 && byte < 0x7F) {
    const uint8_t scan = altScanCode(static_cast<char>(byte));
    if (scan) extended(scan);
    else nothing();
  } else {
    nothing();  // Alt with a control key or a byte that is no character
  }
}

void KeyDecoder::csi(uint8_t byte) {
  if (params_.empty() && !overlong_ && byte == '[') {
    state_ = State::LinuxFunction;
  } else if (byte >= 0x20 && byte <= 0x3F) {
    if (params_.size() < kLongestSequence) params_ += static_cast<char>(byte);
    else overlong_ = true;
  } else if (byte >= 0x40 && byte <= 0x7E) {
    finishCsi(byte);
  } else if (byte == kEsc) {
    nothing();  // a broken sequence; a new one starts
    state_ = State::Escape;
  } else {
    nothing();  // a control byte cuts the sequence; it counts as a key of its own
    ground(byte);
  }
}

void KeyDecoder::finishCsi(uint8_t final) {
  if (overlong_) return nothing();
  // Private parameters ("<", "=", ">", "?") and intermediate bytes belong to
  // reports and answers, never to keys; an X10 mouse report carries 3 raw bytes.
  if (params_.empty() && final == 'M') {
    state_ = State::MouseX10;
    mouseLeft_ = 3;
    return;
  }
  if (!params_.empty() && (params_[0] >= '<' && params_[0] <= '?')) return nothing();
  for (const char c : params_) {
    if (c < '0' || c > ';') return nothing();
  }
  const std::vector<int> p = parameters(params_);
  const int first = p[0];
  const unsigned modifiers = p.size() > 1 && p[1] > 0 ? static_cast<unsigned>(p[1] - 1) : 0;
  switch (final) {
    case 'A': return extended(kScanUp);
    case 'B': return extended(kScanDown);
    case 'C': return extended(kScanRight);
    case 'D': return extended(kScanLeft);
    case 'H': return extended(kScanHome);
    case 'F': return extended(kScanEnd);
    case 'P': case 'Q': case 'R': case 'S': return extended(static_cast<uint8_t>(kScanF1 + (final - 'P')));
    case 'Z': return extended(kScanShiftTab);
    case 'u':
      if (first < 0) return nothing();
      return finishCodepoint(static_cast<char32_t>(first), modifiers);
    case '~':
      switch (first) {
        case 1: case 7: return extended(kScanHome);
        case 2: return extended(kScanIns);
        case 3: return extended(kScanDel);
        case 4: case 8: return extended(kScanEnd);
        case 5: return extended(kScanPgUp);
        case 6: return extended(kScanPgDn);
        case 11: case 12: case 13: case 14: case 15:
          return extended(static_cast<uint8_t>(kScanF1 + (first - 11)));
        case 17: case 18: case 19: case 20: case 21:
          return extended(static_cast<uint8_t>(kScanF1 + 5 + (first - 17)));
        case 23: return extended(kScanF11);
        case 24: return extended(kScanF12);
        case 27:  // modifyOtherKeys: ESC [ 27 ; modifiers ; code ~
          if (p.size() < 3 || p[2] < 0) return nothing();
          return finishCodepoint(static_cast<char32_t>(p[2]), modifiers);
        default: return nothing();
      }
    default: return nothing();
  }
}

void KeyDecoder::finishCodepoint(char32_t c, unsigned modifiers) {
  if (modifiers & (kAlt | kMeta)) {
    if (c == kEsc) return extended(kScanAltEscape);
    if (c == 0x7F || c == 8) return extended(kScanAltBackspace);
    if (c == '\r') return extended(kScanAltEnter);
    const uint8_t scan = c > 0x20 && c < 0x7F ? altScanCode(static_cast<char>(c)) : 0;
    if (scan) return extended(scan);
    return nothing();
  }
  if (modifiers & kCtrl) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return key(static_cast<uint8_t>(c & 0x1F));
    if (c == '@' || c == ' ' || c == '2') return extended(kScanCtrlAt);
    if (c >= '[' && c <= '_') return key(static_cast<uint8_t>(c & 0x1F));
    if (c == '\r' || c == '\t' || c == kEsc) return key(static_cast<uint8_t>(c));
    if (c == 0x7F || c == 8) return key(8);
    return nothing();
  }
  if (c == 0) return extended(kScanCtrlAt);
  if (c == 0x7F) return key(8);
  if (c < 0x7F) return key(static_cast<uint8_t>(c));
  return finishCharacter(c);
}

void KeyDecoder::ss3(uint8_t byte) {
  if (byte >= '0' && byte <= '9') {  // old xterm modifiers: ESC O 2 P
    if (params_.size() < kLongestSequence) params_ += static_cast<char>(byte);
    return;
  }
  switch (byte) {
    case 'A': return extended(kScanUp);
    case 'B': return extended(kScanDown);
    case 'C': return extended(kScanRight);
    case 'D': return extended(kScanLeft);
    case 'H': return extended(kScanHome);
    case 'F': return extended(kScanEnd);
    case 'P': case 'Q': case 'R': case 'S': return extended(static_cast<uint8_t>(kScanF1 + (byte - 'P')));
    case 'M': return key('\r');  // keypad Enter in application mode
    case 'X': return key('=');
    default: break;
  }
  if (byte >= 'j' && byte <= 'y') {  // the application keypad: * + , - . / 0 ... 9
    static constexpr std::string_view kKeypad = "*+,-./0123456789";
    return key(static_cast<uint8_t>(kKeypad[byte - 'j']));
  }
  if (byte == kEsc) {
    nothing();
    state_ = State::Escape;
    return;
  }
  if (byte < 0x20) {
    nothing();
    return ground(byte);
  }
  nothing();
}

void KeyDecoder::utf8(uint8_t byte) {
  if ((byte & 0xC0) != 0x80) {
    nothing();  // a broken character: dropped, and the byte starts afresh
    return feed(byte);
  }
  codepoint_ = (codepoint_ << 6) | (byte & 0x3F);
  if (--utf8Left_ > 0) return;
  const char32_t c = codepoint_;
  if (altPrefix_ || c < utf8Min_ || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return nothing();
  finishCharacter(c);
}

// An operating system command, the form of the terminal's answers about its
// colours: up to BEL or ST; only the answer about the cursor colour is kept.
void KeyDecoder::osc(uint8_t byte) {
  if (byte == 0x07) return finishOsc();
  if (byte == kEsc) {
    state_ = State::OscEscape;
    return;
  }
  if (byte == 0x18 || byte == 0x1A) {  // CAN and SUB cancel the string
    oscText_.clear();
    return nothing();
  }
  if (oscText_.size() < 2 * kLongestSequence) oscText_ += static_cast<char>(byte);
}

void KeyDecoder::finishOsc() {
  static constexpr std::string_view kCursorColour = "12;";
  const std::string_view text = oscText_;
  if (text.starts_with(kCursorColour) && text.size() > kCursorColour.size() && text.substr(kCursorColour.size()) != "?") {
    cursorColour_ = std::string(text.substr(kCursorColour.size()));
  }
  oscText_.clear();
  nothing();
}

void KeyDecoder::finishCharacter(char32_t c) {
  switch (c) {
    case 0x00A0:  // no-break space (AltGr+Space)
    case 0x202F:  // narrow no-break space
      return key(' ');
    case 0x0153: return keys('o', 'e');
    case 0x0152: return keys('O', 'E');
    default: break;
  }
  if (c < 0xA0 || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return nothing();  // C1 controls, no character
  // Glyphs of the control range (a typed U+263A) would come out as control
  // keys: only the characters from 7Fh up are taken.
  const auto code = cp437FromUnicode(c);
  if (code && *code >= 0x7F && *code != 0xFF) return key(*code);
  refused();
}

}  // namespace exo
