// The base of the four engines. A program is described as data (its
// profile); the steps, items and verdicts that the programs share are here:
// the sentence shown again, a choice in an action box, the group of words,
// the three items of every box, the first box, the validation box, the
// verdict of "0", the said flags and the worked answer after a wrong verdict.
// The few points where they differ are declared in StepDifferences. Each
// engine adds its own steps, boxes, checks, recording, texts and worked answer.
#pragma once

#include <array>
#include <string_view>

#include "core/driver.h"
#include "core/engine.h"

namespace exo {
class Program;
}

namespace exo::common {

// The numbers, in a program's table of verdict messages, of the verdicts that
// every program gives.
struct VerdictNumbers {
  int oneComplement;      // "0" while no complement was found: "Il y a un ..."
  int anotherComplement;  // "0" while a complement is left: "Il y a un autre ..."
  int right;              // "Réponse juste."
  int alreadySaid;        // "Réponse juste," on a complement already answered
};

// Where the items common to the action boxes differ between the programs.
struct StepDifferences {
  // The key that dismissed the verdict of "0" or "Réponse" is the action's
  // key: when it is the abort key nothing more is done, and a worked answer
  // that follows does not replace it (exo-objet). Otherwise the steps after the
  // verdict are done in any case, and a worked answer's last key is returned.
  bool verdictKeyEndsAction = false;
  // "Grammaire" returns the key that ended the explanations; exo-phrase's
  // pages take that key for themselves (the abort key ends them only) and the
  // item returns 0.
  bool grammaireReturnsKey = true;
};

// A program as the common core sees it.
struct EngineProfile {
  std::string_view programName;
  const RecordLayout& layout;
  std::array<std::string_view, 4> defaultExerciseNames;
  CoreDifferences differences;
  StepDifferences steps;
  const EngineTexts& texts;
  VerdictNumbers messages;
  int endState;           // the driver state that ends an exercise
  int sentenceRowOffset;  // 1: the sentence frame stands one row lower
};

class ExerciseEngine : public Engine {
 public:
  ExerciseEngine(Program& program, const EngineProfile& profile) : program_(program), profile_(profile) {}

  std::string_view programName() const final { return profile_.programName; }
  const RecordLayout& layout() const final { return profile_.layout; }
  std::array<std::string_view, 4> defaultExerciseNames() const final { return profile_.defaultExerciseNames; }
  const CoreDifferences& differences() const final { return profile_.differences; }
  const EngineTexts& texts() const final { return profile_.texts; }
  int sentenceRowOffset() const final { return profile_.sentenceRowOffset; }
  int endState() const final { return profile_.endState; }

  void beginRun(DriverRun&) override { clearAttempt(); }

 protected:
  // State 0: the sentence shown again in its frame; the steps start again.
  void stepShowSentence(DriverRun& run);
  // A choice in an action box, then the item chosen.
  void stepInBox(DriverRun& run, int box);
  // State 2, box 1 shown: the group of words, recorded in a teacher's run and
  // checked otherwise.
  void stepChooseGroup(DriverRun& run);

  // The item chosen at a position of an action box; the key that ended it (0
  // when it read none). The window it left open is closed.
  int dispatchAction(DriverRun& run, int position, int box);
  // An item of the engine's own boxes (any box but the first), past the
  // three that every box has.
  virtual int boxItem(DriverRun& run, int position, int box) = 0;
  // The validation box's "Menu", "Réponse" and "Phrase" at positions 4 to 6.
  int validationItem(DriverRun& run, int position);
  // "Réponse": the engine's recording in a teacher's run, else its verdict
  // (answerResponse) followed by afterResponse.
  virtual int reponseItem(DriverRun& run) = 0;
  // What the engine keeps of a group chosen (with another key than the abort key).
  virtual void keepGroup(const DriverRun&) {}
  virtual void recordGroup(const Selection& selection) = 0;
  // 1 or 2: the complement of the AnswerKey whose group is the selection; 0 for none.
  virtual int checkGroup(const Selection& selection) = 0;
  // The verdicts of the engine's steps after the group, and what else an
  // attempt on a complement counts, go back to 0.
  virtual void clearStepVerdicts() = 0;

  // One verdict message, with an error counted when the answer is wrong; the
  // key that dismissed it.
  int verdict(int message, bool error);
  // "0": right only when no complement is left (the sentence then advances);
  // the key that dismissed the verdict.
  int answerZero(DriverRun& run);
  // A right answer on complement 1 or 2: said already, or said now and
  // counted as done; the message to show.
  int sayComplement(DriverRun& run, int complement);
  // After the verdict of "Réponse": back to state 0 and, when the answer was
  // wrong, the worked answer if it is due; the key the action returns.
  int afterResponse(DriverRun& run, int verdictKey, bool wrong);

  Program& program_;
  int groupMatch_ = 0;  // the verdict of the group step

 private:
  void clearAttempt();
  int actionBoxItem(DriverRun& run, int position, int box);
  int firstBoxItem(DriverRun& run, int position);
  int zeroItem(DriverRun& run);
  bool verdictEndsAction(int verdictKey) const;
  int workedAnswerAfter(DriverRun& run, int verdictKey, bool wrong);

  const EngineProfile& profile_;
};

}  // namespace exo::common
