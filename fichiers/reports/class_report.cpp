#include "fichiers/reports/class_report.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <map>
#include <set>
#include <tuple>

#include "core/cp437.h"
#include "core/data.h"
#include "core/files.h"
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

bool hasExtension(const fs::path& path, std::string_view extension) {
  return normalised(path.extension().string()) == extension;
}
bool isResultsName(const fs::path& path) { return hasExtension(path, "res"); }
bool isDataName(const fs::path& path) {
  return hasExtension(path, "res") || hasExtension(path, "trv") || hasExtension(path, "exo");
}

std::optional<std::vector<fs::directory_entry>> listFolder(const fs::path& folder, std::string& why) {
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  if (ec) {
    why = "dossier illisible (" + ec.message() + ")";
    return std::nullopt;
  }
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

bool isLink(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Why a symbolic link of a folder is not followed, or none when it leads
// inside the folder (as the programs follow it).
std::optional<std::string> linkRefused(const fs::path& folder, const fs::path& entry, std::string_view folderShown) {
  if (!isLink(entry) || linkTarget(folder, entry)) return std::nullopt;
  std::error_code ec;
  if (fs::canonical(entry, ec).empty() || ec) return std::string("lien qui ne mène à rien");
  return "lien qui mène hors du dossier " + std::string(folderShown) + " : il n'est pas suivi";
}

// One folder read as (part of) a program.
struct ProgramFolder {
  fs::path path;       // as reached from the folder given
  std::string prefix;  // its place in the class folder: "objet/", or ""
  std::vector<fs::directory_entry> entries;
};

// One program to read: its folders (more than one when only letter case
// tells their names apart).
struct ProgramToRead {
  std::string name;
  std::vector<ProgramFolder> folders;
};

// One row of a results file, as it identifies a piece of work: the row's
// place in the table, the pupil and the exercises with their flags and
// errors. A later results file that holds the same row holds the table
// saved again, not a new piece of work.
struct RowOfFile {
  int row;
  std::string key;   // the pupil: the first name in capitals, without the spaces at its ends
  std::string form;  // the name as written (CP437, trimmed)
  std::vector<ExerciseDone> exercises;
  auto identity() const {
    std::vector<std::tuple<int, bool, unsigned>> done;
    for (const ExerciseDone& e : exercises) done.emplace_back(e.exercise, e.finished, e.errors);
    return std::make_tuple(row, key, done);
  }
};

struct FileOfResults {
  std::string relative;  // from the class folder
  std::time_t time;
  std::vector<RowOfFile> rows;
};

std::string pupilKey(std::string_view cp437) { return upperCased(trim(cp437)); }

std::vector<RowOfFile> rowsOf(std::span<const uint8_t> bytes) {
  std::vector<RowOfFile> rows;
  for (const ResultSlot& slot : resultSlots(bytes)) {
    if (rows.empty() || rows.back().row != slot.row) {
      rows.push_back({slot.row, pupilKey(slot.name), std::string(trim(slot.name)), {}});
    }
    rows.back().exercises.push_back({slot.exercise, slot.finished, slot.errors});
  }
  return rows;
}

// A pupil while the files are read: the sittings, each with the form of the
// name that it gives.
struct PupilSittings {
  std::vector<std::pair<Sitting, std::string>> sittings;
};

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
  out.name = best.empty() ? "(sans prénom)" : cp437ToUtf8(best, true);
  for (auto& entry : s) out.sittings.push_back(std::move(entry.first));
  return out;
}

std::tm localDate(std::time_t time) {
  std::tm tm{};
  localtime_r(&time, &tm);
  return tm;
}

std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string dayAndMinute(std::time_t time) {
  const std::tm tm = localDate(time);
  return "le " + shortDate(time) + " à " + twoDigits(tm.tm_hour) + ":" + twoDigits(tm.tm_min);
}

// The most times that lie within one minute, and the first of them.
std::pair<std::size_t, std::time_t> busiestMinute(std::vector<std::time_t> times) {
  std::sort(times.begin(), times.end());
  std::pair<std::size_t, std::time_t> best{0, 0};
  for (std::size_t i = 0, j = 0; j < times.size(); ++j) {
    while (times[j] - times[i] >= 60) ++i;
    if (j - i + 1 > best.first) best = {j - i + 1, times[i]};
  }
  return best;
}

// Why the dates of a folder's files look lost, if they do. A copy that does
// not keep the dates gives every file the minute of the copy; a class's
// results files are saved at the ends of its sittings, minutes apart at the
// least. A file dated more than a day ahead comes from a clock set wrong.
std::optional<std::string> datesLostIn(const std::vector<std::time_t>& results, const std::vector<std::time_t>& data,
                                       std::time_t now) {
  const auto future = std::find_if(results.begin(), results.end(), [&](std::time_t t) { return t > now + 86400; });
  if (future != results.end()) {
    return "un fichier de résultats est daté " + dayAndMinute(*future) + ", dans l'avenir : l'horloge était fausse";
  }
  if (results.size() >= 3) {
    const auto [count, at] = busiestMinute(results);
    if (2 * count > results.size()) {
      return std::to_string(count) + " fichiers de résultats sur " + std::to_string(results.size()) +
             " datent de la même minute (" + dayAndMinute(at) + ")";
    }
  }
  if (results.size() >= 2 && data.size() >= 4 && busiestMinute(data).first == data.size()) {
    return "tous les fichiers du dossier (" + std::to_string(data.size()) + ") datent de la même minute (" +
           dayAndMinute(busiestMinute(data).second) + ")";
  }
  return std::nullopt;
}

// The rows of a later results file that are an older file's rows saved
// again, by the two ways a table comes to be saved twice:
// - saved during the class and again later: the later file holds every row
//   of the older one at its place, and maybe rows after them;
// - loaded, then pupils worked and the table was saved: the new pupils' rows
//   are written over the first rows, so the later file holds the older one's
//   last rows at their places, different rows before them and none after.
//   This takes two rows at least, and more than half of the older file's:
//   one or two pupils at the same places doing the same exercises with the
//   same errors in two sittings is real work.
// A row is its place in the table, the pupil and the exercises with their
// finished flags and errors.
std::vector<int> rowsSavedAgain(const FileOfResults& older, const FileOfResults& later) {
  std::map<int, decltype(std::declval<RowOfFile>().identity())> rows;
  for (const RowOfFile& r : later.rows) rows.emplace(r.row, r.identity());
  const auto same = [&](const RowOfFile& r) {
    const auto found = rows.find(r.row);
    return found != rows.end() && found->second == r.identity();
  };
  // The older file's last rows that the later one holds the same.
  std::size_t from = older.rows.size();
  while (from > 0 && same(older.rows[from - 1])) --from;
  if (from == older.rows.size()) return {};
  std::vector<int> repeated;
  for (std::size_t i = from; i < older.rows.size(); ++i) repeated.push_back(older.rows[i].row);
  if (from == 0) return repeated;
  const int last = older.rows.back().row;
  const bool overwritten = std::all_of(older.rows.begin(), older.rows.begin() + static_cast<std::ptrdiff_t>(from),
                                       [&](const RowOfFile& r) { return rows.count(r.row) > 0; });
  const bool nothingAfter = std::none_of(later.rows.begin(), later.rows.end(), [&](const RowOfFile& r) { return r.row > last; });
  if (overwritten && nothingAfter && repeated.size() >= 2 && 2 * repeated.size() > older.rows.size()) return repeated;
  return {};
}

void readProgram(const ProgramToRead& toRead, std::time_t now, ClassReading& reading) {
  ProgramResults program;
  program.name = toRead.name;
  std::vector<FileOfResults> files;
  std::vector<std::string> lost;
  for (const ProgramFolder& folder : toRead.folders) {
    if (!folder.prefix.empty()) program.folders.push_back(folder.prefix.substr(0, folder.prefix.size() - 1));
    std::vector<std::time_t> resultsTimes, dataTimes;
    for (const fs::directory_entry& entry : folder.entries) {
      if (!isDataName(entry.path())) continue;
      const fs::path path = folder.path / entry.path().filename();
      const std::string name = shownName(entry.path().filename().string());
      const auto skip = [&](std::string why) {
        if (isResultsName(path)) reading.results.skipped.push_back({shownPath(path), folder.prefix + name, std::move(why)});
      };
      if (const auto refused = linkRefused(folder.path, path, folder.prefix.empty() ? "du programme" : folder.prefix)) {
        skip(*refused);
        continue;
      }
      std::error_code ec;
      const fs::file_status status = fs::status(path, ec);
      if (!fs::is_regular_file(status)) {
        skip(fs::is_directory(status) ? "c'est un dossier" : "ce n'est pas un fichier ordinaire");
        continue;
      }
      const std::time_t time = modificationTime(path);
      dataTimes.push_back(time);
      if (!isResultsName(path)) continue;
      const auto size = fs::file_size(path, ec);
      if (!ec && size != static_cast<std::uintmax_t>(kResultsFileSize)) {
        skip(plural(size, "octet", "octets") + " ; un fichier de résultats en a " + std::to_string(kResultsFileSize));
        continue;
      }
      std::string why;
      const auto read = readRegularFile(path, why);
      if (!read || read->size() != static_cast<std::size_t>(kResultsFileSize)) {
        // The reason without the file's name, which the list gives.
        const std::string prefix = shownPath(path) + " : ";
        skip(!read && why.starts_with(prefix) ? why.substr(prefix.size()) : std::string("fichier illisible"));
        continue;
      }
      std::vector<RowOfFile> rows = rowsOf(*read);
      if (rows.empty()) continue;
      resultsTimes.push_back(time);
      files.push_back({folder.prefix + name, time, std::move(rows)});
    }
    if (const auto why = datesLostIn(resultsTimes, dataTimes, now)) {
      lost.push_back(toRead.folders.size() > 1 ? folder.prefix + " : " + *why : *why);
    }
  }
  if (!lost.empty()) {
    std::string why;
    for (const std::string& l : lost) why += (why.empty() ? "" : " ; ") + l;
    program.datesLost = why;
  }
  // Oldest first: a row that an older file holds already is not counted again.
  std::sort(files.begin(), files.end(), [](const FileOfResults& a, const FileOfResults& b) {
    return a.time != b.time ? a.time < b.time : a.relative < b.relative;
  });
  std::map<std::string, PupilSittings> pupils;
  for (std::size_t f = 0; f < files.size(); ++f) {
    const FileOfResults& file = files[f];
    std::set<int> repeated;
    for (std::size_t older = 0; older < f; ++older) {
      for (const int row : rowsSavedAgain(files[older], file)) repeated.insert(row);
    }
    // The rows of one pupil in this file are one sitting.
    std::map<std::string, std::size_t> here;
    bool any = false;
    for (const RowOfFile& row : file.rows) {
      if (repeated.count(row.row)) {
        ++program.repeatedRows;
        continue;
      }
      any = true;
      auto& sittings = pupils[row.key].sittings;
      auto found = here.find(row.key);
      if (found == here.end()) {
        found = here.emplace(row.key, sittings.size()).first;
        sittings.push_back({Sitting{file.time, file.relative, {}}, row.form});
      }
      auto& exercises = sittings[found->second].first.exercises;
      exercises.insert(exercises.end(), row.exercises.begin(), row.exercises.end());
    }
    if (!any) continue;
    if (program.files == 0 || file.time < program.first) program.first = file.time;
    if (program.files == 0 || file.time > program.last) program.last = file.time;
    ++program.files;
  }
  for (auto& [key, pupil] : pupils) program.pupils.push_back(gathered(pupil));
  std::sort(program.pupils.begin(), program.pupils.end(), [](const PupilResults& a, const PupilResults& b) {
    const std::string na = normalised(a.name), nb = normalised(b.name);
    return na != nb ? na < nb : a.name < b.name;
  });
  reading.results.programs.push_back(std::move(program));
}

}  // namespace

