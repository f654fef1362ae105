/*
 * Converts exercises between the teachers' UTF-8 text, the Exercise, Sentence and Group structures
 * in CP437, and the fixed-size records of the exercise file. parseText feeds a Parser line by
 * line, then its finish runs checkSentence on the result; decodeExercise reads records and applies
 * the same checks, so text and files obey one set of rules. encodeExercise checks nothing and
 * narrows values to bytes, so it needs an exercise for which no problem was reported. showExercise
 * writes the text form back, adding answers computed by the programs' own engines. Throughout,
 * positions are gap numbers between words, and problems are collected in a list instead of
 * stopping the work.
 */
#include "tools/lib/exercise_text.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "core/cp437.h"
#include "core/text.h"
#include "engines/objet/records.h"
#include "engines/objet/sentence.h"
#include "engines/phrase/move.h"
#include "engines/phrase/records.h"
#include "engines/pronom/records.h"
#include "engines/pronom/subject.h"
#include "engines/sujet/framing.h"
#include "engines/sujet/records.h"
#include "tools/lib/text_util.h"

namespace exo::tool {

namespace {

// Kept distinct from -1, which marks a part never given: closeGroup asks for a part that is -1,
// while a part that is -2 has already had its message.
constexpr int kUnresolved = -2;  // a part of the text source that could not be read (already reported)
// Both limits count CP437 bytes, one per letter. The messages spell the numbers out, so a change
// here needs a change there too.
constexpr int kMaxWordLength = 29;
constexpr int kMaxCorrectedWord = 17;

// programInfo indexes this table with the enum value, so the rows must stay in the order of
// ProgramKind. findProgram compares names from their fifth character on, so each name must begin
// with the four characters "exo-".
const ProgramInfo kPrograms[] = {
    {ProgramKind::Objet, "exo-objet", objet::kLayout, {"ZABCOB1.EXO", "ZABCOB2.EXO", "ZABCOB3.EXO", "ZABCOB4.EXO"}},
    {ProgramKind::Phrase, "exo-phrase", phrase::kLayout, {"ZABCOP1.EXO", "ZABCOP2.EXO", "ZABCOP3.EXO", "ZABCOP4.EXO"}},
    {ProgramKind::Pronom, "exo-pronom", pronom::kLayout, {"ZABPRO1.EXO", "ZABPRO2.EXO", "ZABPRO3.EXO", "ZABPRO4.EXO"}},
    {ProgramKind::Sujet, "exo-sujet", sujet::kLayout, {"ZABSUJ1.EXO", "ZABSUJ2.EXO", "ZABSUJ3.EXO", "ZABSUJ4.EXO"}},
};

// The pronouns by their position in the program's box (empty: no pronoun there).
constexpr std::string_view kDirectPronouns[9] = {"", "", "", "", "le", "la", "les", "l'", "en"};
// The index is the number stored in the answer key, so reordering would change the meaning of
// existing files. A number means nothing without the group's kind: "en" is 8 for a C.O.D. and 2
// for a C.O.I.
constexpr std::string_view kIndirectPronouns[13] = {"",       "lui",     "en",   "de lui", "d'elle",
                                                    "d'eux",  "d'elles", "leur", "y",      "à lui",
                                                    "à elle", "à eux",   "à elles"};
// These are plain lower-case ASCII, which lets the parser compare them directly with a normalised
// value; the two tables above have to be normalised first.
constexpr std::string_view kSubjectPronouns[9] = {"", "je", "tu", "il", "elle", "nous", "vous", "ils", "elles"};

// Used in messages only; the two programs with a subject group share the default.
std::string_view groupWord(ProgramKind kind) {
  switch (kind) {
    case ProgramKind::Objet: return "complément";
    case ProgramKind::Phrase: return "complément";
    default: return "sujet";
  }
}

std::string_view noGroupComment(ProgramKind kind) {
  switch (kind) {
    case ProgramKind::Objet: return "# aucun complément d'objet";
    case ProgramKind::Phrase: return "# aucun complément de phrase";
    default: return "# aucun sujet";
  }
}

std::string quoted(std::string_view utf8) { return "« " + std::string(utf8) + " »"; }
std::string quotedCp(std::string_view cp437) { return quoted(cp437ToUtf8(cp437)); }

// Gap i stands before word i, and the last gap follows the last word. "Paul mange une pomme" has 4
// words and gaps 0 to 4; the group "une pomme" runs from gap 2 to gap 4, so a group's end is
// exclusive when read as a word index.
int lastGap(const std::vector<std::string_view>& words) { return static_cast<int>(words.size()); }

// No bounds check: the caller must ensure that from + count does not pass the number of words.
std::string joinWords(const std::vector<std::string_view>& words, int from, int count) {
  std::string out;
  for (int i = from; i < from + count; ++i) {
    if (i > from) out += ' ';
    out += words[static_cast<std::size_t>(i)];
  }
  return out;
}

// Start indices of every occurrence of the word sequence in the sentence's words.
std::vector<int> occurrences(const std::vector<std::string_view>& words, const std::vector<std::string_view>& seq) {
  // The comparison is exact, so capitals and accents count. The search moves on by one word each
  // time, so overlapping matches are all found. An empty sequence matches nothing, where
  // std::equal would have accepted it at every position.
  std::vector<int> found;
  if (seq.empty()) return found;
  const int n = static_cast<int>(words.size()), m = static_cast<int>(seq.size());
  for (int i = 0; i + m <= n; ++i) {
    if (std::equal(seq.begin(), seq.end(), words.begin() + i)) found.push_back(i);
  }
  return found;
}

// The words from index `from`, with " [k]" when they occur more than once.
std::string wordsRef(const std::vector<std::string_view>& words, int from, int count) {
  // The [k] is the form that findRef reads back. In "le chat voit le chien", word 3 alone gives
  // "le [2]", since "le" is found at 0 and 3; words 3 and 4 give "le chien" with no number.
  const std::vector<std::string_view> seq(words.begin() + from, words.begin() + from + count);
  const std::vector<int> found = occurrences(words, seq);
  std::string out = cp437ToUtf8(joinWords(words, from, count));
  if (found.size() > 1) {
    const auto k = std::find(found.begin(), found.end(), from) - found.begin() + 1;
    out += " [" + std::to_string(k) + "]";
  }
  return out;
}

bool validGap(int gap, const std::vector<std::string_view>& words) { return gap >= 0 && gap <= lastGap(words); }

// A place in words: "au début", "à la fin", "à sa place", "devant" and the
// fewest following words (up to three) that occur once, or "espace N" for a
// gap that is not in the sentence.
std::string placeRef(const std::vector<std::string_view>& words, int gap, int groupStart, bool ownPlace) {
  // A damaged file can hold a gap outside the sentence. It is shown by number so that the words
  // are not indexed with it; Parser::place refuses that number if the text is read again.
  if (!validGap(gap, words)) return "espace " + std::to_string(gap);
  // Tested before the two ends, so a group that opens the sentence gives "à sa place" and not "au
  // début". Both are read back as the same gap.
  if (ownPlace && gap == groupStart) return "à sa place";
  if (gap == 0) return "au début";
  if (gap == lastGap(words)) return "à la fin";
  // The words left after the gap limit the length tried, so the slice below cannot run past the
  // end.
  const int left = lastGap(words) - gap;
  // In "le chat voit le chien", gap 3 fails with "le", found twice, and succeeds with "devant le
  // chien". In "le chat le chat", gap 2 finds no unique sequence and falls through to "devant le
  // [2]".
  for (int len = 1; len <= std::min(3, left); ++len) {
    const std::vector<std::string_view> seq(words.begin() + gap, words.begin() + gap + len);
    if (occurrences(words, seq).size() == 1) return "devant " + cp437ToUtf8(joinWords(words, gap, len));
  }
  return "devant " + wordsRef(words, gap, 1);
}

// A sentence as the pupil sees it on the screen.
std::string screenForm(std::string displayForm) {
  // Removes the space that displayFormOf puts in front; it must go before the capital is set, or
  // the capital would be applied to the space.
  if (!displayForm.empty() && displayForm.front() == ' ') displayForm.erase(0, 1);
  if (!displayForm.empty()) displayForm.front() = capital(displayForm.front());
  return displayForm;
}

// The engines work on this form, with a space before the first word and the full stop as a
// separate item. The stored text has neither, which is why checkText refuses outer spaces and full
// stops.
std::string displayFormOf(std::string_view text) { return " " + std::string(text) + " ."; }

// ----- Checks ---------------------------------------------------------------------

struct Reporter {
  // Held by reference: the list must outlive the reporter, and every message lands directly in the
  // caller's list.
  std::vector<Problem>& out;
  std::string where;
  void operator()(int line, std::string message) const {
    out.push_back(Problem{line, where.empty() ? std::move(message) : where + " : " + message});
  }
};

// The text must not be empty, because front and back are called below; checkSentence returns
// before this for an empty sentence.
void checkText(const std::string& text, int line, const Reporter& report) {
  if (text.size() > static_cast<std::size_t>(kMaxTextLength)) {
    report(line, "la phrase a " + std::to_string(text.size()) + " caractères ; une phrase en a au plus 120");
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Accented CP437 letters lie above 0x7F and would be negative in a signed char, so without the
    // cast they would pass for control characters.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20) {
      report(line, "la phrase contient un caractère de contrôle (code " + std::to_string(c) + ")");
      // Stops at the first such character, so a text full of them gives one message and not one
      // per character.
      return;
    }
    // 0xFF is the no-break space in CP437. It looks like a space on screen but would not separate
    // words.
    if (c == 0xFF) {
      report(line, "la phrase contient une espace insécable : les mots sont séparés par des espaces simples");
      return;
    }
  }
  if (text.front() == ' ' || text.back() == ' ') report(line, "la phrase commence ou finit par une espace");
  if (text.find("  ") != std::string::npos) report(line, "deux espaces de suite : les mots sont séparés par une espace");
  if (text.find('.') != std::string::npos) {
    report(line, "la phrase contient un point : le programme ajoute lui-même le point final, et on ne peut pas en taper");
  }
  if (text.find(" ,") != std::string::npos) report(line, "une espace avant une virgule : écrivez « mot, suivant »");
  // The bound leaves out the last character, so a comma that ends the sentence passes here.
  // "un,deux" is reported, once, even when several commas have the fault.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == ',' && text[i + 1] != ' ') {
      report(line, "une virgule doit être suivie d'une espace : écrivez « mot, suivant »");
      break;
    }
  }
  for (const std::string_view word : splitWords(text)) {
    if (word.size() > static_cast<std::size_t>(kMaxWordLength)) {
      report(line, "le mot " + quotedCp(word) + " a plus de 29 lettres : l'éditeur le couperait");
    }
  }
}

