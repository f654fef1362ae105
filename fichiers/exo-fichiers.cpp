// exo-fichiers: the teachers' tool for the data files of the four programs
// (see `exo-fichiers --help` and the README).
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "fichiers/cli/cli.h"

int main(int argc, char** argv) {
  // A limit on the size of files (ulimit -f) makes a write fail, and the
  // tool say so and take its temporary files away, instead of ending it.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return exo::tool::runTool(args, std::cout, std::cerr, std::cin);
}
