#include "fichiers/reports/class_report.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>

#include "core/cp437.h"
#include "core/data.h"
#include "core/text.h"
#include "fichiers/io/tool_io.h"
#include "fichiers/reports/reports.h"
#include "fichiers/text/exercise_text.h"
#include "fichiers/text/text_util.h"

namespace fs = std::filesystem;

namespace exo::tool {

namespace {

constexpr int kDone = 0;
constexpr int kBadInput = 1;

// A name from the file system as the tool shows it: valid UTF-8, its
// control characters escaped.
std::string shownName(std::string_view raw) { return escapeControls(raw); }


// The folder's own name, also for "." or a name given with a final "/".
fs::path normalFolder(const fs::path& folder) {
  std::error_code ec;
  fs::path p = fs::absolute(folder, ec).lexically_normal();
  if (ec) p = folder.lexically_normal();
  if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
  return p;
}

std::string folderName(const fs::path& normal) {
  const std::string name = normal.filename().string();
  return shownName(name.empty() ? normal.string() : name);
}

// The program whose folder has this name (letter case ignored).
const ProgramInfo* programOfFolder(const std::string& name) {
  const std::string n = normalised(name);
  for (const ProgramInfo& p : allPrograms()) {
    if (n == p.name.substr(4)) return &p;
  }
  return nullptr;
}

bool isResultsName(const fs::path& path) { return normalised(path.extension().string()) == "res"; }

std::optional<std::vector<fs::directory_entry>> listFolder(const fs::path& folder) {
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  if (ec) return std::nullopt;
  std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
    return a.path().filename() < b.path().filename();
  });
  return entries;
}

std::time_t modificationTime(const fs::path& path) {
  std::error_code ec;
  const auto t = fs::last_write_time(path, ec);
  if (ec) return 0;
  const auto system = std::chrono::file_clock::to_sys(t);
  return static_cast<std::time_t>(
      std::chrono::floor<std::chrono::seconds>(system).time_since_epoch().count());
}

// One folder to read, and the program it stands for in the report.
struct ProgramFolder {
  std::string program;
  fs::path path;       // as reached from the folder given
  std::string prefix;  // its place in the class folder: "objet/", or ""
  std::vector<fs::directory_entry> entries;
};

// A pupil while the files are read: the sittings, each with the form of the
// name that it gives.
struct PupilSittings {
  std::vector<std::pair<Sitting, std::string>> sittings;
};

// The pupil's identity: the first name with its letters as capitals, without
// the spaces at its ends.
std::string pupilKey(std::string_view cp437) { return upperCased(trim(cp437)); }

PupilResults gathered(PupilSittings& pupil) {
  auto& s = pupil.sittings;
  std::stable_sort(s.begin(), s.end(), [](const auto& a, const auto& b) {
    return a.first.time != b.first.time ? a.first.time < b.first.time : a.first.file < b.first.file;
  });
  // The form that the name has most often; the oldest one on a tie.
  std::map<std::string, int> counts;
  for (const auto& [sitting, form] : s) ++counts[form];
  std::string best;
  int bestCount = 0;
  for (const auto& [sitting, form] : s) {
    if (counts[form] > bestCount) {
      best = form;
      bestCount = counts[form];
    }
  }
  PupilResults out;
  out.name = trim(best).empty() ? "(sans prénom)" : cp437ToUtf8(trim(best), true);
  for (auto& entry : s) out.sittings.push_back(std::move(entry.first));
  return out;
}

