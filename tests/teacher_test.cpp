// Sessions of the teacher menu: loading, saving and deleting files, the
// results file shown after a failed load, "Initialiser", the automatic save
// switch, and the replays of the last pupil's work and of a work file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "teacher_session.h"

namespace exo::test {
namespace {

namespace fs = std::filesystem;

// The keys of a pupil's turn that leaves the first exercise with "Fin" at
// once, as the WorkLog holds them: Right and Enter in the pupil's menu, Enter
// in the exercise choice, five times Right and Enter in the first action box.
Bytes leaveAtOnceLog() {
  Bytes log(kWorkLogSize, kLogEnd);
  const Bytes codes = {0, 77, 13, 13, 0, 77, 0, 77, 0, 77, 0, 77, 0, 77, 13};
  std::copy(codes.begin(), codes.end(), log.begin());
  return log;
}
constexpr int kLeaveAtOnceCodes = 15;

TEST(TeacherMenu, AnExerciseFileThatCannotBeReadShowsMessageFourAndTheSelectorAgain) {
  TeacherSession s;
  fs::create_directory(s.file("DOSSIER.EXO"));  // listed, but no file to read
  s.write("NEW.EXO", exerciseFile("le chat dort"));
  s.teacher();
  s.command(2);
  s.pick(Menu::kExerciseChoice, 1, 2);
  s.entry(0);  // DOSSIER.EXO, NEW.EXO, ZABCOB1.EXO ... ZABCOB4.EXO, then the new-name entry
  s.confirm();
  s.expectMessageBox("  Lecture Fichier  "_cp);
  EXPECT_SCREEN(s, " Sélecteur de fichier"_cp);
  s.entry(1);
  s.confirm();
  s.leave();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  EXPECT_EQ(s.program.data.book.text(1, 0), "le chat dort");
  EXPECT_EQ(s.platform.keysLeft(), 0u);
}

TEST(TeacherMenu, SavedResultsThatCannotBeReadLeaveTheTableShownAsItWas) {
  TeacherSession s;
  s.write("CLASSE.res", resultsFile("Paul", 2, 5));
  fs::create_directory(s.file("DOSSIER.res"));
  const auto paulShown = [&s] {
    EXPECT_EQ(s.platform.text(6, 17, 4), "Paul") << s.dump();  // the name on the second line of its block
    EXPECT_EQ(s.platform.text(5, 39, 3), " 3 ");               // exercise 3 in slot 0
  };
  s.teacher();
  s.command(4);
  s.entry(0);  // CLASSE.res
  s.confirm();
  s.at(paulShown);
  s.anyKey();  // one page: the fifth row is not in use
  s.command(4);
  s.entry(1);  // DOSSIER.res
  s.confirm();
  s.expectMessageBox("  Lecture Fichier  "_cp);
  s.at(paulShown);
  s.anyKey();
  EXPECT_SCREEN(s, " Sélecteur de fichier"_cp);
  s.abortKey();  // in the list the abort key takes the highlighted entry...
  s.abortKey();  // ...and at the confirmation it abandons
  s.leave();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  EXPECT_EQ(s.row(0).name(), "Paul");
  EXPECT_EQ(s.program.data.results.resultsRowCount, 0);  // a load does not move the row count
}

TEST(TeacherMenu, AnExerciseSavedOverALongerFileKeepsTheBytesBehindIt) {
  TeacherSession s;
  s.sentence(0, 0, "le chat dort");  // exercise 1 as the default file brings it
  s.write("LONG.EXO", Bytes(2000, 0xAB));
  s.teacher();
  s.command(10);
  s.pick(Menu::kExerciseChoice, 1, 1);
  s.entry(0);  // LONG.EXO
  s.confirm();
  s.leave();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  const Bytes onDisk = s.read("LONG.EXO");
  ASSERT_EQ(onDisk.size(), 2000u);
  const uint8_t* exercise = s.program.data.book.exercise(0);
  EXPECT_EQ(Bytes(onDisk.begin(), onDisk.begin() + 676), Bytes(exercise, exercise + 676));
  EXPECT_EQ(Bytes(onDisk.begin() + 676, onDisk.end()), Bytes(1324, 0xAB));
}

TEST(TeacherMenu, DeletionRemovesAFileOfTheFolderAndRefusesAFolder) {
  TeacherSession s;
  s.write("PAUL.trv", Bytes(2000, kLogEnd));
  fs::create_directory(s.file("ARCHIVE.trv"));
  s.teacher();
  s.command(12);
  s.type("trv");  // the mask *.trv
  s.enter();
  s.entry(0);  // ARCHIVE.trv
  s.confirm();
  s.expectMessageBox("    Erreur sur     "_cp);
  s.command(12);
  s.enter();  // an empty extension keeps "*" and two spaces: every entry is listed
  s.entry(1);  // ARCHIVE.trv, PAUL.trv, ZABCOB1.EXO ...
  s.confirm();
  s.leave();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  EXPECT_FALSE(s.exists("PAUL.trv"));
  EXPECT_TRUE(fs::is_directory(s.file("ARCHIVE.trv")));
  EXPECT_TRUE(s.exists("ZABCOB1.EXO"));
}

TEST(TeacherMenu, InitialiserClearsTheResultsAndTheWorkSoThatNothingIsReplayed) {
  TeacherSession s;
  s.sentence(0, 0, "il dort");
  s.pupilLeavesAtOnce("Paul");
  s.teacher();
  s.at([&s] {
    EXPECT_EQ(s.program.data.results.resultsRowCount, 1);
    EXPECT_FALSE(s.program.data.log.empty());
  });
  s.command(13);
  s.command(5);  // nothing to replay: the menu goes on
  s.leave();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  EXPECT_EQ(s.program.data.results.resultsRowCount, 0);
  EXPECT_FALSE(s.row(0).inUse());
  EXPECT_TRUE(s.program.data.log.empty());
  EXPECT_EQ(s.program.data.book.text(0, 0), "il dort");  // the exercises stay
}

TEST(TeacherMenu, TheAutomaticSaveSwitchShowsOuiOrNonAndLastsWhileTheProgramRuns) {
  TeacherSession s;
  s.teacher();
  EXPECT_SCREEN(s, "Sauvegarde automatique : NON"_cp);
  s.abortKey();  // no command
  s.command(9);
  EXPECT_SCREEN(s, "Sauvegarde automatique : OUI"_cp);
  s.at([&s] { EXPECT_TRUE(s.program.session.autoSave); });
  s.command(14);
  s.teacher();
  EXPECT_SCREEN(s, "Sauvegarde automatique : OUI"_cp);  // the menu drawn again
  s.command(9);
  EXPECT_SCREEN(s, "Sauvegarde automatique : NON"_cp);
  s.leave();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  EXPECT_FALSE(s.program.session.autoSave);
}

TEST(TeacherMenu, SavingTheResultsEmptiesAFullTableOnlyOnceTheFileIsWritten) {
  struct Case {
    int rows;
    bool writable;
    int rowsAfter;
  };
  for (const Case c : {Case{8, true, 0}, Case{8, false, 8}, Case{3, true, 3}}) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows, writable " << c.writable);
    TeacherSession s;
    s.write("CLASSE.res", Bytes(272, 0));
    if (!c.writable) ::chmod(s.file("CLASSE.res").c_str(), 0444);
    s.teacher();
    s.at([&s, c] {
      auto& results = s.program.data.results;
      for (int r = 0; r < c.rows; ++r) {
        setFieldText(results.rows[static_cast<std::size_t>(r)].firstName, kFirstNameSize, "Paul");
        results.rows[static_cast<std::size_t>(r)].slotExercise[0] = 0;
      }
      results.resultsRowCount = c.rows;
    });
    s.command(11);
    s.entry(0);  // CLASSE.res
    s.confirm();
    if (!c.writable) s.expectMessageBox("    Erreur sur     "_cp);
    s.leave();
    EXPECT_TRUE(s.runProgram()) << s.dump();
    EXPECT_EQ(s.program.data.results.resultsRowCount, c.rowsAfter);
    EXPECT_EQ(s.row(0).inUse(), c.rowsAfter > 0);
    const Bytes onDisk = s.read("CLASSE.res");
    ASSERT_EQ(onDisk.size(), 272u);
    EXPECT_EQ(std::string(onDisk.begin(), onDisk.begin() + 4), c.writable ? "Paul" : std::string(4, '\0'));
  }
}

// A results file of one pupil loaded over a full table keeps the row count:
// the table stays full. The eight pupils' rows are saved before the load
// replaces them; the loaded rows are in their file already, so the automatic
// save of the full table writes nothing and only empties it.
TEST(TeacherMenu, AFullTableOfLoadedRowsIsEmptiedWithoutBeingSavedAgain) {
  TeacherSession s;
  s.write("CLASSE.res", resultsFile("Zoé"_cp, 0, 2));
  s.sentence(0, 0, "il dort");
  s.teacher();
  s.command(9);  // automatic saving on
  s.command(14);
  for (int pupil = 0; pupil < 8; ++pupil) s.pupilLeavesAtOnce("Paul");
  s.teacher();
  s.command(4);  // "Lire les résultats enregistrés"
  s.entry(0);    // CLASSE.res
  s.confirm();
  s.anyKey();    // its one page
  s.command(14);
  s.firstName("Marie");
  s.expectMessageBox("     Zone de       "_cp);
  s.type("FIN");
  s.enter();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  const Bytes pupils = s.read("Paul.res");
  ASSERT_EQ(pupils.size(), 272u);
  for (int row = 0; row < 8; ++row) EXPECT_EQ(pupils[static_cast<std::size_t>(33 * row)], 'P') << "row " << row;
  EXPECT_EQ(s.read("CLASSE.res"), resultsFile("Zoé"_cp, 0, 2));
  EXPECT_EQ(s.folderEntries(), (std::vector<std::string>{"CLASSE.res", "Paul.res", "Paul.trv", "ZABCOB1.EXO", "ZABCOB2.EXO",
                                                         "ZABCOB3.EXO", "ZABCOB4.EXO"}));
  EXPECT_EQ(s.program.data.results.resultsRowCount, 0);
  EXPECT_EQ(s.platform.keysLeft(), 0u);
}

TEST(TeacherMenu, TheLastPupilsWorkIsReplayedThroughTheLoginLoopAndWritesNothing) {
  TeacherSession s;
  s.sentence(0, 0, "il dort");
  s.teacher();
  s.command(9);  // automatic saving on
  s.command(14);
  s.pupilLeavesAtOnce("Paul");
  s.teacher();
  s.at([&s] {
    ASSERT_TRUE(s.exists("Paul.trv"));  // the pupil's turn was saved; the replay must write nothing
    std::filesystem::remove(s.file("Paul.trv"));
    EXPECT_EQ(Bytes(s.program.data.log.bytes.begin(), s.program.data.log.bytes.end()), leaveAtOnceLog());
  });
  s.command(5);
  EXPECT_SCREEN(s, " Exercices "_cp);  // the pupil's menu, replayed without a key from the teacher
  s.newRun();  // after the replay every menu opens on its first item, the teacher menu again
  s.leave();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  EXPECT_EQ(s.program.state().logPosition, kLeaveAtOnceCodes);  // the whole log was replayed
  EXPECT_FALSE(s.exists("Paul.trv"));
  EXPECT_EQ(s.program.data.results.resultsRowCount, 1);
  EXPECT_FALSE(s.row(1).inUse());
  EXPECT_EQ(s.program.state().inputMode, InputMode::kLive);
}

// The replay's pace: it waits 150 ms before each code of the log that is
// not part of an extended key and follows another code of the same kind
// (here the three Enters), so that the teacher sees each step; the arrows
// move at the pace of their menu tone. Only the replay waits: the time that
// passes on the clock besides the tones is its waiting.
TEST(TeacherMenu, AWorkFileGivesThePupilsNameAndIsReplayedAtOnceAtItsPace) {
  TeacherSession s;
  s.sentence(0, 0, "il dort");
  s.write("PAUL.TRV", leaveAtOnceLog());
  s.teacher();
  s.command(6);
  s.entry(0);
  double clockBefore = 0;
  std::size_t tonesBefore = 0;
  s.at([&] {
    clockBefore = s.platform.clockSeconds();
    tonesBefore = s.platform.tones().size();
  });
  s.confirm();  // the replay starts
  EXPECT_SCREEN(s, " Exercices "_cp);
  s.newRun();
  s.leave();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  EXPECT_EQ(s.program.session.pupilName, "PAUL");
  EXPECT_EQ(s.program.state().logPosition, kLeaveAtOnceCodes);
  EXPECT_EQ(s.program.data.results.resultsRowCount, 0);  // a replay records no result
  double toneSeconds = 0;
  for (std::size_t t = tonesBefore; t < s.platform.tones().size(); ++t) toneSeconds += s.platform.tones()[t].seconds;
  EXPECT_NEAR(s.platform.clockSeconds() - clockBefore - toneSeconds, 3 * 0.150, 1e-9);
}

TEST(TeacherMenu, AnEmptyWorkFileGivesTheNameAndStartsNothing) {
  TeacherSession s;
  s.write("VIDE.trv", Bytes(kWorkLogSize, kLogEnd));
  s.teacher();
  s.command(6);
  s.entry(0);
  s.confirm();
  s.leave();  // still in the menu, on item 6
  EXPECT_TRUE(s.runProgram()) << s.dump();
  EXPECT_EQ(s.program.session.pupilName, "VIDE");
  EXPECT_EQ(s.platform.keysLeft(), 0u);
}

}  // namespace
}  // namespace exo::test
