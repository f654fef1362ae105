/*
 * Runs programs in a private tmux server so that tests can type into them, wait for them and read
 * their screen back. The constructor writes shell scripts into a temporary folder and starts the
 * session; the scripts report through files there: the process id, the terminal settings, the exit
 * status. Keys go out only once /proc shows a process of the pane blocked reading its terminal,
 * and the wait count kept with each key stops the next one from going into the same wait. Screens
 * come from capture-pane, parsed into cells. All tmux calls end in run(), which also serves plain
 * commands without a terminal.
 */
#include "tests/e2e/tmux.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#ifndef EXO_BINARY_DIR
#error "EXO_BINARY_DIR names the folder of the built executables"
#endif

namespace exo::e2e {

namespace {

std::string quote(std::string_view s) {
  std::string out = "'";
  for (const char c : s) {
    // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
    // quote added and the string reopened: it's becomes 'it'\''s'.
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Runs a program and gives what it wrote on its standard output.
std::string run(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                const std::filesystem::path& errors, int* status) {
  int out[2];
  // Close-on-exec leaves the child only the copy that dup2 makes as descriptor 1. A stray write
  // end in some long-lived descendant would keep the read loop below from ever seeing the end of
  // the output.
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // Appending lets several runs share one error file, as the tmux calls of a session do with
  // tmux-errors.
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  std::vector<char*> argv, envp;
  // The pointers borrow from args and environment, which outlive the spawn; the casts only satisfy
  // the signature of posix_spawnp.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write end before reading, or read would never return 0.
  close(out[1]);
  std::string text;
  if (spawned == 0) {
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) != 0) {
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }
  close(out[0]);
  // A program that could not be started gives 127, as in a shell; one killed by a signal gives 128
  // plus its number, so signal 9 gives 137. The wait comes after the pipe is drained, since a
  // child with much output would block on a full pipe and never exit.
  int result = 127;
  if (spawned == 0) {
    int wstatus = 0;
    while (waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
    }
    result = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  }
  if (status) *status = result;
  return text;
}

// Applies one SGR sequence's parameters to a cell's look.
void applySgr(std::string_view params, ScreenCell& look) {
  std::vector<int> p;
  std::size_t start = 0;
  // The <= lets an empty parameter count as 0: "" gives {0}, a full reset, and "1;31" gives {1,
  // 31}.
  while (start <= params.size()) {
    std::size_t end = params.find_first_of(";:", start);
    if (end == std::string_view::npos) end = params.size();
    int value = 0;
    std::from_chars(params.data() + start, params.data() + end, value);
    p.push_back(value);
    start = end + 1;
  }
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int v = p[i];
    // Takes 5;n or 2;r;g;b after a 38 or 48 and moves i past them. In 38;5;4 the 5 and the 4 would
    // otherwise be read as blink and underline.
    const auto extendedColour = [&](int& colour) {
      if (i + 2 < p.size() && p[i + 1] == 5) {
        colour = p[i + 2];
        i += 2;
      } else if (i + 4 < p.size() && p[i + 1] == 2) {
        colour = 1000;  // a direct colour: never a PC colour
        i += 4;
      }
    };
    if (v == 0) {
      // A reset clears the look but leaves the cell's text alone.
      const std::string text = look.text;
      look = ScreenCell{};
      look.text = text;
    } else if (v == 1) look.bold = true;
    else if (v == 2) look.dim = true;
    else if (v == 3) look.italic = true;
    else if (v == 4) look.underline = true;
    else if (v == 5 || v == 6) look.blink = true;
    else if (v == 7) look.reverse = true;
    else if (v == 8) look.hidden = true;
    else if (v == 21 || v == 22) look.bold = look.dim = false;
    else if (v == 23) look.italic = false;
    else if (v == 24) look.underline = false;
    else if (v == 25) look.blink = false;
    else if (v == 27) look.reverse = false;
    else if (v == 28) look.hidden = false;
    else if (v >= 30 && v <= 37) look.foreground = v - 30;
    else if (v == 38) extendedColour(look.foreground);
    else if (v == 39) look.foreground = -1;
    else if (v >= 40 && v <= 47) look.background = v - 40;
    else if (v == 48) extendedColour(look.background);
    else if (v == 49) look.background = -1;
    else if (v >= 90 && v <= 97) look.foreground = v - 90 + 8;
    else if (v >= 100 && v <= 107) look.background = v - 100 + 8;
  }
}

// The cells of capture-pane -p -e -N: text with SGR sequences, one line per
// row; the look carries over from one line to the next.
Screen parseCapture(std::string_view out, int columns, int rows) {
  Screen screen;
  ScreenCell look;
  std::vector<ScreenCell> row;
  std::size_t i = 0;
  const auto endRow = [&] {
    // Short rows are filled with default cells and long ones cut, so that each row has exactly the
    // screen's width.
    row.resize(static_cast<std::size_t>(columns));
    screen.cells.push_back(std::move(row));
    row.clear();
  };
  while (i < out.size()) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c == '\n') {
      endRow();
      ++i;
    } else if (c == 0x1B && i + 1 < out.size() && out[i + 1] == '[') {
      // A control sequence ends at the first byte from 0x40 to 0x7E. Only those ending in m change
      // the look; others are skipped. An unfinished one puts i past the end, which stops the loop.
      std::size_t j = i + 2;
      while (j < out.size() && !(out[j] >= 0x40 && out[j] <= 0x7E)) ++j;
      if (j < out.size() && out[j] == 'm') applySgr(out.substr(i + 2, j - i - 2), look);
      i = j + 1;
    } else if (c == 0x1B) {
      // Another escape (an OSC): skipped up to its terminator.
      std::size_t j = i + 1;
      while (j < out.size() && out[j] != '\x07' && !(out[j] == '\x1B' && j + 1 < out.size() && out[j + 1] == '\\')) ++j;
      // The terminator is either BEL, one byte, or ESC backslash, two bytes.
      i = j + (j < out.size() && out[j] == '\x1B' ? 2 : 1);
    } else {
      // The lead byte tells the length of the UTF-8 character: 0xC3 starts two bytes, 0xE2 three,
      // 0xF0 four. One character makes one cell.
      const std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      ScreenCell cell = look;
      cell.text = std::string(out.substr(i, length));
      row.push_back(std::move(cell));
      i += length;
    }
  }
  if (!row.empty()) endRow();
  // Missing rows are added and surplus ones dropped, so the result has the number of rows asked
  // for whatever the capture held.
  screen.cells.resize(static_cast<std::size_t>(rows), std::vector<ScreenCell>(static_cast<std::size_t>(columns)));
  return screen;
}

}  // namespace

