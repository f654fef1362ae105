// The engine of exo-phrase: the steps of the exercise driver, the moves of
// the sentence complement and its deletion, the checks of the group and of
// each move against the sentence's AnswerKey (or their recording in a
// teacher's run), the verdicts of "0" and "Réponse" and the worked answer.
#include "engines/phrase/phrase.h"

#include "core/cp437.h"
#include "core/driver.h"
#include "core/keys.h"
#include "core/painters.h"
#include "core/program.h"
#include "engines/common/gapcursor.h"
#include "engines/common/record_engine.h"
#include "engines/common/sentence.h"
#include "engines/common/worked.h"
#include "engines/phrase/explanations.h"
#include "engines/phrase/move.h"
#include "engines/phrase/records.h"
#include "engines/phrase/screens.h"

namespace exo::phrase {

namespace {

// A move refused this many times in a row starts the attempt again.
constexpr int kMoveTries = 5;
// What chooseMoveGap returns after the last refused try (the gap cursor
// itself only ever returns Enter or the abort key).
constexpr int kMovesRefused = 5;
// Moves of one attempt: the first and at most three more.
constexpr int kLastMove = 3;

constexpr common::WorkedClosing kWorkedClosing{"0 : Il n'y a plus de complément de phrase."_cp,
                                               "0 : Il n'y a pas de complément de phrase."_cp};

const common::EngineProfile& profile() {
  static const common::EngineProfile kProfile{
      .programName = "exo-phrase",
      .layout = kLayout,
      .defaultExerciseNames = kDefaultExerciseNames,
      .differences =
          {
              .ctrlBAborts = true,
              .messageBoxKey = CoreDifferences::MessageKey::KeyReader,
              .menuVariants = false,
              .keyAfterExplanations = false,  // the pages wait for their own keys
              .editorMovesCommaSpace = true,
          },
      .steps = {.verdictKeyEndsAction = false, .grammaireReturnsKey = false},
      .texts = texts(),
      .messages = {kOneComplement, kAnotherComplement, kRight, kAlreadyFound},
      .endState = 8,
      .sentenceRowOffset = 1,
  };
  return kProfile;
}

class PhraseEngine : public common::RecordEngine<SentenceRecord, record> {
 public:
  explicit PhraseEngine(Program& program) : RecordEngine(program, profile()) {}

  const ActionBox& actionBox(int box, int) const override { return phrase::actionBox(box); }
  void adjustSchemes(Screen& screen) const override {
    screen.setMonochromeRow(13, SchemeRow{ColourScheme{0x0A, 0x70, 0x70, 0x00, 0x0A, 0x07}});
    screen.setMonochromeRow(15, SchemeRow{ColourScheme{0x05, 0x70, 0x0A, 0x70, 0x70, 0x0A}});
  }

  // The counters panel comes back on every new sentence.
  void startSentence(DriverRun&) override {
    moveCount_ = 0;
    program_.state().panelMode = PanelMode::kCounters;
  }
  void step(DriverRun& run) override;
  int showExplanations() override { return phrase::showExplanations(program_); }
  int showWorkedAnswer(const std::string& displayForm) override;

 private:
  void stepMove(DriverRun& run);
  int boxItem(DriverRun& run, int position, int box) override;
  int reponseItem(DriverRun& run) override;
  void keepGroup(const DriverRun& run) override;

  int chooseMoveGap(DriverRun& run);
  void moveAgain(DriverRun& run);
  void deleteComplement(DriverRun& run);
  int checkMoveGap(int match, int gap);
  int answerResponse(DriverRun& run);
  void clearStepVerdicts() override {
    moveMatch_ = 0;
    moveCount_ = 0;
  }
  void recordMoveGap(int move, int gap);

