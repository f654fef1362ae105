// The painters of the common screens. Each selects its colour scheme, closes
// the window that the previous screen left open, and draws its texts.
#pragma once

#include <string>
#include <string_view>

#include "core/data.h"
#include "core/screen.h"

namespace exo {

class Program;

// The texts of the menus that the menu drawer highlights.
namespace layout {
extern const PositionedText kPupilMenu[3];        // entries 1 and 2
extern const PositionedText kExerciseChoice[16];  // window lines, entries 1 to 15
extern const PositionedText kPrintMenu[7];        // window lines, entries 1 to 6
extern const PositionedText kSelectorChoices[3];  // " CONFIRMER ", "  ANNULER  " in the selector window
PositionedText teacherMenuItem(const Program& program, int item);  // item 9 shows OUI or NON
}  // namespace layout

void showPupilMenu(Program& program);
void showTeacherMenu(Program& program, bool autoSave);
void showAutoSaveItem(Program& program, bool autoSave);
void showExerciseChoice(Program& program);
void showDriverScreen(Program& program, PanelMode panelMode, int box, int state, int exercise, int sentence,
                      unsigned errors, std::string_view name);
void showActionBoxes(Program& program, int box, int variant);
void showCounters(Program& program, int exercise, int sentence, unsigned errors, std::string_view name);
void showInstruction(Program& program, int state);
void showHelp(Program& program);
void showVerdictMessage(Program& program, int message);
void showExerciseSummary(Program& program, unsigned errors);
int showFirstNameScreen(Program& program);
// The teacher's one-line prompt window (column 20, row 2, scheme 12).
void showTeacherPrompt(Program& program, std::string_view text);

// Decimal digits of a number.
std::string decimal(unsigned n);
// The three-character error field: " 5 ", " 12", "100".
std::string errorField(unsigned n);

}  // namespace exo
