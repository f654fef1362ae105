/*
 * Maps a typed character, with its modifiers, to the PC key code a program reads. The modified
 * path tries Alt or Meta first, then Ctrl, and passes anything else to the plain mapping, which
 * goes through CP437. No state is kept, so each result depends on the arguments alone.
 */
#include "platform/keyboard.h"

#include <string_view>

#include "core/cp437.h"

namespace exo {

namespace {

constexpr char32_t kEsc = 0x1B;
constexpr uint8_t kScanAltEscape = 1, kScanAltBackspace = 14, kScanAltEnter = 28, kScanCtrlAt = 3;

TypedKey key(uint8_t code) { return {TypedKey::Kind::Key, code, 0}; }
TypedKey extended(uint8_t scan) { return {TypedKey::Kind::Extended, scan, 0}; }

}  // namespace

uint8_t altScanCode(char c) {
  static constexpr std::string_view kRows[] = {"qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  static constexpr std::string_view kShiftedRows[] = {"QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
  static constexpr uint8_t kRowStart[] = {16, 30, 43};
  static constexpr std::string_view kDigits = "1234567890-=", kShiftedDigits = "!@#$%^&*()_+";
  for (int r = 0; r < 3; ++r) {
    for (std::string_view row : {kRows[r], kShiftedRows[r]}) {
      const std::size_t at = row.find(c);
      // Codes run on without gaps along a row, so the index is the offset: 's' is at 1 in the
      // second row, giving 30 + 1 = 31.
      if (at != std::string_view::npos) return static_cast<uint8_t>(kRowStart[r] + at);
    }
  }
  for (std::string_view row : {kDigits, kShiftedDigits}) {
    const std::size_t at = row.find(c);
    if (at != std::string_view::npos) return static_cast<uint8_t>(120 + at);  // Alt+1 ... Alt+=
  }
  return 0;
}

TypedKey characterKey(char32_t c) {
  switch (c) {
    case 0x00A0:  // no-break space (AltGr+Space)
    case 0x202F:  // narrow no-break space
      return key(' ');
    case 0x0153: return {TypedKey::Kind::TwoKeys, 'o', 'e'};
    case 0x0152: return {TypedKey::Kind::TwoKeys, 'O', 'E'};
    default: break;
  }
  if (c == 0) return extended(kScanCtrlAt);  // a lone 0 would be read as the start of an extended key
  if (c < 0x7F) return key(static_cast<uint8_t>(c));
  if (c < 0xA0 || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return {};  // DEL, C1 controls, no character
  const auto code = cp437FromUnicode(c);
  // Codes below 7Fh are turned away here because the program would take them for ASCII or control
  // keys.
  if (code && *code >= 0x7F && *code != 0xFF) return key(*code);
  return {TypedKey::Kind::Refused, 0, 0};
}

TypedKey modifiedCharacterKey(char32_t c, unsigned modifiers) {
  using namespace modifier;
  if (modifiers & (kAlt | kMeta)) {
    if (c == kEsc) return extended(kScanAltEscape);
    if (c == 0x7F || c == 8) return extended(kScanAltBackspace);
    if (c == '\r') return extended(kScanAltEnter);
    // The range test comes before the cast, which would cut U+0161 down to 61h, an 'a'.
    const uint8_t scan = c > 0x20 && c < 0x7F ? altScanCode(static_cast<char>(c)) : 0;
    if (scan) return extended(scan);
    return {};
  }
  if (modifiers & kCtrl) {
    // Keeping the low five bits makes both 'c' (63h) and 'C' (43h) code 3.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return key(static_cast<uint8_t>(c & 0x1F));
    if (c == '@' || c == ' ' || c == '2') return extended(kScanCtrlAt);
    if (c >= '[' && c <= '_') return key(static_cast<uint8_t>(c & 0x1F));
    if (c == '\r' || c == '\t' || c == kEsc) return key(static_cast<uint8_t>(c));
    if (c == 0x7F || c == 8) return key(8);
    return {};
  }
  // Must precede characterKey, which gives no key for 7Fh.
  if (c == 0x7F) return key(8);
  return characterKey(c);
}

}  // namespace exo