// Refuses an empty or reversed group, and the negative markers too. A group may cover the whole
// sentence, from 0 to the last gap. Code that slices the words by a group relies on this test.
bool groupInside(const Group& g, const std::vector<std::string_view>& words) {
  return g.start >= 0 && g.start < g.end && g.end <= lastGap(words);
}

// A gap of -1 or kUnresolved is passed over, as its message belongs to the parser. For a group
// from gap 2 to 4, exo-objet refuses only 3, while the two subject programs refuse 3 and 4; gap 2,
// the group's own start, is accepted by all three.
void checkPlace(int place, int line, const Group& g, const std::vector<std::string_view>& words, ProgramKind kind,
                const Reporter& report) {
  if (place == -1 || place == kUnresolved) return;
  if (!validGap(place, words)) {
    report(line, "la place (espace " + std::to_string(place) + ") n'est pas dans la phrase");
    return;
  }
  if (kind == ProgramKind::Objet) {
    if (place > g.start && place < g.end) {
      report(line, "le pronom ne peut pas être placé à l'intérieur du complément : le programme le mettrait à sa place");
    }
  } else if (place > g.start && place <= g.end) {
    report(line, std::string("cette place est dans le sujet ou juste après : le programme la compte comme ") +
                     "« à sa place » ; écrivez « place : à sa place »");
  }
}

void checkObjet(const Group& g, const std::vector<std::string_view>& words, const Reporter& report) {
  if (g.kind != 1 && g.kind != 2) {
    report(g.line, "nature inconnue (" + std::to_string(g.kind) + ") : C.O.D. ou C.O.I.");
  } else if (g.pronoun != -1 && g.pronoun != kUnresolved) {
    // These ranges are the non-empty entries of the two pronoun tables, and must follow them if a
    // pronoun is added. With an unknown kind the pronoun is not judged, since there is no table to
    // judge it by.
    const bool known = g.kind == 1 ? (g.pronoun >= 4 && g.pronoun <= 8) : (g.pronoun >= 1 && g.pronoun <= 12);
    if (!known) {
      report(g.pronounLine, std::string("pronom inconnu (") + std::to_string(g.pronoun) + ") pour un " +
                                (g.kind == 1 ? "C.O.D." : "C.O.I."));
    }
  }
  checkPlace(g.place, g.placeLine, g, words, ProgramKind::Objet, report);
  // Without a corrected word the correction gap means nothing. An unresolved gap has had its
  // message from the parser.
  if (g.correctedWord.empty() || g.correctionGap == kUnresolved) return;
  const int line = g.correctionLine;
  if (g.correctedWord.size() > static_cast<std::size_t>(kMaxCorrectedWord)) {
    report(line, "le mot corrigé " + quotedCp(g.correctedWord) + " a plus de 17 lettres");
  }
  // The cast keeps accented letters, which are above 0x7F, from being taken for spaces or control
  // characters.
  if (std::any_of(g.correctedWord.begin(), g.correctedWord.end(),
                  [](char c) { return static_cast<unsigned char>(c) <= ' '; })) {
    report(line, "le mot corrigé " + quotedCp(g.correctedWord) + " est un seul mot, sans espace");
  }
  // Here the gap names the word that follows it, so the last gap, valid as a place, is refused: no
  // word stands after it.
  if (g.correctionGap < 0 || g.correctionGap >= lastGap(words)) {
    report(line, "le mot à corriger n'est pas dans la phrase");
  } else if (g.correctionGap >= g.start && g.correctionGap < g.end) {
    report(line, "le mot à corriger est dans le complément, qui disparaît : le programme ne le corrigerait pas");
  }
}

