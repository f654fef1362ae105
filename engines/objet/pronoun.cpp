/*
 * Rebuilds a sentence with its object complement replaced by a pronoun. The record supplies an
 * optional word correction, and kind and choice select a fixed pronoun text. The correction comes
 * first, while its gap number still refers to the sentence as given; only then is the group cut
 * out and the pronoun joined in.
 */
#include "engines/objet/pronoun.h"

#include "core/cp437.h"
#include "core/data.h"
#include "engines/common/sentence.h"
#include "engines/objet/records.h"

namespace exo::objet {

namespace {

// The first three positions of the C.O.D. box are not pronouns, so choice 4 reads index 0 and
// choice 7 reads index 3, "l' ".
constexpr std::string_view kDirectPronouns[] = {"le ", "la ", "les ", "l' ", "en "};  // choices 4 to 8
constexpr std::string_view kIndirectPronouns[] = {
    "lui "_cp,  "en "_cp,    "de lui "_cp, "d'elle "_cp, "d'eux "_cp, "d'elles "_cp,
    "leur "_cp, "y "_cp,     "à  lui "_cp, "à elle "_cp, "à eux "_cp, "à elles "_cp,
};  // choices 1 to 12

}  // namespace

std::string_view pronounText(int kind, int pronounChoice) {
  if (kind == 1 && pronounChoice >= 4 && pronounChoice <= 8) return kDirectPronouns[pronounChoice - 4];
  if (kind == 2 && pronounChoice >= 1 && pronounChoice <= 12) return kIndirectPronouns[pronounChoice - 1];
  return {};
}

std::optional<Correction> correctionOf(const uint8_t* objetRecord, int c) {
  if (c != 1 && c != 2) return std::nullopt;
  const AnswerKey& key = record(objetRecord).answers[c - 1];
  return Correction{key.correctionGap, fieldText(key.correctedWord, sizeof key.correctedWord)};
}

std::string pronominalise(std::string_view t, Selection group, int kind, int pronounChoice, int p,
                          std::optional<Correction> correction) {
  const common::GapTable gaps = common::findGaps(t);
  std::string corrected(t);
  common::GapTable correctedGaps = gaps;
  // The last gap has no word after it to replace, and a word inside the group is about to
  // disappear.
  if (correction && !correction->word.empty() && correction->gap >= 0 && correction->gap < gaps.gapCount - 1 &&
      (correction->gap < group.start || correction->gap >= group.end)) {
    corrected = common::replaceWord(t, gaps, correction->gap, correction->word);
    // The new word may differ in length, so places found in the old text could split the corrected
    // one in the wrong spot.
    correctedGaps = common::findGaps(corrected);
  }
  common::SplitSentence split = common::splitAroundGap(corrected, correctedGaps, group, p);
  split.before += pronounText(kind, pronounChoice);
  split.before += split.after;
  return std::move(split.before);
}

}  // namespace exo::objet
