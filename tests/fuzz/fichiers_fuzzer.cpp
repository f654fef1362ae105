// Fuzzes exo-fichiers with inputs of any content, through its commands as a
// teacher runs them, and checks what it promises:
// - a text: `ecrire` writes its files when the text has no fault and nothing
//   at all otherwise; the files written show through `montrer` without a
//   fault, and that text written again gives the same bytes
//   (text -> file -> text -> file);
// - an exercise file: when `montrer` shows it without a fault, `ecrire` reads
//   its text back into a file that the programs read alike, and that file
//   shows as the same text (file -> text -> file); a file that `montrer` takes
//   for the other program's shows without a fault as that program's;
// - the same with an exercise file built of words that look like the text
//   form's own marks ("[2]", ",", "devient", "#"...) and keys that point
//   into its sentences, which random bytes would seldom make;
// - an exercise file whose sentences are what an exercise editor leaves of
//   any typing (any characters of code page 437 but the full stop, which
//   ends the line; spaces and commas anywhere), with keys that the programs
//   accept: the text form takes every such sentence, and the file shows
//   without a fault and reads back (file -> text -> file);
// - a results or a work file: told in words;
// - and whatever the input, the output and the messages are UTF-8 without a
//   control character other than the line ends.
// The first byte chooses the kind of input (its remainder by 4: a text, an
// exercise file, a results or work file, a built exercise file, of words or
// of typed sentences) and the program (the quotient, modulo 4: objet,
// phrase, pronom, sujet).
//   build-fuzz/bin/exo_fichiers_fuzz [corpus folder] [-max_total_time=SECONDS]
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/data.h"
#include "core/teacher.h"
#include "engines/objet/records.h"
#include "engines/phrase/records.h"
#include "engines/pronom/records.h"
#include "engines/sujet/records.h"
#include "fichiers/cli/cli.h"
#include "fichiers/text/exercise_text.h"
#include "fichiers/text/text_util.h"
#include "tests/exercise_fields.h"
#include "tests/fuzz/fuzz_support.h"

namespace exo {
namespace {

namespace fs = std::filesystem;

using fuzz::require;

// Two folders for the files of one input.
struct Folders {
  Folders() {
    root = fuzz::scratchFolder("exo-fichiers-fuzz");
    first = root / "a";
    second = root / "b";
  }
  ~Folders() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void clear() const {
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(first);
    fs::create_directories(second);
  }
  fs::path root, first, second;
};

const Folders& folders() {
  static const Folders f;
  return f;
}

struct Run {
  int status;
  std::string out, err;
};

// What a terminal gets from the tool: UTF-8, and no control character but
// the line end.
void requireShowable(const std::string& text) {
  require(tool::isUtf8(text), "the tool writes UTF-8");
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = tool::nextUtf8(text, i);
    require(c && (*c == '\n' || (*c >= 0x20 && *c != 0x7F && (*c < 0x80 || *c >= 0xA0))),
            "the tool writes no control character");
  }
}

Run run(const std::vector<std::string>& args, const std::string& input = {}) {
  std::ostringstream out, err;
  std::istringstream in(input);
  const int status = tool::runTool(args, out, err, in);
  require(status == 0 || status == 1, "a command line that is right");
  requireShowable(out.str());
  requireShowable(err.str());
  return {status, out.str(), err.str()};
}

std::vector<uint8_t> bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t entries(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

std::vector<std::string> targets(const fs::path& folder, std::size_t n) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < n; ++i) names.push_back((folder / ("E" + std::to_string(i + 1) + ".EXO")).string());
  return names;
}

