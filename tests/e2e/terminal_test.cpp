// The terminal platform in a real terminal (tmux), through a small probe
// program: what it draws, the keys it decodes, its waits, and the terminal
// it gives back on every way out.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/cp437.h"
#include "tests/e2e/terminal_probe.h"
#include "tests/e2e/tmux.h"
#include "tests/terminfo_entries.h"
#include "tests/tone_samples.h"

namespace exo::e2e {
namespace {

// Names the program and its environment only; the folder and the number of rows keep their
// SessionOptions defaults until a test changes them, as the sound test and the small terminal test
// do.
SessionOptions probe(std::vector<std::pair<std::string, std::string>> environment = {}) {
  SessionOptions options;
  options.program = binary("terminal_probe");
  options.environment = std::move(environment);
  return options;
}

// Each test starts its own sessions, because a probe that has ended cannot be used again; the
// fixture holds no state between them. Tests that expect the usual first screen go through
// start(), the others build a TmuxSession themselves.
class Probe : public ::testing::Test {
 protected:
  // A skip in SetUp also keeps the test body from running, so the tests need no check of their
  // own.
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }
  // Starts the probe and waits for its screen.
  std::unique_ptr<TmuxSession> start(SessionOptions options = probe()) {
    auto session = std::make_unique<TmuxSession>(std::move(options));
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a session cannot do. A test therefore goes on with the session even when the title never
    // came.
    EXPECT_TRUE(session->waitFor("Sonde du terminal")) << session->screen();
    return session;
  }
  // Ends the probe with Escape and checks that the terminal is as it was.
  void expectCleanEnd(TmuxSession& session) {
    // The probe leaves its loop on code 27, unless that code follows a 0 and is taken for a scan
    // code. So this must come when no extended key is half read.
    session.send("Escape");
    ASSERT_TRUE(session.waitForExit()) << session.screen();
    EXPECT_EQ(session.exitStatus(), 0);
    expectRestored(session);
  }
  // Call this only once the program has exited; the tmux session still answers then. It is
  // separate from expectCleanEnd for the ways out that have another exit status, such as signals
  // and crashes.
  void expectRestored(TmuxSession& session) {
    EXPECT_TRUE(session.terminalSettingsRestored());
    EXPECT_EQ(session.format("#{alternate_on}"), "0");
    EXPECT_TRUE(session.cursor().visible);
  }
};

std::string glyph(uint8_t cp437) {
  std::string out;
  appendUtf8(out, kCp437Glyphs[cp437]);
  return out;
}

TEST_F(Probe, DrawsGlyphsColoursBoxesAndTheCursor) {
  auto session = start();
  const Screen screen = session->capture();
  // The title takes 17 columns and the display word starts at column 40, hence the 23 spaces
  // between them.
  EXPECT_EQ(screen.row(0), "Sonde du terminal                       couleur");
  EXPECT_EQ(screen.cell(0, 0).pcAttribute(), 0x1F);
  // Every sample: its attribute on the hex digits, é and the full block.
  const int samples[] = {0x07, 0x0F, 0x01, 0x70, 0x00, 0x1F, 0x4E, 0xF6, 0x5F, 0x30, 0x8C, 0x09};
  for (int i = 0; i < 12; ++i) {
    for (int k = 0; k < 4; ++k) {
      // Sample i starts at column 2 + 6i and takes four cells: two hex digits, é (0x82) and the
      // full block (0xDB). Sample 6, for example, is attribute 4E in columns 38 to 41. The list
      // must stay in the order of the probe's kSamples.
      EXPECT_EQ(screen.cell(2, 2 + i * 6 + k).pcAttribute(), samples[i]) << "sample " << i << " cell " << k;
    }
    // This holds for sample 4 (attribute 00) as well: with 256 colours the black on black glyph is
    // really written, while the 8-colour and monochrome tests expect a blank there.
    EXPECT_EQ(screen.cell(2, 2 + i * 6 + 2).text, "é");
    EXPECT_EQ(screen.cell(2, 2 + i * 6 + 3).text, "█");
  }
  // Bright colours are real colours, not bold; blinking is bit 7.
  EXPECT_FALSE(screen.cell(2, 8).bold);
  // Column 44 is sample 7, attribute F6, whose bit 7 is set; column 2 is sample 0, attribute 07,
  // where it is clear.
  EXPECT_TRUE(screen.cell(2, 44).blink);
  EXPECT_FALSE(screen.cell(2, 2).blink);
  EXPECT_EQ(screen.row(4), "  ┌──────┐    ╔══════╗");
  EXPECT_EQ(screen.row(5), "  │Boîte │    ║Boîte ║");
  EXPECT_EQ(screen.row(6), "  └──────┘▄   ╚══════╝");
  EXPECT_EQ(screen.cell(4, 2).pcAttribute(), 0x74);
  EXPECT_EQ(screen.cell(5, 15).pcAttribute(), 0x1E);
  for (int b = 0; b < 256; ++b) {
    // The probe lays the codes out 32 to a row from row 8, column 4. Code 130 (é) is thus at row 8
    // + 4 = 12, column 4 + 2 = 6.
    const ScreenCell& cell = screen.cell(8 + b / 32, 4 + b % 32);
    EXPECT_EQ(cell.text, glyph(static_cast<uint8_t>(b))) << "CP437 " << b;
    EXPECT_EQ(cell.pcAttribute(), 0x07) << "CP437 " << b;
  }
  // Writing the last column of the last row can make a terminal wrap and scroll, which would also
  // shift every row checked above.
  EXPECT_EQ(screen.cell(24, 79).text, "#");  // the bottom right cell too
  EXPECT_EQ(screen.cell(24, 79).pcAttribute(), 0x4E);

  const Cursor cursor = session->cursor();
  // The probe calls setCursor(7, 18), column first. Drawing moves the terminal's own cursor about,
  // so this also checks that it is put back afterwards.
  EXPECT_EQ(cursor.column, 7);
  EXPECT_EQ(cursor.row, 18);
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(session->format("#{alternate_on}"), "1");
  expectCleanEnd(*session);
}

TEST_F(Probe, DecodesTheKeys) {
  auto session = start();
  // The codes are the bytes the probe reads one by one: a 0 and then a scan code for an extended
  // key, a single byte for any other key.
  struct Case {
    const char* name;
    std::function<void(TmuxSession&)> press;
    std::vector<int> codes;
  };
  const auto key = [](const char* name) { return [name](TmuxSession& s) { s.send(name); }; };
  const auto text = [](const char* t) { return [t](TmuxSession& s) { s.type(t); }; };
  const auto bytes = [](std::string b) { return [b](TmuxSession& s) { s.sendBytes(b); }; };
  // Input that should give nothing is followed by a letter: once 97 or 122 shows, the € or the
  // mouse report has been dealt with and left no code. None of these keys is one the probe acts
  // on. à gives 133, the code that makes the probe throw after a 0, but here it comes without the
  // 0 and does nothing.
  const Case cases[] = {
      {"Up", key("Up"), {0, 72}},
      {"Down", key("Down"), {0, 80}},
      {"Left", key("Left"), {0, 75}},
      {"Right", key("Right"), {0, 77}},
      {"Home", key("Home"), {0, 71}},
      {"End", key("End"), {0, 79}},
      {"PgUp", key("PPage"), {0, 73}},
      {"PgDn", key("NPage"), {0, 81}},
      {"Ins", key("IC"), {0, 82}},
      {"Del", key("DC"), {0, 83}},
      {"F1", key("F1"), {0, 59}},
      {"F5", key("F5"), {0, 63}},
      {"F10", key("F10"), {0, 68}},
      {"accented letters", text("éèàçê"), {130, 138, 133, 135, 136}},
      {"a character without a CP437 code", text("€a"), {97}},
      {"Ctrl+T", key("C-t"), {20}},
      {"Alt+t", key("M-t"), {0, 20}},
      {"Ctrl+C is a key, not a signal", key("C-c"), {3}},
      {"Ctrl+Z is a key, not a signal", key("C-z"), {26}},
      {"Ctrl+S and Ctrl+Q are keys, not flow control", [](TmuxSession& s) { s.send("C-s"); s.send("C-q"); }, {19, 17}},
      {"Enter", key("Enter"), {13}},
      {"Backspace", key("BSpace"), {8}},
      {"Tab", key("Tab"), {9}},
      {"Up in keypad mode", bytes("\033OA"), {0, 72}},
      {"Home as ESC [ H", bytes("\033[H"), {0, 71}},
      {"End as ESC O F", bytes("\033OF"), {0, 79}},
      {"Home and End as 7 and 8", bytes("\033[7~\033[8~"), {0, 71, 0, 79}},
      {"a mouse report is swallowed", bytes("\033[<0;10;5Mz"), {122}},
  };
  // One session serves all cases, so the expected codes pile up: after Up and Down the row reads
  // "0 72 0 80".
  std::vector<int> all;
  for (const Case& c : cases) {
    c.press(*session);
    all.insert(all.end(), c.codes.begin(), c.codes.end());
    // The whole row is compared, not just the last code, so a stray code that arrives late makes
    // the next case fail. Both sides use latestCodes, so they drop the same old codes when the row
    // is full.
    ASSERT_TRUE(session->waitForRow(kKeysRow, latestCodes(all))) << c.name << "\n" << session->screen();
  }
  expectCleanEnd(*session);
}

// The editing, cursor and function keys under every TERM a school is likely
// to have, as each terminal sends them in the keypad mode that the program
// asks for at start (smkx; its reset at the end): measured in xterm, st,
// rxvt-unicode, mlterm and tmux; konsole's, PuTTY's, screen's and the Linux
// console's as they document them.
TEST_F(Probe, TheKeysOfEveryTerminalASchoolHas) {
  // Delete, Insert, Home, End, PageUp, PageDown, Up, Down, Right, Left.
  using Keys = std::array<const char*, 10>;
  // The order of the ten strings must match scanCodes below; Right comes before Left in both.
  const Keys xterm = {"\033[3~", "\033[2~", "\033OH", "\033OF", "\033[5~", "\033[6~", "\033OA", "\033OB", "\033OC", "\033OD"};
  const Keys tilde = {"\033[3~", "\033[2~", "\033[1~", "\033[4~", "\033[5~", "\033[6~", "\033OA", "\033OB", "\033OC", "\033OD"};
  const Keys rxvt = {"\033[3~", "\033[2~", "\033[7~", "\033[8~", "\033[5~", "\033[6~", "\033[A", "\033[B", "\033[C", "\033[D"};
  using Functions = std::array<const char*, 10>;
  // The numbers skip 16: F5 is 15~ and F6 is 17~.
  const Functions vt220 = {"\033OP", "\033OQ", "\033OR", "\033OS", "\033[15~", "\033[17~", "\033[18~", "\033[19~", "\033[20~", "\033[21~"};
  const Functions vt100 = {"\033[11~", "\033[12~", "\033[13~", "\033[14~", "\033[15~", "\033[17~", "\033[18~", "\033[19~", "\033[20~", "\033[21~"};
  // F1 to F5 have a second bracket. A decoder that took it for the final byte of an ordinary ESC [
  // sequence would leave the letter behind as a typed key.
  const Functions linuxConsole = {"\033[[A", "\033[[B", "\033[[C", "\033[[D", "\033[[E", "\033[17~", "\033[18~", "\033[19~", "\033[20~", "\033[21~"};
  struct Terminal {
    const char* term;
    Keys keys;
    Functions functions;
  };
  const Terminal terminals[] = {
      {"xterm", xterm, vt220},          {"xterm-256color", xterm, vt220},        {"st-256color", tilde, vt220},
      {"rxvt-unicode-256color", rxvt, vt100}, {"screen-256color", tilde, vt220}, {"tmux-256color", tilde, vt220},
      {"linux", tilde, linuxConsole},   {"putty-256color", tilde, vt100},        {"mlterm", xterm, vt220},
      {"konsole", xterm, vt220},
  };
  const int scanCodes[] = {83, 82, 71, 79, 73, 81, 72, 80, 77, 75};
  for (const Terminal& t : terminals) {
    SCOPED_TRACE(t.term);
    // Only TERM changes, the terminal itself remains tmux. That is why the keys below go in as raw
    // bytes: tmux's named keys would come in its own encoding.
    auto session = start(probe({{"TERM", t.term}}));
    // The keypad mode that the entry's key strings are written for.
    TerminfoEntry entry(t.term);
    ASSERT_TRUE(entry.ok());
    // The call takes only a capability name, so it depends on the entry loaded just above.
    const std::string smkx = TerminfoEntry::string("smkx");
    // ESC = switches the keypad to application mode and ESC [ ? 1 h does the same for the cursor
    // keys. An entry may have one, both or neither, so each flag is expected from the entry's own
    // string.
    EXPECT_EQ(session->format("#{keypad_flag}"), smkx.find("\033=") != std::string::npos ? "1" : "0");
    EXPECT_EQ(session->format("#{keypad_cursor_flag}"), smkx.find("\033[?1h") != std::string::npos ? "1" : "0");
    std::vector<int> codes;
    for (int k = 0; k < 20; ++k) {
      session->sendBytes(k < 10 ? t.keys[static_cast<std::size_t>(k)] : t.functions[static_cast<std::size_t>(k - 10)]);
      // The first ten values of k are the editing and cursor keys, the next ten F1 to F10 with
      // scan codes 59 to 68: k = 14 is F5, 59 + 4 = 63. All twenty pairs would take 99 columns, so
      // the oldest codes leave the row towards the end.
      codes.insert(codes.end(), {0, k < 10 ? scanCodes[k] : 59 + (k - 10)});
      ASSERT_TRUE(session->waitForRow(kKeysRow, latestCodes(codes))) << "key " << k << "\n" << session->screen();
    }
    expectCleanEnd(*session);
    // Left on, these modes would make the next program in the terminal receive different strings
    // for its cursor and keypad keys.
    EXPECT_EQ(session->format("#{keypad_flag} #{keypad_cursor_flag}"), "0 0");
  }
}

TEST_F(Probe, ThePcColoursWhateverTheTerminalsTheme) {
  // A terminal with the 256-colour palette: every colour is an entry beyond
  // the first 16, which themes change, and shows the PC colour it stands for.
  {
    auto session = start();
    const Screen screen = session->capture();
    for (int c = 0; c < 24; ++c) {
      const ScreenCell& cell = screen.cell(22, c);
      // Columns 0 to 15 hold the foregrounds on black, 16 to 23 the backgrounds under bright
      // white: column 20 is 4 << 4 | 15 = 4F.
      const int attribute = c < 16 ? c : (c - 16) << 4 | 15;
      EXPECT_GE(cell.foreground, 16) << c;
      EXPECT_GE(cell.background, 16) << c;
      EXPECT_EQ(cell.pcAttribute(), attribute) << c;
    }
    // Entry 130 is 16 + 36·3 + 6·1 + 0 in the colour cube, that is red 175, green 95, blue 0,
    // close to the PC's brown of 170, 85, 0.
    EXPECT_EQ(screen.cell(22, 6).foreground, 130);  // brown, not the theme's olive
    expectCleanEnd(*session);
  }
  // With 8 colours, the terminal's own entries, as before.
  {
    auto session = start(probe({{"TERM", "xterm"}}));
    const Screen screen = session->capture();
    for (int c = 1; c < 8; ++c) {
      // PC colours have blue in bit 0 and red in bit 2, ANSI colours the reverse, so 1 becomes 4
      // and 6 becomes 3. The loop starts at 1 because attribute 00 is shown as a blank here, with
      // no glyph whose colour could be compared.
      EXPECT_EQ(screen.cell(22, c).foreground, (std::array{0, 4, 2, 6, 1, 5, 3, 7})[c]) << c;
      EXPECT_EQ(screen.cell(22, c).pcAttribute(), c) << c;
    }
    expectCleanEnd(*session);
  }
}

// The tone goes to ALSA's default device, here the file device of a
// configuration of the test's own (ALSA_CONFIG_PATH), unless EXO_SON is non.
TEST_F(Probe, TheToneSoundsThroughTheSoundCardUnlessTheSoundIsOff) {
  for (const char* sound : {"", "oui", "non"}) {
    SCOPED_TRACE(std::string("EXO_SON=") + sound);
    SessionOptions options = probe();
    options.folder = std::filesystem::temp_directory_path() / ("exo-e2e-sound-" + std::to_string(getpid()));
    std::filesystem::create_directories(options.folder);
    const auto samples = options.folder / "tone.raw";
    // The temporary stream is closed at the end of this statement, so the configuration is
    // complete on disk before the probe starts.
    std::ofstream(options.folder / "asoundrc") << tone_samples::fileDevice("!default", samples);
    options.environment = {{"ALSA_CONFIG_PATH", (options.folder / "asoundrc").string()}, {"EXO_SON", sound}};
    // The options are copied, not moved, since the folder is still needed below to remove it.
    auto session = start(options);
    session->type("ta");  // a comes during the tone, and shows once it has ended
    // The probe reads no key until playTone has returned, so 97 on the row means that the tone is
    // over.
    ASSERT_TRUE(session->waitForRow(kKeysRow, "116 97")) << session->screen();
    EXPECT_EQ(session->row(0), "Sonde du terminal                       couleur");  // nothing else shows
    expectCleanEnd(*session);
    // Compared as a string_view, because == on two char pointers would compare addresses. The
    // samples are read only after the probe has exited, when nothing more can be written to them.
    if (std::string_view(sound) == "non") {
      EXPECT_FALSE(std::filesystem::exists(samples));
    } else {
      // The frequency and the length are those of the probe's t key, playTone(440, 0.5).
      tone_samples::expectToneWithin(tone_samples::read(samples), 48000, 440, 0.5);
    }
    // Removed on every pass: samples left by "oui" would make the check for "non" fail.
    std::filesystem::remove_all(options.folder);
  }
}

TEST_F(Probe, KeysTypedDuringAToneStayQueued) {
  // The sound off, and on with a default device that the machine does not
  // have: the tone is silent either way, and nothing of the missing device
  // shows (the sound library would say so on the standard error).
  const std::filesystem::path config =
      std::filesystem::temp_directory_path() / ("exo-e2e-nocard-" + std::to_string(getpid()) + ".asoundrc");
  std::ofstream(config) << "pcm.!default \"exo-no-such-device\"\n";
  for (const char* sound : {"non", "oui"}) {
    SCOPED_TRACE(std::string("EXO_SON=") + sound);
    auto session = start(probe({{"EXO_SON", sound}, {"ALSA_CONFIG_PATH", config.string()}}));
    // The keys row changes with every key and is left empty here, so that two captures can be
    // compared for all the other rows.
    const auto allButTheKeys = [](const Screen& screen) {
      std::string text;
      for (int row = 0; row < 25; ++row) text += row == kKeysRow ? "\n" : screen.row(row) + "\n";
      return text;
    };
    const std::string before = allButTheKeys(session->capture());
    session->type("tab");  // t plays a half-second tone; a and b come during it
    // The codes must come out in the order typed, which shows that the tone neither drops nor
    // reorders waiting keys.
    EXPECT_TRUE(session->waitForRow(kKeysRow, "116 97 98")) << session->screen();
    EXPECT_EQ(allButTheKeys(session->capture()), before);
    // The comparison above cannot notice a message that was already there at the first capture;
    // this check covers the start of the program.
    EXPECT_EQ(before.find("ALSA"), std::string::npos) << before;
    expectCleanEnd(*session);
  }
  std::filesystem::remove(config);
}

TEST_F(Probe, FlushDropsWhatWasTypedBefore) {
  auto session = start();
  session->type("fxyz");  // f pauses, then flushes: x, y and z are lost
  // The probe writes this status only after the flush. Typing k any earlier could let the flush
  // take it as well.
  ASSERT_TRUE(session->waitForRow(kStatusRow, "vidé")) << session->screen();
  session->type("k");
  EXPECT_TRUE(session->waitForRow(kKeysRow, "102 107")) << session->screen();
  expectCleanEnd(*session);
}

TEST_F(Probe, WaitForKeyEndsWithAKey) {
  auto session = start();
  session->type("w");
  ASSERT_TRUE(session->waitForRow(kStatusRow, "attente")) << session->screen();
  // The probe writes "attente" just before it calls waitForKey with a limit of 10 seconds, so the
  // key has to arrive within that time for "oui".
  session->typeDuringTimedWait("x");
  EXPECT_TRUE(session->waitForRow(kStatusRow, "attente : oui")) << session->screen();
  // waitForKey only reports the key and leaves it in the queue: x (120) is then read by the
  // probe's next rawKey.
  EXPECT_TRUE(session->waitForRow(kKeysRow, "119 120")) << session->screen();
  expectCleanEnd(*session);
}

TEST_F(Probe, CursorHidesShowsAndMoves) {
  auto session = start();
  session->type("h");
  // The cursor is asked for again at each try, and the captured screen passed to the condition is
  // not used.
  EXPECT_TRUE(session->waitUntil([&](const Screen&) { return !session->cursor().visible; }));
  session->type("n");
  EXPECT_TRUE(session->waitUntil([&](const Screen&) { return session->cursor().visible; }));
  session->type("m");
  // draw() leaves the cursor in column 7 and m moves it one to the right.
  EXPECT_TRUE(session->waitUntil([&](const Screen&) { return session->cursor().column == 8; }));
  expectCleanEnd(*session);
}

TEST_F(Probe, MonochromeWithNoColorOrAMonochromeTerminal) {
  for (const auto& environment : {std::pair<std::string, std::string>{"NO_COLOR", "1"},
                                  std::pair<std::string, std::string>{"TERM", "xterm-mono"}}) {
    SCOPED_TRACE(environment.first + "=" + environment.second);
    auto session = start(probe({environment}));
    const Screen screen = session->capture();
    EXPECT_EQ(screen.row(0).substr(40), "mono");
    // The first cell of a sample, its high hex digit: at(3) is column 20, attribute 70. The
    // numbers follow the order of the probe's kSamples.
    const auto at = [&](int sample) { return screen.cell(2, 2 + sample * 6); };
    for (int i = 0; i < 12; ++i) {
      EXPECT_EQ(at(i).foreground, -1) << i;  // no colours at all
      EXPECT_EQ(at(i).background, -1) << i;
    }
    EXPECT_FALSE(at(0).bold || at(0).underline || at(0).reverse);  // 07 normal
    EXPECT_TRUE(at(1).bold);                                       // 0F bright
    EXPECT_TRUE(at(2).underline);                                  // 01 underline
    EXPECT_TRUE(at(3).reverse);                                    // 70 reverse
    EXPECT_EQ(at(4).text, " ");                                    // 00 invisible
    EXPECT_TRUE(at(11).bold && at(11).underline);                  // 09 bright underline
    expectCleanEnd(*session);
  }
}

TEST_F(Probe, EightColourTerminalDrawsBrightForegroundsBold) {
  auto session = start(probe({{"TERM", "xterm"}}));
  const Screen screen = session->capture();
  EXPECT_EQ(screen.row(0).substr(40), "couleur");
  const ScreenCell bright = screen.cell(2, 32);  // 1F: bright white on blue
  EXPECT_TRUE(bright.bold);
  // Attribute 1F has foreground 15, which eight colours cannot express: the intensity bit becomes
  // bold and the remaining 7 is the colour. Background 1, the PC's blue, is entry 4 in the
  // terminal's order.
  EXPECT_EQ(bright.foreground, 7);
  EXPECT_EQ(bright.background, 4);
  const ScreenCell plain = screen.cell(2, 2);  // 07
  EXPECT_FALSE(plain.bold);
  EXPECT_EQ(plain.pcAttribute(), 0x07);
  EXPECT_EQ(screen.cell(2, 26).text, " ");  // 00: black on black shows nothing
  EXPECT_EQ(screen.cell(2, 26).background, 0);
  expectCleanEnd(*session);
}

TEST_F(Probe, SmallTerminalShowsANoticeUntilItIsLargeEnough) {
  SessionOptions options = probe();
  options.rows = 24;
  // Not through start(), which waits for the probe's title: with 24 rows, one too few, only the
  // notice appears.
  TmuxSession session(std::move(options));
  ASSERT_TRUE(session.waitFor("Fenêtre trop petite")) << session.screen();
  session.resize(80, 25);
  ASSERT_TRUE(session.waitFor("Sonde du terminal")) << session.screen();
  session.type("a");
  ASSERT_TRUE(session.waitForRow(kKeysRow, "97")) << session.screen();
  // One column too few is enough to bring the notice back, this time while the program is already
  // running and has a key on its keys row.
  session.resize(79, 25);
  ASSERT_TRUE(session.waitFor("Fenêtre trop petite")) << session.screen();
  // A terminal larger than 80 by 25 is accepted too, and the picture stays in its top left corner,
  // so the cell positions below do not change.
  session.resize(100, 30);
  ASSERT_TRUE(session.waitFor("Sonde du terminal")) << session.screen();
  // Redrawn from the cells: the whole screen as it was.
  const Screen screen = session.capture();
  EXPECT_EQ(screen.row(5), "  │Boîte │    ║Boîte ║");
  EXPECT_EQ(screen.row(kKeysRow), "97");
  EXPECT_EQ(screen.cell(24, 79).text, "#");
  EXPECT_EQ(screen.cell(2, 32).pcAttribute(), 0x1F);
  expectCleanEnd(session);
}

TEST_F(Probe, SignalsEndTheProgramAndRestoreTheTerminal) {
  for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    auto session = start();
    // A SIGINT sent from outside ends the program, whereas Ctrl+C typed at the keyboard is only
    // code 3, as DecodesTheKeys checks.
    session->signal(sig);
    ASSERT_TRUE(session->waitForExit()) << session->screen();
    // The shell's convention for a death by signal: SIGTERM is 15, so the status is 143.
    EXPECT_EQ(session->exitStatus(), 128 + sig);
    expectRestored(*session);
  }
}

