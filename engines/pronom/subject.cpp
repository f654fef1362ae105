/*
 * Replaces the subject group by a pronoun: the sentence is split at the chosen gap with the group
 * taken out, and the pronoun's text joins the two parts.
 */
#include "engines/pronom/subject.h"

#include "engines/common/sentence.h"

namespace exo::pronom {

namespace {
// The trailing space separates the pronoun from the word after it.
constexpr std::string_view kPronounTexts[kPronouns] = {"je ", "tu ", "il ", "elle ", "nous ", "vous ", "ils ", "elles "};
}  // namespace

std::string_view subjectPronounText(int pronounChoice) {
  if (pronounChoice < 1 || pronounChoice > kPronouns) return {};
  return kPronounTexts[pronounChoice - 1];
}

// With a group from 2 to 4, gaps 3 and 4 become 2; 2 and 5 stay.
int pronounPlace(Selection group, int p) { return group.start < p && p <= group.end ? group.start : p; }

std::string pronominaliseSubject(std::string_view t, Selection group, int pronounChoice, int p) {
  common::SplitSentence split = common::splitAroundGap(t, common::findGaps(t), group, p);
  split.before += subjectPronounText(pronounChoice);
  split.before += split.after;
  return std::move(split.before);
}

}  // namespace exo::pronom
