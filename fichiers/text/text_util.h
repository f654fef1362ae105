// Small text helpers of the tool: quotation marks, trimming, words, the
// keyword form of a teacher's text, and UTF-8 to CP437 with a message that
// names the character.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace exo::tool {

// A text between French quotation marks, "« text »": from UTF-8, or from CP437.
std::string quoted(std::string_view utf8);
std::string quotedCp(std::string_view cp437);

// Without the spaces and tabs at both ends.
std::string_view trim(std::string_view text);

// The words of a CP437 (or ASCII) text, split at single spaces; empty pieces
// are left out.
std::vector<std::string_view> splitWords(std::string_view text);

// A keyword or a fixed value as it is compared: small letters without accents,
// no full stops, single spaces, the typographic apostrophe as "'" ("C.O.D." is
// "cod", "À la fin" is "a la fin").
std::string normalised(std::string_view utf8);

// A CP437 text with its small letters made capitals.
std::string upperCased(std::string_view cp437);

// The character of a UTF-8 text that starts at text[i], i moved past it;
// none, i moved one byte on, when the bytes there are not a character's
// UTF-8 form: a continuation byte out of place, a sequence cut short, an
// overlong form (C0 AF for "/"), a surrogate (ED A0 80) or a value beyond
// U+10FFFF.
std::optional<char32_t> nextUtf8(std::string_view text, std::size_t& i);
// Whether the whole text is UTF-8; when it is not, at gives the offset of
// its first wrong byte.
bool isUtf8(std::string_view text, std::size_t* at = nullptr);

// The CP437 form of a UTF-8 text; none, with the reason in why, when the
// text is not UTF-8 or holds a character without a code page 437 form.
std::optional<std::string> toCp437(std::string_view utf8, std::string& why);

// A text as the tool shows it to a terminal: every control character (line
// ends and tabs included, DEL and the C1 controls U+0080 to U+009F too) and
// every byte that is not part of a UTF-8 character written as \x and two hex
// digits, one per byte ("\x1b" for the escape character), so that no text
// read from a file can drive the terminal. Other characters stay as they are.
std::string escapeControls(std::string_view text);

// Columns of a UTF-8 text in a terminal: its characters, not its bytes.
std::size_t displayWidth(std::string_view utf8);
// The text followed (padRight) or preceded (padLeft) by spaces up to width columns.
std::string padRight(std::string_view utf8, std::size_t width);
std::string padLeft(std::string_view utf8, std::size_t width);

// A count and its noun: French keeps the singular below two ("0 octet",
// "1 exercice", "2 exercices").
std::string plural(std::size_t n, std::string_view one, std::string_view many);

// A field of a CSV line with ";" between fields: quoted when it holds a
// ";", a quote or a line end, its quotes doubled. A text that starts with
// "=", "+", "-", "@", a tab or a carriage return, which a spreadsheet would
// take for a formula, gets an apostrophe in front ("'=1+1").
std::string csvField(std::string_view text);
// The byte-order mark that opens a CSV file, by which spreadsheets know it
// for UTF-8.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

}  // namespace exo::tool