// Groups read from a file have no moveLines, so the messages fall back on the group's own line
// whenever the list is too short.
void checkPhrase(const Group& g, const std::vector<std::string_view>& words, const Reporter& report) {
  if (g.moves.empty()) return;  // reported by the parser, or read from a file as at least one entry
  if (g.moves.size() > 4) report(g.moveLines.size() > 4 ? g.moveLines[4] : g.line, "au plus quatre places par complément");
  // Only the first entry counts as "no place at all"; "aucune" after a real place is accepted and
  // passed over in the loop below.
  if (g.moves.front() == kNoPlace) {
    report(g.moveLines.empty() ? g.line : g.moveLines.front(),
           "aucune place n'est enregistrée pour ce complément : un élève ne pourrait jamais le déplacer juste");
  }
  for (std::size_t j = 0; j < g.moves.size(); ++j) {
    const int place = g.moves[j];
    const int line = j < g.moveLines.size() ? g.moveLines[j] : g.line;
    if (place == kNoPlace || place == kUnresolved) continue;
    if (!validGap(place, words)) {
      // Both ends are included: for a complement from gap 2 to 4, the gaps 2, 3 and 4 all leave
      // the words in the same order, and only 0, 1 or a gap from 5 on is a real move.
      report(line, "la place (espace " + std::to_string(place) + ") n'est pas dans la phrase");
    } else if (place >= g.start && place <= g.end) {
      report(line, std::string("cette place laisse le complément où il est : le programme la refuse, ") +
                       "ce n'est pas un déplacement");
    }
  }
}

// Expects a group that has passed groupInside, since the place rules compare against its two gaps.
void checkGroup(const ProgramInfo& program, const Group& g, const std::vector<std::string_view>& words,
                const Reporter& report) {
  switch (program.kind) {
    case ProgramKind::Objet: checkObjet(g, words, report); break;
    case ProgramKind::Phrase: checkPhrase(g, words, report); break;
    case ProgramKind::Pronom:
      // 0 is refused because it is the empty entry of kSubjectPronouns; the numbers 1 to 8 run
      // from "je" to "elles".
      if (g.pronoun != -1 && g.pronoun != kUnresolved && (g.pronoun < 1 || g.pronoun > 8)) {
        report(g.pronounLine, "pronom inconnu (" + std::to_string(g.pronoun) + ") : je, tu, il, elle, nous, vous, ils ou elles");
      }
      checkPlace(g.place, g.placeLine, g, words, program.kind, report);
      break;
    case ProgramKind::Sujet:
      if (g.plural != -1 && g.plural != 0 && g.plural != 1) {
        report(g.pluralLine, "nombre inconnu (" + std::to_string(g.plural) + ") : singulier ou pluriel");
      }
      checkPlace(g.place, g.placeLine, g, words, program.kind, report);
      break;
  }
}

}  // namespace

// ----- Programs ---------------------------------------------------------------------

std::span<const ProgramInfo> allPrograms() { return kPrograms; }

// A plain array index with no range check, so kind must be one of the four enumerators.
const ProgramInfo& programInfo(ProgramKind kind) { return kPrograms[static_cast<int>(kind)]; }

// Accepts a name with or without "exo-" and in any ASCII case: "EXO-Objet" and "objet" find the
// same entry, and "sujet2" finds exo-sujet. The pointer leads into the static table, so it stays
// valid and must not be freed; null means that no program matches.
const ProgramInfo* findProgram(std::string_view name) {
  std::string n(name);
  for (char& c : n) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (n.starts_with("exo-")) n.erase(0, 4);
  if (n == "pronom2") n = "pronom";
  if (n == "sujet2") n = "sujet";
  for (const ProgramInfo& p : kPrograms) {
    if (p.name.substr(4) == n) return &p;
  }
  return nullptr;
}

// ----- Checks -----------------------------------------------------------------------

std::vector<Problem> checkSentence(const ProgramInfo& program, const Sentence& sentence, std::string_view where) {
  std::vector<Problem> problems;
  const Reporter report{problems, std::string(where)};
  // An unused sentence is normal and gives no problem, as long as no group hangs on it.
  if (sentence.text.empty()) {
    if (!sentence.groups.empty()) report(sentence.line, "une phrase vide n'a pas de groupe");
    return problems;
  }
  checkText(sentence.text, sentence.line, report);
  // Word and gap numbers depend on single spaces and clean separators, so the groups are not
  // judged against a faulty text: their messages would only mislead.
  if (!problems.empty()) return problems;
  const std::vector<std::string_view> words = splitWords(sentence.text);
  if (sentence.groups.size() > 2) report(sentence.groups[2].line, "une phrase a au plus deux groupes");
  for (std::size_t k = 0; k < sentence.groups.size(); ++k) {
    const Group& g = sentence.groups[k];
    if (g.start == kUnresolved) continue;
    // With no place name, as when called for a text source, messages carry no prefix because their
    // line number locates them. With "phrase 2" they begin "phrase 2, groupe 1 : ".
    const Reporter groupReport{problems, where.empty() ? std::string() : std::string(where) + ", groupe " + std::to_string(k + 1)};
    // The checks that follow assume gaps inside the sentence, hence the early exit for this group.
    if (!groupInside(g, words)) {
      groupReport(g.line, "le groupe (espaces " + std::to_string(g.start) + " à " + std::to_string(g.end) +
                              ") n'est pas dans la phrase");
      continue;
    }
    // Tested before the start-of-sentence rule, so a second group that repeats a first one at gap
    // 0 gets the message about the repetition and not both.
    if (k == 1 && g.start == sentence.groups[0].start && g.end == sentence.groups[0].end) {
      groupReport(g.line, "le même groupe est écrit deux fois : le programme ne reconnaîtrait que le second");
    }
    else if (k == 1 && g.start == 0) {
      groupReport(g.line, "le " + std::string(groupWord(program.kind)) + " qui commence la phrase doit être écrit en premier : " +
                              "le programme ne compte pas un second groupe qui commence la phrase");
    }
    checkGroup(program, g, words, groupReport);
  }
  return problems;
}

// ----- The text source --------------------------------------------------------------

