#include "platform/terminal/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "core/cp437.h"

extern char** environ;

namespace exo {

namespace {

bool isAssignment(std::string_view word) {
  const std::size_t eq = word.find('=');
  if (eq == 0 || eq == std::string_view::npos) return false;
  for (std::size_t i = 0; i < eq; ++i) {
    const auto c = static_cast<unsigned char>(word[i]);
    if (!(std::isalnum(c) || c == '_') || (i == 0 && std::isdigit(c))) return false;
  }
  return true;
}

// The program that a command line starts: its first word after any
// variable assignments and "exec" (quotes around it are taken off).
std::string commandProgram(std::string_view line) {
  std::size_t i = 0;
  for (;;) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i == line.size()) return {};
    std::string word;
    if (line[i] == '\'' || line[i] == '"') {
      const char quote = line[i];
      const std::size_t end = line.find(quote, i + 1);
      if (end == std::string_view::npos) return {};
      word = line.substr(i + 1, end - i - 1);
      i = end + 1;
    } else {
      const std::size_t start = i;
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
      word = line.substr(start, i - start);
    }
    if (word == "exec" || isAssignment(word)) continue;
    return word;
  }
}

using TimePoint = PrinterClock::TimePoint;

class SteadyPrinterClock final : public PrinterClock {
 public:
  TimePoint now() override { return std::chrono::steady_clock::now(); }
  int poll(pollfd& descriptor, int timeoutMs) override { return ::poll(&descriptor, 1, timeoutMs); }
  void pause(std::chrono::milliseconds length) override { std::this_thread::sleep_for(length); }
};

// The milliseconds left before a deadline, for poll (0 once it has passed).
int millisecondsLeft(PrinterClock& clock, TimePoint deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock.now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000));
}

// The pause between two looks at a command, never past the deadline.
void pauseBefore(PrinterClock& clock, TimePoint deadline) {
  clock.pause(std::min(std::chrono::milliseconds(10),
                       std::chrono::ceil<std::chrono::milliseconds>(deadline - clock.now())));
}

enum class Sent { kAll, kRefused, kTimedOut };

// Writes the bytes to a descriptor opened without blocking, waiting for room
// until the deadline.
Sent writeBefore(PrinterClock& clock, int fd, std::string_view bytes, TimePoint deadline) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Sent::kRefused;
    pollfd room{fd, POLLOUT, 0};
    const int ready = clock.poll(room, millisecondsLeft(clock, deadline));
    if (ready < 0 && errno != EINTR) return Sent::kRefused;
    if (ready == 0 && clock.now() >= deadline) return Sent::kTimedOut;
  }
  return Sent::kAll;
}

// While it lives, a reader that goes away (a command that stops reading, the
// reader of a named pipe) makes a write fail instead of killing the program
// with SIGPIPE.
class SigpipeIgnored {
 public:
  SigpipeIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous_);
  }
  ~SigpipeIgnored() { sigaction(SIGPIPE, &previous_, nullptr); }
  SigpipeIgnored(const SigpipeIgnored&) = delete;
  SigpipeIgnored& operator=(const SigpipeIgnored&) = delete;

 private:
  struct sigaction previous_ {};
};

// Waits until the child ends or the deadline passes; true (with its status)
// when it ended.
bool waitBefore(PrinterClock& clock, pid_t child, TimePoint deadline, int& status) {
  for (;;) {
    const pid_t r = waitpid(child, &status, WNOHANG);
    if (r == child) return true;
    if (r < 0 && errno != EINTR) {
      status = -1;  // not ours to wait for any more: count it as failed
      return true;
    }
    if (clock.now() >= deadline) return false;
    pauseBefore(clock, deadline);
  }
}

// Waits until the child has ended or the deadline passes, leaving it to be
// reaped, so that its process group stays its own until then.
bool endedBefore(PrinterClock& clock, pid_t child, TimePoint deadline) {
  for (;;) {
    siginfo_t info{};
    const int r = waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT);
    if (r == 0 && info.si_pid == child) return true;
    if (r < 0 && errno != EINTR) return true;
    if (clock.now() >= deadline) return false;
    pauseBefore(clock, deadline);
  }
}

