// exo-lancer, the launcher of the build tree, as a teacher meets it: the class
// folder made and announced, one folder per program with its own default
// exercises, files already there left alone, an old flat class folder named,
// and the terminal window that the desktop entries open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>

#include "tests/e2e/tmux.h"

namespace exo::e2e {
namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

Bytes readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::set<std::string> names(const fs::path& folder) {
  std::set<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) found.insert(entry.path().filename().string());
  return found;
}

Bytes defaultFile(const std::string& name) { return readBytes(fs::path(EXO_DEFAULTS_DIR) / name); }

class Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    std::string pattern = (fs::temp_directory_path() / "exo-e2e-lanceur-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    top_ = pattern;
    class_ = top_ / "classe";
  }
  void TearDown() override {
    std::error_code ec;
    if (!top_.empty()) fs::remove_all(top_, ec);
  }
  SessionOptions launch(const std::string& program) const {
    SessionOptions options;
    options.program = binary("exo-lancer");
    options.arguments = {program};
    options.environment = {{"EXO_CLASS_DIR", class_.string()}};
    return options;
  }
  // Ends the program at the first-name prompt.
  static void finish(TmuxSession& session) {
    ASSERT_TRUE(session.waitFor("Veuillez écrire votre prénom")) << session.screen();
    session.type("fin");
    session.send("Enter");
    ASSERT_TRUE(session.waitForExit()) << session.screen();
    EXPECT_EQ(session.exitStatus(), 0);
  }

  fs::path top_;
  fs::path class_;
};

TEST_F(Launcher, MakesTheClassFolderOnceAndSaysWhereItIs) {
  {
    TmuxSession session(launch("exo-sujet2"));
    ASSERT_TRUE(session.waitFor("Le dossier de la classe a été créé :\n    " + class_.string() + "\n"))
        << session.screen();
    EXPECT_TRUE(session.waitFor("Appuyez sur Entrée pour commencer.")) << session.screen();
    session.send("Enter");
    finish(session);
  }
  // exo-sujet2 works in the folder of its twin, which holds the four default files.
  EXPECT_EQ(names(class_), (std::set<std::string>{"sujet"}));
  EXPECT_EQ(names(class_ / "sujet"),
            (std::set<std::string>{"ZABSUJ1.EXO", "ZABSUJ2.EXO", "ZABSUJ3.EXO", "ZABSUJ4.EXO"}));
  for (const std::string& name : names(class_ / "sujet")) {
    EXPECT_EQ(readBytes(class_ / "sujet" / name), defaultFile(name)) << name;
  }
  {
    // Once it is there, the program comes up at once.
    TmuxSession session(launch("exo-sujet"));
    ASSERT_TRUE(session.waitFor("Veuillez écrire votre prénom")) << session.screen();
    EXPECT_EQ(session.screen().find("créé"), std::string::npos) << session.screen();
    finish(session);
  }
}

