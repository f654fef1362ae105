// The results display: the ResultsTable on two pages of four pupils, with the
// exercises done, whether each was finished, and the errors.
#include <array>

#include "core/cp437.h"
#include "core/files.h"
#include "core/keys.h"
#include "core/painters.h"
#include "core/program.h"
#include "core/safekeeping.h"
#include "core/selector.h"
#include "core/teacher.h"

namespace exo {

namespace {

constexpr int kPupilsPerPage = 4;
constexpr int kFirstLine = 1, kColumn = 1;  // the title's place in the window
// Columns of a slot line, from its first character.
constexpr int kExerciseColumn = 25, kFinishedColumn = 34, kErrorsColumn = 44, kNameColumn = 3;

constexpr std::string_view kTitle = " │▒▒▒▒▒▒▒▒▒▒▒ RESULTATS DES EXERCICES ▒▒▒▒▒▒▒▒▒▒▒▒ "_cp;
constexpr std::string_view kRuleBelowTitle = "─┼──────────────────┬──────────┬──────┬───────────"_cp;
constexpr std::string_view kHeads = " │  NOM DE L'ELEVE  │ EXERCICE │ FINI │ ERREUR(S) "_cp;
constexpr std::string_view kRule = "─┼──────────────────┼──────────┼──────┼───────────"_cp;
constexpr std::string_view kEmptySlot = " │                  │    ---   │   -  │      0    "_cp;

class ResultsPage {
 public:
  explicit ResultsPage(Program& program) : s_(program.screen) {
    s_.closeCurrentWindow();
    s_.selectScheme(14);
    slot_ = s_.openWindow(13, 0, 52, 25, s_.scheme.boxAttr, s_.scheme.frameAttr);
    s_.currentWindow = slot_;
  }
  void line(int offset, std::string_view text, int column = 0) {
    s_.windowText(slot_, kColumn + column, kFirstLine + offset, text, s_.scheme.plainAttr, 0);
  }

 private:
  Screen& s_;
  int slot_ = 0;
};

// The slot lines of one pupil, from the rule above them.
void showPupil(ResultsPage& page, const StudentRow& row, int k) {
  const int rule = 3 + 5 * k;
  page.line(rule, kRule);
  for (int slot = 0; slot < 4; ++slot) {
    const int offset = rule + 1 + slot;
    page.line(offset, kEmptySlot);
    const uint8_t exercise = row.slotExercise[slot];
    if (exercise >= 4) continue;  // no result in this slot
    page.line(offset, "   ", kExerciseColumn);
    page.line(offset, decimal(exercise + 1u) + " ", kExerciseColumn + 1);
    page.line(offset, row.slotFinished[slot] == 1 ? "OUI" : "NON", kFinishedColumn);
    page.line(offset, errorField(row.errors(slot)), kErrorsColumn);
  }
  page.line(rule + 2, row.name(), kNameColumn);
}

}  // namespace

void showResultsPage(Program& program, int page) {
  ResultsPage window(program);
  window.line(0, kTitle);
  window.line(1, kRuleBelowTitle);
  window.line(2, kHeads);
  const auto& rows = program.data.results.rows;
  for (int k = 0; k < kPupilsPerPage; ++k) {
    showPupil(window, rows[static_cast<std::size_t>(kPupilsPerPage * (page & 1) + k)], k);
  }
}

void showResults(Program& program) {
  showResultsPage(program, 0);
  waitForAnyKey(program, KeySource::Keyboard);
  if (program.data.results.rows[kPupilsPerPage].inUse()) {
    showResultsPage(program, 1);
    waitForAnyKey(program, KeySource::Keyboard);
  }
}

// The rows recorded since the table was last saved or loaded are saved as a
// new file before a load replaces them; when they cannot be, message box 1
// and no load.
void readSavedResults(Program& program) {
  std::string extension(kResultsExtension), name;
  while (selectFileToLoad(program, extension, name) == kSelectorConfirmed) {
    if (!keepRecordedResults(program)) return teacherMessageBox(program, 1);
    const bool loaded = loadResults(program, name);
    showResults(program);  // after a failed load, the table as it was
    if (loaded) return;
  }
}

}  // namespace exo
