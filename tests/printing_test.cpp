// Printing: the exact bytes of both printouts, the print menu, a printer that
// is not ready and a job that the printer does not take.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/teacher.h"
#include "teacher_session.h"

namespace exo::test {
namespace {

using namespace std::string_literals;

// The lines of a job, each ended by CR LF (nothing may follow the last one).
std::vector<std::string> lines(const std::string& job) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end; (end = job.find("\r\n", start)) != std::string::npos; start = end + 2) {
    out.push_back(job.substr(start, end - start));
  }
  EXPECT_EQ(start, job.size()) << "bytes after the last line end";
  return out;
}

// A line as the printer shows it: the NUL bytes take no column.
std::string shown(std::string line) {
  line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
  return line;
}

const std::string kHeading[4] = {
    "     !########### RESULTATS DES EXERCICES ############",
    "  -!------------------!----------!------!-----------",
    "   !  NOM DE L'ELEVE  ! EXERCICE ! FINI ! ERREUR(S) ",
    "  -!------------------!----------!------!-----------",
};
const std::string kEmptyFirstLine = "   ! \0                \0 !    --\0    ! ---  !    ---"s;
const std::string kEmptyOtherLine = "   !                  !    --\0    ! ---  !    ---"s;

TEST(Printing, AnEmptyTablePrintsTheHeadingAndFiveLinesPerRow) {
  TeacherSession s;
  const std::vector<std::string> job = lines(resultsPrintout(s.program));
  ASSERT_EQ(job.size(), 45u);  // the first empty line, then 44
  EXPECT_EQ(job[0], "");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(job[1 + i], kHeading[i]);
  for (int r = 0; r < 8; ++r) {
    const std::size_t block = 5 + 5 * static_cast<std::size_t>(r);
    EXPECT_EQ(job[block], kEmptyFirstLine) << r;
    for (std::size_t s = 1; s < 4; ++s) EXPECT_EQ(job[block + s], kEmptyOtherLine) << r;
    EXPECT_EQ(job[block + 4], kHeading[1]) << r;
  }
}

TEST(Printing, APupilsRowLinesUpWithTheColumnHeads) {
  TeacherSession s;
  StudentRow& paul = s.program.data.results.rows[0];
  setFieldText(paul.firstName, kFirstNameSize, "Paul");
  paul.slotExercise[0] = 2;
  paul.slotFinished[0] = 1;
  paul.setErrors(0, 5);
  StudentRow& lea = s.program.data.results.rows[1];
  setFieldText(lea.firstName, kFirstNameSize, "Léa"_cp);
  lea.slotExercise[1] = 0;
  lea.slotFinished[1] = 0;
  lea.setErrors(1, 123);
  setFieldText(s.program.data.results.rows[2].firstName, kFirstNameSize, " x");  // a name starting with a space: no lines
  const std::vector<std::string> job = lines(resultsPrintout(s.program));
  ASSERT_EQ(job.size(), 40u);
  EXPECT_EQ(job[5], "   ! Paul\0            \0 !    3 \0    ! OUI  !    5 \0"s);
  const std::string first = shown(job[5]);
  for (const std::size_t bar : {3u, 22u, 33u, 40u}) EXPECT_EQ(first[bar], '!') << bar;
  EXPECT_EQ(first.substr(5, 4), "Paul");
  EXPECT_EQ(first[27], '3');
  EXPECT_EQ(first.substr(35, 3), "OUI");
  EXPECT_EQ(first[45], '5');
  for (int line = 6; line <= 8; ++line) EXPECT_EQ(job[static_cast<std::size_t>(line)], kEmptyOtherLine);
  EXPECT_EQ(job[9], kHeading[1]);
  EXPECT_EQ(job[10], "   ! L\x82" "a\0             \0 !    --\0    ! ---  !    ---"s);
  EXPECT_EQ(job[11], "   !                  !    1 \0    ! NON  !   123\0"s);
  EXPECT_EQ(job[15], kEmptyFirstLine);  // row 3: row 2 was left out
}

TEST(Printing, AnExercisePrintsItsHeadingAndFourSentences) {
  TeacherSession s;
  s.sentence(1, 0, "le chat dort");
  s.sentence(1, 2, "il pleut");
  EXPECT_EQ(exercisePrintout(s.program, 1),
            "\r\nExercice 2\r\n----------\r\n"
            "Phrase 1\r\n--------\r\nle chat dort\r\n"
            "Phrase 2\r\n--------\r\n\r\n"
            "Phrase 3\r\n--------\r\nil pleut\r\n"
            "Phrase 4\r\n--------\r\n\r\n");
}

// "Imprimer" from the teacher menu: the print menu, then an exercise or the table.
struct PrintSession : TeacherSession {
  void printExercise(int exercise) {
    command(7);
    pick(Menu::kPrint, 1, 1);
    pick(Menu::kExerciseChoice, 1, exercise);
  }
  void printTable() {
    command(7);
    pick(Menu::kPrint, 1, 2);
  }
};

TEST(Printing, EachPrintoutIsOneJobSentFromThePrintMenu) {
  PrintSession s;
  s.sentence(2, 0, "le chat dort");
  s.teacher();
  s.printExercise(3);
  s.printTable();
  s.command(7);
  s.abortKey();  // the abort key in the print menu prints nothing
  s.leave();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  ASSERT_EQ(s.platform.printed().size(), 2u);
  EXPECT_EQ(s.platform.printed()[0], exercisePrintout(s.program, 2));
  EXPECT_EQ(s.platform.printed()[1], resultsPrintout(s.program));
}

TEST(Printing, APrinterThatIsNotReadyShowsMessageOneAndPrintsNothing) {
  PrintSession s;
  s.platform.setPrinterReady(false);
  s.teacher();
  s.command(7);
  s.pick(Menu::kPrint, 1, 1);
  s.expectMessageBox("    Erreur sur     "_cp);  // before the exercise choice
  s.leave();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  EXPECT_TRUE(s.platform.printed().empty());
}

TEST(Printing, AJobThePrinterDoesNotTakeIsReportedForBothPrintouts) {
  PrintSession s;
  s.platform.setPrinterAccepts(false);
  s.teacher();
  s.printExercise(1);
  s.expectMessageBox("    Erreur sur     "_cp);
  s.printTable();
  s.expectMessageBox("    Erreur sur     "_cp);
  s.leave();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  EXPECT_TRUE(s.platform.printed().empty());
  EXPECT_EQ(s.platform.keysLeft(), 0u);
}

}  // namespace
}  // namespace exo::test
