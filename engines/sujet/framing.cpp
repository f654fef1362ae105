/*
 * Builds the framed sentence: the text is split at the gap without its subject group, then joined
 * again around the subject, which a few pronouns change for their stressed form.
 */
#include "engines/sujet/framing.h"

#include "engines/common/sentence.h"

namespace exo::sujet {

namespace {

struct Replacement {
  std::string_view pronoun, stressed;
};
// Elle, nous, vous and elles are absent because their stressed form is the same.
constexpr Replacement kStressedPronouns[] = {{"je", "moi"}, {"tu", "toi"}, {"il", "lui"}, {"ils", "eux"}};

}  // namespace

std::string_view subjectWord(std::string_view subject) {
  for (const Replacement& r : kStressedPronouns) {
    // The whole group must match, so "il" becomes "lui" but "Il" stays.
    if (subject == r.pronoun) return r.stressed;
  }
  return subject;
}

std::string frameSubject(std::string_view t, std::string_view subject, Selection group, int p, bool plural) {
  common::SplitSentence split = common::splitAroundGap(t, common::findGaps(t), group, p);
  split.before += plural ? "ce sont " : "c'est ";
  split.before += subjectWord(subject);
  split.before += " qui ";
  split.before += split.after;
  return std::move(split.before);
}

}  // namespace exo::sujet
