// Sessions of exo-sujet: subjects framed with "c'est " or "ce sont " and
// " qui ", the subject pronouns replaced, the verdicts and the worked answer,
// the empty exercise and its replay, and the teacher's recording run with the
// number question.
#include <gtest/gtest.h>

#include "core/driver.h"
#include "core/shell.h"
#include "engines/common/sentence.h"
#include "engines/sujet/framing.h"
#include "engines/sujet/records.h"
#include "engines/sujet/sujet.h"
#include "scenario.h"

namespace exo::test {
namespace {

sujet::AnswerKey subject(int start, int end, int framingGap, bool plural) {
  return sujet::AnswerKey{static_cast<uint8_t>(start), static_cast<uint8_t>(end), static_cast<uint8_t>(framingGap),
                          static_cast<uint8_t>(plural ? 1 : 0)};
}

void sentence(Program& program, int e, int s, std::string_view text, std::vector<sujet::AnswerKey> keys = {}) {
  auto& r = sujet::record(program.data.book.sentenceRecord(e, s));
  setFieldText(r.text, kTextSize, text);
  r.answers[0] = keys.size() > 0 ? keys[0] : sujet::AnswerKey{};
  r.answers[1] = keys.size() > 1 ? keys[1] : sujet::AnswerKey{};
}

struct SujetSession : Scenario {
  SujetSession() : Scenario(sujet::makeEngine) {}

