// The Debian package as a school's technician gets it: `cpack -G DEB` builds
// it from the build tree, lintian finds no error in it, and the launcher
// unpacked into a folder of its own starts a program, for a teacher with a
// fresh home, on its default exercises.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "tests/e2e/tmux.h"

#ifndef EXO_SOURCE_DIR
#error "EXO_SOURCE_DIR names the sources that the package is made from"
#endif
#ifndef EXO_BUILD_DIR
#error "EXO_BUILD_DIR names the build tree that the package is made from"
#endif

namespace exo::e2e {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool installed(const std::string& program) { return runCommand({"sh", "-c", "command -v " + program}).status == 0; }

class Package : public ::testing::Test {
 protected:
  // One package for every test of the suite.
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "exo-e2e-paquet-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    top_ = pattern;
    made_ = runCommand({EXO_CPACK, "--config", EXO_BUILD_DIR "/CPackConfig.cmake", "-G", "DEB", "-B",
                        (top_ / "paquet").string()});
    for (const auto& entry : fs::directory_iterator(top_ / "paquet")) {
      if (entry.path().extension() == ".deb") deb_ = entry.path();
    }
    if (!deb_.empty()) unpacked_ = runCommand({"dpkg-deb", "-x", deb_.string(), (top_ / "racine").string()});
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    if (!top_.empty()) fs::remove_all(top_, ec);
  }
  void SetUp() override {
    if (!installed("dpkg-deb") || !installed("dpkg-shlibdeps")) GTEST_SKIP() << "dpkg-dev is not installed";
    ASSERT_EQ(made_.status, 0) << made_.output << made_.errors;
    ASSERT_FALSE(deb_.empty()) << made_.output;
    ASSERT_EQ(unpacked_.status, 0) << unpacked_.errors;
  }
  static fs::path root() { return top_ / "racine"; }

  static inline fs::path top_;
  static inline fs::path deb_;
  static inline CommandResult made_, unpacked_;
};