TEST_F(Probe, CrashAndUnexpectedErrorRestoreTheTerminal) {
  {
    auto session = start();
    session->send("F12");  // abort()
    ASSERT_TRUE(session->waitForExit()) << session->screen();
    EXPECT_EQ(session->exitStatus(), 128 + SIGABRT);
    expectRestored(*session);
  }
  {
    auto session = start();
    session->send("F11");  // an exception out of the program
    ASSERT_TRUE(session->waitForExit()) << session->screen();
    EXPECT_EQ(session->exitStatus(), 1);
    expectRestored(*session);
    // Looked for after the exit, when the alternate screen is gone: the message has to be on the
    // normal screen, where the user can still read it.
    EXPECT_TRUE(session->waitFor("erreur inattendue")) << session->screen();
  }
}

TEST_F(Probe, UnusableSettingsAreRefusedWithAMessage) {
  struct Case {
    std::pair<std::string, std::string> environment;
    std::string message;
  };
  // The first TERM has no terminfo entry at all, while dumb has one that offers no way to place
  // the cursor, so the two are refused for different reasons.
  const Case cases[] = {
      {{"TERM", "terminal-imaginaire"}, "terminal-imaginaire"},
      {{"TERM", "dumb"}, "placer le curseur"},
      {{"EXO_TEACHER_WORD", "Zorglub.x"}, "EXO_TEACHER_WORD"},
      {{"EXO_TEACHER_WORD", "fin"}, "EXO_TEACHER_WORD"},
      {{"EXO_SON", "peut-être"}, "EXO_SON ne convient pas : « peut-être »"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment.first + "=" + c.environment.second);
    // Not through start(), since the probe ends before it draws anything.
    TmuxSession session(probe({c.environment}));
    ASSERT_TRUE(session.waitForExit()) << session.screen();
    EXPECT_EQ(session.exitStatus(), 1);
    EXPECT_TRUE(session.waitFor(c.message)) << session.screen();
    // A refused teacher word is reported by the name of its variable alone, unlike EXO_SON, whose
    // value is quoted in the message.
    EXPECT_EQ(session.screen().find("Zorglub"), std::string::npos);  // the word is never shown
    EXPECT_TRUE(session.terminalSettingsRestored());
  }
}