// In a shared folder, exo-phrase's "Sauvegarde des exercices" on the first
// file of the list wrote an exo-phrase exercise over exo-objet's ZABCOB1.EXO.
// Each program now sees only its own folder.
TEST_F(Launcher, EachProgramSeesOnlyItsOwnExercises) {
  {
    TmuxSession objet(launch("exo-objet"));
    ASSERT_TRUE(objet.waitFor("Appuyez sur Entrée")) << objet.screen();
    objet.send("Enter");
    finish(objet);
  }
  {
    TmuxSession phrase(launch("exo-phrase"));
    ASSERT_TRUE(phrase.waitFor("Veuillez écrire votre prénom")) << phrase.screen();
    phrase.type("mazu");
    phrase.send("Enter");
    ASSERT_TRUE(phrase.waitFor("Sauvegarde des exercices")) << phrase.screen();
    phrase.send("Right");  // item 8, then 10: "Sauvegarde des exercices"
    phrase.send("Down");
    phrase.send("Down");
    phrase.send("Enter");
    ASSERT_TRUE(phrase.waitFor("Exercice 4")) << phrase.screen();
    phrase.send("Enter");  // Exercice 1
    ASSERT_TRUE(phrase.waitFor("ZABCOP1.EXO")) << phrase.screen();
    EXPECT_EQ(phrase.screen().find("ZABCOB"), std::string::npos) << phrase.screen();
    phrase.send("Enter");  // the first entry of the list
    ASSERT_TRUE(phrase.waitFor("CONFIRMER")) << phrase.screen();
    phrase.send("Enter");
    ASSERT_TRUE(phrase.waitFor("Initialiser")) << phrase.screen();  // back in the teacher menu
    for (int i = 0; i < 4; ++i) phrase.send("Down");  // from item 10 to 14: "Fin"
    phrase.send("Enter");
    finish(phrase);
  }
  EXPECT_EQ(names(class_), (std::set<std::string>{"objet", "phrase"}));
  EXPECT_EQ(names(class_ / "objet"),
            (std::set<std::string>{"ZABCOB1.EXO", "ZABCOB2.EXO", "ZABCOB3.EXO", "ZABCOB4.EXO"}));
  EXPECT_EQ(readBytes(class_ / "objet" / "ZABCOB1.EXO"), defaultFile("ZABCOB1.EXO"));
  // The exercise was saved over exo-phrase's own first file, with what it held.
  EXPECT_EQ(names(class_ / "phrase"),
            (std::set<std::string>{"ZABCOP1.EXO", "ZABCOP2.EXO", "ZABCOP3.EXO", "ZABCOP4.EXO"}));
  EXPECT_EQ(readBytes(class_ / "phrase" / "ZABCOP1.EXO"), defaultFile("ZABCOP1.EXO"));
}

