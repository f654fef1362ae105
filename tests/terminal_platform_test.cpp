// The terminal platform on a pseudo-terminal: what it sends for the cells and
// the cursor, the keys it reads, its waits, and the terminal it gives back.
// How a real terminal shows the cells is checked end to end in tests/e2e.
#include <gtest/gtest.h>
#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "tests/pty_terminal.h"

namespace exo {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

bool contains(const std::string& haystack, std::string_view needle) {
  return haystack.find(needle) != std::string::npos;
}

void put(Platform& p, int row, int column, uint8_t ch, uint8_t attr) {
  p.video()[static_cast<std::size_t>(row * kScreenColumns + column)] = Cell{ch, attr};
}

TEST(TerminalPlatform, SendsOnlyTheCellsThatChanged) {
  PtyTerminal t;
  TerminalPlatform& p = t.platform();
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) put(p, r, c, 'x', 0x1F);
  }
  p.setCursorShape(CursorShape::Hidden);
  p.present();
  EXPECT_GE(t.output().size(), 2000u);  // the first time, everything

  put(p, 10, 20, 0x82, 0x1F);  // é, same attribute
  p.present();
  const std::string one = t.output();
  EXPECT_TRUE(contains(one, "\xC3\xA9"));
  EXPECT_EQ(one.find('x'), std::string::npos);
  // A cursor move, the colours in one sequence and the glyph.
  EXPECT_LE(one.size(), 40u);

  p.present();
  EXPECT_EQ(t.output(), "");  // nothing changed, nothing sent
  put(p, 10, 20, 0x82, 0x1F);  // written again, but the same
  EXPECT_FALSE(p.keyWaiting());  // a wait shows the screen
  EXPECT_EQ(t.output(), "");
}

TEST(TerminalPlatform, CursorShapesUseTheCursorStyleSequence) {
  PtyTerminal t;
  TerminalPlatform& p = t.platform();
  p.present();
  t.output();
  p.setCursorShape(CursorShape::Block);
  p.present();
  EXPECT_TRUE(contains(t.output(), "\033[2 q"));
  p.setCursorShape(CursorShape::Normal);
  p.present();
  EXPECT_TRUE(contains(t.output(), "\033[4 q"));
  p.setCursorShape(CursorShape::Hidden);
  p.present();
  EXPECT_TRUE(contains(t.output(), "\033[?25l"));
  p.setCursorShape(CursorShape::Normal);
  p.present();
  const std::string shown = t.output();
  EXPECT_TRUE(contains(shown, "\033[?25h"));
  EXPECT_TRUE(contains(shown, "\033[4 q"));
  p.setCursor(30, 12);
  p.present();
  EXPECT_TRUE(contains(t.output(), "\033[13;31H"));
}

TEST(TerminalPlatform, ReadsKeysAndKeepsThemThroughATone) {
  PtyTerminal t;
  TerminalPlatform& p = t.platform();
  t.type("\033[A\xC3\xA9\x14");
  EXPECT_EQ(p.rawKey(), 0);
  EXPECT_EQ(p.rawKey(), 72);
  EXPECT_EQ(p.rawKey(), 0x82);
  EXPECT_EQ(p.rawKey(), 20);
  t.type("\033");
  EXPECT_EQ(p.rawKey(), 27);  // a lone Escape, once the short delay has passed

  t.type("ab");
  const auto start = Clock::now();
  p.playTone(440, 0.2);
  EXPECT_GE(Clock::now() - start, milliseconds(200));  // the tone blocks for its length
  EXPECT_TRUE(p.keyWaiting());
  EXPECT_EQ(p.rawKey(), 'a');
  EXPECT_EQ(p.rawKey(), 'b');
  EXPECT_FALSE(p.keyWaiting());
}

TEST(TerminalPlatform, WaitForKeyAndFlush) {
  PtyTerminal t;
  TerminalPlatform& p = t.platform();
  const auto start = Clock::now();
  EXPECT_FALSE(p.waitForKey(100));
  EXPECT_GE(Clock::now() - start, milliseconds(100));

  t.type("xyz\033[");
  EXPECT_TRUE(p.waitForKey(5000));
  p.flushKeyboard();
  EXPECT_FALSE(p.keyWaiting());
  t.type("B");  // the tail of the sequence cut by the flush
  t.type("k");
  EXPECT_EQ(p.rawKey(), 'k');
}

TEST(TerminalPlatform, AsksASmallTerminalToGrowAndShowsANotice) {
  PtyTerminal t("tmux-256color", {}, 24, true);
  EXPECT_TRUE(contains(t.output(), "\033[8;25;80t"));
  TerminalPlatform& p = t.platform();
  put(p, 0, 0, 'Q', 0x1F);
  p.present();
  const std::string notice = t.output();
  EXPECT_TRUE(contains(notice, "Fenêtre trop petite"));
  EXPECT_FALSE(contains(notice, "Q"));  // the screen waits behind the notice
  p.present();
  EXPECT_EQ(t.output(), "");
}

