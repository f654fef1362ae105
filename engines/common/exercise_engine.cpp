/*
 * Carries a sentence through the steps shared by the engines, with DriverState recording the point
 * reached. A choice in a box passes through dispatchAction and actionBoxItem to one item, and the
 * key that ended the item comes back the same way into run.stepResult. groupMatch_ belongs to one
 * attempt at a complement, while run.said and complementsDone outlast it and decide the verdict of
 * "0".
 */
#include "engines/common/exercise_engine.h"

#include "core/driver.h"
#include "core/keys.h"
#include "core/painters.h"
#include "core/program.h"
#include "engines/common/gapcursor.h"

namespace exo::common {

namespace {

// The items of the first action box, by position; the first three are in
// every box.
enum Item { kMemoire = 1, kAction, kGrammaire, kMenu, kEmptyBox, kFin, kZero };
// The items of the validation box after the first three.
enum ValidationItem { kValidationMenu = 4, kReponse, kValidationPhrase };

}  // namespace

// ----- Steps -----------------------------------------------------------------

void ExerciseEngine::clearAttempt() {
  // The said flags and complementsDone are left alone here, so a complement already found still
  // counts when the sentence is shown again.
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
  // A result of -1 chooses no item: nothing is dispatched and stepResult keeps the value it had.
  run.menuResult = selectItem(program_, Menu::kActionBoxes, box, 0);
  if (run.menuResult != -1) run.stepResult = dispatchAction(run, run.menuResult, box);
}

void ExerciseEngine::stepChooseGroup(DriverRun& run) {
  showBoxIfChanged(run, 1);
  run.stepResult = chooseGroup(program_, run.displayForm, run.selection);
  // State 3 is set before the key is tested, so an abort leaves it set too, with no group kept,
  // recorded or checked.
  program_.state().DriverState = 3;
  if (run.stepResult == key::kAbort) return;
  keepGroup(run);
  if (recording(program_)) {
    recordGroup(run.selection);
  } else {
    groupMatch_ = checkGroup(run.selection);
  }
}

// ----- Items of the action boxes -----------------------------------------------

int ExerciseEngine::dispatchAction(DriverRun& run, int position, int box) {
  // The code is held while the window closes, because the item may still need its window until its
  // last key is read.
  const int code = actionBoxItem(run, position, box);
  program_.screen.closeCurrentWindow();
  return code;
}

int ExerciseEngine::actionBoxItem(DriverRun& run, int position, int box) {
  switch (position) {
    case kMemoire: return memoireItem(run);
    case kAction: return actionItem(run);
    case kGrammaire: {
      const int code = grammaireItem(run);
      return profile_.steps.grammaireReturnsKey ? code : 0;
    }
    // From position 4 on, the meaning depends on the box: 5 is the empty box in box 1 but
    // "Réponse" in the validation box.
    default: return box == 1 ? firstBoxItem(run, position) : boxItem(run, position, box);
  }
}

int ExerciseEngine::firstBoxItem(DriverRun& run, int position) {
  switch (position) {
    case kMenu: menuItem(run); break;
    case kEmptyBox: program_.state().DriverState = 2; break;
    case kFin: finItem(run); break;
    case kZero: return zeroItem(run);
    default: break;
  }
  return 0;
}

int ExerciseEngine::validationItem(DriverRun& run, int position) {
  switch (position) {
    case kValidationMenu: menuItem(run); break;
    case kReponse: return reponseItem(run);
    case kValidationPhrase: phraseItem(run); break;
    default: break;
  }
  return 0;
}

// "0": in a recording run the sentence has no further complement; otherwise
// the verdict, and the worked answer when it is due.
int ExerciseEngine::zeroItem(DriverRun& run) {
  if (recording(program_)) {
    zeroInRecording(run);
    return 0;
  }
  const int code = answerZero(run);
  if (verdictEndsAction(code)) return code;
  // answerZero sets kStart only on a right answer, so a state still at kGoingOn means that the
  // verdict was wrong.
  return workedAnswerAfter(run, code, program_.state().loadSentence == LoadSentence::kGoingOn);
}

// ----- Verdicts -------------------------------------------------------------------

int ExerciseEngine::verdict(int message, bool error) {
  // The error is counted before the wait, so dismissing the message with the abort key does not
  // lose it.
  if (error) countError(program_);
  showVerdictMessage(program_, message);
  return waitForAnyKey(program_, KeySource::KeyReader);
}

int ExerciseEngine::answerZero(DriverRun& run) {
  ProgramState& st = program_.state();
  const VerdictNumbers& m = profile_.messages;
  // With two complements in the key, none said gives oneComplement, one said and done gives
  // anotherComplement (1 < 2), and both done gives right. With none in the key, "0" is right at
  // once.
  if (!run.said[0] && !run.said[1] && st.keyComplements != 0) return verdict(m.oneComplement, true);
  if (st.complementsDone < st.keyComplements) return verdict(m.anotherComplement, true);
  st.loadSentence = LoadSentence::kStart;
  ++st.currentSentence;
  return verdict(m.right, false);
}

int ExerciseEngine::afterResponse(DriverRun& run, int verdictKey, bool wrong) {
  if (verdictEndsAction(verdictKey)) return verdictKey;
  // An abort that ends the action has returned above and leaves DriverState as it was.
  program_.state().DriverState = 0;
  return workedAnswerAfter(run, verdictKey, wrong);
}

bool ExerciseEngine::verdictEndsAction(int verdictKey) const {
  return profile_.steps.verdictKeyEndsAction && verdictKey == key::kAbort;
}

// Every third error on the sentence, a wrong verdict is followed by the worked answer.
int ExerciseEngine::workedAnswerAfter(DriverRun& run, int verdictKey, bool wrong) {
  if (!wrong || !workedAnswerDue(program_)) return verdictKey;
  const int lastKey = showWorkedAnswer(run.displayForm);
  // The abort key on any page of the worked answer ends the run.
  if (lastKey == key::kAbort) return lastKey;
  return profile_.steps.verdictKeyEndsAction ? verdictKey : lastKey;
}

int ExerciseEngine::sayComplement(DriverRun& run, int complement) {
  // The complement must be 1 or 2, since 0 would index before the array. The flag lets each one
  // raise complementsDone once, so repeating the same answer cannot make "0" right.
  bool& said = run.said[complement - 1];
  if (said) return profile_.messages.alreadySaid;
  said = true;
  ++program_.state().complementsDone;
  return profile_.messages.right;
}

}  // namespace exo::common
