// What the terminal platform sends for a screen update, through a
// pseudo-terminal: never more bytes than a lean renderer needs (counted from
// the hand-written table of tests/terminal_screens.h), and a terminal that
// reads them (libvterm's) shows every cell with its glyph and the PC colours
// of its attribute as that table has them.
#include <gtest/gtest.h>
#include <vterm.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/pty_terminal.h"
#include "tests/terminal_screens.h"

namespace exo::test {
namespace {

// A terminal of 80 x 25 in memory.
class VirtualTerminal {
 public:
  VirtualTerminal() : vt_(vterm_new(kScreenRows, kScreenColumns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~VirtualTerminal() { vterm_free(vt_); }
  VirtualTerminal(const VirtualTerminal&) = delete;
  VirtualTerminal& operator=(const VirtualTerminal&) = delete;

  void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  // The first cell that does not show the video memory, described; "" when all do.
  std::string difference(const VideoMemory& video) const {
    for (int row = 0; row < kScreenRows; ++row) {
      for (int column = 0; column < kScreenColumns; ++column) {
        const Cell want = video[static_cast<std::size_t>(row * kScreenColumns + column)];
        VTermScreenCell shown{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &shown);
        const auto entry = [](const VTermColor& c) { return VTERM_COLOR_IS_INDEXED(&c) ? int(c.indexed.idx) : -1; };
        if (shown.chars[0] == kCp437Glyphs[want.ch] && entry(shown.fg) == foregroundOf(want.attr).entry &&
            entry(shown.bg) == backgroundOf(want.attr).entry && bool(shown.attrs.blink) == blinks(want.attr)) {
          continue;
        }
        return "row " + std::to_string(row) + ", column " + std::to_string(column) + ": U+" +
               std::to_string(shown.chars[0]) + " in " + std::to_string(entry(shown.fg)) + " on " +
               std::to_string(entry(shown.bg)) + (shown.attrs.blink ? " blinking" : "") + ", not U+" +
               std::to_string(kCp437Glyphs[want.ch]) + " in " + std::to_string(foregroundOf(want.attr).entry) +
               " on " + std::to_string(backgroundOf(want.attr).entry) + (blinks(want.attr) ? " blinking" : "");
      }
    }
    return {};
  }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
};

using Screens = std::vector<VideoMemory>;

// Two rounds of highlight moves over the menu.
Screens menuMoves(bool withBox) {
  Screens screens(1);
  drawMenuScreen(screens[0], withBox);
  for (int move = 0; move < 2 * kMenuItems; ++move) {
    VideoMemory next = screens.back();
    drawMenuItem(next, move % kMenuItems, false, withBox);
    drawMenuItem(next, (move + 1) % kMenuItems, true, withBox);
    screens.push_back(next);
  }
  return screens;
}

// Sixteen lines of text whose attributes change at each update: every
// foreground colour on every line over blue, or every background on every
// line, with and without blinking, under white letters.
Screens coloursChange(const std::function<uint8_t(int line, int update)>& attr) {
  Screens screens;
  for (int update = 0; update <= 16; ++update) {
    VideoMemory video;
    for (int r = 0; r < kScreenRows; ++r) fill(video, r, 0, kScreenColumns, ' ', 0x07);
    for (int line = 0; line < 16; ++line) text(video, 4 + line, 10, "Maman a donné la poupée à ma soeur."_cp, attr(line, update));
    screens.push_back(video);
  }
  return screens;
}

Screens repaints() {
  Screens screens(5);
  for (std::size_t i = 0; i < screens.size(); ++i) drawRepaintScreen(screens[i], i % 2 == 1);
  return screens;
}

TEST(TerminalBytes, AnUpdateSendsNoMoreThanALeanRendererAndTheTerminalShowsThePcColours) {
  struct Case {
    const char* name;
    Screens screens;
  };
  const Case cases[] = {
      {"highlight moves between 14-cell items", menuMoves(false)},
      {"highlight moves between boxed items", menuMoves(true)},
      {"only the foregrounds change", coloursChange([](int line, int update) {
         return static_cast<uint8_t>(0x10 | (line + update) % 16);
       })},
      {"only the backgrounds change, and the blinking", coloursChange([](int line, int update) {
         return static_cast<uint8_t>(((line + update) % 8) << 4 | 0x0F | (update % 3 == 1 ? 0x80 : 0));
       })},
      {"full repaints", repaints()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyTerminal terminal;
    TerminalPlatform& platform = terminal.platform();
    platform.setCursorShape(CursorShape::Hidden);
    VirtualTerminal shown;
    platform.video() = c.screens[0];
    platform.present();
    shown.feed(terminal.output());
    EXPECT_EQ(shown.difference(c.screens[0]), "") << "the first screen";
    LeanRenderer lean;
    lean.assume(c.screens[0].back().attr);
    std::size_t sent = 0, needed = 0;
    for (std::size_t u = 1; u < c.screens.size(); ++u) {
      platform.video() = c.screens[u];
      platform.present();
      const std::string bytes = terminal.output();
      const std::size_t need = lean.update(c.screens[u - 1], c.screens[u]);
      EXPECT_LE(bytes.size(), need) << "update " << u;
      sent += bytes.size();
      needed += need;
      shown.feed(bytes);
      EXPECT_EQ(shown.difference(c.screens[u]), "") << "update " << u;
    }
    EXPECT_LE(sent, needed);
  }
}

}  // namespace
}  // namespace exo::test
