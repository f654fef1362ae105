/*
 * Draws the worked-answer window and leads through its pages. showWorkedComplements opens the
 * window and calls back for the complements of the key one by one; the callback can use
 * showExpectedAnswer to fill the sentence and answer areas and wait for a key. The helpers write
 * into the screen's current window, so the frame must be opened before any text is drawn.
 */
#include "engines/common/worked.h"

#include <string>

#include "core/cp437.h"
#include "core/keys.h"
#include "core/program.h"
#include "core/text.h"
#include "engines/common/sentence.h"

namespace exo::common {

namespace {

constexpr int kLeft = 3, kTop = 3, kWidth = 74, kHeight = 20;

// Takes the row before the column, the reverse of windowText.
void line(Program& program, int row, int column, std::string_view text, uint8_t attr) {
  program.screen.windowText(program.screen.currentWindow, column, row, text, attr, 0);
}

void blank(Program& program, int row) {
  Screen& s = program.screen;
  s.windowText(s.currentWindow, 1, row, "", s.scheme.boxAttr, 1);
}

// The window with its "Exemple" and "Réponse attendue :" boxes.
void showWorkedAnswerFrame(Program& program) {
  Screen& s = program.screen;
  // The scheme is selected first because the window's and the titles' colours are read from
  // s.scheme after it.
  s.selectScheme(15);
  s.closeCurrentWindow();
  s.currentWindow = s.openWindow(kLeft, kTop, kWidth, kHeight, s.scheme.boxAttr, s.scheme.frameAttr);
  const uint8_t title = s.scheme.highlightFrameAttr;
  line(program, 1, 30, "┌───────────┐"_cp, title);
  line(program, 2, 30, "│  Exemple  │█"_cp, title);
  line(program, 3, 30, "└───────────┘█"_cp, title);
  if (s.isColourDisplay()) line(program, 4, 31, "▀▀▀▀▀▀▀▀▀▀▀▀▀"_cp, title);
  line(program, 10, 1, std::string(kWidth - 2, static_cast<char>(box::kHorizontal)), title);
  line(program, 11, 2, "┌────────────────────┐"_cp, title);
  line(program, 12, 2, "│ Réponse attendue : │"_cp, title);
  line(program, 13, 2, "└────────────────────┘"_cp, title);
}

// A sentence from window line 7 (the sentence) or 15 (an answer), wrapped,
// its first letter as a capital; the lines below that line are blanked first.
void showWorkedText(Program& program, int row, std::string_view displayForm) {
  Screen& s = program.screen;
  std::vector<std::string> lines = wrapLines(displayForm);
  // Index 0 holds the display form's leading space, so the first letter is at index 1.
  if (!lines.empty() && lines[0].size() > 1) lines[0][1] = capital(lines[0][1]);
  for (int r = row; r < row + 3; ++r) blank(program, r);
  for (std::size_t j = 0; j < lines.size() && j < 3; ++j) {
    line(program, row + static_cast<int>(j), 2, lines[j], s.scheme.highlightAttr);
  }
}

// The closing line at line 15; the key read after it.
int showWorkedClosing(Program& program, std::string_view closingLine) {
  Screen& s = program.screen;
  for (int r = 15; r < 18; ++r) blank(program, r);
  line(program, 15, 3, closingLine, s.scheme.highlightAttr);
  return waitForAnyKey(program, KeySource::KeyReader);
}

}  // namespace

int showWorkedComplements(Program& program, std::string_view displayForm,
                          const std::function<int(int complement)>& showComplement, const WorkedClosing& closing) {
  showWorkedAnswerFrame(program);
  program.data.countComplements();
  const int complements = program.state().keyComplements;
  // Without a complement the callback never runs, so the sentence has to be drawn here.
  if (complements == 0) showWorkedText(program, 7, displayForm);
  for (int k = 1; k <= complements; ++k) {
    if (showComplement(k) == key::kAbort) return key::kAbort;
  }
  return showWorkedClosing(program, complements > 0 ? closing.afterComplements : closing.withoutComplement);
}

int showExpectedAnswer(Program& program, std::string_view displayForm, std::string_view answer) {
  showWorkedText(program, 7, displayForm);
  showWorkedText(program, 15, answer);
  return waitForAnyKey(program, KeySource::KeyReader);
}

}  // namespace exo::common