// ----- The model ---------------------------------------------------------------------------

std::size_t Sitting::finished() const {
  return static_cast<std::size_t>(
      std::count_if(exercises.begin(), exercises.end(), [](const ExerciseDone& e) { return e.finished; }));
}

std::size_t Sitting::unfinished() const { return exercises.size() - finished(); }

unsigned Sitting::finishedErrors() const {
  unsigned n = 0;
  for (const ExerciseDone& e : exercises) n += e.finished ? e.errors : 0;
  return n;
}

std::optional<double> Sitting::perFinished() const {
  const std::size_t n = finished();
  if (n == 0) return std::nullopt;
  return static_cast<double>(finishedErrors()) / static_cast<double>(n);
}

std::size_t PupilResults::finished() const {
  std::size_t n = 0;
  for (const Sitting& s : sittings) n += s.finished();
  return n;
}

std::size_t PupilResults::unfinished() const {
  std::size_t n = 0;
  for (const Sitting& s : sittings) n += s.unfinished();
  return n;
}

unsigned PupilResults::finishedErrors() const {
  unsigned n = 0;
  for (const Sitting& s : sittings) n += s.finishedErrors();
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

int ClassResults::repeatedRows() const {
  int n = 0;
  for (const ProgramResults& p : programs) n += p.repeatedRows;
  return n;
}

ClassReading readClass(const fs::path& folder, std::time_t now) {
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
  std::string why;
  const auto entries = listFolder(folder, why);
  if (!entries) {
    reading.faults.push_back(shownPath(folder) + " : " + why);
    return reading;
  }
  // A class folder holds a folder per program; each is reported, and the
  // folders whose names only letter case tells apart (objet, Objet) are
  // read together as their program.
  std::vector<ProgramToRead> programs;
  for (const ProgramInfo& p : allPrograms()) {
    ProgramToRead program{std::string(p.name), {}};
    bool named = false;
    for (const fs::directory_entry& entry : *entries) {
      const std::string name = entry.path().filename().string();
      if (programOfFolder(name) != &p || !entry.is_directory(ec)) continue;
      named = true;
      const fs::path path = folder / name;
      if (const auto refused = linkRefused(folder, path, "de la classe")) {
        reading.results.skipped.push_back({shownPath(path), shownName(name) + "/", *refused});
        continue;
      }
      const auto inside = listFolder(path, why);
      if (!inside) {
        reading.results.skipped.push_back({shownPath(path), shownName(name) + "/", why});
        continue;
      }
      program.folders.push_back({path, shownName(name) + "/", *inside});
    }
    if (named) programs.push_back(std::move(program));
  }
  if (!programs.empty()) {
    // Results files at the top of a class folder are reported under its name.
    if (std::any_of(entries->begin(), entries->end(),
                    [](const fs::directory_entry& e) { return isResultsName(e.path()); })) {
      programs.push_back({reading.results.name, {{folder, "", *entries}}});
    }
  } else if (const ProgramInfo* p = programOfFolder(normal.filename().string())) {
    // One program's folder: the class is the folder that holds it.
    programs.push_back({std::string(p->name), {{folder, "", *entries}}});
    if (normal.has_parent_path() && normal.parent_path() != normal) {
      reading.results.name = folderName(normal.parent_path());
    }
  } else {
    programs.push_back({reading.results.name, {{folder, "", *entries}}});
  }
  for (const ProgramToRead& p : programs) readProgram(p, now, reading);
  return reading;
}

// ----- Numbers, trends and dates ----------------------------------------------------------------

std::string decimal(double value) {
  const long tenths = std::lround(value * 10);
  return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10);
}

