// The command line of a program of the family. The programs take no argument
// but --help (also -h and --aide, as the launcher) and --version; anything
// else is refused with the usage, before the terminal is touched.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace exo {

// What the program says and how it ends, when its arguments ask for
// something other than a run.
struct CommandLineAnswer {
  int status = 0;    // 0 for --help and --version, 2 for a refused command line
  std::string out;   // for standard output: the usage or the version
  std::string err;   // for standard error: what is refused, and the usage
};

// The answer to the arguments (after the program's name) of the program
// called name, which summary describes in a few words; nullopt when there
// are none and the program runs.
std::optional<CommandLineAnswer> answerCommandLine(std::span<const std::string_view> arguments,
                                                   std::string_view name, std::string_view summary);

// For main: prints the answer and gives the exit status, or nullopt to run.
std::optional<int> commandLine(int argc, char** argv, std::string_view summary);

}  // namespace exo
