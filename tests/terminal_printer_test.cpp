// The terminal platform's printer: a file that printouts are appended to, a
// command that receives each printout, the default printer through lp. No
// test ever reaches a real printer: every destination is given explicitly
// and PATH holds only a fake lp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/terminal/printer.h"
#include "tests/pty_terminal.h"

namespace exo {
namespace {

namespace fs = std::filesystem;
using Kind = PrinterDestination::Kind;
using namespace std::string_literals;

// A job as the program builds it: CP437 (82h is é), CR LF, NUL bytes that
// take no column, a control byte; as it leaves: UTF-8 without the NUL bytes.
const std::string kJob = "Phrase 1\r\nL'\x82t\x82 \0!\x1A\0\r\n"s;
const std::string kJobAsText = "Phrase 1\r\nL'\xC3\xA9t\xC3\xA9 !\x1A\r\n"s;
constexpr auto kShortJobTime = std::chrono::milliseconds(500);

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "exo-printer-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    setenv("PATH", (dir_ / "bin").c_str(), 1);  // no real lp can be found
    fs::create_directory(dir_ / "bin");
  }
  void TearDown() override {
    setenv("PATH", savedPath_.c_str(), 1);
    fs::remove_all(dir_);
  }
  void fakeLp(const std::string& script) {
    const fs::path lp = dir_ / "bin" / "lp";
    std::ofstream(lp) << "#!/bin/sh\n" << script << "\n";
    fs::permissions(lp, fs::perms::owner_all);
  }
  Printer command(const std::string& line, std::chrono::milliseconds jobTime = kPrinterJobTime) {
    return Printer({Kind::Command, line}, jobTime);
  }
  // The number a command wrote into a file of the test folder.
  pid_t pidIn(const std::string& name) {
    std::ifstream in(dir_ / name);
    pid_t pid = 0;
    in >> pid;
    return pid;
  }

  fs::path dir_;
  std::string savedPath_;
};

TEST_F(PrinterTest, DestinationFromTheSetting) {
  EXPECT_EQ(printerDestination("/tmp/impressions.txt", nullptr).kind, Kind::File);
  EXPECT_EQ(printerDestination("/tmp/impressions.txt", nullptr).target, "/tmp/impressions.txt");
  EXPECT_EQ(printerDestination("|lp -d salle12", nullptr).kind, Kind::Command);
  EXPECT_EQ(printerDestination("|lp -d salle12", nullptr).target, "lp -d salle12");
  const std::string withoutLp = (dir_ / "bin").string();
  EXPECT_EQ(printerDestination(nullptr, withoutLp.c_str()).kind, Kind::None);
  EXPECT_EQ(printerDestination("", withoutLp.c_str()).kind, Kind::None);
  fakeLp("exit 0");
  EXPECT_EQ(printerDestination(nullptr, withoutLp.c_str()).kind, Kind::DefaultPrinter);
}

TEST_F(PrinterTest, FileGetsEachPrintoutAppendedAsPlainText) {
  const fs::path out = dir_ / "impressions.txt";
  Printer printer({Kind::File, out.string()});
  ASSERT_TRUE(printer.ready());
  EXPECT_TRUE(printer.print(kJob));
  EXPECT_TRUE(printer.print(kJob));
  EXPECT_EQ(contents(out), kJobAsText + kJobAsText);
}

TEST_F(PrinterTest, FileThatCannotBeWrittenIsNotReady) {
  EXPECT_FALSE(Printer({Kind::File, (dir_ / "absent" / "impressions.txt").string()}).ready());
  EXPECT_FALSE(Printer({Kind::File, dir_.string()}).ready());  // a folder
  EXPECT_FALSE(Printer({Kind::File, (dir_ / "absent" / "x").string()}).print(kJob));
  EXPECT_FALSE(Printer({Kind::None, ""}).ready());
  EXPECT_FALSE(Printer({Kind::None, ""}).print(kJob));
  if (geteuid() != 0) {  // root may write anywhere
    const fs::path locked = dir_ / "locked.txt";
    std::ofstream(locked) << "";
    chmod(locked.c_str(), 0444);
    EXPECT_FALSE(Printer({Kind::File, locked.string()}).ready());
  }
}

TEST_F(PrinterTest, CommandGetsThePrintoutAsPlainTextOnItsInput) {
  const fs::path out = dir_ / "job.txt";
  Printer printer = command("/bin/cat > '" + out.string() + "'");
  ASSERT_TRUE(printer.ready());
  EXPECT_TRUE(printer.print(kJob));
  EXPECT_EQ(contents(out), kJobAsText);
}

TEST_F(PrinterTest, CommandThatRefusesTheJobFails) {
  fakeLp("exit 0");
  EXPECT_FALSE(command("exit 3").print(kJob));
  EXPECT_FALSE(command("/bin/sh -c 'exit 1'").print(kJob));
  // A command that stops reading at once must not take the program down.
  EXPECT_FALSE(command("exec /bin/sh -c 'exec 0<&-; exit 2'").print(std::string(1 << 20, 'x')));
  EXPECT_TRUE(command("lp").print(kJob));
}

