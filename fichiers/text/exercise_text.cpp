// The four programs as the tool knows them, and the rules that a sentence
// and its groups keep, whether read from a text or from a file.
#include "fichiers/text/exercise_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/teacher.h"
#include "engines/objet/records.h"
#include "engines/phrase/records.h"
#include "engines/pronom/records.h"
#include "engines/sujet/records.h"
#include "fichiers/text/places.h"
#include "fichiers/text/text_util.h"

namespace exo::tool {

namespace {

constexpr std::size_t kMaxWordLength = 29;  // as the exercise editor cuts them
constexpr int kMaxCorrectedWord = 17;

const ProgramInfo kPrograms[] = {
    {ProgramKind::Objet, "exo-objet", objet::kLayout, objet::kDefaultExerciseNames, false},
    {ProgramKind::Phrase, "exo-phrase", phrase::kLayout, phrase::kDefaultExerciseNames, false},
    {ProgramKind::Pronom, "exo-pronom", pronom::kLayout, pronom::kDefaultExerciseNames, false},
    {ProgramKind::Sujet, "exo-sujet", sujet::kLayout, sujet::kDefaultExerciseNames, true},
};

std::string_view groupWord(ProgramKind kind) {
  switch (kind) {
    case ProgramKind::Objet: return "complément";
    case ProgramKind::Phrase: return "complément";
    default: return "sujet";
  }
}

struct Reporter {
  std::vector<Problem>& out;
  std::string where;
  void operator()(int line, std::string message) const {
    out.push_back(Problem{line, where.empty() ? std::move(message) : where + " : " + message});
  }
};

// Whether the exercise editor can leave a sentence as it is, and why not.
// The editor cuts words at 29 characters and singles the spaces, keeping
// one at the start; then, but in exo-sujet, it moves each space that stands
// before a comma behind the commas that follow it, up to the next space
// ("mot ,suivant" becomes "mot, suivant", "mot , , b" becomes "mot, , b").
// So a word of the text may end with commas that were typed after a space,
// alone or at the start of the next word. The typed sentence is rebuilt
// with such commas given back, and the editor's own clean-up of it must
// give the text, from at most 120 characters typed.
struct EditorFault {
  enum Kind { None, SpaceBeforeComma, LongWord, TooLongTyped } kind = None;
  std::string_view word;
};

EditorFault editorFault(const ProgramInfo& program, std::string_view text) {
  const bool moves = !program.keepsSpaceBeforeComma;
  std::string typed(text);
  if (moves) {
    const bool leadingSpace = text.front() == ' ';
    const Words words = splitWords(text);
    const std::size_t count = words.size();
    // A word that follows a space and starts with a comma: commas typed
    // after a space that the editor could not move past them.
    const auto startsWithComma = [&](std::size_t j) {
      return j < count && (j > 0 || leadingSpace) && words[j].front() == ',';
    };
    // The commas that each word may give back, from low to high: enough for
    // it to have been typed within 29 characters, one at least for a word
    // of commas after it (which gives all of its own).
    std::vector<std::size_t> low(count), high(count);
    for (std::size_t j = 0; j < count; ++j) {
      const std::string_view w = words[j];
      if (startsWithComma(j)) {
        if (j == 0 || w.find_first_not_of(',') != std::string_view::npos) return {EditorFault::SpaceBeforeComma, w};
        if (w.size() > kMaxWordLength) return {EditorFault::LongWord, w};
        low[j] = high[j] = w.size();
        continue;
      }
      const std::size_t trailing = w.size() - std::min(w.size(), w.find_last_not_of(',') + 1);
      high[j] = std::min(trailing, kMaxWordLength);
      low[j] = w.size() > kMaxWordLength ? w.size() - kMaxWordLength : 0;
      if (low[j] > high[j]) return {EditorFault::LongWord, w};
      if (startsWithComma(j + 1)) {
        if (high[j] == 0) return {EditorFault::SpaceBeforeComma, words[j + 1]};
        low[j] = std::max<std::size_t>(low[j], 1);
      }
    }
    // Commas given back are typed at the start of the next word when both
    // fit in 29 characters, else apart, which takes one more character, as
    // do those of the last word: the fewest such characters, word by word.
    const auto kept = [&](std::size_t j, std::size_t given) { return words[j].size() - given; };
    const auto apart = [&](std::size_t before, std::size_t j, std::size_t given) {
      return before > 0 && kept(j, given) > 0 && before + kept(j, given) > kMaxWordLength;
    };
    constexpr std::size_t kNone = SIZE_MAX;
    std::vector<std::array<std::size_t, kMaxWordLength + 1>> extra(count), from(count);
    for (std::size_t j = 0; j < count; ++j) {
      extra[j].fill(kNone);
      for (std::size_t c = low[j]; c <= high[j]; ++c) {
        if (j == 0) {
          extra[j][c] = 0;
          continue;
        }
        for (std::size_t b = low[j - 1]; b <= high[j - 1]; ++b) {
          const std::size_t e = extra[j - 1][b] + (apart(b, j, c) ? 1 : 0);
          if (e < extra[j][c]) {
            extra[j][c] = e;
            from[j][c] = b;
          }
        }
      }
    }
    std::vector<std::size_t> given(count);
    std::size_t best = kNone;
    for (std::size_t c = low[count - 1]; c <= high[count - 1]; ++c) {
      if (extra[count - 1][c] + (c > 0 ? 1 : 0) < best) {
        best = extra[count - 1][c] + (c > 0 ? 1 : 0);
        given[count - 1] = c;
      }
    }
    for (std::size_t j = count - 1; j > 0; --j) given[j - 1] = from[j][given[j]];
    typed.assign(leadingSpace ? 1 : 0, ' ');
    for (std::size_t j = 0; j < count; ++j) {
      const std::string_view rest = words[j].substr(0, kept(j, given[j]));
      if (!rest.empty() && j > 0 && (given[j - 1] == 0 || apart(given[j - 1], j, given[j]))) typed += ' ';
      typed += rest;
      if (given[j] > 0) typed.append(" ").append(given[j], ',');  // appended, as g++ 12 at -O3 wants it
    }
  }
  const std::string left = normaliseSentence(typed, moves);
  if (left == text && typed.size() <= static_cast<std::size_t>(kMaxTextLength)) return {};
  if (left == text) return {EditorFault::TooLongTyped, {}};
  for (const std::string_view w : splitWords(text)) {
    if (w.size() > kMaxWordLength) return {EditorFault::LongWord, w};
  }
  return {EditorFault::SpaceBeforeComma, {}};
}

void checkText(const ProgramInfo& program, const std::string& text, int line, const Reporter& report) {
  const std::size_t before = report.out.size();
  if (text.size() > static_cast<std::size_t>(kMaxTextLength)) {
    report(line, "la phrase a " + std::to_string(text.size()) + " caractères ; une phrase en a au plus 120");
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20) {
      report(line, "la phrase contient un caractère de contrôle (code " + std::to_string(c) + ")");
      return;
    }
    if (c == 0xFF) {
      report(line, "la phrase contient une espace insécable : les mots sont séparés par des espaces simples");
      return;
    }
  }
  if (text.back() == ' ') report(line, "la phrase finit par une espace");
  if (text.find("  ") != std::string::npos) report(line, "deux espaces de suite : les mots sont séparés par une espace");
  if (text.find('.') != std::string::npos) {
    report(line, "la phrase contient un point : le programme ajoute lui-même le point final, et on ne peut pas en taper");
  }
  if (report.out.size() != before) return;
  const EditorFault fault = editorFault(program, text);
  switch (fault.kind) {
    case EditorFault::None: break;
    case EditorFault::SpaceBeforeComma:
      report(line, "une espace avant une virgule : écrivez « mot, suivant » (l'éditeur met l'espace après la virgule)");
      break;
    case EditorFault::LongWord:
      report(line, "le mot " + quotedCp(fault.word) + " a plus de 29 lettres : l'éditeur le couperait");
      break;
    case EditorFault::TooLongTyped:
      report(line, "l'éditeur ne laisse cette phrase que d'un texte tapé de plus de 120 caractères");
      break;
  }
}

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
    report(line,
           "cette place est dans le sujet ou juste après : le programme la compte comme "
           "« à sa place » ; écrivez « place : à sa place »");
  }
}