  // Colours the group between two gaps, chooses "C'est ... qui ..." and puts
  // the framed subject at a gap.
  void frame(int start, int end, int framingGap) {
    colour(start, end);
    pick(Menu::kActionBoxes, 2, 4);
    gap(framingGap);
  }
  void response() { pick(Menu::kActionBoxes, 3, 5); }
  void leaveProgram() {
    type("FIN");
    enter();
  }
};

TEST(SujetFraming, SubjectPronounsAreReplacedOnlyWhenTheWholeGroupIsOne) {
  struct Case {
    std::string_view t;
    Selection group;
    int gap;
    bool plural;
    std::string_view framed;
  };
  const Case cases[] = {
      {" le chat de ma voisine miaule sur le toit .", {0, 5}, 0, false,
       " c'est le chat de ma voisine qui miaule sur le toit ."},
      {" ils jouent .", {0, 1}, 0, true, " ce sont eux qui jouent ."},
      {" je chante .", {0, 1}, 0, false, " c'est moi qui chante ."},
      {" tu danses .", {0, 1}, 0, false, " c'est toi qui danses ."},
      {" il dort .", {0, 1}, 0, false, " c'est lui qui dort ."},
      {" elle lit .", {0, 1}, 0, false, " c'est elle qui lit ."},
      {" nous partons .", {0, 1}, 0, true, " ce sont nous qui partons ."},
      {" il et elle jouent .", {0, 3}, 0, true, " ce sont il et elle qui jouent ."},
      {" Il dort .", {0, 1}, 0, false, " c'est Il qui dort ."},  // letter case counts
      {" ce soir le chat dort .", {2, 4}, 0, false, " c'est le chat qui ce soir dort ."},
      {" ce soir le chat dort .", {2, 4}, 2, false, " ce soir c'est le chat qui dort ."},
  };
  for (const Case& c : cases) {
    const std::string subject = common::groupText(c.t, common::findGaps(c.t), c.group);
    EXPECT_EQ(sujet::frameSubject(c.t, subject, c.group, c.gap, c.plural), c.framed) << c.t;
  }
}

// Exercise 1: the neighbour's cat, then three subject pronouns; the pupil
// reads the explanations and the worked example, then answers every sentence.
TEST(SujetTurn, ExplanationsWorkedExampleAndAnExerciseWithoutError) {
  SujetSession s;
  sentence(s.program, 0, 0, "le chat de ma voisine miaule sur le toit", {subject(0, 5, 0, false)});
  sentence(s.program, 0, 1, "ils jouent", {subject(0, 1, 0, true)});
  sentence(s.program, 0, 2, "je chante", {subject(0, 1, 0, false)});
  sentence(s.program, 0, 3, "il et elle jouent", {subject(0, 3, 0, true)});

  s.firstName("Paul");
  s.pick(Menu::kPupil, 1, 1);  // Explications: the page, then one key
  EXPECT_SCREEN(s, "on l'encadre par 'C'est ... qui'."_cp);
  s.anyKey();
  s.at([&] { EXPECT_EQ(s.text(7, 30, 30), "Pour colorier le groupe-sujet."_cp) << s.dump(); });
  s.anyKey();
  EXPECT_SCREEN(s, "Le chat de ma voisine miaule sur le toit ."_cp);
  EXPECT_SCREEN(s, "C'est le chat de ma voisine qui miaule sur le toit ."_cp);
  s.anyKey();
  EXPECT_SCREEN(s, "0 : Il n'y a plus de groupe-sujet."_cp);
  s.anyKey();
  s.pick(Menu::kExerciseChoice, 1, 1);

  // The sentence frame stands one row lower: text on row 11, marks from row 10.
  s.at([&] { EXPECT_EQ(s.text(11, 6, 42), "Le chat de ma voisine miaule sur le toit ."_cp) << s.dump(); });
  s.pick(Menu::kActionBoxes, 1, 5);
  s.gap(0);
  s.gap(5);
  s.at([&] {
    EXPECT_EQ(s.platform.cell(10, 5).ch, box::kTopLeft);
    EXPECT_EQ(s.platform.cell(12, 27).ch, box::kBottomRight);
  });
  s.pick(Menu::kActionBoxes, 2, 4);
  s.gap(0);
  s.at([&] { EXPECT_EQ(s.text(11, 6, 52), "C'est le chat de ma voisine qui miaule sur le toit ."_cp) << s.dump(); });
  s.response();
  EXPECT_SCREEN(s, "Réponse juste."_cp);
  s.anyKey();
  s.zero();
  EXPECT_SCREEN(s, "Réponse juste."_cp);
  s.anyKey();

  s.frame(0, 1, 1);  // the gap right after the group is the subject's own place
  EXPECT_SCREEN(s, "Ce sont eux qui jouent ."_cp);
  s.response();
  EXPECT_SCREEN(s, "Réponse juste."_cp);
  s.anyKey();
  s.zero();
  s.anyKey();

  s.frame(0, 1, 0);
  EXPECT_SCREEN(s, "C'est moi qui chante ."_cp);
  s.response();
  EXPECT_SCREEN(s, "Réponse juste."_cp);
  s.anyKey();
  s.zero();
  s.anyKey();

  s.frame(0, 3, 0);
  EXPECT_SCREEN(s, "Ce sont il et elle qui jouent ."_cp);
  s.response();
  EXPECT_SCREEN(s, "Réponse juste."_cp);
  s.anyKey();
  s.zero();
  s.anyKey();
  EXPECT_SCREEN(s, "sans aucune erreur."_cp);
  s.anyKey();
  s.pick(Menu::kExerciseChoice, 1, 5);
  s.leaveProgram();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  EXPECT_EQ(s.row(0).name(), "Paul");
  EXPECT_EQ(s.row(0).slotExercise[0], 0);
  EXPECT_EQ(s.row(0).slotFinished[0], 1);
  EXPECT_EQ(s.row(0).errors(0), 0);
}

// Wrong answers on a plural subject, the worked answer after the third error
// (shown even when the verdict was dismissed with the abort key), a sentence
// with two subjects and one without.
TEST(SujetTurn, VerdictsErrorsAndTheWorkedAnswer) {
  SujetSession s;
  sentence(s.program, 0, 0, "les enfants jouent dans le jardin", {subject(0, 2, 0, true)});
  sentence(s.program, 0, 1, "le chien aboie et le chat miaule", {subject(0, 2, 0, false), subject(4, 6, 4, false)});
  sentence(s.program, 0, 2, "viens ici");
  sentence(s.program, 0, 3, "tu danses", {subject(0, 1, 0, false)});

  s.firstName("Léa"_cp);
  s.pick(Menu::kPupil, 1, 2);
  s.pick(Menu::kExerciseChoice, 1, 1);
  s.pick(Menu::kActionBoxes, 1, 2);  // "Action": the instruction panel from now on
  s.at([&] {
    constexpr std::string_view state1 = " choisissez la case vide (ou 0 s'il n'y a plus de sujet). "_cp;
    EXPECT_EQ(s.text(4, 12, state1.size()), state1) << s.dump();
  });

  // The right group at a wrong gap: framed with its recorded number, misplaced.
  s.pick(Menu::kActionBoxes, 1, 5);
  s.gap(0);
  s.gap(2);
  s.at([&] {
    constexpr std::string_view state3 = " choisissez la case 'C'est ... qui ...' "_cp;
    EXPECT_EQ(s.text(4, 22, state3.size()), state3) << s.dump();
  });
  s.pick(Menu::kActionBoxes, 2, 4);
  s.gap(4);
  EXPECT_SCREEN(s, "Jouent dans ce sont les enfants qui le jardin ."_cp);
  s.response();
  EXPECT_SCREEN(s, "Le sujet est mal placé."_cp);
  s.anyKey();
  // A wrong group, even at the right gap; after it the framing is singular again.
  s.frame(1, 2, 0);
  EXPECT_SCREEN(s, "C'est enfants qui les jouent dans le jardin ."_cp);
  s.response();
  EXPECT_SCREEN(s, "Vous n'avez pas trouvé le sujet."_cp);
  s.anyKey();
  s.zero();
  EXPECT_SCREEN(s, "Il y a un sujet."_cp);
  s.abortKey();
  EXPECT_SCREEN(s, "Ce sont les enfants qui jouent dans le jardin ."_cp);
  s.anyKey();
  EXPECT_SCREEN(s, "0 : Il n'y a plus de groupe-sujet."_cp);
  s.anyKey();
  s.frame(0, 2, 0);
  s.response();
  EXPECT_SCREEN(s, "Réponse juste."_cp);
  s.anyKey();
  s.zero();
  s.anyKey();

  // Two subjects: the first twice, "0" too early, then the second.
  s.frame(0, 2, 0);
  EXPECT_SCREEN(s, "C'est le chien qui aboie et le chat miaule ."_cp);
  s.response();
  s.anyKey();
  s.frame(0, 2, 0);
  s.response();
  s.at([&] {
    EXPECT_EQ(s.text(20, 28, 14), "Réponse juste,"_cp) << s.dump();
    EXPECT_EQ(s.text(21, 28, 26), "mais vous l'avez déjà dit."_cp) << s.dump();
  });
  s.anyKey();
  s.zero();
  EXPECT_SCREEN(s, "Il y a un autre sujet."_cp);
  s.anyKey();
  s.frame(4, 6, 4);
  EXPECT_SCREEN(s, "Le chien aboie et c'est le chat qui miaule ."_cp);
  s.response();
  EXPECT_SCREEN(s, "Réponse juste."_cp);
  s.anyKey();
  s.zero();
  EXPECT_SCREEN(s, "Réponse juste."_cp);
  s.anyKey();

  s.zero();  // a sentence without subject
  EXPECT_SCREEN(s, "Réponse juste."_cp);
  s.anyKey();
  s.pick(Menu::kActionBoxes, 1, 6);  // "Fin"
  s.leaveProgram();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  EXPECT_EQ(s.row(0).slotExercise[0], 0);
  EXPECT_EQ(s.row(0).slotFinished[0], 0);
  EXPECT_EQ(s.row(0).errors(0), 4);
}

// The box's closing key goes through the key reader: it is logged in the
// pupil's turn, and the replay closes the box with it without the keyboard.
TEST(SujetTurn, AnEmptyExerciseShowsItsMessageAndItsReplayClosesItByItself) {
  SujetSession s;
  sentence(s.program, 0, 0, "il dort", {subject(0, 1, 0, false)});
  s.firstName("Zoé"_cp);
  s.pick(Menu::kPupil, 1, 2);
  s.pick(Menu::kExerciseChoice, 1, 2);
  s.at([&] {
    EXPECT_EQ(s.text(14, 30, 19), "     Erreur :      "_cp) << s.dump();
    EXPECT_EQ(s.text(15, 30, 19), "   fichier vide !  "_cp) << s.dump();
  });
  s.platform.key('x');
  s.leaveProgram();
  ASSERT_TRUE(s.runProgram()) << s.dump();
  const std::vector<uint8_t> logged = {0, key::kRight, key::kEnter, 0, key::kRight, key::kEnter, 'x', kLogEnd};
  ASSERT_TRUE(std::equal(logged.begin(), logged.end(), s.program.data.log.bytes.begin()));

  ProgramState& st = s.program.state();
  st.inputMode = InputMode::kReplay;
  st.logPosition = 0;
  st.menuMemoryReset = true;
  const int keysRead = s.platform.keysRead();
  EXPECT_NO_THROW(pupilTurn(s.program, std::string("Zoé"_cp)));
  EXPECT_EQ(s.platform.keysRead(), keysRead);
  EXPECT_EQ(st.logPosition, logged.size() - 1);
}

// The teacher records two subjects; the number question takes o (and ignores
// other keys), then N, and the run ends after the second.
TEST(SujetRecording, TwoSubjectsWithTheirNumberEndTheRun) {
  SujetSession s;
  sentence(s.program, 0, 0, "les enfants jouent et le chat dort", {subject(3, 5, 2, true)});
  s.startRecording(0, 0);

  s.frame(0, 2, 0);
  s.response();
  s.at([&] { EXPECT_EQ(s.text(4, 24, 31), "Le sujet est-il pluriel ? (O/N)"_cp) << s.dump(); });
  s.type("xo");
  s.frame(4, 6, 4);
  EXPECT_SCREEN(s, "Les enfants jouent et c'est le chat qui dort ."_cp);  // no check has set the number
  s.response();
  s.type("N");
  EXPECT_TRUE(s.runRecording());
  EXPECT_EQ(s.platform.keysLeft(), 0u);
  const auto& r = sujet::record(s.program.data.book.sentenceRecord(0, 0));
  EXPECT_EQ(r.answers[0].groupStart, 0);
  EXPECT_EQ(r.answers[0].groupEnd, 2);
  EXPECT_EQ(r.answers[0].framingGap, 0);
  EXPECT_EQ(r.answers[0].subjectPlural, 1);
  EXPECT_EQ(r.answers[1].groupStart, 4);
  EXPECT_EQ(r.answers[1].groupEnd, 6);
  EXPECT_EQ(r.answers[1].framingGap, 4);
  EXPECT_EQ(r.answers[1].subjectPlural, 0);
}

}  // namespace
}  // namespace exo::test
