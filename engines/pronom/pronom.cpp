// The engine of exo-pronom: the steps of the exercise driver, the checks of
// each step against the sentence's AnswerKey (or their recording in a
// teacher's run), the verdicts of "0" and "Réponse" and the worked answer.
#include "engines/pronom/pronom.h"

#include "core/cp437.h"
#include "core/driver.h"
#include "core/keys.h"
#include "core/program.h"
#include "engines/common/gapcursor.h"
#include "engines/common/record_engine.h"
#include "engines/common/worked.h"
#include "engines/pronom/explanations.h"
#include "engines/pronom/records.h"
#include "engines/pronom/screens.h"
#include "engines/pronom/subject.h"

namespace exo::pronom {

namespace {

// The values are indexes into kVerdicts of screens.cpp, whose entry 0 is empty, so the two must
// keep the same order.
enum Message { kNoSubject = 1, kWrongPronoun, kMisplaced, kOneSubject, kAnotherSubject, kRight, kAlreadySaid };

// The items of box 2 after the three that every box has.
enum KindItem { kPronominalisation = 4, kKindPhrase };

// The first text is worded for a sentence whose subjects have been named, the second for one that
// has none.
constexpr common::WorkedClosing kWorkedClosing{"0 : Il n'y a plus de groupe-sujet."_cp,
                                               "0 : Il n'y a pas de groupe-sujet."_cp};

// A local static is built at first use, and texts() works the same way, so neither depends on the
// order in which source files are initialised. The end state 7 is one past the last state that
// step() handles, and has to move if a step is added.
const common::EngineProfile& profile() {
  static const common::EngineProfile kProfile{
      .programName = "exo-pronom",
      .layout = kLayout,
      .defaultExerciseNames = kDefaultExerciseNames,
      .differences =
          {
              .ctrlBAborts = true,
              .messageBoxKey = CoreDifferences::MessageKey::KeyReader,
              .menuVariants = false,
              .keyAfterExplanations = true,
              .editorMovesCommaSpace = true,
          },
      .steps = {.verdictKeyEndsAction = false, .grammaireReturnsKey = true},
      .texts = texts(),
      .messages = {kOneSubject, kAnotherSubject, kRight, kAlreadySaid},
      .endState = 7,
      .sentenceRowOffset = 1,
  };
  return kProfile;
}

// A choice passes through three linked checks: the base's groupMatch_, then pronounMatch_, then
// placementMatch_. Each check is given the result of the one before, so a pronoun or a place
// counts for the same answer as the group.
class PronomEngine : public common::RecordEngine<SentenceRecord, record> {
 public:
  explicit PronomEngine(Program& program) : RecordEngine(program, profile()) {}

  // The variant is ignored, in line with menuVariants being false. The namespace is spelled out
  // because the member of the same name hides the free function.
  const ActionBox& actionBox(int box, int) const override { return pronom::actionBox(box); }

  void step(DriverRun& run) override;
  int showExplanations() override {
    pronom::showExplanations(program_);
    // No key has been read here, so there is none to hand back; keyAfterExplanations is set in the
    // profile.
    return 0;
  }
  int showWorkedAnswer(const std::string& displayForm) override;

 private:
  void stepChoosePronoun(DriverRun& run);
  void stepChoosePronounGap(DriverRun& run);
  int boxItem(DriverRun& run, int position, int box) override;
  int reponseItem(DriverRun& run) override;

  int choosePronounGap(DriverRun& run);
  int answerResponse(DriverRun& run);

  // Without this reset, a pronoun or place found in one attempt could still count in the next.
  void clearStepVerdicts() override { pronounMatch_ = placementMatch_ = 0; }

