// Reading the text form of an exercise: one line at a time, each a keyword
// and its value under the sentence and the group it belongs to.
#include <algorithm>
#include <charconv>
#include <optional>

#include "fichiers/text/exercise_text.h"
#include "fichiers/text/places.h"
#include "fichiers/text/pronoun_names.h"
#include "fichiers/text/text_util.h"

namespace exo::tool {

namespace {

enum class Field { Sentence, Group, Pronoun, Place, Plural, Correction };

struct Keyword {
  Field field;
  int kind = 0;  // exo-objet's group: 1 C.O.D., 2 C.O.I.
};

// key must already be normalised, hence "cod" and "complement" here. Apart from "phrase" and
// "place", a keyword is known only to its own program: "nombre" is refused for exo-objet.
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

// Used only in messages; it has to be kept in step with keywordOf by hand.
std::string_view expectedKeywords(ProgramKind kind) {
  switch (kind) {
    case ProgramKind::Objet: return "phrase, C.O.D., C.O.I., pronom, place, correction";
    case ProgramKind::Phrase: return "phrase, complément, place";
    case ProgramKind::Pronom: return "phrase, sujet, pronom, place";
    case ProgramKind::Sujet: return "phrase, sujet, nombre, place";
  }
  return {};
}

// line() takes the lines in order, then finish() is called once. The position in the text is held
// by sentenceCount_ and groupOpen_; sentence() and group() look their object up afresh at each
// call, because the vectors that hold it can move when they grow. A fault is recorded and reading
// goes on, so one pass can report several.
class Parser {
 public:
  Parser(const ProgramInfo& program, ParsedText& out) : program_(program), out_(out) {}

  void line(int n, std::string_view raw);
  void finish() {
    // The last group has no following line to close it, so its missing fields are reported here.
    closeGroup();
    for (const Exercise& e : out_.exercises) {
      for (const Sentence& s : e.sentences) {
        for (Problem& p : checkSentence(program_, s)) out_.problems.push_back(std::move(p));
      }
    }
    // Missing fields and the rule checks are recorded later than the lines they concern, so the
    // list is put back in line order. The stable sort keeps the faults of one line in the order
    // they were found.
    std::stable_sort(out_.problems.begin(), out_.problems.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });
  }