TEST(TerminalPlatform, BellIsTheTerminalBell) {
  PtyTerminal t;
  t.platform().present();
  t.output();
  t.platform().bell();
  EXPECT_EQ(t.output(), "\a");
}

// A character typed that has no CP437 form gives no key: the bell rings when
// the program comes to it, and the keys around it are read as typed.
TEST(TerminalPlatform, ACharacterWithoutAKeyCodeRingsTheBell) {
  PtyTerminal t;
  TerminalPlatform& p = t.platform();
  p.present();
  t.output();
  t.type("a\xE2\x82\xAC" "b");
  EXPECT_EQ(p.rawKey(), 'a');
  EXPECT_EQ(t.output(), "");  // not before the program reads on
  ASSERT_TRUE(p.waitForKey(2000));
  EXPECT_EQ(t.output(), "\a");
  EXPECT_EQ(p.rawKey(), 'b');
  t.type("\xF0\x9F\x98\x80");
  EXPECT_FALSE(p.waitForKey(300));  // no key came, but the bell rang
  EXPECT_EQ(t.output(), "\a");
  t.type("s\xC5\x93ur\xC2\xA0");
  std::vector<int> codes;
  while (p.waitForKey(500)) codes.push_back(p.rawKey());
  EXPECT_EQ(codes, (std::vector<int>{'s', 'o', 'e', 'u', 'r', ' '}));
  EXPECT_EQ(t.output(), "");
}

// NO_COLOR asks for monochrome through the settings (terminal_settings_test).
TEST(TerminalPlatform, MonochromeWithoutColoursOrWhenAsked) {
  EXPECT_TRUE(PtyTerminal("tmux-256color").platform().colourDisplay());
  EXPECT_TRUE(PtyTerminal("xterm").platform().colourDisplay());  // eight colours
  EXPECT_FALSE(PtyTerminal("xterm-mono").platform().colourDisplay());
  EXPECT_FALSE(PtyTerminal("vt100").platform().colourDisplay());
  TerminalOptions monochrome;
  monochrome.monochrome = true;
  EXPECT_FALSE(PtyTerminal("tmux-256color", monochrome).platform().colourDisplay());
}

TEST(TerminalPlatform, GivesTheTerminalBackAsItWas) {
  PtyTerminal t;
  t.platform().setCursorShape(CursorShape::Block);
  t.platform().present();
  termios during{};
  tcgetattr(t.slave(), &during);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(during.c_iflag & (IXON | ICRNL), 0u);
  t.output();
  t.closePlatform();
  const std::string end = t.output();
  EXPECT_TRUE(contains(end, "\033[?1049l"));  // the normal screen back
  EXPECT_TRUE(contains(end, "\033[0 q"));     // the terminal's own cursor style
  EXPECT_TRUE(contains(end, "\033[?1036l"));
  termios after{};
  tcgetattr(t.slave(), &after);
  EXPECT_EQ(after.c_lflag, t.settingsBefore().c_lflag);
  EXPECT_EQ(after.c_iflag, t.settingsBefore().c_iflag);
  EXPECT_EQ(after.c_oflag, t.settingsBefore().c_oflag);
}

TEST(TerminalPlatform, TheKeypadTransmitsWhileTheProgramRuns) {
  PtyTerminal t("xterm-256color");
  EXPECT_TRUE(contains(t.output(), "\033[?1h\033="));
  // The entry's own key strings are read: a VT52's up arrow is not Alt+A.
  PtyTerminal vt52("vt52");
  vt52.type("\033A\033[3~");
  EXPECT_EQ(vt52.platform().rawKey(), 0);
  EXPECT_EQ(vt52.platform().rawKey(), 72);
  EXPECT_EQ(vt52.platform().rawKey(), 0);
  EXPECT_EQ(vt52.platform().rawKey(), 83);
  t.closePlatform();
  EXPECT_TRUE(contains(t.output(), "\033[?1l\033>"));
}

// On these entries the very visible cursor's string does not show a hidden
// cursor: the normal one is sent first.
TEST(TerminalPlatform, TheCursorShowsAgainInEachShapeAfterHiding) {
  for (const char* term : {"screen-256color", "mlterm", "konsole", "putty", "rxvt", "gnome-256color", "linux"}) {
    SCOPED_TRACE(term);
    PtyTerminal t(term);
    TerminalPlatform& p = t.platform();
    for (const CursorShape shape : {CursorShape::Block, CursorShape::Normal, CursorShape::Block}) {
      p.setCursorShape(CursorShape::Hidden);
      p.present();
      EXPECT_TRUE(contains(t.output(), "\033[?25l"));
      p.setCursorShape(shape);
      p.present();
      EXPECT_TRUE(contains(t.output(), "\033[?25h")) << static_cast<int>(shape);
    }
  }
}

