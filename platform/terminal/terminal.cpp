#include "platform/terminal/terminal.h"

#include <cstdio>

namespace exo {

int runInTerminal(EngineFactory) {
  std::fputs("The terminal platform is not built yet.\n", stderr);
  return 1;
}

}  // namespace exo
