// The program's start-up, its login loop and the pupil's turn.
#include "core/shell.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/cp437.h"
#include "core/driver.h"
#include "core/files.h"
#include "core/keys.h"
#include "core/painters.h"
#include "core/program.h"
#include "core/teacher.h"
#include "core/text.h"

namespace exo {

namespace {

// The results table is full: no run; with automatic saving the table is
// saved under the last pupil's name and emptied (only when the save worked).
void refuseRunWithFullTable(Program& program) {
  {
    const TeacherKeys teacher(program);  // the key that closes the box belongs to no pupil's turn
    messageBox(program, 2);
  }
  if (program.session.autoSave) {
    const auto& last = program.data.results.rows[kResultRows - 1];
    if (saveResults(program, automaticName(last.name(), "res"))) program.data.results.resetResults();
  }
}

// After a live pupil's turn: the work is saved, the results move to the next row.
void endPupilTurn(Program& program) {
  ResultsTable& results = program.data.results;
  if (program.session.autoSave) saveWork(program, automaticName(program.session.pupilName, "trv"));
  if (results.resultsRowCount < kResultRows &&
      results.rows[static_cast<std::size_t>(results.resultsRowCount)].inUse()) {
    ++results.resultsRowCount;
  }
  program.session.turnInProgress = false;
}

// Why a save at the end failed, for the teacher.
std::string failureReason(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT: return "le disque est plein";
    case EFBIG: return "la taille des fichiers est limitée";
    case EACCES:
    case EPERM:
    case EROFS: return "écriture refusée";
    case ENOENT:
    case ENOTDIR: return "le dossier n'existe pas";
    case EEXIST: return "aucun nom de fichier n'est libre";
    case 0: return "le fichier est protégé en écriture";
    default: return std::strerror(error);
  }
}

std::string shownPath(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return (ec ? path : absolute).lexically_normal().string();
}

void failedEndSave(Program& program, const std::string& what, const std::filesystem::path& where, int error) {
  program.endReport.lines.push_back(what + " dans " + shownPath(where) + " (" + failureReason(error) + ").");
  program.endReport.saveFailed = true;
}

// The program was told to end during a live pupil's turn: the turn ends as at
// its end, its work saved when automatic saving is on; nothing is shown.
void endInterruptedTurn(Program& program) {
  Session& session = program.session;
  if (!session.turnInProgress) return;
  session.turnInProgress = false;
  if (!session.autoSave) return;
  const std::string pupil = cp437ToUtf8(session.pupilName);
  const std::string name = automaticName(session.pupilName, kWorkExtension);
  int error = 0;
  if (const auto path = saveWorkQuietly(program, name, error)) {
    program.endReport.lines.push_back("travail de " + pupil + " enregistré dans " + shownPath(*path) + ".");
  } else {
    failedEndSave(program, "le travail de " + pupil + " n'a pas pu être enregistré",
                  program.settings.folder / cp437ToUtf8(name), error);
  }
}

// Results recorded since the table was last saved, loaded or emptied are
// saved as a new file named after the last pupil, whatever the automatic
// saving: they would be lost with the program.
void saveUnsavedResults(Program& program) {
  const ResultsTable& results = program.data.results;
  if (!results.recordedSinceSaved) return;
  const StudentRow* last = results.lastRowInUse();
  // A row without a first name gives the automatic names' stand-in (SANSNOM).
  const std::string_view firstName = last != nullptr ? last->name() : std::string_view();
  int error = 0;
  if (const auto path = saveResultsAsNewFile(program, firstName, error)) {
    program.endReport.lines.push_back("résultats des élèves enregistrés dans " + shownPath(*path) + ".");
  } else {
    failedEndSave(program, "les résultats des élèves n'ont pas pu être enregistrés", program.settings.folder, error);
  }
}

void loginLoop(Program& program) {
  ProgramState& st = program.state();
  Session& session = program.session;
  session.autoSave = false;
  program.data.resetProgramState();
  removeStaleTemporaryFiles(program);
  loadDefaultExercises(program);
  st.inputMode = InputMode::kLive;
  for (;;) {
    st.currentExercise = 0;
    st.currentSentence = 0;
    if (st.inputMode == InputMode::kLive) askFirstName(program, session.typedName);
    const bool teacher = equalIgnoringCase(session.typedName, program.settings.teacherWord);
    st.runRequest = teacher ? RunRequest::kNone : RunRequest::kRun;
    if (equalIgnoringCase(session.typedName, "FIN")) return;
    if (st.runRequest != RunRequest::kNone) {
      session.pupilName = session.typedName;
      program.data.log.resetWorkLog();
      st.logPosition = 0;
    } else {
      teacherMenu(program);
      if (st.runRequest == RunRequest::kNone) continue;
    }
    // A recording run writes no result: only pupils' turns and replays wait
    // for room in the table.
    if (st.inputMode != InputMode::kTeacher && program.data.results.full()) {
      refuseRunWithFullTable(program);
      continue;
    }
    st.menuMemoryReset = true;
    if (st.inputMode == InputMode::kTeacher) {
      if (runExercises(program, session.typedName) != RunEnd::kEnded) restoreEditedSentence(program);
    } else {
      st.panelMode = PanelMode::kCounters;
      st.keyCount = 0;
      session.turnInProgress = st.inputMode == InputMode::kLive;
      pupilTurn(program, session.pupilName);
    }
    if (st.inputMode == InputMode::kLive) endPupilTurn(program);
  }
}

}  // namespace

void programMain(Program& program) {
  try {
    loginLoop(program);
  } catch (const EndRequest& request) {
    // The terminal went away or the program was told to stop, at a wait for
    // a key: no screen and no key any more, only the saves.
    program.endReport.signal = request.signal;
    endInterruptedTurn(program);
  }
  saveUnsavedResults(program);
}

void pupilTurn(Program& program, const std::string& firstName) {
  showPupilMenu(program);
  const int position = selectItem(program, Menu::kPupil, 1, 0);
  if (position == 1) {
    program.engine().showExplanations();
    if (program.differences().keyAfterExplanations) waitForAnyKey(program, KeySource::KeyReader);
    showHelp(program);
    waitForAnyKey(program, KeySource::KeyReader);
    const int key = program.engine().showWorkedAnswer(program.data.displayForm(0, 0));
    if (key != key::kAbort) runExercises(program, firstName);
  } else if (position == 2) {
    runExercises(program, firstName);
  }
}

}  // namespace exo
