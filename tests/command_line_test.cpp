// The programs' command line: --help and --version answer on standard output
// and end the program at once; any other argument is refused with the usage
// on standard error and status 2. No answer at all means the program runs.
#include <gtest/gtest.h>

#include <regex>

#include "platform/terminal/command_line.h"

namespace exo {
namespace {

constexpr std::string_view kSummary = "exercices sur le complément d'objet et le pronom qui le remplace";

std::optional<CommandLineAnswer> answer(std::initializer_list<std::string_view> arguments,
                                        std::string_view name = "exo-objet") {
  const std::vector<std::string_view> list(arguments);
  return answerCommandLine(list, name, kSummary);
}

// Characters, not bytes: the usage is UTF-8.
std::size_t columns(std::string_view line) {
  std::size_t n = 0;
  for (const char c : line) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

TEST(CommandLine, NoArgumentRunsTheProgram) { EXPECT_FALSE(answer({}).has_value()); }

TEST(CommandLine, HelpGivesTheUsageOnStandardOutput) {
  for (const std::string_view help : {"--help", "-h", "--aide"}) {
    const auto a = answer({help});
    ASSERT_TRUE(a.has_value()) << help;
    EXPECT_EQ(a->status, 0) << help;
    EXPECT_EQ(a->err, "") << help;
    EXPECT_EQ(a->out.rfind("Utilisation : exo-objet [--help | --version]\n\nexo-objet : exercices sur le complément", 0),
              0u)
        << a->out;
    EXPECT_NE(a->out.find("    exo-lancer exo-objet\n"), std::string::npos) << a->out;
    EXPECT_NE(a->out.find("« man exo-objet »"), std::string::npos) << a->out;
  }
}

TEST(CommandLine, VersionNamesTheVersionAndTheLicence) {
  const auto a = answer({"--version"}, "exo-sujet2");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->status, 0);
  EXPECT_EQ(a->err, "");
  EXPECT_TRUE(std::regex_search(a->out, std::regex("^exo-sujet2 \\(exo-grammaire\\) [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << a->out;
  EXPECT_NE(a->out.find("GNU GPL version 3 ou ultérieure"), std::string::npos) << a->out;
}

TEST(CommandLine, AnyOtherArgumentIsRefusedWithTheUsageOnStandardError) {
  struct Case {
    std::initializer_list<std::string_view> arguments;
    std::string_view why;
  };
  const Case cases[] = {
      {{"ZABCOB1.EXO"}, "exo-objet : argument inconnu : « ZABCOB1.EXO »\n\n"},
      {{"--fenetre"}, "exo-objet : argument inconnu : « --fenetre »\n\n"},
      {{"-help"}, "exo-objet : argument inconnu : « -help »\n\n"},
      {{""}, "exo-objet : argument inconnu : «  »\n\n"},
      {{"--help", "--version"}, "exo-objet : un seul argument à la fois : --help ou --version\n\n"},
      {{"--version", "classe"}, "exo-objet : un seul argument à la fois : --help ou --version\n\n"},
  };
  const std::string usage = answer({"--help"})->out;
  for (const Case& c : cases) {
    const auto a = answer(c.arguments);
    ASSERT_TRUE(a.has_value()) << c.why;
    EXPECT_EQ(a->status, 2) << c.why;
    EXPECT_EQ(a->out, "") << c.why;
    EXPECT_EQ(a->err, std::string(c.why) + usage);
  }
}

// The usage and the version fit a terminal of 80 columns, for the longest
// name of the family too.
TEST(CommandLine, EveryLineFits80Columns) {
  for (const std::string_view name : {"exo-objet", "exo-pronom2"}) {
    for (const std::string_view argument : {"--help", "--version"}) {
      std::istringstream text(answer({argument}, name)->out);
      for (std::string line; std::getline(text, line);) EXPECT_LE(columns(line), 80u) << name << ": " << line;
    }
  }
}

}  // namespace
}  // namespace exo