namespace {

enum class Field { Sentence, Group, Pronoun, Place, Plural, Correction };

struct Keyword {
  Field field;
  // Unused by the other programs, where it stays 0.
  int kind = 0;  // exo-objet's group: 1 C.O.D., 2 C.O.I.
};

// The key must already be normalised, hence "cod" and "complement" without full stops or accents.
// The same word can mean different fields: "sujet" opens a group in two programs and is unknown in
// the others.
std::optional<Keyword> keywordOf(const ProgramInfo& program, const std::string& key) {
  if (key == "phrase") return Keyword{Field::Sentence};
  if (key == "place") return Keyword{Field::Place};
  switch (program.kind) {
    case ProgramKind::Objet:
      if (key == "cod") return Keyword{Field::Group, 1};
      if (key == "coi") return Keyword{Field::Group, 2};
      if (key == "pronom") return Keyword{Field::Pronoun};
      if (key == "correction") return Keyword{Field::Correction};
      break;
    case ProgramKind::Phrase:
      if (key == "complement" || key == "complement de phrase") return Keyword{Field::Group};
      break;
    case ProgramKind::Pronom:
      if (key == "sujet") return Keyword{Field::Group};
      if (key == "pronom") return Keyword{Field::Pronoun};
      break;
    case ProgramKind::Sujet:
      if (key == "sujet") return Keyword{Field::Group};
      if (key == "nombre") return Keyword{Field::Plural};
      break;
  }
  return std::nullopt;
}

// Shown in messages only; it has to be kept in step with keywordOf by hand.
std::string_view expectedKeywords(ProgramKind kind) {
  switch (kind) {
    case ProgramKind::Objet: return "phrase, C.O.D., C.O.I., pronom, place, correction";
    case ProgramKind::Phrase: return "phrase, complément, place";
    case ProgramKind::Pronom: return "phrase, sujet, pronom, place";
    case ProgramKind::Sujet: return "phrase, sujet, nombre, place";
  }
  return {};
}

// A state machine over the lines of one text. line must be called in order, and finish once at the
// end. The current exercise, sentence and group are the last ones stored in out_, found again
// through the counters below, and not kept as pointers that a growing vector would make invalid.
class Parser {
 public:
  Parser(const ProgramInfo& program, ParsedText& out) : program_(program), out_(out) {}

  void line(int n, std::string_view raw);
  // The last group has no following line to close it, so it is closed here, before the checks. The
  // checks add their problems after the parser's, and the sort brings them all back into line
  // order; being stable, it keeps the order of messages that share a line.
  void finish() {
    closeGroup();
    for (const Exercise& e : out_.exercises) {
      for (const Sentence& s : e.sentences) {
        for (Problem& p : checkSentence(program_, s)) out_.problems.push_back(std::move(p));
      }
    }
    std::stable_sort(out_.problems.begin(), out_.problems.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });
  }

 private:
  void problem(int n, std::string message) { out_.problems.push_back(Problem{n, std::move(message)}); }
  // Creates the first exercise on demand, so a text with a single exercise may begin with a
  // sentence and no "exercice" line.
  Exercise& exercise(int n) {
    if (out_.exercises.empty()) {
      out_.exercises.emplace_back();
      out_.exercises.back().line = n;
    }
    return out_.exercises.back();
  }
  Sentence* sentence() {
    // Null before the first sentence of an exercise, and again once a sentence too many has moved
    // the counter past kSentences.
    if (sentenceCount_ < 1 || sentenceCount_ > kSentences) return nullptr;
    return &out_.exercises.back().sentences[static_cast<std::size_t>(sentenceCount_ - 1)];
  }
  Group* group() {
    Sentence* s = sentence();
    // groupOpen_ is needed because the last group stays in the list after it is closed; without
    // the flag, a stray field could still change it.
    return s && groupOpen_ && !s->groups.empty() ? &s->groups.back() : nullptr;
  }
  std::optional<std::string> cp437(int n, std::string_view utf8);
  std::optional<std::pair<int, int>> findRef(int n, std::string_view refUtf8, std::string_view what);
  int place(int n, std::string_view value, bool allowEmpty);
  void startExercise(int n, int number);
  void startSentence(int n, std::string_view key, std::string_view value);
  void startGroup(int n, int kind, std::string_view value);
  void field(int n, Field f, std::string_view key, std::string_view value);
  void closeGroup();

  const ProgramInfo& program_;
  ParsedText& out_;
  // Tells an exercise opened by its own line from one created on demand by exercise().
  bool sawHeader_ = false;
  // Sentences begun in the current exercise; kSentences + 1 once one too many has been refused.
  int sentenceCount_ = 0;
  bool groupOpen_ = false;
  // Set while the lines belong to a refused group or sentence, so that one mistake does not bring
  // a message for each field under it.
  bool ignoreFields_ = false;
  bool unreadableSentence_ = false;  // its groups cannot be looked for
};

std::optional<std::string> Parser::cp437(int n, std::string_view utf8) {
  std::string why;
  auto text = toCp437(utf8, why);
  if (!text) problem(n, why);
  return text;
}

// The gaps around a reference "mots [k]" of the current sentence.
std::optional<std::pair<int, int>> Parser::findRef(int n, std::string_view refUtf8, std::string_view what) {
  // A current sentence is required: s is used without a test, and the callers make sure of it
  // first.
  const Sentence* s = sentence();
  std::string_view ref = trim(refUtf8);
  // 0 means that no number was written; a written one is at least 1.
  int wanted = 0;
  if (ref.ends_with(']')) {
    const std::size_t open = ref.rfind('[');
    if (open != std::string_view::npos) {
      const std::string_view digits = trim(ref.substr(open + 1, ref.size() - open - 2));
      int k = 0;
      // from_chars stops at the first character that is not a digit, so the end is compared as
      // well: "[2a]" is refused, and so are "[0]" and "[]". "le [2]" leaves the reference "le" and
      // wanted at 2.
      const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), k);
      if (ec != std::errc() || end != digits.data() + digits.size() || k < 1) {
        problem(n, "« [" + std::string(digits) + "] » : le numéro d'une occurrence est 1, 2, 3...");
        return std::nullopt;
      }
      wanted = k;
      ref = trim(ref.substr(0, open));
    }
  }
  if (ref.empty()) {
    problem(n, "il manque " + std::string(what));
    return std::nullopt;
  }
  const auto refCp = cp437(n, ref);
  if (!refCp) return std::nullopt;
  // These words are views into the sentence text, and seq holds views into refCp; both strings
  // must stay unchanged while they are in use.
  const std::vector<std::string_view> words = splitWords(s->text);
  const std::vector<std::string_view> seq = splitWords(*refCp);
  const std::vector<int> found = occurrences(words, seq);
  const std::string shown = quoted(ref);
  if (found.empty()) {
    std::string message = shown + " n'est pas dans la phrase " + quotedCp(s->text);
    // A second search in capitals tells a mere difference of case from words that are really
    // absent; it changes only the message, never the result.
    if (!occurrences(splitWords(upperCased(s->text)), splitWords(upperCased(*refCp))).empty()) {
      message += " (attention aux majuscules)";
    }
    problem(n, message);
    return std::nullopt;
  }
  // Several matches without a number are refused, as picking the first would quietly build a wrong
  // answer key.
  if (wanted == 0 && found.size() > 1) {
    problem(n, shown + " se trouve " + std::to_string(found.size()) + " fois dans la phrase : dites lequel, " +
                   "par exemple « " + std::string(ref) + " [2] » pour le deuxième");
    return std::nullopt;
  }
  if (wanted > static_cast<int>(found.size())) {
    problem(n, shown + " ne se trouve que " + std::to_string(found.size()) + " fois dans la phrase");
    return std::nullopt;
  }
  // Occurrences are numbered from 1 and the list from 0. "le chien" in "le chat voit le chien" is
  // found at word 3 and gives the gaps 3 and 5; "le [2]" gives 3 and 4.
  const int start = found[static_cast<std::size_t>(wanted == 0 ? 0 : wanted - 1)];
  return std::pair{start, start + static_cast<int>(seq.size())};
}

