// The exercise editor: the sentence typed and cleaned up, the hand-over to a
// recording run and the way back, the empty line, the digit prompts, and the
// program whose editor leaves a space before a comma where it is.
#include <gtest/gtest.h>

#include "core/teacher.h"
#include "engines/phrase/phrase.h"
#include "engines/pronom/pronom.h"
#include "engines/sujet/sujet.h"
#include "support.h"
#include "teacher_session.h"

namespace exo::test {
namespace {

objet::AnswerKey someKey() {
  objet::AnswerKey key{};
  key.groupStart = 1;
  key.groupEnd = 2;
  key.pronounGap = 1;
  key.complementKind = 1;
  key.pronounChoice = 4;
  key.correctedWord[0] = 'x';
  return key;
}

bool keysCleared(const objet::SentenceRecord& r) {
  for (const objet::AnswerKey& key : r.answers) {
    if (key.groupStart || key.groupEnd || key.pronounGap || key.complementKind || key.pronounChoice ||
        key.correctionGap || key.correctedWord[0]) {
      return false;
    }
  }
  return true;
}

void expectHandOver(Program& program, InputMode inputMode, RunRequest runRequest, PanelMode panelMode) {
  const ProgramState& st = program.state();
  EXPECT_EQ(st.inputMode, inputMode);
  EXPECT_EQ(st.runRequest, runRequest);
  EXPECT_EQ(st.panelMode, panelMode);
}

TEST(SentenceCleanUp, WordsAreCutSpacesSingledAndASpaceBeforeACommaMovedBehindIt) {
  const std::string letters35(35, 'a');
  const std::string letters60(60, 'b');
  struct Case {
    std::string typed;
    std::string stored;
  };
  const Case cases[] = {
      {"un  mot ,  puis", "un mot, puis"},
      {letters35, std::string(29, 'a') + " " + std::string(5, 'a')},
      {letters60, std::string(29, 'b') + " " + std::string(29, 'b')},  // the 60th letter becomes the last space
      {"il dort   ", "il dort"},
      {"oui ,, non", "oui,, non"},
      {"   ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(normaliseSentence(c.typed, true), c.stored) << c.typed;
  EXPECT_EQ(normaliseSentence("un  mot ,  puis", false), "un mot , puis");
}

TEST(ExerciseEditor, ASentenceIsRecordedThroughTheDriverAndTheEditorComesBack) {
  TeacherSession s;
  s.sentence(0, 1, "vieux texte");
  s.record(0, 1).answers[0] = someKey();
  s.teacher();
  s.command(1);
  EXPECT_SCREEN(s, "│ Menu 'MAZU' │"_cp);
  s.type("12");
  EXPECT_SCREEN(s, "vieux texte");
  EXPECT_SCREEN(s, "Appuyez sur une touche..."_cp);
  s.anyKey();
  s.type("un  mot ,  puis");
  s.enter();
  s.newRun();
  // The recording run on exercise 1, sentence 2: the step's instruction, no counters.
  EXPECT_SCREEN(s, " choisissez la case vide (ou 0 s'il n'y a plus de complément de verbe). "_cp);
  EXPECT_NOT_SCREEN(s, " Erreurs :"_cp);
  s.at([&s] {
    EXPECT_EQ(s.program.data.book.text(0, 1), "un mot, puis");
    EXPECT_TRUE(keysCleared(s.record(0, 1)));
  });
  s.pick(Menu::kActionBoxes, 1, 7);  // "0": the sentence has no complement
  EXPECT_SCREEN(s, "│ Menu 'MAZU' │"_cp);
  s.type("0");
  s.leave();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  EXPECT_EQ(s.program.data.book.text(0, 1), "un mot, puis");
  EXPECT_TRUE(keysCleared(s.record(0, 1)));
  EXPECT_EQ(s.program.state().inputMode, InputMode::kLive);
  EXPECT_EQ(s.program.state().panelMode, PanelMode::kCounters);
}

// The teacher writes sentence 1 of exercise 1 and records "la poupée" in it.
struct DollRecording : TeacherSession {
  void typeDollSentence() {
    command(1);
    type("11");
    anyKey();
    type("il donne la poupée à ma soeur"_cp);
    enter();
    newRun();
  }
  // La poupée as a C.O.D., its pronoun before "donne", confirmed without a corrected word.
  void recordDoll() {
    pick(Menu::kActionBoxes, 1, 5);
    gap(2);
    gap(2);
    pick(Menu::kActionBoxes, 2, 4);
    pick(Menu::kActionBoxes, 3, 5, 1);
    gap(1);
    pick(Menu::kActionBoxes, 4, 5);
    type("n");
  }
};

// A recording run writes no result: a full results table lets it run (and
// record), while a pupil's turn is still refused.
TEST(ExerciseEditor, WithAFullResultsTableTheAnswerIsRecordedAndPupilsAreStillRefused) {
  DollRecording s;
  s.teacher();
  s.at([&s] {
    for (StudentRow& row : s.program.data.results.rows) row.slotExercise[0] = 0;
    s.program.data.results.resultsRowCount = kResultRows;
  });
  s.typeDollSentence();
  EXPECT_NOT_SCREEN(s, "     Zone de       "_cp);
  s.recordDoll();
  s.pick(Menu::kActionBoxes, 1, 7);
  EXPECT_SCREEN(s, "│ Menu 'MAZU' │"_cp);
  s.type("0");
  s.command(14);
  s.type("Paul");
  s.enter();
  s.expectMessageBox("     Zone de       "_cp);
  s.type("FIN");
  s.enter();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  EXPECT_EQ(s.record(0, 0).answers[0].groupStart, 2);
  EXPECT_EQ(s.record(0, 0).answers[0].groupEnd, 4);
  EXPECT_EQ(s.program.data.results.resultsRowCount, kResultRows);
}

// The record of sentence (e, s) as its bytes.
Bytes recordBytes(Program& program, int e, int s) {
  const uint8_t* record = program.data.book.sentenceRecord(e, s);
  return Bytes(record, record + program.data.book.layout().recordSize);
}

// A recording run that does not end with the answer recorded puts the sentence
// back as it was before its line was typed, in every program: its text and
// its answer key, byte for byte.
TEST(ExerciseEditor, ARecordingRunLeftWithTheAbortKeyPutsTheSentenceBackAsItWas) {
  for (const EngineFactory make : {objet::makeEngine, phrase::makeEngine, pronom::makeEngine, sujet::makeEngine}) {
    TeacherSession s(make);
    s.sentence(0, 1, "le chat dort");
    uint8_t* record = s.program.data.book.sentenceRecord(0, 1);
    for (int i = kTextSize; i < s.program.data.book.layout().recordSize; ++i) record[i] = static_cast<uint8_t>(i);
    const Bytes before = recordBytes(s.program, 0, 1);
    s.teacher();
    s.command(1);
    s.type("12");
    s.anyKey();
    s.type("les enfants jouent dans la cour");
    s.enter();
    s.newRun();
    s.abortKey();
    EXPECT_SCREEN(s, "│ Menu 'MAZU' │"_cp);
    s.type("0");
    s.leave();
    EXPECT_TRUE(s.runProgram()) << s.dump();
    EXPECT_EQ(recordBytes(s.program, 0, 1), before) << s.program.engine().programName();
  }
}

TEST(ExerciseEditor, AHalfRecordedAnswerIsNotKept) {
  DollRecording s;
  s.sentence(0, 0, "il range le livre");
  s.record(0, 0).answers[0] = someKey();
  const Bytes before = recordBytes(s.program, 0, 0);
  s.teacher();
  s.typeDollSentence();
  // The first complement is recorded whole, the second up to its pronoun.
  s.recordDoll();
  s.pick(Menu::kActionBoxes, 1, 5);
  s.gap(4);
  s.gap(3);
  s.pick(Menu::kActionBoxes, 2, 5);
  s.pick(Menu::kActionBoxes, 3, 1, 2);
  s.abortKey();  // at the pronoun's gap
  EXPECT_SCREEN(s, "│ Menu 'MAZU' │"_cp);
  s.type("0");
  s.leave();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  EXPECT_EQ(recordBytes(s.program, 0, 0), before);
}

// An empty sentence refuses the run (message box 5): the record stays as it was.
TEST(ExerciseEditor, ARefusedRecordingRunLeavesTheSentenceAsItWas) {
  TeacherSession s;
  s.record(0, 2).answers[1] = someKey();
  const Bytes before = recordBytes(s.program, 0, 2);
  s.teacher();
  s.command(1);
  s.type("13");
  s.anyKey();
  s.enter();
  s.expectMessageBox("   Fichier vide !  "_cp);
  EXPECT_SCREEN(s, "│ Menu 'MAZU' │"_cp);
  s.type("0");
  s.leave();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  EXPECT_EQ(recordBytes(s.program, 0, 2), before);
}

// The editor alone: digits, the instruction's key, the sentence and Enter.
struct EditorCall : TeacherSession {
  using TeacherSession::TeacherSession;
  void typeSentence(std::string_view digits, std::string_view text) {
    type(digits);
    anyKey();
    type(text);
    enter();
  }
};

TEST(ExerciseEditor, AnEmptyLineKeepsTheTextAndRecordsItsAnswerAgain) {
  EditorCall e;
  e.sentence(2, 3, "il dort");
  e.record(2, 3).answers[1] = someKey();
  e.type("34");
  e.platform.extended(key::kDown);  // an arrow at the instruction's wait: its scan code types nothing
  e.enter();
  exerciseEditor(e.program);
  EXPECT_EQ(e.program.data.book.text(2, 3), "il dort");
  EXPECT_TRUE(keysCleared(e.record(2, 3)));
  EXPECT_EQ(e.program.state().currentExercise, 2);
  EXPECT_EQ(e.program.state().currentSentence, 3);
  expectHandOver(e.program, InputMode::kTeacher, RunRequest::kRun, PanelMode::kInstructions);
}

TEST(ExerciseEditor, ATypedSentenceReplacesTheOldTextWhole) {
  EditorCall e;
  e.sentence(0, 0, "une phrase bien plus longue que la nouvelle");
  e.typeSentence("11", std::string(35, 'a'));
  exerciseEditor(e.program);
  EXPECT_EQ(e.program.data.book.text(0, 0), std::string(29, 'a') + " aaaaa");
  expectHandOver(e.program, InputMode::kTeacher, RunRequest::kRun, PanelMode::kInstructions);
}

TEST(ExerciseEditor, TheSentenceNumberAsksAgainAfterZeroOrTheAbortKey) {
  EditorCall e;
  // 99 characters: the stored text is shown in lines of at most 62 columns, cut at a space.
  std::string text;
  for (int i = 0; i < 10; ++i) text += "abcdefghi ";
  text.pop_back();
  e.sentence(0, 2, text);
  e.type("1");
  e.type("0");
  e.abortKey();
  e.type("3");
  e.at([&e, text] {
    EXPECT_EQ(e.platform.text(13, 9, 62), text.substr(0, 59) + "   ");
    EXPECT_EQ(e.platform.text(14, 9, 39), text.substr(60));
  });
  e.anyKey();
  e.abortKey();  // the abort key in the sentence ends the edit at the next key
  e.enter();
  exerciseEditor(e.program);
  EXPECT_EQ(e.program.state().currentSentence, 2);
  EXPECT_EQ(e.program.data.book.text(0, 2), text);
  expectHandOver(e.program, InputMode::kLive, RunRequest::kNone, PanelMode::kCounters);
}

TEST(ExerciseEditor, ZeroOrTheAbortKeyAtTheExerciseNumberLeaves) {
  for (const uint8_t key : {uint8_t{'0'}, key::kAbort}) {
    EditorCall e;
    e.program.state().runRequest = RunRequest::kRun;
    e.platform.key(key);
    exerciseEditor(e.program);
    expectHandOver(e.program, InputMode::kLive, RunRequest::kNone, PanelMode::kCounters);
    EXPECT_EQ(e.platform.keysLeft(), 0u);
  }
}

// A program whose editor keeps a space before a comma (exo-sujet's editor).
class CommaSpaceKeptEngine : public OtherCoreEngine<CoreDifferences::MessageKey::FlushThenKeyReader> {
 public:
  const CoreDifferences& differences() const override {
    static const CoreDifferences kDifferences{.ctrlBAborts = true,
                                              .messageBoxKey = CoreDifferences::MessageKey::FlushThenKeyReader,
                                              .menuVariants = false,
                                              .editorMovesCommaSpace = false};
    return kDifferences;
  }
};
std::unique_ptr<Engine> makeCommaSpaceKeptEngine(Program&) { return std::make_unique<CommaSpaceKeptEngine>(); }

TEST(ExerciseEditor, TheProgramThatKeepsASpaceBeforeACommaStoresItAsTyped) {
  EditorCall e(makeCommaSpaceKeptEngine);
  e.typeSentence("21", "un  mot ,  puis");
  exerciseEditor(e.program);
  EXPECT_EQ(e.program.data.book.text(1, 0), "un mot , puis");
}

}  // namespace
}  // namespace exo::test
