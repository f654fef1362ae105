/*
 * Converts text between UTF-8, CP437 and the forms shown to a user, and also compares, pads and
 * escapes it. nextUtf8 is the strict decoder under isUtf8, toCp437 and escapeControls: they loop
 * on its index, which moves on even at a bad byte, so their loops end. normalised reads through
 * decodeUtf8 instead. No state is kept between calls, but trim and splitWords return views into
 * the caller's bytes, which must outlive the result.
 */
#include "fichiers/text/text_util.h"

#include "core/cp437.h"
#include "core/text.h"

namespace exo::tool {

std::string quoted(std::string_view utf8) { return "« " + std::string(utf8) + " »"; }
// The conversion comes first because quoted adds its marks in UTF-8; the result is UTF-8 too.
std::string quotedCp(std::string_view cp437) { return quoted(cp437ToUtf8(cp437)); }

std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<std::string_view> splitWords(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t from = 0;
  // An empty piece has to equal to from and is skipped: "a  b" with two spaces gives "a" from 0 to
  // 1, nothing at 2, then "b" from 3 to 4. When no space is left, to becomes the size and from
  // ends one past it, which stops the loop.
  while (from <= text.size()) {
    std::size_t to = text.find(' ', from);
    if (to == std::string_view::npos) to = text.size();
    if (to > from) words.push_back(text.substr(from, to - from));
    from = to + 1;
  }
  return words;
}

namespace {

// The letter without its accent, for the accented small and capital letters
// that French uses; 0 for any other character.
char baseLetter(char32_t c) {
  switch (c) {
    case U'à': case U'â': case U'ä': case U'À': case U'Â': case U'Ä': return 'a';
    case U'é': case U'è': case U'ê': case U'ë': case U'É': case U'È': case U'Ê': case U'Ë': return 'e';
    case U'î': case U'ï': case U'Î': case U'Ï': return 'i';
    case U'ô': case U'ö': case U'Ô': case U'Ö': return 'o';
    case U'ù': case U'û': case U'ü': case U'Ù': case U'Û': case U'Ü': return 'u';
    case U'ç': case U'Ç': return 'c';
    case U'’': return '\'';
    default: return 0;
  }
}

}  // namespace

std::string normalised(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const char32_t c = decodeUtf8(utf8, i);
    char b = 0;
    // Dropped without leaving a space, so "a . b" meets two spaces in a row below and comes out as
    // "a b".
    if (c == '.') continue;
    if (c == ' ' || c == '\t' || c == 0xA0) {
      // No space is added at the start or after another one, so at most one is left at the end for
      // the last loop to remove.
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    if (c >= 'A' && c <= 'Z') {
      b = static_cast<char>(c - 'A' + 'a');
    } else if (c < 0x80) {
      b = static_cast<char>(c);
    } else {
      b = baseLetter(c);
    }
    if (b != 0) {
      out += b;
    } else {
      // A character without a base letter, such as œ, is kept rather than lost, so two texts that
      // differ by it stay different.
      appendUtf8(out, c);
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string upperCased(std::string_view cp437) {
  std::string out(cp437);
  // Works byte by byte because a CP437 character is one byte; the length does not change.
  for (char& c : out) c = capital(c);
  return out;
}

std::optional<char32_t> nextUtf8(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  // Read without a bounds test: the caller must make sure that i is below text.size().
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  // The lead byte gives the length and the range of the byte after it, which
  // rules out the overlong forms, the surrogates and what lies beyond U+10FFFF.
  int extra = 0;
  unsigned char low = 0x80, high = 0xBF;
  char32_t c = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2;
    c = b0 & 0x0F;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3;
    c = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    ++i;
    return std::nullopt;
  }
  // The last byte needed is text[i + extra], so this test must come before the loop reads any of
  // them.
  if (i + static_cast<std::size_t>(extra) >= text.size()) {
    ++i;
    return std::nullopt;
  }
  for (int k = 1; k <= extra; ++k) {
    const unsigned char b = byte(i + static_cast<std::size_t>(k));
    // Only the first following byte has the narrowed range; the later ones need just the
    // continuation form 10xxxxxx.
    if (k == 1 ? (b < low || b > high) : (b & 0xC0) != 0x80) {
      ++i;
      return std::nullopt;
    }
    // Six bits come from each following byte. For é, C3 A9, c starts at 3 and becomes 3 * 64 +
    // 0x29 = 0xE9.
    c = (c << 6) | (b & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return c;
}

bool isUtf8(std::string_view text, std::size_t* at) {
  std::size_t i = 0;
  while (i < text.size()) {
    // Kept because nextUtf8 moves i even when it fails; at must receive the offset before that
    // move.
    const std::size_t start = i;
    if (!nextUtf8(text, i)) {
      if (at) *at = start;
      return false;
    }
  }
  return true;
}

namespace {

// Characters that show nothing, or not themselves: the message names them by
// their code as well.
bool invisible(char32_t c) {
  return (c >= 0x80 && c < 0xA0) || c == 0xAD || (c >= 0x300 && c <= 0x36F) || (c >= 0x2000 && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x206F) || c == 0xFEFF;
}

std::string codeOf(char32_t c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits;
  // Four digits up to U+FFFF, six above: 0x202F gives "U+202F" and 0x1F600 gives "U+01F600".
  for (int shift = c > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) digits += kHex[(c >> shift) & 0xF];
  return "U+" + digits;
}

}  // namespace

std::optional<std::string> toCp437(std::string_view utf8, std::string& why) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto c = nextUtf8(utf8, i);
    if (!c) {
      why = "le texte n'est pas écrit en UTF-8";
      return std::nullopt;
    }
    const auto b = cp437FromUnicode(*c);
    if (b) {
      out += static_cast<char>(*b);
      continue;
    }
    // The first character that cannot be converted ends the work, and the part already converted
    // is dropped. why is written only on failure, so a caller must not read it after a success.
    std::string shown;
    appendUtf8(shown, *c);
    why = "le caractère « " + shown + " »" + (invisible(*c) ? " (" + codeOf(*c) + ")" : std::string()) +
          " n'existe pas dans la page de code 437 des programmes";
    switch (*c) {
      case U'œ': why += " : écrivez « oe »"; break;
      case U'Œ': why += " : écrivez « OE »"; break;
      case U'’': case U'‘': why += " : écrivez l'apostrophe droite « ' »"; break;
      case U'“': case U'”': why += " : écrivez « \" » ou les guillemets « »"; break;
      case U'…': why += " : une phrase n'a pas de point"; break;
      case U'–': case U'—': why += " : écrivez « - »"; break;
      case 0x202F: case 0x2009: why += " : c'est une espace fine, écrivez une espace simple"; break;
      case U'␣': why += " : « ␣ » ne s'écrit qu'en tête d'une phrase qui commence par une espace"; break;
      default:
        if (*c >= 0x300 && *c <= 0x36F) why += " : c'est un accent séparé de sa lettre, écrivez la lettre accentuée";
        break;
    }
    return std::nullopt;
  }
  return out;
}

std::string escapeControls(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  const auto escape = [&](std::string_view bytes) {
    for (const char ch : bytes) {
      const auto b = static_cast<unsigned char>(ch);
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    const auto c = nextUtf8(text, i);
    const std::string_view bytes = text.substr(start, i - start);
    // The bytes are escaped, not the code: U+0085 is stored as C2 85 and comes out as "\xc2\x85".
    // After a decoding failure bytes holds a single byte, and reading resumes at the next one.
    if (!c || *c < 0x20 || (*c >= 0x7F && *c < 0xA0)) {
      escape(bytes);
    } else {
      out += bytes;
    }
  }
  return out;
}

std::size_t displayWidth(std::string_view utf8) {
  std::size_t n = 0;
  // Counts the bytes that do not continue a character: é has two bytes, of which only C3 counts.
  for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::string padRight(std::string_view utf8, std::size_t width) {
  const std::size_t w = displayWidth(utf8);
  // The comparison guards the unsigned subtraction, which would wrap to a huge count for a text
  // wider than width. Such a text is returned whole, not cut.
  return std::string(utf8) + std::string(width > w ? width - w : 0, ' ');
}

std::string padLeft(std::string_view utf8, std::size_t width) {
  const std::size_t w = displayWidth(utf8);
  return std::string(width > w ? width - w : 0, ' ') + std::string(utf8);
}

std::string plural(std::size_t n, std::string_view one, std::string_view many) {
  std::string out = std::to_string(n);
  out += ' ';
  out += n < 2 ? one : many;
  return out;
}

std::string csvField(std::string_view text) {
  std::string guarded;
  // The apostrophe goes in before the quoting test, so it ends up inside the quotes: =1;2 becomes
  // "'=1;2". A plain negative number gets one too: -5 becomes '-5.
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) guarded = "'";
  guarded += text;
  if (guarded.find_first_of(";\"\n\r") == std::string::npos) return guarded;
  std::string out = "\"";
  for (const char c : guarded) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace exo::tool