TEST_F(Probe, PrintsToTheConfiguredDestination) {
  // Reads from the session's folder, because the relative names given in EXO_PRINTER are resolved
  // there.
  const auto printed = [](const TmuxSession& s, const char* name) {
    std::ifstream in(s.folder() / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  {
    auto session = start(probe({{"EXO_PRINTER", "impressions.txt"}}));
    // Two jobs, to see that the second is added after the first and does not replace it.
    session->type("pp");
    ASSERT_TRUE(session->waitForRow(kKeysRow, "112 112")) << session->screen();
    // This status may still be that of the first job. The file is therefore read only after
    // expectCleanEnd, when both jobs are done.
    ASSERT_TRUE(session->waitForRow(kStatusRow, "prête pris")) << session->screen();
    expectCleanEnd(*session);
    // The probe sends é as the CP437 byte 0x82 and a NUL before "fin"; the file holds é in UTF-8
    // and the NUL is gone.
    EXPECT_EQ(printed(*session, "impressions.txt"), "Ligne été\r\nfin\r\nLigne été\r\nfin\r\n");  // no NUL byte
  }
  {
    // After the bar comes a shell command that receives the job on its standard input. The echo
    // makes it write output that would spoil the screen if it reached the terminal.
    auto session = start(probe({{"EXO_PRINTER", "|cat > travail.txt; echo bruit"}}));
    session->type("p");
    ASSERT_TRUE(session->waitForRow(kStatusRow, "prête pris")) << session->screen();
    EXPECT_EQ(session->row(0), "Sonde du terminal                       couleur");  // the command's output is not shown
    expectCleanEnd(*session);
    EXPECT_EQ(printed(*session, "travail.txt"), "Ligne été\r\nfin\r\n");
  }
  {
    // No setting and no lp on the PATH: no printer.
    auto session = start(probe({{"PATH", "/nonexistent"}}));
    session->type("p");
    // With no printer ready, the probe does not call printJob at all and shows the job as refused.
    ASSERT_TRUE(session->waitForRow(kStatusRow, "absente refusé")) << session->screen();
    expectCleanEnd(*session);
  }
}

// A plain TEST, without the fixture: it needs no tmux, as the point is to have no terminal.
TEST(ProbeOutsideATerminal, RefusesWithAMessageAndWritesNothingElse) {
  int out[2], err[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(err), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With the null device as input and pipes for both outputs, none of the three standard streams
  // is a terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  const std::string program = binary("terminal_probe").string();
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  // The only variable the child gets. It names a usable terminal, so the refusal cannot come from
  // a missing or unknown TERM.
  char term[] = "TERM=xterm";
  char* envp[] = {term, nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to close its copies of the write ends: as long as one is open, read never
  // reports the end and drain would wait forever.
  close(out[1]);
  close(err[1]);
  const auto drain = [](int fd) {
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return text;
  };
  // Standard output is read to its end before standard error. This works as long as the child's
  // message fits in the pipe's buffer, as a short refusal does; otherwise both sides would wait
  // for each other.
  const std::string stdoutText = drain(out[0]);
  const std::string stderrText = drain(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // WEXITSTATUS has a meaning only for a child that exited by itself, so that is checked first.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(stdoutText, "");
  EXPECT_NE(stderrText.find("doivent être un terminal"), std::string::npos) << stderrText;
}

}  // namespace
}  // namespace exo::e2e
