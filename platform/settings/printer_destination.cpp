/*
 * Sorts the printer setting into a command, a file or the default printer, searching the path for
 * lp only when the setting is null or empty. A named file or command is not checked here.
 */
#include "platform/settings/printer_destination.h"

#include <sys/stat.h>
#include <unistd.h>

namespace exo {

namespace {

bool isExecutableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string findOnPath(std::string_view program, const char* path) {
  if (program.empty()) return {};
  // A name with a slash is tested as it stands and the path is not searched.
  if (program.find('/') != std::string_view::npos) {
    std::string p(program);
    return isExecutableFile(p) ? p : std::string();
  }
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const std::size_t colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    // An empty entry, as in "/bin::/usr/bin", stands for the current directory.
    std::string candidate = std::string(dir.empty() ? "." : dir) + "/" + std::string(program);
    if (isExecutableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return {};
}

PrinterDestination printerDestination(const char* value, const char* path) {
  using Kind = PrinterDestination::Kind;
  if (value == nullptr || *value == '\0') {
    if (findOnPath("lp", path).empty()) return {};
    return {Kind::DefaultPrinter, "lp"};
  }
  if (value[0] == '|') return {Kind::Command, value + 1};
  return {Kind::File, value};
}

}  // namespace exo