std::vector<std::string> command(std::string_view name, const tool::ProgramInfo& program,
                                 const std::vector<std::string>& rest) {
  std::vector<std::string> args = {std::string(name), std::string(program.name.substr(4))};
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

void text(const tool::ProgramInfo& program, const std::string& source) {
  const Folders& f = folders();
  const tool::ParsedText parsed = tool::parseText(program, source);
  const std::size_t n = parsed.exercises.size();
  if (n > 12) return;  // as good as any other count, and slower
  std::vector<std::string> write = {"-"};
  const std::vector<std::string> firstFiles = targets(f.first, n == 0 ? 1 : n);
  write.insert(write.end(), firstFiles.begin(), firstFiles.end());
  const Run written = run(command("ecrire", program, write), source);
  if (!parsed.problems.empty() || n == 0) {
    require(written.status == 1, "a text with a fault is refused");
    require(entries(f.first) == 0, "a refused text writes nothing");
    return;
  }
  require(written.status == 0, "a text without a fault is written");
  require(entries(f.first) == n, "one file per exercise, no temporary file left");

  const Run shown = run(command("montrer", program, firstFiles));
  require(shown.status == 0, "a file that ecrire wrote shows without a fault");
  std::vector<std::string> again = {"-"};
  const std::vector<std::string> secondFiles = targets(f.second, n);
  again.insert(again.end(), secondFiles.begin(), secondFiles.end());
  require(run(command("ecrire", program, again), shown.out).status == 0, "what montrer shows is written back");
  for (std::size_t i = 0; i < n; ++i) {
    require(bytesOf(firstFiles[i]) == bytesOf(secondFiles[i]), "text -> file -> text -> file gives the same bytes");
  }
  require(run(command("montrer", program, secondFiles)).out == shown.out, "the same files show the same text");
}

// Whether montrer showed the file without a fault.
bool exerciseFile(const tool::ProgramInfo& program, std::vector<uint8_t> bytes) {
  const Folders& f = folders();
  bytes.resize(static_cast<std::size_t>(program.exerciseSize()), 0);
  const fs::path file = f.first / "F.EXO", back = f.second / "F.EXO";
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const Run shown = run(command("montrer", program, {file.string()}));
  if (shown.status == 0) {
    require(run(command("ecrire", program, {"-", back.string()}), shown.out).status == 0,
            "what montrer shows without a fault is written back");
    require(test::fieldsRead(program.kind, bytesOf(back)) == test::fieldsRead(program.kind, bytes),
            "file -> text -> file keeps every field that the programs read");
    const Run again = run(command("montrer", program, {back.string()}));
    require(again.status == 0 && again.out == shown.out, "the file written back shows as the same text");
    return true;
  }
  if (shown.err.find("ressemble à un fichier d'exo-") != std::string::npos) {
    require(shown.out.empty(), "a file of the other program shows nothing");
    const tool::ProgramInfo& twin =
        tool::programInfo(program.kind == tool::ProgramKind::Pronom ? tool::ProgramKind::Sujet : tool::ProgramKind::Pronom);
    require(run(command("montrer", twin, {file.string()})).status == 0, "it shows as the other program's");
  }
  return false;
}

void dataFile(bool results, std::vector<uint8_t> bytes) {
  const Folders& f = folders();
  bytes.resize(results ? kResultsFileSize : kWorkLogSize, 0xFF);
  const fs::path file = f.first / (results ? "F.res" : "F.trv");
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  if (results) {
    require(run({"resultats", file.string()}).status == 0, "a results file is told");
    require(run({"resultats", file.string(), "--csv"}).status == 0, "a results file is told as CSV");
  } else {
    require(run({"travail", file.string()}).status == 0, "a work file is told");
  }
}

// Words of sentences, in CP437: ordinary ones and those that the text form
// could take for its own marks.
constexpr std::string_view kWords[] = {
    "le", "la", "chat", "chien", "dort", "mange", "il", "a", "donn\x82", "\x90lise", "l'", "d'elle", "c'est",
    "qui", "au", "d\x82" "but", "\x85", "fin", "sa", "place", "devant", "apr\x8As", "espace", "aucune", "devient",
    "->", "[2]", "[1]", "[x]", "[", "]", "x]", "[y", "a[1]", ",", "le,", "#", ":", "phrase", "exercice", "C.O.D.",
    "2", "\x7F", "\xE1", "\\", "\"",
};

// An exercise file whose sentences are made of those words and whose keys
// point at their gaps.
void builtFile(const tool::ProgramInfo& program, FuzzedDataProvider& in) {
  std::vector<uint8_t> bytes(static_cast<std::size_t>(program.exerciseSize()), 0);
  for (int s = 0; s < kSentences; ++s) {
    uint8_t* record = bytes.data() + s * program.layout.recordSize;
    const int count = in.ConsumeIntegralInRange(0, 10);
    std::string text;
    for (int w = 0; w < count; ++w) {
      if (w > 0) text += in.ConsumeIntegralInRange(0, 15) == 0 ? ", " : " ";
      text += kWords[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kWords) - 1)];
    }
    setFieldText(record, kTextSize, text.substr(0, kMaxTextLength));
    program.layout.clearAnswerKey(record);
    const int gaps = count + 1;
    for (int k = 0; k < in.ConsumeIntegralInRange(0, 2); ++k) {
      uint8_t* key = record + kTextSize + k * program.layout.keySize;
      const int start = in.ConsumeIntegralInRange(0, gaps - 1);
      key[0] = static_cast<uint8_t>(start);
      key[1] = static_cast<uint8_t>(in.ConsumeIntegralInRange(start, gaps));
      switch (program.kind) {
        case tool::ProgramKind::Objet: {
          objet::AnswerKey& a = objet::record(record).answers[k];
          a.pronounGap = static_cast<uint8_t>(in.ConsumeIntegralInRange(0, gaps));
          a.complementKind = static_cast<uint8_t>(in.ConsumeIntegralInRange(1, 2));
          a.pronounChoice = static_cast<uint8_t>(in.ConsumeIntegralInRange(1, 12));
          if (in.ConsumeBool()) {
            a.correctionGap = static_cast<uint8_t>(in.ConsumeIntegralInRange(0, gaps));
            const std::string word(kWords[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kWords) - 1)]);
            setFieldText(a.correctedWord, sizeof a.correctedWord, word);
          }
          break;
        }
        case tool::ProgramKind::Phrase:
          for (uint8_t& place : phrase::record(record).answers[k].movePlaces) {
            place = in.ConsumeBool() ? phrase::kNoPlace : static_cast<uint8_t>(in.ConsumeIntegralInRange(0, gaps));
          }
          break;
        default:
          key[2] = static_cast<uint8_t>(in.ConsumeIntegralInRange(0, gaps));
          key[3] = static_cast<uint8_t>(in.ConsumeIntegralInRange(0, 8));
          break;
      }
    }
  }
  exerciseFile(program, bytes);
}

