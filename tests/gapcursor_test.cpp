// The gap cursor on the sentence frame, in the four programs.
#include <gtest/gtest.h>

#include "engines/phrase/phrase.h"
#include "engines/pronom/pronom.h"
#include "engines/sujet/sujet.h"
#include "scenario.h"

namespace exo::test {
namespace {

struct Program4 {
  const char* name;
  EngineFactory make;
  int firstRow;  // of the sentence frame's text
};
constexpr Program4 kPrograms[] = {
    {"exo-objet", objet::makeEngine, 10},
    {"exo-phrase", phrase::makeEngine, 11},
    {"exo-pronom", pronom::makeEngine, 11},
    {"exo-sujet", sujet::makeEngine, 11},
};

// An exercise file written elsewhere may hold a word longer than a line: the
// frame cuts it after 70 characters, and the cursor goes to each gap where the
// frame shows it, never past the screen's edge.
TEST(GapCursor, AWordLongerThanALineKeepsEveryGapOnTheScreen) {
  const std::string text = std::string(75, 'a') + " le chat";  // display form: gaps at 0, 76, 79, 84
  for (const Program4& p : kPrograms) {
    SCOPED_TRACE(p.name);
    Scenario s(p.make);
    setFieldText(s.program.data.book.sentenceRecord(0, 0), kTextSize, text);
    s.firstName("Paul");
    s.pick(Menu::kPupil, 1, 2);
    s.pick(Menu::kExerciseChoice, 1, 1);
    s.pick(Menu::kActionBoxes, 1, 5);  // the empty box: choose the group
    // Gap k of the second line stands at its place in "aaaaa le chat ." from column 5.
    const int columns[] = {5, 11, 14, 19};
    const int rows[] = {p.firstRow, p.firstRow + 3, p.firstRow + 3, p.firstRow + 3};
    for (int k = 0; k < 4; ++k) {
      s.at([&s, k, c = columns[k], r = rows[k]] {
        EXPECT_EQ(s.platform.cursorColumn(), c) << "gap " << k;
        EXPECT_EQ(s.platform.cursorRow(), r) << "gap " << k;
      });
      s.right();
    }
    EXPECT_FALSE(s.runProgram());
  }
}

}  // namespace
}  // namespace exo::test
