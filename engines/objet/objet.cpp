// The engine of exo-objet: the steps of the exercise driver, the checks of
// each step against the sentence's AnswerKey (or their recording in a
// teacher's run), the verdicts of "0" and "Réponse" and the worked answer.
#include "engines/objet/objet.h"

#include "core/cp437.h"
#include "core/driver.h"
#include "core/keys.h"
#include "core/painters.h"
#include "core/program.h"
#include "engines/common/gapcursor.h"
#include "engines/common/record_engine.h"
#include "engines/common/worked.h"
#include "engines/objet/explanations.h"
#include "engines/objet/pronoun.h"
#include "engines/objet/records.h"
#include "engines/objet/screens.h"

namespace exo::objet {

namespace {

// These numbers are passed through verdict to showVerdictMessage, so they must keep matching the
// engine's message texts; 8 is skipped, which is why kWrongKind has its own value.
enum Message { kNoGroup = 1, kWrongPronoun, kMisplaced, kOneComplement, kAnotherComplement, kRight, kAlreadySaid,
               kWrongKind = 9 };

constexpr common::WorkedClosing kWorkedClosing{"0 : Il n'y a plus de groupe-complément."_cp,
                                               "0 : Il n'y a pas de groupe-complément."_cp};

// The profile is built at the first call and then lives until the program ends, so a reference to
// it stays valid for the engine's whole life. messages is filled by position, so its four numbers
// must keep their order. endState is one above 6, the last state that step handles.
const common::EngineProfile& profile() {
  static const common::EngineProfile kProfile{
      .programName = "exo-objet",
      .layout = kLayout,
      .defaultExerciseNames = kDefaultExerciseNames,
      .differences = {},
      .steps = {.verdictKeyEndsAction = true, .grammaireReturnsKey = true},
      .texts = texts(),
      .messages = {kOneComplement, kAnotherComplement, kRight, kAlreadySaid},
      .endState = 7,
      .sentenceRowOffset = 0,
  };
  return kProfile;
}

// Leads the student or the teacher through group, kind, pronoun and gap, one driver state each,
// then validation. In a student's run each step's verdict is built on the one before: a group that
// matches the second key gives 2, the right kind keeps 2, a wrong pronoun turns it into 0, and the
// gap can then only give 0. In a teacher's run the same choices are written into the key being
// recorded instead.
class ObjetEngine : public common::RecordEngine<SentenceRecord, record> {
 public:
  explicit ObjetEngine(Program& program) : RecordEngine(program, profile()) {}

  // The objet:: qualifier is needed: the bare name would find this method, which would call itself
  // without end.
  const ActionBox& actionBox(int box, int variant) const override { return objet::actionBox(box, variant); }

  // The kind's verdict is forgotten only by a new run, not at state 0.
  void beginRun(DriverRun& run) override {
    common::ExerciseEngine::beginRun(run);
    kindMatch_ = 0;
  }
  void step(DriverRun& run) override;
  int showExplanations() override { return objet::showExplanations(program_); }
  int showWorkedAnswer(const std::string& displayForm) override;

 private:
  std::optional<Correction> correctionOf(int complement) {
    return objet::correctionOf(program_.data.currentRecord(), complement);
  }

  void stepChooseKind(DriverRun& run);
  void stepChoosePronoun(DriverRun& run);
  void stepChoosePronounGap(DriverRun& run);
  void stepValidate(DriverRun& run);
  int boxItem(DriverRun& run, int position, int box) override;
  int reponseItem(DriverRun& run) override;

  // Reached through clearAttempt when the sentence is shown again. kindMatch_ is left alone here;
  // stepChooseKind replaces it at the next choice of a kind.
  void clearStepVerdicts() override { pronounMatch_ = placementMatch_ = 0; }
  int answerResponse(DriverRun& run);
  int confirmRecording(DriverRun& run);
  int choosePronounGap(DriverRun& run);