// A class folder of an earlier version, every program's files in it, and a
// teacher's own exercise under a default name in lower case: nothing is moved
// or replaced, and the launcher says what it found and what to do.
TEST_F(Launcher, LeavesTheFilesThatAreThereAndNamesAnOldFlatClassFolder) {
  fs::create_directories(class_ / "pronom");
  const Bytes own = defaultFile("ZABPRO2.EXO");
  writeBytes(class_ / "pronom" / "zabpro1.exo", own);
  writeBytes(class_ / "ZABCOB1.EXO", defaultFile("ZABCOB1.EXO"));
  writeBytes(class_ / "Paul.res", Bytes(272, '\0'));
  writeBytes(class_ / "notes.txt", "à garder");
  {
    TmuxSession session(launch("exo-pronom"));
    ASSERT_TRUE(session.waitFor("Appuyez sur Entrée pour continuer sans les déplacer.")) << session.screen();
    const std::string screen = session.screen();
    EXPECT_NE(screen.find("Le dossier de la classe\n    " + class_.string() + "\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("    ZABCOB1.EXO\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("    Paul.res\n"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("notes.txt"), std::string::npos) << screen;
    EXPECT_NE(screen.find("n'ont pas été déplacés"), std::string::npos) << screen;
    session.send("Enter");
    finish(session);
  }
  EXPECT_EQ(names(class_), (std::set<std::string>{"ZABCOB1.EXO", "Paul.res", "notes.txt", "pronom"}));
  EXPECT_EQ(readBytes(class_ / "Paul.res"), Bytes(272, '\0'));
  EXPECT_EQ(names(class_ / "pronom"), (std::set<std::string>{"zabpro1.exo", "ZABPRO2.EXO", "ZABPRO3.EXO", "ZABPRO4.EXO"}));
  EXPECT_EQ(readBytes(class_ / "pronom" / "zabpro1.exo"), own);
}

// A window opened from the desktop closes when the launcher ends: what a
// program that failed says as it ends (here the results that a file size
// limit kept from being saved at FIN) stays until Enter is pressed.
TEST_F(Launcher, KeepsWhatAFailingProgramSaysUntilEnter) {
  fs::create_directories(class_ / "objet");
  for (int n = 1; n <= 4; ++n) {
    const std::string name = "ZABCOB" + std::to_string(n) + ".EXO";
    writeBytes(class_ / "objet" / name, defaultFile(name));
  }
  SessionOptions options = launch("exo-objet");
  options.fileSizeLimit = 0;
  TmuxSession session(options);
  ASSERT_TRUE(session.waitFor("Veuillez écrire votre prénom")) << session.screen();
  session.type("marie");
  session.send("Enter");
  ASSERT_TRUE(session.waitFor("Exercices")) << session.screen();
  session.send("Right");
  session.send("Enter");
  ASSERT_TRUE(session.waitFor("Exercice 4")) << session.screen();
  session.send("Enter");  // Exercice 1
  ASSERT_TRUE(session.waitFor("Mémoire")) << session.screen();
  for (int i = 0; i < 5; ++i) session.send("Right");
  session.send("Enter");  // Fin: Marie's row is recorded
  ASSERT_TRUE(session.waitFor("Veuillez écrire votre prénom")) << session.screen();
  session.type("FIN");
  session.send("Enter");
  ASSERT_TRUE(session.waitFor("Appuyez sur Entrée pour fermer.")) << session.screen();
  EXPECT_NE(session.screen().find("exo-objet : les résultats des élèves n'ont pas pu être"), std::string::npos)
      << session.screen();
  EXPECT_FALSE(session.exitStatus().has_value());
  session.send("Enter");
  ASSERT_TRUE(session.waitForExit()) << session.screen();
  EXPECT_EQ(session.exitStatus(), 1);
  EXPECT_FALSE(fs::exists(class_ / "objet" / "Marie.res"));
}

// A locale that names another character set than UTF-8: the program would
// refuse it; the launcher says how to start it in UTF-8, and makes nothing.
TEST(LauncherCommandLine, SaysHowToStartTheProgramInUtf8) {
  const fs::path classFolder = fs::temp_directory_path() / ("exo-e2e-latin9-" + std::to_string(getpid()));
  const CommandResult run = runCommand({binary("exo-lancer").string(), "exo-phrase"},
                                       {{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", "fr_FR.ISO-8859-15@euro"},
                                        {"EXO_CLASS_DIR", classFolder.string()}});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("exo-lancer : le terminal doit fonctionner en UTF-8"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("    LANG=fr_FR.UTF-8 xterm -tn xterm-256color -e exo-lancer exo-phrase\n"),
            std::string::npos) << run.errors;
  EXPECT_FALSE(fs::exists(classFolder));
}

// What a program's end could not save waits in the rescue folder: the
// launcher says so at its start, and R puts it back into its folder (under a
// new name: the one there stays).
TEST_F(Launcher, SaysWhatWaitsInTheRescueFolderAndPutsItBackOnR) {
  const fs::path run = top_ / "etat" / "exo-grammaire" / "secours" / "exo-objet-20250314-101500-4242";
  fs::create_directories(run);
  fs::create_directories(class_ / "objet");
  writeBytes(run / "dossier", (class_ / "objet").string() + "\n");
  writeBytes(run / "Marie.res", Bytes(272, 'M'));
  writeBytes(class_ / "objet" / "Marie.res", Bytes(272, '\0'));
  SessionOptions options = launch("exo-objet");
  options.environment.emplace_back("XDG_STATE_HOME", (top_ / "etat").string());
  TmuxSession session(options);
  ASSERT_TRUE(session.waitFor("Tapez R puis Entrée pour les remettre maintenant")) << session.screen();
  const std::string screen = session.screen();
  EXPECT_NE(screen.find("  exo-objet, le 14/03/2025 à 10:15:00, pour le dossier\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("    Marie.res : résultats des élèves"), std::string::npos) << screen;
  session.type("r");
  session.send("Enter");
  ASSERT_TRUE(session.waitFor("Appuyez sur Entrée pour continuer.")) << session.screen();
  EXPECT_NE(session.screen().find("Marie.res remis dans " + (class_ / "objet" / "Marie1.res").string()),
            std::string::npos)
      << session.screen();
  session.send("Enter");
  finish(session);
  EXPECT_EQ(readBytes(class_ / "objet" / "Marie1.res"), Bytes(272, 'M'));
  EXPECT_EQ(readBytes(class_ / "objet" / "Marie.res"), Bytes(272, '\0'));
  EXPECT_FALSE(fs::exists(run));
  {
    // Nothing waits any more: the program comes up at once.
    TmuxSession again(options);
    finish(again);
  }
}

// --fenetre opens the terminal that x-terminal-emulator stands for, with the
// option that gives it 80 columns and 25 rows, and the launcher again in it.
TEST(LauncherWindow, EachTerminalIsGivenItsOwnSizeOption) {
  struct Case {
    std::string terminal;  // what x-terminal-emulator links to
    std::string ran;       // what was started: x-terminal-emulator, or the terminal that a wrapper stands for
    std::string options;   // before the launcher's path
  };
  const Case cases[] = {
      {"xterm", "x-terminal-emulator", "-tn xterm-256color -geometry 80x25 -e"},
      {"urxvt", "x-terminal-emulator", "-geometry 80x25 -e"},
      {"gnome-terminal.wrapper", "gnome-terminal", "--geometry=80x25 --"},
      {"xfce4-terminal.wrapper", "xfce4-terminal", "--geometry=80x25 -x"},
      {"konsole", "x-terminal-emulator", "-p TerminalColumns=80 -p TerminalRows=25 -e"},
      {"lxterminal", "x-terminal-emulator", "--geometry=80x25 -e"},
      {"alacritty", "x-terminal-emulator", "-o window.dimensions.columns=80 -o window.dimensions.lines=25 -e"},
      // A terminal that the launcher does not know: the common size option
      // first (this one ends at once and well, as a terminal that hands its
      // window to a server does: it is not started again).
      {"sakura", "x-terminal-emulator", "-geometry 80x25 -e"},
  };
  const fs::path launcher = fs::canonical(binary("exo-lancer"));
  for (const Case& c : cases) {
    std::string pattern = (fs::temp_directory_path() / "exo-e2e-fenetre-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    // Every terminal of the case is a script that writes its name and arguments.
    for (const std::string& name : {c.terminal, c.ran == "x-terminal-emulator" ? c.terminal : c.ran}) {
      writeBytes(dir / name, "#!/bin/sh\necho \"${0##*/} $*\" > '" + (dir / "lancé").string() + "'\n");
      fs::permissions(dir / name, fs::perms::owner_all);
    }
    fs::create_symlink(dir / c.terminal, dir / "x-terminal-emulator");
    const char* path = std::getenv("PATH");
    const CommandResult run = runCommand({launcher.string(), "--fenetre", "exo-phrase"},
                                         {{"PATH", dir.string() + ":" + (path ? path : "/usr/bin:/bin")},
                                          {"DISPLAY", ":0"}});
    EXPECT_EQ(run.status, 0) << c.terminal << ": " << run.errors;
    EXPECT_EQ(readBytes(dir / "lancé"), c.ran + " " + c.options + " " + launcher.string() + " exo-phrase\n")
        << c.terminal;
    fs::remove_all(dir);
  }
}

// A folder whose x-terminal-emulator is the given script, and the PATH that
// finds it first.
struct FakeTerminal {
  explicit FakeTerminal(const std::string& script) {
    std::string pattern = (fs::temp_directory_path() / "exo-e2e-terminal-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    dir = pattern;
    writeBytes(dir / "terminal-inconnu", "#!/bin/sh\n" + script);
    fs::permissions(dir / "terminal-inconnu", fs::perms::owner_all);
    fs::create_symlink(dir / "terminal-inconnu", dir / "x-terminal-emulator");
    const char* path = std::getenv("PATH");
    searchPath = dir.string() + ":" + (path ? path : "/usr/bin:/bin");
  }
  ~FakeTerminal() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string log() const { return readBytes(dir / "journal"); }
  std::string logLine() const { return "echo \"$*\" >> '" + (dir / "journal").string() + "'\n"; }

  fs::path dir;
  std::string searchPath;
};

// Without X or Wayland, --fenetre says so in French and opens nothing.
TEST(LauncherWindow, WithoutADisplayItSaysSoAndEndsWithStatus1) {
  FakeTerminal terminal("true\n");
  writeBytes(terminal.dir / "terminal-inconnu", "#!/bin/sh\n" + terminal.logLine());
  const CommandResult run =
      runCommand({binary("exo-lancer").string(), "--fenetre", "exo-sujet"},
                 {{"PATH", terminal.searchPath}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
  EXPECT_EQ(run.status, 1) << run.errors;
  EXPECT_EQ(run.errors,
            "exo-lancer : aucun affichage graphique (X ou Wayland) n'est ouvert ici : --fenetre\n"
            "ne peut pas ouvrir de fenêtre. Dans un terminal, tapez plutôt : exo-lancer exo-sujet\n");
  EXPECT_EQ(terminal.log(), "");
}

// A terminal that the launcher does not know and that refuses -geometry (it
// ends in failure without starting the launcher) is started again with -e.
TEST(LauncherWindow, AnUnknownTerminalThatRefusesTheSizeOptionIsStartedAgainWithEAlone) {
  const fs::path launcher = fs::canonical(binary("exo-lancer"));
  FakeTerminal terminal("");
  writeBytes(terminal.dir / "terminal-inconnu",
             "#!/bin/sh\n" + terminal.logLine() + "[ \"$1\" != -geometry ] || exit 1\n");
  const CommandResult run = runCommand({launcher.string(), "--fenetre", "exo-phrase"},
                                       {{"PATH", terminal.searchPath}, {"DISPLAY", ":0"}});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(terminal.log(), "-geometry 80x25 -e " + launcher.string() + " exo-phrase\n-e " + launcher.string() +
                                " exo-phrase\n");
}

// A window that opened smaller than 80 x 25 (a terminal that takes -geometry
// and keeps its own size): before the program starts, the launcher in it says
// the size it got and what to do, and goes on once the window has grown.
TEST_F(Launcher, AWindowThatOpenedTooSmallSaysWhatToDoBeforeTheProgramStarts) {
  // The terminal runs the launcher in the same pane, with the pane as its input.
  FakeTerminal terminal("[ \"$1\" != -geometry ] || shift 2\n[ \"$1\" != -e ] || shift\nexec \"$@\" </dev/tty\n");
  SessionOptions options = launch("exo-objet");
  options.arguments = {"--fenetre", "exo-objet"};
  options.environment.push_back({"PATH", terminal.searchPath});
  options.environment.push_back({"DISPLAY", ":0"});
  options.rows = 24;
  TmuxSession session(options);
  ASSERT_TRUE(session.waitFor("La fenêtre a 80 colonnes sur 24 lignes : exo-objet en demande au moins\n"
                              "80 sur 25. Agrandissez-la"))
      << session.screen();
  EXPECT_NE(session.screen().find("sudo update-alternatives --config x-terminal-emulator"), std::string::npos)
      << session.screen();
  EXPECT_FALSE(fs::exists(class_)) << "nothing is made before the window is large enough";
  session.resize(80, 25);
  session.send("Enter");
  ASSERT_TRUE(session.waitFor("Le dossier de la classe a été créé :")) << session.screen();
  session.send("Enter");
  finish(session);
  EXPECT_TRUE(fs::exists(class_ / "objet" / "ZABCOB1.EXO"));
}

}  // namespace
}  // namespace exo::e2e
