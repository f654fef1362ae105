// The teacher menu: fourteen commands to write, load, save, show, print and
// replay, and the hand-over to the login loop for a recording run or a replay.
#include "core/teacher.h"

#include <algorithm>

#include "core/files.h"
#include "core/keys.h"
#include "core/painters.h"
#include "core/program.h"
#include "core/safekeeping.h"
#include "core/selector.h"

namespace exo {

namespace {

constexpr int kFin = 14;

enum Command {
  kWriteExercises = 1,
  kLoadExercises,
  kShowResults,
  kReadSavedResults,
  kReplayLastWork,
  kLoadWork,
  kPrint,
  kSaveWork,
  kAutoSave,
  kSaveExercises,
  kSaveResults,
  kDeleteFile,
  kInitialise,
};

// The exercise choice of a command: 0 to 3, or -1 for "FIN" and the abort key.
int chooseExercise(Program& program) {
  showExerciseChoice(program);
  const int choice = teacherSelection(program, Menu::kExerciseChoice);
  return choice >= 1 && choice <= 4 ? choice - 1 : -1;
}

// An exercise changed since it was last loaded or saved is saved as a new
// file before a load replaces it; when it cannot be, message box 1 and no load.
void loadExercises(Program& program) {
  const int exercise = chooseExercise(program);
  if (exercise < 0) return;
  std::string extension(kExerciseExtension), name;
  while (selectFileToLoad(program, extension, name) == kSelectorConfirmed) {
    if (!keepChangedExercise(program, exercise)) return teacherMessageBox(program, 1);
    if (loadExercise(program, name, exercise)) return;
  }
}

// Commands 5 and 6: a replay of the WorkLog through the login loop, when it holds a turn.
void replayWork(Program& program) {
  if (program.data.log.empty()) return;
  ProgramState& st = program.state();
  st.inputMode = InputMode::kReplay;
  st.logPosition = 0;
  st.runRequest = RunRequest::kRun;
}

// The pupil's name of a work file: its name up to the first ".", at most 16 characters.
std::string pupilNameOf(std::string_view fileName) {
  return std::string(fileName.substr(0, std::min(fileName.find('.'), std::size_t{kFirstNameSize - 1})));
}

void loadWorkFile(Program& program) {
  std::string extension(kWorkExtension), name;
  while (selectFileToLoad(program, extension, name) == kSelectorConfirmed) {
    if (loadWork(program, name)) {
      program.session.pupilName = pupilNameOf(name);
      replayWork(program);
      return;
    }
  }
}

void saveWorkFile(Program& program) {
  std::string extension(kWorkExtension), name;
  if (selectFileToSave(program, extension, name) == kSelectorConfirmed) saveWork(program, name);
}

void toggleAutoSave(Program& program) {
  Session& session = program.session;
  session.autoSave = !session.autoSave;
  showAutoSaveItem(program, session.autoSave);
}

void saveExercises(Program& program) {
  const int exercise = chooseExercise(program);
  if (exercise < 0) return;
  std::string extension(kExerciseExtension), name;
  if (selectFileToSave(program, extension, name) == kSelectorConfirmed) saveExercise(program, name, exercise);
}

// A full table is emptied only once it is safely on disk.
void saveResultsFile(Program& program) {
  std::string extension(kResultsExtension), name;
  if (selectFileToSave(program, extension, name) != kSelectorConfirmed) return;
  if (saveResults(program, name) && program.data.results.full()) program.data.results.resetResults();
}

void deleteChosenFile(Program& program) {
  std::string extension = "*  ", name;
  if (selectFileToDelete(program, extension, name) == kSelectorConfirmed) deleteFile(program, name);
}

void initialise(Program& program) {
  program.data.log.resetWorkLog();
  program.data.results.resetResults();
}

void runCommand(Program& program, int command) {
  switch (command) {
    case kWriteExercises: exerciseEditor(program); break;
    case kLoadExercises: loadExercises(program); break;
    case kShowResults: showResults(program); break;
    case kReadSavedResults: readSavedResults(program); break;
    case kReplayLastWork: replayWork(program); break;
    case kLoadWork: loadWorkFile(program); break;
    case kPrint: printMenu(program); break;
    case kSaveWork: saveWorkFile(program); break;
    case kAutoSave: toggleAutoSave(program); break;
    case kSaveExercises: saveExercises(program); break;
    case kSaveResults: saveResultsFile(program); break;
    case kDeleteFile: deleteChosenFile(program); break;
    case kInitialise: initialise(program); break;
    case kFin: program.state().runRequest = RunRequest::kNone; break;
    default: break;  // the abort key: no command
  }
}

}  // namespace

int teacherSelection(Program& program, Menu menu) {
  ProgramState& st = program.state();
  st.inputMode = InputMode::kTeacher;
  const int choice = selectItem(program, menu, 1, 0);
  st.inputMode = InputMode::kLive;
  return choice;
}

void teacherMessageBox(Program& program, int code) {
  ProgramState& st = program.state();
  st.inputMode = InputMode::kTeacher;
  messageBox(program, code);
  st.inputMode = InputMode::kLive;
}

void teacherMenu(Program& program) {
  ProgramState& st = program.state();
  Screen& s = program.screen;
  // Back from a recording run, the editor opens again at once.
  bool backFromRecording = st.inputMode == InputMode::kTeacher;
  if (st.inputMode == InputMode::kReplay || st.inputMode == InputMode::kTeacher) st.inputMode = InputMode::kLive;
  showTeacherMenu(program, program.session.autoSave);
  int choice = 0;
  while (choice != kFin && st.inputMode == InputMode::kLive) {
    s.hideCursor();
    s.closeCurrentWindow();
    st.inputMode = InputMode::kTeacher;
    if (backFromRecording) {
      choice = kWriteExercises;
      backFromRecording = false;
    } else {
      choice = selectItem(program, Menu::kTeacher, 1, 0);
    }
    st.inputMode = InputMode::kLive;
    runCommand(program, choice);
  }
}

}  // namespace exo
