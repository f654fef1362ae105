#include "server/class_folder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace exo::server {

namespace fs = std::filesystem;

namespace {

const char* const kClassName = "Exercices de grammaire";

bool dataFile(const fs::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return extension == ".EXO" || extension == ".RES" || extension == ".TRV";
}

// This program's own folder, links followed.
fs::path ownFolder() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path(".") : self.parent_path();
}

}  // namespace

std::string programFolder(std::string_view program) {
  if (program == "exo-phrase") return "phrase";
  if (program == "exo-pronom") return "pronom";
  if (program == "exo-sujet") return "sujet";
  return "objet";
}

std::optional<fs::path> classFolder(const std::string& given, std::string& error, std::vector<std::string>& notes) {
  fs::path folder;
  if (!given.empty()) {
    folder = given;
  } else if (const char* dir = std::getenv("EXO_CLASS_DIR"); dir && *dir) {
    folder = dir;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    folder = fs::path(home) / kClassName;
  } else {
    error = "ni EXO_CLASS_DIR ni HOME ne sont définis : le dossier de la classe est inconnu.";
    return std::nullopt;
  }
  std::error_code ec;
  folder = fs::absolute(folder, ec).lexically_normal();
  if (!fs::exists(folder, ec)) {
    if (!fs::create_directories(folder, ec)) {
      error = "le dossier de la classe ne peut pas être créé : " + folder.string() + " (" + ec.message() + ").";
      return std::nullopt;
    }
    notes.push_back("le dossier de la classe a été créé : " + folder.string() +
                    " ; chaque programme y range ses exercices, les résultats et le travail des élèves dans un "
                    "dossier à lui (objet, phrase, pronom, sujet).");
  } else if (!fs::is_directory(folder, ec)) {
    error = "le dossier de la classe n'est pas un dossier : " + folder.string() + ".";
    return std::nullopt;
  }
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    error = "le dossier de la classe n'est pas accessible en écriture : " + folder.string() + ".";
    return std::nullopt;
  }
  std::string flat;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_regular_file(ec) && dataFile(entry.path())) flat += (flat.empty() ? "" : ", ") + entry.path().filename().string();
  }
  if (!flat.empty()) {
    notes.push_back("le dossier de la classe contient des fichiers rangés directement dans le dossier, comme le "
                    "faisait une version précédente (" + flat +
                    ") : les programmes ne les voient pas ; rangez chacun dans le dossier du programme qui l'a "
                    "écrit (objet, phrase, pronom ou sujet).");
  }
  return folder;
}

bool completeProgramFolder(const fs::path& classDir, std::string_view program, std::string& error) {
  const fs::path here = ownFolder();
  const fs::path tool = here / "exo-fichiers";
  const fs::path defaults = (here / EXO_DATA_FROM_BIN / "exercices" / programFolder(program)).lexically_normal();
  const fs::path target = classDir / programFolder(program);
  const std::string toolName = tool.string(), from = defaults.string(), to = target.string();
  char* const argv[] = {const_cast<char*>(toolName.c_str()), const_cast<char*>("completer"),
                        const_cast<char*>(from.c_str()), const_cast<char*>(to.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, toolName.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (failed == 0) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (failed != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = "les exercices par défaut de " + std::string(program) + " n'ont pas pu être copiés dans " + to + ".";
    return false;
  }
  return true;
}

}  // namespace exo::server
