// Sessions of exo-pronom: pupils answering subjects, the verdicts, the worked
// answer, the screens one row lower, the pronoun box, a replay and the
// teacher's recording runs.
#include <gtest/gtest.h>

#include "core/driver.h"
#include "engines/pronom/pronom.h"
#include "engines/pronom/records.h"
#include "engines/pronom/subject.h"
#include "scenario.h"

namespace exo::test {
namespace {

enum Pronoun { je = 1, tu, il, elle, nous, vous, ils, elles };

pronom::AnswerKey subject(int start, int end, int pronoun, int pronounGap) {
  return pronom::AnswerKey{static_cast<uint8_t>(start), static_cast<uint8_t>(end), static_cast<uint8_t>(pronoun),
                           static_cast<uint8_t>(pronounGap)};
}

void sentence(Program& program, int e, int s, std::string_view text, std::vector<pronom::AnswerKey> keys = {}) {
  auto& r = pronom::record(program.data.book.sentenceRecord(e, s));
  setFieldText(r.text, kTextSize, text);
  r.answers[0] = keys.size() > 0 ? keys[0] : pronom::AnswerKey{};
  r.answers[1] = keys.size() > 1 ? keys[1] : pronom::AnswerKey{};
}

constexpr std::string_view kLongSentence =
    "le petit chat de la voisine qui habite au bout de la rue dort tranquillement sur le canapé du salon"_cp;

// Exercise 1: one subject, two subjects, none, one; exercise 2 starts with a
// sentence of two lines; exercises 3 and 4 are empty.
struct PronomSession : Scenario {
  PronomSession() : Scenario(pronom::makeEngine) {
    sentence(program, 0, 0, "les petites filles jouent au ballon", {subject(0, 3, elles, 0)});
    sentence(program, 0, 1, "paul mange et marie chante", {subject(0, 1, il, 0), subject(3, 4, elle, 3)});
    sentence(program, 0, 2, "viens ici");
    sentence(program, 0, 3, "le chat dort", {subject(0, 2, il, 0)});
    sentence(program, 1, 0, kLongSentence, {subject(0, 6, il, 0)});
    for (int s = 1; s < 4; ++s) sentence(program, 1, s, "le chat dort", {subject(0, 2, il, 0)});
  }

