// The printer of the terminal platform. EXO_PRINTER names where printouts go:
//   a file path   every printout is appended to the file, as paper comes out
//                 of a printer;
//   |command      the command line (run by /bin/sh) receives each printout on
//                 its standard input as one job, e.g. "|lp -d salle12".
// Unset or empty, printouts go to the default printer through lp when lp is on
// the PATH; otherwise there is no printer.
//
// A printout comes as CP437 bytes with CR LF line ends and some NUL bytes
// that take no column. Its text is sent in UTF-8 (control bytes as they are);
// a file gets every other byte as given, NUL bytes included; a command gets
// plain text, without the NUL bytes.
#pragma once

#include <string>
#include <string_view>

namespace exo {

struct PrinterDestination {
  enum class Kind { None, File, Command, DefaultPrinter };
  Kind kind = Kind::None;
  std::string target;  // the file path or the command line
};

// The destination that EXO_PRINTER names (value may be null), with path the
// value of PATH used to find lp when it is unset.
PrinterDestination printerDestination(const char* value, const char* path);
PrinterDestination printerDestinationFromEnvironment();

// The full path of a program found on path, or an empty string.
std::string findOnPath(std::string_view program, const char* path);

class Printer {
 public:
  explicit Printer(PrinterDestination destination) : destination_(std::move(destination)) {}

  // The destination can take a job now: the file can be written or created,
  // the command exists.
  bool ready() const;
  // Sends one job; false when it could not be written or the command refused
  // it (could not start, or ended with a non-zero status).
  bool print(std::string_view cp437Job) const;

  const PrinterDestination& destination() const { return destination_; }

 private:
  bool printToFile(std::string_view cp437Job) const;
  bool printToCommand(std::string_view cp437Job) const;

  PrinterDestination destination_;
};

}  // namespace exo
