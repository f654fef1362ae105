// The program's start-up, its login loop and the pupil's turn.
#include "core/shell.h"

#include "core/cp437.h"
#include "core/driver.h"
#include "core/files.h"
#include "core/keys.h"
#include "core/painters.h"
#include "core/program.h"
#include "core/safekeeping.h"
#include "core/teacher.h"
#include "core/text.h"

namespace exo {

namespace {

// The results table is full: no run; with automatic saving the rows recorded
// since it was last saved or loaded are saved as a new file named after the
// last pupil, never over a file, and the table is emptied (only when the save
// worked: a failed save shows message box 1 and keeps them).
void refuseRunWithFullTable(Program& program) {
  const TeacherKeys teacher(program);  // the keys that close the boxes belong to no pupil's turn
  messageBox(program, 2);
  if (!program.session.autoSave) return;
  if (keepRecordedResults(program)) {
    program.data.results.resetResults();
  } else {
    messageBox(program, 1);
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
      session.recordingInProgress = true;
      if (runExercises(program, session.typedName) != RunEnd::kEnded) restoreEditedSentence(program);
      session.recordingInProgress = false;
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
  } catch (...) {
    // A fault that the program did not foresee ends it too: what the class
    // did is saved first, as new files that replace nothing.
    saveWhatWouldBeLost(program);
    throw;
  }
  saveWhatWouldBeLost(program);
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