  // 0 means no match; otherwise the number of the matching answer, counted from 1.
  int pronounMatch_ = 0, placementMatch_ = 0;
};

// ----- Steps -----------------------------------------------------------------

void PronomEngine::step(DriverRun& run) {
  // One call handles one state. The steps and box items set DriverState themselves, and a value
  // outside 0 to 6 goes back to 0, where the sentence is shown.
  ProgramState& st = program_.state();
  switch (st.DriverState) {
    case 0: stepShowSentence(run); break;
    case 1: stepInBox(run, 1); break;
    case 2: stepChooseGroup(run); break;
    case 3: stepInBox(run, 2); break;  // "Pronominalisation" or "Phrase": nothing is stored as a kind
    case 4: stepChoosePronoun(run); break;
    case 5: stepChoosePronounGap(run); break;
    case 6: stepInBox(run, 4); break;
    default: st.DriverState = 0; break;
  }
}

// Box 3 holds only the pronouns: every choice is one.
void PronomEngine::stepChoosePronoun(DriverRun& run) {
  showBoxIfChanged(run, 3);
  // The result is the item's position, and box 3 lists the pronouns in the order of their numbers,
  // so it serves directly as pronounChoice: the fourth item is "elle", pronoun 4.
  run.menuResult = selectItem(program_, Menu::kActionBoxes, 3, 0);
  // Leaves before anything is stored, with DriverState still 4.
  if (run.menuResult == -1) return;
  // Kept in both kinds of run, since choosePronounGap() needs it to build the sentence it shows.
  program_.driver.chosenPronoun = static_cast<uint8_t>(run.menuResult);
  program_.state().DriverState = 5;
  if (recording(program_)) {
    recordInKey(&AnswerKey::pronounChoice, run.menuResult);
  } else {
    // A pronoun counts only for the subject whose group was found.
    pronounMatch_ = checkKey(&AnswerKey::pronounChoice, groupMatch_, run.menuResult);
  }
}

void PronomEngine::stepChoosePronounGap(DriverRun& run) {
  // Box 3 stays on the screen while the place is chosen.
  showBoxIfChanged(run, 3);
  run.stepResult = choosePronounGap(run);
  if (run.stepResult == key::kAbort) return;
  program_.state().DriverState = 6;
  if (recording(program_)) {
    recordInKey(&AnswerKey::pronounGap, program_.driver.chosenGap);
  } else {
    // Checked against pronounMatch_ and not groupMatch_: the place must belong to the answer whose
    // pronoun was right.
    placementMatch_ = checkKey(&AnswerKey::pronounGap, pronounMatch_, program_.driver.chosenGap);
  }
}

// Box 2: "Pronominalisation" or "Phrase"; box 4 validates.
int PronomEngine::boxItem(DriverRun& run, int position, int box) {
  if (box == 4) return validationItem(run, position);
  if (box == 2) {
    // Positions 1 to 3 are the items common to the boxes and change nothing here. The move to the
    // next step goes through DriverState, not through the return value.
    if (position == kPronominalisation) program_.state().DriverState = 4;
    if (position == kKindPhrase) phraseItem(run);
  }
  return 0;
}

// "Réponse": in a recording run the subject is recorded to its end and
// counted; otherwise the verdict.
int PronomEngine::reponseItem(DriverRun& run) {
  if (recording(program_)) {
    recordInKey(&AnswerKey::pronounGap, program_.driver.chosenGap);
    countRecordedComplement(run);
    // Back to showing the sentence, from where a further subject can be recorded.
    program_.state().DriverState = 0;
    return 0;
  }
  const int code = answerResponse(run);
  // A place counts only after a right pronoun, and a pronoun only after a right group, so this one
  // test covers a mistake at any of the three steps.
  return afterResponse(run, code, placementMatch_ == 0);
}

// ----- The pronoun's place ----------------------------------------------------

int PronomEngine::choosePronounGap(DriverRun& run) {
  int gap = 0;
  const int code = common::chooseGap(program_, run.displayForm, gap);
  // The gap is normalised before it is stored, so teacher and pupil get the same number for the
  // same place. With a group from 2 to 4, gaps 3 and 4 both become 2.
  gap = pronounPlace(run.selection, gap);
  program_.driver.chosenGap = static_cast<uint8_t>(gap);
  const std::string result = pronominaliseSubject(run.displayForm, run.selection, program_.driver.chosenPronoun, gap);
  program_.screen.hideCursor();
  // After an abort the sentence on the screen is left as it was.
  if (code != key::kAbort) common::showSentence(program_, result);
  return code;
}

// ----- Verdicts -------------------------------------------------------------------

int PronomEngine::answerResponse(DriverRun& run) {
  // The first mistake in the order group, pronoun, place decides the message. With the group found
  // but pronounMatch_ 0, it is kWrongPronoun; with pronounMatch_ 1 and placementMatch_ 0,
  // kMisplaced.
  if (groupMatch_ == 0) return verdict(kNoSubject, true);
  // Only a complete answer reaches sayComplement(), which picks the message, so a half-right
  // attempt is not counted as said.
  if (pronounMatch_ != 0 && placementMatch_ != 0) return verdict(sayComplement(run, placementMatch_), false);
  return verdict(pronounMatch_ != 0 ? kMisplaced : kWrongPronoun, true);
}

// ----- Worked answer -----------------------------------------------------------------

int PronomEngine::showWorkedAnswer(const std::string& displayForm) {
  // Subjects are numbered from 1 here, the answers array from 0.
  const auto pronominalised = [&](int k) {
    const AnswerKey& key = current().answers[k - 1];
    // Built from the recorded key alone; the pupil's own choices in the driver are neither read
    // nor changed.
    const std::string answer =
        pronominaliseSubject(displayForm, Selection{key.groupStart, key.groupEnd}, key.pronounChoice, key.pronounGap);
    return common::showExpectedAnswer(program_, displayForm, answer);
  };
  return common::showWorkedComplements(program_, displayForm, pronominalised, kWorkedClosing);
}

}  // namespace

// The class is local to this source file, so this function is the way to create the engine.
std::unique_ptr<Engine> makeEngine(Program& program) { return std::make_unique<PronomEngine>(program); }

}  // namespace exo::pronom
