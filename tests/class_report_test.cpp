// exo-fichiers bilan: the report of a class made by the test (three sittings
// of a few pupils in two programs), as a table, as CSV and as a page that a
// strict XML parser reads and headless Chromium draws; the folders, links
// and files that it takes, rows saved twice, dates that a copy lost, and the
// faults of its input. exo-fichiers archiver and extraire: the class taken
// elsewhere and back with its dates, and archives that would write outside it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/data.h"
#include "fichiers/cli/cli.h"
#include "fichiers/reports/class_report.h"
#include "scenario.h"
#include "teacher_session.h"

extern char** environ;

namespace fs = std::filesystem;

namespace exo::test {
namespace {

using tool::shortDate;

struct Slot {
  int exercise;  // 1 to 4
  bool finished;
  unsigned errors;
};
struct Row {
  std::string name;  // CP437
  std::vector<Slot> slots;
};

// 10:00 local time on that day: the same date in every time zone's reading.
std::time_t day(int year, int month, int dayOfMonth) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = dayOfMonth;
  tm.tm_hour = 10;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

void setTime(const fs::path& path, std::time_t time) {
  fs::last_write_time(path, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(time)));
}

// A results file as the programs save it, dated.
void writeResults(const fs::path& path, const std::vector<Row>& rows, std::time_t time) {
  ResultsTable table;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    StudentRow& row = table.rows[r];
    setFieldText(row.firstName, kFirstNameSize, rows[r].name);
    for (std::size_t s = 0; s < rows[r].slots.size(); ++s) {
      row.slotExercise[s] = static_cast<uint8_t>(rows[r].slots[s].exercise - 1);
      row.slotFinished[s] = rows[r].slots[s].finished ? 1 : 0;
      row.setErrors(static_cast<int>(s), static_cast<uint16_t>(rows[r].slots[s].errors));
    }
  }
  std::vector<char> bytes(kResultsFileSize, 0);
  std::memcpy(bytes.data(), table.rows.data(), sizeof table.rows);
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  setTime(path, time);
}

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The class: exo-objet on three Mondays, exo-pronom on three Tuesdays, no
// result yet in exo-phrase. "LÉA" is Léa; Léa came twice on the third
// Monday (two rows of one file: one sitting). VIEUX.RES is not a results
// file; notes.txt is not looked at.
fs::path makeClass(const fs::path& root) {
  const fs::path c = root / "classe-test";
  for (const char* folder : {"objet", "phrase", "pronom"}) fs::create_directories(c / folder);
  writeResults(c / "objet" / "LUNDI1.res",
               {{"L\x82" "a", {{1, true, 4}, {2, true, 4}}}, {"Paul", {{1, true, 2}}}}, day(2024, 9, 2));
  writeResults(c / "objet" / "LUNDI2.res",
               {{"L\x90" "A", {{3, false, 3}}}, {"Paul", {{2, true, 1}}}, {"Tom & Jo", {{1, true, 0}}}},
               day(2024, 9, 9));
  writeResults(c / "objet" / "LUNDI3.res",
               {{"L\x82" "a", {{4, true, 1}}}, {"Paul", {{3, true, 3}}}, {"L\x82" "a", {{1, true, 1}}}},
               day(2024, 9, 16));
  writeResults(c / "pronom" / "MARDI1.res", {{"Paul", {{1, true, 5}}}}, day(2024, 9, 3));
  writeResults(c / "pronom" / "MARDI2.res", {{"Paul", {{2, true, 5}}}, {"L\x82" "a", {{1, false, 2}}}},
               day(2024, 9, 10));
  writeResults(c / "pronom" / "MARDI3.res", {{"Paul", {{3, true, 5}}}}, day(2024, 9, 17));
  std::ofstream(c / "pronom" / "VIEUX.RES") << std::string(100, 'x');
  std::ofstream(c / "objet" / "notes.txt") << "à revoir\n";
  return c;
}

struct ToolRun {
  int status;
  std::string out, err;
};

ToolRun runTool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  std::istringstream in;
  const int status = tool::runTool(args, out, err, in);
  return {status, out.str(), err.str()};
}

// ----- The table and the CSV ----------------------------------------------------------------

constexpr std::string_view kTableNotes =
    "Erreurs : en moyenne par exercice fini ; les exercices non finis sont comptés à part.\n"
    "Évolution : à partir de 4 séances avec un exercice fini, les erreurs par exercice fini de la\n"
    "seconde moitié des séances comparées à celles de la première moitié ; un écart\n"
    "de moins de 0,5 : « pas de changement net ».\n";

