// exo-fichiers bilan: the report of a class made by the test (three sittings
// of a few pupils in two programs), as a table, as CSV and as a page that a
// strict XML parser reads and headless Chromium draws; the folders that it
// takes, and the faults of its input.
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
#include "scenario.h"

extern char** environ;

namespace fs = std::filesystem;

namespace exo::test {
namespace {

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

TEST(ClassReport, TheTableHasALinePerPupilAndProgramWithTheTrend) {
  ClassFolder folder;
  const fs::path c = makeClass(folder.path);
  const ToolRun run = runTool({"bilan", c.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "Bilan de la classe « classe-test », du 02/09/2024 au 17/09/2024\n"
            "\n"
            "exo-objet : 3 séances, du 02/09/2024 au 16/09/2024\n"
            "Élève             Séances  Exercices  Finis  Erreurs  Évolution\n"
            "----------------  -------  ---------  -----  -------  ---------------------\n"
            "Léa                     3          5      4      2,6  en baisse (4,0 → 1,0)\n"
            "Paul                    3          3      3      2,0  en hausse (2,0 → 3,0)\n"
            "Tom & Jo                1          1      1      0,0  une seule séance\n"
            "\n"
            "exo-phrase : aucun résultat\n"
            "\n"
            "exo-pronom : 3 séances, du 03/09/2024 au 17/09/2024\n"
            "Élève             Séances  Exercices  Finis  Erreurs  Évolution\n"
            "----------------  -------  ---------  -----  -------  ----------------\n"
            "Léa                     1          1      0      2,0  une seule séance\n"
            "Paul                    3          3      3      5,0  stable (5,0)\n"
            "\n"
            "Erreurs : en moyenne par exercice fait.\n"
            "Évolution : des erreurs par exercice, de la première à la dernière séance de l'élève.\n");
  // The file of another size is named, left out and counted.
  EXPECT_EQ(run.err, (c / "pronom" / "VIEUX.RES").string() +
                         " : 100 octets ; un fichier de résultats en a 272 : fichier ignoré\n"
                         "1 fichier ignoré : le bilan est fait sans lui.\n");
}

TEST(ClassReport, TheCsvHasALinePerPupilSittingAndExercise) {
  ClassFolder folder;
  const fs::path c = makeClass(folder.path);
  const ToolRun run = runTool({"bilan", c.string(), "--csv"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "programme;élève;séance;date;fichier;exercice;fini;erreurs\n"
            "exo-objet;Léa;1;2024-09-02;LUNDI1.res;1;oui;4\n"
            "exo-objet;Léa;1;2024-09-02;LUNDI1.res;2;oui;4\n"
            "exo-objet;Léa;2;2024-09-09;LUNDI2.res;3;non;3\n"
            "exo-objet;Léa;3;2024-09-16;LUNDI3.res;4;oui;1\n"
            "exo-objet;Léa;3;2024-09-16;LUNDI3.res;1;oui;1\n"
            "exo-objet;Paul;1;2024-09-02;LUNDI1.res;1;oui;2\n"
            "exo-objet;Paul;2;2024-09-09;LUNDI2.res;2;oui;1\n"
            "exo-objet;Paul;3;2024-09-16;LUNDI3.res;3;oui;3\n"
            "exo-objet;Tom & Jo;1;2024-09-09;LUNDI2.res;1;oui;0\n"
            "exo-pronom;Léa;1;2024-09-10;MARDI2.res;1;non;2\n"
            "exo-pronom;Paul;1;2024-09-03;MARDI1.res;1;oui;5\n"
            "exo-pronom;Paul;2;2024-09-10;MARDI2.res;2;oui;5\n"
            "exo-pronom;Paul;3;2024-09-17;MARDI3.res;3;oui;5\n");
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
  const ToolRun other = runTool({"bilan", lundi.string(), "--csv"});
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(other.out,
            "programme;élève;séance;date;fichier;exercice;fini;erreurs\n"
            "lundi;Zoé;1;2024-12-20;c.res;4;non;0\n"
            "lundi;Zoé;2;2025-01-01;b.Res;3;oui;1\n"
            "lundi;Zoé;3;2025-01-06;a.res;2;oui;7\n");
  const ToolRun table = runTool({"bilan", lundi.string()});
  EXPECT_NE(table.out.find("Bilan de la classe « lundi », du 20/12/2024 au 06/01/2025\n\n"
                           "lundi : 3 séances, du 20/12/2024 au 06/01/2025\n"),
            std::string::npos)
      << table.out;
  EXPECT_NE(table.out.find("Zoé                     3          3      2      2,7  en hausse (0,0 → 7,0)\n"),
            std::string::npos)
      << table.out;
}

TEST(ClassReport, BadInputGetsAFrenchMessageAndNothingIsWritten) {
  ClassFolder folder;
  const fs::path c = makeClass(folder.path);
  const fs::path page = folder.path / "bilan.html";
  struct Case {
    fs::path target;
    std::string message;
  };
  // A results file that cannot be read (a link to nothing) stops the report.
  fs::create_symlink(folder.path / "parti.res", c / "phrase" / "PERDU.res");
  const Case cases[] = {
      {folder.path / "absent", (folder.path / "absent").string() + " : dossier introuvable\n"},
      {c / "objet" / "LUNDI1.res", (c / "objet" / "LUNDI1.res").string() + " : ce n'est pas un dossier\n"},
      {c, (c / "phrase" / "PERDU.res").string() + " : fichier illisible\n"},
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
  fs::remove(c / "phrase" / "PERDU.res");
  const ToolRun unwritable = runTool({"bilan", c.string(), "--html", (folder.path / "absent" / "bilan.html").string()});
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_EQ(unwritable.out, "");
  EXPECT_NE(unwritable.err.find("bilan.html : écriture impossible"), std::string::npos) << unwritable.err;
  // Wrong command lines.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"bilan"}, {"bilan", "--csv"}, {"bilan", c.string(), "--html"}, {"bilan", c.string(), "--pdf"},
           {"bilan", c.string(), c.string()}, {"bilan", c.string(), "--csv", "--csv"}}) {
    EXPECT_EQ(runTool(args).status, 2) << args.back();
  }
  EXPECT_NE(runTool({"--help"}).out.find("exo-fichiers bilan DOSSIER [--csv] [--html FICHIER]"), std::string::npos);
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
  EXPECT_NE(fileText(page).find("<h1>Bilan de la classe « CE2 »</h1>\n"
                                "<p class=\"vide\">Aucun résultat : ce dossier ne contient aucun résultat d'élève.</p>"),
            std::string::npos);
  EXPECT_EQ(runTool({"bilan", c.string(), "--csv"}).out, "programme;élève;séance;date;fichier;exercice;fini;erreurs\n");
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

  const std::string body = "/" + e("html") + "/" + e("body");
  EXPECT_EQ(xpath(page, "string(/" + e("html") + "/" + e("head") + "/" + e("title") + ")"),
            "Bilan de la classe « classe-test », du 2 septembre 2024 au 17 septembre 2024");
  EXPECT_EQ(xpath(page, "string(" + body + "/" + e("h1") + ")"),
            "Bilan de la classe « classe-test »du 2 septembre 2024 au 17 septembre 2024");
  // A section per program; those with results have the table, and a chart
  // (SVG in its own namespace) with its numbers in a table beside it.
  EXPECT_EQ(xpath(page, "count(" + body + "/" + e("section") + ")"), "3");
  EXPECT_EQ(xpath(page, "string(" + body + "/" + e("section") + "[2]/" + e("h2") + ")"), "exo-phrase");
  EXPECT_EQ(xpath(page, "string(" + body + "/" + e("section") + "[2]/" + e("p") + ")"), "Aucun résultat.");
  EXPECT_EQ(xpath(page, "count(//" + e("svg") + ")"), "2");
  EXPECT_EQ(xpath(page, "count(//" + e("svg") + "[namespace-uri()='http://www.w3.org/2000/svg'])"), "2");
  const std::string objet = body + "/" + e("section") + "[1]";
  EXPECT_EQ(xpath(page, "string(" + objet + "/" + e("h2") + ")"), "exo-objet");
  EXPECT_EQ(xpath(page, "count(" + objet + "/" + e("div") + "/" + e("figure") + "/" + e("svg") + ")"), "1");
  EXPECT_EQ(xpath(page, "count(" + objet + "/" + e("div") + "/" + e("table") + "[@class='donnees'])"), "1");
  // The same table as in the terminal; the names as they are, escaped in the file.
  EXPECT_EQ(xpath(page, "string(" + objet + "/" + e("table") + "[@class='bilan']/" + e("tbody") + "/" + e("tr") + "[3])"),
            "Tom & Jo1110,0une seule séance");
  EXPECT_EQ(xpath(page, "string(" + objet + "/" + e("table") + "[@class='bilan']/" + e("tbody") + "/" + e("tr") + "[1])"),
            "Léa3542,6en baisse (4,0 → 1,0)");
  EXPECT_NE(html.find("Tom &amp; Jo"), std::string::npos);
  EXPECT_EQ(html.find("Tom & Jo"), std::string::npos);
  // The chart's numbers: Léa's three sittings, with the exercises.
  const std::string numbers = objet + "/" + e("div") + "/" + e("table") + "[@class='donnees']/" + e("tbody") + "/";
  EXPECT_EQ(xpath(page, "string(" + numbers + e("tr") + "[1])"), "Léa02/09/2024ex. 1 : 4, ex. 2 : 44,0");
  EXPECT_EQ(xpath(page, "string(" + numbers + e("tr") + "[2])"), "09/09/2024ex. 3 : 3 (non fini)3,0");
  EXPECT_EQ(xpath(page, "string(" + numbers + e("tr") + "[3])"), "16/09/2024ex. 4 : 1, ex. 1 : 11,0");
  // In the chart: a line for each pupil with two sittings or more, a marker
  // per sitting, the exercises done, the dates and each name in the legend.
  const std::string svg = "//" + e("section") + "[1]//" + e("svg");
  EXPECT_EQ(xpath(page, "count(" + svg + "/" + e("polyline") + ")"), "2");
  EXPECT_EQ(xpath(page, "count(" + svg + "/" + e("g") + "[@class='eleve'])"), "3");
  EXPECT_EQ(xpath(page, "count(" + svg + "/" + e("g") + "[@class='exercices']/" + e("text") + ")"), "7");
  for (const char* done : {"ex. 1, 2", "ex. 4, 1"}) {
    EXPECT_EQ(xpath(page, "count(" + svg + "/" + e("g") + "[@class='exercices']/" + e("text") + "[.='" + done + "'])"),
              "1")
        << done;
  }
  for (const char* text :
       {"02/09", "09/09", "16/09", "Léa", "Paul", "Tom & Jo", "Erreurs par exercice", "Date de la séance"}) {
    EXPECT_EQ(xpath(page, "count(" + svg + "/" + e("text") + "[.='" + text + "'])"), "1") << text;
  }
  // The file left out is named on the page.
  EXPECT_NE(html.find("<li>pronom/VIEUX.RES : 100 octets ; un fichier de résultats en a 272</li>"), std::string::npos);
}

TEST_F(ClassPage, HeadlessChromiumDrawsTheNamesAndAChartPerProgram) {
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
  // What the browser built from the page: every section, and in each chart
  // the names of its pupils.
  EXPECT_NE(drawn.find("<h1>Bilan de la classe « classe-test »"), std::string::npos) << drawn.substr(0, 2000);
  EXPECT_EQ(piecesBetween(drawn, "<section", "</section>").size(), 3u);
  const std::vector<std::string> charts = piecesBetween(drawn, "<svg", "</svg>");
  ASSERT_EQ(charts.size(), 2u);
  for (const char* name : {">Léa<", ">Paul<", ">Tom &amp; Jo<"}) {
    EXPECT_NE(charts[0].find(name), std::string::npos) << name;
  }
  for (const char* name : {">Léa<", ">Paul<"}) EXPECT_NE(charts[1].find(name), std::string::npos) << name;
  EXPECT_EQ(charts[1].find("Tom"), std::string::npos);
  // Each chart is inside its figure, its numbers' table after it.
  const std::vector<std::string> figures = piecesBetween(drawn, "<div class=\"graphique\">", "</div>");
  ASSERT_EQ(figures.size(), 2u);
  for (const std::string& f : figures) {
    EXPECT_LT(f.find("<figure>"), f.find("<svg")) << f.substr(0, 300);
    EXPECT_LT(f.find("</svg>"), f.find("<table class=\"donnees\">")) << f.substr(0, 300);
  }
}

}  // namespace
}  // namespace exo::test
