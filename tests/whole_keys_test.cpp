// One key is one key: at every wait for any key of the four programs an
// extended key counts as one key (its scan code reaches no later input, and a
// replay takes both of its bytes from the log), and what is typed on a
// terminal without a code page 437 form never enters as FFh nor vanishes
// without a sound.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/teacher.h"
#include "engines/objet/records.h"
#include "engines/phrase/phrase.h"
#include "engines/pronom/pronom.h"
#include "engines/sujet/sujet.h"
#include "scenario.h"
#include "teacher_session.h"

namespace exo::test {
namespace {

struct ProgramCase {
  const char* name;
  EngineFactory make;
  int explanationWaits;  // the keys that "Explications" and "Grammaire" wait for
};

const ProgramCase kPrograms[] = {
    {"exo-objet", objet::makeEngine, 3},
    {"exo-phrase", phrase::makeEngine, 3},
    {"exo-pronom", pronom::makeEngine, 1},
    {"exo-sujet", sujet::makeEngine, 1},
};

// The key pressed at every wait of a session.
struct WaitKey {
  const char* name;
  bool extended;
  uint8_t code;
};

// A pupil's turn that passes every wait for any key with the same key: the
// three kinds of explanations, the help screen and the worked example of
// "Explications", four verdicts and the summary of an exercise, "Mémoire",
// "Grammaire", and the empty exercise's message box. Keeps the screen shown
// at each wait.
struct WaitingTurn : Scenario {
  WaitingTurn(const ProgramCase& p, WaitKey waitKey) : Scenario(p.make), waitKey_(waitKey) {
    for (int s = 0; s < 4; ++s) setFieldText(program.data.book.sentenceRecord(0, s), kTextSize, "il dort");
    firstName("Lea");
    pick(Menu::kPupil, 1, 1);  // Explications
    waits(p.explanationWaits);
    wait();  // the help screen
    wait();  // the worked example, a sentence without a complement
    pick(Menu::kExerciseChoice, 1, 1);
    for (int s = 0; s < 4; ++s) {
      zero();  // right: the sentence has no complement
      wait();
    }
    wait();  // the summary
    pick(Menu::kExerciseChoice, 1, 1);
    pick(Menu::kActionBoxes, 1, 1);  // Mémoire
    wait();
    pick(Menu::kActionBoxes, 1, 3);  // Grammaire
    waits(p.explanationWaits);
    pick(Menu::kActionBoxes, 1, 4);  // Menu
    pick(Menu::kExerciseChoice, 1, 2);  // an empty exercise: message box 5
    wait();
    at([this] { screenAtFirstName = platform.cells(); });
    type("FIN");
    enter();
  }
  void wait() {
    at([this] { screens.push_back(platform.cells()); });
    if (waitKey_.extended) platform.extended(waitKey_.code);
    else platform.key(waitKey_.code);
  }
  void waits(int n) {
    for (int i = 0; i < n; ++i) wait();
  }

  std::vector<VideoMemory> screens;
  VideoMemory screenAtFirstName{};

