// Writing the text form of an exercise, and the sentences that each program
// builds from a recorded answer (shown in it as remarks).
#include "fichiers/text/exercise_text.h"

#include <optional>

#include "core/cp437.h"
#include "core/text.h"
#include "engines/common/sentence.h"
#include "engines/objet/pronoun.h"
#include "engines/phrase/move.h"
#include "engines/pronom/subject.h"
#include "engines/sujet/framing.h"
#include "fichiers/text/places.h"
#include "fichiers/text/pronoun_names.h"
#include "fichiers/text/text_util.h"

namespace exo::tool {

namespace {

// Written in place of the groups when a sentence has none; the default serves both Pronom and
// Sujet.
std::string_view noGroupComment(ProgramKind kind) {
  switch (kind) {
    case ProgramKind::Objet: return "# aucun complément d'objet";
    case ProgramKind::Phrase: return "# aucun complément de phrase";
    default: return "# aucun sujet";
  }
}

// A sentence as the pupil sees it on the screen.
std::string screenForm(std::string displayForm) {
  // Takes off one leading space, such as the one displayFormOf adds, before the capital is made;
  // otherwise capital would be given the space instead of the first letter. An empty string passes
  // both tests unchanged.
  if (!displayForm.empty() && displayForm.front() == ' ') displayForm.erase(0, 1);
  if (!displayForm.empty()) displayForm.front() = capital(displayForm.front());
  return displayForm;
}

// Built by appending: g++ 12 at -O3 takes `" " + std::string(...)` for an
// overlapping copy (-Wrestrict).
std::string displayFormOf(std::string_view text) {
  // For example "il dort" becomes " il dort .", the form that the engine calls below receive.
  std::string form = " ";
  form.append(text).append(" .");
  return form;
}

}  // namespace

// ----- Previews ---------------------------------------------------------------------

std::vector<std::string> answerPreviews(const ProgramInfo& program, const Sentence& sentence, const Group& g) {
  // Builds the sentences by running the engine of the program's kind on the recorded answer.
  // Objet, Pronom and Sujet give one sentence; Phrase gives one per usable move, so possibly none.
  // The results stay in CP437, and showExercise converts them.
  const std::string t = displayFormOf(sentence.text);
  // Both ends are narrowed to uint8_t and so must lie between 0 and 255. showExercise tests the
  // group with groupInside before it comes here.
  const Selection group{static_cast<uint8_t>(g.start), static_cast<uint8_t>(g.end)};
  std::vector<std::string> out;
  switch (program.kind) {
    case ProgramKind::Objet: {
      std::optional<objet::Correction> correction;
      // An empty correctedWord means that no word changes, and correction then stays without a
      // value.
      if (!g.correctedWord.empty()) correction = objet::Correction{g.correctionGap, g.correctedWord};
      out.push_back(objet::pronominalise(t, group, g.kind, g.pronoun, g.place, correction));
      break;
    }
    case ProgramKind::Phrase: {
      const std::string complement = common::groupText(t, common::findGaps(t), group);
      for (const int p : g.moves) {
        // kNoPlace marks a move without a place and gives no sentence, so the previews can be
        // fewer than the moves.
        if (p != kNoPlace) out.push_back(phrase::moveComplement(t, complement, group, p));
      }
      break;
    }
    case ProgramKind::Pronom: out.push_back(pronom::pronominaliseSubject(t, group, g.pronoun, g.place)); break;
    case ProgramKind::Sujet:
      out.push_back(
          sujet::frameSubject(t, common::groupText(t, common::findGaps(t), group), group, g.place, g.plural != 0));
      break;
  }
  for (std::string& s : out) s = screenForm(std::move(s));
  return out;
}

// ----- The text form ----------------------------------------------------------------

std::string showExercise(const ProgramInfo& program, const Exercise& exercise, int number, std::string_view fileName) {
  // Builds the whole text in UTF-8, converting the CP437 parts on the way. What is information for
  // the reader, such as the file name, an unreadable group or a preview, goes on lines that start
  // with "#".
  std::string out = "exercice " + std::to_string(number) + "\n";
  if (!fileName.empty()) out += "# " + std::string(fileName) + " (" + std::string(program.name) + ")\n";
  for (int s = 0; s < kSentences; ++s) {
    const Sentence& sentence = exercise.sentences[static_cast<std::size_t>(s)];
    out += "\nphrase " + std::to_string(s + 1) + " :";
    // An empty sentence still gets its numbered heading, so the sentences after it keep their
    // numbers.
    if (sentence.text.empty()) {
      out += "\n  # phrase vide\n";
      continue;
    }
    const bool leadingSpace = sentence.text.front() == ' ';
    // A leading space would be lost to the eye after the colon, so kEmptyWord is written before it
    // and the remark below explains the sign.
    out.append(" ").append(leadingSpace ? std::string(kEmptyWord) : std::string()).append(cp437ToUtf8(sentence.text));
    out.append("\n");
    if (leadingSpace) out += "  # ␣ : un mot vide, devant l'espace qui commence la phrase\n";
    const std::vector<std::string_view> words = sentenceWords(sentence.text);
    // Decided once for the whole sentence: if checkSentence reports anything, none of its groups
    // gets a preview, though their answers are still written out.
    const bool checked = checkSentence(program, sentence).empty();
    if (sentence.groups.empty()) out += "  " + std::string(noGroupComment(program.kind)) + "\n";
    for (const Group& g : sentence.groups) {
      // Must come before wordsRef, which turns the group's limits into words. A group that does
      // not fit is shown by its raw numbers and skipped, and the next one is still written.
      if (!groupInside(g, words)) {
        out += "  # groupe illisible : espaces " + std::to_string(g.start) + " à " + std::to_string(g.end) + "\n";
        continue;
      }
      // The second number is a count of words: start 1 and end 3 give two words.
      const std::string groupRef = wordsRef(words, g.start, g.end - g.start);
      const bool ownPlace = program.kind != ProgramKind::Phrase;
      switch (program.kind) {
        case ProgramKind::Objet: {
          out += g.kind == 1 ? "  C.O.D. : " : g.kind == 2 ? "  C.O.I. : " : "  C.O.? : ";
          out += groupRef + "\n";
          const std::span<const std::string_view> names =
              g.kind == 1 ? std::span<const std::string_view>(kDirectPronouns) : std::span<const std::string_view>(kIndirectPronouns);
          // The range is tested before the table is read, and an empty name in the table counts as
          // unknown too. An unknown pronoun is shown by its number, so a wrong value stays visible
          // in the text.
          const bool known = g.pronoun >= 0 && g.pronoun < static_cast<int>(names.size()) && !names[static_cast<std::size_t>(g.pronoun)].empty();
          out += "    pronom : " + (known ? std::string(names[static_cast<std::size_t>(g.pronoun)]) : "(inconnu : " + std::to_string(g.pronoun) + ")") + "\n";
          out += "    place : " + placeRef(words, g.place, g.start, ownPlace) + "\n";
          if (!g.correctedWord.empty()) {
            // A correction names a single word, so its gap must be below lastGap; outside that
            // range the raw number is written instead.
            const std::string word = g.correctionGap >= 0 && g.correctionGap < lastGap(words)
                                         ? wordsRef(words, g.correctionGap, 1)
                                         : "espace " + std::to_string(g.correctionGap);
            out += "    correction : " + word + " devient " + cp437ToUtf8(g.correctedWord) + "\n";
          }
          break;
        }
        case ProgramKind::Phrase:
          out += "  complément : " + groupRef + "\n";
          for (const int p : g.moves) {
            // Unlike in the previews, a move without a place is written here, as "aucune", so the
            // text has one line per recorded move.
            out += "    place : " + (p == kNoPlace ? std::string("aucune") : placeRef(words, p, g.start, false)) + "\n";
          }
          break;
        case ProgramKind::Pronom:
          out += "  sujet : " + groupRef + "\n";
          // Only 1 to 8 are used as an index into kSubjectPronouns; 0 is reported as unknown.
          out += "    pronom : " + (g.pronoun >= 1 && g.pronoun <= 8 ? std::string(kSubjectPronouns[g.pronoun])
                                                                  : "(inconnu : " + std::to_string(g.pronoun) + ")") + "\n";
          out += "    place : " + placeRef(words, g.place, g.start, ownPlace) + "\n";
          break;
        case ProgramKind::Sujet:
          out += "  sujet : " + groupRef + "\n";
          // Only 0 and 1 have a name here, whereas answerPreviews takes any value but 0 as plural.
          out += "    nombre : " + (g.plural == 0 ? std::string("singulier") : g.plural == 1 ? std::string("pluriel")
                                                                                        : "(inconnu : " + std::to_string(g.plural) + ")") + "\n";
          out += "    place : " + placeRef(words, g.place, g.start, ownPlace) + "\n";
          break;
      }
      if (checked) {
        // The previews come last, under the answer they are built from; a Phrase group can add
        // several lines.
        for (const std::string& preview : answerPreviews(program, sentence, g)) out += "    # → " + cp437ToUtf8(preview) + "\n";
      }
    }
  }
  return out;
}

}  // namespace exo::tool