std::filesystem::path binary(std::string_view name) { return std::filesystem::path(EXO_BINARY_DIR) / name; }

// The program inherits the test's environment, with the given variables replacing those of the
// same name. Its errors go to a temporary file rather than a second pipe, so run() has a single
// stream to drain and cannot deadlock between two.
CommandResult runCommand(const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& environment) {
  std::vector<std::string> variables;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view variable(*e);
    const std::string_view name = variable.substr(0, variable.find('='));
    bool replaced = false;
    // Inherited variables that are overridden are left out, so that no name appears twice with two
    // values.
    for (const auto& [n, value] : environment) replaced = replaced || n == name;
    if (!replaced) variables.emplace_back(variable);
  }
  for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
  std::string pattern = (std::filesystem::temp_directory_path() / "exo-e2e-errors-XXXXXX").string();
  // mkstemp writes the real name over the X's in place, so pattern is the path used from here on.
  // The descriptor is not needed, as run() opens the file by name.
  const int fd = mkstemp(pattern.data());
  if (fd < 0) throw std::runtime_error("mkstemp");
  close(fd);
  CommandResult result;
  result.output = run(args, variables, pattern, &result.status);
  std::ifstream in(pattern, std::ios::binary);
  std::ostringstream errors;
  errors << in.rdbuf();
  result.errors = errors.str();
  std::filesystem::remove(pattern);
  return result;
}

