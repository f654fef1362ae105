// The teacher in a real terminal: the teacher word, the print command and
// the printout in the file that EXO_PRINTER names.
#include <gtest/gtest.h>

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

TEST(TeacherInTerminal, TheResultsTableIsPrintedIntoThePrinterFile) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  const auto folder = std::filesystem::temp_directory_path() / ("exo-e2e-teacher-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  for (int n = 1; n <= 4; ++n) {
    const std::string name = "ZABCOB" + std::to_string(n) + ".EXO";
    std::filesystem::copy_file(std::filesystem::path(EXO_DEFAULTS_DIR) / name, folder / name,
                               std::filesystem::copy_options::overwrite_existing);
  }
  const auto printer = folder / "imprimante.txt";
  {
    SessionOptions options;
    options.program = binary("exo-objet");
    options.folder = folder;
    options.environment = {{"EXO_PRINTER", printer.string()}};
    TmuxSession session(options);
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
    ASSERT_TRUE(session.waitUntil([&](const Screen&) { return std::filesystem::exists(printer); }))
        << session.screen();
    ASSERT_TRUE(session.waitFor("Initialiser")) << session.screen();  // back in the teacher menu
    session.send("Right");  // item 14: "Fin"
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("Veuillez écrire votre prénom")) << session.screen();
    session.type("fin");
    session.send("Enter");
    ASSERT_TRUE(session.waitForExit()) << session.screen();
    EXPECT_EQ(session.exitStatus(), 0);
  }
  const std::string printed = readAll(printer);
  EXPECT_EQ(printed.rfind("\r\n  ", 0), 0u) << printed;
  EXPECT_NE(printed.find("    !########### RESULTATS DES EXERCICES ############\r\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("  -!------------------!----------!------!-----------\r\n"), std::string::npos);
  EXPECT_NE(printed.find("   ! "), std::string::npos);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace exo::e2e