TEST_F(Package, HoldsTheProgramsTheirDataTheirManualPagesAndDesktopEntries) {
  EXPECT_EQ(deb_.filename().string().rfind("exo-grammaire_", 0), 0u) << deb_;
  for (const char* program : {"exo-objet", "exo-phrase", "exo-pronom", "exo-pronom2", "exo-sujet", "exo-sujet2"}) {
    const fs::path bin = root() / "usr/bin" / program;
    EXPECT_TRUE(fs::is_regular_file(bin)) << bin;
    EXPECT_TRUE(fs::exists(root() / "usr/share/man/fr/man1" / (std::string(program) + ".1.gz"))) << program;
    EXPECT_TRUE(fs::exists(root() / "usr/share/man/man1" / (std::string(program) + ".1.gz"))) << program;
    const std::string entry = readText(root() / "usr/share/applications" / (std::string(program) + ".desktop"));
    EXPECT_NE(entry.find("\nExec=exo-lancer --fenetre " + std::string(program) + "\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nCategories=Education;"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nName=Exo-"), std::string::npos) << entry;
  }
  for (const char* command : {"exo-fichiers", "exo-lancer", "exo-classe"}) {
    EXPECT_TRUE(fs::is_regular_file(root() / "usr/bin" / command)) << command;
    EXPECT_TRUE(fs::exists(root() / "usr/share/man/fr/man1" / (std::string(command) + ".1.gz"))) << command;
    EXPECT_TRUE(fs::exists(root() / "usr/share/man/man1" / (std::string(command) + ".1.gz"))) << command;
  }
  struct Data {
    const char* folder;
    const char* prefix;
  };
  for (const Data& d : {Data{"objet", "ZABCOB"}, Data{"phrase", "ZABCOP"}, Data{"pronom", "ZABPRO"}, Data{"sujet", "ZABSUJ"}}) {
    for (int n = 1; n <= 4; ++n) {
      const std::string name = d.prefix + std::to_string(n) + ".EXO";
      EXPECT_EQ(readText(root() / "usr/share/exo-grammaire/exercices" / d.folder / name),
                readText(fs::path(EXO_DEFAULTS_DIR) / name))
          << name;
    }
  }
  EXPECT_TRUE(fs::exists(root() / "usr/share/doc/exo-grammaire/images/bilan.png"));
  EXPECT_FALSE(fs::exists(root() / "usr/share/doc/exo-grammaire/images/make-bilan.sh"));  // a developer's script
  // Free software under the GPL, version 3 or later, in Debian's machine-readable form.
  const std::string copyright = readText(root() / "usr/share/doc/exo-grammaire/copyright");
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u)
      << copyright;
  EXPECT_NE(copyright.find("\nFiles: *\nCopyright: "), std::string::npos) << copyright;
  EXPECT_NE(copyright.find("\nLicense: GPL-3+\n This program is free software"), std::string::npos) << copyright;
  EXPECT_NE(copyright.find("/usr/share/common-licenses/GPL-3"), std::string::npos) << copyright;
  EXPECT_TRUE(fs::exists(root() / "usr/share/doc/exo-grammaire/changelog.gz"));
  // The package's version is the one that every command gives.
  const CommandResult version = runCommand({"dpkg-deb", "-f", deb_.string(), "Version"});
  EXPECT_EQ(version.output, "1.1.0\n");
  // exo-classe's systemd unit, installed but not enabled (the package has no script that would enable it).
  const std::string unit = readText(root() / "lib/systemd/system/exo-classe@.service");
  EXPECT_NE(unit.find("\nUser=%i\n"), std::string::npos) << unit;
  EXPECT_NE(unit.find("\nExecStart=/usr/bin/exo-classe $EXO_CLASSE_OPTIONS\n"), std::string::npos) << unit;
  EXPECT_NE(unit.find("\nKillMode=mixed\n"), std::string::npos) << unit;
  EXPECT_FALSE(fs::exists(root() / "etc/systemd"));
  for (const char* command : {"exo-objet", "exo-sujet2", "exo-fichiers", "exo-lancer", "exo-classe"}) {
    const CommandResult given = runCommand({(root() / "usr/bin" / command).string(), "--version"});
    EXPECT_EQ(given.output.rfind(std::string(command) + " (exo-grammaire) " + version.output, 0), 0u) << given.output;
  }
  // The dependencies come from the libraries that the programs link.
  const CommandResult depends = runCommand({"dpkg-deb", "-f", deb_.string(), "Depends"});
  EXPECT_NE(depends.output.find("libncursesw6"), std::string::npos) << depends.output;
  EXPECT_NE(depends.output.find("libc6"), std::string::npos) << depends.output;
  EXPECT_NE(depends.output.find("libssl3"), std::string::npos) << depends.output;  // exo-classe's HTTPS
}

// The teacher's and the technician's guides, which the manual pages name, as
// HTML pages: every picture they show and every link between them and within
// them (to a heading's anchor) leads to something in the package.
TEST_F(Package, TheGuidesAreHtmlPagesWhoseLinksAndPicturesAreAllThere) {
  const fs::path doc = root() / "usr/share/doc/exo-grammaire";
  const std::regex reference("(href|src)=\"([^\"]*)\"");
  int pictures = 0, anchors = 0, across = 0;
  for (const char* guide : {"guide-enseignant.html", "guide-technicien.html"}) {
    const std::string page = readText(doc / guide);
    ASSERT_FALSE(page.empty()) << guide;
    EXPECT_NE(page.find(" lang=\"fr\""), std::string::npos) << guide;
    EXPECT_NE(page.find("<title>Exercices de grammaire : le guide d"), std::string::npos) << guide;
    EXPECT_EQ(page.find(".md\""), std::string::npos) << guide << " links a Markdown file";
    for (std::sregex_iterator it(page.begin(), page.end(), reference), end; it != end; ++it) {
      const std::string target = (*it)[2];
      if (target.rfind("http", 0) == 0 || target.rfind("mailto:", 0) == 0) continue;
      const std::size_t hash = target.find('#');
      const std::string file = target.substr(0, hash);
      const fs::path where = file.empty() ? doc / guide : doc / file;
      ASSERT_TRUE(fs::is_regular_file(where)) << guide << " links " << target;
      if ((*it)[1] == "src") ++pictures;
      if (!file.empty() && hash != std::string::npos) ++across;
      if (hash != std::string::npos) {
        ++anchors;
        const std::string id = "id=\"" + target.substr(hash + 1) + "\"";
        EXPECT_NE(readText(where).find(id), std::string::npos) << guide << " links " << target;
      }
    }
  }
  EXPECT_GE(pictures, 20);  // every screen and the class report's page
  EXPECT_GE(anchors, 19);   // the two tables of contents
  EXPECT_GE(across, 4);     // from one guide to the other
}

// lintian finds no error and no warning (an English manual page for every
// command among them), and the programs are hardened as Debian's own (its
// hardening tags are only notes: -I shows them).
TEST_F(Package, LintianFindsNoErrorNorWarningAndTheProgramsAreHardened) {
  if (!installed("lintian")) GTEST_SKIP() << "lintian is not installed";
  const CommandResult lintian = runCommand({"lintian", "-I", "--fail-on", "error,warning", deb_.string()});
  EXPECT_EQ(lintian.status, 0) << lintian.output << lintian.errors;
  EXPECT_EQ(lintian.output.find("E: "), std::string::npos) << lintian.output;
  EXPECT_EQ(lintian.output.find("W: "), std::string::npos) << lintian.output;
  EXPECT_EQ(lintian.output.find("hardening-"), std::string::npos) << lintian.output;
}

// man finds the English page of every command outside a French locale (a
// technician's C.UTF-8) and the French one in it.
TEST_F(Package, ManFindsTheEnglishPagesOutsideAFrenchLocaleAndTheFrenchOnesInIt) {
  if (!installed("man")) GTEST_SKIP() << "man is not installed";
  const std::string manpath = (root() / "usr/share/man").string();
  const std::vector<std::pair<std::string, std::string>> environment = {
      {"MANPATH", manpath}, {"LANG", "C.UTF-8"}, {"LC_ALL", ""}, {"LANGUAGE", ""}, {"LC_MESSAGES", ""}};
  for (const std::string command :
       {"exo-objet", "exo-phrase", "exo-pronom", "exo-pronom2", "exo-sujet", "exo-sujet2", "exo-fichiers", "exo-lancer",
        "exo-classe"}) {
    const std::string page = command == "exo-pronom2" ? "exo-pronom" : command == "exo-sujet2" ? "exo-sujet" : command;
    EXPECT_EQ(runCommand({"man", "-w", command}, environment).output, manpath + "/man1/" + page + ".1.gz\n");
    EXPECT_EQ(runCommand({"man", "-L", "fr_FR.UTF-8", "-w", command}, environment).output,
              manpath + "/fr/man1/" + page + ".1.gz\n");
  }
  std::vector<std::pair<std::string, std::string>> wide = environment;
  wide.push_back({"MANWIDTH", "80"});
  const CommandResult english = runCommand({"man", "exo-lancer"}, wide);
  EXPECT_NE(english.output.find("\nNAME\n       exo-lancer"), std::string::npos) << english.output;
  const CommandResult french = runCommand({"man", "-L", "fr_FR.UTF-8", "exo-lancer"}, wide);
  EXPECT_NE(french.output.find("\nNOM\n       exo-lancer"), std::string::npos) << french.output;
}

// Without dpkg-shlibdeps the package would have no dependencies: cpack stops
// and says what to install, and no package is left. The tools are hidden
// from cpack's search (the folders of PATH and those it looks in anyway).
TEST_F(Package, IsNotMadeWhenItsDependenciesCannotBeComputed) {
  const fs::path empty = top_ / "sans-outils";
  fs::create_directories(empty);
  const CommandResult made = runCommand(
      {"env", "PATH=" + empty.string(), EXO_CPACK, "--config", EXO_BUILD_DIR "/CPackConfig.cmake", "-G", "DEB",
       "-D", "CMAKE_IGNORE_PATH=/usr/local/sbin;/usr/local/bin;/usr/sbin;/usr/bin;/sbin;/bin", "-B",
       (top_ / "refuse").string()});
  EXPECT_NE(made.status, 0) << made.output << made.errors;
  EXPECT_NE((made.output + made.errors).find("dependencies cannot be computed"), std::string::npos)
      << made.output << made.errors;
  EXPECT_NE((made.output + made.errors).find("tools/setup package"), std::string::npos) << made.output << made.errors;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(top_ / "refuse", ec)) {
    EXPECT_NE(entry.path().extension(), ".deb") << entry.path();
  }
}

