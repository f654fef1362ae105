// Where printouts go, as EXO_PRINTER names it:
//   a file path   every printout is appended to the file, as paper comes out
//                 of a printer;
//   |command      the command line (run by /bin/sh) receives each printout on
//                 its standard input as one job, e.g. "|lp -d salle12".
// Unset or empty, printouts go to the default printer through lp when lp is on
// the PATH; otherwise there is no printer. The terminal's Printer
// (platform/terminal/printer.h) sends the jobs there.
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

// The full path of a program found on path, or an empty string.
std::string findOnPath(std::string_view program, const char* path);

}  // namespace exo