  int moveMatch_ = 0;
  uint8_t moveCount_ = 0;  // the moves already made on this attempt
  // Taken when the complement is coloured: its words, and the gaps' places
  // on the screen so that it can be framed again before a further move.
  std::string groupText_;
  common::GapPlaces groupGaps_;
};

// ----- Steps -----------------------------------------------------------------

void PhraseEngine::step(DriverRun& run) {
  ProgramState& st = program_.state();
  switch (st.DriverState) {
    case 0: stepShowSentence(run); break;
    case 1: stepInBox(run, 1); break;
    case 2: stepChooseGroup(run); break;
    case 3: stepInBox(run, 2); break;
    case 4: stepMove(run); break;
    case 5: stepInBox(run, 3); break;
    case 6: stepInBox(run, 4); break;
    case 7: stepInBox(run, 5); break;
    default: st.DriverState = 0; break;
  }
}

// The group's words and the places of its gaps, to move it and frame it again.
void PhraseEngine::keepGroup(const DriverRun& run) {
  groupGaps_ = common::placeGaps(program_, run.displayForm);
  groupText_ = common::groupText(run.displayForm, common::findGaps(run.displayForm), run.selection);
}

// A move: the action box stays as it is.
void PhraseEngine::stepMove(DriverRun& run) {
  ProgramState& st = program_.state();
  run.stepResult = chooseMoveGap(run);
  if (run.stepResult == kMovesRefused) {
    st.DriverState = 0;
    return;
  }
  if (run.stepResult != key::kAbort) {
    if (recording(program_)) {
      recordMoveGap(moveCount_, program_.driver.chosenGap);
    } else {
      moveMatch_ = checkMoveGap(groupMatch_, program_.driver.chosenGap);
    }
  }
  if (moveCount_ < kLastMove) {
    st.DriverState = 5;
  } else {
    st.DriverState = 6;
    moveCount_ = 0;
  }
}

// Box 2 starts the moves; box 3 moves again or deletes; box 4, after the last
// move, deletes; box 5 validates.
int PhraseEngine::boxItem(DriverRun& run, int position, int box) {
  ProgramState& st = program_.state();
  if (box == 2) {
    if (position == 4) st.DriverState = 4;
    if (position == 5) phraseItem(run);
  } else if (box == 3) {
    if (position == 4) moveAgain(run);
    if (position == 5) deleteComplement(run);
    if (position == 6) phraseItem(run, false);
  } else if (box == 4) {
    if (position == 4) deleteComplement(run);
    if (position == 5) phraseItem(run);
  } else if (box == 5) {
    return validationItem(run, position);
  }
  return 0;
}

int PhraseEngine::reponseItem(DriverRun& run) {
  if (recording(program_)) {
    // The places were stored at each move.
    countRecordedComplement(run);
    program_.state().DriverState = 0;
    return 0;
  }
  const int code = answerResponse(run);
  return afterResponse(run, code, moveMatch_ == 0);
}

// ----- Moves and the deletion ------------------------------------------------

int PhraseEngine::chooseMoveGap(DriverRun& run) {
  const Selection& group = run.selection;
  program_.screen.blockCursor();
  int gap = 0;
  int code = 0;
  bool accepted = false;
  for (int attempt = 0; attempt < kMoveTries && !accepted; ++attempt) {
    code = common::chooseGap(program_, run.displayForm, gap);
    // Any gap from the complement's start to its end would leave it where it
    // is; the message stays while the cursor moves again.
    accepted = gap < group.start || gap > group.end;
    if (!accepted) {
      gap = group.start;
      showVerdictMessage(program_, kMustMove);
    }
  }
  if (!accepted) code = kMovesRefused;
  program_.driver.chosenGap = static_cast<uint8_t>(gap);
  const std::string moved = moveComplement(run.displayForm, groupText_, group, gap);
  program_.screen.hideCursor();
  if (code != key::kAbort) common::showSentence(program_, moved);
  return code;
}

// "Déplace": the sentence as it was, the complement framed as when it was
// coloured, and one more move.
void PhraseEngine::moveAgain(DriverRun& run) {
  program_.state().DriverState = 4;
  common::showSentence(program_, run.displayForm);
  common::frameGroup(program_, run.displayForm, run.selection, groupGaps_);
  ++moveCount_;
}

// The sentence without its complement and without any comma change; nothing
// is recorded or judged.
void PhraseEngine::deleteComplement(DriverRun& run) {
  groupText_.clear();
  common::showSentence(program_, moveComplement(run.displayForm, groupText_, run.selection, program_.driver.chosenGap));
  program_.state().DriverState = 7;
}

// ----- Checks -----------------------------------------------------------------

// The places are those up to the first empty entry.
int PhraseEngine::checkMoveGap(int match, int gap) {
  if (match != 1 && match != 2) return 0;
  for (const uint8_t place : current().answers[match - 1].movePlaces) {
    if (place == kNoPlace) break;
    if (place == gap) return match;
  }
  return 0;
}

// ----- Verdicts -----------------------------------------------------------------

int PhraseEngine::answerResponse(DriverRun& run) {
  ProgramState& st = program_.state();
  int message = 0;
  bool error = false;
  if (groupMatch_ != 0 && moveMatch_ != 0) {
    message = sayComplement(run, moveMatch_);
  } else {
    message = groupMatch_ != 0 ? kMisplaced : kNoComplement;
    error = true;
  }
  if (st.complementsDone == 0) run.said[0] = run.said[1] = false;
  return verdict(message, error);
}

// ----- Recording ------------------------------------------------------------------

void PhraseEngine::recordMoveGap(int move, int gap) {
  AnswerKey* key = recordedKey();
  if (key != nullptr && move >= 0 && move <= kLastMove) key->movePlaces[move] = static_cast<uint8_t>(gap);
}

// ----- Worked answer -----------------------------------------------------------------

// The sentence, then the complement moved to each recorded place, one key each.
int PhraseEngine::showWorkedAnswer(const std::string& displayForm) {
  const common::GapTable gaps = common::findGaps(displayForm);
  const auto moved = [&](int k) {
    const AnswerKey& key = current().answers[k - 1];
    const Selection group{key.groupStart, key.groupEnd};
    const std::string text = common::groupText(displayForm, gaps, group);
    int lastKey = 0;
    for (const uint8_t place : key.movePlaces) {
      if (place == kNoPlace || lastKey == key::kAbort) break;
      lastKey = common::showExpectedAnswer(program_, displayForm, moveComplement(displayForm, text, group, place));
    }
    return lastKey;
  };
  return common::showWorkedComplements(program_, displayForm, moved, kWorkedClosing);
}

}  // namespace

std::unique_ptr<Engine> makeEngine(Program& program) { return std::make_unique<PhraseEngine>(program); }

}  // namespace exo::phrase