TEST_F(Package, TheUnpackedLauncherStartsAProgramOnItsDefaultExercises) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  const fs::path home = top_ / "maison";
  fs::create_directories(home);
  const fs::path classFolder = home / "Exercices de grammaire";
  {
    SessionOptions options;
    options.program = root() / "usr/bin/exo-lancer";
    options.environment = {{"HOME", home.string()}};
    TmuxSession session(options);
    ASSERT_TRUE(session.waitFor("Le dossier de la classe a été créé :\n    " + classFolder.string() + "\n"))
        << session.screen();
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("Veuillez écrire votre prénom")) << session.screen();
    EXPECT_EQ(session.screen().find("impossible"), std::string::npos) << session.screen();  // no message box
    ASSERT_TRUE(session.openFirstExercise("lea")) << session.screen();
    // The first sentence of exo-objet's first default exercise.
    ASSERT_TRUE(session.waitFor("Maman a donné la poupée à ma soeur .")) << session.screen();
    session.send("C-t");
    ASSERT_TRUE(session.waitFor("Veuillez écrire votre prénom")) << session.screen();
    session.type("fin");
    session.send("Enter");
    ASSERT_TRUE(session.waitForExit()) << session.screen();
  }
  for (int n = 1; n <= 4; ++n) {
    const std::string name = "ZABCOB" + std::to_string(n) + ".EXO";
    EXPECT_EQ(readText(classFolder / "objet" / name), readText(fs::path(EXO_DEFAULTS_DIR) / name)) << name;
  }
}

}  // namespace
}  // namespace exo::e2e