TEST(ClassReport, TheTableHasALinePerPupilAndProgram) {
  ClassFolder folder;
  const fs::path c = makeClass(folder.path);
  const ToolRun run = runTool({"bilan", c.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  // Léa's unfinished exercise 3 is counted apart: 2,5 errors per finished
  // exercise (10 errors over 4), not 2,6 over the 5 done.
  EXPECT_EQ(run.out,
            "Bilan de la classe « classe-test », du 02/09/2024 au 17/09/2024\n"
            "\n"
            "exo-objet : 3 séances, du 02/09/2024 au 16/09/2024\n"
            "Élève             Séances  Finis  Non finis  Erreurs  Évolution\n"
            "----------------  -------  -----  ---------  -------  -------------------\n"
            "Léa                     3      4          1      2,5  trop peu de séances\n"
            "Paul                    3      3          0      2,0  trop peu de séances\n"
            "Tom & Jo                1      1          0      0,0  trop peu de séances\n"
            "\n"
            "exo-phrase : aucun résultat\n"
            "\n"
            "exo-pronom : 3 séances, du 03/09/2024 au 17/09/2024\n"
            "Élève             Séances  Finis  Non finis  Erreurs  Évolution\n"
            "----------------  -------  -----  ---------  -------  -------------------\n"
            "Léa                     1      0          1        —  trop peu de séances\n"
            "Paul                    3      3          0      5,0  trop peu de séances\n"
            "\n" + std::string(kTableNotes));
  // The file of another size is named, left out and counted.
  EXPECT_EQ(run.err, (c / "pronom" / "VIEUX.RES").string() +
                         " : 100 octets ; un fichier de résultats en a 272 : ignoré\n"
                         "1 fichier ignoré : le bilan est fait sans lui.\n");
}

// A pupil's sittings, each the errors of one finished exercise (-1: one
// exercise left unfinished with no error, as one opened and left at once).
tool::PupilResults pupilWith(const std::vector<int>& errors) {
  tool::PupilResults pupil{"Paul", {}};
  for (std::size_t i = 0; i < errors.size(); ++i) {
    tool::Sitting s{day(2024, 9, 2) + static_cast<std::time_t>(i) * 7 * 86400, "S.res", {}};
    if (errors[i] < 0) {
      s.exercises.push_back({1, false, 0});
    } else {
      s.exercises.push_back({1, true, static_cast<unsigned>(errors[i])});
    }
    pupil.sittings.push_back(s);
  }
  return pupil;
}

TEST(ClassReport, TheTrendComparesTheLaterHalfOfTheSittingsWithTheEarlierHalf) {
  struct Case {
    std::vector<int> errors;
    std::string trend;
  };
  const Case cases[] = {
      // Every sitting counts, not the first and the last alone.
      {{3, 5, 6, 4, 7, 2}, "pas de changement net (4,7 → 4,3)"},
      {{5, 5, 4, 3}, "moins d'erreurs (5,0 → 3,5)"},
      {{3, 3, 5, 3, 6}, "plus d'erreurs (3,0 → 4,5)"},  // the middle sitting is in neither half
      {{2, 2, 3, 2}, "plus d'erreurs (2,0 → 2,5)"},  // a difference of 0,5 is one
      {{4, 4, 4, 4, 4, 5}, "pas de changement net (4,0 → 4,3)"},
      {{2, 2, 2, 2}, "pas de changement net (2,0 → 2,0)"},
      {{4, 4, 1}, "trop peu de séances"},
      // Exercises opened and left at once are no sitting of the trend, and
      // do not show a pupil who gave up as improving.
      {{3, 3, 3, -1, -1, -1}, "trop peu de séances"},
      {{3, 3, 3, 3, -1, -1}, "pas de changement net (3,0 → 3,0)"},
  };
  for (const Case& c : cases) {
    const tool::PupilResults pupil = pupilWith(c.errors);
    EXPECT_EQ(tool::trendText(tool::trendOf(pupil, false)), c.trend) << ::testing::PrintToString(c.errors);
    EXPECT_EQ(tool::trendText(tool::trendOf(pupil, true)), "dates perdues");
  }
  // Unfinished exercises count apart, and their errors in none of the means.
  const tool::PupilResults hugo = pupilWith({3, 3, -1});
  EXPECT_EQ(tool::perFinishedText(hugo), "3,0");
  EXPECT_EQ(hugo.unfinished(), 1u);
  EXPECT_EQ(tool::perFinishedText(pupilWith({-1})), "—");
}

TEST(ClassReport, TheCsvHasALinePerPupilSittingAndExerciseForASpreadsheet) {
  ClassFolder folder;
  const fs::path c = makeClass(folder.path);
  // A first name that a spreadsheet would take for a formula.
  writeResults(c / "phrase" / "JEUDI.res", {{"=HYPERLINK(\"x\")", {{1, true, 1}}}, {"-1+2", {{2, true, 0}}}},
               day(2024, 9, 5));
  const ToolRun run = runTool({"bilan", c.string(), "--csv"});
  EXPECT_EQ(run.status, 0) << run.err;
  // UTF-8 behind its byte-order mark, by which spreadsheets know it.
  EXPECT_EQ(run.out,
            "\xEF\xBB\xBFprogramme;élève;séance;date;fichier;exercice;fini;erreurs\n"
            "exo-objet;Léa;1;2024-09-02;objet/LUNDI1.res;1;oui;4\n"
            "exo-objet;Léa;1;2024-09-02;objet/LUNDI1.res;2;oui;4\n"
            "exo-objet;Léa;2;2024-09-09;objet/LUNDI2.res;3;non;3\n"
            "exo-objet;Léa;3;2024-09-16;objet/LUNDI3.res;4;oui;1\n"
            "exo-objet;Léa;3;2024-09-16;objet/LUNDI3.res;1;oui;1\n"
            "exo-objet;Paul;1;2024-09-02;objet/LUNDI1.res;1;oui;2\n"
            "exo-objet;Paul;2;2024-09-09;objet/LUNDI2.res;2;oui;1\n"
            "exo-objet;Paul;3;2024-09-16;objet/LUNDI3.res;3;oui;3\n"
            "exo-objet;Tom & Jo;1;2024-09-09;objet/LUNDI2.res;1;oui;0\n"
            "exo-phrase;'-1+2;1;2024-09-05;phrase/JEUDI.res;2;oui;0\n"
            "exo-phrase;\"'=HYPERLINK(\"\"x\"\")\";1;2024-09-05;phrase/JEUDI.res;1;oui;1\n"
            "exo-pronom;Léa;1;2024-09-10;pronom/MARDI2.res;1;non;2\n"
            "exo-pronom;Paul;1;2024-09-03;pronom/MARDI1.res;1;oui;5\n"
            "exo-pronom;Paul;2;2024-09-10;pronom/MARDI2.res;2;oui;5\n"
            "exo-pronom;Paul;3;2024-09-17;pronom/MARDI3.res;3;oui;5\n");
  // resultats' CSV alike.
  const ToolRun one = runTool({"resultats", (c / "phrase" / "JEUDI.res").string(), "--csv"});
  EXPECT_EQ(one.out, "\xEF\xBB\xBFprénom;exercice;fini;erreurs\n"
                     "\"'=HYPERLINK(\"\"x\"\")\";1;oui;1\n"
                     "'-1+2;2;oui;0\n");
}

TEST(ClassReport, OneProgramsFolderOrAnyFolderOfResultsIsOneProgram) {
  ClassFolder folder;
  const fs::path c = makeClass(folder.path);
  // A program's folder: named by its program, the class by the folder above.
  const ToolRun objet = runTool({"bilan", (c / "objet").string() + "/"});
  EXPECT_EQ(objet.status, 0) << objet.err;
  EXPECT_EQ(objet.out.substr(0, objet.out.find("Élève")),
            "Bilan de la classe « classe-test », du 02/09/2024 au 16/09/2024\n"
            "\n"
            "exo-objet : 3 séances, du 02/09/2024 au 16/09/2024\n");
  EXPECT_EQ(objet.out.find("exo-pronom"), std::string::npos);
  // Results files at the top of a class folder: under the folder's name, last.
  writeResults(c / "ANCIEN.res", {{"Paul", {{1, true, 9}}}}, day(2024, 6, 28));
  const ToolRun top = runTool({"bilan", c.string()});
  EXPECT_NE(top.out.find("\nclasse-test : 1 séance, le 28/06/2024\n"), std::string::npos) << top.out;
  EXPECT_GT(top.out.find("classe-test : 1 séance"), top.out.find("exo-pronom : 3 séances"));
  EXPECT_EQ(top.out.rfind("Bilan de la classe « classe-test », du 28/06/2024 au 17/09/2024\n", 0), 0u) << top.out;
  // Any other folder: named by its own name. A name within a sitting keeps
  // the form that it has most often, with no space at its ends.
  const fs::path lundi = folder.path / "lundi";
  fs::create_directories(lundi);
  writeResults(lundi / "a.res", {{"zo\x82 ", {{2, true, 7}}}}, day(2025, 1, 6));
  writeResults(lundi / "b.Res", {{"Zo\x82", {{3, true, 1}}}}, day(2025, 1, 1));
  writeResults(lundi / "c.res", {{"Zo\x82", {{4, false, 0}}}}, day(2024, 12, 20));
  writeResults(lundi / "d.res", {{"ZO\x90", {{4, true, 3}}}}, day(2025, 1, 13));
  writeResults(lundi / "e.res", {{"Zo\x82", {{1, true, 9}}}}, day(2025, 1, 20));
  const ToolRun other = runTool({"bilan", lundi.string(), "--csv"});
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(other.out,
            "\xEF\xBB\xBFprogramme;élève;séance;date;fichier;exercice;fini;erreurs\n"
            "lundi;Zoé;1;2024-12-20;c.res;4;non;0\n"
            "lundi;Zoé;2;2025-01-01;b.Res;3;oui;1\n"
            "lundi;Zoé;3;2025-01-06;a.res;2;oui;7\n"
            "lundi;Zoé;4;2025-01-13;d.res;4;oui;3\n"
            "lundi;Zoé;5;2025-01-20;e.res;1;oui;9\n");
  const ToolRun table = runTool({"bilan", lundi.string()});
  EXPECT_NE(table.out.find("Bilan de la classe « lundi », du 20/12/2024 au 20/01/2025\n\n"
                           "lundi : 5 séances, du 20/12/2024 au 20/01/2025\n"),
            std::string::npos)
      << table.out;
  // Four sittings with a finished exercise: 1, 7 | 3, 9.
  EXPECT_NE(table.out.find("Zoé                     5      4          1      5,0  plus d'erreurs (4,0 → 6,0)\n"),
            std::string::npos)
      << table.out;
}

// ----- Each piece of work counted once -------------------------------------------------------

TEST(ClassReport, ARowSavedAgainInALaterFileIsCountedOnceInTheEarliest) {
  ClassFolder folder;
  const fs::path c = folder.path / "classe";
  fs::create_directories(c / "objet");
  const std::time_t tuesday = day(2024, 9, 3);
  // The teacher saved the table during the class (MARDI.res: Léa and Paul);
  // Tom came after, and the end save wrote the whole table again.
  const Row lea{"L\x82" "a", {{1, true, 4}, {2, true, 2}}};
  const Row paul{"Paul", {{1, true, 5}}};
  const Row tom{"Tom", {{1, true, 1}}};
  writeResults(c / "objet" / "MARDI.res", {lea, paul}, tuesday + 20 * 60);
  writeResults(c / "objet" / "Tom1.res", {lea, paul, tom}, tuesday + 50 * 60);
  // A week later: Tom1.res loaded before the class, Zoé's row written over
  // Léa's, and the table saved: Paul's and Tom's rows come again.
  writeResults(c / "objet" / "Zoe.res", {{"Zo\x82", {{3, true, 0}}}, paul, tom}, tuesday + 7 * 86400);
  // Two weeks later, Paul did exercise 1 with 5 errors again, at the same
  // place of the table: that is new work, not a copy.
  writeResults(c / "objet" / "MARDI3.res", {{"L\x82" "a", {{3, true, 1}}}, paul}, tuesday + 14 * 86400);
  const ToolRun run = runTool({"bilan", c.string(), "--csv"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "\xEF\xBB\xBFprogramme;élève;séance;date;fichier;exercice;fini;erreurs\n"
            "exo-objet;Léa;1;2024-09-03;objet/MARDI.res;1;oui;4\n"
            "exo-objet;Léa;1;2024-09-03;objet/MARDI.res;2;oui;2\n"
            "exo-objet;Léa;2;2024-09-17;objet/MARDI3.res;3;oui;1\n"
            "exo-objet;Paul;1;2024-09-03;objet/MARDI.res;1;oui;5\n"
            "exo-objet;Paul;2;2024-09-17;objet/MARDI3.res;1;oui;5\n"
            "exo-objet;Tom;1;2024-09-03;objet/Tom1.res;1;oui;1\n"
            "exo-objet;Zoé;1;2024-09-10;objet/Zoe.res;3;oui;0\n");
  EXPECT_EQ(run.err, "4 lignes déjà comptées dans un fichier plus ancien ne sont pas reprises.\n");
  const ToolRun table = runTool({"bilan", c.string()});
  EXPECT_NE(table.out.find("exo-objet : 4 séances, du 03/09/2024 au 17/09/2024\n"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("\n4 lignes d'élèves déjà comptées dans un fichier plus ancien n'ont pas été recomptées "
                           "(le tableau des résultats enregistré une seconde fois).\n"),
            std::string::npos)
      << table.out;
  // A file that only repeats an older one is no sitting of its own.
  writeResults(c / "objet" / "COPIE.res", {lea, paul}, tuesday + 15 * 86400);
  EXPECT_NE(runTool({"bilan", c.string()}).out.find("exo-objet : 4 séances, du 03/09/2024 au 17/09/2024\n"),
            std::string::npos);
}

// A pupil who does the same exercise with the same errors at the same place
// of the table every week has a sitting every week.
TEST(ClassReport, TheSameRowInEverySittingIsCountedInEach) {
  ClassFolder folder;
  const fs::path objet = folder.path / "objet";
  fs::create_directories(objet);
  for (int week = 0; week < 5; ++week) {
    writeResults(objet / ("S" + std::to_string(week) + ".res"),
                 {{"L\x82" "a", {{1, true, static_cast<unsigned>(week)}}},
                  {"Paul", {{2, true, static_cast<unsigned>(5 - week)}}},
                  {"Hugo", {{1, true, 0}}},
                  {"Tom", {{1, true, 2}}}},
                 day(2024, 9, 2) + week * 7 * 86400);
  }
  const ToolRun run = runTool({"bilan", objet.string()});
  EXPECT_NE(run.out.find("Hugo                    5      5          0      0,0  pas de changement net (0,0 → 0,0)\n"
                         "Léa                     5      5          0      2,0  plus d'erreurs (0,5 → 3,5)\n"
                         "Paul                    5      5          0      3,0  moins d'erreurs (4,5 → 1,5)\n"
                         "Tom                     5      5          0      2,0  pas de changement net (2,0 → 2,0)\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("déjà comptée"), std::string::npos) << run.out;
}

// The class as the program plays it: Léa and Paul, the teacher saves the
// results during the class (MARDI.res), then Tom, then FIN; a week later the
// teacher loads MARDI.res before Zoé works. Each pupil's work is in the
// report once.
TEST(ClassReport, AClassPlayedThroughTheProgramCountsEachPupilsWorkOnce) {
  ClassFolder folder;
  const fs::path c = folder.path / "classe";
  const fs::path objet = c / "objet";
  std::vector<std::string> before;
  const auto newResults = [&](const TeacherSession& s) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(s.folder.path)) {
      const std::string name = e.path().filename().string();
      if (name.ends_with(".res") && std::find(before.begin(), before.end(), name) == before.end()) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  // FIN, and the results files that the program wrote.
  const auto endOfClass = [&](TeacherSession& s) {
    s.type("FIN");
    s.enter();
    EXPECT_TRUE(s.runProgram()) << s.dump();
    return newResults(s);
  };
  // The files get the times of a real class: the sittings last longer than
  // the test.
  const std::time_t tuesday = day(2024, 9, 3);
  {
    TeacherSession s;
    s.sentence(0, 0, "il dort");
    s.pupilLeavesAtOnce("L\x82" "a");
    s.pupilLeavesAtOnce("Paul");
    s.teacher();
    s.command(11);  // "Sauvegarde des résultats"
    s.entry(0);     // the new-name entry
    s.newName("MARDI", "");
    s.confirm();
    s.command(14);
    s.pupilLeavesAtOnce("Tom");
    const std::vector<std::string> written = endOfClass(s);
    ASSERT_EQ(written, (std::vector<std::string>{"MARDI.res", "Tom.res"}));
    fs::create_directories(objet);
    for (const fs::directory_entry& e : fs::directory_iterator(s.folder.path)) {
      fs::copy_file(e.path(), objet / e.path().filename());
      setTime(objet / e.path().filename(), e.path().filename() == "MARDI.res" ? tuesday + 20 * 60
                                           : e.path().filename() == "Tom.res" ? tuesday + 50 * 60
                                                                               : tuesday - 3600);
    }
  }
  {
    TeacherSession s;
    s.sentence(0, 0, "il dort");
    fs::copy_file(objet / "MARDI.res", s.folder.path / "MARDI.res");
    for (const fs::directory_entry& e : fs::directory_iterator(s.folder.path)) before.push_back(e.path().filename().string());
    s.teacher();
    s.command(4);  // "Lire les résultats enregistrés"
    s.entry(0);    // MARDI.res
    s.confirm();
    s.anyKey();
    s.command(14);
    s.pupilLeavesAtOnce("Zo\x82");
    const std::vector<std::string> written = endOfClass(s);
    ASSERT_EQ(written.size(), 1u);
    fs::copy_file(s.folder.path / written[0], objet / written[0]);
    setTime(objet / written[0], tuesday + 7 * 86400);
  }
  const ToolRun run = runTool({"bilan", c.string(), "--csv"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "\xEF\xBB\xBFprogramme;élève;séance;date;fichier;exercice;fini;erreurs\n"
            "exo-objet;Léa;1;2024-09-03;objet/MARDI.res;1;non;0\n"
            "exo-objet;Paul;1;2024-09-03;objet/MARDI.res;1;non;0\n"
            "exo-objet;Tom;1;2024-09-03;objet/Tom.res;1;non;0\n"
            "exo-objet;Zoé;1;2024-09-10;objet/Zo\xc3\xa9.res;1;non;0\n");
  EXPECT_EQ(run.err, "");
}

// ----- Dates that a copy lost -----------------------------------------------------------------

TEST(ClassReport, DatesThatLookLostAreToldAtTheTopAndGiveNoTrend) {
  ClassFolder folder;
  const fs::path c = makeClass(folder.path);
  // exo-sujet's folder copied without its dates: every file of the minute
  // of the copy (the seconds apart that a copy takes).
  fs::create_directories(c / "sujet");
  const std::time_t copy = day(2025, 6, 30) + 4 * 3600 + 2 * 60;
  for (int i = 0; i < 5; ++i) {
    writeResults(c / "sujet" / ("S" + std::to_string(i) + ".res"), {{"Gabriel", {{1, true, static_cast<unsigned>(5 - i)}}}},
                 copy + i * 7);
  }
  const ToolRun run = runTool({"bilan", c.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\n\nAttention : exo-sujet : les dates des fichiers semblent perdues : 5 fichiers de "
                         "résultats sur 5 datent de la même minute (le 30/06/2025 à 14:02). Une copie ne les a sans "
                         "doute pas gardées : pas d'évolution pour ce programme.\n\nexo-objet"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Gabriel                 5      5          0      3,0  dates perdues\n"), std::string::npos)
      << run.out;
  // The other programs keep their trends; the warning is said once.
  EXPECT_EQ(run.out.find("Attention"), run.out.rfind("Attention"));
  EXPECT_EQ(run.out.find("exo-objet : les dates"), std::string::npos);

  struct Case {
    std::string what;
    std::vector<std::time_t> results;
    std::vector<std::time_t> others;  // exercise and work files
    bool lost;
  };
  const std::time_t monday = day(2024, 9, 2);
  const Case cases[] = {
      {"two sittings of one class, a minute apart", {monday, monday + 40}, {}, false},
      {"more than half in one minute", {monday, monday + 30, monday + 59, monday + 7 * 86400}, {}, true},
      {"half in one minute", {monday, monday + 30, monday + 86400, monday + 7 * 86400}, {}, false},
      {"every file of the folder in one minute", {monday, monday + 10}, {monday + 1, monday + 20, monday + 30}, true},
      {"default exercises copied in one minute at the first start",
       {monday + 3600, monday + 86400}, {monday, monday + 1, monday + 2, monday + 3}, false},
      {"a file dated a year ahead", {monday, std::time(nullptr) + 365 * 86400}, {}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ClassFolder other;
    const fs::path o = other.path / "objet";
    fs::create_directories(o);
    for (std::size_t i = 0; i < k.results.size(); ++i) {
      writeResults(o / ("R" + std::to_string(i) + ".res"), {{"Paul", {{1, true, static_cast<unsigned>(i)}}}},
                   k.results[i]);
    }
    for (std::size_t i = 0; i < k.others.size(); ++i) {
      const fs::path file = o / ("E" + std::to_string(i) + ".EXO");
      std::ofstream(file) << std::string(676, '\0');
      setTime(file, k.others[i]);
    }
    const ToolRun r = runTool({"bilan", o.string()});
    EXPECT_EQ(r.out.find("semblent perdues") != std::string::npos, k.lost) << r.out;
  }
}

// ----- What the report reads -----------------------------------------------------------------

TEST(ClassReport, LinksAreFollowedOnlyInsideTheirFolderAndNothingIsLeftOutSilently) {
  ClassFolder folder;
  const fs::path c = makeClass(folder.path);
  fs::create_directories(c / "sujet");
  writeResults(c / "sujet" / "S.res", {{"Yann", {{1, true, 2}}}}, day(2024, 9, 4));
  fs::create_directories(folder.path / "ailleurs");
  writeResults(folder.path / "ailleurs" / "A.res", {{"Intrus", {{1, true, 2}}}}, day(2024, 9, 4));
  // Inside the program's folder: followed, as the programs follow it.
  fs::create_symlink("LUNDI1.res", c / "objet" / "DOUBLE.res");
  // Out of it: to another program's folder, to a system file, to nothing.
  fs::create_symlink("../sujet/S.res", c / "objet" / "lien.res");
  fs::create_symlink("/etc/passwd", c / "objet" / "passwd.res");
  fs::create_symlink(folder.path / "parti.res", c / "phrase" / "PERDU.res");
  // A program's folder that is a link out of the class folder.
  fs::create_symlink(folder.path / "ailleurs", c / "pronom2");
  fs::rename(c / "pronom", c / "pronom-vrai");
  fs::create_symlink(folder.path / "ailleurs", c / "pronom");
  // Two folders that only letter case tells apart: read together.
  fs::create_directories(c / "Objet");
  writeResults(c / "Objet" / "VENDREDI.res", {{"Paul", {{4, true, 2}}}}, day(2024, 9, 20));
  const ToolRun run = runTool({"bilan", c.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  for (const std::string& skipped :
       {(c / "objet" / "lien.res").string() + " : lien qui mène hors du dossier objet/ : il n'est pas suivi : ignoré\n",
        (c / "objet" / "passwd.res").string() + " : lien qui mène hors du dossier objet/ : il n'est pas suivi : ignoré\n",
        (c / "phrase" / "PERDU.res").string() + " : lien qui ne mène à rien : ignoré\n",
        (c / "pronom").string() + " : lien qui mène hors du dossier de la classe : il n'est pas suivi : ignoré\n",
        std::string("4 fichiers ignorés : le bilan est fait sans eux.\n")}) {
    EXPECT_NE(run.err.find(skipped), std::string::npos) << skipped << "\n" << run.err;
  }
  EXPECT_EQ(run.out.find("Intrus"), std::string::npos);
  // Yann in exo-sujet only, not through the link of exo-objet's folder.
  EXPECT_EQ(run.out.find("Yann"), run.out.rfind("Yann"));
  EXPECT_GT(run.out.find("Yann"), run.out.find("exo-sujet : 1 séance"));
  // DOUBLE.res repeats LUNDI1.res: its rows are not counted again.
  EXPECT_NE(run.out.find("exo-objet : 4 séances, du 02/09/2024 au 20/09/2024 (dossiers Objet et objet lus ensemble)\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Paul                    4      4          0      2,0  plus d'erreurs (1,5 → 2,5)"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\n2 lignes d'élèves déjà comptées"), std::string::npos) << run.out;
}

TEST(ClassReport, AFileThatCannotBeReadIsSkippedWithItsReason) {
  ClassFolder folder;
  const fs::path c = makeClass(folder.path);
  const fs::path locked = c / "objet" / "FERME.res";
  writeResults(locked, {{"Paul", {{1, true, 0}}}}, day(2024, 9, 23));
  fs::permissions(locked, fs::perms::none);
  std::ofstream(c / "objet" / "VIDE.res");
  std::ofstream(c / "objet" / "UN.res") << "x";
  const ToolRun run = runTool({"bilan", c.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find((c / "objet" / "VIDE.res").string() + " : 0 octet ; un fichier de résultats en a 272 : ignoré\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find((c / "objet" / "UN.res").string() + " : 1 octet ; un fichier de résultats en a 272 : ignoré\n"),
            std::string::npos)
      << run.err;
  if (::geteuid() != 0) {
    EXPECT_NE(run.err.find(locked.string() + " : fichier illisible (permission refusée) : ignoré\n"), std::string::npos)
        << run.err;
  }
  fs::permissions(locked, fs::perms::owner_all);
}

TEST(ClassReport, BadInputGetsAFrenchMessageAndNothingIsWritten) {
  ClassFolder folder;
  const fs::path c = makeClass(folder.path);
  const fs::path page = folder.path / "bilan.html";
  struct Case {
    fs::path target;
    std::string message;
  };
  const Case cases[] = {
      {folder.path / "absent", (folder.path / "absent").string() + " : dossier introuvable\n"},
      {c / "objet" / "LUNDI1.res", (c / "objet" / "LUNDI1.res").string() + " : ce n'est pas un dossier\n"},
  };
  for (const Case& bad : cases) {
    SCOPED_TRACE(bad.target.string());
    for (const bool csv : {false, true}) {
      std::vector<std::string> args = {"bilan", bad.target.string(), "--html", page.string()};
      if (csv) args.push_back("--csv");
      const ToolRun run = runTool(args);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_NE(run.err.find(bad.message + "Le bilan n'est pas fait : rien n'a été écrit.\n"), std::string::npos)
          << run.err;
      EXPECT_FALSE(fs::exists(page));
    }
  }
  // A page that cannot be written: nothing on the output either.
  const ToolRun unwritable = runTool({"bilan", c.string(), "--html", (folder.path / "absent" / "bilan.html").string()});
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_EQ(unwritable.out, "");
  EXPECT_NE(unwritable.err.find("bilan.html : écriture impossible"), std::string::npos) << unwritable.err;
  // Wrong command lines.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"bilan"}, {"bilan", "--csv"}, {"bilan", c.string(), "--html"}, {"bilan", c.string(), "--pdf"},
           {"bilan", c.string(), c.string()}, {"bilan", c.string(), "--csv", "--csv"},
           {"bilan", c.string(), "--titre", "CM1"}, {"bilan", c.string(), "--remplacer"},
           {"bilan", c.string(), "--html", page.string(), "--titre"}}) {
    EXPECT_EQ(runTool(args).status, 2) << args.back();
  }
  EXPECT_NE(runTool({"--help"}).out.find("exo-fichiers bilan DOSSIER [--csv] [--html FICHIER [--titre TITRE]\n"
                                         "                   [--remplacer]]\n"),
            std::string::npos);
}

TEST(ClassReport, ThePageReplacesNoFileOfTheClassAndOnlyItsOwnPagesUnlessAsked) {
  ClassFolder folder;
  const fs::path c = makeClass(folder.path);
  const std::string paul = fileText(c / "objet" / "LUNDI1.res");
  // Over a data file of the programs, existing or not: never.
  for (const fs::path& target : {c / "objet" / "LUNDI1.res", c / "objet" / "NOUVEAU.RES", c / "objet" / "Paul.trv",
                                 c / "objet" / "ZABCOB1.EXO"}) {
    const ToolRun run = runTool({"bilan", c.string(), "--html", target.string(), "--remplacer"});
    EXPECT_EQ(run.status, 1) << target;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(target.string() + " : ce nom est celui d'un fichier des programmes (" +
                           target.extension().string() + ") : la page n'est pas écrite"),
              std::string::npos)
        << run.err;
  }
  EXPECT_EQ(fileText(c / "objet" / "LUNDI1.res"), paul);
  EXPECT_FALSE(fs::exists(c / "objet" / "NOUVEAU.RES"));
  // Over a file that is not one of its pages: only with --remplacer.
  const fs::path notes = c / "notes.html";
  std::ofstream(notes) << "<p>mes notes</p>\n";
  const ToolRun refused = runTool({"bilan", c.string(), "--html", notes.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(notes.string() + " : ce fichier existe et n'est pas une page de bilan écrite par "
                                               "exo-fichiers : il n'est pas remplacé (--remplacer pour le remplacer "
                                               "quand même)\n"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(fileText(notes), "<p>mes notes</p>\n");
  EXPECT_EQ(runTool({"bilan", c.string(), "--html", notes.string(), "--remplacer"}).status, 0);
  EXPECT_NE(fileText(notes).find("<h1>Bilan de la classe"), std::string::npos);
  // Its own page, again and again.
  EXPECT_EQ(runTool({"bilan", c.string(), "--html", notes.string(), "--titre", "CM1 B"}).status, 0);
  EXPECT_NE(fileText(notes).find("<h1>CM1 B<span"), std::string::npos);
}

TEST(ClassReport, AnEmptyClassSaysSo) {
  ClassFolder folder;
  const fs::path c = folder.path / "CE2";
  for (const char* program : {"objet", "phrase", "pronom", "sujet"}) fs::create_directories(c / program);
  // A results file of an emptied table holds no result.
  writeResults(c / "sujet" / "VIDE.res", {}, day(2024, 9, 2));
  const fs::path page = folder.path / "bilan.html";
  const ToolRun run = runTool({"bilan", c.string(), "--html", page.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Bilan de la classe « CE2 » : aucun résultat.\n");
  EXPECT_EQ(run.err, "Page écrite : " + page.string() + "\n");
  EXPECT_NE(fileText(page).find("<h1>Bilan de la classe «\u00a0CE2\u00a0»</h1>\n"
                                "<p class=\"vide\">Aucun résultat\u00a0: ce dossier ne contient aucun résultat "
                                "d&#39;élève.</p>"),
            std::string::npos)
      << fileText(page);
  EXPECT_EQ(runTool({"bilan", c.string(), "--csv"}).out,
            "\xEF\xBB\xBFprogramme;élève;séance;date;fichier;exercice;fini;erreurs\n");
}

// ----- The page -----------------------------------------------------------------------------

std::optional<fs::path> inPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const fs::path candidate = fs::path(folder) / name;
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// Runs a program, its output into a file; its exit status.
int runProgram(const std::vector<std::string>& args, const fs::path& output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, (output.string() + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return 127;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// An XPath expression over the page, read by xmllint as XML.
std::string xpath(const fs::path& page, const std::string& expression) {
  const fs::path out = page.parent_path() / "xpath.txt";
  EXPECT_EQ(runProgram({"xmllint", "--nonet", "--xpath", expression, page.string()}, out), 0) << expression;
  std::string text = fileText(out);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// An element by its name, in any namespace.
std::string e(const std::string& name) { return "*[local-name()='" + name + "']"; }

std::vector<std::string> piecesBetween(const std::string& text, const std::string& open, const std::string& close) {
  std::vector<std::string> pieces;
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    pieces.push_back(text.substr(at, text.find(close, at) - at));
  }
  return pieces;
}

class ClassPage : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path c = makeClass(folder.path);
    const ToolRun run = runTool({"bilan", c.string(), "--html", page.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_NE(run.err.find("Page écrite : " + page.string() + "\n"), std::string::npos);
    html = fileText(page);
  }
  ClassFolder folder;
  fs::path page = folder.path / "bilan.html";
  std::string html;
};

TEST_F(ClassPage, IsStrictlyWellFormedSelfContainedAndHoldsTheReport) {
  ASSERT_TRUE(inPath("xmllint")) << "xmllint (libxml2-utils) is missing: tools/setup installs it";
  // xmllint reads it as XML: any fault of nesting, quoting or escaping stops it.
  const fs::path out = folder.path / "xmllint.txt";
  EXPECT_EQ(runProgram({"xmllint", "--noout", "--nonet", page.string()}, out), 0) << fileText(out.string() + ".err");
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"fr\"", 0), 0u);
  EXPECT_NE(html.find("<meta charset=\"utf-8\"/>"), std::string::npos);
  // Nothing from elsewhere: no script, style sheet, font or picture to fetch.
  for (const char* outside : {"<script", "<link", "<img", "<iframe", "<object", "src=", "href=", "url(", "@import"}) {
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  }
  EXPECT_NE(html.find("@media print"), std::string::npos);
  EXPECT_NE(html.find("@page { size: A4"), std::string::npos);

  const std::string body = "/" + e("html") + "/" + e("body") + "/" + e("main");
  EXPECT_EQ(xpath(page, "count(/" + e("html") + "/" + e("body") + "/" + e("main") + ")"), "1");
  EXPECT_EQ(xpath(page, "string(/" + e("html") + "/" + e("head") + "/" + e("title") + ")"),
            "Bilan de la classe «\u00a0classe-test\u00a0», du 2 septembre 2024 au 17 septembre 2024");
  EXPECT_EQ(xpath(page, "string(" + body + "/" + e("h1") + ")"),
            "Bilan de la classe «\u00a0classe-test\u00a0»du 2 septembre 2024 au 17 septembre 2024");
  // French spacing: no breaking space inside « » or before : ; ? !
  const std::string text = xpath(page, "string(" + body + ")");
  for (const char* wrong : {" :", " ;", " ?", " !", "« ", " »"}) {
    EXPECT_EQ(text.find(wrong), std::string::npos) << "«" << wrong << "» in " << text.substr(0, 400);
  }
  EXPECT_NE(text.find("Erreurs\u00a0: en moyenne par exercice fini\u202f; les exercices non finis"), std::string::npos);
  // A section per program; those with results have the table and a panel
  // per pupil (SVG in its own namespace) with the pupil's figures beside it.
  EXPECT_EQ(xpath(page, "count(" + body + "/" + e("section") + ")"), "3");
  EXPECT_EQ(xpath(page, "string(" + body + "/" + e("section") + "[2]/" + e("h2") + ")"), "exo-phrase");
  EXPECT_EQ(xpath(page, "string(" + body + "/" + e("section") + "[2]/" + e("p") + ")"), "Aucun résultat.");
  const std::string objet = body + "/" + e("section") + "[1]";
  const std::string panels = objet + "/" + e("div") + "[@class='eleves']/" + e("figure");
  EXPECT_EQ(xpath(page, "count(" + panels + ")"), "3");
  EXPECT_EQ(xpath(page, "count(" + panels + "/" + e("svg") + "[namespace-uri()='http://www.w3.org/2000/svg'])"), "3");
  EXPECT_EQ(xpath(page, "count(//" + e("section") + "[3]//" + e("figure") + ")"), "2");
  EXPECT_EQ(xpath(page, "string(" + objet + "/" + e("table") + "[@class='bilan']/" + e("tbody") + "/" + e("tr") + "[3])"),
            "Tom & Jo1100,0trop peu de séances");
  EXPECT_EQ(xpath(page, "string(" + objet + "/" + e("table") + "[@class='bilan']/" + e("tbody") + "/" + e("tr") + "[1])"),
            "Léa3412,5trop peu de séances");
  EXPECT_NE(html.find("Tom &amp; Jo"), std::string::npos);
  EXPECT_EQ(html.find("Tom & Jo"), std::string::npos);
  // Léa's panel: her name above, her figures beside; in the chart, the
  // class's median and her line through the sittings with a finished
  // exercise (the second had none), a dot at each, and no label by a point:
  // the only texts are the scales'.
  const std::string lea = panels + "[1]";
  EXPECT_EQ(xpath(page, "string(" + lea + "/" + e("figcaption") + ")"), "Léa");
  EXPECT_EQ(xpath(page, "string(" + lea + "/" + e("dl") + ")"),
            "\nSéances\u00a0: 3\nExercices finis\u00a0: 4\nNon finis\u00a0: 1\nErreurs par exercice fini\u00a0: 2,5\n"
            "Évolution\u00a0: trop peu de séances\n");
  EXPECT_EQ(xpath(page, "count(" + lea + "/" + e("svg") + "/" + e("polyline") + "[@class='mediane'])"), "1");
  EXPECT_EQ(xpath(page, "count(" + lea + "/" + e("svg") + "/" + e("polyline") + "[@class='eleve'])"), "1");
  EXPECT_EQ(xpath(page, "count(" + lea + "/" + e("svg") + "/" + e("g") + "/" + e("circle") + ")"), "2");
  EXPECT_EQ(xpath(page, "count(" + panels + "[3]/" + e("svg") + "/" + e("polyline") + "[@class='eleve'])"), "0");
  // Every panel of a program on the same scales: the same texts.
  const std::string scale = "normalize-space(" + panels + "[%]/" + e("svg") + ")";
  const auto panelText = [&](int n) {
    std::string expression = scale;
    expression.replace(expression.find('%'), 1, std::to_string(n));
    return xpath(page, expression);
  };
  EXPECT_EQ(panelText(1), "0 2 4 02/09 09/09 16/09");
  EXPECT_EQ(panelText(2), panelText(1));
  EXPECT_EQ(panelText(3), panelText(1));
  // The file left out is named on the page.
  EXPECT_NE(html.find("<li>pronom/VIEUX.RES\u00a0: 100 octets\u202f; un fichier de résultats en a 272</li>"),
            std::string::npos);
}

// The date ticks follow the range: days over a week or two, weeks, months
// over a term, and the year with the month over two years.
TEST(ClassPageTicks, TheDateTicksFollowTheRange) {
  struct Case {
    std::time_t first, last;
    std::string ticks;
  };
  const Case cases[] = {
      {day(2024, 9, 2), day(2024, 9, 2), "02/09"},
      {day(2024, 9, 2), day(2024, 9, 4), "02/09 03/09 04/09"},
      {day(2024, 9, 2), day(2024, 9, 23), "02/09 09/09 16/09 23/09"},
      {day(2024, 9, 2), day(2025, 6, 30), "oct. janv. avr. juil."},
      {day(2024, 9, 2), day(2025, 12, 15), "janv. 25 juil. 25"},
      {day(2024, 9, 2), day(2026, 6, 29), "2025 2026"},
  };
  for (const Case& c : cases) {
    ClassFolder folder;
    writeResults(folder.path / "a.res", {{"Paul", {{1, true, 1}}}}, c.first);
    writeResults(folder.path / "b.res", {{"Paul", {{2, true, 1}}}}, c.last);
    const fs::path page = folder.path / "bilan.html";
    ASSERT_EQ(runTool({"bilan", folder.path.string(), "--html", page.string()}).status, 0);
    const std::string text = fileText(page);
    std::string ticks;
    for (const std::string& piece : piecesBetween(text, "text-anchor=\"middle\">", "</text>")) {
      ticks += (ticks.empty() ? "" : " ") + piece.substr(std::string("text-anchor=\"middle\">").size());
    }
    EXPECT_EQ(ticks, c.ticks) << shortDate(c.first) << " " << shortDate(c.last);
  }
}

TEST_F(ClassPage, HeadlessChromiumDrawsAPanelPerPupil) {
  const std::optional<fs::path> chromium = inPath("chromium");
  if (!chromium) GTEST_SKIP() << "chromium is not installed (tools/setup installs it): the page is not opened";
  const fs::path dom = folder.path / "dom.html";
  std::vector<std::string> args = {"timeout", "120", chromium->string(), "--headless", "--disable-gpu",
                                   "--disable-quic", "--no-first-run", "--disable-background-networking",
                                   "--disable-component-update", "--disable-sync",
                                   "--user-data-dir=" + (folder.path / "chromium").string()};
  if (::geteuid() == 0) args.push_back("--no-sandbox");
  args.push_back("--dump-dom");
  args.push_back("file://" + page.string());
  ASSERT_EQ(runProgram(args, dom), 0) << fileText(dom.string() + ".err");
  const std::string drawn = fileText(dom);
  // What the browser built from the page: the main landmark, every section,
  // a panel with its figures per pupil.
  EXPECT_NE(drawn.find("<main>\n<h1>Bilan de la classe"), std::string::npos) << drawn.substr(0, 2000);
  EXPECT_EQ(piecesBetween(drawn, "<section", "</section>").size(), 3u);
  const std::vector<std::string> panels = piecesBetween(drawn, "<figure class=\"eleve\">", "</figure>");
  ASSERT_EQ(panels.size(), 5u);
  for (const std::string& p : panels) {
    EXPECT_LT(p.find("<figcaption>"), p.find("<svg")) << p.substr(0, 300);
    EXPECT_LT(p.find("</svg>"), p.find("<dl class=\"chiffres\">")) << p.substr(0, 300);
  }
}

// ----- Taking the class elsewhere with its dates ------------------------------------------

// Each file under a folder with its bytes and modification time.
std::map<std::string, std::pair<std::string, std::time_t>> filesUnder(const fs::path& folder) {
  std::map<std::string, std::pair<std::string, std::time_t>> files;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file() || e.is_symlink()) continue;
    const auto t = std::chrono::file_clock::to_sys(fs::last_write_time(e.path()));
    files[fs::relative(e.path(), folder).string()] = {fileText(e.path()),
                                                      std::chrono::system_clock::to_time_t(
                                                          std::chrono::time_point_cast<std::chrono::seconds>(t))};
  }
  return files;
}

TEST(ClassArchive, TheClassGoesAndComesBackWithItsDatesAndItsReport) {
  ClassFolder folder;
  const fs::path c = makeClass(folder.path);
  writeResults(c / "objet" / "L\xc3\xa9" "o.res", {{"L\x82o", {{1, true, 1}}}}, day(2024, 9, 23));
  fs::create_symlink("/etc/passwd", c / "objet" / "passwd.res");
  std::ofstream(c / "objet" / ".exo-999999-0.tmp") << "une sauvegarde en cours";
  const fs::path zip = folder.path / "classe.zip";
  const ToolRun made = runTool({"archiver", c.string(), zip.string()});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out, "9 fichiers de " + c.string() + " dans l'archive " + zip.string() + ", avec leurs dates.\n");
  EXPECT_EQ(made.err, "objet/passwd.res : lien symbolique : pas mis dans l'archive\n");
  // An archive is never replaced.
  const ToolRun again = runTool({"archiver", c.string(), zip.string()});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find(" : ce fichier existe déjà : il n'est pas remplacé"), std::string::npos) << again.err;

  // Another tool reads it: the names in UTF-8, the dates of the files.
  if (inPath("python3")) {
    const fs::path listing = folder.path / "zip.txt";
    ASSERT_EQ(runProgram({"python3", "-c",
                          "import sys, zipfile\n"
                          "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                          "    print(i.filename, '%04d-%02d-%02d' % i.date_time[:3])\n",
                          zip.string()},
                         listing),
              0)
        << fileText(listing.string() + ".err");
    const std::string names = fileText(listing);
    EXPECT_NE(names.find("objet/LUNDI1.res 2024-09-02\n"), std::string::npos) << names;
    EXPECT_NE(names.find("objet/Léo.res 2024-09-23\n"), std::string::npos) << names;
    EXPECT_EQ(names.find("passwd"), std::string::npos) << names;
    EXPECT_EQ(names.find(".tmp"), std::string::npos) << names;
  }

  // Brought back into a new folder: the same files, bytes and dates, so
  // the same report.
  const fs::path back = folder.path / "retour" / "classe-test";
  const ToolRun extracted = runTool({"extraire", zip.string(), back.string()});
  EXPECT_EQ(extracted.status, 0) << extracted.err;
  EXPECT_EQ(extracted.out, "9 fichiers de l'archive remis dans " + back.string() + ", avec leurs dates.\n");
  auto original = filesUnder(c);
  original.erase("objet/.exo-999999-0.tmp");
  EXPECT_EQ(filesUnder(back), original);
  EXPECT_EQ(runTool({"bilan", back.string()}).out, runTool({"bilan", c.string()}).out);

  // Over the class itself: the files there, the same, are left as they are;
  // one that differs stops everything, unless it is to be replaced.
  std::ofstream(back / "objet" / "notes.txt") << "à revoir, et vite\n";
  writeResults(back / "objet" / "NOUVEAU.res", {{"Paul", {{4, true, 0}}}}, day(2024, 9, 30));
  fs::remove(back / "pronom" / "MARDI1.res");
  const ToolRun refused = runTool({"extraire", zip.string(), back.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "objet/notes.txt : ce fichier est déjà dans le dossier et diffère de celui de l'archive : il "
                         "n'est pas remplacé (--remplacer pour le remplacer)\nRien n'a été écrit.\n");
  EXPECT_FALSE(fs::exists(back / "pronom" / "MARDI1.res"));
  const ToolRun replaced = runTool({"extraire", zip.string(), back.string(), "--remplacer"});
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(replaced.out, "objet/notes.txt : remplacé par celui de l'archive\n"
                          "2 fichiers de l'archive remis dans " + back.string() +
                              ", avec leurs dates ; 7 fichiers déjà là, identiques, laissés tels quels.\n");
  EXPECT_EQ(fileText(back / "objet" / "notes.txt"), "à revoir\n");
  EXPECT_TRUE(fs::exists(back / "objet" / "NOUVEAU.res"));
}

TEST(ClassArchive, NoEntryOfAnArchiveIsWrittenOutsideTheClassFolder) {
  if (!inPath("python3")) GTEST_SKIP() << "python3 is missing: the archives of this test are not made";
  ClassFolder folder;
  const fs::path c = folder.path / "classe";
  const fs::path outside = folder.path / "dehors";
  fs::create_directories(c);
  fs::create_directories(outside);
  // Archives made by another tool, with the names that would lead out.
  const auto zipWith = [&](const std::string& name, const std::string& entries) {
    const fs::path zip = folder.path / (name + ".zip");
    const fs::path log = folder.path / (name + ".log");
    EXPECT_EQ(runProgram({"python3", "-c",
                          "import sys, zipfile\n"
                          "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                          "for line in sys.argv[2].split('\\n'):\n"
                          "    name, kind, data = line.split('|')\n"
                          "    i = zipfile.ZipInfo(name, (2024, 9, 2, 10, 0, 0))\n"
                          "    i.create_system = 3\n"
                          "    i.external_attr = (0o120777 if kind == 'lien' else 0o100644) << 16\n"
                          "    z.writestr(i, data)\n",
                          zip.string(), entries},
                         log),
              0)
        << fileText(log.string() + ".err");
    return zip;
  };
  struct Case {
    std::string name, entries, message;
  };
  const Case refusedWhole[] = {
      {"parent", "objet/a.res|fichier|x\n../dehors/b.res|fichier|x", "« ../dehors/b.res » : « .. » dans le nom"},
      {"milieu", "objet/../../dehors/b.res|fichier|x", "« .. » dans le nom, qui mène hors du dossier"},
      {"absolu", ("objet/a.res|fichier|x\n" + (outside / "b.res").string() + "|fichier|x"), "nom absolu"},
      {"windows", "..\\dehors\\b.res|fichier|x", "« .. » dans le nom"},
      {"double", "objet/a.res|fichier|x\nobjet/a.res|fichier|y", "« objet/a.res » est deux fois dans l'archive"},
  };
  for (const Case& k : refusedWhole) {
    SCOPED_TRACE(k.name);
    const ToolRun run = runTool({"extraire", zipWith(k.name, k.entries).string(), c.string(), "--remplacer"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(k.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Rien n'a été écrit.\n"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_empty(c));
    EXPECT_TRUE(fs::is_empty(outside));
  }
  // A link of the archive is not made, and what follows it is not written
  // through it.
  const ToolRun link = runTool(
      {"extraire", zipWith("lien", "objet/lien|lien|" + outside.string() + "\nobjet/b.res|fichier|x").string(),
       c.string()});
  EXPECT_EQ(link.status, 0) << link.err;
  EXPECT_EQ(link.err, "objet/lien : lien : pas extrait\n");
  EXPECT_FALSE(fs::exists(fs::symlink_status(c / "objet" / "lien")));
  EXPECT_EQ(fileText(c / "objet" / "b.res"), "x");
  // A folder of the class that is a link out of it is not gone through.
  fs::create_directories(c / "sujet-vrai");
  fs::create_symlink(outside, c / "sujet");
  const ToolRun through = runTool({"extraire", zipWith("par-lien", "sujet/c.res|fichier|x").string(), c.string()});
  EXPECT_EQ(through.status, 1);
  EXPECT_EQ(through.err, "sujet/c.res : un élément du chemin est un lien ou n'est pas un dossier : rien n'est écrit à "
                         "sa place\nRien n'a été écrit.\n");
  EXPECT_TRUE(fs::is_empty(outside));
  // Not an archive at all.
  std::ofstream(folder.path / "faux.zip") << "pas une archive";
  const ToolRun bad = runTool({"extraire", (folder.path / "faux.zip").string(), c.string()});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("faux.zip : ce n'est pas une archive ZIP ou tar lisible"), std::string::npos) << bad.err;
  // Wrong command lines.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"archiver", c.string()}, {"extraire", "a.zip"}, {"extraire", "a.zip", "b", "c"}, {"extraire", "a.zip", "b", "--tout"}}) {
    EXPECT_EQ(runTool(args).status, 2) << args.back();
  }
}

}  // namespace
}  // namespace exo::test
