/*
 * Paints the menus, panels, help, verdicts and prompts from fixed layout tables and from the texts
 * of the current engine. A painter selects its colour scheme before it reads any attribute, since
 * the attributes come from the scheme selected last. Painters that open a window first close the
 * current one and then keep the new slot in currentWindow, where later writes and the next painter
 * find it. The layout tables also serve the menu code, which redraws single items from them to
 * move the highlight, so their order and numbering are shared.
 */
#include "core/painters.h"

#include <algorithm>

#include "core/cp437.h"
#include "core/program.h"

namespace exo {

namespace layout {

// Entry 0 is blank so that item numbers, which start at 1, index the table directly. The numbers
// are the row, then the column.
const PositionedText kPupilMenu[3] = {
    {},
    {9, 33, " Explications "_cp},
    {16, 34, " Exercices "_cp},
};

namespace {
// Items 1 to 7 form the left column and 8 to 14 the right one, with item n + 7 on the row of item
// n: items 1 and 8 are both on row 3. The Left and Right keys of the menu add or take away 7, so
// an item added or moved must keep this pairing.
constexpr PositionedText kTeacherMenu[15] = {
    {},
    {3, 10, "Ecrire les exercices"_cp},
    {6, 10, "Charger les exercices"_cp},
    {9, 7, "Lire de suite les résultats "_cp},
    {12, 6, "Lire les résultats enregistrés"_cp},
    {15, 4, "Revoir le travail du dernier élève"_cp},
    {18, 8, "Charger le travail d'un élève"_cp},
    {21, 16, "Imprimer"_cp},
    {3, 43, "Sauvegarde du travail d'un élève"_cp},
    {6, 45, "Sauvegarde automatique : OUI"_cp},
    {9, 47, "Sauvegarde des exercices"_cp},
    {12, 47, "Sauvegarde des résultats"_cp},
    {15, 50, "Détruire un fichier"_cp},
    {18, 54, "Initialiser"_cp},
    {21, 58, "Fin"_cp},
};
// Both texts have the same length, so one overwrites the other in place and the box around them
// still fits.
constexpr std::string_view kAutoSaveOn = "Sauvegarde automatique : OUI"_cp;
constexpr std::string_view kAutoSaveOff = "Sauvegarde automatique : NON"_cp;
}  // namespace

PositionedText teacherMenuItem(const Program& program, int item) {
  // The entry is copied, so the text of item 9 can follow the setting while the table stays
  // constant. Item numbers are clamped: 0 gives item 1 and 20 gives item 14.
  PositionedText text = kTeacherMenu[std::clamp(item, 1, 14)];
  if (item == 9) text.text = program.session.autoSave ? kAutoSaveOn : kAutoSaveOff;
  return text;
}

// Three entries make one item: item n takes entries 3n - 2 to 3n, so item 2 is entries 4 to 6 and
// item 5 (FIN) is 13 to 15. Rows and columns count within the window, not on the screen.
const PositionedText kExerciseChoice[16] = {
    {},
    {1, 8, "╓────────────╖"_cp}, {2, 8, "║ Exercice 1 ║"_cp}, {3, 8, "╙────────────╜"_cp},
    {5, 8, "╓────────────╖"_cp}, {6, 8, "║ Exercice 2 ║"_cp}, {7, 8, "╙────────────╜"_cp},
    {9, 8, "╓────────────╖"_cp}, {10, 8, "║ Exercice 3 ║"_cp}, {11, 8, "╙────────────╜"_cp},
    {13, 8, "╓────────────╖"_cp}, {14, 8, "║ Exercice 4 ║"_cp}, {15, 8, "╙────────────╜"_cp},
    {17, 12, "╓─────╖"_cp}, {18, 12, "║ FIN ║"_cp}, {19, 12, "╙─────╜"_cp},
};

const PositionedText kPrintMenu[7] = {
    {},
    {2, 6, "┌────────────────────────┐"_cp},
    {3, 6, "│ Imprimer les exercices │"_cp},
    {4, 6, "└────────────────────────┘"_cp},
    {6, 3, "┌───────────────────────────────┐"_cp},
    {7, 3, "│ Imprimer le tableau résultats │"_cp},
    {8, 3, "└───────────────────────────────┘"_cp},
};

const PositionedText kSelectorChoices[3] = {
    {},
    {13, 26, " CONFIRMER "_cp},
    {16, 26, "  ANNULER  "_cp},
};

}  // namespace layout

std::string decimal(unsigned n) { return std::to_string(n); }

// Gives at least three characters, so that the counter keeps its width up to 999: 7 becomes " 7 ",
// 42 becomes " 42" and 100 stays as it is. A number below 10 passes both tests and gets a blank on
// each side.
std::string errorField(unsigned n) {
  std::string c = decimal(n);
  if (n < 100) c = " " + c;
  if (n < 10) c += " ";
  return c;
}

void showPupilMenu(Program& program) {
  Screen& s = program.screen;
  s.closeCurrentWindow();
  s.selectScheme(2);
  s.clearScreen(s.scheme.plainAttr);
  s.drawBoxedText(layout::kPupilMenu[1]);
  s.drawBoxedText(layout::kPupilMenu[2]);
}

void showTeacherMenu(Program& program, bool autoSave) {
  Screen& s = program.screen;
  // Stored before the drawing, because teacherMenuItem reads it to choose the text of item 9.
  program.session.autoSave = autoSave;
  s.selectScheme(1);
  s.closeCurrentWindow();
  s.clearScreen(s.scheme.plainAttr);
  for (int item = 1; item <= 14; ++item) s.drawBoxedText(layout::teacherMenuItem(program, item));
}

void showAutoSaveItem(Program& program, bool autoSave) {
  Screen& s = program.screen;
  program.session.autoSave = autoSave;
  s.selectScheme(1);
  s.putPositioned(layout::teacherMenuItem(program, 9), s.scheme.boxAttr);
}

void showExerciseChoice(Program& program) {
  Screen& s = program.screen;
  s.selectScheme(5);
  s.closeCurrentWindow();
  // The window stays open on return: the menu draws its highlight into currentWindow.
  s.currentWindow = s.openWindow(24, 2, 31, 21, s.scheme.boxAttr, s.scheme.frameAttr);
  for (int entry = 1; entry <= 15; ++entry) {
    const PositionedText& t = layout::kExerciseChoice[entry];
    s.windowText(s.currentWindow, t.column, t.row, t.text, s.scheme.plainAttr, 0);
  }
}

void showActionBoxes(Program& program, int box, int variant) {
  Screen& s = program.screen;
  s.selectScheme(4);
  s.clearArea(2, 17, 79, 24, s.scheme.plainAttr);
  const auto& table = program.engine().texts().screenTable;
  // This walks all the entries of the box, while the menu highlights by itemEntries. An entry
  // number past the end of the screen table is skipped.
  for (const uint8_t entry : program.engine().actionBox(box, variant).entries) {
    if (entry < table.size()) s.drawBoxedText(table[entry]);
  }
}

void showDriverScreen(Program& program, PanelMode panelMode, int box, int state, int exercise, int sentence,
                      unsigned errors, std::string_view name) {
  Screen& s = program.screen;
  s.closeCurrentWindow();
  s.selectScheme(4);
  s.clearScreen(s.scheme.plainAttr);
  showActionBoxes(program, box, 0);
  // In teacher mode only the action boxes are shown, whatever panel was asked for.
  if (program.state().inputMode == InputMode::kTeacher) return;
  if (panelMode == PanelMode::kCounters) showCounters(program, exercise, sentence, errors, name);
  if (panelMode == PanelMode::kInstructions) showInstruction(program, state);
}

// Draws four boxes in a row and shifts them all left by half the length of the name. Each column
// adds the lengths of the fields before it, which keeps 5 cells between one text and the next. For
// exercise 2, sentence 3, 7 errors and "Paul", h is 2 and the columns are 10, 29, 46 and 64; the
// first text is 14 long and ends at 23, the second starts at 29.
void showCounters(Program& program, int exercise, int sentence, unsigned errors, std::string_view name) {
  Screen& s = program.screen;
  const std::string a = decimal(static_cast<unsigned>(exercise)) + " ";
  const std::string b = decimal(static_cast<unsigned>(sentence)) + " ";
  const std::string c = errorField(errors);
  const std::string n = std::string(name) + " ";
  const int h = static_cast<int>(n.size()) / 2;
  const int la = static_cast<int>(a.size()), lb = static_cast<int>(b.size()), lc = static_cast<int>(c.size());
  s.selectScheme(3);
  s.closeCurrentWindow();
  // The labels are named first: clang 14 crashes on a _cp literal inside the
  // initializer of an object with a destructor.
  constexpr std::string_view kExerciseLabel = " Exercice : "_cp;
  constexpr std::string_view kSentenceLabel = " Phrase : "_cp;
  constexpr std::string_view kErrorsLabel = " Erreurs :"_cp;
  const std::string t1 = std::string(kExerciseLabel) + a;
  const std::string t2 = std::string(kSentenceLabel) + b;
  const std::string t3 = std::string(kErrorsLabel) + c;
  const std::string t4 = " " + n;
  const auto boxed = [&](int column, const std::string& text) {
    // The clamp comes before the cast: with h at 13 the first column would be -1, which as a byte
    // is 255.
    s.drawBoxedText(PositionedText{3, static_cast<uint8_t>(std::max(column, 1)), text});
  };
  boxed(12 - h, t1);
  boxed(30 + la - 1 - h, t2);
  boxed(46 + la + lb - 2 - h, t3);
  boxed(63 + la + lb + lc - 4 - h, t4);
}

void showInstruction(Program& program, int state) {
  Screen& s = program.screen;
  const EngineTexts& texts = program.engine().texts();
  // States count from 1. One out of range returns before the current window is closed, so the
  // panel already shown stays.
  if (state < 1 || state > static_cast<int>(texts.instructions.size())) return;
  const Instruction& i = texts.instructions[static_cast<std::size_t>(state - 1)];
  s.closeCurrentWindow();
  s.selectScheme(9);
  s.currentWindow =
      s.openWindow(i.column, 1, static_cast<int>(i.text.size()) + 4, 6, s.scheme.boxAttr, s.scheme.frameAttr);
  s.windowText(s.currentWindow, 2, 2, texts.instructionFirstLine, s.scheme.boxAttr, 1);
  s.windowText(s.currentWindow, 2, 3, i.text, s.scheme.boxAttr, 1);
}

void showHelp(Program& program) {
  Screen& s = program.screen;
  const HelpScreen& help = program.engine().texts().help;
  s.selectScheme(10);
  s.closeCurrentWindow();
  s.currentWindow = s.openWindow(help.left, help.top, help.width, help.height, s.scheme.boxAttr, s.scheme.frameAttr);
  for (std::size_t k = 0; k < help.names.size(); ++k) {
    // Names go on every second line: 2, 4, 6 and so on. The loop counts the names alone, so there
    // must be at least as many explanations.
    const int line = 2 * static_cast<int>(k + 1);
    s.windowText(s.currentWindow, help.nameColumn, line, help.names[k], s.scheme.shadowAttr, 0);
    s.windowText(s.currentWindow, help.explanationColumn, line, help.explanations[k], s.scheme.boxAttr, 0);
  }
}

void showVerdictMessage(Program& program, int message) {
  Screen& s = program.screen;
  const auto& verdicts = program.engine().texts().verdicts;
  // Unlike the instructions, verdicts are indexed by the message number itself, so entry 0 is
  // never shown and a table of 5 entries serves messages 1 to 4. An empty text also returns here
  // below, before the earlier window is closed.
  if (message < 1 || message >= static_cast<int>(verdicts.size())) return;
  const VerdictText& v = verdicts[static_cast<std::size_t>(message)];
  if (v.text.empty()) return;
  s.selectScheme(6);
  s.closeCurrentWindow();
  if (v.secondLine.empty()) {
    s.currentWindow =
        s.openWindow(v.column, v.row - 1, static_cast<int>(v.text.size()) + 4, 5, s.scheme.boxAttr, s.scheme.frameAttr);
    s.windowText(s.currentWindow, 2, 2, v.text, s.scheme.boxAttr, 1);
  } else {
    // With two lines the second one sets the width, so the first must not be longer; the window is
    // one row higher than for a single line.
    s.currentWindow = s.openWindow(v.column, v.row - 1, static_cast<int>(v.secondLine.size()) + 4, 6,
                                   s.scheme.boxAttr, s.scheme.frameAttr);
    s.windowText(s.currentWindow, 2, 2, v.text, s.scheme.boxAttr, 1);
    s.windowText(s.currentWindow, 2, 3, v.secondLine, s.scheme.boxAttr, 1);
  }
}

void showExerciseSummary(Program& program, unsigned errors) {
  Screen& s = program.screen;
  constexpr std::string_view first = "Vous avez terminé l'exercice"_cp;
  std::string second;
  if (errors == 0) {
    second = "sans aucune erreur."_cp;
  } else if (errors == 1) {
    second = "avec une seule erreur."_cp;
  } else {
    // Plain literals are enough here: these letters are ASCII, which has the same codes in CP437.
    second = "avec " + decimal(errors) + " erreurs.";
  }
  s.selectScheme(7);
  s.closeCurrentWindow();
  s.currentWindow = s.openWindow(24, 18, static_cast<int>(first.size()) + 4, 6, s.scheme.boxAttr, s.scheme.frameAttr);
  s.windowText(s.currentWindow, 2, 2, first, s.scheme.boxAttr, 1);
  s.windowText(s.currentWindow, 2, 3, second, s.scheme.boxAttr, 1);
}

int showFirstNameScreen(Program& program) {
  Screen& s = program.screen;
  constexpr std::string_view kPrompt = " Veuillez écrire votre prénom :"_cp;  // named first (clang 14)
  std::string prompt(kPrompt);
  // Padded to the window's width less 4, so the cells where the name is typed get the box colour
  // too.
  prompt.resize(58, ' ');
  s.closeCurrentWindow();
  s.selectScheme(8);
  s.clearScreen(s.scheme.plainAttr);
  s.currentWindow = s.openWindow(8, 11, 62, 5, s.scheme.boxAttr, s.scheme.frameAttr);
  s.windowText(s.currentWindow, 2, 2, prompt, s.scheme.boxAttr, 1);
  // The caller needs the slot to place the cursor in this window, after the prompt, before it
  // starts the line editor.
  return s.currentWindow;
}

void showTeacherPrompt(Program& program, std::string_view text) {
  Screen& s = program.screen;
  s.selectScheme(12);
  // Closing the current window first lets askWord show the prompt again after a refused word
  // without piling up windows.
  s.closeCurrentWindow();
  s.currentWindow =
      s.openWindow(20, 2, static_cast<int>(text.size()) + 2, 5, s.scheme.highlightAttr, s.scheme.frameAttr);
  s.windowText(s.currentWindow, 1, 2, text, s.scheme.highlightAttr, 1);
}

}  // namespace exo
