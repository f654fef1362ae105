// How attribute bytes look on the two kinds of display adapter.
#include <gtest/gtest.h>

#include "platform/terminal/cell_look.h"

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

}  // namespace
}  // namespace exo