void readProgram(const ProgramFolder& folder, ClassReading& reading) {
  ProgramResults program;
  program.name = folder.program;
  std::map<std::string, PupilSittings> pupils;
  for (const fs::directory_entry& entry : folder.entries) {
    if (!isResultsName(entry.path())) continue;
    const fs::path path = folder.path / entry.path().filename();
    const std::string name = shownName(entry.path().filename().string());
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::is_directory(status)) continue;
    if (!fs::exists(status)) {
      reading.faults.push_back(shownPath(path) + " : fichier illisible");
      continue;
    }
    if (!fs::is_regular_file(status)) {
      reading.results.skipped.push_back({shownPath(path), folder.prefix + name, "ce n'est pas un fichier ordinaire"});
      continue;
    }
    const auto size = fs::file_size(path, ec);
    if (ec) {
      reading.faults.push_back(shownPath(path) + " : fichier illisible");
      continue;
    }
    if (size != static_cast<std::uintmax_t>(kResultsFileSize)) {
      reading.results.skipped.push_back({shownPath(path), folder.prefix + name,
                                         std::to_string(size) + " octets ; un fichier de résultats en a " +
                                             std::to_string(kResultsFileSize)});
      continue;
    }
    std::string why;
    const auto read = readRegularFile(path, why);
    if (!read || read->size() != static_cast<std::size_t>(kResultsFileSize)) {
      reading.faults.push_back(shownPath(path) + " : fichier illisible");
      continue;
    }
    const std::vector<uint8_t>& bytes = *read;
    const std::vector<ResultSlot> slots = resultSlots(bytes);
    if (slots.empty()) continue;
    const std::time_t time = modificationTime(path);
    // The rows of one pupil in this file are one sitting.
    std::map<std::string, std::size_t> here;
    for (const ResultSlot& slot : slots) {
      const std::string key = pupilKey(slot.name);
      auto& sittings = pupils[key].sittings;
      auto found = here.find(key);
      if (found == here.end()) {
        found = here.emplace(key, sittings.size()).first;
        sittings.push_back({Sitting{time, name, {}}, std::string(trim(slot.name))});
      }
      sittings[found->second].first.exercises.push_back({slot.exercise, slot.finished, slot.errors});
    }
    if (program.files == 0 || time < program.first) program.first = time;
    if (program.files == 0 || time > program.last) program.last = time;
    ++program.files;
  }
  for (auto& [key, pupil] : pupils) program.pupils.push_back(gathered(pupil));
  std::sort(program.pupils.begin(), program.pupils.end(), [](const PupilResults& a, const PupilResults& b) {
    const std::string na = normalised(a.name), nb = normalised(b.name);
    return na != nb ? na < nb : a.name < b.name;
  });
  reading.results.programs.push_back(std::move(program));
}

std::tm localDate(std::time_t time) {
  std::tm tm{};
  localtime_r(&time, &tm);
  return tm;
}

std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

// ----- The model ---------------------------------------------------------------------------

unsigned Sitting::errors() const {
  unsigned n = 0;
  for (const ExerciseDone& e : exercises) n += e.errors;
  return n;
}

std::size_t PupilResults::exercises() const {
  std::size_t n = 0;
  for (const Sitting& s : sittings) n += s.exercises.size();
  return n;
}

std::size_t PupilResults::finished() const {
  std::size_t n = 0;
  for (const Sitting& s : sittings) {
    n += static_cast<std::size_t>(std::count_if(s.exercises.begin(), s.exercises.end(),
                                                [](const ExerciseDone& e) { return e.finished; }));
  }
  return n;
}

unsigned PupilResults::errors() const {
  unsigned n = 0;
  for (const Sitting& s : sittings) n += s.errors();
  return n;
}

bool ClassResults::empty() const {
  return std::none_of(programs.begin(), programs.end(), [](const ProgramResults& p) { return p.files > 0; });
}

std::time_t ClassResults::first() const {
  std::optional<std::time_t> t;
  for (const ProgramResults& p : programs) {
    if (p.files > 0 && (!t || p.first < *t)) t = p.first;
  }
  return t.value_or(0);
}

std::time_t ClassResults::last() const {
  std::optional<std::time_t> t;
  for (const ProgramResults& p : programs) {
    if (p.files > 0 && (!t || p.last > *t)) t = p.last;
  }
  return t.value_or(0);
}