  void pronominalise(int pronoun, int pronounGap) {
    pick(Menu::kActionBoxes, 2, 4);
    pick(Menu::kActionBoxes, 3, pronoun);
    gap(pronounGap);
  }
  void reponse() { pick(Menu::kActionBoxes, 4, 5); }
  void answer(int start, int end, int pronoun, int pronounGap) {
    colour(start, end);
    pronominalise(pronoun, pronounGap);
    reponse();
  }
  // "Fin" in box 1, then "FIN" at the first-name prompt.
  void leave() {
    pick(Menu::kActionBoxes, 1, 6);
    type("FIN");
    enter();
  }
};

TEST(PronomSubject, PronominaliseSubjectPutsThePronounAtItsGap) {
  struct Case {
    std::string_view t;
    Selection group;
    int pronoun, gap;
    std::string_view expected;
  };
  const Case cases[] = {
      {" les petites filles jouent au ballon .", {0, 3}, elles, 0, " elles jouent au ballon ."},
      {" les petites filles jouent au ballon .", {0, 3}, elles, 2, " elles jouent au ballon ."},  // inside: the start
      {" les petites filles jouent au ballon .", {0, 3}, elles, 5, " jouent au elles ballon ."},
      {" paul mange et marie chante .", {3, 4}, elle, 3, " paul mange et elle chante ."},
      {" paul mange et marie chante .", {3, 4}, elle, 1, " paul elle mange et chante ."},
      {" paul mange et marie chante .", {0, 1}, je, 0, " je mange et marie chante ."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pronom::pronominaliseSubject(c.t, c.group, c.pronoun, c.gap), c.expected)
        << c.t << " group (" << int{c.group.start} << ", " << int{c.group.end} << ") at gap " << c.gap;
  }
  // The gap right after the group and every gap inside it are the subject's own place.
  EXPECT_EQ(pronom::pronounPlace({3, 5}, 5), 3);
  EXPECT_EQ(pronom::pronounPlace({3, 5}, 4), 3);
  EXPECT_EQ(pronom::pronounPlace({3, 5}, 3), 3);
  EXPECT_EQ(pronom::pronounPlace({3, 5}, 6), 6);
  EXPECT_EQ(pronom::pronounPlace({3, 5}, 2), 2);
  EXPECT_TRUE(pronom::subjectPronounText(0).empty());
  EXPECT_TRUE(pronom::subjectPronounText(9).empty());
}

TEST(PronomTurn, ExplanationsHelpWorkedExampleThenASubjectAnsweredRightAndZero) {
  PronomSession s;
  s.firstName("Paul");
  s.pick(Menu::kPupil, 1, 1);  // Explications: the page, then one key
  EXPECT_TEXT(s, 7, 12, "On peut remplacer le groupe-sujet par un PRONOM SUJET."_cp);
  EXPECT_TEXT(s, 17, 6, "│ je │ │ tu │ │ il │ │ elle │ │ nous │ │ vous │ │ ils │ │ elles │"_cp);
  s.anyKey();
  // The help screen: window at column 8, row 3; explanations at column 18.
  EXPECT_TEXT(s, 5, 26, "Pour retourner au menu."_cp);
  EXPECT_TEXT(s, 17, 10, "      0     "_cp);
  EXPECT_TEXT(s, 17, 26, "Pour dire qu'il n'y a plus de groupe-sujet."_cp);
  s.anyKey();
  // The worked example: exercise 1, sentence 1 and its recorded answer.
  EXPECT_SCREEN(s, "Les petites filles jouent au ballon ."_cp);
  EXPECT_SCREEN(s, "Elles jouent au ballon ."_cp);
  s.anyKey();
  EXPECT_SCREEN(s, "0 : Il n'y a plus de groupe-sujet."_cp);
  s.anyKey();
  EXPECT_SCREEN(s, "║ Exercice 1 ║"_cp);
  s.pick(Menu::kExerciseChoice, 1, 1);
  // The sentence frame stands one row lower: the box from row 9, the text on row 11.
  s.at([&] {
    EXPECT_EQ(s.platform.cell(9, 2).ch, box::kTopLeft);
    EXPECT_EQ(s.text(11, 5, 38), " Les petites filles jouent au ballon ."_cp);
  });
  s.pick(Menu::kActionBoxes, 1, 3);  // Grammaire: the page, then one key; the sentence's step goes on
  EXPECT_TEXT(s, 7, 12, "On peut remplacer le groupe-sujet par un PRONOM SUJET."_cp);
  s.anyKey();
  s.colour(0, 3);
  // The group framed on rows 10 to 12; box 2.
  s.at([&] {
    EXPECT_EQ(s.platform.cell(10, 5).ch, box::kTopLeft);
    EXPECT_EQ(s.platform.cell(12, 5).ch, box::kBottomLeft);
    EXPECT_EQ(s.text(11, 6, 18), "Les petites filles"_cp);
    EXPECT_EQ(s.platform.cell(11, 24).ch, box::kVertical);
  });
  EXPECT_SCREEN(s, " Pronominalisation "_cp);
  s.pronominalise(elles, 0);
  EXPECT_TEXT(s, 11, 5, " Elles jouent au ballon ."_cp);
  s.reponse();
  EXPECT_TEXT(s, 20, 34, "Réponse juste."_cp);
  s.anyKey();
  s.zero();
  EXPECT_SCREEN(s, "Réponse juste."_cp);
  s.anyKey();
  EXPECT_TEXT(s, 11, 5, " Paul mange et marie chante ."_cp);
  s.leave();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  EXPECT_EQ(s.row(0).name(), "Paul");
  EXPECT_EQ(s.row(0).slotExercise[0], 0);
  EXPECT_EQ(s.row(0).slotFinished[0], 0);
  EXPECT_EQ(s.row(0).errors(0), 0);
}

TEST(PronomTurn, TwoSubjectsInEitherOrderZeroBeforeAndBetweenAndTheSameSubjectTwice) {
  PronomSession s;
  s.startExercise("Lea");
  s.answer(0, 3, elles, 0);
  s.anyKey();
  s.zero();
  s.anyKey();
  // Paul mange et marie chante: "0" before any subject.
  s.zero();
  EXPECT_TEXT(s, 20, 33, "Il y a un sujet."_cp);
  s.anyKey();
  s.answer(3, 4, elle, 3);  // the second subject first
  EXPECT_SCREEN(s, "Réponse juste."_cp);
  s.anyKey();
  s.zero();
  EXPECT_TEXT(s, 20, 29, "Il y a un autre sujet."_cp);
  s.anyKey();
  s.answer(0, 1, il, 0);
  EXPECT_SCREEN(s, "Réponse juste."_cp);
  s.anyKey();
  s.answer(3, 4, elle, 3);  // again: no error, no count
  s.at([&] {
    EXPECT_EQ(s.text(20, 28, 14), "Réponse juste,"_cp);
    EXPECT_EQ(s.text(21, 28, 26), "mais vous l'avez déjà dit."_cp);
    // The two-line window: from column 26, as wide as its second line plus 4.
    EXPECT_EQ(s.platform.cell(18, 26).ch, box::kDoubleTopLeft);
    EXPECT_EQ(s.platform.cell(18, 26 + 29).ch, box::kDoubleTopRight);
    EXPECT_EQ(s.platform.cell(23, 26).ch, box::kDoubleBottomLeft);
  });
  s.anyKey();
  s.zero();
  EXPECT_SCREEN(s, "Réponse juste."_cp);
  s.anyKey();
  // Viens ici: no subject, "0" is right at once.
  EXPECT_TEXT(s, 11, 5, " Viens ici ."_cp);
  s.zero();
  EXPECT_SCREEN(s, "Réponse juste."_cp);
  s.anyKey();
  s.answer(0, 2, il, 0);
  s.anyKey();
  s.zero();
  s.anyKey();
  EXPECT_SCREEN(s, "avec 2 erreurs."_cp);
  s.anyKey();
  s.pick(Menu::kExerciseChoice, 1, 5);
  s.type("FIN");
  s.enter();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  EXPECT_EQ(s.row(0).slotFinished[0], 1);
  EXPECT_EQ(s.row(0).errors(0), 2);
}

// One attempt on "paul mange et marie chante" (subjects: paul -> il at gap 0,
// marie -> elle at gap 3) and the verdict it gets.
TEST(PronomTurn, EachWrongStepGetsItsVerdictAndOneError) {
  struct Case {
    const char* what;
    Selection group;
    int pronoun, pronounGap;
    std::string_view message;
    unsigned errors;
  };
  const Case cases[] = {
      {"wrong group, right pronoun and place", {0, 2}, il, 0, "Vous n'avez pas trouvé le sujet."_cp, 1},
      {"wrong group, any pronoun", {1, 3}, nous, 4, "Vous n'avez pas trouvé le sujet."_cp, 1},
      {"right group and pronoun, wrong gap", {3, 4}, elle, 1, "Le pronom est mal placé."_cp, 1},
      {"right group, the other subject's pronoun", {3, 4}, il, 3, "Le pronom est mal choisi."_cp, 1},
      {"right group, wrong pronoun, wrong gap", {0, 1}, tu, 2, "Le pronom est mal choisi."_cp, 1},
      {"the gap right after the group", {3, 4}, elle, 4, "Réponse juste."_cp, 0},
      {"the gap right after the group at the head", {0, 1}, il, 1, "Réponse juste."_cp, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PronomSession s;
    sentence(s.program, 0, 0, "paul mange et marie chante", {subject(0, 1, il, 0), subject(3, 4, elle, 3)});
    s.startExercise("Lea");
    s.answer(c.group.start, c.group.end, c.pronoun, c.pronounGap);
    EXPECT_SCREEN(s, c.message);
    s.anyKey();
    s.leave();
    EXPECT_TRUE(s.runProgram()) << s.dump();
    EXPECT_EQ(s.row(0).errors(0), c.errors);
  }
}

TEST(PronomTurn, ThePronounAtTheGapRightAfterTheGroupStandsAtItsStart) {
  PronomSession s;
  s.startExercise("Lea");
  s.colour(0, 3);
  s.pronominalise(elles, 3);
  EXPECT_TEXT(s, 11, 5, " Elles jouent au ballon ."_cp);
  s.reponse();
  EXPECT_SCREEN(s, "Réponse juste."_cp);
  s.anyKey();
  s.leave();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  EXPECT_EQ(s.program.driver.chosenGap, 0);
}

TEST(PronomTurn, TheWorkedAnswerFollowsTheThirdErrorOnASentenceAndNotTheFourth) {
  PronomSession s;
  s.startExercise("Lea");
  s.zero();  // error 1
  EXPECT_SCREEN(s, "Il y a un sujet."_cp);
  s.anyKey();
  s.answer(0, 2, elles, 0);  // error 2
  EXPECT_SCREEN(s, "Vous n'avez pas trouvé le sujet."_cp);
  s.anyKey();
  EXPECT_NOT_SCREEN(s, "Réponse attendue :"_cp);
  s.answer(0, 3, il, 0);  // error 3
  EXPECT_SCREEN(s, "Le pronom est mal choisi."_cp);
  s.anyKey();
  EXPECT_SCREEN(s, "Réponse attendue :"_cp);
  EXPECT_SCREEN(s, "Elles jouent au ballon ."_cp);
  s.anyKey();
  EXPECT_SCREEN(s, "0 : Il n'y a plus de groupe-sujet."_cp);
  s.anyKey();
  s.zero();  // error 4
  s.anyKey();
  EXPECT_NOT_SCREEN(s, "Réponse attendue :"_cp);
  EXPECT_TEXT(s, 11, 5, " Les petites filles jouent au ballon ."_cp);
  s.leave();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  EXPECT_EQ(s.row(0).errors(0), 4);
}

// The key that dismisses a verdict goes to the driver only when no worked
// answer follows: the abort key then ends the run.
TEST(PronomTurn, AnAbortKeyOnAVerdictEndsTheRunUnlessTheWorkedAnswerFollows) {
  {
    PronomSession s;
    s.startExercise("Lea");
    s.zero();
    s.abortKey();
    EXPECT_SCREEN(s, "Veuillez écrire votre prénom"_cp);
    s.type("FIN");
    s.enter();
    EXPECT_TRUE(s.runProgram()) << s.dump();
    EXPECT_EQ(s.platform.bells(), 1);
    EXPECT_FALSE(s.row(0).inUse());
  }
  {
    PronomSession s;
    s.startExercise("Lea");
    s.zero();
    s.anyKey();
    s.zero();
    s.anyKey();
    s.zero();
    s.abortKey();
    EXPECT_SCREEN(s, "Réponse attendue :"_cp);
    s.anyKey();
    s.anyKey();
    EXPECT_TEXT(s, 11, 5, " Les petites filles jouent au ballon ."_cp);
    s.leave();
    EXPECT_TRUE(s.runProgram()) << s.dump();
    EXPECT_EQ(s.platform.bells(), 0);
    EXPECT_EQ(s.row(0).errors(0), 3);
  }
}

TEST(PronomTurn, ThePronounBoxOpensOnTheLastPronounAndRightFromEllesGoesToJe) {
  PronomSession s;
  s.startExercise("Lea");
  s.answer(0, 3, elles, 0);
  s.anyKey();
  s.colour(0, 3);
  s.pick(Menu::kActionBoxes, 2, 4);
  // Box 3 holds only the pronouns, and opens on "elles".
  s.at([&] {
    const uint8_t highlight = s.program.screen.scheme.highlightAttr;
    EXPECT_EQ(s.text(21, 68, 7), " elles "_cp);
    EXPECT_EQ(s.platform.cell(21, 69).attr, highlight);
    EXPECT_NE(s.platform.cell(21, 6).attr, highlight);
    EXPECT_EQ(s.text(21, 5, 4), " je "_cp);
    EXPECT_FALSE(s.screenHas(std::string("Mémoire"_cp)));
  });
  s.right();
  s.enter();  // "je"
  s.gap(0);
  EXPECT_TEXT(s, 11, 5, " Je jouent au ballon ."_cp);
  s.reponse();
  EXPECT_SCREEN(s, "Le pronom est mal choisi."_cp);
  s.anyKey();
  s.leave();
  EXPECT_TRUE(s.runProgram()) << s.dump();
}

TEST(PronomTurn, TheInstructionPanelStandsAtColumn18ForTheBoxStepsAnd10Otherwise) {
  PronomSession s;
  s.startExercise("Lea");
  s.pick(Menu::kActionBoxes, 1, 2);  // Action: the instruction panel
  EXPECT_TEXT(s, 4, 12, " choisissez la case vide (ou 0 s'il n'y a plus de sujet). "_cp);
  s.pick(Menu::kActionBoxes, 1, 5);
  EXPECT_TEXT(s, 4, 12, " choisissez les espaces de chaque côté du groupe-sujet. "_cp);
  s.gap(0);
  s.gap(3);
  EXPECT_TEXT(s, 4, 20, " choisissez la case 'PRONOMINALISATION'. "_cp);
  s.pick(Menu::kActionBoxes, 2, 4);
  EXPECT_TEXT(s, 4, 20, " choisissez le pronom qui convient ...' "_cp);
  EXPECT_TEXT(s, 3, 20, " Avec les touches fléchées du clavier, "_cp);
  s.pick(Menu::kActionBoxes, 3, elles);
  EXPECT_TEXT(s, 4, 12, " choisissez l'emplacement que devra occuper le pronom. "_cp);
  s.gap(0);
  EXPECT_TEXT(s, 4, 12, " validez votre réponse en choisissant la case 'REPONSE'. "_cp);
  s.pick(Menu::kActionBoxes, 4, 6);  // Phrase: back to the sentence
  s.leave();
  EXPECT_TRUE(s.runProgram()) << s.dump();
}

TEST(PronomTurn, ASentenceOfTwoLinesStandsOnRows11And14) {
  PronomSession s;
  s.startExercise("Lea", 2);
  s.at([&] {
    EXPECT_EQ(s.text(11, 5, 14), " Le petit chat"_cp);
    EXPECT_EQ(s.text(14, 5, 40), " tranquillement sur le canapé du salon ."_cp);
  });
  s.pick(Menu::kActionBoxes, 1, 5);
  s.left();  // from gap 0 to the last gap, before the full stop on row 14
  s.at([&] {
    EXPECT_EQ(s.platform.cursorRow(), 14);
    EXPECT_EQ(s.platform.cell(14, s.platform.cursorColumn() + 1).ch, '.');
  });
  s.abortKey();
  s.type("FIN");
  s.enter();
  EXPECT_TRUE(s.runProgram()) << s.dump();
}

// Message boxes read their key through the key reader: in a live turn it is
// logged, and a replay of that log closes the box by itself.
TEST(PronomReplay, TheEmptyExercisesMessageBoxClosesWithTheLoggedKey) {
  PronomSession s;
  s.startExercise("Lea", 3);
  EXPECT_SCREEN(s, "Fichier vide !"_cp);
  s.type("x");
  s.type("FIN");
  s.enter();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  ProgramState& st = s.program.state();
  // Right, Enter at the pupil's menu; Right, Right, Enter at the exercise choice; the box's key.
  const std::vector<uint8_t> logged = {0, key::kRight, key::kEnter, 0, key::kRight, 0, key::kRight, key::kEnter, 'x'};
  ASSERT_EQ(st.keyCount, logged.size());
  EXPECT_TRUE(std::equal(logged.begin(), logged.end(), s.program.data.log.bytes.begin()));
  EXPECT_EQ(s.program.data.log.bytes[logged.size()], kLogEnd);

  // The replay: no key is left to type, so the box must take the logged one.
  st.inputMode = InputMode::kReplay;
  st.logPosition = 0;
  st.menuMemoryReset = true;
  const int keysRead = s.platform.keysRead();
  EXPECT_NO_THROW(pupilTurn(s.program, "Lea"));
  EXPECT_EQ(s.platform.keysRead(), keysRead);
  EXPECT_EQ(st.logPosition, logged.size());
}

// ----- Recording runs -----------------------------------------------------------

struct RecordingRun : PronomSession {
  explicit RecordingRun(int sentenceNumber) { startRecording(0, sentenceNumber); }
  void run() {
    EXPECT_TRUE(runRecording());
    EXPECT_EQ(platform.keysLeft(), 0u);
  }
  const pronom::SentenceRecord& record(int s) { return pronom::record(program.data.book.sentenceRecord(0, s)); }
};

void expectKey(const pronom::AnswerKey& key, pronom::AnswerKey expected) {
  EXPECT_EQ(key.groupStart, expected.groupStart);
  EXPECT_EQ(key.groupEnd, expected.groupEnd);
  EXPECT_EQ(key.pronounChoice, expected.pronounChoice);
  EXPECT_EQ(key.pronounGap, expected.pronounGap);
}

TEST(PronomRecording, TwoSubjectsRecordedEndTheRunTheHeadOfTheSentenceFirst) {
  RecordingRun r(1);
  r.pick(Menu::kActionBoxes, 1, 4);  // Menu is refused
  EXPECT_SCREEN(r, "interdite !"_cp);
  r.anyKey();
  r.answer(3, 4, elle, 4);  // marie, the pronoun placed right after the group
  r.answer(0, 1, il, 0);    // paul: the second subject starts the sentence
  r.run();
  expectKey(r.record(1).answers[0], subject(0, 1, il, 0));
  expectKey(r.record(1).answers[1], subject(3, 4, elle, 3));
  EXPECT_EQ(r.program.data.complementsIn(r.program.data.book.sentenceRecord(0, 1)), 2);
}

TEST(PronomRecording, PhraseClearsBothKeysAndTheNextSubjectIsRecordedFirst) {
  RecordingRun r(1);
  r.answer(0, 1, il, 0);
  r.colour(3, 4);
  r.pick(Menu::kActionBoxes, 2, 5);  // Phrase
  r.answer(3, 4, elle, 3);
  r.zero();  // no further subject: the run ends
  r.run();
  expectKey(r.record(1).answers[0], subject(3, 4, elle, 3));
  expectKey(r.record(1).answers[1], subject(0, 0, 0, 0));
  EXPECT_EQ(r.program.data.complementsIn(r.program.data.book.sentenceRecord(0, 1)), 1);
}

TEST(PronomRecording, ZeroAtOnceRecordsASentenceWithoutSubject) {
  RecordingRun r(2);
  r.zero();
  r.run();
  expectKey(r.record(2).answers[0], subject(0, 0, 0, 0));
  expectKey(r.record(2).answers[1], subject(0, 0, 0, 0));
}

}  // namespace
}  // namespace exo::test
