// The printer of the terminal platform: it sends each printout to the
// destination that EXO_PRINTER names (platform/settings/printer_destination.h).
//
// A printout comes as CP437 bytes with CR LF line ends and some NUL bytes
// that take no column. A file and a command get the same plain text: UTF-8,
// control bytes as they are, the NUL bytes left out.
//
// A printer never holds the program up: one that has not taken the whole job
// within the job time (kPrinterJobTime) has failed. A file is opened without
// waiting (a named pipe that nobody reads fails at once) and written against
// that deadline; a command must have read its job and ended by then, or it is
// stopped (SIGTERM to its process group, SIGKILL after a grace time) and
// reaped. A reader that goes away fails the job; it never ends the program
// (SIGPIPE).
//
// Nor does a printer hold up the end of the program: told that the program
// must stop (StopRequests), it abandons the job it waits on at once; the
// command goes on until endJobs, which the program calls once it has saved.
// endJobs ends the process group of every command abandoned, and of every
// command that ended but left processes behind in its group (a background job
// of the command line): SIGTERM, then SIGKILL after the grace time, which a
// further stop request cuts short. Until then each such command's first process
// is left unreaped, so that its process group keeps its number. The
// destructor ends them too.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings/printer_destination.h"

namespace exo {

// The time a printer has to take a whole job.
inline constexpr std::chrono::milliseconds kPrinterJobTime = std::chrono::seconds(10);
// The time a command has to end after SIGTERM before it is killed.
inline constexpr std::chrono::milliseconds kPrinterStopGrace = std::chrono::seconds(1);

// How the printer learns that the program must stop: fd becomes readable with
// the first request and stays so; count gives the number of requests so far.
// With no fd, nothing stops a job but its own end or its time.
struct StopRequests {
  int fd = -1;
  int (*count)() = nullptr;
  bool requested() const { return count != nullptr && count() > 0; }
};

// The clock that a job's time is counted on, with the printer's only two
// waits: for room in a pipe (or a stop request), and a pause between two
// looks at a command that runs. The steady clock, or a test's virtual one on
// which the waits take no real time.
class PrinterClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~PrinterClock() = default;
  virtual TimePoint now() = 0;
  // As poll(2).
  virtual int poll(pollfd* descriptors, nfds_t count, int timeoutMs) = 0;
  virtual void pause(std::chrono::milliseconds length) = 0;
};

PrinterClock& steadyPrinterClock();

class Printer {
 public:
  // jobTime: the time each job may take (tests shorten it); the grace time
  // after SIGTERM is never longer. clock: null for the steady clock.
  explicit Printer(PrinterDestination destination, std::chrono::milliseconds jobTime = kPrinterJobTime,
                   PrinterClock* clock = nullptr)
      : destination_(std::move(destination)), jobTime_(jobTime), clock_(clock ? clock : &steadyPrinterClock()) {}
  ~Printer() { endJobs(); }
  Printer(Printer&& other) noexcept;
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  void watch(StopRequests stops) { stops_ = stops; }

  // The destination can take a job now: the file can be written or created,
  // the command exists. It only looks (stat, access), so it never waits.
  bool ready() const;
  // Sends one job; false when it could not be written in time, or the
  // command refused it (could not start, ended with a non-zero status, or
  // had not read it and ended within the job time), or a stop request came.
  bool print(std::string_view cp437Job);
  // Ends the process groups of the commands abandoned or left behind (see
  // above) and reaps their first processes.
  void endJobs();
  // The commands whose process groups are still to be ended.
  const std::vector<pid_t>& jobsLeft() const { return jobsLeft_; }

  const PrinterDestination& destination() const { return destination_; }

 private:
  bool printToFile(std::string_view cp437Job);
  bool printToCommand(std::string_view cp437Job);
  bool runWithInput(const std::string& path, const std::vector<std::string>& args, std::string_view input);
  void forgetEndedJobs();

  PrinterDestination destination_;
  std::chrono::milliseconds jobTime_;
  PrinterClock* clock_;
  StopRequests stops_;
  std::vector<pid_t> jobsLeft_;
};

}  // namespace exo