namespace {

// The colours of the PC text screen.
constexpr int kPcRgb[16][3] = {{0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
                               {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
                               {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
                               {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};

// The PC colour that an ANSI colour stands for: entries 0 to 15 by their
// names (red is PC 4, ...), whatever the terminal's theme makes of them;
// entries 16 to 255 of the xterm palette (cube and greys) when one of the PC
// colours is close to them (each component within 16); else -1.
int pcColour(int ansi) {
  if (ansi < 0 || ansi > 255) return -1;
  if (ansi < 16) {
    constexpr int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // ANSI and PC colours swap the red and blue bits; the bright bit, 8, stays. Bright red, ANSI
    // 9, gives kPc[1] + 8 = 12.
    return kPc[ansi & 7] + (ansi & 8);
  }
  int rgb[3];
  if (ansi >= 232) {
    // The grey ramp runs from 8 to 238 in steps of 10. Entry 248 is 168 in each component, within
    // 16 of 0xAA (170), so it counts as PC 7.
    rgb[0] = rgb[1] = rgb[2] = 8 + 10 * (ansi - 232);
  } else {
    constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
    // Cube entries are 16 + 36 * red + 6 * green + blue. Entry 124 gives levels 3, 0, 0, that is
    // (175, 0, 0), close enough to (0xAA, 0, 0) to count as PC 4.
    rgb[0] = kLevels[(ansi - 16) / 36];
    rgb[1] = kLevels[(ansi - 16) / 6 % 6];
    rgb[2] = kLevels[(ansi - 16) % 6];
  }
  for (int pc = 0; pc < 16; ++pc) {
    bool close = true;
    for (int k = 0; k < 3; ++k) close = close && std::abs(rgb[k] - kPcRgb[pc][k]) <= 16;
    if (close) return pc;
  }
  return -1;
}

}  // namespace

// Builds the attribute byte of the PC text screen: blink in bit 7, background in bits 4 to 6,
// foreground in bits 0 to 3. ANSI 11 on ANSI 4 is PC 14 on PC 1, so 0x1E, or 0x9E when blinking.
// Bold and reverse play no part.
int ScreenCell::pcAttribute() const {
  const int fg = pcColour(foreground), bg = pcColour(background);
  // The background has only three bits, so a bright one cannot be expressed; neither can a default
  // colour, which pcColour turns into -1.
  if (fg < 0 || bg < 0 || bg > 7) return -1;
  return (blink ? 0x80 : 0) | bg << 4 | fg;
}

// Coordinates outside the screen throw std::out_of_range instead of reading past the cells.
const ScreenCell& Screen::cell(int row, int column) const {
  return cells.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column));
}

std::string Screen::row(int r) const {
  std::string text;
  for (const ScreenCell& c : cells.at(static_cast<std::size_t>(r))) text += c.text;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Each row is trimmed and ends in a newline, so a search in this text does not find words that run
// on from one row to the next.
std::string Screen::text() const {
  std::string all;
  for (std::size_t r = 0; r < cells.size(); ++r) all += row(static_cast<int>(r)) + "\n";
  return all;
}

// Without tmux the spawn fails and run() reports 127, so this gives false.
bool TmuxSession::available() {
  int status = 0;
  run({"tmux", "-V"}, {"PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")},
      "/dev/null", &status);
  return status == 0;
}

TmuxSession::TmuxSession(SessionOptions options) : options_(std::move(options)) {
  std::string pattern = (std::filesystem::temp_directory_path() / "exo-e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  dir_ = pattern;
  folder_ = options_.folder;
  // A folder made here lies inside dir_ and goes away with it in the destructor.
  if (folder_.empty()) {
    folder_ = dir_ / "folder";
    std::filesystem::create_directory(folder_);
    ownFolder_ = true;
  }
  socket_ = "exo-e2e";  // alone in the session's own TMUX_TMPDIR

  // Without the status line the pane gets all the rows asked for, and remain-on-exit keeps a pane
  // whose command has ended.
  writeFile(dir_ / "tmux.conf",
            "set -g status off\n"
            "set -g default-terminal tmux-256color\n"
            "set -g remain-on-exit on\n"
            "set -g history-limit 0\n"
            "set -s escape-time 0\n");
  const std::string d = dir_.string();
  // The shell writes its own process id and then execs the program, which keeps that id. The pid
  // file thus names the program itself, as signal() and waitForRead() need.
  std::string exec = "echo $$ > " + quote(d + "/pid") + "\n";
  exec += "export EXO_SON=non\n";  // the tests make no sound unless they ask for it
  // These exports come after EXO_SON, so a test can override it.
  for (const auto& [name, value] : options_.environment) exec += "export " + name + "=" + quote(value) + "\n";
  // The limit is set in exec.sh, a child of run.sh, so it binds the program but not the files that
  // run.sh writes afterwards.
  if (options_.fileSizeLimit) exec += "ulimit -f " + std::to_string(*options_.fileSizeLimit) + "\n";
  exec += "exec \"$@\"\n";
  writeFile(dir_ / "exec.sh", exec);
  std::string command = "sh " + quote(d + "/exec.sh") + " " + quote(options_.program.string());
  for (const auto& a : options_.arguments) command += " " + quote(a);
  // The order matters: tty-after is written before the status, so once exitStatus() has a value
  // the settings can be compared. The status is written under another name and then renamed, so a
  // reader never sees a half-written file.
  writeFile(dir_ / "run.sh",
            "cd " + quote(folder_.string()) + " || exit 99\n" +
            "stty -g > " + quote(d + "/tty-before") + "\n" +
            command + "\n" +
            "status=$?\n" +
            "stty -g > " + quote(d + "/tty-after") + "\n" +
            "echo $status > " + quote(d + "/status.tmp") + " && mv " + quote(d + "/status.tmp") + " " +
            quote(d + "/status") + "\n" +
            // The pane stays, as a shell would stay after the program.
            "exec sleep 100000\n");
  int status = 0;
  tmux({"new-session", "-d", "-s", "exo", "-x", std::to_string(options_.columns), "-y",
        std::to_string(options_.rows), "sh " + quote(d + "/run.sh")},
       &status);
  if (status != 0) throw std::runtime_error("tmux new-session failed: " + readFile("tmux-errors"));
}

TmuxSession::~TmuxSession() {
  // The server goes first, while its socket in dir_ still exists to reach it by.
  tmux({"kill-server"});
  std::error_code ec;
  // The form with an error code does not throw when the removal fails, as a destructor should not.
  std::filesystem::remove_all(dir_, ec);
}

// The environment is spelled out in full, so the user's TERM, TMUX and configuration have no
// influence. TMUX_TMPDIR puts the socket in dir_, which keeps this server apart from any other on
// the machine.
std::string TmuxSession::tmux(std::vector<std::string> args, int* status) const {
  args.insert(args.begin(), {"tmux", "-L", socket_, "-f", (dir_ / "tmux.conf").string()});
  const char* path = std::getenv("PATH");
  const std::vector<std::string> environment = {
      "PATH=" + std::string(path ? path : "/usr/local/bin:/usr/bin:/bin"),
      "HOME=" + dir_.string(),
      "LANG=C.UTF-8",
      "TMUX_TMPDIR=" + dir_.string(),
  };
  return run(args, environment, dir_ / "tmux-errors", status);
}

// A file that does not exist yet reads as empty, which callers take for "not yet".
std::string TmuxSession::readFile(const std::string& name) const {
  std::ifstream in(dir_ / name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace {

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The processes of the pane: the one it started and its descendants.
std::vector<pid_t> processTree(pid_t root) {
  std::vector<pid_t> tree;
  if (root <= 0) return tree;
  std::multimap<pid_t, pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    pid_t p = 0;
    if (std::from_chars(name.data(), name.data() + name.size(), p).ec != std::errc() || p <= 0) continue;
    const std::string stat = readText("/proc/" + name + "/stat");
    // The command name stands in parentheses and may itself hold spaces or parentheses, so the
    // fields are counted from the last one: "12 (a) b) S 1" gives state S and parent 1. A process
    // that has gone meanwhile reads as empty and is skipped.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    fields >> state >> parent;
    children.emplace(parent, p);
  }
  tree.push_back(root);
  // The vector grows while it is walked, which makes this a breadth-first search; an index stays
  // valid when push_back reallocates, an iterator would not.
  for (std::size_t i = 0; i < tree.size(); ++i) {
    const auto [first, last] = children.equal_range(tree[i]);
    for (auto it = first; it != last; ++it) tree.push_back(it->second);
  }
  return tree;
}

// The main thread's count of waits (voluntary context switches); -1 when gone.
long waitCount(pid_t p) {
  const std::string status = readText("/proc/" + std::to_string(p) + "/task/" + std::to_string(p) + "/status");
  static constexpr std::string_view kField = "voluntary_ctxt_switches:";
  // The name is also the tail of "nonvoluntary_ctxt_switches:". The search finds the right line
  // because the voluntary count comes first in the file.
  const std::size_t at = status.find(kField);
  if (at == std::string::npos) return -1;
  return std::strtol(status.c_str() + at + kField.size(), nullptr, 10);
}

// Poll and Read are kept apart because waitForRead() makes an exception for reads of a terminal
// that gathers lines.
enum class Reading { No, Poll, Read };

// Whether the main thread (not the tone's) is blocked reading the terminal:
// a poll with no time limit (or, for a timed wait, with one), or a read of
// standard input (a shell's read; never for a timed wait). /proc gives the
// call's number and its arguments: "number arg1 ... arg6 sp pc".
Reading blockedReading(pid_t p, bool timed) {
  std::istringstream call(readText("/proc/" + std::to_string(p) + "/task/" + std::to_string(p) + "/syscall"));
  long number = -1;
  if (!(call >> number)) return Reading::No;  // "running"
  uint64_t args[6] = {};
  for (uint64_t& a : args) call >> std::hex >> a;
  if (!call) return Reading::No;
  if (number == SYS_read) return !timed && args[0] == 0 ? Reading::Read : Reading::No;
#ifdef SYS_poll
  // The third argument of poll is its time limit as an int, negative for none. The cast restores
  // the sign when the register shows 0xffffffff for -1. Some architectures have only ppoll.
  if (number == SYS_poll) return (static_cast<int32_t>(args[2]) >= 0) == timed ? Reading::Poll : Reading::No;
#endif
  // Here the third argument is a pointer to the time limit, null for none.
  if (number == SYS_ppoll) return (args[2] != 0) == timed ? Reading::Poll : Reading::No;
  return Reading::No;
}

// Whether the terminal gathers a line before a read gets it (a shell's read).
bool canonical(const std::string& tty) {
  // O_NOCTTY keeps the pane's terminal from becoming the test's controlling terminal.
  const int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  termios t{};
  const bool lines = tcgetattr(fd, &t) == 0 && (t.c_lflag & ICANON) != 0;
  close(fd);
  return lines;
}

}  // namespace

// Looks through the program and its descendants until one is blocked in the kind of read asked
// for, and leaves it in reader_ and readerWaits_ for deliver(). Gives false when the time is up or
// the program has ended. Before the pid file exists the tree is empty and the loop just goes on.
bool TmuxSession::waitForRead(Wait wait, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    for (const pid_t p : processTree(pid())) {
      const long before = waitCount(p);
      const Reading reading = blockedReading(p, wait == Wait::Timed);
      // An equal count before and after shows that the process did not wake and sleep again in
      // between, so the call seen belongs to the wait counted in before.
      if (before < 0 || reading == Reading::No || waitCount(p) != before) continue;
      // Still in the wait that the last key was sent in: that key is not
      // taken yet. A read of a terminal that gathers lines is woken only by
      // Enter, and nothing flushes the line meanwhile.
      const auto sent = keySentAt_.find(p);
      // If a key was sent at count 40 and the count is still 40, the process has not woken for it;
      // at 41 or more it has, and this is a new wait.
      if (sent != keySentAt_.end() && before <= sent->second &&
          !(reading == Reading::Read && canonical(paneTty()))) {
        continue;
      }
      reader_ = p;
      readerWaits_ = before;
      return true;
    }
    if (exitStatus() || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
}

const std::string& TmuxSession::paneTty() {
  // Asked of tmux once and then kept, as the pane has the same terminal for its whole life.
  if (paneTty_.empty()) paneTty_ = format("#{pane_tty}");
  return paneTty_;
}

bool TmuxSession::waitForKeyRead(std::chrono::milliseconds timeout) { return waitForRead(Wait::Unlimited, timeout); }

// Sends only when a process is ready. Otherwise it records a failure with the current screen and
// returns without sending, and the test runs on.
void TmuxSession::deliver(std::vector<std::string> args, std::string_view what, Wait wait) {
  if (!waitForRead(wait, kKeyTimeout)) {
    ADD_FAILURE() << "the program did not wait for a key; not sent: " << what << "\n" << screen();
    return;
  }
  args.insert(args.begin(), {"send-keys", "-t", "exo"});
  tmux(std::move(args));
  // The count was taken before the key went out, so the wake-up that the key causes is bound to
  // exceed it.
  keySentAt_[reader_] = readerWaits_;
}

// The key is given by its tmux name, such as Enter or Right; type() sends literal text instead.
void TmuxSession::send(std::string_view key) { deliver({std::string(key)}, key); }

void TmuxSession::type(std::string_view text) {
  // At most 15 keys at a time, as many as the keyboard's type-ahead holds.
  constexpr std::size_t kTypeAhead = 15;
  while (!text.empty()) {
    std::size_t end = 0;
    // Counts characters, not bytes: continuation bytes (10xxxxxx) go with their lead byte, so é,
    // C3 A9, is one key and is never split. Twenty keys go out as 15 and 5, the second part once
    // the program has woken and waits again.
    for (std::size_t keys = 0; end < text.size() && keys < kTypeAhead; ++keys) {
      ++end;
      while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    deliver({"-l", std::string(text.substr(0, end))}, text.substr(0, end));
    text.remove_prefix(end);
  }
}

// Waits for a poll that has a time limit, which the other senders pass over, and sends the text in
// one piece.
void TmuxSession::typeDuringTimedWait(std::string_view text) {
  deliver({"-l", std::string(text)}, text, Wait::Timed);
}

void TmuxSession::sendBytes(std::string_view bytes) {
  std::vector<std::string> args = {"-H"};
  for (const char c : bytes) {
    char hex[3];
    // The cast matters where char is signed: 0xC3 would otherwise be extended and print as
    // ffffffc3, cut to "ff" by the buffer.
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
    args.emplace_back(hex);
  }
  deliver(std::move(args), "bytes");
}

// Needs no waiting reader, unlike the keys, so it takes effect even while the program is busy.
void TmuxSession::resize(int columns, int rows) {
  tmux({"resize-window", "-t", "exo", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

void TmuxSession::signal(int sig) {
  const pid_t p = pid();
  // Before the program has started pid() gives 0, and kill(0, sig) would signal the test's own
  // process group.
  if (p > 0) kill(p, sig);
}

void TmuxSession::closeTerminal() { tmux({"kill-pane", "-t", "exo"}); }

pid_t TmuxSession::pid() const {
  const std::string text = readFile("pid");
  pid_t p = 0;
  std::from_chars(text.data(), text.data() + text.size(), p);
  return p;
}

Screen TmuxSession::capture() {
  const std::string out = tmux({"capture-pane", "-p", "-e", "-N", "-t", "exo"});
  // The size is asked for each time because resize() may have changed it; an empty answer leaves
  // the starting size.
  const std::string size = format("#{pane_width} #{pane_height}");
  int columns = options_.columns, rows = options_.rows;
  std::istringstream(size) >> columns >> rows;
  return parseCapture(out, columns, rows);
}

std::string TmuxSession::format(std::string_view tmuxFormat) {
  std::string out = tmux({"display-message", "-p", "-t", "exo", std::string(tmuxFormat)});
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

Cursor TmuxSession::cursor() {
  Cursor c;
  int visible = 0;
  // One request fetches all three values, so they describe the same moment.
  std::istringstream(format("#{cursor_x} #{cursor_y} #{cursor_flag}")) >> c.column >> c.row >> visible;
  c.visible = visible != 0;
  return c;
}

bool TmuxSession::waitUntil(const std::function<bool(const Screen&)>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Whether the program has ended is read before the capture. The other way round, it could draw
    // its last screen and exit between the two, and that screen would never be checked.
    const bool ended = exitStatus().has_value();
    if (condition(capture())) return true;
    // Once the program has ended the screen no longer changes.
    if (ended || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
}

bool TmuxSession::waitFor(std::string_view text, std::chrono::milliseconds timeout) {
  return waitUntil([&](const Screen& s) { return s.text().find(text) != std::string::npos; }, timeout);
}

bool TmuxSession::waitForRow(int row, std::string_view text, std::chrono::milliseconds timeout) {
  // The whole row must match, apart from trailing spaces, which Screen::row() removes.
  return waitUntil([&](const Screen& s) { return s.row(row) == text; }, timeout);
}

// Each waitFor() confirms that a screen has appeared before the keys meant for it are sent; the
// first that does not show ends the walk with false.
bool TmuxSession::openFirstExercise(std::string_view firstName) {
  type(firstName);
  send("Enter");
  if (!waitFor("Exercices")) return false;
  send("Right");
  send("Enter");
  if (!waitFor("Exercice 4")) return false;
  send("Enter");
  return waitFor("Mémoire");
}

bool TmuxSession::waitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!exitStatus()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Empty until run.sh has renamed the status file into place. The value is the shell's $?, so a
// program killed by a signal shows as 128 plus the signal number.
std::optional<int> TmuxSession::exitStatus() const {
  const std::string text = readFile("status");
  int status = 0;
  if (text.empty() || std::from_chars(text.data(), text.data() + text.size(), status).ec != std::errc()) {
    return std::nullopt;
  }
  return status;
}

bool TmuxSession::terminalSettingsRestored() const {
  const std::string before = readFile("tty-before");
  // Gives false while the program still runs, as tty-after is then missing, and also when the
  // settings at the start were not recorded, so that two empty files do not pass as equal.
  return !before.empty() && before == readFile("tty-after");
}

}  // namespace exo::e2e