// What the exercise editor leaves of a line typed into it: at most 120
// characters of code page 437 from the space on, but the full stop (which
// ends the line) and FFh (which no key gives), spaces and commas often.
std::string typedSentence(const tool::ProgramInfo& program, FuzzedDataProvider& in) {
  std::string typed;
  const int length = in.ConsumeIntegralInRange(0, kMaxTextLength);
  for (int i = 0; i < length && in.remaining_bytes() > 0; ++i) {
    char c = 0;
    switch (in.ConsumeIntegralInRange(0, 3)) {
      case 0: c = ' '; break;
      case 1: c = ','; break;
      case 2: c = static_cast<char>(in.ConsumeIntegralInRange('a', 'e')); break;
      default: c = static_cast<char>(in.ConsumeIntegralInRange(0x20, 0xFE)); break;
    }
    if (c != '.') typed += c;
  }
  return normaliseSentence(typed, !program.keepsSpaceBeforeComma);
}

// A gap from `allowed` (the gaps 0 to n for which it is true), none when no
// gap is.
std::optional<int> gapAmong(int n, FuzzedDataProvider& in, const std::function<bool(int)>& allowed) {
  std::vector<int> gaps;
  for (int g = 0; g <= n; ++g) {
    if (allowed(g)) gaps.push_back(g);
  }
  if (gaps.empty()) return std::nullopt;
  return gaps[in.ConsumeIntegralInRange<std::size_t>(0, gaps.size() - 1)];
}

