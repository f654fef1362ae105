// The words of a sentence as the text form of an exercise names them, read
// and written alike: a group or a word by the sentence's own words ("la
// poupée", "le chat [2]" for the second "le chat"), and a place as "au début",
// "à la fin", "à sa place" (where the group stands), "devant MOTS",
// "après MOTS" or "espace N" (the gap number).
//
// A sentence of n words has the gaps 0 (before the first word) to n (after
// the last); a group runs from the gap before its first word to the gap after
// its last. The programs put a gap at every space, so a sentence that the
// editor left with a space at its start has an empty first word, between
// gaps 0 and 1: the text form writes it "␣" ("␣ le chat dort", a group
// "␣ le chat"), a character that no sentence can hold.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fichiers/text/exercise_text.h"

namespace exo::tool {

using Words = std::vector<std::string_view>;

inline constexpr std::string_view kEmptyWord = "␣";

// The words of a CP437 sentence between its gaps: the pieces between its
// spaces, empty ones included (none for an empty sentence).
Words sentenceWords(std::string_view text);

inline int lastGap(const Words& words) { return static_cast<int>(words.size()); }
inline bool validGap(int gap, const Words& words) { return gap >= 0 && gap <= lastGap(words); }
inline bool groupInside(const Group& g, const Words& words) {
  return g.start >= 0 && g.start < g.end && g.end <= lastGap(words);
}

// `count` words from index `from`, joined by single spaces.
std::string joinWords(const Words& words, int from, int count);

// Start indices of every occurrence of the word sequence in the sentence's words.
std::vector<int> occurrences(const Words& words, const Words& seq);

// The words from index `from` in UTF-8 (an empty first word as "␣"), with
// " [k]" when they occur more than once.
std::string wordsRef(const Words& words, int from, int count);

// The gaps around a reference "mots [k]" ("␣ mots" from the sentence's
// empty first word) in the CP437 sentence; none, with
// the reason in why, when it is not there once (or not as its k-th), is
// empty (`what` names what is missing) or cannot be written in CP437.
std::optional<std::pair<int, int>> readWordsRef(std::string_view sentence, std::string_view refUtf8,
                                                std::string_view what, std::string& why);

// A place in words: "au début", "à la fin", "à sa place" (when ownPlace and
// the gap is the group's start), "devant" and the fewest following words (up
// to three) that occur once, or "espace N" for a gap that is not in the
// sentence.
std::string placeRef(const Words& words, int gap, int groupStart, bool ownPlace);

// A place written in words, in the CP437 sentence whose group starts at
// groupStart: its gap, kNoPlace for "aucune" (when allowEmpty), or
// kUnresolved, with the reason in why when there is one. "à sa place" is
// read only when ownPlace.
int readPlace(std::string_view sentence, std::string_view value, int groupStart, bool ownPlace, bool allowEmpty,
              std::string& why);

}  // namespace exo::tool