// A place written in words: the gap, kNoPlace for "aucune", kUnresolved when reported.
int Parser::place(int n, std::string_view value, bool allowEmpty) {
  // Called from field only, so a sentence and a group are sure to exist. The fixed phrases are
  // compared in normalised form, so accents and capitals do not matter for them.
  const std::string v = normalised(value);
  const Sentence* s = sentence();
  const int last = static_cast<int>(splitWords(s->text).size());
  if (v == "au debut" || v == "en tete") return 0;
  if (v == "a la fin") return last;
  // Left out for exo-phrase, where the complement's own place is not a move; there the words fall
  // through to the final message.
  if (v == "a sa place" && program_.kind != ProgramKind::Phrase) {
    const Group* g = group();
    return g->start >= 0 ? g->start : kUnresolved;
  }
  if (v == "aucune" && allowEmpty) return kNoPlace;
  // Split from the raw value, not the normalised one, because findRef needs the sentence's own
  // accents and capitals. With no space, the head is the whole value and the rest is empty.
  const std::size_t space = value.find(' ');
  const std::string head = normalised(value.substr(0, space));
  const std::string_view rest = space == std::string_view::npos ? std::string_view() : value.substr(space + 1);
  if (head == "devant" || head == "apres") {
    const auto ref = findRef(n, rest, "le mot qui suit « " + std::string(value.substr(0, space)) + " »");
    if (!ref) return kUnresolved;
    // In "le chat voit le chien", "devant voit" gives gap 2, before the word, and "après le chat"
    // gives gap 2 too, after the last word of the reference.
    return head == "devant" ? ref->first : ref->second;
  }
  if (head == "espace") {
    int gap = 0;
    const std::string_view digits = trim(rest);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), gap);
    if (ec == std::errc() && end == digits.data() + digits.size() && gap >= 0 && gap <= last) return gap;
    problem(n, quoted(value) + " : la phrase a les espaces 0 à " + std::to_string(last));
    return kUnresolved;
  }
  std::string forms = "« au début », « à la fin », « devant mot », « après mot »";
  if (program_.kind != ProgramKind::Phrase) forms += ", « à sa place »";
  if (allowEmpty) forms += ", « aucune »";
  problem(n, "place illisible " + quoted(value) + " : écrivez " + forms);
  return kUnresolved;
}

// Run before each new group, sentence or exercise, while sentence() still leads to the sentence
// that owns the group. The group is fetched before the flag is cleared, since group() returns null
// afterwards.
void Parser::closeGroup() {
  Group* g = group();
  groupOpen_ = false;
  ignoreFields_ = false;
  // A group that was not found has no gaps to take its name from, and its fields were skipped, so
  // nothing more is asked for.
  if (!g || g->start == kUnresolved) return;
  const std::string name = quotedCp(joinWords(splitWords(sentence()->text), g->start, g->end - g->start));
  // Reported on the group's line, as a missing field has no line of its own. Only parts never
  // given are asked for: an unreadable pronoun or place holds kUnresolved and stays quiet here.
  auto missing = [&](std::string_view field) { problem(g->line, "il manque « " + std::string(field) + " : ... » pour " + name); };
  switch (program_.kind) {
    case ProgramKind::Objet:
      if (g->pronoun == -1) missing("pronom");
      if (g->place == -1) missing("place");
      break;
    case ProgramKind::Phrase:
      if (g->moves.empty()) missing("place");
      break;
    case ProgramKind::Pronom:
      if (g->pronoun == -1) missing("pronom");
      if (g->place == -1) missing("place");
      break;
    case ProgramKind::Sujet:
      if (g->plural == -1) missing("nombre");
      if (g->place == -1) missing("place");
      break;
  }
}

void Parser::startExercise(int n, int number) {
  closeGroup();
  // Only an exercise created on demand can be present before the first header.
  if (!sawHeader_ && !out_.exercises.empty()) {
    problem(n, "des phrases sont écrites avant la première ligne « exercice »");
  }
  sawHeader_ = true;
  const int expected = static_cast<int>(out_.exercises.size()) + 1;
  // A wrong number is reported, but the exercise is still added, so the lines after it are read
  // and checked too.
  if (number != expected) problem(n, "« exercice " + std::to_string(number) + " » : exercice " + std::to_string(expected) + " attendu");
  out_.exercises.emplace_back();
  out_.exercises.back().line = n;
  // Also ends access to the previous exercise's sentence: until a "phrase" line comes, sentence()
  // returns null.
  sentenceCount_ = 0;
}

void Parser::startSentence(int n, std::string_view key, std::string_view value) {
  closeGroup();
  Exercise& e = exercise(n);
  if (sentenceCount_ == kSentences) {
    problem(n, "un exercice a quatre phrases au plus");
    sentenceCount_ = kSentences + 1;  // the lines that follow belong to no sentence
    // Set after closeGroup, which clears it, and set again for each further sentence line in the
    // same exercise.
    ignoreFields_ = true;
    return;
  }
  if (sentenceCount_ > kSentences) {
    ignoreFields_ = true;
    return;
  }
  // The key is known to start with "phrase"; what remains is the optional number, so "phrase 2"
  // leaves "2". It is compared as text with the next number, so "02" would be refused. A wrong
  // number does not stop the sentence from being read.
  const std::string_view number = trim(key.substr(std::string_view("phrase").size()));
  if (!number.empty() && number != std::to_string(sentenceCount_ + 1)) {
    problem(n, "« phrase " + std::string(number) + " » : phrase " + std::to_string(sentenceCount_ + 1) + " attendue");
  }
  Sentence& s = e.sentences[static_cast<std::size_t>(sentenceCount_++)];
  s.line = n;
  const auto text = cp437(n, value);
  // An unreadable sentence is left with an empty text. The flag sets it apart from one left empty
  // on purpose, so its groups are skipped without a second message.
  unreadableSentence_ = !text;
  if (text) s.text = *text;
}

void Parser::startGroup(int n, int kind, std::string_view value) {
  closeGroup();
  Sentence* s = sentence();
  // Set first and cleared only once the group is accepted, so each early return below leaves the
  // refused group's fields ignored.
  ignoreFields_ = true;
  if (sentenceCount_ > kSentences || unreadableSentence_) return;  // already reported
  if (!s) {
    problem(n, "un groupe s'écrit sous sa phrase : il manque une ligne « phrase : ... »");
    return;
  }
  if (s->text.empty()) {
    problem(n, "une phrase vide n'a pas de groupe");
    return;
  }
  if (s->groups.size() == 2) {
    problem(n, "une phrase a au plus deux groupes");
    return;
  }
  ignoreFields_ = false;
  // Added before its words are looked for: a group that is not found still takes one of the two
  // positions, and its unresolved gaps make the later steps pass over it.
  Group& g = s->groups.emplace_back();
  groupOpen_ = true;
  g.line = n;
  g.kind = kind;
  const auto ref = findRef(n, value, "les mots du groupe");
  if (ref) {
    g.start = ref->first;
    g.end = ref->second;
  } else {
    g.start = g.end = kUnresolved;
  }
}

