// The engine of exo-sujet: the steps of the exercise driver, the checks of the
// subject group and of the framed subject's place against the sentence's
// AnswerKey (or their recording, with the subject's number, in a teacher's
// run), the verdicts of "0" and "Réponse" and the worked answer.
#include "engines/sujet/sujet.h"

#include "core/cp437.h"
#include "core/driver.h"
#include "core/keys.h"
#include "core/program.h"
#include "engines/common/answer_keys.h"
#include "engines/common/gapcursor.h"
#include "engines/common/record_engine.h"
#include "engines/common/sentence.h"
#include "engines/common/worked.h"
#include "engines/sujet/explanations.h"
#include "engines/sujet/framing.h"
#include "engines/sujet/records.h"
#include "engines/sujet/screens.h"

namespace exo::sujet {

namespace {

using common::chooseGap;
using common::showSentence;

constexpr std::string_view kNumberQuestion = "Le sujet est-il pluriel ? (O/N)"_cp;
constexpr common::WorkedClosing kWorkedClosing{"0 : Il n'y a plus de groupe-sujet."_cp,
                                               "0 : Il n'y a pas de groupe-sujet."_cp};

const common::EngineProfile& profile() {
  static const common::EngineProfile kProfile{
      .programName = "exo-sujet",
      .layout = kLayout,
      .defaultExerciseNames = kDefaultExerciseNames,
      .differences =
          {
              .ctrlBAborts = true,
              .messageBoxKey = CoreDifferences::MessageKey::FlushThenKeyReader,
              .menuVariants = false,
              .keyAfterExplanations = true,
              .editorMovesCommaSpace = false,
          },
      .steps = {.verdictKeyEndsAction = false, .grammaireReturnsKey = true},
      .texts = texts(),
      .messages = {kOneSubject, kAnotherSubject, kRight, kAlreadySaid},
      .endState = 6,
      .sentenceRowOffset = 1,
  };
  return kProfile;
}

class SujetEngine : public common::RecordEngine<SentenceRecord, record> {
 public:
  explicit SujetEngine(Program& program) : RecordEngine(program, profile()) {}

  const ActionBox& actionBox(int box, int) const override { return sujet::actionBox(box); }

  void step(DriverRun& run) override;
  int showExplanations() override { return sujet::showExplanations(program_); }
  int showWorkedAnswer(const std::string& displayForm) override;

 private:
  std::string frame(std::string_view displayForm, std::string_view subject, Selection group, int gap) const {
    return frameSubject(displayForm, subject, group, gap, framingPlural_ != 0);
  }

  void stepChooseFramingGap(DriverRun& run);
  int boxItem(DriverRun& run, int position, int box) override;
  int reponseItem(DriverRun& run) override;
  // The group's words, for the framed subject.
  void keepGroup(const DriverRun& run) override {
    subjectText_ = common::groupText(run.displayForm, common::findGaps(run.displayForm), run.selection);
  }

  int chooseFramingGap(DriverRun& run);
  int checkGroup(const Selection& selection) override;
  int answerResponse(DriverRun& run);
  void clearStepVerdicts() override { framingMatch_ = 0; }
  void confirmRecording();