 private:
  WaitKey waitKey_;
};

TEST(WholeKeys, AnExtendedKeyAtEveryWaitActsAsAnyOtherKeyAndItsReplayTakesBothBytes) {
  for (const ProgramCase& p : kPrograms) {
    SCOPED_TRACE(p.name);
    WaitingTurn space(p, {"space", false, ' '});
    ASSERT_TRUE(space.runProgram()) << space.dump();
    for (const WaitKey k : {WaitKey{"Down", true, key::kDown}, WaitKey{"F1", true, key::kF1},
                            WaitKey{"Home", true, key::kHome}}) {
      SCOPED_TRACE(k.name);
      WaitingTurn turn(p, k);
      ASSERT_TRUE(turn.runProgram()) << turn.dump();
      ASSERT_EQ(turn.screens.size(), space.screens.size());
      for (std::size_t i = 0; i < turn.screens.size(); ++i) {
        EXPECT_TRUE(turn.screens[i] == space.screens[i]) << "wait " << i;
      }
      // Nothing was typed at the first-name prompt after the message box.
      EXPECT_TRUE(turn.screenAtFirstName == space.screenAtFirstName);
      EXPECT_EQ(turn.platform.tones().size(), space.platform.tones().size());
      EXPECT_EQ(turn.program.data.results.rows[0].slotFinished[0], 1);

      // The replay: every logged key is taken in its place, the message box's
      // (logged in every program but exo-objet, whose box reads the keyboard)
      // included, and the replay ends with the log.
      ProgramState& st = turn.program.state();
      const uint8_t lastLogged = turn.program.data.log.bytes[st.keyCount - 1];
      const bool boxLogged = turn.program.differences().messageBoxKey != CoreDifferences::MessageKey::Keyboard;
      EXPECT_EQ(lastLogged, boxLogged ? k.code : key::kEnter);
      if (!boxLogged) turn.platform.extended(k.code);
      st.inputMode = InputMode::kReplay;
      st.logPosition = 0;
      st.runRequest = RunRequest::kRun;
      st.menuMemoryReset = true;
      EXPECT_NO_THROW(pupilTurn(turn.program, "Lea"));
      EXPECT_EQ(st.logPosition, st.keyCount);
      EXPECT_EQ(st.runRequest, RunRequest::kNone);
      EXPECT_EQ(turn.platform.keysLeft(), 0u);
    }
  }
}

// exo-objet: the doll sentence with its recorded answer, for the worked answer.
struct DollSession : Scenario {
  DollSession() {
    auto& r = objet::record(program.data.book.sentenceRecord(0, 0));
    setFieldText(r.text, kTextSize, "maman a donné la poupée à ma soeur"_cp);
    objet::AnswerKey& key = r.answers[0];
    key.groupStart = 3;
    key.groupEnd = 5;
    key.pronounGap = 1;
    key.complementKind = 1;
    key.pronounChoice = 7;
    key.correctionGap = 2;
    setFieldText(key.correctedWord, sizeof key.correctedWord, "donnée"_cp);
    startExercise("Paul");
    for (int error = 1; error <= 3; ++error) {
      zero();  // a complement is left: an error
      if (error < 3) anyKey();
    }
  }
};

TEST(WholeKeys, DownOnTheVerdictBeforeAWorkedAnswerShowsItsFirstPage) {
  DollSession s;
  s.down();
  EXPECT_SCREEN(s, "Réponse attendue :"_cp);
  EXPECT_SCREEN(s, "Maman l' a donnée à ma soeur ."_cp);
  EXPECT_NOT_SCREEN(s, "0 : Il n'y a plus de groupe-complément."_cp);
  s.anyKey();
  EXPECT_SCREEN(s, "0 : Il n'y a plus de groupe-complément."_cp);
  s.anyKey();
  s.pick(Menu::kActionBoxes, 1, 6);  // Fin
  s.type("FIN");
  s.enter();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  EXPECT_EQ(s.program.state().sentenceErrors, 3u);
}

// Alt+T is the abort key in its extended form: on the verdict it ends the run
// before the worked answer, as Ctrl+T does.
TEST(WholeKeys, AltTOnAVerdictIsTheAbortKey) {
  DollSession s;
  s.platform.extended(key::kAltT);
  EXPECT_SCREEN(s, "Veuillez écrire votre prénom"_cp);
  s.type("FIN");
  s.enter();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  EXPECT_EQ(s.platform.bells(), 1);
}

TEST(WholeKeys, DownOnTheFirstExplanationPageShowsTheSecond) {
  Scenario s;
  s.firstName("Paul");
  s.pick(Menu::kPupil, 1, 1);
  EXPECT_SCREEN(s, "Certains verbes n'ont pas de complément."_cp);
  s.down();
  EXPECT_SCREEN(s, "On peut remplacer le C.O.I. par un pronom complément."_cp);
  s.down();
  EXPECT_SCREEN(s, "│ le complément est direct (C.O.D.) .      │"_cp);
  s.platform.extended(key::kAltT);  // the abort key stops the pages; the help screen follows
  EXPECT_SCREEN(s, "Pour colorier le complément du verbe."_cp);
  EXPECT_FALSE(s.runProgram());
}

// ----- Typed on a terminal ------------------------------------------------------------

// AltGr+Space gives a no-break space, whose CP437 byte is the log's end
// marker: it is a space, and the log keeps every key after it.
TEST(TypedOnATerminal, ANoBreakSpaceIsASpaceAndTheLogKeepsWhatFollows) {
  Scenario s;
  s.firstName("Paul");
  s.typeOnTerminal("\xC2\xA0");  // at the pupil's menu: an ordinary key
  s.pick(Menu::kPupil, 1, 2);
  s.pick(Menu::kExerciseChoice, 1, 1);  // an empty exercise: message box 5
  s.anyKey();
  s.type("FIN");
  s.enter();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  const WorkLog& log = s.program.data.log;
  const ProgramState& st = s.program.state();
  ASSERT_EQ(st.keyCount, 5);  // the space; Right, Enter; Enter
  EXPECT_EQ(log.bytes[0], ' ');
  EXPECT_EQ(std::find(log.bytes.begin(), log.bytes.begin() + st.keyCount, kLogEnd), log.bytes.begin() + st.keyCount);
  EXPECT_EQ(log.bytes[static_cast<std::size_t>(st.keyCount)], kLogEnd);
}

// Whatever a platform hands over, the key reader never logs FFh.
TEST(TypedOnATerminal, AByteFFhReadLiveIsLoggedAsASpace) {
  Scenario s;
  s.platform.key(kLogEnd);
  s.platform.key('a');
  EXPECT_EQ(readKey(s.program), ' ');
  EXPECT_EQ(readKey(s.program), 'a');
  EXPECT_EQ(s.program.data.log.bytes[0], ' ');
  EXPECT_EQ(s.program.data.log.bytes[1], 'a');
  EXPECT_EQ(s.program.data.log.bytes[2], kLogEnd);
}

// The teacher's sentence keeps its letters: the ligature is typed as its two
// letters, the no-break space as a space; a character without a CP437 form
// is refused with the bell.
TEST(TypedOnATerminal, TheEditorTakesOeAsTwoLettersAndRefusesWhatHasNoCp437Form) {
  TeacherSession s;
  s.type("11");
  s.anyKey();
  s.typeOnTerminal("ma s\xC5\x93ur\xC2\xA0" "a vu \xC5\x92" "dipe\xE2\x82\xAC");
  s.enter();
  exerciseEditor(s.program);
  EXPECT_EQ(s.program.data.book.text(0, 0), "ma soeur a vu OEdipe");
  EXPECT_EQ(s.platform.bells(), 1);
  EXPECT_EQ(s.platform.keysLeft(), 0u);
}

// The ligature takes two cells: in every field of the line editor, typed
// where only one is left (at the end, or in insert mode with one free cell), it
// rings the bell and is not typed at all, not even its first letter.
TEST(TypedOnATerminal, OeWhereOnlyOneCellIsLeftRingsTheBellAndTypesNothing) {
  struct Field {
    const char* what;
    int maxLength, fieldWidth;
  };
  const Field fields[] = {{"first name", 16, 17},  {"corrected word", 17, 18}, {"file name", 8, 9},
                          {"extension", 3, 4},     {"sentence", 120, 60}};
  const std::string oe = "\xC5\x93";
  for (const Field& f : fields) {
    const std::string letters(static_cast<std::size_t>(f.maxLength - 1), 'a');
    struct Case {
      const char* what;
      std::string typed;  // UTF-8, as the terminal sends it
      std::string expected;
      int bells;
    };
    const Case cases[] = {
        {"at the last cell", letters + oe, letters, 1},
        {"at the last two cells", letters.substr(1) + oe, letters.substr(1) + "oe", 0},
        {"in insert mode, one cell free", letters + "\x1B[H\x1B[2~" + oe, letters, 1},
        {"in overwrite mode, over the last two letters", letters + "a\x1B[D\x1B[D" + oe, letters.substr(1) + "oe", 0},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(f.what) + ", " + c.what);
      Scenario s;
      s.typeOnTerminal(c.typed);
      s.enter();
      s.program.screen.setCursor(2, 2);
      std::string buffer;
      EXPECT_EQ(lineEdit(s.program, buffer, false, f.maxLength, f.fieldWidth), 0);
      std::string expected = c.expected;
      if (f.maxLength == 16 && !expected.empty()) expected[0] = 'A';  // a first name starts with a capital
      EXPECT_EQ(buffer, expected);
      EXPECT_EQ(s.platform.bells(), c.bells);
      EXPECT_EQ(s.platform.keysLeft(), 0u);
    }
  }
}

TEST(TypedOnATerminal, ACharacterWithoutACp437FormAtTheFirstNamePromptRingsTheBell) {
  Scenario s;
  s.typeOnTerminal("Zo\xE2\x82\xAC\xC3\xAB");  // Zo€ë
  s.at([&s] { EXPECT_EQ(s.platform.bells(), 1); });
  s.enter();
  s.at([&s] { EXPECT_EQ(s.program.session.typedName, "Zo\x89"); });
  s.abortKey();  // the pupil's menu
  s.type("FIN");
  s.enter();
  EXPECT_TRUE(s.runProgram()) << s.dump();
}

}  // namespace
}  // namespace exo::test
