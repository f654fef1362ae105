// exo-pronom2 and exo-sujet2 are second executables of exo-pronom and
// exo-sujet: on the same session they show the same screens.
#include <gtest/gtest.h>

#include "tests/e2e/tmux.h"

namespace exo::e2e {
namespace {

// A pupil's session on the program's default exercises: the first name, the
// exercises, exercise 1, "0" on its first sentence (which has a subject), the
// verdict. The screens at each stop.
std::vector<std::string> session(const std::string& program, const std::string& prefix) {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("exo-e2e-" + program + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  for (int n = 1; n <= 4; ++n) {
    const std::string name = prefix + std::to_string(n) + ".EXO";
    std::filesystem::copy_file(std::filesystem::path(EXO_DEFAULTS_DIR) / name, folder / name,
                               std::filesystem::copy_options::overwrite_existing);
  }
  std::vector<std::string> screens;
  {
    SessionOptions options;
    options.program = binary(program);
    options.folder = folder;
    TmuxSession s(options);
    EXPECT_TRUE(s.waitFor("Veuillez écrire votre prénom")) << s.screen();
    screens.push_back(s.screen());
    s.type("nina");
    s.send("Enter");
    EXPECT_TRUE(s.waitFor("Exercices")) << s.screen();
    screens.push_back(s.screen());
    s.send("Right");
    s.send("Enter");
    EXPECT_TRUE(s.waitFor("Exercice 4")) << s.screen();
    s.send("Enter");
    EXPECT_TRUE(s.waitFor("Nina")) << s.screen();
    screens.push_back(s.screen());
    s.send("Left");  // "0" is the last item of the first box
    s.send("Enter");
    EXPECT_TRUE(s.waitFor("Il y a un sujet.")) << s.screen();
    screens.push_back(s.screen());
    s.send("C-t");
    EXPECT_TRUE(s.waitFor("Veuillez écrire votre prénom")) << s.screen();
    s.type("fin");
    s.send("Enter");
    EXPECT_TRUE(s.waitForExit()) << s.screen();
    EXPECT_EQ(s.exitStatus(), 0);
  }
  std::filesystem::remove_all(folder);
  return screens;
}

TEST(TwinPrograms, ExoPronom2IsExoPronom) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  EXPECT_EQ(session("exo-pronom2", "ZABPRO"), session("exo-pronom", "ZABPRO"));
}

TEST(TwinPrograms, ExoSujet2IsExoSujet) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  EXPECT_EQ(session("exo-sujet2", "ZABSUJ"), session("exo-sujet", "ZABSUJ"));
}

}  // namespace
}  // namespace exo::e2e
