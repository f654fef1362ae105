// The file selector on its own: the list and its keys, long lists, the
// new-name questions, CONFIRMER / ANNULER and the retyped extension.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/selector.h"
#include "teacher_session.h"

namespace exo::test {
namespace {

// The selector window stands at column 19, row 3; its list lines at column 5
// of lines 9 to 16, its selection field at line 10, column 25.
constexpr int kListRow = 12, kListColumn = 24, kFieldRow = 13, kFieldColumn = 44;

struct SelectorTest : TeacherSession {
  void files(int count, const char* format) {
    for (int i = 0; i < count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, format, i);
      write(name, {});
    }
  }
  std::string listed(int line) const { return platform.text(kListRow + line, kListColumn, 12); }
  bool highlighted(int line) const {
    return platform.cell(kListRow + line, kListColumn).attr == colourSchemes()[14].scheme.highlightAttr;
  }
  // The visible lines, each "name" padded, and the highlighted line.
  void expectList(std::vector<std::string> names, int cursor, int line) {
    at([this, names, cursor, line] {
      for (int l = 0; l < 8; ++l) {
        const std::string expected = l < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(l)] : "";
        EXPECT_EQ(listed(l), expected + std::string(12 - expected.size(), ' ')) << "line " << l << " (from " << line << ")";
        EXPECT_EQ(highlighted(l), l == cursor) << "line " << l << " (from " << line << ")";
      }
    });
  }
  // Abandons: the abort key takes the highlighted entry, then abandons the confirmation.
  void abandon() {
    abortKey();
    abortKey();
  }
};

std::vector<std::string> names(const char* format, int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, format, i);
    out.emplace_back(name);
  }
  return out;
}

TEST(FileSelector, EndShowsTheLastPageWithTheCursorOnTheLastEntry) {
  struct Case {
    int files;
    int firstShown;
  };
  for (const Case c : {Case{19, 16}, Case{15, 8}}) {  // 20 and 16 entries with the new-name entry
    SCOPED_TRACE(c.files);
    SelectorTest s;
    s.files(c.files, "F%02d.TXT");
    std::vector<std::string> shown = names("F%02d.TXT", c.firstShown, c.files - 1);
    shown.emplace_back(kNewNameEntry);
    s.platform.extended(key::kEnd);
    s.expectList(shown, static_cast<int>(shown.size()) - 1, __LINE__);
    s.enter();  // the new-name entry: the name is asked
    s.abortKey();
    s.enter();  // the abort key in the name ends it at the next key: the name stays "--------.---"
    s.abortKey();
    std::string extension = "TXT", name;
    EXPECT_EQ(selectFileToLoad(s.program, extension, name), kSelectorAbandoned);
    EXPECT_EQ(s.platform.keysLeft(), 0u);
  }
}

TEST(FileSelector, SixHundredFilesListFourHundredNinetyNineAndScrollPastTheByteRange) {
  SelectorTest s;
  s.files(600, "F%03d.TXT");
  const std::vector<std::string> entries = selectorEntries(s.program, "TXT");
  ASSERT_EQ(entries.size(), 500u);
  EXPECT_EQ(entries[498], "F498.TXT");
  EXPECT_EQ(entries[499], kNewNameEntry);

  for (int i = 0; i < 40; ++i) s.platform.extended(key::kPgDn);
  s.expectList(names("F%03d.TXT", 320, 327), 0, __LINE__);
  s.platform.extended(key::kEnd);
  s.expectList({"F496.TXT", "F497.TXT", "F498.TXT", std::string(kNewNameEntry)}, 3, __LINE__);
  std::vector<std::string> lastLines = names("F%03d.TXT", 495, 498);
  lastLines.emplace_back(kNewNameEntry);
  for (int i = 0; i < 4; ++i) s.platform.extended(key::kUp);  // three lines up, then one entry back
  s.expectList(lastLines, 0, __LINE__);
  s.platform.extended(key::kPgDn);  // no entry 8 places further on: nothing moves
  s.expectList(lastLines, 0, __LINE__);
  s.enter();
  s.confirm();
  std::string extension = "TXT", name;
  EXPECT_EQ(selectFileToLoad(s.program, extension, name), kSelectorConfirmed);
  EXPECT_EQ(name, "F495.TXT");
}

TEST(FileSelector, DownOnTheBottomLineScrollsByOneEntryAndHomeGoesBackToTheTop) {
  SelectorTest s;
  s.files(19, "F%02d.TXT");
  s.down(8);
  s.expectList(names("F%02d.TXT", 1, 8), 7, __LINE__);
  s.platform.extended(key::kHome);  // the cursor keeps its line
  s.expectList(names("F%02d.TXT", 0, 7), 7, __LINE__);
  s.abortKey();  // takes the highlighted entry, F07.TXT
  s.confirm();
  std::string extension = "TXT", name;
  EXPECT_EQ(selectFileToSave(s.program, extension, name), kSelectorConfirmed);
  EXPECT_EQ(name, "F07.TXT");
}