void checkObjet(const Group& g, const std::vector<std::string_view>& words, const Reporter& report) {
  if (g.kind != 1 && g.kind != 2) {
    report(g.line, "nature inconnue (" + std::to_string(g.kind) + ") : C.O.D. ou C.O.I.");
  } else if (g.pronoun != -1 && g.pronoun != kUnresolved) {
    const bool known = g.kind == 1 ? (g.pronoun >= 4 && g.pronoun <= 8) : (g.pronoun >= 1 && g.pronoun <= 12);
    if (!known) {
      report(g.pronounLine, std::string("pronom inconnu (") + std::to_string(g.pronoun) + ") pour un " +
                                (g.kind == 1 ? "C.O.D." : "C.O.I."));
    }
  }
  checkPlace(g.place, g.placeLine, g, words, ProgramKind::Objet, report);
  if (g.correctedWord.empty() || g.correctionGap == kUnresolved) return;
  const int line = g.correctionLine;
  if (g.correctedWord.size() > static_cast<std::size_t>(kMaxCorrectedWord)) {
    report(line, "le mot corrigé " + quotedCp(g.correctedWord) + " a plus de 17 lettres");
  }
  if (std::any_of(g.correctedWord.begin(), g.correctedWord.end(),
                  [](char c) { return static_cast<unsigned char>(c) <= ' '; })) {
    report(line, "le mot corrigé " + quotedCp(g.correctedWord) + " est un seul mot, sans espace");
  }
  if (g.correctionGap < 0 || g.correctionGap >= lastGap(words)) {
    report(line, "le mot à corriger n'est pas dans la phrase");
  } else if (g.correctionGap >= g.start && g.correctionGap < g.end) {
    report(line, "le mot à corriger est dans le complément, qui disparaît : le programme ne le corrigerait pas");
  }
}