std::string perFinishedText(const PupilResults& pupil) {
  const std::size_t n = pupil.finished();
  return n == 0 ? "—" : decimal(static_cast<double>(pupil.finishedErrors()) / static_cast<double>(n));
}

Trend trendOf(const PupilResults& pupil, bool datesLost) {
  std::vector<double> values;
  for (const Sitting& s : pupil.sittings) {
    if (const auto v = s.perFinished()) values.push_back(*v);
  }
  Trend trend{TrendKind::TooFew, 0, 0, values.size()};
  if (datesLost) {
    trend.kind = TrendKind::DatesLost;
    return trend;
  }
  if (values.size() < kTrendSittings) return trend;
  const std::size_t half = values.size() / 2;
  const auto mean = [](auto from, auto to) {
    double sum = 0;
    for (auto it = from; it != to; ++it) sum += *it;
    return sum / static_cast<double>(to - from);
  };
  trend.earlier = mean(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half));
  trend.later = mean(values.end() - static_cast<std::ptrdiff_t>(half), values.end());
  const double change = trend.later - trend.earlier;
  // A small allowance, so that a difference of 0,5 as shown counts as one.
  trend.kind = change <= -kSteadyMargin + 1e-9 ? TrendKind::Fewer
               : change >= kSteadyMargin - 1e-9 ? TrendKind::More
                                                : TrendKind::NoNetChange;
  return trend;
}

