// exo-fichiers: the teachers' tool for the data files of the four programs
// (see `exo-fichiers --help` and the README).
#include <iostream>
#include <string>
#include <vector>

#include "tools/lib/cli.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return exo::tool::runTool(args, std::cout, std::cerr, std::cin);
}
