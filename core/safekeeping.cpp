/*
 * Saves unsaved work as new files and collects the French lines that tell of it in
 * program.endReport. A save tries the class folder first; before a load its failure just returns
 * false, while at the end it goes through failedEndSave, which tells the reason, then rescue,
 * which writes the bytes to the run's rescue folder. Errors travel as errno values in an int that
 * starts at 0 for each save and that failureReason turns into words. The rescues of one run share
 * the folder that rescueRun makes once and remembers in endReport.rescued.
 */
#include "core/safekeeping.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "core/cp437.h"
#include "core/files.h"
#include "core/posix_file.h"
#include "core/program.h"
#include "core/teacher.h"

namespace fs = std::filesystem;

namespace exo {

namespace {

// Why a save at the end failed, for the teacher.
std::string failureReason(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT: return "le disque est plein";
    case EFBIG: return "la taille des fichiers est limitée";
    case EACCES:
    case EPERM:
    case EROFS: return "écriture refusée";
    case ENOENT:
    case ENOTDIR: return "le dossier n'existe pas";
    case EEXIST: return "aucun nom de fichier n'est libre";
    // Reached when a save fails without setting the error, which its caller started at 0.
    case 0: return "le fichier est protégé en écriture";
    default: return std::strerror(error);
  }
}

std::string shownPath(const fs::path& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  // Normalising is purely textual, so the path need not exist: with /classe as the current folder,
  // ./a becomes /classe/a. If absolute fails, the path is shown as given.
  return (ec ? path : absolute).lexically_normal().string();
}

void tell(Program& program, std::string line) { program.endReport.lines.push_back(std::move(line)); }

// Makes the folders of a path that are missing, each readable by its owner
// alone.
bool makePrivateFolders(const fs::path& path, int& error) {
  fs::path partial;
  for (const fs::path& part : path) {
    partial /= part;
    // Each level is tried in turn, for /a/b first /, then /a, then /a/b, and EEXIST means go on. A
    // plain file gives EEXIST too, which is why the stat below checks for a folder.
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      error = errno;
      return false;
    }
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = ENOTDIR;
    return false;
  }
  return true;
}