std::string trendText(const Trend& trend) {
  const std::string figures = " (" + decimal(trend.earlier) + " → " + decimal(trend.later) + ")";
  switch (trend.kind) {
    case TrendKind::TooFew: return "trop peu de séances";
    case TrendKind::DatesLost: return "dates perdues";
    case TrendKind::Fewer: return "moins d'erreurs" + figures;
    case TrendKind::More: return "plus d'erreurs" + figures;
    case TrendKind::NoNetChange: break;
  }
  return "pas de changement net" + figures;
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
    if (p.datesLost) {
      out += "\nAttention : " + p.name + " : les dates des fichiers semblent perdues : " + *p.datesLost +
             ". Une copie ne les a sans doute pas gardées : pas d'évolution pour ce programme.\n";
    }
  }
  for (const ProgramResults& p : results.programs) {
    out += "\n" + p.name + " : ";
    if (p.files == 0) {
      out += "aucun résultat\n";
      continue;
    }
    out += plural(static_cast<std::size_t>(p.files), "séance", "séances") + "," + dateRange(p.first, p.last, shortDate);
    if (p.folders.size() > 1) {
      std::string names;
      for (const std::string& f : p.folders) names += (names.empty() ? "" : " et ") + f;
      out += " (dossiers " + names + " lus ensemble)";
    }
    out += "\n";
    std::size_t trendWidth = displayWidth("Évolution");
    for (const PupilResults& pupil : p.pupils) {
      trendWidth = std::max(trendWidth, displayWidth(trendText(trendOf(pupil, p.datesLost.has_value()))));
    }
    out += padRight("Élève", 16) + "  Séances  Finis  Non finis  Erreurs  Évolution\n";
    out += std::string(16, '-') + "  -------  -----  ---------  -------  " + std::string(trendWidth, '-') + "\n";
    for (const PupilResults& pupil : p.pupils) {
      out += padRight(pupil.name, 16) + "  " + padLeft(std::to_string(pupil.sittings.size()), 7) + "  " +
             padLeft(std::to_string(pupil.finished()), 5) + "  " + padLeft(std::to_string(pupil.unfinished()), 9) +
             "  " + padLeft(perFinishedText(pupil), 7) + "  " +
             trendText(trendOf(pupil, p.datesLost.has_value())) + "\n";
    }
  }
  out += "\nErreurs : en moyenne par exercice fini ; les exercices non finis sont comptés à part.\n"
         "Évolution : à partir de " + std::to_string(kTrendSittings) +
         " séances avec un exercice fini, les erreurs par exercice fini de la\n"
         "seconde moitié des séances comparées à celles de la première moitié ; un écart\n"
         "de moins de 0,5 : « pas de changement net ».\n";
  if (const int repeated = results.repeatedRows()) {
    out += plural(static_cast<std::size_t>(repeated), "ligne d'élève", "lignes d'élèves") +
           (repeated == 1 ? " déjà comptée dans un fichier plus ancien n'a pas été recomptée"
                          : " déjà comptées dans un fichier plus ancien n'ont pas été recomptées") +
           " (le tableau des résultats enregistré une seconde fois).\n";
  }
  return out;
}