// Once the terminal has told its cursor colour, the cursor takes the
// foreground colour of its cell (black on the grey sentence box) and the
// terminal gets its own colour back at the end.
TEST(TerminalPlatform, TheCursorTakesItsCellsForegroundColourOnceTheTerminalHasToldItsOwn) {
  PtyTerminal t("xterm-256color");
  TerminalPlatform& p = t.platform();
  EXPECT_TRUE(contains(t.output(), "\033]12;?\007"));
  put(p, 5, 10, ' ', 0x70);
  put(p, 5, 11, 'a', 0x1E);
  p.setCursor(10, 5);
  p.setCursorShape(CursorShape::Block);
  p.present();
  EXPECT_FALSE(contains(t.output(), "\033]12;#"));  // not before the answer
  t.type("\033]12;rgb:cccc/cccc/cccc\007");
  EXPECT_FALSE(p.waitForKey(300));
  EXPECT_TRUE(contains(t.output(), "\033]12;#000000\007"));
  p.setCursor(11, 5);
  p.present();
  EXPECT_TRUE(contains(t.output(), "\033]12;#FFFF5F\007"));  // yellow, as the palette draws it
  p.present();
  EXPECT_FALSE(contains(t.output(), "\033]12;"));  // sent only when it changes
  t.closePlatform();
  EXPECT_TRUE(contains(t.output(), "\033]12;rgb:cccc/cccc/cccc\007"));
  // A terminal that does not answer keeps its colour.
  PtyTerminal silent("xterm-256color");
  silent.platform().setCursorShape(CursorShape::Block);
  silent.platform().present();
  silent.closePlatform();
  EXPECT_FALSE(contains(silent.output(), "\033]12;#"));
}

TEST(TerminalPlatform, AKeyThatDoesNotFitInTheTypeAheadRingsTheBell) {
  PtyTerminal t;
  TerminalPlatform& p = t.platform();
  p.present();
  t.output();
  t.type(std::string(20, 'a'));
  std::vector<int> codes;
  while (p.waitForKey(300)) codes.push_back(p.rawKey());
  EXPECT_EQ(codes, std::vector<int>(15, 'a'));
  EXPECT_EQ(t.output(), "\a\a\a\a\a");
}

TEST(TerminalPlatform, RefusesWhatIsNotAUsableTerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  TerminalOptions notATerminal;
  notATerminal.inputFd = fds[0];
  notATerminal.outputFd = fds[1];
  notATerminal.term = "xterm";
  EXPECT_TRUE(contains(TerminalPlatform::check(notATerminal), "terminal"));
  close(fds[0]);
  close(fds[1]);

  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  TerminalOptions options;
  options.inputFd = options.outputFd = slave;
  options.term = "terminal-imaginaire";
  EXPECT_TRUE(contains(TerminalPlatform::check(options), "« terminal-imaginaire »"));
  options.term = "dumb";
  EXPECT_TRUE(contains(TerminalPlatform::check(options), "placer le curseur"));
  options.term = "tmux-256color";
  EXPECT_EQ(TerminalPlatform::check(options), "");

  // A locale that names another character set than UTF-8 is refused; one
  // that names none keeps the terminal in UTF-8.
  struct Locale {
    const char* all;
    const char* lang;
    bool refused;
  };
  const Locale locales[] = {
      {"", "fr_FR.ISO-8859-15", true}, {"", "fr_FR.ISO-8859-15@euro", true}, {"fr_FR.ISO-8859-1", "fr_FR.UTF-8", true},
      {"", "fr_FR.UTF-8", false},      {"", "fr_FR.utf8", false},            {"C.UTF-8", "fr_FR.ISO-8859-15", false},
      {"", "", false},                 {"", "C", false},                     {"", "POSIX", false},
      {"", "fr_FR", false},
  };
  const std::string all = std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "";
  const std::string lang = std::getenv("LANG") ? std::getenv("LANG") : "";
  const std::string ctype = std::getenv("LC_CTYPE") ? std::getenv("LC_CTYPE") : "";
  unsetenv("LC_CTYPE");
  for (const Locale& l : locales) {
    setenv("LC_ALL", l.all, 1);
    setenv("LANG", l.lang, 1);
    const std::string problem = TerminalPlatform::check(options);
    EXPECT_EQ(problem, l.refused ? "le terminal doit fonctionner en UTF-8 (par exemple LANG=fr_FR.UTF-8)." : "")
        << "LC_ALL=" << l.all << " LANG=" << l.lang;
  }
  setenv("LC_ALL", all.c_str(), 1);
  setenv("LANG", lang.c_str(), 1);
  if (!ctype.empty()) setenv("LC_CTYPE", ctype.c_str(), 1);
  TerminalPlatform::check(options);
  close(slave);
  close(master);
}

}  // namespace
}  // namespace exo
