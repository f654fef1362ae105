// Menu selection: the moves, the memory of each menu, the pronoun box's
// variants, the ignored keys and their sounds, the highlight's colours.
#include <gtest/gtest.h>

#include <vector>

#include "core/keys.h"
#include "core/painters.h"
#include "tests/support.h"

namespace exo {
namespace {

using test::TestProgram;

// Tests of selectItem, each driven by keys queued before the call: the menu is usually drawn
// first, then selectItem reads the queue until Enter returns the item or an abort returns -1.
// Functions given to platform.check take their place in the same queue, so they look at the screen
// and the tones between two keys, while the menu is still open. The menu memory lives in the
// TestProgram: tests of plain moves build a new one for each case, and tests of the memory call
// selectItem repeatedly on the same one.
struct MoveCase {
  std::vector<uint8_t> scans;
  // Compared by the table-driven tests only; selectAfter never reads it, so calls that need just
  // the keys pass 0.
  int expected;
};

// Queues the moves and a closing Enter, then runs the menu. Nothing is reset here, so a second
// call on the same program starts from the item the first one left.
int selectAfter(TestProgram& t, const MoveCase& c, Menu menu, int box, int variant) {
  for (const uint8_t scan : c.scans) t.platform.extended(scan);
  t.platform.key(key::kEnter);
  return selectItem(t.program, menu, box, variant);
}

// Up from item 1 wraps to 14. The columns lie seven items apart, and Left and Right both go to the
// other one: from 3 either gives 10, and a second jump gives 3 again.
TEST(Menu, TeacherMenuWalksItsItemsAndJumpsBetweenItsColumns) {
  const MoveCase cases[] = {
      {{key::kUp}, 14},
      {{key::kUp, key::kDown}, 1},
      {{key::kDown, key::kDown, key::kLeft}, 10},
      {{key::kDown, key::kDown, key::kRight}, 10},
      {{key::kDown, key::kDown, key::kRight, key::kRight}, 3},
      {{key::kDown, key::kDown, key::kRight, key::kLeft}, 3},
  };
  for (const MoveCase& c : cases) {
    // A fresh program for each case, since a remembered item would shift the start of the next
    // one.
    TestProgram t;
    t.state().inputMode = InputMode::kTeacher;
    showTeacherMenu(t.program, false);
    EXPECT_EQ(selectAfter(t, c, Menu::kTeacher, 1, 0), c.expected) << c.scans.size() << " keys";
  }
}

// Left and Right step by one through all twelve items and wrap (1 to 12 and back), while Up and
// Down switch rows, six items apart: three Rights reach 4, Down gives 10, Down again 4.
TEST(Menu, TwelvePronounBoxJumpsBetweenItsTwoRows) {
  const MoveCase cases[] = {
      {{key::kRight, key::kRight, key::kRight, key::kDown}, 10},
      {{key::kRight, key::kRight, key::kRight, key::kDown, key::kDown}, 4},
      {{key::kUp}, 7},
      {{key::kLeft}, 12},
      {{key::kLeft, key::kRight}, 1},
  };
  for (const MoveCase& c : cases) {
    TestProgram t;
    showActionBoxes(t.program, 3, 2);
    EXPECT_EQ(selectAfter(t, c, Menu::kActionBoxes, 3, 2), c.expected) << c.scans.size() << " keys";
  }
}

TEST(Menu, EachMenuReopensOnItsLastItemUntilTheReset) {
  TestProgram t;
  t.state().inputMode = InputMode::kTeacher;
  showTeacherMenu(t.program, false);
  EXPECT_EQ(selectAfter(t, {{key::kDown, key::kDown}, 0}, Menu::kTeacher, 1, 0), 3);
  EXPECT_EQ(selectAfter(t, {{}, 0}, Menu::kTeacher, 1, 0), 3);
  // From the remembered 3, two Downs reach 5 before the abort key.
  t.arrows({key::kDown, key::kDown});
  t.platform.key(key::kAbort);
  EXPECT_EQ(selectItem(t.program, Menu::kTeacher, 1, 0), -1);
  EXPECT_EQ(selectAfter(t, {{}, 0}, Menu::kTeacher, 1, 0), 5);  // also the item left with the abort key

  showExerciseChoice(t.program);
  EXPECT_EQ(selectAfter(t, {{key::kDown}, 0}, Menu::kExerciseChoice, 1, 0), 2);
  EXPECT_EQ(selectAfter(t, {{}, 0}, Menu::kExerciseChoice, 1, 0), 2);

  t.state().menuMemoryReset = true;
  EXPECT_EQ(selectAfter(t, {{}, 0}, Menu::kExerciseChoice, 1, 0), 1);
  // selectItem consumes the request itself, so one reset serves one opening.
  EXPECT_EQ(t.state().menuMemoryReset, 0);
  showTeacherMenu(t.program, false);
  EXPECT_EQ(selectAfter(t, {{}, 0}, Menu::kTeacher, 1, 0), 1);  // the reset brought every menu back to its first item
}

TEST(Menu, PronounBoxOfTheOtherKindStartsOnItsFirstItem) {
  TestProgram t;
  showActionBoxes(t.program, 3, 2);
  EXPECT_EQ(selectAfter(t, {{key::kLeft, key::kLeft}, 0}, Menu::kActionBoxes, 3, 2), 11);
  EXPECT_EQ(t.program.menus.lastPronounVariant, 2);
  showActionBoxes(t.program, 3, 1);
  // Item 11 belonged to variant 2, so variant 1 does not start there.
  EXPECT_EQ(selectAfter(t, {{}, 0}, Menu::kActionBoxes, 3, 1), 1);
  EXPECT_EQ(selectAfter(t, {{key::kDown, key::kDown, key::kDown}, 0}, Menu::kActionBoxes, 3, 1), 4);
  EXPECT_EQ(selectAfter(t, {{}, 0}, Menu::kActionBoxes, 3, 1), 4);
  showActionBoxes(t.program, 3, 2);
  // Variant 1 was the last one used, so the earlier 11 of variant 2 is lost too.
  EXPECT_EQ(selectAfter(t, {{}, 0}, Menu::kActionBoxes, 3, 2), 1);
}

TEST(Menu, AltTIsIgnoredInTheTeacherMenuAndAbortsEveryOther) {
  {
    TestProgram t;  // in a live turn the teacher menu's scan codes are not even logged
    showTeacherMenu(t.program, false);
    t.platform.extended(key::kAltT);
    t.platform.key(key::kEnter);
    EXPECT_EQ(selectItem(t.program, Menu::kTeacher, 1, 0), 1);
    EXPECT_TRUE(t.platform.tones().empty());
    // The 0 that leads an extended key, then Enter as 13, then the end marker; a logged scan code
    // would stand between the first two.
    EXPECT_EQ(t.logStart(3), (std::vector<uint8_t>{0, 13, 0xFF}));
  }
  const struct {
    Menu menu;
    int box, variant;
  } others[] = {{Menu::kPupil, 1, 0},          {Menu::kActionBoxes, 1, 0}, {Menu::kActionBoxes, 3, 2},
                {Menu::kExerciseChoice, 1, 0}, {Menu::kPrint, 1, 0},       {Menu::kSelectorChoice, 1, 0}};
  for (const auto& m : others) {
    TestProgram t;
    t.platform.extended(key::kAltT);
    EXPECT_EQ(selectItem(t.program, m.menu, m.box, m.variant), -1) << "menu " << static_cast<int>(m.menu);
  }
}

TEST(Menu, AnOrdinaryKeyRedrawsTheHighlightWithTheToneAndF1DoesNothing) {
  TestProgram t;
  showPupilMenu(t.program);
  const Cell highlighted{'E', 0x4E};
  // Spoils a cell of the highlighted item once the menu has drawn it, so that only a redraw can
  // bring the 'E' back.
  t.platform.check([&] { t.platform.video()[9 * 80 + 34] = {'?', 0x07}; });
  t.platform.key('a');
  t.platform.check([&] {
    EXPECT_EQ(t.platform.cell(9, 34), highlighted);
    EXPECT_EQ(t.platform.tones().size(), 1u);
    // Spoiled again, to show that F1 leaves the cell as it is.
    t.platform.video()[9 * 80 + 34] = {'?', 0x07};
  });
  t.platform.extended(key::kF1);
  t.platform.check([&] {
    EXPECT_EQ(t.platform.cell(9, 34), (Cell{'?', 0x07}));
    EXPECT_EQ(t.platform.tones().size(), 1u);
  });
  t.platform.key(key::kEnter);
  EXPECT_EQ(selectItem(t.program, Menu::kPupil, 1, 0), 1);
}

TEST(Menu, EveryMoveSoundsTheMenuToneBeforeTheNextKeyIsRead) {
  TestProgram t;
  showExerciseChoice(t.program);
  for (std::size_t moves = 1; moves <= 3; ++moves) {
    t.platform.extended(key::kDown);
    // moves is captured by value because the check runs inside selectItem, after the loop has
    // ended.
    t.platform.check([&t, moves] { EXPECT_EQ(t.platform.tones().size(), moves); });
  }
  t.platform.key(key::kEnter);
  EXPECT_EQ(selectItem(t.program, Menu::kExerciseChoice, 1, 0), 4);
  // Still three: Enter makes no tone of its own.
  ASSERT_EQ(t.platform.tones().size(), 3u);
  for (const auto& tone : t.platform.tones()) {
    EXPECT_EQ(tone.frequency, 198u);
    EXPECT_DOUBLE_EQ(tone.seconds, 0.5);
  }
}

TEST(Menu, BoxedItemIsHighlightedAndDrawnBackWithoutTouchingItsShadow) {
  TestProgram t;
  t.state().inputMode = InputMode::kTeacher;
  showTeacherMenu(t.program, false);  // item 1: "Ecrire les exercices" in a box from column 9 to 30, rows 2 to 4
  // Text and frame are checked apart because they share 0x4E only while highlighted; drawn back,
  // they are 0x70 and 0x74.
  const auto expectItem1 = [&](uint8_t text, uint8_t frame) {
    EXPECT_EQ(t.attr(3, 10), text);
    EXPECT_EQ(t.attr(3, 29), text);
    EXPECT_EQ(t.platform.cell(2, 9), (Cell{box::kTopLeft, frame}));
    EXPECT_EQ(t.platform.cell(3, 30), (Cell{box::kVertical, frame}));
    EXPECT_EQ(t.platform.cell(4, 30), (Cell{box::kBottomRight, frame}));
    EXPECT_EQ(t.platform.cell(3, 31), (Cell{' ', 0x03}));  // the shadow
    EXPECT_EQ(t.platform.cell(4, 32), (Cell{' ', 0x03}));
  };
  t.platform.check([&] {
    expectItem1(0x4E, 0x4E);
    EXPECT_EQ(t.platform.cell(5, 10), (Cell{box::kHorizontal, 0x74}));  // item 2's frame, where a shadow would fall
  });
  t.platform.extended(key::kDown);
  t.platform.check([&] {
    expectItem1(0x70, 0x74);
    EXPECT_EQ(t.attr(6, 10), 0x4E);  // item 2
  });
  t.platform.key(key::kEnter);
  EXPECT_EQ(selectItem(t.program, Menu::kTeacher, 1, 0), 2);
  EXPECT_EQ(t.program.menus.highlightMenu, Menu::kTeacher);
  EXPECT_EQ(t.program.menus.highlightItem, 2);
}

TEST(Menu, WindowLineItemIsWrittenInTheCurrentWindowWithoutPadding) {
  TestProgram t;
  showExerciseChoice(t.program);  // window at column 24, row 2; item 1 is lines 1 to 3 from column 8
  const auto itemAttr = [&](int row) { return t.attr(row, 32); };
  t.platform.check([&] {
    for (int row = 3; row <= 5; ++row) EXPECT_EQ(itemAttr(row), 0x4E) << row;
    EXPECT_EQ(t.attr(4, 45), 0x4E);
    EXPECT_EQ(t.attr(4, 46), 0x74);  // past the text: not padded
    EXPECT_EQ(itemAttr(7), 0x74);
  });
  t.platform.extended(key::kDown);
  t.platform.check([&] {
    for (int row = 3; row <= 5; ++row) EXPECT_EQ(itemAttr(row), 0x74) << row;
    for (int row = 7; row <= 9; ++row) EXPECT_EQ(itemAttr(row), 0x4E) << row;
  });
  t.platform.key(key::kEnter);
  EXPECT_EQ(selectItem(t.program, Menu::kExerciseChoice, 1, 0), 2);
}

TEST(Menu, PreviousHighlightIsDrawnBackOnlyForTheSameActionBox) {
  TestProgram t;
  showActionBoxes(t.program, 1, 0);
  // Left from item 1 wraps to the last of the seven items.
  EXPECT_EQ(selectAfter(t, {{key::kLeft}, 0}, Menu::kActionBoxes, 1, 0), 7);  // "0", at row 21 column 74
  showActionBoxes(t.program, 4, 0);                           // " Phrase" stands where "0" stood
  t.platform.key(key::kEnter);
  EXPECT_EQ(selectItem(t.program, Menu::kActionBoxes, 4, 0), 1);
  // Drawing back the old highlight would put "0" at column 74, over the "a" of " Phrase".
  EXPECT_EQ(t.platform.text(21, 70, 7), " Phrase");
  EXPECT_EQ(t.ch(20, 73), box::kHorizontal);  // its box is whole
}

// The same keys give 10 in the twelve-pronoun variant; here Down is a single step, so three Rights
// and a Down end on 5.
TEST(Menu, WithoutVariantsEveryActionBoxMovesPlainlyAndRemembersItsItem) {
  TestProgram t(test::makeOtherCoreEngine<>);
  showActionBoxes(t.program, 3, 0);
  t.arrows({key::kRight, key::kRight, key::kRight, key::kDown});
  t.platform.check([&] { EXPECT_EQ(t.attr(21, 57), 0x4E); });  // item 5 is entry 5, " Réponse "
  t.platform.key(key::kEnter);
  // The variant argument has no effect with this engine: 2 is passed, yet the moves stay plain and
  // lastPronounVariant stays 0.
  EXPECT_EQ(selectItem(t.program, Menu::kActionBoxes, 3, 2), 5);
  EXPECT_EQ(t.program.menus.lastPronounVariant, 0);
  EXPECT_EQ(selectAfter(t, {{}, 0}, Menu::kActionBoxes, 3, 1), 5);  // no variant: the box reopens on its item
  EXPECT_EQ(itemCount(t.program, Menu::kActionBoxes, 3, 1), 12);
  // Five Ups from the remembered 5 pass item 1 and wrap to 12.
  EXPECT_EQ(selectAfter(t, {{key::kUp, key::kUp, key::kUp, key::kUp, key::kUp}, 0}, Menu::kActionBoxes, 3, 0), 12);
  t.state().menuMemoryReset = true;
  EXPECT_EQ(selectAfter(t, {{}, 0}, Menu::kActionBoxes, 3, 0), 1);
}

}  // namespace
}  // namespace exo
