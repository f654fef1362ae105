// The class at a glance: every results file of a class folder (the folders
// objet, phrase, pronom and sujet in it, or one folder), gathered per program
// and per pupil, told as a table, as CSV for a spreadsheet, or as a page with
// a chart per program (exo-fichiers bilan).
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
  std::string file;      // the file's name, UTF-8
  std::vector<ExerciseDone> exercises;
  unsigned errors() const;
};

struct PupilResults {
  std::string name;               // UTF-8: the form that the name has most often
  std::vector<Sitting> sittings;  // oldest first
  std::size_t exercises() const;
  std::size_t finished() const;
  unsigned errors() const;
};

// One program's folder: its pupils in alphabetical order.
struct ProgramResults {
  std::string name;  // "exo-objet"..., or the name of a folder of another name
  int files = 0;     // results files that hold at least one result
  std::time_t first = 0, last = 0;
  std::vector<PupilResults> pupils;
};

// A file left out of the report, with why.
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
};

// What the folder gave. The report cannot be made when there are faults (a
// folder that does not exist, a file that cannot be read); files that are
// not results files by their size are left out and named in skipped.
struct ClassReading {
  ClassResults results;
  std::vector<std::string> faults;
};
ClassReading readClass(const std::filesystem::path& folder);

// The table for the terminal: one line per pupil and program.
std::string classTable(const ClassResults& results);
// CSV: one line per pupil, sitting and exercise (";" between fields,
// dates as AAAA-MM-JJ).
std::string classCsv(const ClassResults& results);
// The page: self-contained XHTML-compatible HTML5 with the same table and,
// per program, an SVG chart of each pupil's errors per sitting with its
// numbers in a table beside it.
std::string classPage(const ClassResults& results);

// Shared by the table and the page.
// Errors per exercise with one decimal and a decimal comma ("2,5").
std::string perExercise(unsigned errors, std::size_t exercises);
// Errors per exercise in tenths, rounded as perExercise shows them.
long perExerciseTenths(unsigned errors, std::size_t exercises);
enum class Trend { OneSitting, Falling, Rising, Steady };
// From the pupil's first sitting to the last, errors per exercise as shown.
Trend trendOf(const PupilResults& pupil);
// "en baisse (4,0 → 1,0)", "stable (2,0)", "une seule séance"...
std::string trendText(const PupilResults& pupil);
std::string isoDate(std::time_t time);    // 2024-09-02
std::string shortDate(std::time_t time);  // 02/09/2024
std::string longDate(std::time_t time);   // 2 septembre 2024, 1er octobre 2024
// " du 02/09/2024 au 16/09/2024", or " le 02/09/2024" for a single day.
std::string dateRange(std::time_t first, std::time_t last, std::string (*format)(std::time_t));

// exo-fichiers bilan DOSSIER [--csv] [--html FICHIER]
struct BilanOptions {
  std::filesystem::path folder;
  bool csv = false;
  std::optional<std::filesystem::path> page;
};
// False on a wrong command line, with what is wrong in why.
bool parseBilanArguments(std::span<const std::string> args, BilanOptions& options, std::string& why);
// The report on out (the table, or the CSV), the page into its file; the
// notes and faults on err. 0 done, 1 bad input (nothing written).
int bilan(const BilanOptions& options, std::ostream& out, std::ostream& err);

}  // namespace exo::tool
