// The web seat: a program's process at a seat of exo-classe, played through
// its socket as the server and the page play it. A pupil's turn gives the
// same screens, cell for cell, the same tones and the same files as on the
// headless platform; the keys are the page's (Esc is the abort key); at most
// 15 keys wait; the server closing the socket is a hangup, which saves.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/cp437.h"
#include "core/keys.h"
#include "core/program.h"
#include "core/shell.h"
#include "engines/objet/objet.h"
#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/web/seat.h"
#include "platform/web/seat_protocol.h"
#include "scenario.h"
#include "seat_screens.h"

namespace exo::test {
namespace {

namespace fs = std::filesystem;
using web::characterMessage;
using web::keyMessage;
using web::Message;
using web::MessageType;
using web::NamedKey;

const fs::path kDefaults = EXO_DEFAULTS_DIR;

// A class folder with exo-objet's four default exercises.
struct ObjetFolder : ClassFolder {
  ObjetFolder() {
    for (const char* name : {"ZABCOB1.EXO", "ZABCOB2.EXO", "ZABCOB3.EXO", "ZABCOB4.EXO"}) {
      fs::copy_file(kDefaults / name, path / name);
    }
  }
};

std::map<std::string, std::string> files(const fs::path& folder) { return folderFiles(folder); }

// End lines that name files of one folder, as they name them in another.
std::vector<std::string> inFolder(std::vector<std::string> lines, const fs::path& from, const fs::path& to) {
  for (std::string& line : lines) {
    for (std::size_t at; (at = line.find(from.string())) != std::string::npos;) line.replace(at, from.string().size(), to.string());
  }
  return lines;
}

// What the screen shows at a wait for a key.
struct Screen {
  VideoMemory cells{};
  int column = 0, row = 0;
  CursorShape shape = CursorShape::Normal;
  uint8_t border = 0;
  friend bool operator==(const Screen&, const Screen&) = default;
};

std::string rows(const VideoMemory& cells) { return screenRows(cells); }

// The headless platform, with the screen taken at every read of a key.
class RecordingPlatform final : public Platform {
 public:
  explicit RecordingPlatform(HeadlessPlatform& inner) : inner_(inner) {}
  std::vector<Screen> screens;

  bool colourDisplay() const override { return inner_.colourDisplay(); }
  VideoMemory& video() override { return inner_.video(); }
  void setCursor(int column, int row) override { inner_.setCursor(column, row); }
  int cursorColumn() const override { return inner_.cursorColumn(); }
  int cursorRow() const override { return inner_.cursorRow(); }
  void setCursorShape(CursorShape shape) override { inner_.setCursorShape(shape); }
  void setBorder(uint8_t colour) override { inner_.setBorder(colour); }
  uint8_t rawKey() override {
    screens.push_back({inner_.cells(), inner_.cursorColumn(), inner_.cursorRow(), inner_.cursorShape(), inner_.border()});
    return inner_.rawKey();
  }
  bool keyWaiting() override { return inner_.keyWaiting(); }
  void flushKeyboard() override { inner_.flushKeyboard(); }
  bool waitForKey(unsigned milliseconds) override { return inner_.waitForKey(milliseconds); }
  int keyPartsLeft() const override { return inner_.keyPartsLeft(); }
  void playTone(unsigned frequency, double seconds) override { inner_.playTone(frequency, seconds); }
  void bell() override { inner_.bell(); }
  bool printerReady() override { return inner_.printerReady(); }
  bool printJob(std::string_view bytes) override { return inner_.printJob(bytes); }

 private:
  HeadlessPlatform& inner_;
};

// How many key codes a typed key gives the program.
int codeCount(const TypedKey& key) {
  switch (key.kind) {
    case TypedKey::Kind::Key: return 1;
    case TypedKey::Kind::Extended:
    case TypedKey::Kind::TwoKeys: return 2;
    default: return 0;
  }
}

// The page's keys played on the headless platform; the screens at each read.
struct HeadlessRun {
  ObjetFolder folder;
  HeadlessPlatform platform;
  RecordingPlatform recorder{platform};
  Program program{recorder, objet::makeEngine, Settings{"MAZU", folder.path, {}, true}};
  EndReport report;