// Ends a command that is still running: SIGTERM to its process group, SIGKILL
// to whatever is left of it after the grace time, then the child is reaped.
void stopCommand(PrinterClock& clock, pid_t child, std::chrono::milliseconds grace) {
  kill(-child, SIGTERM);
  endedBefore(clock, child, clock.now() + grace);
  kill(-child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

// Runs a program with the input on its standard input and its output thrown
// away (it must not write over the screen); true when it reads its input and
// ends with status 0 within the job time. It runs in a process group of its
// own, so that stopping it stops every process it started.
bool runWithInput(PrinterClock& clock, const std::string& path, const std::vector<std::string>& args,
                  std::string_view input, std::chrono::milliseconds jobTime) {
  const TimePoint deadline = clock.now() + jobTime;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigfillset(&defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, path.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(pipeFds[0]);
  if (spawned != 0) {
    close(pipeFds[1]);
    return false;
  }

  Sent sent = Sent::kRefused;
  {
    const SigpipeIgnored sigpipe;
    const int flags = fcntl(pipeFds[1], F_GETFL);
    if (flags >= 0 && fcntl(pipeFds[1], F_SETFL, flags | O_NONBLOCK) == 0) sent = writeBefore(clock, pipeFds[1], input, deadline);
    close(pipeFds[1]);
  }

  int status = 0;
  if (sent == Sent::kTimedOut || !waitBefore(clock, child, deadline, status)) {
    stopCommand(clock, child, std::min(jobTime, kPrinterStopGrace));
    return false;
  }
  return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The text that leaves for the printer: the NUL bytes, which take no column
// on a printer, left out; UTF-8.
std::string plainText(std::string_view cp437Job) {
  std::string text;
  text.reserve(cp437Job.size());
  for (const char c : cp437Job) {
    if (c != '\0') text += c;
  }
  return cp437ToUtf8(text);
}

}  // namespace

PrinterClock& steadyPrinterClock() {
  static SteadyPrinterClock clock;
  return clock;
}

bool Printer::ready() const {
  using Kind = PrinterDestination::Kind;
  switch (destination_.kind) {
    case Kind::None: return false;
    case Kind::DefaultPrinter: return !findOnPath("lp", std::getenv("PATH")).empty();
    case Kind::Command: return !findOnPath(commandProgram(destination_.target), std::getenv("PATH")).empty();
    case Kind::File: {
      const std::string& file = destination_.target;
      struct stat st {};
      if (stat(file.c_str(), &st) == 0) return !S_ISDIR(st.st_mode) && access(file.c_str(), W_OK) == 0;
      std::filesystem::path parent = std::filesystem::path(file).parent_path();
      if (parent.empty()) parent = ".";
      return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(parent.c_str(), W_OK | X_OK) == 0;
    }
  }
  return false;
}

bool Printer::print(std::string_view cp437Job) const {
  using Kind = PrinterDestination::Kind;
  switch (destination_.kind) {
    case Kind::None: return false;
    case Kind::File: return printToFile(cp437Job);
    case Kind::Command:
    case Kind::DefaultPrinter: return printToCommand(cp437Job);
  }
  return false;
}

// Opened without waiting: a named pipe that nobody reads fails at once
// (ENXIO), one whose reader does not read fails at the deadline.
bool Printer::printToFile(std::string_view cp437Job) const {
  const TimePoint deadline = clock_->now() + jobTime_;
  const int fd =
      open(destination_.target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) return false;
  const SigpipeIgnored sigpipe;
  const bool written = writeBefore(*clock_, fd, plainText(cp437Job), deadline) == Sent::kAll;
  return close(fd) == 0 && written;
}

bool Printer::printToCommand(std::string_view cp437Job) const {
  const std::string text = plainText(cp437Job);
  if (destination_.kind == PrinterDestination::Kind::DefaultPrinter) {
    const std::string lp = findOnPath("lp", std::getenv("PATH"));
    if (lp.empty()) return false;
    return runWithInput(*clock_, lp, {"lp"}, text, jobTime_);
  }
  // The command line is the teacher's own setting and is run as it is; the
  // job only ever goes to its standard input.
  return runWithInput(*clock_, "/bin/sh", {"sh", "-c", destination_.target}, text, jobTime_);
}

}  // namespace exo
