// The end of the program loses nothing: results recorded since the table was
// last saved, loaded or emptied are saved as a new file when the program ends
// (FIN, its terminal gone, a request to stop), the work of a turn cut short is
// saved with automatic saving on, and the temporary files of killed saves are
// cleared at start-up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "core/files.h"
#include "engines/phrase/phrase.h"
#include "engines/pronom/pronom.h"
#include "engines/sujet/sujet.h"
#include "teacher_session.h"

namespace exo::test {
namespace {

namespace fs = std::filesystem;

// The names of the folder's entries, as they are on disk.
std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> resultsFiles(const TeacherSession& s) {
  std::vector<std::string> names;
  for (const std::string& name : entries(s.folder.path)) {
    if (matchesExtension(name, "res")) names.push_back(name);
  }
  return names;
}

bool mentions(const EndReport& report, std::string_view text) {
  return std::any_of(report.lines.begin(), report.lines.end(),
                     [text](const std::string& line) { return line.find(text) != std::string::npos; });
}

// The teacher switches automatic saving on and leaves the menu.
void automaticSavingOn(TeacherSession& s) {
  s.teacher();
  s.command(9);
  s.command(14);
}

TEST(ProgramEnd, FinSavesTheResultsRecordedSinceTheLastSaveInEveryProgram) {
  for (const EngineFactory make : {objet::makeEngine, phrase::makeEngine, pronom::makeEngine, sujet::makeEngine}) {
    TeacherSession s(make);
    SCOPED_TRACE(s.program.engine().programName());
    s.sentence(0, 0, "il dort");
    s.pupilLeavesAtOnce("Marie");
    s.type("FIN");
    s.enter();
    ASSERT_TRUE(s.runProgram()) << s.dump();
    const Bytes onDisk = s.read("Marie.res");
    ASSERT_EQ(onDisk.size(), 272u);
    EXPECT_EQ(std::string(onDisk.begin(), onDisk.begin() + 6), std::string("Marie\0", 6));
    EXPECT_EQ(onDisk[17], 0);  // exercise 1 in slot 0
    EXPECT_EQ(onDisk[21], 0);  // not finished
    const EndReport& report = s.program.endReport;
    ASSERT_EQ(report.lines.size(), 1u);
    EXPECT_TRUE(mentions(report, "résultats des élèves enregistrés dans " + (s.folder.path / "Marie.res").string()))
        << report.lines[0];
    EXPECT_FALSE(report.saveFailed);
    EXPECT_EQ(report.signal, 0);
    EXPECT_FALSE(s.program.data.results.anyRecorded());
  }
}

TEST(ProgramEnd, ATakenNameGetsANumberAndTheNameStillFitsEightCharacters) {
  struct Case {
    std::string firstName;  // CP437
    std::vector<std::string> taken;
    std::string written;
  };
  std::vector<std::string> christo = {"CHRISTOP.res"};
  for (int n = 1; n <= 9; ++n) christo.push_back((n % 2 ? "Christo" : "CHRISTO") + std::to_string(n) + ".RES");
  const Case cases[] = {
      {"Marie", {"marie.RES"}, "Marie1.res"},
      {"Marie", {"MARIE.res", "marie1.res", "Marie2.Res"}, "Marie3.res"},
      {"Christophe", {"christop.res"}, "Christo1.res"},
      {"Christophe", christo, "Christ10.res"},
      {"L\x82" "a", {"L\x90" "A.res"}, "L\x82" "a1.res"},  // é and É are one letter in two cases
      {"Paul", {"Paul.trv"}, "Paul.res"},                 // another extension takes nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(cp437ToUtf8(c.firstName) + " -> " + cp437ToUtf8(c.written));
    TeacherSession s;
    s.sentence(0, 0, "il dort");
    for (std::size_t k = 0; k < c.taken.size(); ++k) {
      s.write(cp437ToUtf8(c.taken[k]), Bytes(100 + k, static_cast<uint8_t>(k)));
    }
    s.pupilLeavesAtOnce(c.firstName);
    s.type("fin");
    s.enter();
    ASSERT_TRUE(s.runProgram()) << s.dump();
    for (std::size_t k = 0; k < c.taken.size(); ++k) {
      EXPECT_EQ(s.read(cp437ToUtf8(c.taken[k])), Bytes(100 + k, static_cast<uint8_t>(k))) << c.taken[k];
    }
    const Bytes written = s.read(cp437ToUtf8(c.written));
    ASSERT_EQ(written.size(), 272u);
    EXPECT_EQ(std::string(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(c.firstName.size())),
              c.firstName);
    EXPECT_EQ(entries(s.folder.path).size(), 4 + c.taken.size() + 1);  // the default exercises, the taken names, the new file
    EXPECT_TRUE(mentions(s.program.endReport, cp437ToUtf8(c.written)));
  }
}

TEST(ProgramEnd, NumberedNamesCutTheFirstNameShort) {
  EXPECT_EQ(numberedName("Marie", "res", 0), "Marie.res");
  EXPECT_EQ(numberedName("Marie", "res", 999), "Marie999.res");
  EXPECT_EQ(numberedName("Marie", "res", 1000), "Mari1000.res");
  EXPECT_EQ(numberedName("Jean-Christophe", "res", 10), "Jean-C10.res");
  EXPECT_EQ(numberedName("Jo/Li", "res", 2), "Jo_Li2.res");
  EXPECT_EQ(numberedName("A", "res", 9'999'999), "A9999999.res");
}

// A save at the end that fails is told with its reason, and what it would
// have written goes to a folder of this run in the rescue folder, which is
// made private, with the class folder it belongs to named in "dossier".
TEST(ProgramEnd, AnEndSaveThatFailsIsToldAndItsFileIsPutInTheRescueFolder) {
  TeacherSession s;
  s.program.settings.rescueFolder = s.state.path / "state" / "exo-grammaire" / "secours";
  s.sentence(0, 0, "il dort");
  s.pupilLeavesAtOnce("Marie");
  s.at([&s] { fs::remove_all(s.folder.path); });  // the class folder is gone
  s.type("FIN");
  s.enter();
  ASSERT_TRUE(s.runProgram()) << s.dump();  // no message box waits for a key
  const EndReport& report = s.program.endReport;
  EXPECT_TRUE(report.saveFailed);
  ASSERT_EQ(report.lines.size(), 2u);
  EXPECT_EQ(report.lines[0], "les résultats des élèves n'ont pas pu être enregistrés dans " + s.folder.path.string() +
                                 " (le dossier n'existe pas).");
  const fs::path& rescue = s.program.settings.rescueFolder;
  ASSERT_EQ(entries(rescue).size(), 1u);
  const fs::path run = rescue / entries(rescue)[0];
  EXPECT_TRUE(run.filename().string().starts_with("exo-objet-")) << run;
  EXPECT_EQ(report.lines[1], "résultats des élèves mis à l'abri dans " + (run / "Marie.res").string() +
                                 " : la commande « exo-fichiers remettre » les remettra dans " +
                                 s.folder.path.string() + ".");
  EXPECT_EQ(entries(run), (std::vector<std::string>{"Marie.res", "dossier"}));
  const Bytes rescued = TeacherSession::readFile(run / "Marie.res");
  ASSERT_EQ(rescued.size(), 272u);
  EXPECT_EQ(std::string(rescued.begin(), rescued.begin() + 6), std::string("Marie\0", 6));
  const Bytes destination = TeacherSession::readFile(run / "dossier");
  EXPECT_EQ(std::string(destination.begin(), destination.end()), s.folder.path.string() + "\n");
  for (const fs::path& made : {s.state.path / "state", s.state.path / "state" / "exo-grammaire", rescue, run}) {
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
  }
}

// Without a rescue folder that can be made, the failure is told as well.
TEST(ProgramEnd, ARescueThatFailsTooIsTold) {
  TeacherSession s;
  std::ofstream(s.state.path / "etat") << "";  // a file where the rescue folder's parent would be
  s.program.settings.rescueFolder = s.state.path / "etat" / "secours";
  s.sentence(0, 0, "il dort");
  s.pupilLeavesAtOnce("Marie");
  s.at([&s] { fs::remove_all(s.folder.path); });
  s.type("FIN");
  s.enter();
  ASSERT_TRUE(s.runProgram()) << s.dump();
  const EndReport& report = s.program.endReport;
  EXPECT_TRUE(report.saveFailed);
  EXPECT_EQ(report.lines, (std::vector<std::string>{
                              "les résultats des élèves n'ont pas pu être enregistrés dans " + s.folder.path.string() +
                                  " (le dossier n'existe pas).",
                              "les résultats des élèves n'ont pas pu être mis à l'abri dans " +
                                  (s.state.path / "etat" / "secours").string() + " non plus (le dossier n'existe pas).",
                          }));
}

// A fault that the program did not foresee (here the headless platform's
// script running out, an exception) ends it after the same saves.
TEST(ProgramEnd, AnUnforeseenFaultSavesAsTheEndDoes) {
  TeacherSession s;
  s.sentence(0, 0, "il dort");
  s.pupilLeavesAtOnce("Marie");
  EXPECT_FALSE(s.runProgram());  // the script ran out at the first-name prompt
  EXPECT_EQ(s.read("Marie.res").size(), 272u);
  EXPECT_TRUE(mentions(s.program.endReport, "résultats des élèves enregistrés dans"));
}

// A pupil's turn cut short at the exercise choice, after "Menu" left the
// first exercise (slot 0 of the row is written).
void turnCutShort(TeacherSession& s, int signal) {
  s.firstName("Paul");
  s.pick(Menu::kPupil, 1, 2);  // Exercices
  s.pick(Menu::kExerciseChoice, 1, 1);  // Exercice 1
  s.pick(Menu::kActionBoxes, 1, 4);  // Menu
  s.hangUpAt(signal);
}

TEST(ProgramEnd, ATurnCutShortByAHangupOrAStopRequestKeepsItsResultsAndItsWork) {
  for (const bool autoSave : {true, false}) {
    for (const int signal : {SIGHUP, SIGTERM}) {
      SCOPED_TRACE(testing::Message() << "automatic saving " << autoSave << ", " << strsignal(signal));
      TeacherSession s;
      s.sentence(0, 0, "il dort");
      if (autoSave) automaticSavingOn(s);
      turnCutShort(s, signal);
      ASSERT_TRUE(s.runProgram()) << s.dump();
      const EndReport& report = s.program.endReport;
      EXPECT_EQ(report.signal, signal);
      EXPECT_FALSE(report.saveFailed);
      const Bytes results = s.read("Paul.res");
      ASSERT_EQ(results.size(), 272u);
      EXPECT_EQ(std::string(results.begin(), results.begin() + 4), "Paul");
      EXPECT_EQ(results[17], 0);  // exercise 1 in slot 0
      EXPECT_EQ(s.exists("Paul.trv"), autoSave);
      if (autoSave) {
        // The keys of the turn up to the exercise choice, then the end marker.
        const Bytes& log = s.read("Paul.trv");
        EXPECT_EQ(log, Bytes(s.program.data.log.bytes.begin(), s.program.data.log.bytes.end()));
        EXPECT_EQ(Bytes(log.begin(), log.begin() + 6), (Bytes{0, 77, 13, 13, 0, 77}));
        EXPECT_TRUE(mentions(report, "travail de Paul enregistré dans " + (s.folder.path / "Paul.trv").string()));
      }
      EXPECT_EQ(report.lines.size(), autoSave ? 2u : 1u);
    }
  }
}

TEST(ProgramEnd, AHangupWithNothingRecordedSavesNothing) {
  TeacherSession s;
  s.sentence(0, 0, "il dort");
  automaticSavingOn(s);
  s.firstName("Paul");
  s.pick(Menu::kPupil, 1, 2);  // Exercices
  s.hangUpAt(SIGHUP);  // at the exercise choice: no result yet
  ASSERT_TRUE(s.runProgram()) << s.dump();
  EXPECT_EQ(s.program.endReport.signal, SIGHUP);
  EXPECT_TRUE(resultsFiles(s).empty());
  EXPECT_TRUE(s.exists("Paul.trv"));  // the turn had begun: its keys are kept
  s.program.endReport = {};

  TeacherSession prompt;
  prompt.hangUpAt(SIGTERM);  // at the first-name prompt
  ASSERT_TRUE(prompt.runProgram()) << prompt.dump();
  EXPECT_EQ(prompt.program.endReport.signal, SIGTERM);
  EXPECT_TRUE(prompt.program.endReport.lines.empty());
  EXPECT_EQ(entries(prompt.folder.path).size(), 4u);
}

// Every way of saving, loading or emptying the table leaves nothing to save
// at the end; a failed save, and a pupil after a save, leave the rows to save.
TEST(ProgramEnd, OnlyRowsRecordedSinceTheTableWasSavedLoadedOrEmptiedAreSavedAtTheEnd) {
  struct Case {
    const char* what;
    void (*teacher)(TeacherSession& s);
    std::vector<std::string> resultsAfter;
  };
  const Case cases[] = {
      {"Sauvegarde des résultats",
       [](TeacherSession& s) {
         s.command(11);
         s.entry(0);  // CLASSE.res
         s.confirm();
       },
       {"CLASSE.res"}},
      {"a failed Sauvegarde des résultats",
       [](TeacherSession& s) {
         ::chmod(s.file("CLASSE.res").c_str(), 0444);
         s.command(11);
         s.entry(0);
         s.confirm();
         s.expectMessageBox("    Erreur sur     "_cp);
       },
       {"CLASSE.res", "Paul.res"}},
      {"Lire les résultats enregistrés, which saves the rows first",
       [](TeacherSession& s) {
         s.command(4);
         s.entry(0);
         s.confirm();
         s.anyKey();  // the table shown
       },
       {"CLASSE.res", "Paul.res"}},
      {"Initialiser", [](TeacherSession& s) { s.command(13); }, {"CLASSE.res"}},
      {"a save, then a replay that records nothing",
       [](TeacherSession& s) {
         s.command(11);
         s.entry(0);
         s.confirm();
         s.command(5);
         s.newRun();
       },
       {"CLASSE.res"}},
      {"a save, then another pupil",
       [](TeacherSession& s) {
         s.command(11);
         s.entry(0);
         s.confirm();
         s.command(14);
         s.pupilLeavesAtOnce("Lea");
         s.teacher();
       },
       {"CLASSE.res", "Lea.res"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TeacherSession s;
    s.sentence(0, 0, "il dort");
    s.write("CLASSE.res", resultsFile("Anne", 1, 2));
    s.pupilLeavesAtOnce("Paul");
    s.teacher();
    c.teacher(s);
    s.leave();
    ASSERT_TRUE(s.runProgram()) << s.dump();
    EXPECT_EQ(resultsFiles(s), c.resultsAfter);
    EXPECT_EQ(s.platform.keysLeft(), 0u);
  }
}

TEST(ProgramEnd, AFullTableSavedAutomaticallyLeavesNothingToSaveAtTheEnd) {
  TeacherSession s;
  s.sentence(0, 0, "il dort");
  automaticSavingOn(s);
  for (int k = 1; k <= kResultRows; ++k) s.pupilLeavesAtOnce("Eleve" + std::to_string(k));
  s.firstName("Zoe");
  s.expectMessageBox("     Zone de       "_cp);
  s.type("FIN");
  s.enter();
  ASSERT_TRUE(s.runProgram()) << s.dump();
  EXPECT_EQ(resultsFiles(s), std::vector<std::string>{"Eleve8.res"});
  EXPECT_EQ(s.program.endReport.lines,
            std::vector<std::string>{"résultats des élèves enregistrés dans " + s.file("Eleve8.res").string() + "."});
}

TEST(ProgramEnd, StartUpRemovesOnlyTheTemporaryFilesOfSavesWhoseProcessHasEnded) {
  TeacherSession s;
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  waitpid(dead, nullptr, 0);
  const auto temporary = [](long pid, int n) { return ".exo-" + std::to_string(pid) + "-" + std::to_string(n) + ".tmp"; };
  const std::string live = temporary(getppid(), 3);    // a process that runs, and ran when it wrote the file
  const std::string reused = temporary(getppid(), 4);  // its number, on a file older than the process
  const std::string link = temporary(dead, 1);
  const std::string folder = temporary(dead, 2);
  s.write(temporary(dead, 0), Bytes(10, 1));
  s.write(temporary(getpid(), 7), Bytes(10, 1));  // this program has written nothing yet
  s.write(live, Bytes(10, 1));
  s.write(reused, Bytes(10, 1));
  const timeval longAgo[2] = {{946684800, 0}, {946684800, 0}};  // 2000-01-01
  ::utimes(s.file(reused).c_str(), longAgo);
  ClassFolder outside;
  std::ofstream(outside.path / "target") << "keep";
  fs::create_symlink(outside.path / "target", s.file(link));
  fs::create_directory(s.file(folder));
  for (const std::string other : {".exo-12x-1.tmp", ".exo-1-1.TMP", "exo-5-1.tmp", ".exo--1.tmp"}) s.write(other, {});
  s.type("FIN");
  s.enter();
  ASSERT_TRUE(s.runProgram()) << s.dump();
  std::vector<std::string> left = {".exo--1.tmp", ".exo-1-1.TMP", ".exo-12x-1.tmp", folder, link, live,
                                   "ZABCOB1.EXO", "ZABCOB2.EXO",  "ZABCOB3.EXO",    "ZABCOB4.EXO", "exo-5-1.tmp"};
  std::sort(left.begin(), left.end());
  EXPECT_EQ(entries(s.folder.path), left);
  EXPECT_TRUE(fs::exists(outside.path / "target"));
}

TEST(ProgramEnd, NoListShowsATemporaryFile) {
  TeacherSession s;
  s.write(".exo-1-0.tmp", Bytes(272, 0));  // twelve characters, of a process that runs (the first)
  s.write(".exo-1-0.res", Bytes(272, 0));  // not a temporary file's name
  EXPECT_EQ(listFiles(s.program, "*"), std::vector<std::string>{".exo-1-0.res"});
  EXPECT_EQ(listFiles(s.program, "tmp"), std::vector<std::string>{});
}

}  // namespace
}  // namespace exo::test
