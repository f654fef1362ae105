// The teacher in a real terminal: the teacher word, the print command, the
// printout in the file that EXO_PRINTER names, and a printer that takes
// nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "tests/e2e/tmux.h"

namespace exo::e2e {
namespace {

std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A class folder with exo-objet's default exercises.
std::filesystem::path classFolder(const std::string& name) {
  const auto folder = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  for (int n = 1; n <= 4; ++n) {
    const std::string file = "ZABCOB" + std::to_string(n) + ".EXO";
    std::filesystem::copy_file(std::filesystem::path(EXO_DEFAULTS_DIR) / file, folder / file,
                               std::filesystem::copy_options::overwrite_existing);
  }
  return folder;
}

// exo-objet in the folder, with EXO_PRINTER naming the printer.
SessionOptions printingTo(const std::filesystem::path& folder, const std::filesystem::path& printer) {
  SessionOptions options;
  options.program = binary("exo-objet");
  options.folder = folder;
  options.environment = {{"EXO_PRINTER", printer.string()}};
  return options;
}

// The teacher word, then "Imprimer" and "Imprimer le tableau résultats".
void printTheResults(TmuxSession& session) {
  ASSERT_TRUE(session.waitFor("Veuillez écrire votre prénom")) << session.screen();
  session.type("mazu");
  session.send("Enter");
  ASSERT_TRUE(session.waitFor("Ecrire les exercices")) << session.screen();
  session.send("Right");  // item 8, then item 7: "Imprimer"
  session.send("Up");
  session.send("Enter");
  ASSERT_TRUE(session.waitFor("Imprimer le tableau résultats")) << session.screen();
  session.send("Down");
  session.send("Enter");
}

// Back in the teacher menu: "Fin", then FIN ends the program.
void leave(TmuxSession& session) {
  ASSERT_TRUE(session.waitFor("Initialiser")) << session.screen();
  session.send("Right");  // item 14: "Fin"
  session.send("Enter");
  ASSERT_TRUE(session.waitFor("Veuillez écrire votre prénom")) << session.screen();
  session.type("fin");
  session.send("Enter");
  ASSERT_TRUE(session.waitForExit()) << session.screen();
  EXPECT_EQ(session.exitStatus(), 0);
}

TEST(TeacherInTerminal, TheResultsTableIsPrintedIntoThePrinterFile) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  const auto folder = classFolder("exo-e2e-teacher");
  const auto printer = folder / "imprimante.txt";
  {
    TmuxSession session(printingTo(folder, printer));
    printTheResults(session);
    ASSERT_TRUE(session.waitUntil([&](const Screen&) { return std::filesystem::exists(printer); }))
        << session.screen();
    leave(session);
  }
  const std::string printed = readAll(printer);
  EXPECT_EQ(printed.rfind("\r\n  ", 0), 0u) << printed;
  EXPECT_NE(printed.find("    !########### RESULTATS DES EXERCICES ############\r\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("  -!------------------!----------!------!-----------\r\n"), std::string::npos);
  EXPECT_NE(printed.find("   ! "), std::string::npos);
  EXPECT_EQ(printed.find('\0'), std::string::npos) << "a printout file is plain text";
  std::filesystem::remove_all(folder);
}

// A named pipe that nobody reads takes nothing: message box 1, and the
// program goes on.
TEST(TeacherInTerminal, APrinterPipeThatNobodyReadsIsAFailedPrintout) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  const auto folder = classFolder("exo-e2e-fifo");
  const auto printer = folder / "imprimante";
  ASSERT_EQ(::mkfifo(printer.c_str(), 0600), 0);
  {
    TmuxSession session(printingTo(folder, printer));
    printTheResults(session);
    ASSERT_TRUE(session.waitFor("Erreur sur")) << session.screen();
    session.send("Enter");
    leave(session);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace exo::e2e
