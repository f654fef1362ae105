// Small helpers on CP437 texts.
#pragma once

#include <string_view>

namespace exo {

// Letters a to z and A to Z are the same letter.
constexpr char upperCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upperCase(a[i]) != upperCase(b[i])) return false;
  }
  return true;
}

// A text of blanks only (or none) names nothing: a first name, a file name or
// an extension typed so is an empty one.
constexpr bool isBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace exo

namespace exo {

// The capital of a small letter, with the accented capitals that code page
// 437 has (é É, ç Ç, ä Ä, å Å, ö Ö, ü Ü, æ Æ, ñ Ñ); other characters stay.
constexpr char capital(char c) {
  switch (static_cast<unsigned char>(c)) {
    case 0x82: return static_cast<char>(0x90);
    case 0x87: return static_cast<char>(0x80);
    case 0x84: return static_cast<char>(0x8E);
    case 0x86: return static_cast<char>(0x8F);
    case 0x94: return static_cast<char>(0x99);
    case 0x81: return static_cast<char>(0x9A);
    case 0x91: return static_cast<char>(0x92);
    case 0xA4: return static_cast<char>(0xA5);
    default: return upperCase(c);
  }
}

}  // namespace exo