std::string classCsv(const ClassResults& results) {
  std::string out(kUtf8Bom);
  out += "programme;élève;séance;date;fichier;exercice;fini;erreurs\n";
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
  const auto twice = [&](std::string_view option) {
    why = std::string(option) + " est donné deux fois";
    return false;
  };
  const auto value = [&](std::size_t& i, std::string_view option, std::string_view name,
                         std::string_view what) -> std::optional<std::string> {
    if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].starts_with("--")) {
      why = "il manque " + std::string(name) + " après " + std::string(option) + " (" + std::string(what) + ")";
      return std::nullopt;
    }
    return args[++i];
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--csv") {
      if (options.csv) return twice("--csv");
      options.csv = true;
    } else if (args[i] == "--html") {
      if (options.page) return twice("--html");
      const auto page = value(i, "--html", "FICHIER", "la page à écrire");
      if (!page) return false;
      options.page = *page;
    } else if (args[i] == "--titre") {
      if (options.title) return twice("--titre");
      const auto title = value(i, "--titre", "TITRE", "le titre de la page");
      if (!title) return false;
      options.title = *title;
    } else if (args[i] == "--remplacer") {
      if (options.replace) return twice("--remplacer");
      options.replace = true;
    } else if (args[i].starts_with("--")) {
      why = "option inconnue « " + args[i] + " » : --csv, --html FICHIER, --titre TITRE, --remplacer";
      return false;
    } else if (folder) {
      why = "« " + args[i] + " » est de trop";
      return false;
    } else {
      options.folder = args[i];
      folder = true;
    }
  }
  if (!folder) {
    why = "il manque DOSSIER (le dossier de la classe)";
    return false;
  }
  if (!options.page && (options.title || options.replace)) {
    why = std::string(options.title ? "--titre" : "--remplacer") + " ne va qu'avec --html FICHIER";
    return false;
  }
  return true;
}