ClassReading readClass(const fs::path& folder) {
  ClassReading reading;
  const fs::path normal = normalFolder(folder);
  reading.results.name = folderName(normal);
  std::error_code ec;
  const fs::file_status status = fs::status(folder, ec);
  if (!fs::exists(status)) {
    reading.faults.push_back(shownPath(folder) + " : dossier introuvable");
    return reading;
  }
  if (!fs::is_directory(status)) {
    reading.faults.push_back(shownPath(folder) + " : ce n'est pas un dossier");
    return reading;
  }
  const auto entries = listFolder(folder);
  if (!entries) {
    reading.faults.push_back(shownPath(folder) + " : dossier illisible");
    return reading;
  }
  // A class folder holds a folder per program; each is reported.
  std::vector<ProgramFolder> folders;
  for (const ProgramInfo& p : allPrograms()) {
    for (const fs::directory_entry& entry : *entries) {
      const std::string name = entry.path().filename().string();
      if (!entry.is_directory(ec) || programOfFolder(name) != &p) continue;
      const auto inside = listFolder(folder / name);
      if (!inside) {
        reading.faults.push_back(shownPath(folder / name) + " : dossier illisible");
        return reading;
      }
      folders.push_back({std::string(p.name), folder / name, shownName(name) + "/", *inside});
      break;
    }
  }
  if (!folders.empty()) {
    // Results files at the top of a class folder are reported under its name.
    if (std::any_of(entries->begin(), entries->end(),
                    [](const fs::directory_entry& e) { return isResultsName(e.path()); })) {
      folders.push_back({reading.results.name, folder, "", *entries});
    }
  } else if (const ProgramInfo* p = programOfFolder(normal.filename().string())) {
    // One program's folder: the class is the folder that holds it.
    folders.push_back({std::string(p->name), folder, "", *entries});
    if (normal.has_parent_path() && normal.parent_path() != normal) {
      reading.results.name = folderName(normal.parent_path());
    }
  } else {
    folders.push_back({reading.results.name, folder, "", *entries});
  }
  for (const ProgramFolder& f : folders) readProgram(f, reading);
  return reading;
}

// ----- Numbers, trends and dates ----------------------------------------------------------------

long perExerciseTenths(unsigned errors, std::size_t exercises) {
  if (exercises == 0) return 0;
  const auto n = static_cast<unsigned long>(exercises);
  return static_cast<long>((static_cast<unsigned long>(errors) * 20 + n) / (2 * n));
}

std::string perExercise(unsigned errors, std::size_t exercises) {
  const long tenths = perExerciseTenths(errors, exercises);
  return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10);
}

Trend trendOf(const PupilResults& pupil) {
  if (pupil.sittings.size() < 2) return Trend::OneSitting;
  const Sitting& a = pupil.sittings.front();
  const Sitting& b = pupil.sittings.back();
  const long first = perExerciseTenths(a.errors(), a.exercises.size());
  const long last = perExerciseTenths(b.errors(), b.exercises.size());
  return last < first ? Trend::Falling : last > first ? Trend::Rising : Trend::Steady;
}

std::string trendText(const PupilResults& pupil) {
  const Trend trend = trendOf(pupil);
  if (trend == Trend::OneSitting) return "une seule séance";
  const Sitting& a = pupil.sittings.front();
  const Sitting& b = pupil.sittings.back();
  const std::string first = perExercise(a.errors(), a.exercises.size());
  const std::string last = perExercise(b.errors(), b.exercises.size());
  switch (trend) {
    case Trend::Falling: return "en baisse (" + first + " → " + last + ")";
    case Trend::Rising: return "en hausse (" + first + " → " + last + ")";
    default: return "stable (" + first + ")";
  }
}

std::string isoDate(std::time_t time) {
  const std::tm tm = localDate(time);
  return std::to_string(tm.tm_year + 1900) + "-" + twoDigits(tm.tm_mon + 1) + "-" + twoDigits(tm.tm_mday);
}

std::string shortDate(std::time_t time) {
  const std::tm tm = localDate(time);
  return twoDigits(tm.tm_mday) + "/" + twoDigits(tm.tm_mon + 1) + "/" + std::to_string(tm.tm_year + 1900);
}

std::string longDate(std::time_t time) {
  static constexpr std::string_view kMonths[12] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                                   "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
  const std::tm tm = localDate(time);
  return (tm.tm_mday == 1 ? std::string("1er") : std::to_string(tm.tm_mday)) + " " +
         std::string(kMonths[tm.tm_mon]) + " " + std::to_string(tm.tm_year + 1900);
}

std::string dateRange(std::time_t first, std::time_t last, std::string (*format)(std::time_t)) {
  const std::string a = format(first), b = format(last);
  return a == b ? " le " + a : " du " + a + " au " + b;
}

// ----- The table and the CSV --------------------------------------------------------------------

