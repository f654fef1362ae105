// The screen primitives and colour schemes, checked on the cells of the
// headless platform.
#include <gtest/gtest.h>

#include "core/cp437.h"
#include "core/screen.h"
#include "platform/headless/headless.h"

namespace exo {
namespace {

// The platform is declared before the screen because members are built in declaration order and
// the screen takes the platform at construction. gtest builds a new fixture for each test, so open
// windows and written cells do not carry over.
struct ScreenTest : ::testing::Test {
  HeadlessPlatform platform;
  Screen screen{platform};
  // Writes straight into video memory, bypassing Screen, so that a test knows its background and
  // can tell which cells a primitive touched.
  void fill(uint8_t ch, uint8_t attr) {
    for (auto& c : platform.video()) c = {ch, attr};
  }
};

TEST_F(ScreenTest, ThirdWindowIsRefusedAndTouchesNothing) {
  fill('x', 0x07);
  EXPECT_EQ(screen.openWindow(0, 0, 10, 5, 0x11, 0x22), 0);
  EXPECT_EQ(screen.openWindow(20, 0, 10, 5, 0x33, 0x44), 1);
  const VideoMemory before = platform.cells();
  EXPECT_EQ(screen.openWindow(40, 0, 10, 5, 0x55, 0x66), -1);
  EXPECT_EQ(platform.cells(), before);
}

TEST_F(ScreenTest, ClosingRestoresWhatLayUnderIncludingUnderASecondWindow) {
  for (int i = 0; i < kScreenRows * kScreenColumns; ++i) {
    // The character repeats after 26 cells and the attribute after 251, which share no factor, so
    // a pair comes back after 6526 cells, more than an 80 x 25 screen holds. A cell restored to
    // the wrong place therefore shows.
    platform.video()[static_cast<std::size_t>(i)] = {static_cast<uint8_t>('a' + i % 26), static_cast<uint8_t>(i % 251)};
  }
  const VideoMemory original = platform.cells();
  const int a = screen.openWindow(5, 3, 30, 10, 0x1F, 0x70);
  const VideoMemory withFirst = platform.cells();
  // The windows overlap in columns 20 to 34 of rows 8 to 12, so the second has to save cells of
  // the first. Closing in reverse order uncovers them again.
  const int b = screen.openWindow(20, 8, 30, 10, 0x4F, 0x0F);
  screen.closeWindow(b);
  EXPECT_EQ(platform.cells(), withFirst);
  screen.closeWindow(a);
  EXPECT_EQ(platform.cells(), original);
  EXPECT_EQ(screen.openWindow(0, 0, 4, 4, 0, 0), 0);  // the slot is free again
}

TEST_F(ScreenTest, WindowTextScrollsAndPads) {
  // Twelve columns by five rows leave an inside of ten by three: columns 11 to 20 of rows 6 to 8.
  const int w = screen.openWindow(10, 5, 12, 5, 0x17, 0x17);
  screen.windowText(w, 1, 1, "one", 0x17, 1);
  screen.windowText(w, 1, 2, "two", 0x17, 1);
  screen.windowText(w, 1, 3, "three", 0x17, 1);
  screen.windowText(w, 1, -1, "four", 0x17, 1);  // appends at the bottom: inner rows scroll up
  EXPECT_EQ(platform.text(6, 11, 10), "two       ");
  EXPECT_EQ(platform.text(7, 11, 10), "three     ");
  EXPECT_EQ(platform.text(8, 11, 10), "four      ");
  screen.windowText(w, 1, -2, "zero", 0x17, 1);  // inserts at the top: inner rows scroll down
  EXPECT_EQ(platform.text(6, 11, 10), "zero      ");
  EXPECT_EQ(platform.text(8, 11, 10), "three     ");
  EXPECT_EQ(platform.cell(8, 21).ch, box::kDoubleVertical);  // the frame is never written over
  // -2 answers a line outside the window, -1 a window that is not open.
  EXPECT_EQ(screen.windowText(w, 1, 5, "x", 0x17, 0), -2);
  EXPECT_EQ(screen.windowText(w, 1, -3, "x", 0x17, 0), -2);
  EXPECT_EQ(screen.windowText(1, 1, 1, "x", 0x17, 0), -1);
}

TEST_F(ScreenTest, WindowTextPadsAnEmptyTextAndBlanksControlCharacters) {
  fill('x', 0x07);
  const int w = screen.openWindow(0, 0, 10, 4, 0x70, 0x70);
  screen.windowText(w, 1, 1, "abcdefgh", 0x70, 0);
  // The inside is columns 1 to 8, so padding an empty text from column 3 blanks six cells in the
  // new attribute and leaves "ab" standing.
  screen.windowText(w, 3, 1, "", 0x4E, 1);
  EXPECT_EQ(platform.text(1, 1, 8), "ab      ");
  EXPECT_EQ(platform.cell(1, 3).attr, 0x4E);
  EXPECT_EQ(platform.cell(1, 9).ch, box::kDoubleVertical);
  screen.windowText(w, 1, 2, "a\tb", 0x70, 0);
  EXPECT_EQ(platform.text(2, 1, 3), "a b");
  screen.putString(20, 10, "a\tb", 0x07);
  EXPECT_EQ(platform.cell(10, 21).ch, '\t');  // putString shows the glyph
  screen.windowText(w, 1, 1, "123456789ABC", 0x70, 0);
  EXPECT_EQ(platform.text(1, 0, 10), std::string(1, char(box::kDoubleVertical)) + "12345678" + char(box::kDoubleVertical));
}

TEST_F(ScreenTest, BoxShadowCells) {
  fill('.', 0x07);
  screen.drawBox(10, 5, 6, 4, 0x6F, 0x6E, kNoShadow);
  int changed = 0;
  for (const Cell& c : platform.cells()) changed += c.ch != '.' || c.attr != 0x07;
  EXPECT_EQ(changed, 6 * 4);
  fill('.', 0x07);
  // The box covers columns 10 to 15 of rows 5 to 8. Its shadow takes two columns on the right from
  // the second row down, and a row of half blocks below that starts one column in, hence columns
  // 11 to 17.
  screen.drawBox(10, 5, 6, 4, 0x6F, 0x6E, 0x01);
  for (int r = 6; r <= 8; ++r) {
    EXPECT_EQ(platform.cell(r, 16), (Cell{' ', 0x01}));
    EXPECT_EQ(platform.cell(r, 17), (Cell{' ', 0x01}));
  }
  EXPECT_EQ(platform.cell(5, 16).ch, '.');
  for (int c = 11; c <= 17; ++c) EXPECT_EQ(platform.cell(9, c), (Cell{box::kLowerHalf, 0x01}));
  EXPECT_EQ(platform.cell(9, 10).ch, '.');
  EXPECT_EQ(platform.cell(9, 18).ch, '.');
  EXPECT_EQ(platform.cell(5, 10), (Cell{box::kTopLeft, 0x6E}));
  EXPECT_EQ(platform.cell(6, 11), (Cell{' ', 0x6F}));
}

TEST_F(ScreenTest, SchemesFollowTheDisplayAndSetTheBorder) {
  screen.selectScheme(1);
  EXPECT_EQ(screen.scheme.plainAttr, 0x31);
  EXPECT_EQ(screen.scheme.highlightAttr, 0x4E);
  EXPECT_EQ(platform.border(), 3);
  screen.selectScheme(5);
  EXPECT_EQ(platform.border(), 3);  // kind 5 leaves the border
  screen.selectScheme(3);
  EXPECT_EQ(screen.scheme.highlightAttr, 0xF6);
  platform.setColour(false);
  screen.selectScheme(1);
  EXPECT_EQ(screen.scheme.plainAttr, 0x05);
  EXPECT_EQ(platform.border(), 0);
  screen.selectScheme(0);  // outside 1 to 17: nothing changes
  EXPECT_EQ(screen.scheme.plainAttr, 0x05);
}

TEST(Cp437, LiteralsAndConversions) {
  EXPECT_EQ("é"_cp, "\x82");
  EXPECT_EQ("Réponse"_cp, "R\x82ponse");
  EXPECT_EQ("┌─┐"_cp, "\xDA\xC4\xBF");
  // The literal is in two pieces because a hex escape takes in all the hex digits that follow:
  // \x82a would be one escape.
  EXPECT_EQ(cp437ToUtf8("L\x82" "a"), "Léa");
  EXPECT_EQ(utf8ToCp437("àçè"), std::optional<std::string>("\x85\x87\x8A"));
  EXPECT_EQ(utf8ToCp437("€"), std::nullopt);
}

}  // namespace
}  // namespace exo