namespace {

// Why the page may not be written where it was asked, if it may not: over a
// data file of the programs, never; over a file that is not a page of the
// tool, only when asked to replace it.
std::optional<std::string> pageRefused(const fs::path& page, bool replace) {
  if (isDataName(page)) {
    return shownPath(page) + " : ce nom est celui d'un fichier des programmes (" +
           shownName(page.extension().string()) +
           ") : la page n'est pas écrite ; donnez-lui un nom en .html, par exemple bilan.html";
  }
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(page, ec)) || replace) return std::nullopt;
  std::string why;
  const auto bytes = readRegularFile(page, why);
  const std::string head = bytes ? std::string(bytes->begin(), bytes->begin() + std::min<std::size_t>(bytes->size(), 2048))
                                 : std::string();
  if (head.find(kPageMark) != std::string::npos) return std::nullopt;
  return shownPath(page) +
         " : ce fichier existe et n'est pas une page de bilan écrite par exo-fichiers : il n'est pas remplacé "
         "(--remplacer pour le remplacer quand même)";
}

}  // namespace

int bilan(const BilanOptions& options, std::ostream& out, std::ostream& err) {
  const ClassReading reading = readClass(options.folder, std::time(nullptr));
  const ClassResults& results = reading.results;
  for (const SkippedFile& f : results.skipped) err << f.path << " : " << f.why << " : ignoré\n";
  if (!reading.faults.empty()) {
    for (const std::string& fault : reading.faults) err << fault << "\n";
    err << "Le bilan n'est pas fait : rien n'a été écrit.\n";
    return kBadInput;
  }
  if (options.page) {
    if (const auto refused = pageRefused(*options.page, options.replace)) {
      err << *refused << "\n" << "Le bilan n'est pas fait : rien n'a été écrit.\n";
      return kBadInput;
    }
    const std::string page = classPage(results, options.title);
    const FileToWrite file{*options.page, std::vector<uint8_t>(page.begin(), page.end())};
    std::string why;
    if (!writeFiles(std::span(&file, 1), why)) {
      err << why << "\n";
      return kBadInput;
    }
  }
  out << (options.csv ? classCsv(results) : classTable(results));
  if (options.csv) {
    for (const ProgramResults& p : results.programs) {
      if (p.datesLost) err << "Attention : " << p.name << " : les dates des fichiers semblent perdues : " << *p.datesLost << "\n";
    }
    if (const int repeated = results.repeatedRows()) {
      err << repeated << (repeated == 1 ? " ligne déjà comptée dans un fichier plus ancien n'est pas reprise.\n"
                                        : " lignes déjà comptées dans un fichier plus ancien ne sont pas reprises.\n");
    }
  }
  if (!results.skipped.empty()) {
    const std::size_t n = results.skipped.size();
    err << (n == 1 ? "1 fichier ignoré : le bilan est fait sans lui.\n"
                   : std::to_string(n) + " fichiers ignorés : le bilan est fait sans eux.\n");
  }
  if (options.page) err << "Page écrite : " << shownPath(*options.page) << "\n";
  return kDone;
}

}  // namespace exo::tool
