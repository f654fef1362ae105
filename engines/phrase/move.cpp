/*
 * Moves or removes a sentence complement by cutting its group out and joining the parts around the
 * chosen gap. The complement's words come separately from the group, and passing them empty is
 * what deletes it. Commas are adjusted only when there are words to insert.
 */
#include "engines/phrase/move.h"

#include "engines/common/sentence.h"

namespace exo::phrase {

namespace {

bool endsWith(std::string_view text, char c) { return !text.empty() && text.back() == c; }

// B's final space becomes a comma and a space.
void commaAtEnd(std::string& before) {
  if (endsWith(before, ' ')) before.pop_back();
  // Without a final space the comma is simply added, so the text ends in ", " either way.
  before += ", ";
}

}  // namespace

std::string moveComplement(std::string_view t, std::string_view complement, Selection group, int p) {
  const common::GapTable gaps = common::findGaps(t);
  if (!gaps.has(p)) return std::string(t);
  common::SplitSentence split = common::splitAroundGap(t, gaps, group, p);
  std::string& before = split.before;
  const std::string& after = split.after;
  std::string moved(complement);
  if (!moved.empty()) {
    const bool ownComma = endsWith(moved, ',');
    if (p == 0) {
      moved += ownComma ? " " : ", ";
    } else if (!after.empty() && after.front() == '.') {
      commaAtEnd(before);
      if (ownComma) {
        moved.back() = ' ';
      } else {
        moved += ' ';
      }
    } else {
      // The size test keeps the index from wrapping below zero on a very short text. With "Le chat
      // " before the gap, the result is "Le chat, sous la table, lape son lait."; a comma already
      // there is not doubled.
      const bool commaBefore = before.size() >= 2 && before[before.size() - 2] == ',';
      if (!commaBefore) commaAtEnd(before);
      moved += ownComma ? " " : ", ";
    }
  }
  return before + moved + after;
}

}  // namespace exo::phrase
