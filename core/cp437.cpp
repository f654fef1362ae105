/*
 * Converts text between CP437 and UTF-8. On the way out a byte is looked up as a Unicode
 * character, which appendUtf8 then encodes; on the way back a single character without a CP437
 * byte makes the whole conversion fail.
 */
#include "core/cp437.h"

namespace exo {

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // U+00E9 takes this branch: 0xC0 | 3 gives 0xC3, then 0x80 | 0x29 gives 0xA9.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string cp437ToUtf8(std::string_view cp437, bool glyphs) {
  std::string out;
  out.reserve(cp437.size() * 2);
  for (const char ch : cp437) {
    const auto b = static_cast<unsigned char>(ch);
    // Without glyphs a control byte such as a newline keeps its effect.
    if (b < 0x20 && !glyphs) {
      out += ch;
    } else {
      appendUtf8(out, kCp437Glyphs[b]);
    }
  }
  return out;
}

std::optional<std::string> utf8ToCp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const char32_t c = decodeUtf8(utf8, i);
    // A genuine U+FFFD in the input is refused as well.
    if (c == 0xFFFD) return std::nullopt;
    const auto b = cp437FromUnicode(c);
    if (!b) return std::nullopt;
    out += static_cast<char>(*b);
  }
  return out;
}

}  // namespace exo
