// exo-phrase: the moves of a sentence complement with their commas, the
// refused moves, the verdicts, the worked answer, the explanation pages, the
// program's own screens and colour schemes, and the teacher's recording runs.
#include <gtest/gtest.h>

#include <vector>

#include "core/driver.h"
#include "engines/common/sentence.h"
#include "engines/phrase/move.h"
#include "engines/phrase/phrase.h"
#include "engines/phrase/records.h"
#include "scenario.h"

namespace exo::test {
namespace {

// Builds a key from gap numbers, where gap n stands before word n, counted from 0, and the last
// gap follows the last word. The group therefore ends at the gap after its last word. Unused
// places become kNoPlace, so {0, 2} is stored as 0, 2, kNoPlace, kNoPlace. Places after the fourth
// are dropped.
phrase::AnswerKey complement(int start, int end, std::vector<int> places) {
  phrase::AnswerKey key{};
  key.groupStart = static_cast<uint8_t>(start);
  key.groupEnd = static_cast<uint8_t>(end);
  for (int j = 0; j < 4; ++j) {
    key.movePlaces[j] = j < static_cast<int>(places.size()) ? static_cast<uint8_t>(places[j]) : phrase::kNoPlace;
  }
  return key;
}

// Writes straight into the program's book and always sets both answers, so no key of an earlier
// text survives. A missing key becomes the empty group 0 to 0 without places, which the engine
// treats as no complement.
void sentence(Program& program, int e, int s, std::string_view text, std::vector<phrase::AnswerKey> keys = {}) {
  auto& r = phrase::record(program.data.book.sentenceRecord(e, s));
  setFieldText(r.text, kTextSize, text);
  r.answers[0] = keys.size() > 0 ? keys[0] : complement(0, 0, {});
  r.answers[1] = keys.size() > 1 ? keys[1] : complement(0, 0, {});
}

// Exercise 1: the cat with one complement that may stand at the head or
// between subject and verb; then two complements; then two sentences
// without any. Exercise 2: only sentences without a complement.
struct PhraseSession : Scenario {
  PhraseSession(bool colour = true) : Scenario(phrase::makeEngine, colour) {
    // "sous" is word 5 and "table" word 7, so the group is 5 to 8. Place 0 is the head and place 2
    // the gap between "chat" and "lape".
    sentence(program, 0, 0, "le chat lape son lait sous la table", {complement(5, 8, {0, 2})});
    // Here the ten words give gaps 0 to 10. "le matin" may go to the end (10) or after "chat" (4),
    // and "sous la table" to the head or to that same gap 4.
    sentence(program, 0, 1, "le matin le chat lape son lait sous la table",
             {complement(0, 2, {10, 4}), complement(7, 10, {0, 4})});
    sentence(program, 0, 2, "il dort");
    sentence(program, 0, 3, "le soleil brille");
    for (int e = 1; e < 4; ++e) {
      for (int s = 0; s < 4; ++s) sentence(program, e, s, "les oiseaux volent");
    }
  }
  // The gap cursor starts on gap 0 at every move.
  void firstMove(int to) {
    // Valid only after a group has been coloured, when box 2 is the active one. Later moves are
    // picked in box 3, which is why moveAgain is separate.
    pick(Menu::kActionBoxes, 2, 4);
    gap(to);
  }
  void moveAgain(int to) {
    pick(Menu::kActionBoxes, 3, 4);
    gap(to);
  }
  // A whole attempt: colour, one to four moves, the deletion, "Réponse".
  void attempt(int start, int end, const std::vector<int>& moves) {
    // Must start in box 1, and the list of moves may not be empty because its first element is
    // read unconditionally. It stops at the verdict, so the caller still has to send the key that
    // dismisses it.
    colour(start, end);
    firstMove(moves.front());
    for (std::size_t i = 1; i < moves.size(); ++i) moveAgain(moves[i]);
    // Up to three moves leave the choice between another move and the deletion in box 3. The
    // fourth move leads to box 4 instead, where the deletion is a different choice.
    if (moves.size() < 4) {
      pick(Menu::kActionBoxes, 3, 5);  // Supprime
    } else {
      pick(Menu::kActionBoxes, 4, 4);  // ...Suppression....
    }
    pick(Menu::kActionBoxes, 5, 5);
  }
  // The text of the sentence frame's first line, from the first letter.
  void expectFrameLine(std::string_view cp437, int line) {
    // The check keeps its own copy of the text and the line number, so it stays valid after this
    // call has returned.
    const std::string text(cp437);
    at([this, text, line] {
      EXPECT_EQ(platform.text(11, 6, static_cast<int>(text.size())), text) << "line " << line << "\n" << dump();
    });
  }
};

// A macro rather than a plain call, so that a failure names the line of the test and not the line
// inside the helper.
#define EXPECT_FRAME(scenario, text) (scenario).expectFrameLine((text), __LINE__)

TEST(PhraseMove, TheComplementTakesTheCommasOfItsNewPlace) {
  struct Case {
    const char* what;
    std::string_view sentence;
    Selection group;
    int gap;
    std::string_view moved;
  };
  constexpr std::string_view cat = " le chat lape son lait sous la table .";
  constexpr std::string_view between = " le chat sous la table lape son lait .";
  constexpr std::string_view commas = " le chat, sous la table, lape son lait .";
  // Gap numbers refer to the sentence before the move. A comma in front of the complement stays
  // behind, while the one after it does not: from "le chat, sous la table, lape", a move to the
  // head gives "sous la table, le chat, lape". At a gap that already has a comma only the closing
  // one is added, and an unknown gap such as 40 returns the sentence unchanged.
  const Case cases[] = {
      {"to the head", cat, {5, 8}, 0, " sous la table, le chat lape son lait ."},
      {"between subject and verb", cat, {5, 8}, 2, " le chat, sous la table, lape son lait ."},
      {"to the end", between, {2, 5}, 8, " le chat lape son lait, sous la table ."},
      {"its own comma, to the head", commas, {2, 5}, 0, " sous la table, le chat, lape son lait ."},
      {"its own comma, to the end", commas, {2, 5}, 8, " le chat, lape son lait, sous la table ."},
      {"its own comma, between two words", commas, {2, 5}, 6, " le chat, lape, sous la table, son lait ."},
      {"after a comma already there", " hier, le chat lape son lait sous la table .", {6, 9}, 1,
       " hier, sous la table, le chat lape son lait ."},
      {"a place that is no gap", cat, {5, 8}, 40, cat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The group's words are cut out of the unmoved sentence first, because moveComplement takes
    // the text to insert separately from the group to remove.
    const std::string text = common::groupText(c.sentence, common::findGaps(c.sentence), c.group);
    EXPECT_EQ(phrase::moveComplement(c.sentence, text, c.group, c.gap), c.moved);
  }
  // The deletion: the complement gone, no comma added or taken away.
  EXPECT_EQ(phrase::moveComplement(commas, "", {2, 5}, 0), " le chat, lape son lait .");
  // Gap 2 brought two commas when text was inserted there. With an empty text it has no effect on
  // the result.
  EXPECT_EQ(phrase::moveComplement(cat, "", {5, 8}, 2), " le chat lape son lait .");
}

TEST(PhraseTurn, APupilsWholeTurnWithExplanationsWorkedExampleAndAnExercise) {
  PhraseSession s;
  s.firstName("Paul");
  s.pick(Menu::kPupil, 1, 1);  // Explications: the pages wait for their own keys, none after them
  EXPECT_SCREEN(s, "│  La phrase peut avoir un complément   │"_cp);
  s.anyKey();
  EXPECT_SCREEN(s, " │  2 - En fin de phrase :    │"_cp);
  s.anyKey();
  EXPECT_SCREEN(s, "│ La suppression │█"_cp);
  s.anyKey();
  EXPECT_SCREEN(s, "Pour colorier le groupe complément de phrase."_cp);
  s.anyKey();
  EXPECT_SCREEN(s, "Sous la table, le chat lape son lait ."_cp);
  s.anyKey();
  EXPECT_SCREEN(s, "Le chat, sous la table, lape son lait ."_cp);
  s.anyKey();
  EXPECT_SCREEN(s, "0 : Il n'y a plus de complément de phrase."_cp);
  s.anyKey();
  s.pick(Menu::kExerciseChoice, 1, 1);
  // One accepted complement does not finish a sentence: the pupil must also answer 0 to say that
  // none is left. The key in between dismisses the verdict.
  s.attempt(5, 8, {2});
  s.anyKey();
  s.zero();
  s.anyKey();
  // This sentence has two complements, so both must be found before 0 is right. Each attempt uses
  // just one of the recorded places, which is enough.
  s.attempt(0, 2, {10});
  s.anyKey();
  s.attempt(7, 10, {4});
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
  s.pick(Menu::kExerciseChoice, 1, 5);
  s.type("FIN");
  s.enter();
  // This script leaves the exercise and enters FIN where a name is typed, and the run returns
  // true. Scripts that stop in the middle of an exercise expect false.
  EXPECT_TRUE(s.runProgram()) << s.dump();
  const StudentRow& row = s.program.data.results.rows[0];
  EXPECT_EQ(row.name(), "Paul");
  // Exercises are stored from 0, so exercise 1 is 0 here. An unused slot therefore needs its own
  // value, kEmptySlot, which the last check reads from the second slot.
  EXPECT_EQ(row.slotExercise[0], 0);
  EXPECT_EQ(row.slotFinished[0], 1);
  EXPECT_EQ(row.errors(0), 0);
  EXPECT_EQ(row.slotExercise[1], StudentRow::kEmptySlot);
}

TEST(PhraseTurn, MovesAreShownInTheFrameOneRowLowerAndTheComplementIsFramedAgain) {
  PhraseSession s;
  s.startExercise("Paul");
  // The record holds the text in lower case and without a full stop. The frame shows it with a
  // capital and " ." added.
  EXPECT_FRAME(s, "Le chat lape son lait sous la table ."_cp);
  s.colour(5, 8);
  // The group marks of the lower frame: rows 10 to 12 around the text row 11.
  s.at([&] {
    // The line starts in column 6 and 22 characters precede "sous", so the 13 characters of the
    // group fill columns 28 to 40. The marks stand one column outside, in 27 and 41.
    EXPECT_EQ(s.platform.cell(10, 27).ch, box::kTopLeft);
    EXPECT_EQ(s.platform.cell(12, 41).ch, box::kBottomRight);
  });
  s.firstMove(8);  // its own end
  EXPECT_SCREEN(s, "Vous devez effectuer un DEPLACEMENT."_cp);
  // A refusal leaves the move open, so another gap is given without picking the box again.
  s.gap(0);
  EXPECT_FRAME(s, "Sous la table, le chat lape son lait ."_cp);
  EXPECT_NOT_SCREEN(s, "Vous devez effectuer un DEPLACEMENT."_cp);
  s.pick(Menu::kActionBoxes, 3, 4);  // Déplace: the sentence as it was, its complement framed
  EXPECT_FRAME(s, "Le chat lape son lait"_cp);
  s.at([&] {
    EXPECT_EQ(s.platform.text(11, 28, 13), "sous la table");
    EXPECT_EQ(s.platform.cell(11, 28).attr, 0x71);  // highlightAttr of the sentence frame
    EXPECT_EQ(s.platform.cell(10, 27).ch, box::kTopLeft);
  });
  // Each move starts from the original sentence, not from the last result. Gap 2 is therefore
  // still the one after "chat", although the complement stood at the head a moment ago.
  s.gap(2);
  EXPECT_FRAME(s, "Le chat, sous la table, lape son lait ."_cp);
  s.pick(Menu::kActionBoxes, 3, 5);  // Supprime
  EXPECT_FRAME(s, "Le chat lape son lait ."_cp);
  s.pick(Menu::kActionBoxes, 5, 5);
  EXPECT_SCREEN(s, "Réponse juste."_cp);
  EXPECT_FALSE(s.runProgram());
  // The refused gap at the start of this attempt was not counted as an error.
  EXPECT_EQ(s.program.state().exerciseErrors, 0u);
}

TEST(PhraseTurn, TheFourthMoveLeavesOnlyTheDeletionAndPhrase) {
  PhraseSession s;
  s.startExercise("Paul");
  s.colour(5, 8);
  // The four moves use only gaps 0 and 2. A place already tried is accepted again and still counts
  // towards the limit of four.
  s.firstMove(0);
  s.moveAgain(2);
  s.moveAgain(0);
  EXPECT_SCREEN(s, "Supprime"_cp);
  s.moveAgain(2);
  EXPECT_SCREEN(s, " ...Suppression.... "_cp);
  EXPECT_SCREEN(s, "Phrase"_cp);
  EXPECT_NOT_SCREEN(s, "Déplace"_cp);
  EXPECT_NOT_SCREEN(s, "Supprime"_cp);
  // The deletion in box 4 has the same effect as the one in box 3, and both lead on to "Réponse"
  // in box 5.
  s.pick(Menu::kActionBoxes, 4, 4);
  EXPECT_FRAME(s, "Le chat lape son lait ."_cp);
  EXPECT_SCREEN(s, " Réponse "_cp);
  s.pick(Menu::kActionBoxes, 5, 5);
  EXPECT_SCREEN(s, "Réponse juste."_cp);
  EXPECT_FALSE(s.runProgram());
}

TEST(PhraseVerdicts, TheGroupAndTheLastMoveDecide) {
  struct Case {
    const char* what;
    std::vector<phrase::AnswerKey> keys;
    Selection group;
    std::vector<int> moves;
    std::string_view message;
  };
  const std::vector<phrase::AnswerKey> one = {complement(5, 8, {0, 2})};
  // Both entries hold the same group: the second one's places count.
  const std::vector<phrase::AnswerKey> twice = {complement(5, 8, {0}), complement(5, 8, {2})};
  // The group is judged before the place: 4 to 8 also takes in "lait", so it fails even at the
  // recorded place 0. With the right group only the last move counts: 3 then 0 is right, 0 then 3
  // is misplaced.
  const Case cases[] = {
      {"a wrong move, then a right one", one, {5, 8}, {3, 0}, "Réponse juste."_cp},
      {"a right move, then a wrong one", one, {5, 8}, {0, 3}, "Le complément est juste mais il est mal placé."_cp},
      {"a wrong group moved to a recorded place", one, {4, 8}, {0}, "Vous n'avez pas trouvé le complément de phrase."_cp},
      {"the second entry wins the group", twice, {5, 8}, {2}, "Réponse juste."_cp},
      {"the first entry's place is not the second's", twice, {5, 8}, {0},
       "Le complément est juste mais il est mal placé."_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PhraseSession s;
    // Replaces the sentence set by the constructor, and has to come before the exercise starts so
    // that the attempt is judged by these keys.
    sentence(s.program, 0, 0, "le chat lape son lait sous la table", c.keys);
    s.startExercise("Paul");
    s.attempt(c.group.start, c.group.end, c.moves);
    EXPECT_SCREEN(s, c.message);
    EXPECT_FALSE(s.runProgram());
    EXPECT_EQ(s.program.state().exerciseErrors, c.message == "Réponse juste."_cp ? 0u : 1u);
  }
}

TEST(PhraseVerdicts, ZeroAndTwoComplements) {
  PhraseSession s;
  s.startExercise("Paul");
  s.attempt(5, 8, {0});
  s.anyKey();
  s.zero();
  EXPECT_SCREEN(s, "Réponse juste."_cp);
  s.anyKey();
  // The counters panel tells the second sentence.
  EXPECT_SCREEN(s, " Phrase : 2 "_cp);
  // Answering 0 too early is an error, and the message depends on what was found: "un complément"
  // before the first one, "un autre complément" once one is done.
  s.zero();
  EXPECT_SCREEN(s, "Il y a un complément de phrase."_cp);
  s.anyKey();
  s.attempt(0, 2, {10});
  s.anyKey();
  s.zero();
  EXPECT_SCREEN(s, "Il y a un autre complément de phrase."_cp);
  s.anyKey();
  s.attempt(0, 2, {4});  // the same complement again: no error, no count
  EXPECT_SCREEN(s, "Réponse juste,"_cp);
  EXPECT_SCREEN(s, "mais vous avez déjà trouvé ce complément."_cp);
  s.at([&] {
    // The two-line window is as wide as its second line plus 4, from column 21.
    EXPECT_EQ(s.platform.cell(18, 21).ch, box::kDoubleTopLeft);
    // The second line has 41 characters, so the window is 45 wide and its right edge is column 21
    // + 45 - 1 = 65. Two text lines make it six rows high, from 18 to 23.
    EXPECT_EQ(s.platform.cell(18, 65).ch, box::kDoubleTopRight);
    EXPECT_EQ(s.platform.cell(23, 21).ch, box::kDoubleBottomLeft);
    EXPECT_EQ(s.program.state().complementsDone, 1);
  });
  s.anyKey();
  s.attempt(7, 10, {0});
  s.anyKey();
  s.zero();
  EXPECT_SCREEN(s, "Réponse juste."_cp);
  s.at([&] { EXPECT_EQ(s.program.state().currentSentence, 2); });
  s.anyKey();
  EXPECT_FALSE(s.runProgram());
  // The two errors are the two early answers of 0. Naming the same complement twice added nothing.
  EXPECT_EQ(s.program.state().exerciseErrors, 2u);
}

TEST(PhraseMove, FiveRefusedTriesStartTheAttemptAgainWithoutAnError) {
  PhraseSession s;
  s.startExercise("Paul");
  s.colour(5, 8);
  // Gaps 5 and 8 are the edges of the group and 6 and 7 lie inside it, so none of them would move
  // it. The five tries are 5, 8, 6, the abort key and 7.
  s.firstMove(5);
  EXPECT_SCREEN(s, "Vous devez effectuer un DEPLACEMENT."_cp);
  s.gap(8);  // message 8 waits for no key: these go to the cursor
  s.gap(6);
  s.right(7);
  s.abortKey();  // on a refused gap the abort key is one more try
  EXPECT_SCREEN(s, "Vous devez effectuer un DEPLACEMENT."_cp);
  s.gap(7);
  // Back to the sentence and box 1.
  EXPECT_FRAME(s, "Le chat lape son lait sous la table ."_cp);
  EXPECT_NOT_SCREEN(s, "Vous devez effectuer un DEPLACEMENT."_cp);
  EXPECT_SCREEN(s, " Fin "_cp);
  s.at([&] {
    EXPECT_EQ(s.program.state().DriverState, 1);
    EXPECT_EQ(s.program.state().sentenceErrors, 0u);
  });
  // The fifth refusal also discards the colouring, so the attempt has to begin with the group
  // again.
  s.attempt(5, 8, {2});
  EXPECT_SCREEN(s, "Réponse juste."_cp);
  EXPECT_FALSE(s.runProgram());
  // No bell means that the abort key did not end the run. Where it does end one, the tests count
  // one bell.
  EXPECT_EQ(s.platform.bells(), 0);
  EXPECT_EQ(s.program.state().exerciseErrors, 0u);
}

TEST(PhraseWorkedAnswer, EveryThirdErrorShowsOneMovedSentencePerRecordedPlace) {
  PhraseSession s;
  s.startExercise("Paul");
  // The sentence has a complement, so each 0 is wrong, and the third error brings up the worked
  // answer.
  for (int error = 1; error <= 3; ++error) {
    s.zero();
    s.anyKey();
  }
  EXPECT_SCREEN(s, "Réponse attendue :"_cp);
  EXPECT_SCREEN(s, "Le chat lape son lait sous la table ."_cp);
  EXPECT_SCREEN(s, "Sous la table, le chat lape son lait ."_cp);
  // The two recorded places, 0 and 2, are shown one after the other, the second replacing the
  // first. A further key brings the closing line about 0.
  s.anyKey();
  EXPECT_SCREEN(s, "Le chat, sous la table, lape son lait ."_cp);
  EXPECT_NOT_SCREEN(s, "Sous la table, le chat lape son lait ."_cp);
  s.anyKey();
  EXPECT_SCREEN(s, "0 : Il n'y a plus de complément de phrase."_cp);
  s.anyKey();
  s.pick(Menu::kActionBoxes, 1, 4);  // Menu
  // A sentence without a complement: three wrong "Réponse".
  s.pick(Menu::kExerciseChoice, 1, 2);
  // With both keys empty no group can be right. The worked answer then has no moved sentence to
  // show, only the sentence itself and the line saying that it has no complement.
  for (int error = 1; error <= 3; ++error) {
    s.attempt(0, 2, {3});
    EXPECT_SCREEN(s, "Vous n'avez pas trouvé le complément de phrase."_cp);
    s.anyKey();
  }
  EXPECT_SCREEN(s, "Les oiseaux volent ."_cp);
  EXPECT_SCREEN(s, "0 : Il n'y a pas de complément de phrase."_cp);
  s.anyKey();
  EXPECT_FALSE(s.runProgram());
  // The three errors made in exercise 1 are not included: the count is kept per sentence and began
  // again with this one.
  EXPECT_EQ(s.program.state().sentenceErrors, 3u);
}

// Only the driver frame tests the key of a step: the key that dismissed a
// verdict is passed on only when no worked answer follows.
TEST(PhraseVerdicts, TheAbortKeyOnAVerdictEndsTheRunOnlyWithoutAWorkedAnswer) {
  struct Case {
    const char* what;
    void (*wrong)(PhraseSession&);
    std::string_view message;
  };
  const Case cases[] = {
      {"0", [](PhraseSession& s) { s.zero(); }, "Il y a un complément de phrase."_cp},
      {"Réponse", [](PhraseSession& s) { s.attempt(4, 8, {0}); }, "Vous n'avez pas trouvé le complément de phrase."_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PhraseSession s;
    s.startExercise("Paul");
    c.wrong(s);
    s.anyKey();
    c.wrong(s);
    s.anyKey();
    c.wrong(s);
    s.abortKey();  // the third error: the worked answer follows all the same
    EXPECT_SCREEN(s, "Réponse attendue :"_cp);
    // Three keys pass the worked answer: one for each of the two recorded places and one for the
    // closing line.
    s.anyKey();
    s.anyKey();
    s.anyKey();
    // The fourth error is not a third one, so no worked answer follows and the abort key on its
    // verdict takes effect.
    c.wrong(s);
    EXPECT_SCREEN(s, c.message);
    s.abortKey();
    EXPECT_SCREEN(s, "Veuillez écrire votre prénom"_cp);
    EXPECT_FALSE(s.runProgram());
    EXPECT_EQ(s.platform.bells(), 1);
    EXPECT_EQ(s.program.state().exerciseErrors, 4u);
  }
}

TEST(PhraseScreens, GrammaireShowsThreePagesAndTheAbortKeyEndsOnlyThem) {
  PhraseSession s;
  s.startExercise("Paul");
  s.pick(Menu::kActionBoxes, 1, 3);
  EXPECT_SCREEN(s, "│  La phrase peut avoir un complément   │"_cp);
  s.at([&] { EXPECT_EQ(s.platform.cell(3, 16).ch, box::kDoubleTopLeft); });
  s.anyKey();
  EXPECT_SCREEN(s, " │  1 - En tête de phrase :   │"_cp);
  EXPECT_SCREEN(s, "Le chat, sous la table, lape son lait."_cp);
  s.anyKey();
  EXPECT_SCREEN(s, "│ La suppression │█"_cp);
  EXPECT_SCREEN(s, "    Le chat lape son lait. "_cp);
  s.anyKey();
  // Back to box 1, no key waited for in between.
  EXPECT_NOT_SCREEN(s, "La suppression"_cp);
  EXPECT_FRAME(s, "Le chat lape son lait sous la table ."_cp);
  s.pick(Menu::kActionBoxes, 1, 3);
  // Pressed on the first page, the key skips the other two. The exercise carries on, as the
  // correct attempt afterwards and the silent bell show.
  s.abortKey();
  EXPECT_NOT_SCREEN(s, "1 - En tête de phrase :"_cp);
  EXPECT_NOT_SCREEN(s, "La phrase peut avoir un complément"_cp);
  s.attempt(5, 8, {0});
  EXPECT_SCREEN(s, "Réponse juste."_cp);
  EXPECT_FALSE(s.runProgram());
  EXPECT_EQ(s.platform.bells(), 0);
}

TEST(PhraseScreens, HelpAndInstructionPanels) {
  PhraseSession s;
  s.startExercise("Paul");
  s.pick(Menu::kActionBoxes, 1, 1);  // Mémoire
  s.at([&] {
    const Screen& sc = s.program.screen;
    EXPECT_EQ(s.platform.cell(3, 6).ch, box::kDoubleTopLeft);
    EXPECT_EQ(s.platform.cell(21, 74).ch, box::kDoubleBottomRight);
    EXPECT_EQ(s.platform.text(5, 8, 11), "   Menu    ");
    // The panel has two columns with different attributes: box names from column 8 in shadowAttr,
    // their explanations from column 22 in boxAttr.
    EXPECT_EQ(s.platform.cell(5, 8).attr, sc.scheme.shadowAttr);
    EXPECT_EQ(s.platform.text(11, 8, 11), "  Déplace  "_cp);
    EXPECT_EQ(s.platform.text(11, 22, 50), "(ou 'Déplacement')... pour déplacer le complément."_cp);
    EXPECT_EQ(s.platform.cell(11, 22).attr, sc.scheme.boxAttr);
    EXPECT_EQ(s.platform.text(19, 22, 51), "Pour dire qu'il n'y a plus de complément de phrase."_cp);
  });
  s.anyKey();
  // One pick is enough: the panel then follows the attempt, with a new instruction at every step,
  // until the next sentence starts.
  s.pick(Menu::kActionBoxes, 1, 2);  // Action: the instruction of each state
  EXPECT_SCREEN(s, " choisissez la case vide (ou 0 s'il n'y a plus de complément de phrase). "_cp);
  s.colour(5, 8);
  EXPECT_SCREEN(s, " choisissez la case '...Déplacement....'. "_cp);
  s.at([&] { EXPECT_EQ(s.platform.cell(1, 17).ch, box::kDoubleTopLeft); });
  s.pick(Menu::kActionBoxes, 2, 4);
  EXPECT_SCREEN(s, " choisissez l'emplacement que devra occuper le complément de phrase. "_cp);
  s.gap(0);
  EXPECT_SCREEN(s, " choisissez la case 'Déplace' ou la case 'Supprime'. "_cp);
  s.pick(Menu::kActionBoxes, 3, 5);
  EXPECT_SCREEN(s, " validez votre réponse en choisissant la case 'REPONSE'. "_cp);
  s.pick(Menu::kActionBoxes, 5, 5);
  s.anyKey();
  // The only complement has been found, so this 0 completes the sentence and moves on to the
  // second one.
  s.zero();
  s.anyKey();
  // A new sentence brings the counters panel back.
  EXPECT_SCREEN(s, " Phrase : 2 "_cp);
  EXPECT_NOT_SCREEN(s, "Avec les touches fléchées du clavier,"_cp);
  EXPECT_FALSE(s.runProgram());
}

TEST(PhraseScreens, TheMonochromeDisplayHasItsOwnPrintMenuAndExampleSchemes) {
  struct Case {
    bool colour;
    int kind;
    ColourScheme expected;
  };
  // Kinds 13 and 15 on the monochrome display are written out because they differ from the common
  // table. The other two rows take their values from the common tables, to show that kind 14 and
  // the colour display are left alone.
  const Case cases[] = {
      {false, 13, {0x0A, 0x70, 0x70, 0x00, 0x0A, 0x07}},
      {false, 15, {0x05, 0x70, 0x0A, 0x70, 0x70, 0x0A}},
      {false, 14, monochromeSchemes()[14].scheme},
      {true, 13, colourSchemes()[13].scheme},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.colour ? "colour" : "monochrome") << " kind " << c.kind);
    PhraseSession s(c.colour);
    // No script is run: the scheme is chosen directly on the screen object and compared field by
    // field.
    s.program.screen.selectScheme(c.kind);
    const ColourScheme& got = s.program.screen.scheme;
    EXPECT_EQ(got.plainAttr, c.expected.plainAttr);
    EXPECT_EQ(got.boxAttr, c.expected.boxAttr);
    EXPECT_EQ(got.frameAttr, c.expected.frameAttr);
    EXPECT_EQ(got.shadowAttr, c.expected.shadowAttr);
    EXPECT_EQ(got.highlightAttr, c.expected.highlightAttr);
    EXPECT_EQ(got.highlightFrameAttr, c.expected.highlightFrameAttr);
  }
}

// A recording run of one sentence, as the exercise editor hands it over.
struct Recording : PhraseSession {
  // Both numbers count from 0, so start(0, 1) records the second sentence of exercise 1.
  void start(int exercise, int sentenceNumber) { startRecording(exercise, sentenceNumber); }
  bool run() { return runRecording(); }
  const phrase::AnswerKey& key(int n) { return phrase::record(program.data.currentRecord()).answers[n]; }
  // The list is taken by value because it is filled up to four with kNoPlace. Places that are not
  // named must therefore really be empty in the record.
  void expectKey(int n, int start, int end, std::vector<int> places) {
    const phrase::AnswerKey& k = key(n);
    EXPECT_EQ(k.groupStart, start) << "key " << n;
    EXPECT_EQ(k.groupEnd, end) << "key " << n;
    places.resize(4, phrase::kNoPlace);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(k.movePlaces[j], places[static_cast<std::size_t>(j)]) << "key " << n;
  }
  // Marks a byte in both keys that recording should not touch, so that a test can tell whether
  // clearing and reordering the keys preserve it.
  void setReserved(uint8_t value) {
    auto& r = phrase::record(program.data.currentRecord());
    r.answers[0].reserved = r.answers[1].reserved = value;
  }
};

TEST(PhraseRecording, TheSecondReponseEndsTheRunAndAComplementAtTheHeadGoesFirst) {
  Recording s;
  s.start(0, 1);  // le matin le chat lape son lait sous la table
  s.setReserved(0x5A);
  s.program.data.clearAnswerKey();
  s.pick(Menu::kActionBoxes, 1, 2);  // Action is refused
  EXPECT_SCREEN(s, "interdite !"_cp);
  s.anyKey();
  // This group is recorded first and takes key 0. The group at the head that follows pushes it to
  // key 1, together with its places 0 and 4.
  s.attempt(7, 10, {0, 4});
  s.at([&] { EXPECT_EQ(s.program.state().complementsDone, 1); });
  // The second complement, at the head, moved four times.
  s.attempt(0, 2, {10, 4, 6, 10});
  EXPECT_TRUE(s.run()) << s.dump();
  // Every move is stored in the order it was made, repeats included: 10 appears twice, and all
  // four places are filled.
  s.expectKey(0, 0, 2, {10, 4, 6, 10});
  s.expectKey(1, 7, 10, {0, 4});
  EXPECT_EQ(s.key(0).reserved, 0x5A);
  EXPECT_EQ(s.key(1).reserved, 0x5A);
  EXPECT_EQ(s.program.data.complementsIn(s.program.data.currentRecord()), 2);
}

TEST(PhraseRecording, PhraseInBoxTwoStartsTheRecordingAgainAndPhraseInBoxThreeKeepsIt) {
  Recording s;
  s.start(0, 1);
  s.attempt(0, 2, {10, 6});
  // The second complement: "Phrase" in box 2 clears both keys and the count.
  s.colour(7, 10);
  s.pick(Menu::kActionBoxes, 2, 5);
  s.at([&] {
    EXPECT_EQ(s.program.state().complementsDone, 0);
    EXPECT_EQ(s.key(0).groupEnd, 0);
  });
  // The earlier recording with places 10 and 6 is gone, so "le matin" is recorded afresh and its
  // key holds only 4.
  s.attempt(0, 2, {4});
  // "Phrase" in box 3 clears nothing: the first complement stays recorded.
  s.colour(7, 10);
  s.firstMove(4);
  // This drops the coloured group along with its move to gap 4, which is why the second key ends
  // up with place 0 alone.
  s.pick(Menu::kActionBoxes, 3, 6);
  s.attempt(7, 10, {0});
  EXPECT_TRUE(s.run()) << s.dump();
  s.expectKey(0, 0, 2, {4});
  s.expectKey(1, 7, 10, {0});
}

TEST(PhraseRecording, AMoveEndedWithTheAbortKeyIsNotRecorded) {
  Recording s;
  s.start(0, 1);
  s.colour(7, 10);
  s.pick(Menu::kActionBoxes, 2, 4);
  // Four steps from gap 0 reach gap 4, outside the group 7 to 10. It would be a valid place, so
  // here the abort key ends the run instead of counting as a refused try.
  s.right(4);
  s.abortKey();
  EXPECT_TRUE(s.run()) << s.dump();
  // The group is already in the record when the run is aborted. Only the unfinished move is
  // missing, so all four places are empty.
  s.expectKey(0, 7, 10, {});
  EXPECT_EQ(s.platform.bells(), 1);
}

}  // namespace
}  // namespace exo::test
