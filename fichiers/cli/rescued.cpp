/*
 * Reads the rescue folder into a list of runs, which one entry point prints and the other moves
 * back into the class folders. Both start with runsIn and stop at once when it fills why, so a
 * list cut short by a read error is not used. Moving back goes file by file: putBack saves a copy
 * in the destination, then removes the rescued one, and a failure leaves that file where it was
 * while the others go on. A run's folder is deleted last, after a fresh look at the disk.
 */
#include "fichiers/cli/rescued.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/files.h"
#include "core/safekeeping.h"
#include "fichiers/io/tool_io.h"

namespace fs = std::filesystem;

namespace exo::tool {

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;

// One run's folder: the folder its files belong to and the files.
struct Run {
  fs::path folder;
  std::string name;         // the run folder's name: program, date, time, process
  fs::path destination;     // empty when "dossier" cannot be read
  std::string why;          // why not
  std::vector<std::string> files;  // names on disk, in name order
};

// The runs of the rescue folder, in name order (so in time order for each
// program); none when the folder does not exist.
std::vector<Run> runsIn(const fs::path& rescueFolder, std::string& why) {
  std::vector<Run> runs;
  std::error_code ec;
  // why stays empty here, which is how the callers tell "nothing waits" from "cannot be read".
  if (!fs::exists(rescueFolder, ec)) return runs;
  for (fs::directory_iterator it(rescueFolder, ec), end; !ec && it != end; it.increment(ec)) {
    // Kept apart from ec: a fault on one run must not end the outer loop, whose condition tests
    // ec.
    std::error_code kind;
    // is_directory follows links, so a link to a folder needs the second test to be passed over.
    if (!it->is_directory(kind) || it->is_symlink(kind)) continue;
    Run run{it->path(), it->path().filename().string(), {}, {}, {}};
    std::string fault;
    if (const auto text = readRegularFile(run.folder / kRescueDestinationFile, fault)) {
      std::string line(text->begin(), text->end());
      // Only the first line counts: "/classe\n" gives "/classe", and without a newline find gives
      // npos, so the whole text is kept.
      line = line.substr(0, line.find('\n'));
      if (!line.empty()) run.destination = line;
    }
    // Reached as well when "dossier" is there but its first line is empty. The run is still
    // listed, so that its files are shown with the reason.
    if (run.destination.empty()) run.why = "le fichier « dossier » qui nomme leur dossier manque";
    for (fs::directory_iterator f(run.folder, kind), fend; !kind && f != fend; f.increment(kind)) {
      const std::string name = f->path().filename().string();
      std::error_code regular;
      // What is passed over here is neither shown nor put back, but it still counts in the last
      // check of putBackRescued and keeps the run's folder in place.
      if (name == kRescueDestinationFile || temporaryFileOwner(name) || !f->is_regular_file(regular)) continue;
      run.files.push_back(name);
    }
    std::sort(run.files.begin(), run.files.end());
    runs.push_back(std::move(run));
  }
  if (ec) why = shownPath(rescueFolder) + " : lecture impossible (" + reason(ec.value()) + ")";
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.name < b.name; });
  return runs;
}

// "exo-objet, le 14/03/2025 à 10:15:00" from "exo-objet-20250314-101500-4242".
std::string whoAndWhen(const std::string& runName) {
  // Cut from the right, because the program's name has hyphens of its own. In the example above
  // the hyphens found are at 25, 18 and 9: 18 - 9 is 9 (eight digits and a hyphen) and 25 - 18 is
  // 7 (six digits and a hyphen). A name with other distances is returned unchanged.
  const std::size_t pid = runName.rfind('-');
  // A hyphen at position 0 ends the search: pid - 1 would wrap round and search the whole name
  // again.
  const std::size_t time = pid == std::string::npos || pid == 0 ? std::string::npos : runName.rfind('-', pid - 1);
  const std::size_t date = time == std::string::npos || time == 0 ? std::string::npos : runName.rfind('-', time - 1);
  if (date == std::string::npos || time - date != 9 || pid - time != 7) return runName;
  const std::string d = runName.substr(date + 1, 8), t = runName.substr(time + 1, 6);
  return runName.substr(0, date) + ", le " + d.substr(6, 2) + "/" + d.substr(4, 2) + "/" + d.substr(0, 4) + " à " +
         t.substr(0, 2) + ":" + t.substr(2, 2) + ":" + t.substr(4, 2);
}

// Judged by the extension alone; the file is not opened.
std::string whatItHolds(const std::string& name) {
  if (matchesExtension(name, kResultsExtension)) return "résultats des élèves";
  if (matchesExtension(name, kWorkExtension)) return "travail d'un élève";
  if (matchesExtension(name, kExerciseExtension)) return "exercice";
  return "fichier";
}