void Parser::field(int n, Field f, std::string_view key, std::string_view value) {
  if (ignoreFields_) return;  // they belong to a group already refused
  Group* g = group();
  // A field directly under a sentence, or before any sentence, has no group to go to.
  if (!g) {
    problem(n, "« " + std::string(key) + " » s'écrit sous son groupe (" + std::string(expectedKeywords(program_.kind)) + ")");
    return;
  }
  if (g->start == kUnresolved) return;  // its group was not found: already reported
  // Returns its argument so that the test and the message fit in one condition; the first value
  // given is kept.
  auto twice = [&](bool given) {
    if (given) problem(n, "« " + std::string(key) + " » est déjà donné pour ce groupe");
    return given;
  };
  const std::string v = normalised(value);
  switch (f) {
    case Field::Pronoun: {
      if (twice(g->pronoun != -1)) return;
      g->pronounLine = n;
      // Marked before the search, so a failed search leaves a value that closeGroup does not take
      // for a missing field.
      g->pronoun = kUnresolved;
      if (program_.kind == ProgramKind::Objet) {
        const std::span<const std::string_view> names =
            g->kind == 1 ? std::span<const std::string_view>(kDirectPronouns) : std::span<const std::string_view>(kIndirectPronouns);
        for (std::size_t i = 0; i < names.size(); ++i) {
          // Both sides are normalised because the table has accents and apostrophes. The index
          // itself becomes the stored number: "leur" gives 7.
          if (!names[i].empty() && normalised(names[i]) == v) g->pronoun = static_cast<int>(i);
        }
        if (g->pronoun == kUnresolved) {
          problem(n, "pronom inconnu " + quoted(value) + (g->kind == 1 ? " pour un C.O.D. : le, la, les, l', en"
                                                                       : " pour un C.O.I. : lui, en, de lui, d'elle, d'eux, "
                                                                         "d'elles, leur, y, à lui, à elle, à eux, à elles"));
        }
      } else {
        for (int i = 1; i <= 8; ++i) {
          if (kSubjectPronouns[i] == v) g->pronoun = i;
        }
        if (g->pronoun == kUnresolved) {
          problem(n, "pronom inconnu " + quoted(value) + " : je, tu, il, elle, nous, vous, ils ou elles");
        }
      }
      return;
    }
    case Field::Place:
      if (program_.kind == ProgramKind::Phrase) {
        // A refused fifth place is not added, so moves and moveLines keep the same length and
        // never pass four here.
        if (g->moves.size() == 4) {
          problem(n, "au plus quatre places par complément");
          return;
        }
        // The order of the lines is kept, as encodeExercise writes the places in this order. An
        // unreadable place is added too, so the group does not look as if it had none.
        g->moves.push_back(place(n, value, true));
        g->moveLines.push_back(n);
        return;
      }
      if (twice(g->place != -1)) return;
      g->placeLine = n;
      g->place = place(n, value, false);
      return;
    case Field::Plural:
      if (twice(g->plural != -1)) return;
      g->pluralLine = n;
      if (v == "singulier") {
        g->plural = 0;
      } else if (v == "pluriel") {
        g->plural = 1;
      } else {
        g->plural = kUnresolved;
        problem(n, "nombre illisible " + quoted(value) + " : singulier ou pluriel");
      }
      return;
    case Field::Correction: {
      // The line number is the mark here, because it is set even when the correction turns out to
      // be unreadable; a second one is then still refused.
      if (twice(g->correctionLine != 0)) return;
      g->correctionLine = n;
      g->correctionGap = kUnresolved;
      std::string_view word, corrected;
      // The separators are tried in this order and the last occurrence of the first one present is
      // used. "donné devient donnée" gives the word "donné" and the corrected form "donnée".
      // Spaces around the separator are required.
      for (const std::string_view sep : {std::string_view(" devient "), std::string_view(" -> "), std::string_view(" → ")}) {
        const std::size_t at = value.rfind(sep);
        if (at != std::string_view::npos) {
          word = trim(value.substr(0, at));
          corrected = trim(value.substr(at + sep.size()));
          break;
        }
      }
      if (word.empty() || corrected.empty()) {
        problem(n, "correction illisible " + quoted(value) + " : écrivez « correction : donné devient donnée »");
        return;
      }
      // Both conversions run before either result is tested, so a faulty word and a faulty
      // correction are reported in one pass.
      const auto ref = findRef(n, word, "le mot à corriger");
      const auto correctedCp = cp437(n, corrected);
      if (!ref || !correctedCp) return;
      // The record has one gap and one word for the correction, so a reference to two words cannot
      // be stored.
      if (ref->second - ref->first != 1) {
        problem(n, "on corrige un seul mot : " + quoted(word));
        return;
      }
      g->correctionGap = ref->first;
      g->correctedWord = *correctedCp;
      return;
    }
    default: return;
  }
}

void Parser::line(int n, std::string_view raw) {
  const std::string_view t = trim(raw);
  if (t.empty() || t.front() == '#') return;
  // The first colon splits the line, so any later colon stays in the value. When there is none,
  // npos makes the key the whole line.
  const std::size_t colon = t.find(':');
  const std::string key = normalised(t.substr(0, colon));
  // Tried before the missing-colon test because "exercice 3" may be written without one; "exercice
  // 3 :" works as well. When what follows is not exactly a number, the line goes on to the
  // ordinary tests and is reported there.
  if (key.starts_with("exercice")) {
    const std::string_view rest = trim(t.substr(std::string_view("exercice").size()));
    const std::string_view digits = rest.ends_with(':') ? trim(rest.substr(0, rest.size() - 1)) : rest;
    int number = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (ec == std::errc() && end == digits.data() + digits.size()) {
      startExercise(n, number);
      return;
    }
  }
  if (colon == std::string_view::npos) {
    problem(n, "ligne illisible " + quoted(t) + " : une ligne s'écrit « mot-clé : valeur » (" +
                   std::string(expectedKeywords(program_.kind)) + ")");
    return;
  }
  const std::string_view rawKey = trim(t.substr(0, colon));
  const std::string_view value = trim(t.substr(colon + 1));
  // Accepts "phrase" and "phrase 2" but not "phrases", which falls through to the unknown keyword
  // message.
  if (key.starts_with("phrase") && (key.size() == 6 || key[6] == ' ')) {
    startSentence(n, key, value);
    return;
  }
  const auto keyword = keywordOf(program_, key);
  if (!keyword) {
    problem(n, "mot-clé inconnu " + quoted(rawKey) + " pour " + std::string(program_.name) + " (attendus : " +
                   std::string(expectedKeywords(program_.kind)) + ")");
    return;
  }
  if (keyword->field == Field::Group) {
    startGroup(n, keyword->kind, value);
  } else {
    field(n, keyword->field, rawKey, value);
  }
}

}  // namespace