  int framingMatch_ = 0;
  std::string subjectText_;  // the words of the group coloured last
  // The number of the framed subject: 0 "c'est ", else "ce sont ". It lives
  // as long as the program, across sentences and runs.
  uint8_t framingPlural_ = 0;
};

// ----- Steps -----------------------------------------------------------------

void SujetEngine::step(DriverRun& run) {
  ProgramState& st = program_.state();
  switch (st.DriverState) {
    case 0: stepShowSentence(run); break;
    case 1: stepInBox(run, 1); break;
    case 2: stepChooseGroup(run); break;
    case 3: stepInBox(run, 2); break;
    case 4: stepChooseFramingGap(run); break;
    case 5: stepInBox(run, 3); break;
    default: st.DriverState = 0; break;
  }
}

void SujetEngine::stepChooseFramingGap(DriverRun& run) {
  showBoxIfChanged(run, 2);
  run.stepResult = chooseFramingGap(run);
  program_.state().DriverState = 5;
  if (run.stepResult == key::kAbort) return;
  if (recording(program_)) {
    recordInKey(&AnswerKey::framingGap, program_.driver.chosenGap);
  } else {
    framingMatch_ = checkKey(&AnswerKey::framingGap, groupMatch_, program_.driver.chosenGap);
  }
}

// Box 2: "C'est  ... qui ..." or "Phrase"; box 3 validates.
int SujetEngine::boxItem(DriverRun& run, int position, int box) {
  if (box == 3) return validationItem(run, position);
  if (box == 2) {
    if (position == 4) program_.state().DriverState = 4;
    if (position == 5) phraseItem(run);
  }
  return 0;
}

int SujetEngine::reponseItem(DriverRun& run) {
  if (recording(program_)) {
    confirmRecording();
    countRecordedComplement(run);
    program_.state().DriverState = 0;
    return 0;
  }
  const int code = answerResponse(run);
  return afterResponse(run, code, framingMatch_ == 0);
}

// ----- The framed subject's place ---------------------------------------------------

int SujetEngine::chooseFramingGap(DriverRun& run) {
  int gap = 0;
  const int code = chooseGap(program_, run.displayForm, gap);
  const Selection& group = run.selection;
  // A gap inside the group, or right after it, is the subject's own place.
  if (gap > group.start && gap <= group.end) gap = group.start;
  program_.driver.chosenGap = static_cast<uint8_t>(gap);
  const std::string framed = frame(run.displayForm, subjectText_, group, gap);
  program_.screen.hideCursor();
  if (code != key::kAbort) showSentence(program_, framed);
  return code;
}

// ----- Checks -------------------------------------------------------------------

// The subject found is framed with the number recorded for it; after a wrong
// group, with "c'est ".
int SujetEngine::checkGroup(const Selection& selection) {
  const SentenceRecord& r = current();
  const int match = common::matchGroup(r.answers, selection);
  framingPlural_ = match != 0 ? r.answers[match - 1].subjectPlural : 0;
  return match;
}

// ----- Verdicts -------------------------------------------------------------------

int SujetEngine::answerResponse(DriverRun& run) {
  ProgramState& st = program_.state();
  int message = kRight;
  bool error = false;
  if (groupMatch_ == 0) {
    message = kNoSubject;
    error = true;
  } else if (framingMatch_ == 0) {
    message = kMisplaced;
    error = true;
  } else {
    message = sayComplement(run, framingMatch_);
  }
  if (st.complementsDone == 0) run.said[0] = run.said[1] = false;
  return verdict(message, error);
}

// ----- Recording ------------------------------------------------------------------

// The number question: its window stays until the driver closes it.
void SujetEngine::confirmRecording() {
  Screen& s = program_.screen;
  s.selectScheme(12);
  s.closeCurrentWindow();
  s.currentWindow = s.openWindow(22, 2, static_cast<int>(kNumberQuestion.size()) + 6, 5, s.scheme.highlightAttr,
                                 s.scheme.frameAttr);
  s.windowText(s.currentWindow, 2, 2, kNumberQuestion, s.scheme.highlightAttr, 1);
  recordInKey(&AnswerKey::subjectPlural, askYesNo(program_, 57, 4));
}

// ----- Worked answer -----------------------------------------------------------------

// Each subject framed with its recorded number, which stays for the steps after.
int SujetEngine::showWorkedAnswer(const std::string& displayForm) {
  const common::GapTable gaps = common::findGaps(displayForm);
  const auto framed = [&](int k) {
    const AnswerKey& key = current().answers[k - 1];
    const Selection group{key.groupStart, key.groupEnd};
    framingPlural_ = key.subjectPlural;
    return common::showExpectedAnswer(
        program_, displayForm, frame(displayForm, common::groupText(displayForm, gaps, group), group, key.framingGap));
  };
  return common::showWorkedComplements(program_, displayForm, framed, kWorkedClosing);
}

}  // namespace

std::unique_ptr<Engine> makeEngine(Program& program) { return std::make_unique<SujetEngine>(program); }

}  // namespace exo::sujet