  // The number of the complement (1 or 2) that the answer still agrees with after that step, or 0
  // when it agrees with none or the step has not been checked.
  int kindMatch_ = 0, pronounMatch_ = 0, placementMatch_ = 0;
};

// ----- Steps -----------------------------------------------------------------

void ObjetEngine::step(DriverRun& run) {
  ProgramState& st = program_.state();
  switch (st.DriverState) {
    case 0: stepShowSentence(run); break;
    case 1: stepInBox(run, 1); break;
    case 2: stepChooseGroup(run); break;
    case 3: stepChooseKind(run); break;
    case 4: stepChoosePronoun(run); break;
    case 5: stepChoosePronounGap(run); break;
    case 6: stepValidate(run); break;
    default: st.DriverState = 0; break;
  }
}

void ObjetEngine::stepChooseKind(DriverRun& run) {
  showBoxIfChanged(run, 2);
  run.menuResult = selectItem(program_, Menu::kActionBoxes, 2, 0);
  // Nothing was chosen: the state stays 3, so the next call of step comes back to this box.
  if (run.menuResult == -1) return;
  if (run.menuResult >= 4) {
    // Item 4, "C.O.D.", gives kind 1 and item 5, "C.O.I.", gives kind 2. The kind is stored before
    // dispatchAction because state 4 picks its box of pronouns by it.
    program_.driver.chosenKind = static_cast<uint8_t>(run.menuResult - 3);
    if (recording(program_)) {
      recordInKey(&AnswerKey::complementKind, program_.driver.chosenKind);
    } else {
      kindMatch_ = checkKey(&AnswerKey::complementKind, groupMatch_, program_.driver.chosenKind);
    }
  }
  run.stepResult = dispatchAction(run, run.menuResult, 2);
}

void ObjetEngine::stepChoosePronoun(DriverRun& run) {
  const int kind = program_.driver.chosenKind;
  showBoxIfChanged(run, 3, kind);
  run.menuResult = selectItem(program_, Menu::kActionBoxes, 3, kind);
  if (run.menuResult == -1) return;
  ProgramState& st = program_.state();
  // Only the box of kind 1 starts with three action items; with another kind, items 1 to 3 are
  // pronouns as well and must not be dispatched.
  if (kind == 1 && run.menuResult <= 3) {
    run.stepResult = dispatchAction(run, run.menuResult, 3);
    // Set after dispatchAction, so it replaces any state the action left: item 2 returns to the
    // choice of the kind, items 1 and 3 come back to the pronouns.
    st.DriverState = run.menuResult == 2 ? 3 : 4;
    return;
  }
  program_.driver.chosenPronoun = static_cast<uint8_t>(run.menuResult);
  st.DriverState = 5;
  if (recording(program_)) {
    recordInKey(&AnswerKey::pronounChoice, run.menuResult);
    pronounMatch_ = kind;
  } else {
    pronounMatch_ = checkKey(&AnswerKey::pronounChoice, kindMatch_, run.menuResult);
  }
}

void ObjetEngine::stepChoosePronounGap(DriverRun& run) {
  showBoxIfChanged(run, 3, program_.driver.chosenKind);
  run.stepResult = choosePronounGap(run);
  // An abort keeps state 5, and the gap is neither recorded nor checked.
  if (run.stepResult == key::kAbort) return;
  program_.state().DriverState = 6;
  if (recording(program_)) {
    recordInKey(&AnswerKey::pronounGap, program_.driver.chosenGap);
  } else {
    placementMatch_ = checkKey(&AnswerKey::pronounGap, pronounMatch_, program_.driver.chosenGap);
  }
}

void ObjetEngine::stepValidate(DriverRun& run) {
  showBoxIfChanged(run, 4);
  run.menuResult = selectItem(program_, Menu::kActionBoxes, 4, 0);
  if (run.menuResult == -1) return;
  if (recording(program_) && run.menuResult == 5) {
    // 0 means that there is no word to correct: the complement is counted and the sentence starts
    // again. After a correction the state stays 6, so the teacher validates once more; as nothing
    // was counted yet, a second correction goes into the same key.
    if (confirmRecording(run) == 0) {
      countRecordedComplement(run);
      program_.state().DriverState = 0;
    }
    return;
  }
  run.stepResult = dispatchAction(run, run.menuResult, 4);
}

// Box 2: "C.O.D." and "C.O.I." lead to the pronouns, "Phrase" back to the
// sentence; box 4 validates. Box 3 has no item of its own here.
int ObjetEngine::boxItem(DriverRun& run, int position, int box) {
  if (box == 4) return validationItem(run, position);
  if (box == 2) {
    if (position == 4 || position == 5) program_.state().DriverState = 4;
    if (position == 6) phraseItem(run);
  }
  return 0;
}

// A teacher's "Réponse" is confirmed in stepValidate and never comes here.
int ObjetEngine::reponseItem(DriverRun& run) {
  const int code = answerResponse(run);
  // placementMatch_ can stand for the whole answer because a wrong group, kind or pronoun carries
  // its 0 into it through checkKey.
  return afterResponse(run, code, placementMatch_ == 0);
}

// ----- The pronoun's place ----------------------------------------------------

int ObjetEngine::choosePronounGap(DriverRun& run) {
  int gap = 0;
  const int code = common::chooseGap(program_, run.displayForm, gap);
  const Selection& group = run.selection;
  // With group (2, 5), gaps 3 and 4 become 2 while 5 stays. Since this happens before the gap is
  // recorded or checked, the teacher's and the student's gaps compare alike.
  if (gap > group.start && gap < group.end) gap = group.start;
  program_.driver.chosenGap = static_cast<uint8_t>(gap);
  // The corrected word shows only when the answer so far follows a recorded
  // complement; in a recording run it is the one being recorded.
  const int complement = recording(program_) ? program_.state().complementsDone + 1 : pronounMatch_;
  const std::string result = pronominalise(run.displayForm, group, program_.driver.chosenKind,
                                           program_.driver.chosenPronoun, gap, correctionOf(complement));
  program_.screen.hideCursor();
  if (code != key::kAbort) common::showSentence(program_, result);
  return code;
}

// ----- Verdicts -------------------------------------------------------------------

int ObjetEngine::answerResponse(DriverRun& run) {
  // The tests follow the order of the steps, so the message names the first wrong one. As a 0 is
  // carried forward, testing from the end would report a misplaced pronoun for every mistake.
  if (groupMatch_ == 0) return verdict(kNoGroup, true);
  if (kindMatch_ == 0) return verdict(kWrongKind, true);
  if (pronounMatch_ == 0) return verdict(kWrongPronoun, true);
  if (placementMatch_ == 0) return verdict(kMisplaced, true);
  // placementMatch_ is not 0 here, as sayComplement requires. A complement said twice gets its own
  // message but is not counted as an error.
  return verdict(sayComplement(run, placementMatch_), false);
}

// ----- Recording ------------------------------------------------------------------

int ObjetEngine::confirmRecording(DriverRun& run) {
  showTeacherPrompt(program_, "Y a-t-il un mot à corriger ? (O/N)"_cp);
  if (askYesNo(program_, 58, 4) == 0) return 0;
  const std::string sentence = program_.data.displayForm(program_.state().currentExercise,
                                                         program_.state().currentSentence);
  // The screen still shows the sentence with its pronoun. The original is drawn again because the
  // gap chosen next is counted in that text.
  common::showSentence(program_, sentence);
  showTeacherPrompt(program_, "Placez le curseur devant le mot."_cp);
  int gap = 0;
  common::chooseCorrectionGap(program_, sentence, gap);
  std::string word;
  askWord(program_, word);
  const int complement = program_.state().complementsDone + 1;
  // No key is left once two complements are recorded; the correction is then not stored.
  if (AnswerKey* key = recordedKey()) {
    key->correctionGap = static_cast<uint8_t>(gap);
    setFieldText(key->correctedWord, sizeof key->correctedWord, word);
  }
  // Drawn after the key is filled, because correctionOf reads the correction back from the record.
  common::showSentence(program_, pronominalise(sentence, run.selection, program_.driver.chosenKind,
                                               program_.driver.chosenPronoun, program_.driver.chosenGap,
                                               correctionOf(complement)));
  return 1;
}

// ----- Worked answer -----------------------------------------------------------------

int ObjetEngine::showWorkedAnswer(const std::string& displayForm) {
  // Builds the answer from the key's own values with the function that also shows the student's
  // choice, so both take the same form. k counts from 1, the answers from 0.
  const auto pronominalised = [&](int k) {
    const AnswerKey& key = current().answers[k - 1];
    const std::string answer = pronominalise(displayForm, Selection{key.groupStart, key.groupEnd},
                                             key.complementKind, key.pronounChoice, key.pronounGap, correctionOf(k));
    return common::showExpectedAnswer(program_, displayForm, answer);
  };
  return common::showWorkedComplements(program_, displayForm, pronominalised, kWorkedClosing);
}

}  // namespace

// The engine works on this program throughout, so the program must outlive it.
std::unique_ptr<Engine> makeEngine(Program& program) { return std::make_unique<ObjetEngine>(program); }

}  // namespace exo::objet