// The problems are returned with whatever could be read, so the caller must look at them before it
// uses the exercises.
ParsedText parseText(const ProgramInfo& program, std::string_view utf8) {
  ParsedText out;
  Parser parser(program, out);
  if (utf8.starts_with("\xEF\xBB\xBF")) utf8.remove_prefix(3);  // the mark that some editors put first
  int n = 0;
  std::size_t from = 0;
  // The bound includes the size so that a last line without a newline is read. An empty text, or a
  // final newline, gives one empty line more, which the parser skips; from then passes the size
  // and the loop ends.
  while (from <= utf8.size()) {
    std::size_t to = utf8.find('\n', from);
    if (to == std::string_view::npos) to = utf8.size();
    std::string_view line = utf8.substr(from, to - from);
    // Lines ending in CR LF would otherwise keep the CR as part of their value.
    if (line.ends_with('\r')) line.remove_suffix(1);
    parser.line(++n, line);
    from = to + 1;
  }
  parser.finish();
  if (out.exercises.empty() && out.problems.empty()) out.problems.push_back(Problem{0, "le texte ne contient aucune phrase"});
  return out;
}

// ----- The exercise file ------------------------------------------------------------

std::vector<uint8_t> encodeExercise(const ProgramInfo& program, const Exercise& exercise) {
  // Records follow one another at multiples of this size, sentence s starting at s * size;
  // decodeExercise relies on the same layout.
  const int size = program.layout.recordSize;
  std::vector<uint8_t> bytes(static_cast<std::size_t>(program.exerciseSize()), 0);
  for (int s = 0; s < kSentences; ++s) {
    const Sentence& sentence = exercise.sentences[static_cast<std::size_t>(s)];
    uint8_t* record = bytes.data() + s * size;
    if (sentence.text.empty()) continue;  // a sentence never written: all zero, as in a new exercise
    setFieldText(record, kTextSize, sentence.text);
    // Done before the groups are written: a sentence with one group, or none, keeps the cleared
    // form in the keys it does not use, and that need not be all zero.
    program.layout.clearAnswerKey(record);
    for (std::size_t k = 0; k < sentence.groups.size() && k < 2; ++k) {
      const Group& g = sentence.groups[k];
      // Narrows without a check: -1 would become 255 and kUnresolved 254, both of them plausible
      // bytes in the file.
      const auto b = [](int v) { return static_cast<uint8_t>(v); };
      switch (program.kind) {
        case ProgramKind::Objet: {
          objet::AnswerKey& key = objet::record(record).answers[k];
          key.groupStart = b(g.start);
          key.groupEnd = b(g.end);
          key.pronounGap = b(g.place);
          key.complementKind = b(g.kind);
          key.pronounChoice = b(g.pronoun);
          // Without a correction, both of its fields stay as clearAnswerKey left them.
          if (!g.correctedWord.empty()) {
            key.correctionGap = b(g.correctionGap);
            setFieldText(key.correctedWord, sizeof key.correctedWord, g.correctedWord);
          }
          break;
        }
        case ProgramKind::Phrase: {
          phrase::AnswerKey& key = phrase::record(record).answers[k];
          key.groupStart = b(g.start);
          key.groupEnd = b(g.end);
          // A shorter list leaves the remaining places as cleared, and decodeKey drops the
          // trailing ones that are kNoPlace.
          for (std::size_t j = 0; j < g.moves.size() && j < 4; ++j) key.movePlaces[j] = b(g.moves[j]);
          break;
        }
        case ProgramKind::Pronom: {
          pronom::AnswerKey& key = pronom::record(record).answers[k];
          // Filled by position, so the order must match the structure. It differs between the
          // programs: here the pronoun comes before the place, while exo-sujet puts the place
          // before the number.
          key = pronom::AnswerKey{b(g.start), b(g.end), b(g.pronoun), b(g.place)};
          break;
        }
        case ProgramKind::Sujet: {
          sujet::AnswerKey& key = sujet::record(record).answers[k];
          key = sujet::AnswerKey{b(g.start), b(g.end), b(g.place), b(g.plural)};
          break;
        }
      }
    }
  }
  return bytes;
}

namespace {

// Copies the bytes as they are, with no judgement; the caller decides which keys count and has
// them checked. Line numbers are left at their defaults, since a file has none.
Group decodeKey(const ProgramInfo& program, const uint8_t* record, int k) {
  Group g;
  switch (program.kind) {
    case ProgramKind::Objet: {
      const objet::AnswerKey& key = objet::record(record).answers[k];
      g.start = key.groupStart;
      g.end = key.groupEnd;
      g.place = key.pronounGap;
      g.kind = key.complementKind;
      g.pronoun = key.pronounChoice;
      g.correctedWord = std::string(fieldText(key.correctedWord, sizeof key.correctedWord));
      // Read only with a corrected word, so a leftover byte does not look like a correction.
      if (!g.correctedWord.empty()) g.correctionGap = key.correctionGap;
      break;
    }
    case ProgramKind::Phrase: {
      const phrase::AnswerKey& key = phrase::record(record).answers[k];
      g.start = key.groupStart;
      g.end = key.groupEnd;
      // The trailing empty places are dropped but one entry is always kept: a place followed by
      // three empty ones gives a list of one, and four empty ones leave a single kNoPlace, which
      // checkPhrase reports.
      g.moves.assign(std::begin(key.movePlaces), std::end(key.movePlaces));
      while (g.moves.size() > 1 && g.moves.back() == kNoPlace) g.moves.pop_back();
      break;
    }
    case ProgramKind::Pronom: {
      const pronom::AnswerKey& key = pronom::record(record).answers[k];
      g.start = key.groupStart;
      g.end = key.groupEnd;
      g.pronoun = key.pronounChoice;
      g.place = key.pronounGap;
      break;
    }
    case ProgramKind::Sujet: {
      const sujet::AnswerKey& key = sujet::record(record).answers[k];
      g.start = key.groupStart;
      g.end = key.groupEnd;
      g.place = key.framingGap;
      g.plural = key.subjectPlural;
      break;
    }
  }
  return g;
}

}  // namespace

