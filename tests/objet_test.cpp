// Sessions of exo-objet: pupils answering, the verdicts, the worked answer,
// leaving an exercise, the full log, a replay and the teacher's recording run.
#include <gtest/gtest.h>

#include "core/driver.h"
#include "engines/objet/records.h"
#include "scenario.h"

namespace exo::test {
namespace {

objet::AnswerKey answer(int start, int end, int pronounGap, int kind, int choice, int correctionGap = 0,
                        std::string_view word = {}) {
  objet::AnswerKey key{};
  key.groupStart = static_cast<uint8_t>(start);
  key.groupEnd = static_cast<uint8_t>(end);
  key.pronounGap = static_cast<uint8_t>(pronounGap);
  key.complementKind = static_cast<uint8_t>(kind);
  key.pronounChoice = static_cast<uint8_t>(choice);
  key.correctionGap = static_cast<uint8_t>(correctionGap);
  setFieldText(key.correctedWord, sizeof key.correctedWord, word);
  return key;
}

void sentence(Program& program, int e, int s, std::string_view text, std::vector<objet::AnswerKey> keys = {}) {
  auto& r = objet::record(program.data.book.sentenceRecord(e, s));
  setFieldText(r.text, kTextSize, text);
  r.answers[0] = keys.size() > 0 ? keys[0] : objet::AnswerKey{};
  r.answers[1] = keys.size() > 1 ? keys[1] : objet::AnswerKey{};
}

// Exercise 1: the doll sentence with its corrected past participle, then a
// sentence with two complements, then two without any.
struct ObjetSession : Scenario {
  ObjetSession() {
    sentence(program, 0, 0, "maman a donné la poupée à ma soeur"_cp, {answer(3, 5, 1, 1, 7, 2, "donnée"_cp)});
    sentence(program, 0, 1, "paul parle de son chien à ses amis"_cp,
             {answer(2, 5, 1, 2, 2), answer(5, 8, 1, 2, 7)});
    sentence(program, 0, 2, "il dort"_cp);
    sentence(program, 0, 3, "le soleil brille"_cp);
    for (int e = 1; e < 4; ++e) {
      for (int s = 0; s < 4; ++s) sentence(program, e, s, "les oiseaux volent"_cp);
    }
  }
  // The doll complement answered right: la poupée, C.O.D., "l'" before "a".
  void answerDoll() {
    colour(3, 5);
    pick(Menu::kActionBoxes, 2, 4);
    pick(Menu::kActionBoxes, 3, 7, 1);
    gap(1);
    pick(Menu::kActionBoxes, 4, 5);
  }
  void leaveProgram() {
    pick(Menu::kExerciseChoice, 1, 5);
    type("FIN");
    enter();
  }
};

TEST(ObjetTurn, APupilsWholeTurnWithExplanationsWorkedExampleAndAnExercise) {
  ObjetSession s;
  s.firstName("Paul");
  s.pick(Menu::kPupil, 1, 1);  // Explications
  EXPECT_SCREEN(s, "Certains verbes n'ont pas de complément."_cp);
  s.anyKey();
  EXPECT_SCREEN(s, "On peut remplacer le C.O.I. par un pronom complément."_cp);
  s.anyKey();
  EXPECT_SCREEN(s, "Maman l'a donnée à ma soeur."_cp);
  s.anyKey();
  EXPECT_SCREEN(s, "Pour colorier le complément du verbe."_cp);
  s.anyKey();
  EXPECT_SCREEN(s, "Maman a donné la poupée à ma soeur ."_cp);
  EXPECT_SCREEN(s, "Maman l' a donnée à ma soeur ."_cp);
  s.anyKey();
  EXPECT_SCREEN(s, "0 : Il n'y a plus de groupe-complément."_cp);
  s.anyKey();
  EXPECT_SCREEN(s, "║ Exercice 1 ║"_cp);
  s.pick(Menu::kExerciseChoice, 1, 1);
  s.answerDoll();
  EXPECT_SCREEN(s, "Réponse juste."_cp);
  s.anyKey();
  s.zero();
  EXPECT_SCREEN(s, "Réponse juste."_cp);
  s.anyKey();
  // Sentence 2 holds two complements: both C.O.I. ("en", then "leur").
  s.pick(Menu::kActionBoxes, 1, 5);
  s.gap(2);
  s.gap(3);
  s.pick(Menu::kActionBoxes, 2, 5);
  s.pick(Menu::kActionBoxes, 3, 2, 2);
  s.gap(1);
  s.pick(Menu::kActionBoxes, 4, 5);
  EXPECT_SCREEN(s, "Réponse juste."_cp);
  s.anyKey();
  s.pick(Menu::kActionBoxes, 1, 5);
  s.gap(5);
  s.gap(3);
  s.pick(Menu::kActionBoxes, 2, 5);
  s.pick(Menu::kActionBoxes, 3, 7, 2);
  s.gap(1);
  s.pick(Menu::kActionBoxes, 4, 5);
  s.anyKey();
  s.zero();
  s.anyKey();
  s.zero();  // il dort
  s.anyKey();
  s.zero();  // le soleil brille
  s.anyKey();
  EXPECT_SCREEN(s, "Vous avez terminé l'exercice"_cp);
  EXPECT_SCREEN(s, "sans aucune erreur."_cp);
  s.anyKey();
  s.leaveProgram();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  EXPECT_EQ(s.program.data.results.resultsRowCount, 1);
  EXPECT_EQ(s.row(0).name(), "Paul");
  EXPECT_EQ(s.row(0).slotExercise[0], 0);
  EXPECT_EQ(s.row(0).slotFinished[0], 1);
  EXPECT_EQ(s.row(0).errors(0), 0);
  EXPECT_EQ(s.row(0).slotExercise[1], StudentRow::kEmptySlot);
}

}  // namespace
}  // namespace exo::test

