// The class at a glance: every results file of a class folder (the folders
// objet, phrase, pronom and sujet in it, or one folder), gathered per program
// and per pupil, told as a table, as CSV for a spreadsheet, or as a page with
// a small chart per pupil (exo-fichiers bilan).
#pragma once

#include <ctime>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace exo::tool {

// One exercise done: one result slot of a results file.
struct ExerciseDone {
  int exercise;  // 1 to 4
  bool finished;
  unsigned errors;
};

// One pupil in one results file: the file's date and the exercises done
// there (the rows of the same pupil in one file are one sitting).
struct Sitting {
  std::time_t time = 0;  // the file's modification time
  std::string file;      // the file's name from the class folder, UTF-8
  std::vector<ExerciseDone> exercises;
  std::size_t finished() const;
  std::size_t unfinished() const;
  unsigned finishedErrors() const;  // the errors of the finished exercises
  // Errors per finished exercise; none when no exercise was finished.
  std::optional<double> perFinished() const;
};

struct PupilResults {
  std::string name;               // UTF-8: the form that the name has most often
  std::vector<Sitting> sittings;  // oldest first
  std::size_t finished() const;
  std::size_t unfinished() const;
  unsigned finishedErrors() const;
};

// One program's folder (or the folders that only letter case tells apart):
// its pupils in alphabetical order.
struct ProgramResults {
  std::string name;      // "exo-objet"..., or the name of a folder of another name
  int files = 0;         // results files that gave at least one result
  int repeatedRows = 0;  // rows left out: already counted in an earlier file
  std::time_t first = 0, last = 0;
  std::vector<PupilResults> pupils;
  std::vector<std::string> folders;  // the folders read, from the class folder ("objet", "Objet")
  // Why the files' dates look lost (French), when they do: then the report
  // shows no trend and no chart for the program.
  std::optional<std::string> datesLost;
};

// A file or folder left out of the report, with why.
struct SkippedFile {
  std::string path;      // as reached from the folder given
  std::string relative;  // from the class folder: "pronom/VIEUX.RES"
  std::string why;
};

struct ClassResults {
  std::string name;  // the class folder's name
  std::vector<ProgramResults> programs;
  std::vector<SkippedFile> skipped;
  bool empty() const;
  std::time_t first() const;
  std::time_t last() const;
  int repeatedRows() const;
};

// What the folder gave. The report cannot be made when there are faults (a
// folder that does not exist or cannot be read); a file that is not a results
// file, cannot be read, or is a link that leads out of its folder is left
// out and named in skipped.
struct ClassReading {
  ClassResults results;
  std::vector<std::string> faults;
};
// `now` is the time against which a date in the future is told.
ClassReading readClass(const std::filesystem::path& folder, std::time_t now);

// The table for the terminal: one line per pupil and program, the warnings
// about dates first.
std::string classTable(const ClassResults& results);
// CSV for a spreadsheet: one line per pupil, sitting and exercise (";"
// between fields, dates as AAAA-MM-JJ), UTF-8 behind a byte-order mark.
std::string classCsv(const ClassResults& results);
// The page: self-contained XHTML-compatible HTML5 with, per program, the
// table and a small chart per pupil on the same scales, the pupil's figures
// beside it. `title` is the page's title; none: "Bilan de la classe « ... »".
std::string classPage(const ClassResults& results, const std::optional<std::string>& title = std::nullopt);
// The mark by which a page that the tool wrote is known (in its head).
inline constexpr std::string_view kPageMark = "<meta name=\"generator\" content=\"exo-fichiers bilan\"/>";

// Shared by the table and the page.
// A number of errors per exercise with one decimal and a decimal comma ("2,5").
std::string decimal(double value);
// The pupil's errors per finished exercise, or "—" when none was finished.
std::string perFinishedText(const PupilResults& pupil);

// The trend compares the mean errors per finished exercise of the later half
// of the pupil's sittings (those with a finished exercise) with the earlier
// half's; the middle sitting of an odd number is in neither. It is told from
// kTrendSittings such sittings on; a difference below kSteadyMargin is no net
// change.
inline constexpr std::size_t kTrendSittings = 4;
inline constexpr double kSteadyMargin = 0.5;
enum class TrendKind { TooFew, DatesLost, Fewer, More, NoNetChange };
struct Trend {
  TrendKind kind;
  double earlier = 0, later = 0;  // the two halves' means
  std::size_t sittings = 0;       // sittings with a finished exercise
};
Trend trendOf(const PupilResults& pupil, bool datesLost);
// "moins d'erreurs (4,0 → 1,0)", "pas de changement net (2,0 → 2,2)",
// "trop peu de séances", "dates perdues"...
std::string trendText(const Trend& trend);

std::string isoDate(std::time_t time);    // 2024-09-02
std::string shortDate(std::time_t time);  // 02/09/2024
std::string longDate(std::time_t time);   // 2 septembre 2024, 1er octobre 2024
// " du 02/09/2024 au 16/09/2024", or " le 02/09/2024" for a single day.
std::string dateRange(std::time_t first, std::time_t last, std::string (*format)(std::time_t));

// exo-fichiers bilan DOSSIER [--csv] [--html FICHIER [--titre TITRE] [--remplacer]]
struct BilanOptions {
  std::filesystem::path folder;
  bool csv = false;
  std::optional<std::filesystem::path> page;
  std::optional<std::string> title;
  bool replace = false;  // an existing file that is not a page of the tool may be replaced
};
// False on a wrong command line, with what is wrong in why.
bool parseBilanArguments(std::span<const std::string> args, BilanOptions& options, std::string& why);
// The report on out (the table, or the CSV), the page into its file; the
// notes and faults on err. 0 done, 1 bad input (nothing written).
int bilan(const BilanOptions& options, std::ostream& out, std::ostream& err);

}  // namespace exo::tool
