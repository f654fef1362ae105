/*
 * Text helpers for UTF-8 and CP437 strings. Decoding works on whole characters: normalised and
 * toCp437 both walk the input with decodeUtf8, which moves the index on, and differ in what they
 * do with a character they can't map: the first keeps it, the second stops with a message. The
 * padding functions share displayWidth, so accented letters don't upset the columns.
 */
#include "tools/lib/text_util.h"

#include "core/cp437.h"
#include "core/text.h"

namespace exo::tool {

std::string quoted(std::string_view utf8) { return "« " + std::string(utf8) + " »"; }
std::string quotedCp(std::string_view cp437) { return quoted(cp437ToUtf8(cp437)); }

// The result is a view into the caller's text, which must outlive it. A text of blanks alone gives
// an empty view.
std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<std::string_view> splitWords(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t from = 0;
  // With "a  b", the second space gives to == from and the empty piece is dropped. After the last
  // word from becomes size + 1, which ends the loop. Tabs don't split, and the words are views
  // into text.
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
    // Folded too, so that "l’eau" and "l'eau" compare equal.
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
    // A full stop vanishes without leaving a space, so "a . b" becomes "a b": the second space
    // finds one already at the end of out.
    if (c == '.') continue;
    if (c == ' ' || c == '\t' || c == 0xA0) {
      // No space is added at the start or after another one; a trailing one is removed after the
      // loop.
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
      // No base form, so the character is kept as it is, including its case: "Œ" stays "Œ".
      appendUtf8(out, c);
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string upperCased(std::string_view cp437) {
  std::string out(cp437);
  // CP437 has one byte per character, so each byte can be replaced in place and the length stays
  // the same.
  for (char& c : out) c = capital(c);
  return out;
}

std::optional<std::string> toCp437(std::string_view utf8, std::string& why) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    // Kept because decodeUtf8 moves i past the character, and the check below needs its first
    // byte.
    const std::size_t at = i;
    const char32_t c = decodeUtf8(utf8, i);
    const auto b = c == 0xFFFD ? std::nullopt : cp437FromUnicode(c);
    if (b) {
      out += static_cast<char>(*b);
      continue;
    }
    // U+FFFD can stand for undecodable bytes or be really written in the text. Only the latter has
    // the bytes EF BF BD, and it gets the message about a missing character instead.
    if (c == 0xFFFD && utf8.substr(at, 3) != "\xEF\xBF\xBD") {
      why = "le texte n'est pas écrit en UTF-8";
      return std::nullopt;
    }
    std::string shown;
    appendUtf8(shown, c);
    why = "le caractère « " + shown + " » n'existe pas dans la page de code 437 des programmes";
    // Adds a replacement hint for characters that word processors often insert. Only the first
    // failing character is reported, and why is left untouched on success.
    switch (c) {
      case U'œ': why += " : écrivez « oe »"; break;
      case U'Œ': why += " : écrivez « OE »"; break;
      case U'’': case U'‘': why += " : écrivez l'apostrophe droite « ' »"; break;
      case U'“': case U'”': why += " : écrivez « \" » ou les guillemets « »"; break;
      case U'…': why += " : une phrase n'a pas de point"; break;
      case U'–': case U'—': why += " : écrivez « - »"; break;
      case 0x202F: case 0x2009: why += " : c'est une espace fine, écrivez une espace simple"; break;
      default: break;
    }
    return std::nullopt;
  }
  return out;
}

// Counts code points by skipping continuation bytes, so a combining accent counts as a column of
// its own.
std::size_t displayWidth(std::string_view utf8) {
  std::size_t n = 0;
  for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::string padRight(std::string_view utf8, std::size_t width) {
  const std::size_t w = displayWidth(utf8);
  // A text already at or over the width gets no padding and isn't cut.
  return std::string(utf8) + std::string(width > w ? width - w : 0, ' ');
}

std::string padLeft(std::string_view utf8, std::size_t width) {
  const std::size_t w = displayWidth(utf8);
  return std::string(width > w ? width - w : 0, ' ') + std::string(utf8);
}

// Follows the same quoting rule as the file-local csvField in reports.cpp, which is separate: a
// change here doesn't reach the results CSV.
std::string csvField(std::string_view text) {
  if (text.find_first_of(";\"\n\r") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace exo::tool