// A run folder can be there without a file to put back, so a list of runs that is not empty does
// not yet mean that something waits.
bool anyFile(const std::vector<Run>& runs) {
  return std::any_of(runs.begin(), runs.end(), [](const Run& run) { return !run.files.empty(); });
}

// The rescued file under its own name or a numbered one, never over a file
// of the folder.
std::optional<fs::path> putBack(const Run& run, const std::string& diskName, std::string& why) {
  const fs::path from = run.folder / diskName;
  const auto bytes = readRegularFile(from, why);
  if (!bytes) return std::nullopt;
  // A name that cannot be turned into CP437 goes on with the bytes it has on disk.
  const std::string name = utf8ToCp437(diskName).value_or(diskName);
  const std::size_t dot = name.rfind('.');
  // Cut at the last dot: "a.b.txt" gives "a.b" and "txt". Without a dot, npos makes the stem the
  // whole name.
  const std::string stem = name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  int error = 0;
  const auto to = saveAsNewFile(
      run.destination,
      [&](unsigned n) { return n == 0 ? name : numberedName(stem, extension, n); }, 0, *bytes, error);
  // The rescued file is removed only past this point, once its copy is saved, so a failed save
  // leaves it waiting.
  if (!to) {
    why = reason(error);
    return std::nullopt;
  }
  ::unlink(from.c_str());
  return to;
}

}  // namespace

int showRescued(const fs::path& rescueFolder, std::ostream& out, std::ostream& err) {
  std::string why;
  const std::vector<Run> runs = runsIn(rescueFolder, why);
  if (!why.empty()) {
    err << why << "\n";
    return kFailed;
  }
  if (!anyFile(runs)) return kDone;
  out << "Fichiers en attente dans " << shownPath(rescueFolder) << " :\n";
  for (const Run& run : runs) {
    if (run.files.empty()) continue;
    out << "  " << shownPath(whoAndWhen(run.name)) << ", pour le dossier\n  "
        << (run.destination.empty() ? "? (" + run.why + ")" : shownPath(run.destination)) << " :\n";
    for (const std::string& file : run.files) out << "    " << shownPath(file) << " : " << whatItHolds(file) << "\n";
  }
  return kDone;
}

int putBackRescued(const fs::path& rescueFolder, std::ostream& out, std::ostream& err) {
  std::string why;
  const std::vector<Run> runs = runsIn(rescueFolder, why);
  if (!why.empty()) {
    err << why << "\n";
    return kFailed;
  }
  if (!anyFile(runs)) {
    out << "Aucun fichier n'attend dans " << shownPath(rescueFolder) << ".\n";
    return kDone;
  }
  // One failure settles the status for the whole command, but the loop goes on to the other files
  // and runs.
  int status = kDone;
  for (const Run& run : runs) {
    std::error_code ec;
    // A destination that is gone is not created again: the files stay in the rescue folder and the
    // user is told why.
    if (run.destination.empty() || !fs::is_directory(run.destination, ec)) {
      if (run.files.empty()) continue;
      err << shownPath(run.folder) << " : "
          << (run.destination.empty() ? run.why : "le dossier " + shownPath(run.destination) + " n'existe pas")
          << " ; ses fichiers restent à l'abri.\n";
      status = kFailed;
      continue;
    }
    for (const std::string& file : run.files) {
      std::string fault;
      if (const auto to = putBack(run, file, fault)) {
        out << shownPath(file) << " remis dans " << shownPath(*to) << "\n";
      } else {
        err << shownPath(file) << " n'a pas pu être remis dans " << shownPath(run.destination) << " (" << fault
            << ") : il reste à l'abri dans " << shownPath(run.folder) << ".\n";
        status = kFailed;
      }
    }
    // A run's folder with nothing left to put back goes.
    bool empty = true;
    // The disk is read again instead of trusting run.files: a file that could not be put back, a
    // temporary file or a subfolder must keep the run's folder, and with it "dossier", which says
    // where the rest belongs.
    for (fs::directory_iterator it(run.folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().filename() != kRescueDestinationFile) empty = false;
    }
    // A listing that broke off may have missed a file, so it does not count as empty.
    if (!ec && empty) {
      // "dossier" goes first, since fs::remove takes away a folder only when it is empty.
      fs::remove(run.folder / kRescueDestinationFile, ec);
      fs::remove(run.folder, ec);
    }
  }
  return status;
}

}  // namespace exo::tool
