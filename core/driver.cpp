// The frame of the exercise driver, the same in every program: the exercise
// choice, the loop over the sentences, the panels, the counters, the result
// slots and the abort key. The engine performs the step of each state.
#include "core/driver.h"

#include <algorithm>

#include "core/keys.h"
#include "core/painters.h"
#include "core/program.h"

namespace exo {

namespace {

// In a recording run the name is the typed teacher word: it is never shown.
std::string_view panelName(const DriverRun& run) {
  return run.program.state().inputMode == InputMode::kTeacher ? std::string_view() : std::string_view(run.name);
}

// Step 5 of the step loop: the abort key, anywhere, ends the run.
bool abortedStep(DriverRun& run) {
  Program& program = run.program;
  ProgramState& st = program.state();
  // The abort key arrives either as a menu result of -1 or as the key of the last sub-step, so
  // both are tested.
  if (run.menuResult != -1 && run.stepResult != key::kAbort) return false;
  bell(program);
  st.driverExit = DriverExit::kLeave;
  run.end = RunEnd::kAborted;
  if (st.keyCount >= kWorkLogSize) {
    messageBox(program, 2);
    program.data.recordResult(run.name, st.resultSlot, st.currentExercise, st.exerciseErrors, false);
  }
  return true;
}

// Chooses the exercise; false when the pupil left with "FIN" or the abort key.
bool chooseExercise(DriverRun& run) {
  Program& program = run.program;
  ProgramState& st = program.state();
  // A recording run skips the choice: the editor has already set the exercise and the sentence,
  // and they must not be reset.
  if (st.inputMode != InputMode::kTeacher) {
    showExerciseChoice(program);
    const int position = selectItem(program, Menu::kExerciseChoice, 1, 0);
    // Positions 1 to 4 become 0 to 3. "FIN" (5) becomes 4 and the abort key (-1) wraps to 254, so
    // both fail the <= 3 tests below. Without those tests the book would mask the number with 3
    // and read a real exercise.
    st.currentExercise = static_cast<uint8_t>(position - 1);
    st.driverExit = (position == 5 || position == -1) ? DriverExit::kLeave : DriverExit::kGoOn;
    st.currentSentence = 0;
    st.exerciseErrors = 0;
  }
  if (st.currentExercise <= 3 && program.data.book.text(st.currentExercise, st.currentSentence).empty()) {
    messageBox(program, 5);
    // The function still returns true here; runSteps then finds kLeave already set and does
    // nothing.
    st.driverExit = DriverExit::kLeave;
    run.end = RunEnd::kRefused;
  }
  return st.currentExercise <= 3;
}

void runSteps(DriverRun& run) {
  Program& program = run.program;
  ProgramState& st = program.state();
  // Each pass starts a sentence if one is due, refreshes the panel, performs one step and then
  // looks for the abort key. The loop ends when a step sets driverExit.
  while (st.driverExit != DriverExit::kBackToChoice && st.driverExit != DriverExit::kLeave) {
    if (st.loadSentence == LoadSentence::kStart) {
      // Sentence 4 means that all four are done. No record is touched for it, and the end state
      // set here is handled later in the same pass.
      if (st.currentSentence > 3) {
        st.DriverState = static_cast<uint8_t>(program.engine().endState());
      } else {
        run.displayForm = program.data.displayForm(st.currentExercise, st.currentSentence);
        startSentence(run);
      }
    }
    refreshPanel(run);
    if (st.DriverState == program.engine().endState()) {
      // Carries the last box over, so that the assignment after the step leaves lastBox as it was.
      run.box = program.driver.lastBox;
      endOfExercise(run);
    } else {
      program.engine().step(run);
    }
    program.driver.lastBox = static_cast<uint8_t>(run.box);
    if (abortedStep(run)) break;
  }
}

// "Menu" and "Fin": refused in a recording run (message box 3, false);
// otherwise the exercise is written into the pupil's row as not finished.
bool leaveExercise(DriverRun& run) {
  Program& program = run.program;
  if (recording(program)) {
    messageBox(program, 3);
    return false;
  }
  const ProgramState& st = program.state();
  program.data.recordResult(run.name, st.resultSlot, st.currentExercise, st.exerciseErrors, false);
  return true;
}

}  // namespace

bool recording(const Program& program) { return program.data.state.inputMode == InputMode::kTeacher; }

// Resets what belongs to one sentence, while exerciseErrors goes on counting through the exercise.
// The current record must be chosen beforehand, because the complements are counted from it. The
// engine comes last and so finds the fresh state.
void startSentence(DriverRun& run) {
  ProgramState& st = run.program.state();
  run.said[0] = run.said[1] = false;
  run.program.data.countComplements();
  st.complementsDone = 0;
  st.DriverState = 0;
  st.sentenceErrors = 0;
  st.loadSentence = LoadSentence::kGoingOn;
  st.driverExit = DriverExit::kGoOn;
  run.program.engine().startSentence(run);
}

void refreshPanel(DriverRun& run) {
  Program& program = run.program;
  const ProgramState& st = program.state();
  const int instructions = static_cast<int>(program.engine().texts().instructions.size());
  // The counters are redrawn only in state 1, whereas each state from 1 up to the number of
  // instructions has its own instruction.
  if (st.panelMode == PanelMode::kCounters && st.DriverState == 1) {
    showCounters(program, st.currentExercise + 1, st.currentSentence + 1, st.exerciseErrors, panelName(run));
  } else if (st.panelMode == PanelMode::kInstructions && st.DriverState >= 1 && st.DriverState <= instructions) {
    showInstruction(program, st.DriverState);
  }
}

// Runs one turn: choose an exercise, step through it, and come back to the choice until driverExit
// is kLeave. A pupil starts from exercise 0, while a recording run keeps the place set by the
// editor. The return value tells the caller whether the run ended, was aborted or was refused.
RunEnd runExercises(Program& program, std::string_view name) {
  ProgramState& st = program.state();
  DriverRun run(program, name);
  if (st.inputMode != InputMode::kTeacher) {
    st.currentExercise = 0;
    st.currentSentence = 0;
  }
  st.resultSlot = 0;
  st.sentenceErrors = 0;
  st.driverExit = DriverExit::kGoOn;
  program.engine().beginRun(run);
  showDriverScreen(program, st.panelMode, 1, st.DriverState, 0, 0, 0, panelName(run));
  while (st.driverExit != DriverExit::kLeave) {
    // The choice has set kLeave when it returns false, so continue ends the loop through its
    // condition.
    if (!chooseExercise(run)) continue;
    st.loadSentence = LoadSentence::kStart;
    runSteps(run);
  }
  return run.end;
}

void showBoxIfChanged(DriverRun& run, int box, int variant) {
  if (run.program.driver.lastBox != box) showActionBoxes(run.program, box, variant);
  // Set even when nothing is drawn, because runSteps copies it into lastBox after the step.
  run.box = box;
}

int memoireItem(DriverRun& run) {
  showHelp(run.program);
  return waitForAnyKey(run.program, KeySource::KeyReader);
}

int actionItem(DriverRun& run) {
  Program& program = run.program;
  if (recording(program)) {
    messageBox(program, 3);
  } else {
    ProgramState& st = program.state();
    // Only the mode changes here; refreshPanel draws the new panel on a later pass.
    st.panelMode = st.panelMode == PanelMode::kCounters ? PanelMode::kInstructions : PanelMode::kCounters;
  }
  return 0;
}

int grammaireItem(DriverRun& run) {
  Program& program = run.program;
  int key = program.engine().showExplanations();
  if (program.differences().keyAfterExplanations) key = waitForAnyKey(program, KeySource::KeyReader);
  return key;
}

void menuItem(DriverRun& run) {
  Program& program = run.program;
  // The next pass runs endOfExercise, which moves on to the next slot. As the current sentence is
  // still 3 or less, it does not overwrite the unfinished result with a finished one.
  if (leaveExercise(run)) program.state().DriverState = static_cast<uint8_t>(program.engine().endState());
}

void finItem(DriverRun& run) {
  ProgramState& st = run.program.state();
  if (!leaveExercise(run)) return;
  st.DriverState = 0;
  st.driverExit = DriverExit::kLeave;
}

void zeroInRecording(DriverRun& run) {
  ProgramState& st = run.program.state();
  st.DriverState = 0;
  st.driverExit = DriverExit::kLeave;
}

void phraseItem(DriverRun& run, bool clearKeys) {
  Program& program = run.program;
  ProgramState& st = program.state();
  // The error counters stay, because the sentence is not started anew through startSentence.
  st.DriverState = 0;
  if (recording(program) && clearKeys) {
    // Both keys are cleared, so the recording starts again from the first.
    program.data.clearAnswerKey();
    st.complementsDone = 0;
  }
}

void countError(Program& program) {
  ProgramState& st = program.state();
  ++st.sentenceErrors;
  ++st.exerciseErrors;
}

bool workedAnswerDue(const Program& program) {
  const ProgramState& st = program.data.state;
  // True at 3, 6, 9 and so on; the first test keeps 0 out, since 0 % 3 is 0 as well.
  return st.sentenceErrors > 0 && st.sentenceErrors % 3 == 0;
}

void countRecordedComplement(DriverRun& run) {
  Program& program = run.program;
  ProgramState& st = program.state();
  ++st.complementsDone;
  if (st.complementsDone > 1) {
    uint8_t* first = program.data.currentRecord() + kTextSize;
    uint8_t* second = first + program.data.book.layout().keySize;
    // With starts 3 and 0 the keys are swapped to 0 and 3, and complementsIn then sees the second
    // one. Only keyDataSize bytes move, so a reserved byte stays in its place.
    if (second[0] == 0 && first[0] != 0) {
      std::swap_ranges(first, first + program.data.book.layout().keyDataSize, second);
    }
    st.driverExit = DriverExit::kLeave;
  }
}

void endOfExercise(DriverRun& run) {
  Program& program = run.program;
  ProgramState& st = program.state();
  // Only an exercise worked to its end gets a summary and a finished result. The result must be
  // written before the slot and the error count change below.
  if (st.currentSentence > 3) {
    showExerciseSummary(program, st.exerciseErrors);
    waitForAnyKey(program, KeySource::KeyReader);
    program.data.recordResult(run.name, st.resultSlot, st.currentExercise, st.exerciseErrors, true);
  }
  st.driverExit = DriverExit::kBackToChoice;
  // Slots run from 0 to 3, so the turn ends after its fourth exercise.
  if (st.resultSlot >= 3) {
    messageBox(program, 2);
    st.driverExit = DriverExit::kLeave;
  } else {
    ++st.resultSlot;
  }
  st.DriverState = 0;
  st.exerciseErrors = 0;
}

}  // namespace exo