// An answer key that the program takes for the group between the gaps start
// and end of a sentence of n words; false when no answer fits the group.
bool acceptedKey(const tool::ProgramInfo& program, uint8_t* record, int k, int start, int end, int n,
                 FuzzedDataProvider& in) {
  const auto b = [](int v) { return static_cast<uint8_t>(v); };
  switch (program.kind) {
    case tool::ProgramKind::Objet: {
      objet::AnswerKey& key = objet::record(record).answers[k];
      const int kind = in.ConsumeIntegralInRange(1, 2);
      const auto place = gapAmong(n, in, [&](int g) { return g <= start || g >= end; });
      key = objet::AnswerKey{b(start), b(end), b(*place), b(kind),
                             b(kind == 1 ? in.ConsumeIntegralInRange(4, 8) : in.ConsumeIntegralInRange(1, 12)), 0, {}};
      if (in.ConsumeBool()) {
        const auto gap = gapAmong(n - 1, in, [&](int g) { return g < start || g >= end; });
        std::string word;
        const int length = in.ConsumeIntegralInRange(1, 17);
        for (int i = 0; i < length; ++i) word += static_cast<char>(in.ConsumeIntegralInRange(0x21, 0xFE));
        if (gap) {
          key.correctionGap = b(*gap);
          setFieldText(key.correctedWord, sizeof key.correctedWord, word);
        }
      }
      return true;
    }
    case tool::ProgramKind::Phrase: {
      phrase::AnswerKey& key = phrase::record(record).answers[k];
      const auto outside = [&](int g) { return g < start || g > end; };
      const auto first = gapAmong(n, in, outside);
      if (!first) return false;
      key = phrase::AnswerKey{};
      key.groupStart = b(start);
      key.groupEnd = b(end);
      std::fill(std::begin(key.movePlaces), std::end(key.movePlaces), phrase::kNoPlace);
      key.movePlaces[0] = b(*first);
      const int count = in.ConsumeIntegralInRange(1, 4);
      for (int j = 1; j < count; ++j) {
        key.movePlaces[j] = in.ConsumeBool() ? phrase::kNoPlace : b(*gapAmong(n, in, outside));
      }
      return true;
    }
    case tool::ProgramKind::Pronom: {
      const auto place = gapAmong(n, in, [&](int g) { return g <= start || g > end; });
      pronom::record(record).answers[k] = pronom::AnswerKey{b(start), b(end), b(in.ConsumeIntegralInRange(1, 8)), b(*place)};
      return true;
    }
    case tool::ProgramKind::Sujet: {
      const auto place = gapAmong(n, in, [&](int g) { return g <= start || g > end; });
      sujet::record(record).answers[k] = sujet::AnswerKey{b(start), b(end), b(*place), b(in.ConsumeIntegralInRange(0, 1))};
      return true;
    }
  }
  return false;
}

// An exercise file of sentences as an exercise editor leaves them, with
// keys that the program takes: it shows without a fault and reads back.
void typedFile(const tool::ProgramInfo& program, FuzzedDataProvider& in) {
  std::vector<uint8_t> bytes(static_cast<std::size_t>(program.exerciseSize()), 0);
  for (int s = 0; s < kSentences; ++s) {
    uint8_t* record = bytes.data() + s * program.layout.recordSize;
    const std::string text = typedSentence(program, in);
    tool::Sentence sentence;
    sentence.text = text;
    require(tool::checkSentence(program, sentence).empty(), "the text form takes every sentence that the editor leaves");
    if (text.empty()) continue;
    setFieldText(record, kTextSize, text);
    program.layout.clearAnswerKey(record);
    // The programs put a gap at every space: n words between gaps 0 and n.
    const int n = static_cast<int>(std::count(text.begin(), text.end(), ' ')) + 1;
    const int groups = in.ConsumeIntegralInRange(0, 2);
    int firstStart = -1, firstEnd = -1;
    for (int k = 0; k < groups && (k == 0 || n > 1); ++k) {
      // The group that starts the sentence comes first; two groups differ.
      const int start = in.ConsumeIntegralInRange(k == 0 ? 0 : 1, n - 1);
      const int end = in.ConsumeIntegralInRange(start + 1, n);
      if (k == 1 && start == firstStart && end == firstEnd) break;
      if (!acceptedKey(program, record, k, start, end, n, in)) break;
      firstStart = start;
      firstEnd = end;
    }
  }
  require(exerciseFile(program, bytes), "a file that the programs could have written shows without a fault");
}

}  // namespace
}  // namespace exo

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  exo::folders().clear();
  const int mode = data[0] % 4;
  const exo::tool::ProgramInfo& program = exo::tool::allPrograms()[static_cast<std::size_t>(data[0] / 4 % 4)];
  const std::vector<uint8_t> rest(data + 1, data + size);
  switch (mode) {
    case 0: exo::text(program, std::string(rest.begin(), rest.end())); break;
    case 1: exo::exerciseFile(program, rest); break;
    case 2: exo::dataFile(data[0] / 4 % 2 == 0, rest); break;
    default: {
      FuzzedDataProvider in(data + 1, size - 1);
      if (in.ConsumeBool()) {
        exo::typedFile(program, in);
      } else {
        exo::builtFile(program, in);
      }
      break;
    }
  }
  return 0;
}