  // hangUpAfter: the number of keys after which the terminal goes away (-1: never).
  void run(const std::vector<Message>& keys, int hangUpAfter = -1) {
    int index = 0;
    for (const Message& m : keys) {
      if (index++ == hangUpAfter) break;
      const TypedKey key = *web::pageKey(m);
      switch (key.kind) {
        case TypedKey::Kind::Key: platform.key(key.first); break;
        case TypedKey::Kind::Extended: platform.extended(key.first); break;
        case TypedKey::Kind::TwoKeys: platform.typeJoined(std::string{char(key.first), char(key.second)}); break;
        case TypedKey::Kind::Refused: platform.refusedKey(); break;
        case TypedKey::Kind::None: break;
      }
    }
    if (hangUpAfter >= 0) platform.hangUp(SIGHUP);
    try {
      programMain(program);
    } catch (const ScriptExhausted& e) {
      ADD_FAILURE() << e.what() << " on\n" << rows(platform.cells());
    }
    report = program.endReport;
  }
};

// The seat's process, started on a socket pair, and what the page sees of it.
struct SeatRun {
  ObjetFolder folder;
  int fd = -1;
  pid_t pid = -1;
  web::MessageDecoder decoder;
  std::vector<Message> pending;
  Screen screen;
  std::vector<HeadlessPlatform::Tone> tones;
  int bells = 0;
  std::vector<std::string> printed, endLines;
  std::string printing;
  int status = -1;

