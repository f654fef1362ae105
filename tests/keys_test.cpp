// The key reader (live keys logged, replay from the log, teacher keys not
// logged) and the message boxes, through the headless platform.
#include <gtest/gtest.h>

#include "core/cp437.h"
#include "core/keys.h"
#include "core/painters.h"
#include "tests/support.h"

namespace exo {
namespace {

using test::TestProgram;
using MessageKey = CoreDifferences::MessageKey;

void startReplay(TestProgram& t) {
  t.state().inputMode = InputMode::kReplay;
  t.state().logPosition = 0;
  t.state().runRequest = RunRequest::kRun;
}

TEST(KeyReader, LiveTurnLogsEveryCodeAndItsReplayGivesThemBack) {
  TestProgram t;
  showExerciseChoice(t.program);
  t.arrows({key::kUp, key::kUp});
  t.platform.key(key::kEnter);
  EXPECT_EQ(selectItem(t.program, Menu::kExerciseChoice, 1, 0), 4);  // 1, up to FIN, up to Exercice 4
  EXPECT_EQ(t.logStart(6), (std::vector<uint8_t>{0, 72, 0, 72, 13, 0xFF}));
  EXPECT_EQ(t.state().keyCount, 5);
  EXPECT_EQ(t.state().logPosition, 5);

  startReplay(t);
  const uint8_t expected[] = {0, 72, 0, 72, 13};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(readKey(t.program), expected[i]) << "code " << i;
    EXPECT_EQ(t.state().runRequest, i < 4 ? RunRequest::kRun : RunRequest::kNone) << "after code " << i;
  }
  EXPECT_EQ(t.platform.keysRead(), 5);  // the replay read nothing from the keyboard
  EXPECT_EQ(t.logStart(6), (std::vector<uint8_t>{0, 72, 0, 72, 13, 0xFF}));
}

TEST(KeyReader, AbortKeyTypedDuringAReplayPausesItUntilTheNextKey) {
  TestProgram t;
  t.program.data.log.bytes[0] = 'a';
  t.program.data.log.bytes[1] = 'b';
  t.program.data.log.bytes[2] = 'c';
  startReplay(t);
  EXPECT_EQ(readKey(t.program), 'a');
  t.platform.check([] {});  // the keys below are typed while the replay waits between two codes
  t.platform.typeAhead(key::kAbort);
  t.platform.key('x');
  EXPECT_EQ(readKey(t.program), 'b');
  EXPECT_EQ(t.platform.keysRead(), 2);  // the abort key, then the key that resumed the replay
  EXPECT_EQ(t.platform.keysLeft(), 0u);
  EXPECT_EQ(readKey(t.program), 'c');  // the resuming key was not replayed
}

// Alt+T is the abort key too; the key that resumes the replay is read whole.
TEST(KeyReader, AltTDuringAReplayPausesItAndAnExtendedKeyResumesIt) {
  TestProgram t;
  t.program.data.log.bytes[0] = 'a';
  t.program.data.log.bytes[1] = 'b';
  startReplay(t);
  EXPECT_EQ(readKey(t.program), 'a');
  t.platform.check([] {});
  t.platform.typeAhead(0);
  t.platform.typeAhead(key::kAltT);
  t.platform.extended(key::kDown);
  EXPECT_EQ(readKey(t.program), 'b');
  EXPECT_EQ(t.platform.keysRead(), 4);
  EXPECT_EQ(t.platform.keysLeft(), 0u);
}

// A wait for any key takes an extended key whole, from the keyboard or
// through the key reader (both bytes logged, both replayed).
TEST(KeyReader, AWaitForAnyKeyTakesAnExtendedKeyWhole) {
  struct Case {
    const char* name;
    std::vector<uint8_t> typed;
    uint8_t result;
  };
  const Case cases[] = {
      {"a letter", {'a'}, 'a'},
      {"Enter", {key::kEnter}, key::kEnter},
      {"Down", {0, key::kDown}, key::kExtended},
      {"F1", {0, key::kF1}, key::kExtended},
      {"Ctrl+T", {key::kAbort}, key::kAbort},
      {"Alt+T", {0, key::kAltT}, key::kAbort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const KeySource source : {KeySource::Keyboard, KeySource::KeyReader}) {
      TestProgram t;
      for (const uint8_t code : c.typed) t.platform.key(code);
      t.platform.key('z');
      EXPECT_EQ(waitForAnyKey(t.program, source), c.result);
      EXPECT_EQ(t.platform.keysLeft(), 1u);
      if (source == KeySource::Keyboard) {
        EXPECT_TRUE(t.program.data.log.empty());
        continue;
      }
      std::vector<uint8_t> logged = c.typed;
      logged.push_back(kLogEnd);
      EXPECT_EQ(t.logStart(logged.size()), logged);

      startReplay(t);
      EXPECT_EQ(waitForAnyKey(t.program, KeySource::KeyReader), c.result);
      EXPECT_EQ(t.state().logPosition, c.typed.size());
      EXPECT_EQ(t.state().runRequest, RunRequest::kNone);
    }
  }
}

TEST(KeyReader, TheTwoThousandthKeyOfATurnIsTheAbortKeyAndTheLogNeverOverflows) {
  TestProgram t;
  t.platform.type(std::string(1999, 'a'));
  t.platform.type("bc");
  for (int i = 1; i < 1999; ++i) ASSERT_EQ(readKey(t.program), 'a');
  EXPECT_EQ(readKey(t.program), 'a');
  EXPECT_EQ(readKey(t.program), key::kAbort);  // 'b', the 2000th key
  EXPECT_EQ(readKey(t.program), key::kAbort);  // 'c', after the log is full
  EXPECT_EQ(t.program.data.log.bytes[1998], 'a');
  EXPECT_EQ(t.program.data.log.bytes[1999], key::kAbort);
  EXPECT_EQ(t.state().logPosition, kWorkLogSize);
  EXPECT_EQ(t.state().keyCount, 2001);
}

TEST(KeyReader, TeacherKeysAreNeitherLoggedNorCounted) {
  TestProgram t;
  t.state().inputMode = InputMode::kTeacher;
  t.platform.type("ab");
  EXPECT_EQ(readKey(t.program), 'a');
  EXPECT_EQ(readKey(t.program), 'b');
  EXPECT_TRUE(t.program.data.log.empty());
  EXPECT_EQ(t.state().keyCount, 0);
  EXPECT_EQ(t.state().logPosition, 0);
}

TEST(KeyReader, ReplayPastTheEndGivesTheAbortKeyAndStaysInsideTheLog) {
  {
    TestProgram t;  // a log ended by its marker
    t.program.data.log.bytes[0] = key::kEnter;
    startReplay(t);
    EXPECT_EQ(readKey(t.program), key::kEnter);
    EXPECT_EQ(t.state().runRequest, RunRequest::kNone);
    EXPECT_EQ(readKey(t.program), key::kAbort);
    EXPECT_EQ(readKey(t.program), key::kAbort);
    EXPECT_EQ(t.state().logPosition, 1);
  }
  {
    TestProgram t;  // a full log: no marker at all
    t.program.data.log.bytes.fill('x');
    startReplay(t);
    t.state().logPosition = 1998;
    EXPECT_EQ(readKey(t.program), 'x');
    EXPECT_EQ(t.state().runRequest, RunRequest::kRun);
    EXPECT_EQ(readKey(t.program), 'x');
    EXPECT_EQ(t.state().runRequest, RunRequest::kNone);
    EXPECT_EQ(readKey(t.program), key::kAbort);
    EXPECT_EQ(t.state().logPosition, kWorkLogSize);
  }
}

TEST(MessageBox, OpensOverTheCurrentWindowAndLeavesTheScreenAsItWas) {
  TestProgram t;
  showExerciseChoice(t.program);
  const VideoMemory before = t.platform.cells();
  t.platform.check([&] {
    EXPECT_EQ(t.platform.text(14, 30, 19), "     Zone de       "_cp);
    EXPECT_EQ(t.platform.text(15, 30, 19), "sauvegarde saturée."_cp);
    EXPECT_EQ(t.attr(14, 30), 0x4F);
    EXPECT_TRUE(t.program.screen.slot(1).inUse);
  });
  t.platform.key('x');
  messageBox(t.program, 2);
  EXPECT_EQ(t.platform.cells(), before);
  EXPECT_EQ(t.program.screen.currentWindow, 0);
  EXPECT_TRUE(t.program.screen.slot(0).inUse);
  EXPECT_FALSE(t.program.screen.slot(1).inUse);
  EXPECT_TRUE(t.program.data.log.empty());  // exo-objet's box reads the keyboard itself
  EXPECT_EQ(t.state().keyCount, 0);
  showPupilMenu(t.program);  // the next painter closes the window under the box
  EXPECT_FALSE(t.program.screen.slot(0).inUse);
}

TEST(MessageBox, FileCannotBeReadCoversColumns28To50OfRows12To17) {
  TestProgram t;
  for (Cell& c : t.platform.video()) c = {'.', 0x07};
  Screen& s = t.program.screen;
  s.selectScheme(14);
  s.currentWindow = s.openWindow(19, 3, 40, 19, s.scheme.boxAttr, s.scheme.frameAttr);  // the file selector's frame
  const VideoMemory before = t.platform.cells();
  t.platform.check([&] {
    for (int row = 0; row < kScreenRows; ++row) {
      for (int column = 0; column < kScreenColumns; ++column) {
        const bool inBox = row >= 12 && row <= 17 && column >= 28 && column <= 50;
        const bool changed = t.platform.cell(row, column) != before[static_cast<std::size_t>(row * 80 + column)];
        EXPECT_EQ(changed, inBox) << "row " << row << " column " << column;
      }
    }
    EXPECT_EQ(t.ch(12, 28), box::kDoubleTopLeft);
    EXPECT_EQ(t.ch(17, 50), box::kDoubleBottomRight);
    EXPECT_EQ(t.platform.text(14, 30, 19), "  Lecture Fichier  "_cp);
    EXPECT_EQ(t.platform.text(15, 30, 19), "    impossible !   "_cp);
  });
  t.platform.extended(key::kDown);
  messageBox(t.program, 4);
  EXPECT_EQ(t.platform.cells(), before);
  EXPECT_EQ(t.platform.keysLeft(), 0u);  // the extended key closed the box whole
}

TEST(MessageBox, OtherProgramsReadTheClosingKeyThroughTheKeyReader) {
  struct Case {
    EngineFactory engine;
    uint8_t logged;  // the code logged in a live turn, 0xFF for none
  };
  const Case cases[] = {
      {objet::makeEngine, 0xFF},
      {test::makeOtherCoreEngine<MessageKey::KeyReader>, 'q'},           // the key typed ahead closes it
      {test::makeOtherCoreEngine<MessageKey::FlushThenKeyReader>, 'x'},  // the key typed ahead is lost
  };
  for (const Case& c : cases) {
    TestProgram t(c.engine);
    t.platform.typeAhead('q');
    t.platform.key('x');
    messageBox(t.program, 3);
    EXPECT_EQ(t.program.data.log.bytes[0], c.logged) << t.program.engine().programName();
    EXPECT_EQ(t.state().keyCount, c.logged == 0xFF ? 0 : 1);
  }
}

TEST(MessageBox, InAReplayTheClosingKeyComesFromTheLog) {
  TestProgram t(test::makeOtherCoreEngine<MessageKey::KeyReader>);
  t.program.data.log.bytes[0] = 'k';
  startReplay(t);
  messageBox(t.program, 5);  // no key scripted: the keyboard is not read
  EXPECT_EQ(t.platform.keysRead(), 0);
  EXPECT_EQ(t.state().logPosition, 1);
  EXPECT_EQ(t.state().runRequest, RunRequest::kNone);
}

}  // namespace
}  // namespace exo
