// How attribute bytes look on the two kinds of display adapter, and the bytes
// that draw them on a terminal with the 256-colour palette.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/terminal/cell_look.h"
#include "platform/terminal/palette_cells.h"

namespace exo {
namespace {

TEST(CellLook, MonochromeFollowsTheAdapterRules) {
  struct Case {
    uint8_t attr;
    bool bright, blink, underline, reverse, invisible;
  };
  const Case cases[] = {
      {0x07, false, false, false, false, false},  // normal
      {0x0F, true, false, false, false, false},   // bright
      {0x01, false, false, true, false, false},   // underline
      {0x09, true, false, true, false, false},    // bright underline
      {0x70, false, false, false, true, false},   // reverse
      {0xF0, false, true, false, true, false},    // blinking reverse
      {0x00, false, false, false, false, true},   // invisible
      {0x08, false, false, false, false, true},
      {0x88, false, false, false, false, true},
      {0x05, false, false, false, false, false},  // any other foreground: normal
      {0x0A, true, false, false, false, false},
      {0xA0, false, true, false, false, false},   // a background other than 7 is no reverse
      {0x77, false, false, false, false, false},
      {0x71, false, false, true, false, false},
  };
  for (const Case& c : cases) {
    const CellLook look = monochromeLook(c.attr);
    EXPECT_EQ(look.bright, c.bright) << std::hex << int(c.attr);
    EXPECT_EQ(look.blink, c.blink) << std::hex << int(c.attr);
    EXPECT_EQ(look.underline, c.underline) << std::hex << int(c.attr);
    EXPECT_EQ(look.reverse, c.reverse) << std::hex << int(c.attr);
    EXPECT_EQ(look.invisible, c.invisible) << std::hex << int(c.attr);
    EXPECT_EQ(look.foreground, -1);
  }
}

TEST(CellLook, ColourTakesBitSevenAsBlink) {
  EXPECT_EQ(colourLook(0xF6), (CellLook{6, 7, false, true}));   // blinking brown on light grey
  EXPECT_EQ(colourLook(0x4E), (CellLook{14, 4, false, false}));  // yellow on red
  EXPECT_EQ(colourLook(0x1F), (CellLook{15, 1, false, false}));
  // PC colour numbers to ANSI: blue and red, cyan and brown swap places.
  const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(ansiColour(pc), ansi[pc]) << pc;
}

TEST(CellLook, PcColoursAreTheNearestEntriesOfThePalette) {
  // Black, blue, green, cyan, red, magenta, brown (AF5F00, not the theme's
  // olive), light grey (A8A8A8) and dark grey (585858) from the grey ramp, then
  // the bright colours from the cube.
  const int entries[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(paletteColour(pc), entries[pc]) << pc;
  EXPECT_EQ(paletteRgb(130), 0xAF5F00u);
  EXPECT_EQ(paletteRgb(240), 0x585858u);
}

void put(VideoMemory& video, int row, int column, std::string_view text, uint8_t attr) {
  for (const char c : text) video[static_cast<std::size_t>(row * kScreenColumns + column++)] = Cell{static_cast<uint8_t>(c), attr};
}

TEST(PaletteCells, SendsTheChangedRunsWithOneSgrOfWhatChanges) {
  PaletteCells cells;
  VideoMemory shown{}, video{};
  // What an update sends; the terminal then shows the video memory.
  const auto update = [&](bool all) {
    std::string out;
    cells.update(out, video, shown, all, "<clear>");
    shown = video;
    return out;
  };
  const std::string everything = update(true);
  EXPECT_EQ(everything.substr(0, 11), "\033[0m<clear>");  // from the default colours
  EXPECT_EQ(everything.substr(11, 26), "\033[1;1H\033[38;5;248;48;5;16m ");

  // A highlight move: two runs, each with its colours in one sequence.
  put(video, 3, 8, "Menu", 0x4E);
  put(video, 6, 8, "Fin", 0x70);
  EXPECT_EQ(update(false), "\033[4;9H\033[38;5;227;48;5;124mMenu\033[7;9H\033[38;5;16;48;5;248mFin");

  // The colours carry over to the next update; only what changes is sent.
  put(video, 6, 20, "x", 0x70);
  put(video, 6, 21, "y", 0x71);
  put(video, 6, 22, "z", 0xF1);
  put(video, 6, 23, "w", 0x71);
  EXPECT_EQ(update(false), "\033[7;21Hx\033[38;5;19my\033[5mz\033[25mw");
  EXPECT_EQ(update(false), "");  // nothing changed, nothing sent

  EXPECT_EQ(cells.reset(), "\033[0m");
  EXPECT_EQ(cells.reset(), "");  // already in the default colours
}

}  // namespace
}  // namespace exo
