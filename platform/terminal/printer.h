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
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/settings/printer_destination.h"

namespace exo {

// The time a printer has to take a whole job.
inline constexpr std::chrono::milliseconds kPrinterJobTime = std::chrono::seconds(10);
// The time a command has to end after SIGTERM before it is killed.
inline constexpr std::chrono::milliseconds kPrinterStopGrace = std::chrono::seconds(1);

class Printer {
 public:
  // jobTime: the time each job may take (tests shorten it); the grace time
  // after SIGTERM is never longer.
  explicit Printer(PrinterDestination destination, std::chrono::milliseconds jobTime = kPrinterJobTime)
      : destination_(std::move(destination)), jobTime_(jobTime) {}

  // The destination can take a job now: the file can be written or created,
  // the command exists. It only looks (stat, access), so it never waits.
  bool ready() const;
  // Sends one job; false when it could not be written in time, or the
  // command refused it (could not start, ended with a non-zero status, or
  // had not read it and ended within the job time).
  bool print(std::string_view cp437Job) const;

  const PrinterDestination& destination() const { return destination_; }

 private:
  bool printToFile(std::string_view cp437Job) const;
  bool printToCommand(std::string_view cp437Job) const;

  PrinterDestination destination_;
  std::chrono::milliseconds jobTime_;
};

}  // namespace exo
