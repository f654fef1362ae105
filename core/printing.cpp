// "Imprimer": an exercise's four sentences, or the results table drawn with
// "!", "-" and "#". Each printout is one printer job; its lines are written as
// to the text-mode printer device, where every line feed becomes CR LF.
#include <string>

#include "core/cp437.h"
#include "core/painters.h"
#include "core/program.h"
#include "core/teacher.h"

namespace exo {

namespace {


constexpr std::string_view kTitle = " !########### RESULTATS DES EXERCICES ############"_cp;
constexpr std::string_view kRule = "-!------------------!----------!------!-----------"_cp;
constexpr std::string_view kHeads = " !  NOM DE L'ELEVE  ! EXERCICE ! FINI ! ERREUR(S) "_cp;

// The text-mode device: each line feed is sent as CR LF.
std::string deviceBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// "Erreur sur" / "le périphérique...".
void deviceError(Program& program) { teacherMessageBox(program, 1); }

// A job the printer does not take is reported, never taken for printed.
void send(Program& program, const std::string& job) {
  if (!program.platform.printJob(job)) deviceError(program);
}

void showPrintMenu(Program& program) {
  Screen& s = program.screen;
  s.closeCurrentWindow();
  s.selectScheme(13);
  s.currentWindow = s.openWindow(21, 6, 37, 11, s.scheme.boxAttr, s.scheme.frameAttr);
  for (int entry = 1; entry <= 6; ++entry) {
    const PositionedText& t = layout::kPrintMenu[entry];
    s.windowText(s.currentWindow, t.column, t.row, t.text, s.scheme.plainAttr, 0);
  }
}

// One slot line of a results row: the NUL bytes take no column on the printer.
std::string slotLine(const StudentRow& row, int slot) {
  using namespace std::string_literals;
  std::string line = "   ! ";
  if (slot == 0) {
    std::string name(row.name());
    name += '\0';
    name.resize(kFirstNameSize, ' ');
    name += '\0';
    line += name;
  } else {
    line += std::string(16, ' ');
  }
  line += " !    ";
  const uint8_t exercise = row.slotExercise[slot];
  const bool result = exercise < 4;
  line += result ? decimal(exercise + 1u) + " "s + '\0' : "--"s + '\0';
  line += "    ! ";
  line += result ? (row.slotFinished[slot] == 1 ? "OUI" : "NON") : "---";
  line += "  !   ";
  line += result ? errorField(row.errors(slot)) + '\0' : " ---"s;
  line += '\n';
  return line;
}

}  // namespace

std::string exercisePrintout(const Program& program, int exercise) {
  std::string text = "\nExercice " + decimal(static_cast<unsigned>(exercise + 1)) + "\n----------\n";
  for (int s = 0; s < 4; ++s) {
    text += "Phrase " + decimal(static_cast<unsigned>(s + 1)) + "\n--------\n";
    text += program.data.book.text(exercise, s);
    text += '\n';
  }
  return deviceBytes(text);
}

std::string resultsPrintout(const Program& program) {
  std::string text = "\n  ";
  for (const std::string_view line : {kTitle, kRule, kHeads, kRule}) {
    text += "  ";
    text += line;
    text += '\n';
  }
  for (const StudentRow& row : program.data.results.rows) {
    if (row.firstName[0] == ' ') continue;
    for (int slot = 0; slot < 4; ++slot) text += slotLine(row, slot);
    text += "  ";
    text += kRule;
    text += '\n';
  }
  return deviceBytes(text);
}

void printExercise(Program& program) {
  showExerciseChoice(program);
  const int choice = teacherSelection(program, Menu::kExerciseChoice);
  if (choice < 1 || choice > 4) return;
  send(program, exercisePrintout(program, choice - 1));
}

void printResults(Program& program) { send(program, resultsPrintout(program)); }

void printMenu(Program& program) {
  showPrintMenu(program);
  const int choice = teacherSelection(program, Menu::kPrint);
  if (choice == -1) return;
  if (!program.platform.printerReady()) return deviceError(program);
  if (choice == 1) printExercise(program);
  if (choice == 2) printResults(program);
}

}  // namespace exo
