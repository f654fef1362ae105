// Runs a program in a real terminal for end-to-end tests: a private tmux
// server (its own socket, its own configuration, no status line, TERM
// tmux-256color, LANG=C.UTF-8) with one pane of 80 x 25 that runs the program
// in a given folder with a given environment. The test types keys, waits for
// texts with a deadline and reads the cells (character and colours) and the
// cursor back. The server is killed when the session ends.
//
// A key goes to the program only while it waits for one: its process (or the
// launcher's, or a shell's read) is blocked reading the terminal with no time
// limit, as /proc shows it, and it has woken from the wait in which the last
// key was sent. So no key is ever sent before the program asks for it (a
// menu's flush of the type-ahead would lose it) or twice, however busy the
// machine.
//
//   TmuxSession session({.program = e2e::binary("exo-objet"), .folder = dir});
//   ASSERT_TRUE(session.waitFor("Veuillez")) << session.screen();
//   session.type("Marie");
//   session.send("Enter");
//   EXPECT_EQ(session.cell(13, 44).text, "M");
//
// The program runs under a small shell wrapper that records the terminal
// settings before and after it and its exit status, so that a test can check
// that the program gave the terminal back as it found it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace exo::e2e {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds kDefaultTimeout = 10s;
// How long a key waits for the program to ask for it: a start on a busy machine.
inline constexpr std::chrono::milliseconds kKeyTimeout = 30s;

// The path of an executable built next to the tests (exo-objet, ...).
std::filesystem::path binary(std::string_view name);

// Runs a command to its end outside a terminal (standard input from
// /dev/null), with the test's environment and a few variables set or changed.
struct CommandResult {
  int status = 127;  // 128 + n for signal n
  std::string output;  // standard output
  std::string errors;  // standard error
};
CommandResult runCommand(const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& environment = {});

// One cell of the pane as tmux shows it.
struct ScreenCell {
  std::string text = " ";  // the character, UTF-8
  int foreground = -1;     // ANSI colour 0 to 255, -1 for the default
  int background = -1;
  bool bold = false, dim = false, italic = false, underline = false, blink = false, reverse = false,
       hidden = false;
  // The PC attribute byte (background x 16 + foreground, bit 7 blinking) that
  // gives these colours on a colour adapter: ANSI colours 0 to 15 by their
  // names, entries 16 to 255 of the palette by the PC colour they show; -1 when
  // a colour is none of the 16 PC colours (or is the default).
  int pcAttribute() const;
};

struct Screen {
  std::vector<std::vector<ScreenCell>> cells;  // [row][column]
  const ScreenCell& cell(int row, int column) const;
  std::string row(int row) const;  // the row's text, trailing blanks removed
  std::string text() const;        // every row, one per line
};

struct Cursor {
  int column = -1;
  int row = -1;
  bool visible = false;
};

struct SessionOptions {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  std::filesystem::path folder;                                   // empty: a fresh temporary folder
  // Variables for the program (TERM too); EXO_SON is non unless it is given.
  std::vector<std::pair<std::string, std::string>> environment;
  int columns = 80;
  int rows = 25;
  std::optional<long> fileSizeLimit;  // ulimit -f for the program alone (0: no file may grow)
};

class TmuxSession {
 public:
  explicit TmuxSession(SessionOptions options);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  static bool available();  // tmux can be run

  // Keys, each sent once the program waits for a key (the test fails when it
  // does not within the timeout). send takes tmux key names ("Up", "Enter",
  // "BSpace", "Escape", "F1", "C-t", "M-t"); type sends a text as it is typed
  // (UTF-8), at most 15 keys at a time, the keyboard's type-ahead; sendBytes
  // sends raw bytes, as a terminal would for a key. typeDuringTimedWait sends
  // while the program waits with a time limit (a key that ends a pause).
  void send(std::string_view key);
  void type(std::string_view text);
  void sendBytes(std::string_view bytes);
  void typeDuringTimedWait(std::string_view text);
  // Whether the program waits for a key now (blocked reading the terminal
  // with no time limit, woken since the last key), waiting at most timeout.
  bool waitForKeyRead(std::chrono::milliseconds timeout = kKeyTimeout);
  void resize(int columns, int rows);
  void signal(int sig);  // to the program itself
  void closeTerminal();  // the pane goes away, as when its window is closed

  // Waits, polling the pane, until the condition holds or the time is up.
  bool waitFor(std::string_view text, std::chrono::milliseconds timeout = kDefaultTimeout);
  bool waitForRow(int row, std::string_view text, std::chrono::milliseconds timeout = kDefaultTimeout);
  bool waitUntil(const std::function<bool(const Screen&)>& condition,
                 std::chrono::milliseconds timeout = kDefaultTimeout);
  bool waitForExit(std::chrono::milliseconds timeout = kDefaultTimeout);
  // A pupil types a first name at the prompt and opens the first exercise
  // ("Exercices", then "Exercice 1"); false when a screen did not come.
  bool openFirstExercise(std::string_view firstName);

  Screen capture();
  ScreenCell cell(int row, int column) { return capture().cell(row, column); }
  std::string row(int row) { return capture().row(row); }
  std::string screen() { return capture().text(); }  // for failure messages
  Cursor cursor();
  std::string format(std::string_view tmuxFormat);  // display -p, e.g. "#{alternate_on}"

  // After the program ended: its exit status as the shell gives it (128 + n
  // for signal n), and whether the terminal settings are as before it ran.
  std::optional<int> exitStatus() const;
  bool terminalSettingsRestored() const;
  pid_t pid() const;  // the program's process, once it runs
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::string tmux(std::vector<std::string> args, int* status = nullptr) const;
  enum class Wait { Unlimited, Timed };
  bool waitForRead(Wait wait, std::chrono::milliseconds timeout);
  // Sends the tmux command of a key once the program waits for it.
  void deliver(std::vector<std::string> args, std::string_view what, Wait wait = Wait::Unlimited);
  std::string readFile(const std::string& name) const;

  SessionOptions options_;
  std::filesystem::path dir_;     // the session's private folder: socket, configuration, records
  std::filesystem::path folder_;  // where the program runs
  std::string socket_;
  bool ownFolder_ = false;
  // The process that waits for the next key, and its count of waits then
  // (voluntary context switches); per process, the count when it was sent a key.
  const std::string& paneTty();
  std::string paneTty_;
  pid_t reader_ = 0;
  long readerWaits_ = 0;
  std::map<pid_t, long> keySentAt_;
};

}  // namespace exo::e2e
