// The command lines of the real executables, as a technician tries them:
// --help and --version answer at once, in French, on standard output; any
// other argument is refused with the usage on standard error and status 2,
// before the terminal is touched (outside a terminal a program that went on
// would say that it needs one, inside one it would take the screen).
#include <gtest/gtest.h>

#include "tests/e2e/tmux.h"

namespace exo::e2e {
namespace {

constexpr const char* kPrograms[] = {"exo-objet", "exo-phrase", "exo-pronom", "exo-pronom2", "exo-sujet", "exo-sujet2"};

bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

TEST(ProgramCommandLine, HelpAndVersionAnswerAndEndEveryProgram) {
  for (const std::string program : kPrograms) {
    const CommandResult help = runCommand({binary(program).string(), "--help"});
    EXPECT_EQ(help.status, 0) << program << help.errors;
    EXPECT_TRUE(startsWith(help.output, "Utilisation : " + program + " [--help | --version]\n")) << help.output;
    EXPECT_EQ(help.errors, "") << program;
    const CommandResult version = runCommand({binary(program).string(), "--version"});
    EXPECT_EQ(version.status, 0) << program << version.errors;
    EXPECT_TRUE(startsWith(version.output, program + " (exo-grammaire) ")) << version.output;
  }
}

TEST(ProgramCommandLine, AnyOtherArgumentIsRefusedWithStatus2) {
  for (const std::string program : kPrograms) {
    const CommandResult run = runCommand({binary(program).string(), "ZABCOB1.EXO"});
    EXPECT_EQ(run.status, 2) << program << run.errors;
    EXPECT_EQ(run.output, "") << program;
    EXPECT_TRUE(startsWith(run.errors, program + " : argument inconnu : « ZABCOB1.EXO »\n\nUtilisation : " + program))
        << run.errors;
  }
}

// In a terminal: the usage is all that is written, on the screen as it was
// (no full-screen mode), and the terminal's settings are left as they were.
TEST(ProgramCommandLine, ARefusedArgumentLeavesTheTerminalAlone) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  SessionOptions options;
  options.program = binary("exo-objet");
  options.arguments = {"--aide-moi"};
  TmuxSession session(options);
  ASSERT_TRUE(session.waitForExit()) << session.screen();
  EXPECT_EQ(session.exitStatus(), 2);
  EXPECT_TRUE(session.terminalSettingsRestored());
  EXPECT_NE(session.screen().find("exo-objet : argument inconnu : « --aide-moi »"), std::string::npos)
      << session.screen();
  EXPECT_EQ(session.format("#{alternate_on}"), "0");
}

TEST(LauncherCommandLine, HelpAndVersionAnswerOnStandardOutput) {
  for (const char* help : {"--help", "-h", "--aide"}) {
    const CommandResult run = runCommand({binary("exo-lancer").string(), help});
    EXPECT_EQ(run.status, 0) << help << run.errors;
    EXPECT_TRUE(startsWith(run.output, "Utilisation : exo-lancer [--fenetre] [PROGRAMME]\n")) << run.output;
    EXPECT_EQ(run.errors, "") << help;
  }
  const CommandResult version = runCommand({binary("exo-lancer").string(), "--version"});
  EXPECT_EQ(version.status, 0) << version.errors;
  EXPECT_TRUE(startsWith(version.output, "exo-lancer (exo-grammaire) ")) << version.output;
  EXPECT_NE(version.output.find("GNU GPL version 3 ou ultérieure"), std::string::npos) << version.output;
}

// Refused before anything is made: no class folder appears.
TEST(LauncherCommandLine, RefusesWhatIsNotItsOwnWithTheUsage) {
  const std::filesystem::path classFolder = std::filesystem::temp_directory_path() / "exo-e2e-refus-classe";
  std::filesystem::remove_all(classFolder);
  struct Case {
    std::vector<std::string> arguments;
    std::string why;
  };
  const Case cases[] = {
      {{"exo-verbe"}, "exo-lancer : programme inconnu : exo-verbe\n\n"},
      {{"--plein-ecran"}, "exo-lancer : option inconnue : --plein-ecran\n\n"},
      {{"exo-objet", "exo-phrase"}, "exo-lancer : un seul programme à la fois : exo-objet ou exo-phrase ?\n\n"},
      {{"--fenetre", "exo-sujet", "--fenetre"}, "exo-lancer : --fenetre est donné deux fois.\n\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> command = {binary("exo-lancer").string()};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    const CommandResult run = runCommand(command, {{"EXO_CLASS_DIR", classFolder.string()}});
    EXPECT_EQ(run.status, 2) << c.why << run.errors;
    EXPECT_EQ(run.output, "") << c.why;
    EXPECT_TRUE(startsWith(run.errors, c.why + "Utilisation : exo-lancer [--fenetre] [PROGRAMME]\n")) << run.errors;
  }
  EXPECT_FALSE(std::filesystem::exists(classFolder));
}

}  // namespace
}  // namespace exo::e2e