TEST(FileSelector, AfterAnnulerTheLoadModeRetypesTheExtensionAndListsAgain) {
  SelectorTest s;
  s.write("A.EXO", {});
  s.write("B.TXT", {});
  s.at([&s] {
    EXPECT_NE(s.platform.row(8).find(" C:/*.EXO----"), std::string::npos) << s.dump();
    EXPECT_NE(s.platform.row(10).find(" C:/*.EXO\xB1\xB1\xB1\xB1\xB3"), std::string::npos) << s.dump();
  });
  s.enter();  // A.EXO
  s.cancel();
  s.type("TXT");
  s.enter();
  s.expectList({"B.TXT", std::string(kNewNameEntry)}, 0, __LINE__);
  s.at([&s] { EXPECT_EQ(s.platform.text(10, 35, 3), "TXT"); });  // the mask of the frame's title
  s.enter();
  s.confirm();
  std::string extension = "EXO", name;
  EXPECT_EQ(selectFileToLoad(s.program, extension, name), kSelectorConfirmed);
  EXPECT_EQ(name, "B.TXT");
  EXPECT_EQ(extension, "TXT");
}

TEST(FileSelector, AfterAnnulerTheSaveModeListsAgainWithoutAskingTheExtension) {
  SelectorTest s;
  s.write("X.res", {});
  s.enter();
  s.cancel();
  s.enter();
  s.confirm();
  std::string extension = "res", name;
  EXPECT_EQ(selectFileToSave(s.program, extension, name), kSelectorConfirmed);
  EXPECT_EQ(name, "X.res");
}

TEST(FileSelector, AnEmptyFolderAsksForANewNameAtOnce) {
  SelectorTest s;
  s.type("paul");
  s.enter();
  s.at([&s] { EXPECT_EQ(s.platform.text(kFieldRow, kFieldColumn, 9), "    paul."); });
  s.type("trv");
  s.enter();
  s.at([&s] { EXPECT_EQ(s.platform.text(kFieldRow, kFieldColumn, 12), "    paul.trv"); });
  s.confirm();
  std::string extension = "trv", name;
  EXPECT_EQ(selectFileToSave(s.program, extension, name), kSelectorConfirmed);
  EXPECT_EQ(name, "paul.trv");
}

TEST(FileSelector, AnAbandonedExtensionOfANewNameIsAStarAndTwoSpaces) {
  SelectorTest s;
  s.type("paul");
  s.enter();
  s.abortKey();
  s.enter();
  s.confirm();
  std::string extension = "trv", name;
  EXPECT_EQ(selectFileToSave(s.program, extension, name), kSelectorConfirmed);
  EXPECT_EQ(name, "paul.*  ");
}

// A new name typed without an extension takes the mask's (see folder_test);
// the delete mode's mask "*  " gives none.
TEST(FileSelector, ANewNameUnderAWildcardMaskKeepsNoExtension) {
  SelectorTest s;
  s.write("LUNDI.res", {});
  s.enter();  // the mask stays "*  "; the list: LUNDI.res, the new-name entry
  s.entry(1);
  s.newName("LUNDI", "");
  s.confirm();
  std::string extension = "*  ", name;
  EXPECT_EQ(selectFileToDelete(s.program, extension, name), kSelectorConfirmed);
  EXPECT_EQ(name, "LUNDI.");
}

TEST(FileSelector, DeleteModeAsksTheExtensionFirstAndItsAbortKeyAbandons) {
  SelectorTest s;
  s.write("A.EXO", {});
  s.abortKey();
  s.enter();
  std::string extension = "*  ", name = "unchanged";
  EXPECT_EQ(selectFileToDelete(s.program, extension, name), kSelectorAbandoned);
  EXPECT_EQ(name, "unchanged");
  EXPECT_EQ(extension, "*  ");
  EXPECT_EQ(s.platform.keysLeft(), 0u);
}

TEST(FileSelector, TheTeachersKeysAreNotLoggedAndTheInputModeComesBack) {
  SelectorTest s;
  s.files(3, "F%d.EXO");
  s.program.state().inputMode = InputMode::kLive;
  s.down(2);
  s.enter();
  s.confirm();
  std::string extension = "EXO", name;
  EXPECT_EQ(selectFileToLoad(s.program, extension, name), kSelectorConfirmed);
  EXPECT_EQ(name, "F2.EXO");
  EXPECT_EQ(s.program.state().inputMode, InputMode::kLive);
  EXPECT_TRUE(s.program.data.log.empty());
  EXPECT_EQ(s.program.state().keyCount, 0);
}

}  // namespace
}  // namespace exo::test
