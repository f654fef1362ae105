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

// The CP437 form of a UTF-8 text; none, with the reason in why, when the
// text is not UTF-8 or holds a character without a code page 437 form.
std::optional<std::string> toCp437(std::string_view utf8, std::string& why);

}  // namespace exo::tool
