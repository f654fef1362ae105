// Which terminals get the PC's own colours from the 256-colour palette: the
// decision over the entries of the terminfo database, without a terminal.
#include <gtest/gtest.h>

#include "platform/terminal/cell_look.h"
#include "platform/terminal/palette_cells.h"
#include "tests/terminfo_entries.h"

namespace exo {
namespace {

bool directColour() {
  return tigetflag("RGB") > 0 || tigetnum("RGB") > 0 || !TerminfoEntry::string("RGB").empty();
}

TEST(PaletteDecision, TheEntriesASchoolHasGetThePalette) {
  struct Case {
    const char* term;
    bool palette;
  };
  const Case cases[] = {
      {"xterm-256color", true},  {"rxvt-unicode-256color", true}, {"st-256color", true},
      {"screen-256color", true}, {"tmux-256color", true},         {"putty-256color", true},
      {"konsole-256color", true}, {"mlterm-256color", true},      {"gnome-256color", true},
      {"vte-256color", true},    {"alacritty", true},             {"xterm", false},
      {"screen", false},         {"linux", false},                {"rxvt", false},
      {"xterm-direct", false},   {"vt100", false},
  };
  for (const Case& c : cases) {
    TerminfoEntry entry(c.term);
    ASSERT_TRUE(entry.ok()) << c.term << " (ncurses-term installed?)";
    const std::optional<ColourStrings> strings = terminfoColourStrings();
    EXPECT_EQ(strings.has_value(), c.palette) << c.term;
  }
  // rxvt-unicode writes colour 1 as ESC [ 38 ; 5 ; 1 m, not ESC [ 31 m: the
  // brown of the PC is palette entry 130 all the same, not the theme's olive.
  TerminfoEntry urxvt("rxvt-unicode-256color");
  const auto strings = terminfoColourStrings();
  ASSERT_TRUE(strings);
  EXPECT_EQ(strings->foreground[6], "\033[38;5;130m");
  EXPECT_EQ(strings->background[1], "\033[48;5;" + std::to_string(paletteColour(1)) + "m");
}

// Every entry of 256 colours or more that writes palette entries gets the
// palette; the direct-colour ones (RGB values, not entries) never do.
TEST(PaletteDecision, EveryEntryWithThePaletteWhateverTheFormOfItsStrings) {
  int palette = 0;
  for (const std::string& name : terminfoEntries()) {
    TerminfoEntry entry(name);
    if (!entry.ok()) continue;
    const bool wide = tigetnum("colors") >= 256 && !directColour() && !TerminfoEntry::string("setaf").empty() &&
                      !TerminfoEntry::string("setab").empty();
    const std::optional<ColourStrings> strings = terminfoColourStrings();
    EXPECT_EQ(strings.has_value(), wide) << name;
    if (!strings) continue;
    ++palette;
    for (int pc = 0; pc < 16; ++pc) {
      // Each string names the palette entry of its PC colour.
      const std::string entryNumber = std::to_string(paletteColour(pc));
      EXPECT_NE(strings->foreground[static_cast<std::size_t>(pc)].find(entryNumber), std::string::npos) << name;
      EXPECT_NE(strings->background[static_cast<std::size_t>(pc)].find(entryNumber), std::string::npos) << name;
    }
  }
  EXPECT_GT(palette, 50);  // Debian's database has about sixty of them
}

TEST(PaletteDecision, StringsOfAnotherFormAreSentAsTheyAre) {
  ColourStrings strings;
  for (int pc = 0; pc < 16; ++pc) {
    strings.foreground[static_cast<std::size_t>(pc)] = "<f" + std::to_string(pc) + ">";
    strings.background[static_cast<std::size_t>(pc)] = "<b" + std::to_string(pc) + ">";
  }
  PaletteCells cells(strings);
  VideoMemory video{}, shown{};
  video.fill(Cell{' ', 0x07});
  shown = video;
  video[0] = Cell{'a', 0x1E};
  video[1] = Cell{'b', 0x9E};
  std::string out;
  cells.update(out, video, shown, false, "");
  EXPECT_EQ(out, "\033[1;1H<f14><b1>a\033[5mb");
}

}  // namespace
}  // namespace exo