// bytes must hold kSentences full records, as the size is not tested here. Problems are added to
// those already in the list, and the exercise is returned even when there are some, so that a
// damaged file can still be shown.
Exercise decodeExercise(const ProgramInfo& program, std::span<const uint8_t> bytes, std::vector<Problem>& problems) {
  Exercise exercise;
  for (int s = 0; s < kSentences; ++s) {
    const uint8_t* record = bytes.data() + s * program.layout.recordSize;
    Sentence& sentence = exercise.sentences[static_cast<std::size_t>(s)];
    const std::string where = "phrase " + std::to_string(s + 1);
    sentence.text = std::string(fieldText(record, kTextSize));
    // The first key counts when its groupEnd is not 0; the second when its
    // groupStart is not 0. A key whose two gaps are 0 holds nothing.
    const Group first = decodeKey(program, record, 0);
    const Group second = decodeKey(program, record, 1);
    const bool hasFirst = first.start != 0 || first.end != 0;
    // A second key that starts at 0 but has an end is kept on purpose: checkSentence then reports
    // that the program does not count it.
    const bool hasSecond = second.start != 0 || second.end != 0;
    if (hasFirst) sentence.groups.push_back(first);
    if (hasSecond) {
      // The orphan second key is left out of the sentence; adding it would make it look like a
      // valid first group.
      if (!hasFirst) {
        problems.push_back(Problem{0, where + " : la première clé est vide et la seconde ne l'est pas : le programme ne " +
                                          "compte alors aucun groupe (enregistrez la phrase à nouveau)"});
      } else {
        sentence.groups.push_back(second);
      }
    }
    // The groups are dropped because their gaps refer to words that do not exist; the sentence
    // then counts as empty.
    if (sentence.text.empty() && !sentence.groups.empty()) {
      problems.push_back(Problem{0, where + " : la phrase est vide mais sa clé ne l'est pas"});
      sentence.groups.clear();
      continue;
    }
    for (Problem& p : checkSentence(program, sentence, where)) problems.push_back(std::move(p));
  }
  return exercise;
}

// ----- Previews ---------------------------------------------------------------------

std::vector<std::string> answerPreviews(const ProgramInfo& program, const Sentence& sentence, const Group& g) {
  // Meant for a sentence and group that passed the checks: the gaps are cast to bytes and the
  // values go to the engines as they are.
  const std::string t = displayFormOf(sentence.text);
  const Selection group{static_cast<uint8_t>(g.start), static_cast<uint8_t>(g.end)};
  std::vector<std::string> out;
  switch (program.kind) {
    case ProgramKind::Objet: {
      std::optional<Correction> correction;
      // An empty optional tells the engine that there is no word to correct.
      if (!g.correctedWord.empty()) correction = Correction{g.correctionGap, g.correctedWord};
      out.push_back(pronominalise(t, group, g.kind, g.pronoun, g.place, correction));
      break;
    }
    case ProgramKind::Phrase: {
      const std::string complement = groupText(t, findGaps(t), group);
      for (const int p : g.moves) {
        // Gives one answer for each recorded place, in order, so the result may have several
        // entries here and has exactly one for the other programs.
        if (p != kNoPlace) out.push_back(phrase::moveComplement(t, complement, group, p));
      }
      break;
    }
    case ProgramKind::Pronom: out.push_back(pronom::pronominaliseSubject(t, group, g.pronoun, g.place)); break;
    case ProgramKind::Sujet:
      out.push_back(sujet::frameSubject(t, groupText(t, findGaps(t), group), group, g.place, g.plural != 0));
      break;
  }
  // The engines' results still have the outer space and small first letter of the display form.
  for (std::string& s : out) s = screenForm(std::move(s));
  return out;
}

// ----- The text form ----------------------------------------------------------------

std::string showExercise(const ProgramInfo& program, const Exercise& exercise, int number, std::string_view fileName) {
  // The result can be read again by parseText when the exercise has no problem; remarks go on
  // lines starting with "#", which the parser skips.
  std::string out = "exercice " + std::to_string(number) + "\n";
  if (!fileName.empty()) out += "# " + std::string(fileName) + " (" + std::string(program.name) + ")\n";
  for (int s = 0; s < kSentences; ++s) {
    const Sentence& sentence = exercise.sentences[static_cast<std::size_t>(s)];
    // Written for empty sentences too, so the numbers stay in sequence and each sentence returns
    // to its own record.
    out += "\nphrase " + std::to_string(s + 1) + " :";
    if (sentence.text.empty()) {
      out += "\n  # phrase vide\n";
      continue;
    }
    out += " " + cp437ToUtf8(sentence.text) + "\n";
    const std::vector<std::string_view> words = splitWords(sentence.text);
    // Previews are held back for the whole sentence if anything in it is wrong, because the
    // engines would be given values outside their rules.
    const bool checked = checkSentence(program, sentence).empty();
    if (sentence.groups.empty()) out += "  " + std::string(noGroupComment(program.kind)) + "\n";
    for (const Group& g : sentence.groups) {
      // Tested again because the loop runs even for a faulty sentence, and the slices below need a
      // group inside it.
      if (!groupInside(g, words)) {
        out += "  # groupe illisible : espaces " + std::to_string(g.start) + " à " + std::to_string(g.end) + "\n";
        continue;
      }
      const std::string groupRef = wordsRef(words, g.start, g.end - g.start);
      // exo-phrase does not accept "à sa place", so its places are always named by position or by
      // words.
      const bool ownPlace = program.kind != ProgramKind::Phrase;
      switch (program.kind) {
        case ProgramKind::Objet: {
          out += g.kind == 1 ? "  C.O.D. : " : g.kind == 2 ? "  C.O.I. : " : "  C.O.? : ";
          out += groupRef + "\n";
          const std::span<const std::string_view> names =
              g.kind == 1 ? std::span<const std::string_view>(kDirectPronouns) : std::span<const std::string_view>(kIndirectPronouns);
          // A number from a file may be out of range or fall on an empty entry; both are shown as
          // unknown with their value. An unknown kind uses the C.O.I. table.
          const bool known = g.pronoun >= 0 && g.pronoun < static_cast<int>(names.size()) && !names[static_cast<std::size_t>(g.pronoun)].empty();
          out += "    pronom : " + (known ? std::string(names[static_cast<std::size_t>(g.pronoun)]) : "(inconnu : " + std::to_string(g.pronoun) + ")") + "\n";
          out += "    place : " + placeRef(words, g.place, g.start, ownPlace) + "\n";
          if (!g.correctedWord.empty()) {
            // The gap names a word here, so the last gap is shown as a number: wordsRef would read
            // past the end.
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
            // "aucune" is written out for an empty place between or instead of real ones, so a
            // re-read keeps the others at their positions.
            out += "    place : " + (p == kNoPlace ? std::string("aucune") : placeRef(words, p, g.start, false)) + "\n";
          }
          break;
        case ProgramKind::Pronom:
          out += "  sujet : " + groupRef + "\n";
          out += "    pronom : " + (g.pronoun >= 1 && g.pronoun <= 8 ? std::string(kSubjectPronouns[g.pronoun])
                                                                  : "(inconnu : " + std::to_string(g.pronoun) + ")") + "\n";
          out += "    place : " + placeRef(words, g.place, g.start, ownPlace) + "\n";
          break;
        case ProgramKind::Sujet:
          out += "  sujet : " + groupRef + "\n";
          out += "    nombre : " + (g.plural == 0 ? std::string("singulier") : g.plural == 1 ? std::string("pluriel")
                                                                                        : "(inconnu : " + std::to_string(g.plural) + ")") + "\n";
          out += "    place : " + placeRef(words, g.place, g.start, ownPlace) + "\n";
          break;
      }
      if (checked) {
        // A complement with several places gets one such line for each, after all its fields.
        for (const std::string& preview : answerPreviews(program, sentence, g)) out += "    # → " + cp437ToUtf8(preview) + "\n";
      }
    }
  }
  return out;
}

}  // namespace exo::tool
