/*
 * Carries out the steps and verdicts that do not depend on one engine's own checks. Showing the
 * sentence clears the verdicts; the group chosen later is recorded or checked into groupMatch_.
 * sayComplement counts a complement once, and answerZero relies on that count to tell whether the
 * sentence is finished.
 */
#include "engines/objet/exercise_engine.h"

#include "core/driver.h"
#include "core/keys.h"
#include "core/painters.h"
#include "core/program.h"
#include "engines/objet/gapcursor.h"

namespace exo::objet {

void ExerciseEngine::clearAttempt() {
  groupMatch_ = 0;
  clearStepVerdicts();
}

void ExerciseEngine::stepShowSentence(DriverRun& run) {
  showSentence(program_, run.displayForm);
  program_.state().DriverState = 1;
  clearAttempt();
}

void ExerciseEngine::stepInBox(DriverRun& run, int box) {
  showBoxIfChanged(run, box);
  run.menuResult = selectItem(program_, 4, box, 0);
  if (run.menuResult != -1) run.stepResult = dispatchAction(run, run.menuResult, box);
}

void ExerciseEngine::stepChooseGroup(DriverRun& run) {
  showBoxIfChanged(run, 1);
  run.stepResult = chooseGroup(program_, run.displayForm, run.selection);
  program_.state().DriverState = 3;
  // After an abort the state is already 3, but the group is neither kept, recorded nor checked.
  if (run.stepResult == key::kAbort) return;
  keepGroup(run);
  if (recording(program_)) {
    recordGroup(run.selection);
  } else {
    groupMatch_ = checkGroup(run.selection);
  }
}

int ExerciseEngine::verdict(int message, bool error) {
  if (error) countError(program_);
  showVerdictMessage(program_, message);
  return readKey(program_);
}

int ExerciseEngine::answerZero(DriverRun& run) {
  ProgramState& st = program_.state();
  const VerdictNumbers& m = profile_.messages;
  // With two complements in the key, "0" is an error until both are said; with none it is right at
  // once.
  if (!run.said[0] && !run.said[1] && st.keyComplements != 0) return verdict(m.oneComplement, true);
  if (st.complementsDone < st.keyComplements) return verdict(m.anotherComplement, true);
  st.loadSentence = 1;
  ++st.currentSentence;
  return verdict(m.right, false);
}

int ExerciseEngine::sayComplement(DriverRun& run, int complement) {
  // complement must be 1 or 2, as 0 would index before the array.
  bool& said = run.said[complement - 1];
  if (said) return profile_.messages.alreadySaid;
  said = true;
  ++program_.state().complementsDone;
  return profile_.messages.right;
}

}  // namespace exo::objet