 private:
  void problem(int n, std::string message) { out_.problems.push_back(Problem{n, std::move(message)}); }
  // Creates the exercise when a sentence comes with no "exercice" line before it.
  Exercise& exercise(int n) {
    if (out_.exercises.empty()) {
      out_.exercises.emplace_back();
      out_.exercises.back().line = n;
    }
    return out_.exercises.back();
  }
  Sentence* sentence() {
    // Null before the first sentence of an exercise, and again after one sentence too many. A
    // count of 1 or more implies that an exercise exists, since startSentence calls exercise()
    // before counting.
    if (sentenceCount_ < 1 || sentenceCount_ > kSentences) return nullptr;
    return &out_.exercises.back().sentences[static_cast<std::size_t>(sentenceCount_ - 1)];
  }
  Group* group() {
    Sentence* s = sentence();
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
  // Lets startExercise report sentences written before the first header once, not at each later
  // header.
  bool sawHeader_ = false;
  int sentenceCount_ = 0;
  bool groupOpen_ = false;
  // Set when a sentence or group is refused, so that the field lines under it do not each add a
  // fault; closeGroup clears it.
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
  // The caller must have checked that there is a current sentence.
  std::string why;
  auto ref = readWordsRef(sentence()->text, refUtf8, what, why);
  if (!ref) problem(n, why);
  return ref;
}

// A place of the current group: the gap, kNoPlace for "aucune", kUnresolved when reported.
int Parser::place(int n, std::string_view value, bool allowEmpty) {
  std::string why;
  // Needs an open group. "à sa place" is not offered for exo-phrase, whose places are moves of the
  // complement.
  const int gap = readPlace(sentence()->text, value, group()->start, program_.kind != ProgramKind::Phrase, allowEmpty, why);
  if (gap == kUnresolved && !why.empty()) problem(n, why);
  return gap;
}

void Parser::closeGroup() {
  // Fetched before groupOpen_ is cleared, because group() returns null once it is. A second call
  // therefore finds no group and reports nothing twice.
  Group* g = group();
  groupOpen_ = false;
  ignoreFields_ = false;
  if (!g || g->start == kUnresolved) return;
  const std::string name = quotedCp(joinWords(sentenceWords(sentence()->text), g->start, g->end - g->start));
  // A field still at -1 was never written. One that was written but unreadable holds kUnresolved
  // (-2) and has its own report, so it is not called missing as well. The fault goes to the
  // group's line, as there is no field line to point at.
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
  // Must come before the new exercise is added and the count reset: closing the group still needs
  // its sentence, found through exercises.back() and sentenceCount_.
  closeGroup();
  if (!sawHeader_ && !out_.exercises.empty()) {
    problem(n, "des phrases sont écrites avant la première ligne « exercice »");
  }
  sawHeader_ = true;
  const int expected = static_cast<int>(out_.exercises.size()) + 1;
  // A wrong number is reported but the exercise is still added, so the lines after it have
  // somewhere to go.
  if (number != expected) problem(n, "« exercice " + std::to_string(number) + " » : exercice " + std::to_string(expected) + " attendu");
  out_.exercises.emplace_back();
  out_.exercises.back().line = n;
  sentenceCount_ = 0;
}

void Parser::startSentence(int n, std::string_view key, std::string_view value) {
  closeGroup();
  Exercise& e = exercise(n);
  // The fifth sentence is reported and moves the count to kSentences + 1; any further one in the
  // same exercise then takes the silent branch below.
  if (sentenceCount_ == kSentences) {
    problem(n, "un exercice a quatre phrases au plus");
    sentenceCount_ = kSentences + 1;  // the lines that follow belong to no sentence
    ignoreFields_ = true;
    return;
  }
  if (sentenceCount_ > kSentences) {
    ignoreFields_ = true;
    return;
  }
  const std::string_view number = trim(key.substr(std::string_view("phrase").size()));
  // The number is optional and only checked: "phrase 3" written second is reported, yet stored as
  // the second sentence.
  if (!number.empty() && number != std::to_string(sentenceCount_ + 1)) {
    problem(n, "« phrase " + std::string(number) + " » : phrase " + std::to_string(sentenceCount_ + 1) + " attendue");
  }
  Sentence& s = e.sentences[static_cast<std::size_t>(sentenceCount_++)];
  s.line = n;
  // "␣" first: the sentence starts with a space, as the editor may leave it.
  const bool leadingSpace = value.starts_with(kEmptyWord);
  const auto text = cp437(n, leadingSpace ? trim(value.substr(kEmptyWord.size())) : value);
  // The text stays empty in this case. The flag keeps startGroup from also complaining that an
  // empty sentence has no group.
  unreadableSentence_ = !text;
  if (text) s.text = (leadingSpace ? " " : "") + *text;
}

void Parser::startGroup(int n, int kind, std::string_view value) {
  closeGroup();
  Sentence* s = sentence();
  // Set ahead of the checks so that each early return leaves the fields below this group ignored;
  // it is cleared only once the group is accepted. closeGroup resets the flag, so it has to run
  // first.
  ignoreFields_ = true;
  // Tested before the null check: with too many sentences sentence() is null as well, and the
  // message about a missing "phrase" line would be wrong.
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
  Group& g = s->groups.emplace_back();
  groupOpen_ = true;
  g.line = n;
  g.kind = kind;
  const auto ref = findRef(n, value, "les mots du groupe");
  if (ref) {
    g.start = ref->first;
    g.end = ref->second;
  } else {
    // The group is kept although its words were not found. It still counts towards the two
    // allowed, and field() and closeGroup recognise it by this value and stay silent.
    g.start = g.end = kUnresolved;
  }
}

void Parser::field(int n, Field f, std::string_view key, std::string_view value) {
  if (ignoreFields_) return;  // they belong to a group already refused
  Group* g = group();
  // Reached when a field stands directly under its sentence, or before any sentence.
  if (!g) {
    problem(n, "« " + std::string(key) + " » s'écrit sous son groupe (" + std::string(expectedKeywords(program_.kind)) + ")");
    return;
  }
  if (g->start == kUnresolved) return;  // its group was not found: already reported
  // The first value stands and a repeat is refused, even when the first was unreadable, since
  // kUnresolved also differs from -1.
  auto twice = [&](bool given) {
    if (given) problem(n, "« " + std::string(key) + " » est déjà donné pour ce groupe");
    return given;
  };
  const std::string v = normalised(value);
  switch (f) {
    case Field::Pronoun: {
      if (twice(g->pronoun != -1)) return;
      g->pronounLine = n;
      // Stands unless a name below matches, which marks the field as given but unreadable.
      g->pronoun = kUnresolved;
      if (program_.kind == ProgramKind::Objet) {
        const std::span<const std::string_view> names =
            g->kind == 1 ? std::span<const std::string_view>(kDirectPronouns) : std::span<const std::string_view>(kIndirectPronouns);
        for (std::size_t i = 0; i < names.size(); ++i) {
          // The position in the table is the recorded value: "le" gives 4 for a C.O.D., "lui"
          // gives 1 for a C.O.I. Empty entries are positions without a pronoun and must not match
          // an empty value.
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
        if (g->moves.size() == 4) {
          problem(n, "au plus quatre places par complément");
          return;
        }
        // An unreadable place is stored too, as kUnresolved, so that moves and moveLines stay the
        // same length and closeGroup does not report the place as missing.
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
      // Repeats are told by the line, because correctionGap starts at 0, which is also a valid
      // gap.
      if (twice(g->correctionLine != 0)) return;
      g->correctionLine = n;
      g->correctionGap = kUnresolved;
      std::string_view word, corrected;
      for (const std::string_view sep : {std::string_view(" devient "), std::string_view(" -> "), std::string_view(" → ")}) {
        // The last occurrence of the separator splits the value, and the first separator found
        // wins. "donné devient donnée" gives "donné" and "donnée".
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
      const auto ref = findRef(n, word, "le mot à corriger");
      // Both halves are read before either is tested, so faults in both are reported together.
      const auto correctedCp = cp437(n, corrected);
      if (!ref || !correctedCp) return;
      if (ref->second - ref->first != 1) {
        problem(n, "on corrige un seul mot : " + quoted(word));
        return;
      }
      // The gap before the word, which is also its index: in "maman a donné la poupée", "donné"
      // gives 2.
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
  // Only the first colon separates, so a value may contain others.
  const std::size_t colon = t.find(':');
  const std::string key = normalised(t.substr(0, colon));
  // Handled before the colon is required, because "exercice 2" may be written with or without one.
  // Without a whole number after it, as in "exercice deux", the line falls through to the faults
  // below.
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
  // Accepts "phrase" and "phrase 2"; "phrases" goes on to be refused as an unknown keyword.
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

// A text that is not UTF-8 (or not a text at all) is refused whole, before
// its lines are read: the first wrong line, and how many more there are.
std::optional<Problem> notUtf8(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) {
    return Problem{0, "ce n'est pas un texte : il contient des octets nuls (un fichier d'exercice se montre avec "
                      "« exo-fichiers montrer »)"};
  }
  int line = 0, first = 0, others = 0;
  std::string byte;
  // Cutting at newline bytes is sound even before the text is known to be UTF-8, since that byte
  // is never part of a longer character.
  for (std::size_t from = 0; from <= text.size();) {
    std::size_t to = text.find('\n', from);
    if (to == std::string_view::npos) to = text.size();
    ++line;
    std::size_t at = 0;
    if (!isUtf8(text.substr(from, to - from), &at)) {
      if (first == 0) {
        first = line;
        byte = escapeControls(text.substr(from + at, 1));
      } else {
        ++others;
      }
    }
    from = to + 1;
  }
  if (first == 0) return std::nullopt;
  std::string message = "le texte n'est pas écrit en UTF-8 (l'octet " + byte + ")";
  if (others > 0) message += " ; " + std::to_string(others) + (others == 1 ? " autre ligne" : " autres lignes") + " aussi";
  message += " : enregistrez-le en UTF-8";
  return Problem{first, message};
}

}  // namespace

ParsedText parseText(const ProgramInfo& program, std::string_view utf8) {
  ParsedText out;
  Parser parser(program, out);
  if (utf8.starts_with("\xEF\xBB\xBF")) utf8.remove_prefix(3);  // the mark that some editors put first
  if (const auto fault = notUtf8(utf8)) {
    out.problems.push_back(*fault);
    return out;
  }
  int n = 0;
  std::size_t from = 0;
  // The <= also passes on the empty piece after a final newline, which line() skips; from then
  // becomes size + 1 and the loop ends.
  while (from <= utf8.size()) {
    std::size_t to = utf8.find('\n', from);
    if (to == std::string_view::npos) to = utf8.size();
    std::string_view line = utf8.substr(from, to - from);
    if (line.ends_with('\r')) line.remove_suffix(1);
    parser.line(++n, line);
    from = to + 1;
  }
  parser.finish();
  // An empty text, or one of blank and "#" lines only, creates no exercise and would otherwise
  // come back without any problem.
  if (out.exercises.empty() && out.problems.empty()) {
    Problem none;  // the message set apart: g++ 12 at -O3 takes moving a Problem{0, "..."} for a copy out of bounds
    none.message = "le texte ne contient aucune phrase";
    out.problems.push_back(std::move(none));
  }
  return out;
}
}  // namespace exo::tool