std::string classTable(const ClassResults& results) {
  std::string out = "Bilan de la classe « " + results.name + " »";
  if (results.empty()) return out + " : aucun résultat.\n";
  out += "," + dateRange(results.first(), results.last(), shortDate) + "\n";
  for (const ProgramResults& p : results.programs) {
    out += "\n" + p.name + " : ";
    if (p.files == 0) {
      out += "aucun résultat\n";
      continue;
    }
    out += plural(static_cast<std::size_t>(p.files), "séance", "séances") + "," + dateRange(p.first, p.last, shortDate) +
           "\n";
    std::size_t trendWidth = displayWidth("Évolution");
    for (const PupilResults& pupil : p.pupils) trendWidth = std::max(trendWidth, displayWidth(trendText(pupil)));
    out += padRight("Élève", 16) + "  Séances  Exercices  Finis  Erreurs  Évolution\n";
    out += std::string(16, '-') + "  -------  ---------  -----  -------  " + std::string(trendWidth, '-') + "\n";
    for (const PupilResults& pupil : p.pupils) {
      out += padRight(pupil.name, 16) + "  " + padLeft(std::to_string(pupil.sittings.size()), 7) + "  " +
             padLeft(std::to_string(pupil.exercises()), 9) + "  " + padLeft(std::to_string(pupil.finished()), 5) +
             "  " + padLeft(perExercise(pupil.errors(), pupil.exercises()), 7) + "  " + trendText(pupil) + "\n";
    }
  }
  out += "\nErreurs : en moyenne par exercice fait.\n"
         "Évolution : des erreurs par exercice, de la première à la dernière séance de l'élève.\n";
  return out;
}

std::string classCsv(const ClassResults& results) {
  std::string out = "programme;élève;séance;date;fichier;exercice;fini;erreurs\n";
  for (const ProgramResults& p : results.programs) {
    for (const PupilResults& pupil : p.pupils) {
      for (std::size_t s = 0; s < pupil.sittings.size(); ++s) {
        const Sitting& sitting = pupil.sittings[s];
        for (const ExerciseDone& e : sitting.exercises) {
          out += csvField(p.name) + ";" + csvField(pupil.name) + ";" + std::to_string(s + 1) + ";" +
                 isoDate(sitting.time) + ";" + csvField(sitting.file) + ";" + std::to_string(e.exercise) + ";" +
                 (e.finished ? "oui" : "non") + ";" + std::to_string(e.errors) + "\n";
        }
      }
    }
  }
  return out;
}

// ----- The command ------------------------------------------------------------------------------

bool parseBilanArguments(std::span<const std::string> args, BilanOptions& options, std::string& why) {
  bool folder = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--csv") {
      if (options.csv) {
        why = "--csv est donné deux fois";
        return false;
      }
      options.csv = true;
    } else if (args[i] == "--html") {
      if (options.page) {
        why = "--html est donné deux fois";
        return false;
      }
      if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].starts_with("--")) {
        why = "il manque FICHIER après --html (la page à écrire)";
        return false;
      }
      options.page = args[++i];
    } else if (args[i].starts_with("--")) {
      why = "option inconnue « " + args[i] + " » : --csv, --html FICHIER";
      return false;
    } else if (folder) {
      why = "« " + args[i] + " » est de trop";
      return false;
    } else {
      options.folder = args[i];
      folder = true;
    }
  }
  if (!folder) why = "il manque DOSSIER (le dossier de la classe)";
  return folder;
}

int bilan(const BilanOptions& options, std::ostream& out, std::ostream& err) {
  const ClassReading reading = readClass(options.folder);
  const ClassResults& results = reading.results;
  for (const SkippedFile& f : results.skipped) err << f.path << " : " << f.why << " : fichier ignoré\n";
  if (!reading.faults.empty()) {
    for (const std::string& fault : reading.faults) err << fault << "\n";
    err << "Le bilan n'est pas fait : rien n'a été écrit.\n";
    return kBadInput;
  }
  if (options.page) {
    const std::string page = classPage(results);
    const FileToWrite file{*options.page, std::vector<uint8_t>(page.begin(), page.end())};
    std::string why;
    if (!writeFiles(std::span(&file, 1), why)) {
      err << why << "\n";
      return kBadInput;
    }
  }
  out << (options.csv ? classCsv(results) : classTable(results));
  if (!results.skipped.empty()) {
    const std::size_t n = results.skipped.size();
    err << (n == 1 ? "1 fichier ignoré : le bilan est fait sans lui.\n"
                   : std::to_string(n) + " fichiers ignorés : le bilan est fait sans eux.\n");
  }
  if (options.page) err << "Page écrite : " << shownPath(*options.page) << "\n";
  return kDone;
}

}  // namespace exo::tool