void checkPhrase(const Group& g, const std::vector<std::string_view>& words, const Reporter& report) {
  if (g.moves.empty()) return;  // reported by the parser, or read from a file as at least one entry
  if (g.moves.size() > 4) report(g.moveLines.size() > 4 ? g.moveLines[4] : g.line, "au plus quatre places par complément");
  if (g.moves.front() == kNoPlace) {
    report(g.moveLines.empty() ? g.line : g.moveLines.front(),
           "aucune place n'est enregistrée pour ce complément : un élève ne pourrait jamais le déplacer juste");
  }
  for (std::size_t j = 0; j < g.moves.size(); ++j) {
    const int place = g.moves[j];
    const int line = j < g.moveLines.size() ? g.moveLines[j] : g.line;
    if (place == kNoPlace || place == kUnresolved) continue;
    if (!validGap(place, words)) {
      report(line, "la place (espace " + std::to_string(place) + ") n'est pas dans la phrase");
    } else if (place >= g.start && place <= g.end) {
      report(line,
             "cette place laisse le complément où il est : le programme la refuse, "
             "ce n'est pas un déplacement");
    }
  }
}

void checkGroup(const ProgramInfo& program, const Group& g, const std::vector<std::string_view>& words,
                const Reporter& report) {
  switch (program.kind) {
    case ProgramKind::Objet: checkObjet(g, words, report); break;
    case ProgramKind::Phrase: checkPhrase(g, words, report); break;
    case ProgramKind::Pronom:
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

const ProgramInfo& programInfo(ProgramKind kind) { return kPrograms[static_cast<int>(kind)]; }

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

// ----- Checks ---------------------------------------------------------------------

std::vector<Problem> checkSentence(const ProgramInfo& program, const Sentence& sentence, std::string_view where) {
  std::vector<Problem> problems;
  const Reporter report{problems, std::string(where)};
  if (sentence.text.empty()) {
    if (!sentence.groups.empty()) report(sentence.line, "une phrase vide n'a pas de groupe");
    return problems;
  }
  checkText(program, sentence.text, sentence.line, report);
  if (!problems.empty()) return problems;
  const Words words = sentenceWords(sentence.text);
  if (sentence.groups.size() > 2) report(sentence.groups[2].line, "une phrase a au plus deux groupes");
  for (std::size_t k = 0; k < sentence.groups.size(); ++k) {
    const Group& g = sentence.groups[k];
    if (g.start == kUnresolved) continue;
    const Reporter groupReport{problems, where.empty() ? std::string() : std::string(where) + ", groupe " + std::to_string(k + 1)};
    if (!groupInside(g, words)) {
      groupReport(g.line, "le groupe (espaces " + std::to_string(g.start) + " à " + std::to_string(g.end) +
                              ") n'est pas dans la phrase");
      continue;
    }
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

}  // namespace exo::tool