TEST_F(PrinterTest, CommandThatDoesNotExistIsNotReady) {
  EXPECT_FALSE(command("imprimante-qui-n-existe-pas -d salle").ready());
  EXPECT_FALSE(command("").ready());
  EXPECT_FALSE(command("/no/such/program").ready());
  EXPECT_FALSE(command("/no/such/program").print(kJob));
  fakeLp("exit 0");
  EXPECT_TRUE(command("LANG=C exec lp -d salle12").ready());
  EXPECT_TRUE(command("'" + (dir_ / "bin" / "lp").string() + "' -s").ready());
}

TEST_F(PrinterTest, DefaultPrinterIsLpOnThePath) {
  Printer printer({Kind::DefaultPrinter, "lp"});
  EXPECT_FALSE(printer.ready());
  EXPECT_FALSE(printer.print(kJob));
  const fs::path out = dir_ / "lp-job.txt";
  fakeLp("/bin/cat > '" + out.string() + "'");
  ASSERT_TRUE(printer.ready());
  EXPECT_TRUE(printer.print(kJob));
  EXPECT_EQ(contents(out), kJobAsText);
  fakeLp("exit 1");
  EXPECT_FALSE(printer.print(kJob));
}

// A process that no longer runs: gone, or a zombie left to another parent
// (init) to reap. The test's own children are checked apart: none may be left.
bool ended(pid_t pid) {
  for (int i = 0; i < 200; ++i) {
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t paren = text.rfind(')');
    if (paren != std::string::npos) {
      std::istringstream fields(text.substr(paren + 1));
      char state = 0;
      pid_t parent = 0;
      fields >> state >> parent;
      if (state == 'Z' && parent != ::getpid()) return true;
    }
    usleep(10'000);
  }
  return false;
}

// The test process is killed rather than left hanging when a printer blocks.
struct Watchdog {
  Watchdog() { alarm(30); }
  ~Watchdog() { alarm(0); }
};

TEST_F(PrinterTest, ANamedPipeThatNobodyReadsFailsWithoutWaiting) {
  const Watchdog watchdog;
  const fs::path fifo = dir_ / "imprimante";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Printer printer({Kind::File, fifo.string()}, kShortJobTime);
  EXPECT_TRUE(printer.ready());  // it only looks at the pipe
  EXPECT_FALSE(printer.print(kJob));

  // A reader that never reads takes what the pipe holds, and no more.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(printer.print(kJob));
  EXPECT_FALSE(printer.print(std::string(1 << 20, 'x')));
  // A reader that goes away during a job fails it, and the program lives on.
  std::thread leaves([reader] {
    usleep(50'000);
    ::close(reader);
  });
  EXPECT_FALSE(Printer({Kind::File, fifo.string()}, std::chrono::seconds(5)).print(std::string(1 << 20, 'x')));
  leaves.join();
}

TEST_F(PrinterTest, ACommandThatDoesNotTakeItsJobInTimeIsStoppedAndReaped) {
  const Watchdog watchdog;
  struct Case {
    std::string line;
    std::string job;
  };
  const std::string pid = "'" + (dir_ / "pid").string() + "'";
  const Case cases[] = {
      {"echo $$ > " + pid + "; exec /bin/sleep 1000", kJob},                  // never ends
      {"echo $$ > " + pid + "; exec /bin/sleep 1000", std::string(1 << 20, 'x')},  // never reads
      {"trap '' TERM; /bin/sleep 1000 & echo $! > " + pid + "; wait", kJob},  // ignores SIGTERM, its child too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    fs::remove(dir_ / "pid");
    EXPECT_FALSE(command(c.line, kShortJobTime).print(c.job));
    EXPECT_TRUE(::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD) << "a child left unreaped";
    const pid_t started = pidIn("pid");
    ASSERT_GT(started, 0);
    EXPECT_TRUE(ended(started));
  }
  EXPECT_TRUE(command("/bin/cat > /dev/null", kShortJobTime).print(kJob));  // in time
}

// Stop requests as the terminal platform gives them: a pipe that becomes
// readable at the first one, and their count.
struct FakeStops {
  FakeStops() { EXPECT_EQ(::pipe(fds), 0); }
  ~FakeStops() {
    ::close(fds[0]);
    ::close(fds[1]);
    count = 0;
  }
  void request() {
    ++count;
    EXPECT_EQ(::write(fds[1], "x", 1), 1);
  }
  StopRequests stops() const { return {fds[0], [] { return count.load(); }}; }
  int fds[2] = {-1, -1};
  static inline std::atomic<int> count{0};
};

// A request to end abandons the job the printer waits on at once; the command
// goes on until endJobs ends its process group (its own children too).
TEST_F(PrinterTest, AStopRequestAbandonsTheJobAndEndJobsEndsItsProcessGroup) {
  const Watchdog watchdog;
  const std::string pid = "'" + (dir_ / "pid").string() + "'";
  for (const std::string& line : {"/bin/sleep 1000 & echo $! > " + pid + "; wait",  // never ends
                                  "echo $$ > " + pid + "; exec /bin/sleep 1000"}) {
    SCOPED_TRACE(line);
    fs::remove(dir_ / "pid");
    FakeStops stops;
    Printer printer = command(line);
    printer.watch(stops.stops());
    std::thread requester([&stops, this] {
      while (!fs::exists(dir_ / "pid") || fs::file_size(dir_ / "pid") == 0) usleep(5'000);
      stops.request();
    });
    EXPECT_FALSE(printer.print(std::string(1 << 20, 'x')));  // more than the pipe holds: it never reads
    requester.join();
    ASSERT_EQ(printer.jobsLeft().size(), 1u);
    const pid_t started = pidIn("pid");
    ASSERT_GT(started, 0);
    EXPECT_EQ(::kill(started, 0), 0);  // still running, until the program ends it
    printer.endJobs();
    EXPECT_TRUE(printer.jobsLeft().empty());
    EXPECT_TRUE(ended(started));
    EXPECT_TRUE(::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD) << "a child left unreaped";
  }
}

// A command that takes its job and ends, leaving a background job in its
// process group: the job is printed, and the background job is ended with the
// program (endJobs, or the printer's end); one that ends by itself before the
// next job is only reaped.
TEST_F(PrinterTest, ABackgroundJobOfTheCommandIsEndedWithTheProgram) {
  const Watchdog watchdog;
  const std::string pid = "'" + (dir_ / "pid").string() + "'";
  {
    Printer printer = command("/bin/sleep 1000 & echo $! > " + pid + "; /bin/cat > /dev/null");
    EXPECT_TRUE(printer.print(kJob));
    ASSERT_EQ(printer.jobsLeft().size(), 1u);
    const pid_t background = pidIn("pid");
    ASSERT_GT(background, 0);
    EXPECT_EQ(::kill(background, 0), 0);
    EXPECT_TRUE(command("/bin/cat > /dev/null").print(kJob));
  }  // the printer ends with the program
  EXPECT_TRUE(ended(pidIn("pid")));
  EXPECT_TRUE(::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD) << "a child left unreaped";

  Printer printer = command("/bin/sleep 0.1 & echo $! > " + pid + "; /bin/cat > /dev/null");
  EXPECT_TRUE(printer.print(kJob));
  EXPECT_TRUE(ended(pidIn("pid")));
  EXPECT_TRUE(printer.print(kJob));  // the first command's group is empty now: reaped
  EXPECT_LE(printer.jobsLeft().size(), 1u);
  printer.endJobs();
  EXPECT_TRUE(::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD) << "a child left unreaped";
}

// A clock on which the printer's waits take no real time: a wait for room
// that does not come passes its whole time at once, a pause its length.
class VirtualClock final : public PrinterClock {
 public:
  TimePoint now() override { return TimePoint{} + elapsed_; }
  int poll(pollfd* descriptors, nfds_t count, int timeoutMs) override {
    const int ready = ::poll(descriptors, count, 0);
    if (ready == 0) elapsed_ += std::chrono::milliseconds(timeoutMs);
    return ready;
  }
  void pause(std::chrono::milliseconds length) override { elapsed_ += length; }
  std::chrono::milliseconds elapsed() const { return elapsed_; }

 private:
  std::chrono::milliseconds elapsed_{0};
};

// The printer of the program on a terminal has 10 seconds to take a job: a
// pipe whose reader never reads fails the job when they have passed, and a
// command that never ends is stopped then (and given its second of grace).
TEST_F(PrinterTest, TheTerminalPlatformGivesItsPrinterTenSecondsForAJob) {
  const Watchdog watchdog;
  const fs::path fifo = dir_ / "imprimante";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // it never reads
  ASSERT_GE(reader, 0);
  using std::chrono::seconds;
  struct Case {
    PrinterDestination destination;
    std::string job;
    std::chrono::milliseconds atMost;
  };
  const Case cases[] = {
      {{Kind::File, fifo.string()}, std::string(1 << 20, 'x'), seconds(10)},
      {{Kind::Command, "exec /bin/sleep 1000"}, kJob, seconds(11)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination.target);
    VirtualClock clock;
    TerminalOptions options;
    options.printer = c.destination;
    options.printerClock = &clock;
    PtyTerminal terminal("tmux-256color", options);
    EXPECT_FALSE(terminal.platform().printJob(c.job));
    EXPECT_GE(clock.elapsed(), seconds(10));
    EXPECT_LE(clock.elapsed(), c.atMost);
  }
  ::close(reader);
}

}  // namespace
}  // namespace exo
