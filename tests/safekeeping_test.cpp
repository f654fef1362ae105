// Nothing that a teacher or a pupil did is lost to a load, to the automatic
// save of a full table or to the end of the program: the results recorded
// and an exercise changed since they were last saved are saved first, as new
// files that replace nothing, and named in the program's end lines; no row is
// saved twice.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "engines/phrase/phrase.h"
#include "fichiers/cli/cli.h"
#include "engines/pronom/pronom.h"
#include "engines/sujet/sujet.h"
#include "teacher_session.h"

namespace exo::test {
namespace {

namespace fs = std::filesystem;

constexpr EngineFactory kEngines[] = {objet::makeEngine, phrase::makeEngine, pronom::makeEngine, sujet::makeEngine};

// A results file whose first rows are these pupils, each with exercise 1 finished.
Bytes resultsOf(const std::vector<std::string>& names) {
  ResultsTable table;
  for (std::size_t k = 0; k < names.size(); ++k) {
    StudentRow& row = table.rows[k];
    setFieldText(row.firstName, kFirstNameSize, names[k]);
    row.slotExercise[0] = 0;
    row.slotFinished[0] = 1;
  }
  Bytes bytes(272, 0);
  std::memcpy(bytes.data(), table.rows.data(), sizeof table.rows);
  return bytes;
}

// The first names of the rows of a results file, "" for an unused row (one
// that is reset: no name, no result in any slot).
std::vector<std::string> rowNames(const Bytes& file) {
  std::vector<std::string> names;
  EXPECT_EQ(file.size(), 272u);
  for (std::size_t k = 0; k < kResultRows && 33 * (k + 1) <= file.size(); ++k) {
    StudentRow row;
    std::memcpy(&row, file.data() + 33 * k, sizeof row);
    if (!row.inUse()) {
      StudentRow reset;
      reset.reset();
      EXPECT_EQ(std::memcmp(&row, &reset, sizeof row), 0) << "row " << k << " is not an unused row";
    }
    names.emplace_back(row.inUse() ? row.name() : "");
  }
  return names;
}

std::string saved(const TeacherSession& s, const std::string& what, const std::string& name) {
  return what + " enregistrés dans " + s.file(name).string() + ".";
}

// The teacher reads a results file: the first entry of the list.
void readFirstResultsFile(TeacherSession& s) {
  s.command(4);
  s.entry(0);
  s.confirm();
  s.anyKey();  // its page
}

// A pupil's row, then the teacher loads LUNDI.res (Marie and Jean-Christophe):
// the row is saved first under the pupil's name. The next pupil's row goes
// over a loaded row, as the design has it, and the end save writes that row
// alone, so that Monday's rows are not saved a second time.
TEST(Safekeeping, ALoadSavesTheRowsItReplacesAndTheEndSavesOnlyTheRowsRecordedSince) {
  TeacherSession s;
  s.sentence(0, 0, "il dort");
  const Bytes monday = resultsOf({"Marie", "Jean-Christophe"});
  s.write("LUNDI.res", monday);
  s.pupilLeavesAtOnce("Paul");
  s.teacher();
  readFirstResultsFile(s);
  s.at([&s] {
    EXPECT_EQ(rowNames(s.read("Paul.res")), (std::vector<std::string>{"Paul", "", "", "", "", "", "", ""}));
    EXPECT_EQ(s.row(0).name(), "Marie");
  });
  s.command(14);
  s.pupilLeavesAtOnce("Zoe");  // in row 1, the row count kept by the load
  s.type("FIN");
  s.enter();
  ASSERT_TRUE(s.runProgram()) << s.dump();
  EXPECT_EQ(s.row(0).name(), "Marie");
  EXPECT_EQ(s.row(1).name(), "Zoe");
  EXPECT_EQ(s.read("LUNDI.res"), monday);
  EXPECT_EQ(rowNames(s.read("Zoe.res")), (std::vector<std::string>{"Zoe", "", "", "", "", "", "", ""}));
  EXPECT_EQ(s.program.endReport.lines, (std::vector<std::string>{saved(s, "résultats des élèves", "Paul.res"),
                                                                 saved(s, "résultats des élèves", "Zoe.res")}));
}

// The next pupil's row, over a loaded row, holds that pupil's results alone:
// none of the loaded pupil's exercises stay beside the new first name.
TEST(Safekeeping, APupilsRowOverALoadedRowKeepsNoneOfItsResults) {
  TeacherSession s;
  s.sentence(0, 0, "il dort");
  ResultsTable monday;
  for (int row = 0; row < 2; ++row) {
    setFieldText(monday.rows[row].firstName, kFirstNameSize, row == 0 ? "Marie" : "Jean-Christophe");
    for (int slot = 0; slot < 4; ++slot) {
      monday.rows[row].slotExercise[slot] = static_cast<uint8_t>(slot);
      monday.rows[row].slotFinished[slot] = 1;
      monday.rows[row].setErrors(slot, 7);
    }
  }
  Bytes file(272, 0);
  std::memcpy(file.data(), monday.rows.data(), sizeof monday.rows);
  s.write("LUNDI.res", file);
  s.pupilLeavesAtOnce("Paul");
  s.teacher();
  readFirstResultsFile(s);
  s.command(14);
  s.pupilLeavesAtOnce("Zoe");  // row 1, over Jean-Christophe's
  s.type("FIN");
  s.enter();
  ASSERT_TRUE(s.runProgram()) << s.dump();
  const StudentRow& zoe = s.row(1);
  EXPECT_EQ(zoe.name(), "Zoe");
  EXPECT_EQ(zoe.slotExercise[0], 0);
  for (int slot = 1; slot < 4; ++slot) {
    EXPECT_EQ(zoe.slotExercise[slot], 0x32) << slot;
    EXPECT_EQ(zoe.slotFinished[slot], 0) << slot;
    EXPECT_EQ(zoe.errors(slot), 0) << slot;
  }
  EXPECT_EQ(rowNames(s.read("Zoe.res")), (std::vector<std::string>{"Zoe", "", "", "", "", "", "", ""}));
}

// The rows recorded since the last save come from the table's first row on,
// in order, whatever rows they were recorded in.
TEST(Safekeeping, TheRowsRecordedSinceALoadAreSavedFromTheFirstRowOn) {
  TeacherSession s;
  s.sentence(0, 0, "il dort");
  s.write("LUNDI.res", resultsOf({"Marie", "Jean", "Anne"}));
  for (const char* pupil : {"Paul", "Lea", "Hugo"}) s.pupilLeavesAtOnce(pupil);
  s.teacher();
  readFirstResultsFile(s);  // LUNDI.res; Hugo.res gets the three rows first
  s.command(14);
  s.pupilLeavesAtOnce("Zoe");  // row 3
  s.pupilLeavesAtOnce("Ines");  // row 4
  s.type("FIN");
  s.enter();
  ASSERT_TRUE(s.runProgram()) << s.dump();
  EXPECT_EQ(rowNames(s.read("Hugo.res")), (std::vector<std::string>{"Paul", "Lea", "Hugo", "", "", "", "", ""}));
  EXPECT_EQ(rowNames(s.read("Ines.res")), (std::vector<std::string>{"Zoe", "Ines", "", "", "", "", "", ""}));
}

// While files cannot grow (a full disk, a file size limit), the rows cannot
// be saved before the load: message box 1 says so and the table is not
// replaced; the end save tries again.
TEST(Safekeeping, RowsThatCannotBeSavedBeforeALoadAreNotReplaced) {
  TeacherSession s;
  s.sentence(0, 0, "il dort");
  s.write("LUNDI.res", resultsOf({"Marie"}));
  s.pupilLeavesAtOnce("Paul");
  s.teacher();
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  const rlimit noGrowth{0, limit.rlim_max};
  s.at([&noGrowth] {
    ::signal(SIGXFSZ, SIG_IGN);  // the write fails instead
    ::setrlimit(RLIMIT_FSIZE, &noGrowth);
  });
  s.command(4);
  s.entry(0);
  s.confirm();
  s.expectMessageBox("    Erreur sur     "_cp);
  s.at([&s, &limit] {
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(s.row(0).name(), "Paul");
    EXPECT_FALSE(s.exists("Paul.res"));
  });
  s.leave();
  ASSERT_TRUE(s.runProgram()) << s.dump();
  EXPECT_EQ(rowNames(s.read("Paul.res"))[0], "Paul");
  EXPECT_EQ(s.program.endReport.lines, std::vector<std::string>{saved(s, "résultats des élèves", "Paul.res")});
}

// The automatic save of a full table replaces no file of an earlier class:
// Hugo.res stays, the table goes to Hugo1.res.
TEST(Safekeeping, TheAutomaticSaveOfAFullTableReplacesNoFile) {
  TeacherSession s;
  s.sentence(0, 0, "il dort");
  const Bytes earlier = resultsOf({"Hugo"});
  s.write("hugo.RES", earlier);
  s.teacher();
  s.command(9);  // automatic saving on
  s.command(14);
  for (int k = 1; k < kResultRows; ++k) s.pupilLeavesAtOnce("Eleve" + std::to_string(k));
  s.pupilLeavesAtOnce("Hugo");
  s.firstName("Zoe");
  s.expectMessageBox("     Zone de       "_cp);
  s.type("FIN");
  s.enter();
  ASSERT_TRUE(s.runProgram()) << s.dump();
  EXPECT_EQ(s.read("hugo.RES"), earlier);
  EXPECT_EQ(rowNames(s.read("Hugo1.res")).back(), "Hugo");
  EXPECT_EQ(s.program.data.results.resultsRowCount, 0);
  EXPECT_EQ(s.program.endReport.lines, std::vector<std::string>{saved(s, "résultats des élèves", "Hugo1.res")});
}

// The teacher writes sentence 2 of an exercise, with no complement to record.
void editSentence(TeacherSession& s, int exercise, std::string_view text) {
  s.command(1);
  s.type(std::to_string(exercise) + "2");
  s.anyKey();
  s.type(text);
  s.enter();
  s.newRun();
  s.pick(Menu::kActionBoxes, 1, 7);  // "0": nothing to record
  s.type("0");      // leaves the editor
}

// An exercise edited and not saved since is saved at the end, whichever way
// the program ends, under the name of the file it came from with a number,
// replacing nothing, in every program.
TEST(Safekeeping, AnExerciseEditedAndNotSavedIsSavedAtTheEndUnderItsNameWithANumber) {
  for (const EngineFactory make : kEngines) {
    for (const int signal : {0, SIGHUP, SIGTERM}) {
      TeacherSession s(make);
      const std::string program(s.program.engine().programName());
      SCOPED_TRACE(program + (signal ? std::string(", ") + strsignal(signal) : ", FIN"));
      const std::size_t size = static_cast<std::size_t>(s.program.data.book.layout().exerciseSize());
      s.write("LUNDI.EXO", exerciseFile("le chat dort", size));
      s.write("lundi1.exo", exerciseFile("un autre exercice", size));
      s.teacher();
      s.command(2);  // "Charger les exercices"
      s.pick(Menu::kExerciseChoice, 1, 2);
      s.entry(0);  // LUNDI.EXO
      s.confirm();
      editSentence(s, 2, "il pleut");
      s.command(14);
      if (signal != 0) {
        s.hangUpAt(signal);
      } else {
        s.type("FIN");
        s.enter();
      }
      ASSERT_TRUE(s.runProgram()) << s.dump();
      EXPECT_EQ(s.read("LUNDI.EXO"), exerciseFile("le chat dort", size));
      EXPECT_EQ(s.read("lundi1.exo"), exerciseFile("un autre exercice", size));
      const Bytes written = s.read("LUNDI2.EXO");
      ASSERT_EQ(written.size(), size);
      EXPECT_EQ(std::string(written.begin(), written.begin() + 12), "le chat dort");
      const std::size_t second = size / 4;
      EXPECT_EQ(std::string(written.begin() + static_cast<std::ptrdiff_t>(second),
                            written.begin() + static_cast<std::ptrdiff_t>(second) + 8),
                std::string("il pleut"));
      EXPECT_EQ(s.program.endReport.lines,
                std::vector<std::string>{"exercice 2 enregistré dans " + s.file("LUNDI2.EXO").string() + "."});
      EXPECT_FALSE(s.program.endReport.saveFailed);
    }
  }
}

// An exercise whose edits were saved, or put back by a recording run cut
// short, leaves nothing to save at the end; a default exercise edited is
// saved under its default name with a number.
TEST(Safekeeping, OnlyExercisesChangedSinceTheyWereSavedAreSavedAtTheEnd) {
  {
    TeacherSession s;
    s.teacher();
    editSentence(s, 1, "il pleut");
    s.command(10);  // "Sauvegarde des exercices"
    s.pick(Menu::kExerciseChoice, 1, 1);
    s.entry(4);  // after ZABCOB1.EXO ... ZABCOB4.EXO, the new-name entry
    s.newName("LUNDI", "");
    s.confirm();
    editSentence(s, 3, "il neige");
    s.leave();
    ASSERT_TRUE(s.runProgram()) << s.dump();
    EXPECT_EQ(s.program.endReport.lines,
              std::vector<std::string>{"exercice 3 enregistré dans " + s.file("ZABCOB31.EXO").string() + "."});
    EXPECT_TRUE(s.exists("LUNDI.EXO"));
  }
  {
    // The terminal goes away during the recording run of a typed sentence:
    // the sentence is put back, and the exercise is as it was loaded.
    TeacherSession s;
    s.sentence(0, 1, "le chat dort");
    s.teacher();
    s.command(1);
    s.type("12");
    s.anyKey();
    s.type("il pleut");
    s.enter();
    s.newRun();
    s.hangUpAt(SIGHUP);
    ASSERT_TRUE(s.runProgram()) << s.dump();
    EXPECT_EQ(s.program.data.book.text(0, 1), "le chat dort");
    EXPECT_TRUE(s.program.endReport.lines.empty());
    EXPECT_EQ(s.folderEntries().size(), 4u);
  }
}

// Loading an exercise over one changed since it was saved saves it first.
TEST(Safekeeping, ALoadOfAnExerciseSavesTheChangedExerciseItReplaces) {
  TeacherSession s;
  s.write("LUNDI.EXO", exerciseFile("le chat dort"));
  s.teacher();
  editSentence(s, 1, "il pleut");
  s.command(2);
  s.pick(Menu::kExerciseChoice, 1, 1);
  s.entry(0);  // LUNDI.EXO
  s.confirm();
  s.leave();
  ASSERT_TRUE(s.runProgram()) << s.dump();
  EXPECT_EQ(s.program.data.book.text(0, 0), "le chat dort");
  const Bytes kept = s.read("ZABCOB11.EXO");
  ASSERT_EQ(kept.size(), 676u);
  EXPECT_EQ(std::string(kept.begin() + 169, kept.begin() + 177), "il pleut");
  EXPECT_EQ(s.program.endReport.lines,
            std::vector<std::string>{"exercice 1 enregistré dans " + s.file("ZABCOB11.EXO").string() + "."});
}

// A request to end while the printer takes a printout: the job is abandoned
// and the program ends as at any other wait, saving the results.
TEST(Safekeeping, ARequestToEndDuringAPrintoutSavesTheResults) {
  TeacherSession s;
  s.sentence(0, 0, "il dort");
  s.pupilLeavesAtOnce("Paul");
  s.teacher();
  s.platform.stopDuringNextJob(SIGTERM);
  s.command(7);
  s.pick(Menu::kPrint, 1, 2);  // "Imprimer le tableau résultats"
  ASSERT_TRUE(s.runProgram()) << s.dump();
  EXPECT_TRUE(s.platform.printed().empty());
  EXPECT_EQ(s.program.endReport.signal, SIGTERM);
  EXPECT_EQ(s.program.endReport.lines, std::vector<std::string>{saved(s, "résultats des élèves", "Paul.res")});
}

struct ToolRun {
  int status;
  std::string out, err;
};

ToolRun exoFichiers(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  std::istringstream in;
  const int status = tool::runTool(args, out, err, in);
  return {status, out.str(), err.str()};
}

// What a program could not save as it ended waits in the rescue folder:
// `exo-fichiers secours` shows it, `exo-fichiers remettre` puts it back into
// the class folder, once it is there again, without replacing a file.
TEST(Safekeeping, TheRescuedFilesAreShownAndPutBackWithoutReplacingAFile) {
  TeacherSession s;
  const fs::path rescue = s.program.settings.rescueFolder;
  const fs::path away = s.folder.path.string() + "-ailleurs";
  s.sentence(0, 0, "il dort");
  s.pupilLeavesAtOnce("Marie");
  s.teacher();
  editSentence(s, 1, "il pleut");
  s.command(14);
  s.at([&s, &away] { fs::rename(s.folder.path, away); });  // the class folder is gone
  s.type("FIN");
  s.enter();
  ASSERT_TRUE(s.runProgram()) << s.dump();
  ASSERT_EQ(s.program.endReport.lines.size(), 4u);  // each save failed, each file rescued

  const ToolRun shown = exoFichiers({"secours", rescue.string()});
  EXPECT_EQ(shown.status, 0);
  for (const std::string& line : {"Fichiers en attente dans " + rescue.string() + " :\n  exo-objet, le ",
                                  ", pour le dossier\n  " + s.folder.path.string() + " :\n",
                                  std::string("    Marie.res : résultats des élèves"), std::string("    ZABCOB11.EXO : exercice")}) {
    EXPECT_NE(shown.out.find(line), std::string::npos) << line << " in\n" << shown.out;
  }
  const ToolRun tooSoon = exoFichiers({"remettre", rescue.string()});
  EXPECT_EQ(tooSoon.status, 1);
  EXPECT_NE(tooSoon.err.find("n'existe pas ; ses fichiers restent à l'abri."), std::string::npos) << tooSoon.err;

  fs::rename(away, s.folder.path);
  const Bytes someoneElses = resultsOf({"Marie"});
  s.write("marie.res", someoneElses);
  const ToolRun putBack = exoFichiers({"remettre", rescue.string()});
  EXPECT_EQ(putBack.status, 0) << putBack.err;
  EXPECT_EQ(putBack.out, "Marie.res remis dans " + s.file("Marie1.res").string() + "\nZABCOB11.EXO remis dans " +
                             s.file("ZABCOB11.EXO").string() + "\n");
  EXPECT_EQ(s.read("marie.res"), someoneElses);
  EXPECT_EQ(rowNames(s.read("Marie1.res"))[0], "Marie");
  const Bytes exercise = s.read("ZABCOB11.EXO");
  ASSERT_EQ(exercise.size(), 676u);
  EXPECT_EQ(std::string(exercise.begin() + 169, exercise.begin() + 177), "il pleut");
  EXPECT_TRUE(fs::is_empty(rescue));
  EXPECT_EQ(exoFichiers({"secours", rescue.string()}).out, "");
  EXPECT_EQ(exoFichiers({"remettre", rescue.string()}).out, "Aucun fichier n'attend dans " + rescue.string() + ".\n");
}

}  // namespace
}  // namespace exo::test
