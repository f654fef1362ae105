// The gap cursor on the sentence frame, in the four programs.
#include <gtest/gtest.h>

#include "engines/common/gapcursor.h"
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

// A platform that notes every cursor position off the 80 x 25 screen.
struct WatchedPlatform : HeadlessPlatform {
  void setCursor(int column, int row) override {
    if (column < 0 || column >= kScreenColumns || row < 0 || row >= kScreenRows) ++offScreen;
    HeadlessPlatform::setCursor(column, row);
  }
  int offScreen = 0;
};

// Damaged exercise files (written elsewhere: double blanks, words longer than
// a line of the frame) give lines that start with a blank or cut a word: every
// group, chosen between any two gaps, is framed inside the sentence frame
// (columns 3 to 76), and the cursor never leaves the screen.
TEST(GapCursor, EveryGroupOfADamagedSentenceIsFramedInsideTheFrame) {
  const std::string texts[] = {
      ".aaaaaaaaaaaaa.aaaa  " + std::string(58, 'a') + " " + std::string(29, 'a'),
      "a   " + std::string(70, 'a') + " aaaaa a " + std::string(20, 'a') + " a",
      "a aaaaaaaaaaaa a aaaaa a  aaaaaaaaa a aaaaaaa  " + std::string(25, 'a') + " aaaaa  aa " + std::string(18, 'a') +
          " aaaaaa aaaaaaaaaa",
      "aaaaaaaa aaaa aaaaaaaaaa aaaaa   " + std::string(69, 'a') + " aaa",
      std::string(75, 'a') + " le chat",
      std::string(120, 'a'),
  };
  for (const Program4& p : kPrograms) {
    for (const std::string& text : texts) {
      SCOPED_TRACE(std::string(p.name) + ": " + text);
      WatchedPlatform platform;
      Program program(platform, p.make);
      const std::string form = " " + text + " .";
      const common::GapPlaces gaps = common::placeGaps(program, form);
      const int frameTop = p.firstRow - 2, frameBottom = p.firstRow + 5;
      for (int start = 0; start < gaps.gapCount; ++start) {
        for (int end = start + 1; end < gaps.gapCount; ++end) {
          common::showSentence(program, form);
          const VideoMemory before = platform.cells();
          common::frameGroup(program, form, Selection{static_cast<uint8_t>(start), static_cast<uint8_t>(end)}, gaps);
          for (int r = 0; r < kScreenRows; ++r) {
            for (int c = 0; c < kScreenColumns; ++c) {
              if (platform.cell(r, c) == before[static_cast<std::size_t>(r * kScreenColumns + c)]) continue;
              EXPECT_TRUE(r >= frameTop && r <= frameBottom && c >= 3 && c <= 76)
                  << "group " << start << " to " << end << " drawn at row " << r << ", column " << c;
            }
          }
        }
      }
      EXPECT_EQ(platform.offScreen, 0);
    }
  }
}

}  // namespace
}  // namespace exo::test