bool writeDestination(const fs::path& run, const fs::path& classFolder, int& error) {
  const std::string text = shownPath(classFolder) + "\n";
  FileDescriptor file(::open((run / kRescueDestinationFile).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  // The steps stop at the first failure, so errno is still that step's. The explicit close is
  // tested because the destructor would drop its result.
  if (!file.valid() || !writeAll(file.get(), reinterpret_cast<const uint8_t*>(text.data()), text.size()) ||
      ::fsync(file.get()) != 0 || !file.close()) {
    error = errno;
    return false;
  }
  return true;
}

// This run's folder in the rescue folder, made at its first use.
std::optional<fs::path> rescueRun(Program& program, int& error) {
  EndReport& report = program.endReport;
  if (!report.rescued.empty()) return report.rescued;
  const fs::path& root = program.settings.rescueFolder;
  if (root.empty()) {
    error = ENOENT;
    return std::nullopt;
  }
  if (!makePrivateFolders(root, error)) return std::nullopt;
  const fs::path run = root / rescueRunName(program.engine().programName(), std::time(nullptr), ::getpid());
  // A run folder that already exists counts as a failure here, unlike in makePrivateFolders, so
  // two runs never share one. A failed mkdir leaves error at 0 and its errno is copied below;
  // writeDestination sets error itself.
  if (::mkdir(run.c_str(), 0700) != 0 || !writeDestination(run, program.settings.folder, error)) {
    if (error == 0) error = errno;
    return std::nullopt;
  }
  // Remembered only once the destination file is written, so later rescues reuse a folder that
  // already names its class folder.
  report.rescued = run;
  return run;
}

// How the end lines speak of what was saved: "résultats des élèves", plural,
// "exercice 2", "travail de Paul", singular.
struct Saved {
  std::string words;
  std::string article;  // "les ", "l'", "le "
  bool plural = false;
};

// What a save at the end could not write into the class folder goes to the
// rescue folder, under the name it would have had there.
void rescue(Program& program, const Saved& saved, const std::function<std::string(unsigned)>& nameFor,
            unsigned first, std::span<const uint8_t> bytes) {
  if (program.settings.rescueFolder.empty()) return;
  int error = 0;
  // Stays empty both when the run's folder cannot be made and when the file cannot be written; the
  // two steps report through the same error.
  std::optional<fs::path> path;
  if (const auto run = rescueRun(program, error)) path = saveAsNewFile(*run, nameFor, first, bytes, error);
  if (path) {
    tell(program, saved.words + " mis à l'abri dans " + shownPath(*path) + " : la commande « exo-fichiers remettre » " +
                      (saved.plural ? "les" : "le") + " remettra dans " + shownPath(program.settings.folder) + ".");
  } else {
    // With the words "exercice 2" and the article "l'", this line starts "l'exercice 2 n'a pas pu
    // être mis à l'abri dans"; plural turns "n'a" into "n'ont".
    tell(program, saved.article + saved.words + (saved.plural ? " n'ont" : " n'a") +
                      " pas pu être mis à l'abri dans " + shownPath(program.settings.rescueFolder) + " non plus (" +
                      failureReason(error) + ").");
  }
}

// A save at the end that failed: told, then rescued.
void failedEndSave(Program& program, const std::string& line, const fs::path& where, int error) {
  tell(program, line + " dans " + shownPath(where) + " (" + failureReason(error) + ").");
  // Stays set even when the rescue that follows succeeds, since the class folder still lacks the
  // file.
  program.endReport.saveFailed = true;
}

// The program was told to end during a live pupil's turn: the turn ends as at
// its end, its work saved when automatic saving is on; nothing is shown.
void saveInterruptedTurn(Program& program) {
  Session& session = program.session;
  if (!session.turnInProgress) return;
  // Cleared before the automatic saving test and the save itself, so a second call finds no turn
  // to save, whatever the outcome of this one.
  session.turnInProgress = false;
  if (!session.autoSave) return;
  const std::string pupil = cp437ToUtf8(session.pupilName);
  const std::string name = automaticName(session.pupilName, kWorkExtension);
  int error = 0;
  if (const auto path = saveWorkQuietly(program, name, error)) {
    tell(program, "travail de " + pupil + " enregistré dans " + shownPath(*path) + ".");
    return;
  }
  failedEndSave(program, "le travail de " + pupil + " n'a pas pu être enregistré",
                program.settings.folder / cp437ToUtf8(name), error);
  const std::string firstName = session.pupilName;
  rescue(program, {"travail de " + pupil, "le "},
         [&firstName](unsigned n) { return numberedName(firstName, kWorkExtension, n); }, 0, program.data.log.bytes);
}

std::string exerciseWords(int exercise) { return "exercice " + std::to_string(exercise + 1); }

bool saveChangedExercise(Program& program, int exercise, bool atTheEnd) {
  int error = 0;
  if (const auto path = saveExerciseAsNewFile(program, exercise, error)) {
    tell(program, exerciseWords(exercise) + " enregistré dans " + shownPath(*path) + ".");
    return true;
  }
  // Before a load, a failure adds no end line and rescues nothing: the exercise is still in memory
  // and the caller is told by the false result.
  if (!atTheEnd) return false;
  failedEndSave(program, "l'" + exerciseWords(exercise) + " n'a pas pu être enregistré", program.settings.folder, error);
  const std::size_t size = static_cast<std::size_t>(program.data.book.layout().exerciseSize());
  rescue(program, {exerciseWords(exercise), "l'"},
         [&program, exercise](unsigned n) { return changedExerciseName(program, exercise, n); }, 1,
         std::span<const uint8_t>(program.data.book.exercise(exercise), size));
  return false;
}

bool saveRecorded(Program& program, bool atTheEnd) {
  int error = 0;
  // Taken before the save is tried, so a rescue writes the rows as they stood at that moment.
  const auto bytes = recordedResultsBytes(program);
  if (const auto path = saveRecordedResults(program, error)) {
    tell(program, "résultats des élèves enregistrés dans " + shownPath(*path) + ".");
    return true;
  }
  if (!atTheEnd) return false;
  failedEndSave(program, "les résultats des élèves n'ont pas pu être enregistrés", program.settings.folder, error);
  rescue(program, {"résultats des élèves", "les ", true},
         [&program](unsigned n) { return recordedResultsName(program, n); }, 0, bytes);
  return false;
}

}  // namespace

std::string rescueRunName(std::string_view program, long long unixTime, long process) {
  const std::time_t time = static_cast<std::time_t>(unixTime);
  std::tm local{};
  ::localtime_r(&time, &local);
  char when[32];
  // The time is local, so an hour can repeat when the clocks go back; the process number also
  // separates two runs started within one second.
  std::strftime(when, sizeof when, "%Y%m%d-%H%M%S", &local);
  return std::string(program) + "-" + when + "-" + std::to_string(process);
}

bool keepRecordedResults(Program& program) {
  return !program.data.results.anyRecorded() || saveRecorded(program, false);
}

bool keepChangedExercise(Program& program, int exercise) {
  return !program.data.book.changedSinceSaved(exercise) || saveChangedExercise(program, exercise, false);
}

void saveWhatWouldBeLost(Program& program) {
  Session& session = program.session;
  if (session.recordingInProgress) {
    session.recordingInProgress = false;
    // Must come before the exercises are looked at below, or an exercise could be saved with the
    // half-finished edit in it.
    restoreEditedSentence(program);
  }
  saveInterruptedTurn(program);
  for (int e = 0; e < kExercises; ++e) {
    // The result is ignored on purpose: a failed save has already been told and rescued, and the
    // remaining exercises and the results still get their turn.
    if (program.data.book.changedSinceSaved(e)) saveChangedExercise(program, e, true);
  }
  if (program.data.results.anyRecorded()) saveRecorded(program, true);
}

}  // namespace exo
