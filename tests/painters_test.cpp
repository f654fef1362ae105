// The common painters, read back from the cells.
#include <gtest/gtest.h>

#include "core/cp437.h"
#include "core/painters.h"
#include "core/program.h"
#include "engines/objet/objet.h"
#include "platform/headless/headless.h"

namespace exo {
namespace {

// Every test gets a fresh platform and program. The program is constructed with the platform, so
// the platform must stay declared first. Tests paint through the program and read the result from
// the platform's cells.
struct PainterTest : ::testing::Test {
  HeadlessPlatform platform;
  Program program{platform, objet::makeEngine};
};

TEST_F(PainterTest, CountersPanelForPaulStandsSideBySide) {
  showCounters(program, 1, 2, 0, "Paul");
  EXPECT_EQ(platform.text(3, 10, 14), " Exercice : 1 "_cp);
  EXPECT_EQ(platform.text(3, 29, 12), " Phrase : 2 "_cp);
  EXPECT_EQ(platform.text(3, 46, 13), " Erreurs : 0 "_cp);
  EXPECT_EQ(platform.text(3, 64, 6), " Paul "_cp);
  // Each frame corner lies one column left of its text and one row above or below row 3, so the
  // text at column 10 has its corners in column 9.
  for (const int column : {9, 28, 45, 63}) {
    EXPECT_EQ(platform.cell(2, column).ch, box::kTopLeft) << column;
    EXPECT_EQ(platform.cell(4, column).ch, box::kBottomLeft) << column;
  }
  EXPECT_EQ(platform.cell(5, 11).ch, box::kLowerHalf);  // the shadow
  EXPECT_EQ(platform.cell(3, 10).attr, 0x6F);
}

TEST_F(PainterTest, TheErrorFieldHasThreeCharactersUpTo999) {
  // After the colon one digit stands between two blanks, two digits use up the right blank and
  // three digits use up both, so the text stays 13 characters long.
  const struct {
    unsigned errors;
    std::string_view text;
  } cases[] = {{0, " Erreurs : 0 "_cp}, {12, " Erreurs : 12"_cp}, {100, " Erreurs :100"_cp}, {300, " Erreurs :300"_cp}};
  for (const auto& c : cases) {
    showCounters(program, 1, 1, c.errors, "");
    // 46 + |"1 "| + |"1 "| - 2, and no shift for an empty name.
    EXPECT_EQ(platform.text(3, 48, static_cast<int>(c.text.size())), c.text) << c.errors;
  }
}

TEST_F(PainterTest, VerdictOneOpensItsWindowAtItsPlace) {
  showVerdictMessage(program, 1);
  EXPECT_EQ(platform.cell(18, 19).ch, box::kDoubleTopLeft);
  EXPECT_EQ(platform.cell(22, 67).ch, box::kDoubleBottomRight);
  // The 45 characters start at column 21, with a blank and a border on either side: the window is
  // 49 wide and runs from column 19 to 67.
  EXPECT_EQ(platform.text(20, 21, 45), "Vous n'avez pas trouvé le complément d'objet."_cp);
  EXPECT_EQ(platform.cell(20, 21).attr, 0x74);
  showVerdictMessage(program, 7);  // two lines, as wide as the second plus 4
  EXPECT_EQ(platform.cell(18, 19).ch, ' ');  // the first window is closed
  EXPECT_EQ(platform.cell(18, 26).ch, box::kDoubleTopLeft);
  EXPECT_EQ(platform.cell(18, 26 + 30 - 1).ch, box::kDoubleTopRight);
  EXPECT_EQ(platform.text(21, 28, 26), "mais vous l'avez déjà dit."_cp);
}

TEST_F(PainterTest, HelpNamesAreInTheShadowAttribute) {
  showHelp(program);
  EXPECT_EQ(platform.text(4, 6, 12), "    Menu    "_cp);
  EXPECT_EQ(platform.cell(4, 6).attr, 0x4F);
  EXPECT_EQ(platform.text(4, 21, 23), "Pour retourner au menu."_cp);
  EXPECT_EQ(platform.cell(4, 21).attr, 0x71);
}

TEST_F(PainterTest, TheAutoSaveItemShowsOuiOrNonWithoutRedrawingItsBox) {
  showTeacherMenu(program, true);
  EXPECT_EQ(platform.text(6, 45, 28), "Sauvegarde automatique : OUI"_cp);
  // The planted cell is the corner of the item's box, one row above and one column left of its
  // text. If it survives, only the text was painted again.
  platform.video()[5 * 80 + 44] = {'x', 0x07};  // over the item's box
  showAutoSaveItem(program, false);
  EXPECT_EQ(platform.text(6, 45, 28), "Sauvegarde automatique : NON"_cp);
  EXPECT_EQ(platform.cell(5, 44).ch, 'x');
  EXPECT_EQ(platform.cell(6, 45).attr, 0x70);
}

TEST_F(PainterTest, TheSummarySaysHowManyErrors) {
  const struct {
    unsigned errors;
    std::string_view line;
  } cases[] = {{0, "sans aucune erreur."_cp}, {1, "avec une seule erreur."_cp}, {2, "avec 2 erreurs."_cp},
               {12, "avec 12 erreurs."_cp}};
  // The cases run on one screen, so each summary is painted over the previous one.
  for (const auto& c : cases) {
    showExerciseSummary(program, c.errors);
    EXPECT_EQ(platform.text(20, 26, 28), "Vous avez terminé l'exercice"_cp);
    EXPECT_EQ(platform.text(21, 26, static_cast<int>(c.line.size())), c.line) << c.errors;
  }
}

}  // namespace
}  // namespace exo