  SeatRun() {
    int pair[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    pid = fork();
    if (pid == 0) {
      close(pair[0]);
      if (chdir(folder.path.c_str()) != 0) _exit(99);
      _exit(web::runAtWebSeat(pair[1], objet::makeEngine, true, programMain));
    }
    close(pair[1]);
    fd = pair[0];
  }
  ~SeatRun() {
    if (fd >= 0) close(fd);
    if (pid > 0 && status < 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  void take(const Message& m) {
    const std::string_view p = m.payload;
    const auto u8 = [&](std::size_t i) { return static_cast<uint8_t>(p[i]); };
    switch (m.type) {
      case MessageType::kCells:
        for (std::size_t at = 0; at + 3 <= p.size();) {
          const std::size_t first = u8(at) | (u8(at + 1) << 8), count = u8(at + 2);
          at += 3;
          for (std::size_t k = 0; k < count; ++k, at += 2) screen.cells.at(first + k) = Cell{u8(at), u8(at + 1)};
        }
        break;
      case MessageType::kCursor:
        screen.column = u8(0);
        screen.row = u8(1);
        screen.shape = static_cast<CursorShape>(u8(2));
        break;
      case MessageType::kBorder: screen.border = u8(0); break;
      case MessageType::kTone: tones.push_back({static_cast<unsigned>(u8(0) | (u8(1) << 8)), (u8(2) | (u8(3) << 8)) / 1000.0}); break;
      case MessageType::kBell: ++bells; break;
      case MessageType::kPrint:
        printing += p.substr(1);
        if (u8(0) == 1) printed.push_back(std::exchange(printing, {}));
        break;
      case MessageType::kEndLine: endLines.emplace_back(p); break;
      default: break;
    }
  }

  // Reads until the program waits for a key; false when the seat ended.
  bool untilWaiting() {
    for (;;) {
      while (!pending.empty()) {
        const Message m = pending.front();
        pending.erase(pending.begin());
        if (m.type == MessageType::kWaiting) return true;
        take(m);
      }
      char bytes[8192];
      const ssize_t n = read(fd, bytes, sizeof bytes);
      if (n <= 0) return false;
      EXPECT_TRUE(decoder.feed(std::string_view(bytes, static_cast<std::size_t>(n)), pending));
    }
  }
  void send(const std::vector<Message>& messages) {
    std::string out;
    for (const Message& m : messages) web::appendMessage(out, m.type, m.payload);
    ASSERT_EQ(write(fd, out.data(), out.size()), static_cast<ssize_t>(out.size()));
  }
  // The server closes its side, as when the tab is closed: a hangup.
  void hangUp() { shutdown(fd, SHUT_WR); }
  void finish() {
    while (untilWaiting()) {
    }
    waitpid(pid, &status, 0);
  }
};

std::vector<Message> characters(std::string_view utf8) {
  std::vector<Message> out;
  for (std::size_t i = 0; i < utf8.size();) out.push_back(characterMessage(decodeUtf8(utf8, i)));
  return out;
}

void add(std::vector<Message>& keys, const std::vector<Message>& more) { keys.insert(keys.end(), more.begin(), more.end()); }
void add(std::vector<Message>& keys, NamedKey key, int times = 1) {
  for (int i = 0; i < times; ++i) keys.push_back(keyMessage(key));
}

// A pupil's turn as the page sends it: a first name with an accent, a
// character refused and one typed as two letters (Backspace takes them off
// again), the exercises, a group coloured and a pronoun chosen, help with F1,
// Esc to leave the exercise and the turn, and FIN.
std::vector<Message> pupilsTurn() {
  std::vector<Message> keys = characters("Léa€œ");
  add(keys, NamedKey::kBackspace, 2);
  add(keys, NamedKey::kEnter);
  add(keys, NamedKey::kRight);  // Exercices
  add(keys, NamedKey::kEnter);
  add(keys, NamedKey::kEnter);  // exercise 1
  add(keys, NamedKey::kRight, 4);
  add(keys, NamedKey::kEnter);  // colour a group
  add(keys, NamedKey::kRight, 3);
  add(keys, NamedKey::kEnter);
  add(keys, NamedKey::kRight, 2);
  add(keys, NamedKey::kEnter);
  add(keys, NamedKey::kRight, 3);
  add(keys, NamedKey::kEnter);  // C.O.D.
  add(keys, NamedKey::kRight, 6);
  add(keys, NamedKey::kEnter);  // l'
  add(keys, NamedKey::kRight);
  add(keys, NamedKey::kEnter);  // before "a"
  add(keys, NamedKey::kRight, 4);
  add(keys, NamedKey::kEnter);  // the agreement
  add(keys, NamedKey::kEnter);  // Réponse juste.
  add(keys, NamedKey::kF1);
  add(keys, NamedKey::kEscape);
  add(keys, NamedKey::kEscape);
  add(keys, NamedKey::kRight);  // Fin, in the pupil's menu
  add(keys, NamedKey::kEnter);
  add(keys, characters("FIN"));
  add(keys, NamedKey::kEnter);
  return keys;
}

// Plays the keys through the seat, one whenever the program waits for one,
// and checks each screen against the headless run's at the same moment.
// Stops after `upTo` keys (all of them when negative).
void playThroughSeat(SeatRun& seat, const HeadlessRun& headless, const std::vector<Message>& keys, int upTo = -1) {
  std::size_t screen = 0;
  for (std::size_t i = 0; i < keys.size() && (upTo < 0 || static_cast<int>(i) < upTo); ++i) {
    ASSERT_TRUE(seat.untilWaiting()) << "the seat ended before key " << i;
    ASSERT_LT(screen, headless.recorder.screens.size());
    const Screen& expected = headless.recorder.screens[screen];
    ASSERT_TRUE(seat.screen == expected) << "before key " << i << ", the seat shows\n"
                                         << rows(seat.screen.cells) << "where the headless platform shows\n"
                                         << rows(expected.cells);
    seat.send({keys[i]});
    screen += static_cast<std::size_t>(codeCount(*web::pageKey(keys[i])));
  }
}

TEST(WebSeat, APupilsWholeTurnShowsTheHeadlessScreensCellForCellAndWritesTheSameFiles) {
  const std::vector<Message> keys = pupilsTurn();
  HeadlessRun headless;
  headless.run(keys);
  ASSERT_EQ(headless.platform.keysLeft(), 0u) << rows(headless.recorder.screens.back().cells);

  SeatRun seat;
  playThroughSeat(seat, headless, keys);
  seat.finish();
  ASSERT_TRUE(WIFEXITED(seat.status)) << seat.status;
  EXPECT_EQ(WEXITSTATUS(seat.status), 0);

  // The first name's é, the refused € and œ typed as oe (then rubbed out).
  EXPECT_NE(std::find_if(headless.recorder.screens.begin(), headless.recorder.screens.end(),
                         [](const Screen& s) { return rows(s.cells).find("Léaoe") != std::string::npos; }),
            headless.recorder.screens.end());
  EXPECT_EQ(seat.bells, headless.platform.bells());
  EXPECT_GE(seat.bells, 1);
  ASSERT_EQ(seat.tones.size(), headless.platform.tones().size());
  for (std::size_t i = 0; i < seat.tones.size(); ++i) {
    EXPECT_EQ(seat.tones[i].frequency, headless.platform.tones()[i].frequency);
    EXPECT_DOUBLE_EQ(seat.tones[i].seconds, headless.platform.tones()[i].seconds);
  }
  EXPECT_EQ(seat.tones.front().frequency, 198u);
  // Automatic saving is on at start: the turn's work, and the results at FIN.
  const auto written = files(seat.folder.path);
  EXPECT_EQ(written, files(headless.folder.path));
  EXPECT_TRUE(written.count("Léa.trv"));
  EXPECT_EQ(seat.endLines, inFolder(headless.report.lines, headless.folder.path, seat.folder.path));
  EXPECT_NE(std::find_if(headless.recorder.screens.begin(), headless.recorder.screens.end(),
                         [](const Screen& s) { return rows(s.cells).find("Réponse juste.") != std::string::npos; }),
            headless.recorder.screens.end());
}

TEST(WebSeat, TheServerClosingTheSocketMidTurnSavesTheWorkAsAHangup) {
  const std::vector<Message> keys = pupilsTurn();
  constexpr int kKeysBeforeTheHangup = 24;  // in the exercise, a group coloured
  HeadlessRun headless;
  headless.run(keys, kKeysBeforeTheHangup);

  SeatRun seat;
  playThroughSeat(seat, headless, keys, kKeysBeforeTheHangup);
  ASSERT_TRUE(seat.untilWaiting());
  seat.hangUp();
  seat.finish();
  ASSERT_TRUE(WIFEXITED(seat.status)) << seat.status;
  EXPECT_EQ(WEXITSTATUS(seat.status), 0);
  EXPECT_EQ(files(seat.folder.path), files(headless.folder.path));
  EXPECT_EQ(seat.endLines, inFolder(headless.report.lines, headless.folder.path, seat.folder.path));
  ASSERT_EQ(seat.endLines.size(), 1u);
  EXPECT_NE(seat.endLines[0].find("travail de Léa enregistré dans"), std::string::npos);
}

TEST(WebSeat, AtMostFifteenKeysWaitAndEachKeyThatDoesNotFitRingsTheBell) {
  SeatRun seat;
  ASSERT_TRUE(seat.untilWaiting());  // the first-name prompt
  // Twenty letters typed at once: fifteen wait, five ring the bell.
  seat.send(characters("ABCDEFGHIJKLMNOPQRST"));
  ASSERT_TRUE(seat.untilWaiting());
  EXPECT_EQ(seat.bells, 5);
  EXPECT_NE(rows(seat.screen.cells).find("ABCDEFGHIJKLMNO "), std::string::npos) << rows(seat.screen.cells);
  EXPECT_EQ(rows(seat.screen.cells).find("ABCDEFGHIJKLMNOP"), std::string::npos);
  seat.hangUp();
  seat.finish();
  EXPECT_TRUE(WIFEXITED(seat.status));
}

TEST(WebSeat, ARedrawSendsTheWholeScreenAgain) {
  SeatRun seat;
  ASSERT_TRUE(seat.untilWaiting());
  const Screen first = seat.screen;
  seat.screen = Screen{};
  seat.send({Message{MessageType::kRedraw, {}}});
  // The redraw comes while the program waits: the screen is whole again before the next key.
  seat.send(characters("A"));
  ASSERT_TRUE(seat.untilWaiting());
  VideoMemory expected = first.cells;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (seat.screen.cells[i] != expected[i]) {
      EXPECT_EQ(seat.screen.cells[i].ch, 'A') << i;  // only the letter typed differs
    }
  }
  EXPECT_NE(rows(seat.screen.cells).find("Veuillez"), std::string::npos) << rows(seat.screen.cells);
  seat.hangUp();
  seat.finish();
}

// ----- The messages and the keys, without a seat -----

TEST(SeatMessages, AStreamCutAnywhereGivesTheSameMessages) {
  std::string stream;
  web::appendMessage(stream, MessageType::kCells, std::string("\x05\x00\x02\x41\x07\x42\x1F", 7));
  web::appendMessage(stream, MessageType::kWaiting);
  web::appendMessage(stream, MessageType::kPrint, std::string(300, 'x'));
  const std::vector<Message> whole = [&] {
    std::vector<Message> out;
    web::MessageDecoder d;
    EXPECT_TRUE(d.feed(stream, out));
    return out;
  }();
  ASSERT_EQ(whole.size(), 3u);
  EXPECT_EQ(whole[2].payload.size(), 300u);
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    for (std::size_t cut2 = cut; cut2 <= stream.size(); cut2 += 7) {
      web::MessageDecoder d;
      std::vector<Message> out;
      d.feed(std::string_view(stream).substr(0, cut), out);
      d.feed(std::string_view(stream).substr(cut, cut2 - cut), out);
      d.feed(std::string_view(stream).substr(cut2), out);
      ASSERT_EQ(out, whole) << "cut at " << cut << " and " << cut2;
      EXPECT_FALSE(d.partial());
    }
  }
}

TEST(SeatMessages, AMessageOverTheLimitBreaksTheStream) {
  web::MessageDecoder d(16);
  std::vector<Message> out;
  std::string stream;
  web::appendMessage(stream, MessageType::kKey, "ab");
  web::appendMessage(stream, MessageType::kCharacter, std::string(17, 'x'));
  web::appendMessage(stream, MessageType::kKey, "ab");
  EXPECT_FALSE(d.feed(stream, out));
  EXPECT_EQ(out.size(), 1u);
  EXPECT_TRUE(d.broken());
  EXPECT_FALSE(d.feed(stream, out));
  EXPECT_EQ(out.size(), 1u);
}

TEST(SeatMessages, ThePagesKeysAreThePcKeysOfTheTerminalSeatEscapeBeingTheAbortKey) {
  using Kind = TypedKey::Kind;
  struct Case {
    Message message;
    TypedKey key;
  };
  const Case cases[] = {
      {keyMessage(NamedKey::kEscape), {Kind::Key, key::kAbort, 0}},
      {characterMessage('t', modifier::kCtrl), {Kind::Key, key::kAbort, 0}},
      {characterMessage('t', modifier::kAlt), {Kind::Extended, key::kAltT, 0}},
      {characterMessage('T', modifier::kAlt | modifier::kShift), {Kind::Extended, key::kAltT, 0}},
      {characterMessage('b', modifier::kCtrl), {Kind::Key, key::kCtrlB, 0}},
      {keyMessage(NamedKey::kEnter), {Kind::Key, key::kEnter, 0}},
      {keyMessage(NamedKey::kBackspace), {Kind::Key, key::kBackspace, 0}},
      {keyMessage(NamedKey::kTab), {Kind::Key, key::kTab, 0}},
      {keyMessage(NamedKey::kTab, modifier::kShift), {Kind::Extended, 15, 0}},
      {keyMessage(NamedKey::kUp), {Kind::Extended, key::kUp, 0}},
      {keyMessage(NamedKey::kPageDown), {Kind::Extended, key::kPgDn, 0}},
      {keyMessage(NamedKey::kInsert), {Kind::Extended, key::kIns, 0}},
      {keyMessage(NamedKey::kDelete), {Kind::Extended, key::kDel, 0}},
      {keyMessage(NamedKey::kF1), {Kind::Extended, key::kF1, 0}},
      {keyMessage(NamedKey::kF10), {Kind::Extended, 68, 0}},
      {characterMessage(U'é'), {Kind::Key, 0x82, 0}},
      {characterMessage(U'ï'), {Kind::Key, 0x8B, 0}},
      {characterMessage(U'œ'), {Kind::TwoKeys, 'o', 'e'}},
      {characterMessage(U'Œ'), {Kind::TwoKeys, 'O', 'E'}},
      {characterMessage(0xA0), {Kind::Key, ' ', 0}},
      {characterMessage(U'€'), {Kind::Refused, 0, 0}},
      {characterMessage(U'☺'), {Kind::Refused, 0, 0}},
      {characterMessage(0x85), {Kind::None, 0, 0}},
  };
  for (const Case& c : cases) {
    const auto key = web::pageKey(c.message);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(*key, c.key) << static_cast<int>(c.message.type) << " " << cp437ToUtf8(c.message.payload, true);
    EXPECT_TRUE(web::fromPage(c.message));
  }
  // Malformed or not the page's.
  EXPECT_FALSE(web::pageKey(Message{MessageType::kKey, std::string(1, '\1')}));
  EXPECT_FALSE(web::pageKey(Message{MessageType::kKey, std::string("\x63\0", 2)}));
  EXPECT_FALSE(web::pageKey(characterMessage(0x110000)));
  EXPECT_FALSE(web::fromPage(Message{MessageType::kRedraw, {}}));
  EXPECT_FALSE(web::fromPage(Message{MessageType::kCells, {}}));
  EXPECT_TRUE(web::fromPage(Message{MessageType::kLeave, {}}));
}

}  // namespace
}  // namespace exo::test
