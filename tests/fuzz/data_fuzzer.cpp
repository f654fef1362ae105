// Fuzzes what may come from a file of any content: the loaders with the four
// programs' exercise layouts, the results and work files, and every sentence
// operation on arbitrary texts, gap numbers, pronouns and corrections. Besides
// the sanitizers, it checks the properties that the operations promise, and
// that what each save writes loads back equal.
//   build-fuzz/bin/exo_fuzz [corpus folder] [-max_total_time=SECONDS]
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/data.h"
#include "core/files.h"
#include "core/program.h"
#include "engines/common/sentence.h"
#include "engines/objet/objet.h"
#include "engines/objet/pronoun.h"
#include "engines/objet/records.h"
#include "engines/phrase/records.h"
#include "engines/pronom/records.h"
#include "engines/sujet/records.h"
#include "platform/headless/headless.h"
#include "tests/fuzz/fuzz_support.h"

namespace exo {
namespace {

namespace fs = std::filesystem;

using fuzz::require;

// One class folder and one program for the whole run. A message box would ask
// the headless platform for a key it does not have and end the run: every
// load below must succeed without one.
struct Fixture {
  // The program is built before this body runs, so the folder it is given need not exist until
  // then. Removing it first drops what an earlier run with the same path may have left, and a load
  // then finds only files written by this run.
  Fixture()
      : folder(fuzz::scratchFolder("exo-fuzz")),
        program(platform, objet::makeEngine, settings(folder)) {
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  // The error_code overload reports a failed removal without throwing, since an exception that
  // leaves a destructor ends the process.
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  // Static because the initialiser list calls it while the Fixture is still under construction.
  static Settings settings(const fs::path& folder) {
    Settings s;
    s.folder = folder;
    return s;
  }
  // Members are built in this order whatever the initialiser list says: program takes both folder
  // and platform, so it must stay last. It is also destroyed first, while the platform still
  // exists.
  fs::path folder;
  HeadlessPlatform platform;
  Program program;
};

// Built at the first call and kept for every later input, so the data and files of one input are
// still there for the next. Callers must set whatever their checks depend on.
Fixture& fixture() {
  static Fixture f;
  return f;
}

// The casts wrap modulo 256: -2 becomes 254 and 260 becomes 4. Checks must therefore use the
// Selection's own values, not the numbers passed in.
Selection group(int s, int e) { return {static_cast<uint8_t>(s), static_cast<uint8_t>(e)}; }

// Every sentence operation on one text; the gap numbers may be anything.
void sentenceOperations(std::string_view t, int s, int e, int p, int g, int kind, int choice,
                        std::string_view word, int firstRow) {
  const common::GapTable gaps = common::findGaps(t);
  require(gaps.gapCount <= common::kMaxGaps, "gap count");
  for (int k = 0; k < gaps.gapCount; ++k) require(t[static_cast<std::size_t>(gaps.space(k))] == ' ', "gap space");

  // No line may be empty and the lines must join to the whole text, so an empty text has to give
  // no line at all.
  std::string joined;
  for (const std::string& line : common::wrapLines(t)) {
    require(!line.empty(), "wrapped line not empty");
    joined += line;
  }
  require(joined == t, "wrapped lines give the text back");

  const int b = common::lineBreak(t);
  require(b >= 0 && b < common::kLineWidth, "line break");
  const common::GapLayout layout = common::layoutGaps(t, firstRow);
  for (int k = 0; k < layout.gaps.gapCount; ++k) {
    const int row = layout.gapRow[static_cast<std::size_t>(k)];
    require(row == firstRow || row == firstRow + common::kSecondLineOffset, "gap row");
    require(layout.gapColumn[static_cast<std::size_t>(k)] >= common::kTextColumn, "gap column");
  }

  const Selection sel = group(s, e);
  // Taken from the wrapped values: s = 258 and e = 260 make the group 2 to 4, which is valid if
  // the text has a gap 4.
  const bool valid = sel.start < sel.end && gaps.has(sel.end);
  const common::LineParts parts = common::splitGroupByLine(t, gaps, sel);
  const std::string text = common::groupText(t, gaps, sel);
  require(parts.firstLine + parts.secondLine == text, "the group's two lines make its text");
  require(valid || text.empty(), "no text for an empty group");

  const common::SplitSentence split = common::splitAroundGap(t, gaps, sel, p);
  if (!gaps.has(p)) {
    require(split.before == t && split.after.empty(), "a gap out of range splits nothing");
  } else if (valid) {
    // For example, taking "le chat" (7 characters) out of " le chat dort ." (15) must leave 7 in
    // the two parts together: 7 + 7 + 1 = 15.
    require(split.before.size() + split.after.size() + text.size() + 1 == t.size(),
            "the split takes out the group and one space");
  } else {
    require(split.before + split.after == t, "an empty group takes nothing out");
  }

  // The word may hold spaces or be empty, so the gaps of the result can differ from those of t.
  // The last call below runs the old gap numbers on it on purpose.
  const std::string replaced = common::replaceWord(t, gaps, g, word);
  require(gaps.has(g) || replaced == t, "replaceWord out of range");
  (void)objet::pronounText(kind, choice);
  (void)objet::pronominalise(t, sel, kind, choice, p, std::nullopt);
  (void)objet::pronominalise(t, sel, kind, choice, p, objet::Correction{g, word});
  (void)objet::pronominalise(replaced, sel, kind, choice, p, objet::Correction{g, word});
}

// The sentence operations on every record of an exercise as a program would
// run them: on the display form, with the gaps stored in the answer keys.
void exerciseOperations(Program& program, const RecordLayout& layout, int e) {
  DataModel& data = program.data;
  for (int s = 0; s < kSentences; ++s) {
    // The calls without arguments below work on the current exercise and sentence, so both are set
    // before any of them.
    data.state.currentExercise = static_cast<uint8_t>(e);
    data.state.currentSentence = static_cast<uint8_t>(s);
    data.countComplements();
    require(data.state.keyComplements <= 2, "keyComplements");
    const std::string t = data.displayForm(e, s);
    // One space, at most 120 characters of text and " ." make 123.
    require(t.size() <= 123, "display form size");
    const uint8_t* record = data.currentRecord();
    for (int c = 0; c < 2; ++c) {
      // The two keys follow the text field, and in each layout a key opens with the start and end
      // gaps of its group.
      const uint8_t* key = record + kTextSize + layout.keySize * c;
      const int start = key[0], end = key[1];
      if (layout.recordSize == objet::kLayout.recordSize) {
        const objet::AnswerKey& k = objet::record(record).answers[c];
        sentenceOperations(t, start, end, k.pronounGap, k.correctionGap, k.complementKind, k.pronounChoice,
                           fieldText(k.correctedWord, sizeof k.correctedWord), 10);
        // Whatever bytes the key holds, the sentence may grow by at most 25 characters.
        // correctionOf numbers the answers from 1, hence c + 1.
        require(objet::pronominalise(t, group(start, end), k.complementKind, k.pronounChoice, k.pronounGap,
                                     objet::correctionOf(record, c + 1))
                        .size() <= t.size() + 17 + 8,
                "pronominalised sentence size");
      } else {
        // Each remaining byte of the key serves as a gap number, whatever it means in its layout,
        // because a file can put any value there.
        for (int j = 2; j < layout.keySize; ++j) sentenceOperations(t, start, end, key[j], key[j], 1, 4, "", 11);
      }
    }
    // The key goes first, while the sentence is still there, so the count of 0 comes from the
    // cleared key alone. record points into the book and sees the change.
    data.clearAnswerKey();
    require(data.complementsIn(record) == 0, "a cleared key counts no complement");
    data.clearSentence();
    require(data.displayForm(e, s) == "  .", "a cleared sentence");
  }
}

void filesAndRecords(FuzzedDataProvider& in) {
  Fixture& f = fixture();
  Program& program = f.program;
  const int e = in.ConsumeIntegralInRange(0, 3);
  // The provider takes numbers from the end of the input and these bytes from its start. An
  // exercise file followed by two bytes, one for e and a last one for the branch, is thus a usable
  // corpus entry.
  const std::vector<uint8_t> bytes = in.ConsumeRemainingBytes<uint8_t>();
  {
    std::ofstream out(f.folder / "fuzz.bin", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const RecordLayout* layouts[] = {&objet::kLayout, &phrase::kLayout, &pronom::kLayout, &sujet::kLayout};
  for (const RecordLayout* layout : layouts) {
    // A new book for each layout starts with zeroed blocks, which the check on the rest of the
    // block relies on.
    program.data.book = ExerciseBook(*layout);
    // The file was written as fuzz.bin: names are found whatever their case.
    require(loadExercise(program, "FUZZ.BIN", e), "loadExercise");
    const std::size_t size = static_cast<std::size_t>(layout->exerciseSize());
    const std::size_t n = std::min(bytes.size(), size);
    const uint8_t* block = program.data.book.exercise(e);
    // An empty vector may give a null data(), which memcmp must not receive even for a length of
    // 0.
    require(n == 0 || std::memcmp(block, bytes.data(), n) == 0, "the file's bytes are loaded");
    for (std::size_t i = n; i < size; ++i) require(block[i] == 0, "the rest of the block is kept");
    require(saveExercise(program, "copy.EXO", e), "saveExercise");
    // The copy goes into another exercise (3 wraps to 0), so that the comparison cannot succeed on
    // bytes already in place.
    const int other = (e + 1) % 4;
    require(loadExercise(program, "copy.EXO", other), "loadExercise of the copy");
    require(std::memcmp(program.data.book.exercise(other), block, size) == 0, "the saved exercise loads back equal");
    // Runs last because it clears every key and sentence of exercise e.
    exerciseOperations(program, *layout, e);
  }

  // A count from 0 to 8, set from the input's size so that each of them comes up.
  program.data.results.resultsRowCount = static_cast<int>(bytes.size() % 9);
  const int rowCount = program.data.results.resultsRowCount;
  require(loadResults(program, "fuzz.bin"), "loadResults");
  require(program.data.results.resultsRowCount == rowCount, "loading results keeps the row count");
  for (const StudentRow& row : program.data.results.rows) {
    require(row.name().size() <= 16, "first name length");
    for (int slot = 0; slot < 4; ++slot) (void)row.errors(slot);
  }
  require(saveResults(program, "copy.res"), "saveResults");
  const auto rows = program.data.results.rows;
  program.data.results.resetResults();
  // Put back after the reset, so that the copy is loaded under the same count as it was saved.
  program.data.results.resultsRowCount = rowCount;
  require(loadResults(program, "copy.res"), "loadResults of the copy");
  require(std::memcmp(&program.data.results.rows, &rows, sizeof rows) == 0, "the saved results load back equal");
  require(loadWork(program, "Fuzz.Bin"), "loadWork");
  require(saveWork(program, "copy.trv"), "saveWork");
  const WorkLog log = program.data.log;
  program.data.log.resetWorkLog();
  require(loadWork(program, "copy.trv"), "loadWork of the copy");
  require(program.data.log.bytes == log.bytes, "the saved work loads back equal");
  require(deleteFile(program, "COPY.TRV"), "deleteFile");
  require(f.platform.keysLeft() == 0, "no message box");
}

void sentences(FuzzedDataProvider& in) {
  // The range passes both ends of a byte, to reach the wrapping in group() and gap numbers that no
  // text has.
  const int s = in.ConsumeIntegralInRange(-2, 260);
  const int e = in.ConsumeIntegralInRange(-2, 260);
  const int p = in.ConsumeIntegralInRange(-2, 260);
  const int g = in.ConsumeIntegralInRange(-2, 260);
  const int kind = in.ConsumeIntegralInRange(-1, 3);
  const int choice = in.ConsumeIntegralInRange(-1, 14);
  const std::string word = in.ConsumeRandomLengthString(24);
  const bool asDisplayForm = in.ConsumeBool();
  std::string text = in.ConsumeRandomLengthString(400);
  // Gives the text the shape that displayForm returns, with its length limit; otherwise up to 400
  // arbitrary characters go in unframed.
  if (asDisplayForm) text = " " + text.substr(0, kMaxTextLength) + " .";
  sentenceOperations(text, s, e, p, g, kind, choice, word, asDisplayForm ? 10 : 11);
}

}  // namespace
}  // namespace exo

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  if (in.ConsumeBool()) {
    exo::filesAndRecords(in);
  } else {
    exo::sentences(in);
  }
  return 0;
}
