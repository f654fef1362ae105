// exo-classe: serves the four programs to a whole class in browsers, each
// pupil at a seat of their own (one process per seat, started by the server
// in the hidden seat mode of this same program).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/settings/settings.h"
#include "platform/terminal/command_line.h"
#include "server/class_folder.h"
#include "server/requests.h"
#include "server/server.h"

namespace {

int refuse(const std::string& why, int status = 1) {
  std::fprintf(stderr, "exo-classe : %s\n", why.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace exo::server;
  if (argc >= 2 && std::string(argv[1]) == "--place") return seatMain(argc, argv);
  if (argc == 2 && std::string(argv[1]) == "--version") {
    const std::string_view version[] = {"--version"};
    std::fputs(exo::answerCommandLine(version, "exo-classe", "")->out.c_str(), stdout);
    return 0;
  }
  std::string error;
  const std::optional<Options> options = parseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "exo-classe : %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  if (options->help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // The seats read the settings as the programs do: refused here, at start, rather than at every seat.
  if (!exo::settingsFromEnvironment(error)) return refuse(error);
  ServerConfig config;
  config.options = *options;
  if (const char* set = std::getenv("EXO_CODE_CLASSE"); set && *set) {
    config.code = checkedAccessCode(set);
    if (config.code.empty()) return refuse("EXO_CODE_CLASSE ne convient pas : le code d'accès a de 4 à 32 lettres ou chiffres.");
  } else {
    config.code = randomAccessCode();
  }
  const auto folder = classFolder(options->folder, error, config.notes);
  if (!folder) return refuse(error);
  config.classDir = *folder;
  for (const std::string_view program : kPrograms) {
    if (!completeProgramFolder(config.classDir, program, error)) return refuse(error);
  }
  return serve(config);
}