namespace exo::test {
namespace {

// One attempt at a complement of the current sentence: the group's two ends
// (gaps), the kind's item in box 2, the pronoun's item in box 3 and the gap.
struct Attempt {
  int start, end, kindItem, pronounItem, gap;
};

void attempt(ObjetSession& s, const Attempt& a) {
  s.pick(Menu::kActionBoxes, 1, 5);
  s.gap(a.start);
  s.gap(a.end - a.start);
  s.pick(Menu::kActionBoxes, 2, a.kindItem);
  s.pick(Menu::kActionBoxes, 3, a.pronounItem, a.kindItem - 3);
  s.gap(a.gap);
  s.pick(Menu::kActionBoxes, 4, 5);
}

TEST(ObjetVerdicts, TheFirstWrongStepDecidesTheMessage) {
  struct Case {
    const char* what;
    Attempt attempt;
    std::string_view message;
  };
  const Case cases[] = {
      {"wrong group", {4, 5, 4, 7, 1}, "Vous n'avez pas trouvé le complément d'objet."_cp},
      {"wrong kind, right pronoun and place", {3, 5, 5, 1, 1}, "Erreur sur le choix COD ou COI."_cp},
      {"wrong pronoun", {3, 5, 4, 4, 1}, "Le pronom est mal choisi."_cp},
      {"wrong place", {3, 5, 4, 7, 2}, "Le pronom est mal placé."_cp},
      {"the ends chosen the other way round", {5, 3, 4, 7, 1}, "Réponse juste."_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ObjetSession s;
    s.startExercise("Paul");
    attempt(s, c.attempt);
    EXPECT_SCREEN(s, c.message);
    EXPECT_FALSE(s.runProgram());
    EXPECT_EQ(s.program.state().exerciseErrors, c.message == "Réponse juste."_cp ? 0u : 1u);
  }
}

TEST(ObjetVerdicts, ZeroCountsTheComplementsLeft) {
  ObjetSession s;
  s.startExercise("Paul");
  s.answerDoll();
  s.anyKey();
  s.zero();  // the doll sentence is done
  s.anyKey();
  s.zero();  // two complements, none said
  EXPECT_SCREEN(s, "Il y a un complément d'objet."_cp);
  s.anyKey();
  attempt(s, {2, 5, 5, 2, 1});
  s.anyKey();
  s.zero();  // one of two said
  EXPECT_SCREEN(s, "Il y a un autre complément d'objet."_cp);
  s.anyKey();
  attempt(s, {2, 5, 5, 2, 1});  // the same complement again
  EXPECT_SCREEN(s, "Réponse juste,"_cp);
  EXPECT_SCREEN(s, "mais vous l'avez déjà dit."_cp);
  s.anyKey();
  attempt(s, {5, 8, 5, 7, 1});
  s.anyKey();
  s.zero();
  EXPECT_SCREEN(s, "Réponse juste."_cp);
  s.anyKey();
  s.zero();  // il dort: no complement
  EXPECT_SCREEN(s, "Réponse juste."_cp);
  s.at([&] { EXPECT_EQ(s.program.state().currentSentence, 3); });
  s.anyKey();
  EXPECT_FALSE(s.runProgram());
  EXPECT_EQ(s.program.state().exerciseErrors, 2u);
}

TEST(ObjetVerdicts, TheWorkedAnswerFollowsEveryThirdError) {
  ObjetSession s;
  s.startExercise("Paul");
  for (int error = 1; error <= 6; ++error) {
    s.zero();
    s.anyKey();
    if (error % 3 == 0) {
      EXPECT_SCREEN(s, "Réponse attendue :"_cp);
      EXPECT_SCREEN(s, "Maman l' a donnée à ma soeur ."_cp);
      s.anyKey();
      EXPECT_SCREEN(s, "0 : Il n'y a plus de groupe-complément."_cp);
      s.anyKey();
    } else {
      EXPECT_NOT_SCREEN(s, "Réponse attendue :"_cp);
    }
  }
  EXPECT_FALSE(s.runProgram());
  EXPECT_EQ(s.program.state().sentenceErrors, 6u);
}

// The abort key that dismisses the verdict of "0" or "Réponse" ends the run at
// once, even when the third error has made the worked answer due.
TEST(ObjetVerdicts, TheAbortKeyOnAVerdictEndsTheRunBeforeTheWorkedAnswer) {
  for (const bool zero : {true, false}) {
    SCOPED_TRACE(zero ? "0" : "Réponse");
    ObjetSession s;
    s.startExercise("Paul");
    for (int error = 1; error <= 3; ++error) {
      if (zero) {
        s.zero();
      } else {
        attempt(s, {4, 5, 4, 7, 1});
      }
      if (error < 3) s.anyKey();
    }
    s.abortKey();
    EXPECT_SCREEN(s, "Veuillez écrire votre prénom"_cp);
    s.type("FIN");
    s.enter();
    EXPECT_TRUE(s.runProgram()) << s.dump();
    EXPECT_EQ(s.platform.bells(), 1);
    EXPECT_FALSE(s.row(0).inUse());
  }
}

// The abort key on a page of the worked answer ends the run there: on the
// complement's page the closing page is not shown.
TEST(ObjetVerdicts, TheAbortKeyOnAPageOfTheWorkedAnswerEndsTheRun) {
  for (const bool onClosingPage : {false, true}) {
    SCOPED_TRACE(onClosingPage ? "closing page" : "complement page");
    ObjetSession s;
    s.startExercise("Paul");
    for (int error = 1; error <= 3; ++error) {
      s.zero();
      s.anyKey();
    }
    EXPECT_SCREEN(s, "Maman l' a donnée à ma soeur ."_cp);
    if (onClosingPage) {
      s.anyKey();
      EXPECT_SCREEN(s, "0 : Il n'y a plus de groupe-complément."_cp);
    }
    s.abortKey();
    EXPECT_SCREEN(s, "Veuillez écrire votre prénom"_cp);
    EXPECT_NOT_SCREEN(s, "0 : Il n'y a plus de groupe-complément."_cp);
    s.type("FIN");
    s.enter();
    EXPECT_TRUE(s.runProgram()) << s.dump();
    EXPECT_EQ(s.platform.bells(), 1);
  }
}

TEST(ObjetLeaving, MenuFinAndTheAbortKeyWriteTheRow) {
  ObjetSession s;
  s.startExercise("Paul");
  s.zero();  // one error
  s.anyKey();
  s.pick(Menu::kActionBoxes, 1, 4);  // Menu: slot 0, not finished, 1 error
  s.pick(Menu::kExerciseChoice, 1, 2);
  s.pick(Menu::kActionBoxes, 1, 6);  // Fin: slot 1, not finished
  s.firstName("Zoe");
  s.pick(Menu::kPupil, 1, 2);
  s.pick(Menu::kExerciseChoice, 1, 3);
  s.abortKey();  // nothing is written
  s.type("FIN");
  s.enter();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  const ResultsTable& r = s.program.data.results;
  EXPECT_EQ(r.resultsRowCount, 1);  // Zoe did no exercise to its end or left one: no row
  EXPECT_EQ(s.row(0).slotExercise[0], 0);
  EXPECT_EQ(s.row(0).slotFinished[0], 0);
  EXPECT_EQ(s.row(0).errors(0), 1);
  EXPECT_EQ(s.row(0).slotExercise[1], 1);
  EXPECT_EQ(s.row(0).slotFinished[1], 0);
  EXPECT_EQ(s.row(0).errors(1), 0);
  EXPECT_EQ(s.row(1).slotExercise[0], StudentRow::kEmptySlot);
  EXPECT_EQ(s.platform.bells(), 1);
}

TEST(ObjetLeaving, TheFourthExerciseEndsTheTurnWithMessageBoxTwo) {
  ObjetSession s;
  s.firstName("Paul");
  s.pick(Menu::kPupil, 1, 2);
  for (int e = 1; e <= 4; ++e) {
    s.pick(Menu::kExerciseChoice, 1, e);
    s.pick(Menu::kActionBoxes, 1, 4);  // Menu
  }
  EXPECT_SCREEN(s, "sauvegarde saturée."_cp);
  s.anyKey();
  EXPECT_SCREEN(s, "Veuillez écrire votre prénom"_cp);
  s.type("FIN");
  s.enter();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(s.row(0).slotExercise[slot], slot);
  EXPECT_EQ(s.program.data.results.resultsRowCount, 1);
}

TEST(ObjetLeaving, TheTwoThousandthKeyEndsTheTurnAndIsLoggedAsTheAbortKey) {
  ObjetSession s;
  s.startExercise("Paul");
  // Four codes so far (Right, Enter, Enter): the 1996th letter is the 2000th key.
  for (int i = 0; i < 1996; ++i) s.type("x");  // ignored in the action box
  EXPECT_SCREEN(s, "sauvegarde saturée."_cp);
  s.anyKey();
  EXPECT_SCREEN(s, "Veuillez écrire votre prénom"_cp);
  EXPECT_FALSE(s.runProgram());
  const WorkLog& log = s.program.data.log;
  EXPECT_EQ(log.bytes[kWorkLogSize - 1], key::kAbort);
  EXPECT_EQ(std::count(log.bytes.begin(), log.bytes.end(), kLogEnd), 0);
  EXPECT_EQ(s.row(0).slotFinished[0], 0);
  EXPECT_EQ(s.row(0).slotExercise[0], 0);
  EXPECT_EQ(s.program.data.results.resultsRowCount, 1);
}

// A platform that keeps every different screen the program showed, in order.
class ScreenRecorder : public HeadlessPlatform {
 public:
  std::vector<VideoMemory> screens;
  uint8_t rawKey() override {
    keep();
    return HeadlessPlatform::rawKey();
  }
  bool waitForKey(unsigned ms) override {
    keep();
    return HeadlessPlatform::waitForKey(ms);
  }
  void flushKeyboard() override {
    keep();
    HeadlessPlatform::flushKeyboard();
  }
  void playTone(unsigned f, double s) override {
    keep();
    HeadlessPlatform::playTone(f, s);
  }

 private:
  void keep() {
    if (screens.empty() || screens.back() != cells()) screens.push_back(cells());
  }
};

TEST(ObjetReplay, AReplayShowsTheSameScreensAndWritesNothing) {
  ScreenRecorder platform;
  ClassFolder folder;
  Program program(platform, objet::makeEngine, Settings{"MAZU", folder.path, {}});
  ObjetSession setup;  // for its exercises
  std::copy(setup.program.data.book.bytes(), setup.program.data.book.bytes() + setup.program.data.book.size(),
            program.data.book.bytes());
  // A live turn: a wrong answer, the doll answered right, then Fin. The
  // script is built on a session that follows the menus' memory.
  ObjetSession keys;
  keys.newRun();
  keys.pick(Menu::kPupil, 1, 2);
  keys.pick(Menu::kExerciseChoice, 1, 1);
  keys.zero();
  keys.anyKey();
  keys.answerDoll();
  keys.anyKey();
  keys.pick(Menu::kActionBoxes, 1, 6);
  while (keys.platform.keysLeft() > 0) platform.key(keys.platform.rawKey());
  program.state().menuMemoryReset = true;
  pupilTurn(program, "Paul");
  const std::vector<VideoMemory> live = platform.screens;
  const ResultsTable results = program.data.results;

  program.state().inputMode = InputMode::kReplay;
  program.state().logPosition = 0;
  program.state().runRequest = RunRequest::kRun;
  program.state().menuMemoryReset = true;
  platform.screens.clear();
  pupilTurn(program, "Paul");
  EXPECT_EQ(program.state().runRequest, RunRequest::kNone);
  ASSERT_EQ(platform.screens.size(), live.size());
  EXPECT_TRUE(platform.screens == live);
  EXPECT_EQ(std::memcmp(&program.data.results.rows, &results.rows, sizeof results.rows), 0);
  EXPECT_TRUE(std::filesystem::is_empty(folder.path));
}

// A recording run of one sentence, as the exercise editor hands it over.
struct Recording : ObjetSession {
  void start(int exercise, int sentenceNumber) { startRecording(exercise, sentenceNumber); }
  bool run() { return runRecording(); }
  const objet::AnswerKey& key(int n) { return objet::record(program.data.currentRecord()).answers[n]; }
};

TEST(ObjetRecording, ACorrectedWordIsRecordedWithItsGapAndShownInThePreview) {
  Recording s;
  s.start(0, 0);
  s.pick(Menu::kActionBoxes, 1, 5);
  s.gap(3);
  s.gap(2);
  s.pick(Menu::kActionBoxes, 2, 4);
  s.pick(Menu::kActionBoxes, 3, 7, 1);
  s.gap(1);
  EXPECT_SCREEN(s, "Maman l' a donné à ma soeur ."_cp);
  s.pick(Menu::kActionBoxes, 4, 5);
  EXPECT_SCREEN(s, "Y a-t-il un mot à corriger ? (O/N)"_cp);
  s.type("o");
  EXPECT_SCREEN(s, "Placez le curseur devant le mot."_cp);
  s.gap(2);
  EXPECT_SCREEN(s, "Mot corrigé :"_cp);
  s.type("donnée"_cp);
  s.enter();
  EXPECT_SCREEN(s, "Maman l' a donnée à ma soeur ."_cp);
  s.pick(Menu::kActionBoxes, 4, 5);
  s.type("n");
  s.pick(Menu::kActionBoxes, 1, 7);  // 0: no further complement; the run ends
  EXPECT_TRUE(s.run()) << s.dump();
  const objet::AnswerKey& k = s.key(0);
  EXPECT_EQ(k.groupStart, 3);
  EXPECT_EQ(k.groupEnd, 5);
  EXPECT_EQ(k.complementKind, 1);
  EXPECT_EQ(k.pronounChoice, 7);
  EXPECT_EQ(k.pronounGap, 1);
  EXPECT_EQ(k.correctionGap, 2);
  EXPECT_EQ(fieldText(k.correctedWord, sizeof k.correctedWord), "donnée"_cp);
  EXPECT_EQ(s.program.data.complementsIn(s.program.data.currentRecord()), 1);
}

TEST(ObjetRecording, TheSecondConfirmationEndsTheRunAndAComplementAtTheHeadGoesFirst) {
  Recording s;
  sentence(s.program, 0, 0, "son chien et son chat dorment"_cp);
  s.start(0, 0);
  // First recorded: "son chat" (gaps 3 to 5) as a C.O.D. "le"; second: the
  // group at the head, recorded last, which the key rule counts only first.
  s.pick(Menu::kActionBoxes, 1, 5);
  s.gap(3);
  s.gap(2);
  s.pick(Menu::kActionBoxes, 2, 4);
  s.pick(Menu::kActionBoxes, 3, 4, 1);
  s.gap(0);
  s.pick(Menu::kActionBoxes, 4, 5);
  s.type("n");
  s.pick(Menu::kActionBoxes, 1, 5);
  s.gap(0);
  s.gap(2);
  s.pick(Menu::kActionBoxes, 2, 4);
  s.pick(Menu::kActionBoxes, 3, 4, 1);
  s.gap(0);
  s.pick(Menu::kActionBoxes, 4, 5);
  s.type("n");
  EXPECT_TRUE(s.run()) << s.dump();
  EXPECT_EQ(s.key(0).groupStart, 0);
  EXPECT_EQ(s.key(0).groupEnd, 2);
  EXPECT_EQ(s.key(1).groupStart, 3);
  EXPECT_EQ(s.key(1).groupEnd, 5);
  EXPECT_EQ(s.program.data.complementsIn(s.program.data.currentRecord()), 2);
}

TEST(ObjetRecording, PhraseStartsTheRecordingAgainAndRefusedCommandsShowMessageBoxThree) {
  Recording s;
  s.start(0, 0);
  s.pick(Menu::kActionBoxes, 1, 4);  // Menu is refused
  EXPECT_SCREEN(s, "interdite !"_cp);
  s.anyKey();
  s.answerDoll();
  s.type("n");  // first complement recorded
  s.pick(Menu::kActionBoxes, 1, 5);
  s.gap(1);
  s.gap(1);
  s.pick(Menu::kActionBoxes, 2, 6);  // Phrase: both keys cleared, the count starts again
  s.answerDoll();
  s.type("n");
  s.pick(Menu::kActionBoxes, 1, 7);
  EXPECT_TRUE(s.run()) << s.dump();
  EXPECT_EQ(s.key(0).groupStart, 3);
  EXPECT_EQ(s.key(1).groupEnd, 0);
  EXPECT_EQ(s.program.data.complementsIn(s.program.data.currentRecord()), 1);
}

}  // namespace
}  // namespace exo::test
