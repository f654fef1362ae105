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
    pick(4, 1, 5);
    gap(3);
    gap(2);
    pick(4, 2, 4);
    pick(4, 3, 7, 1);
    gap(1);
    pick(4, 4, 5);
  }
  void zero() { pick(4, 1, 7); }
  // Starts the program, a pupil's first name and the first exercise.
  void startExercise(std::string_view name, int exercise = 1) {
    firstName(name);
    pick(2, 1, 2);
    pick(5, 1, exercise);
  }
  void leaveProgram() {
    pick(5, 1, 5);
    type("FIN");
    enter();
  }
  const StudentRow& row(int n) const { return program.data.results.rows[static_cast<std::size_t>(n)]; }
};

TEST(ObjetTurn, APupilsWholeTurnWithExplanationsWorkedExampleAndAnExercise) {
  ObjetSession s;
  s.firstName("Paul");
  s.pick(2, 1, 1);  // Explications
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
  s.pick(5, 1, 1);
  s.answerDoll();
  EXPECT_SCREEN(s, "Réponse juste."_cp);
  s.anyKey();
  s.zero();
  EXPECT_SCREEN(s, "Réponse juste."_cp);
  s.anyKey();
  // Sentence 2 holds two complements: both C.O.I. ("en", then "leur").
  s.pick(4, 1, 5);
  s.gap(2);
  s.gap(3);
  s.pick(4, 2, 5);
  s.pick(4, 3, 2, 2);
  s.gap(1);
  s.pick(4, 4, 5);
  EXPECT_SCREEN(s, "Réponse juste."_cp);
  s.anyKey();
  s.pick(4, 1, 5);
  s.gap(5);
  s.gap(3);
  s.pick(4, 2, 5);
  s.pick(4, 3, 7, 2);
  s.gap(1);
  s.pick(4, 4, 5);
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
