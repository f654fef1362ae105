// The results display: its pages, the slot lines of a pupil, the error
// counts of every size, and when the second page is shown.
#include <gtest/gtest.h>

#include "core/teacher.h"
#include "teacher_session.h"

namespace exo::test {
namespace {

// The results window stands at column 13, row 0; its lines start at row 1,
// column 14. Pupil k of a page: the rule at row 4 + 5k, slot s at row 5 + 5k + s.
constexpr int kLineColumn = 14;

const std::string kEmptySlotLine(" │                  │    ---   │   -  │      0    "_cp);

struct ResultsDisplay : TeacherSession {
  std::string line(int row) const { return platform.text(row, kLineColumn, 50); }
  int slotRow(int k, int s) const { return 5 + 5 * k + s; }
  void pupil(int r, std::string_view name, std::initializer_list<std::array<int, 4>> slots) {
    StudentRow& row = program.data.results.rows[static_cast<std::size_t>(r)];
    setFieldText(row.firstName, kFirstNameSize, name);
    for (const auto& [slot, exercise, finished, errors] : slots) {
      row.slotExercise[slot] = static_cast<uint8_t>(exercise);
      row.slotFinished[slot] = static_cast<uint8_t>(finished);
      row.setErrors(slot, static_cast<uint16_t>(errors));
    }
  }
};

// An empty slot line with the exercise, the finished flag and the error field written in.
std::string slotLine(std::string_view exercise, std::string_view finished, std::string_view errors) {
  std::string line = kEmptySlotLine;
  auto put = [&line](std::size_t column, std::string_view text) { line.replace(column, text.size(), text); };
  put(25, exercise);
  put(34, finished);
  put(44, errors);
  return line;
}

TEST(ResultsDisplay, AnEmptyTableShowsFourEmptyBlocksOnOnePage) {
  ResultsDisplay d;
  d.at([&d] {
    EXPECT_EQ(d.line(1), std::string(" │▒▒▒▒▒▒▒▒▒▒▒ RESULTATS DES EXERCICES ▒▒▒▒▒▒▒▒▒▒▒▒"_cp));
    EXPECT_EQ(d.line(3), std::string(" │  NOM DE L'ELEVE  │ EXERCICE │ FINI │ ERREUR(S) "_cp));
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(d.line(4 + 5 * k), std::string("─┼──────────────────┼──────────┼──────┼───────────"_cp));
      for (int s = 0; s < 4; ++s) EXPECT_EQ(d.line(d.slotRow(k, s)), kEmptySlotLine) << k << " " << s;
    }
  });
  d.anyKey();
  showResults(d.program);  // one key: no second page
  EXPECT_EQ(d.platform.keysRead(), 1);
}

TEST(ResultsDisplay, APupilsSlotsAreTheFourLinesOfItsBlock) {
  ResultsDisplay d;
  d.pupil(1, "Paul", {{0, 2, 1, 12}, {1, 0, 0, 300}, {3, 3, 1, 1234}});
  showResultsPage(d.program, 0);
  const int k = 1;
  EXPECT_EQ(d.line(d.slotRow(k, 0)), slotLine(" 3 ", "OUI", " 12"));
  std::string nameLine = slotLine(" 1 ", "NON", "300");
  nameLine.replace(3, 4, "Paul");
  EXPECT_EQ(d.line(d.slotRow(k, 1)), nameLine);  // the name on the second line of the block
  EXPECT_EQ(d.line(d.slotRow(k, 2)), kEmptySlotLine);
  EXPECT_EQ(d.line(d.slotRow(k, 3)), slotLine(" 4 ", "OUI", "1234"));  // an error count is never cut
}

TEST(ResultsDisplay, FivePupilsFillTwoPagesTheSecondWithOnePupil) {
  ResultsDisplay d;
  const std::string_view names[] = {"Anne", "Paul", "Léa"_cp, "Marc", "Zoé"_cp};
  for (int r = 0; r < 5; ++r) d.pupil(r, names[r], {{0, r % 4, 1, r}});
  d.at([&d] {
    EXPECT_EQ(d.platform.text(6, 17, 4), "Anne");
    EXPECT_EQ(d.platform.text(21, 17, 4), "Marc");
  });
  d.anyKey();
  d.at([&d] {
    EXPECT_EQ(d.platform.text(6, 17, 4), std::string("Zoé"_cp) + " ");
    EXPECT_EQ(d.line(d.slotRow(0, 0)), slotLine(" 1 ", "OUI", " 4 "));
    EXPECT_EQ(d.line(d.slotRow(1, 1)), kEmptySlotLine);
  });
  d.anyKey();
  showResults(d.program);
  EXPECT_EQ(d.platform.keysRead(), 2);
}

TEST(ResultsDisplay, AFifthRowWithoutAResultInItsFirstSlotShowsNoSecondPage) {
  ResultsDisplay d;
  d.pupil(4, "Zoé"_cp, {{1, 0, 1, 0}, {2, 1, 1, 0}, {3, 2, 1, 0}});
  d.anyKey();
  showResults(d.program);
  EXPECT_EQ(d.platform.keysRead(), 1);
}

}  // namespace
}  // namespace exo::test
