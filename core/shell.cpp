// The program's start-up, its login loop and the pupil's turn.
#include "core/shell.h"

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
}

}  // namespace

void programMain(Program& program) {
  ProgramState& st = program.state();
  Session& session = program.session;
  session.autoSave = false;
  program.data.resetProgramState();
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
    if (program.data.results.full()) {
      refuseRunWithFullTable(program);
      continue;
    }
    st.menuMemoryReset = true;
    if (st.inputMode == InputMode::kTeacher) {
      runExercises(program, session.typedName);
    } else {
      st.panelMode = PanelMode::kCounters;
      st.keyCount = 0;
      pupilTurn(program, session.pupilName);
    }
    if (st.inputMode == InputMode::kLive) endPupilTurn(program);
  }
}

void pupilTurn(Program& program, const std::string& firstName) {
  showPupilMenu(program);
  const int position = selectItem(program, 2, 1, 0);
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
