// How exo-objet ends in a real terminal: a request to stop or the terminal
// going away saves the pupils' results and work, every signal that ends it
// gives the terminal back, SIGPIPE and SIGXFSZ end nothing, and a file size
// limit makes a save fail with message box 1.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <thread>

#include "tests/e2e/tmux.h"

namespace exo::e2e {
namespace {

namespace fs = std::filesystem;

const fs::path kDefaults = EXO_DEFAULTS_DIR;

// A class folder with exo-objet's default exercises.
struct ObjetFolder {
  ObjetFolder() {
    path = fs::temp_directory_path() / ("exo-e2e-end-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(path);
    fs::create_directories(path);
    for (int k = 1; k <= 4; ++k) {
      const std::string name = "ZABCOB" + std::to_string(k) + ".EXO";
      fs::copy_file(kDefaults / name, path / name);
    }
  }
  ~ObjetFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  static inline int counter = 0;
  fs::path path;
};

SessionOptions objet(const fs::path& folder) {
  SessionOptions options;
  options.program = binary("exo-objet");
  options.folder = folder;
  return options;
}

class ProgramEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }
  static void expectRestored(TmuxSession& session) {
    EXPECT_TRUE(session.terminalSettingsRestored());
    EXPECT_EQ(session.format("#{alternate_on}"), "0");
    EXPECT_TRUE(session.cursor().visible);
  }
  static void atPrompt(TmuxSession& session) {
    ASSERT_TRUE(session.waitFor("Veuillez écrire votre prénom")) << session.screen();
  }
  // A pupil who opens the first exercise.
  static void startExercise(TmuxSession& session, std::string_view name) {
    ASSERT_TRUE(session.openFirstExercise(name)) << session.screen();
  }
  // The n-th item of the first action box (Menu is 4, Fin 6).
  static void actionItem(TmuxSession& session, int n) {
    for (int i = 1; i < n; ++i) session.send("Right");
    session.send("Enter");
  }
};

std::size_t fileSize(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : static_cast<std::size_t>(size);
}

// Waits for a file to appear whole (the saves rename a finished file into place).
bool waitForFile(const fs::path& path, std::size_t size) {
  const auto deadline = std::chrono::steady_clock::now() + kDefaultTimeout;
  while (fileSize(path) != size) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Whether a process that is not our child has ended (gone, or a zombie).
bool processEnded(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + kDefaultTimeout;
  for (;;) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const std::size_t close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
}

TEST_F(ProgramEnd, AStopRequestOrAHangupSavesTheResultsAndGivesTheTerminalBack) {
  for (const int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    ObjetFolder folder;
    TmuxSession session(objet(folder.path));
    atPrompt(session);
    startExercise(session, "marie");  // typed with a small letter, shown and saved as "Marie"
    actionItem(session, 6);  // Fin: the row is written
    atPrompt(session);
    session.signal(sig);
    ASSERT_TRUE(session.waitForExit()) << session.screen();
    EXPECT_EQ(session.exitStatus(), 128 + sig);
    expectRestored(session);
    EXPECT_EQ(fileSize(folder.path / "Marie.res"), 272u);
    EXPECT_TRUE(session.waitFor("exo-objet : résultats des élèves enregistrés")) << session.screen();
  }
}

TEST_F(ProgramEnd, TheTerminalClosedDuringATurnSavesItsWorkAndItsResults) {
  ObjetFolder folder;
  TmuxSession session(objet(folder.path));
  atPrompt(session);
  session.type("MAZU");
  session.send("Enter");
  ASSERT_TRUE(session.waitFor("Sauvegarde automatique : NON")) << session.screen();
  for (int i = 0; i < 6; ++i) session.send("Up");  // from the first item back to the ninth
  session.send("Enter");
  ASSERT_TRUE(session.waitFor("Sauvegarde automatique : OUI")) << session.screen();
  for (int i = 0; i < 5; ++i) session.send("Down");
  session.send("Enter");  // Fin
  atPrompt(session);
  startExercise(session, "Paul");
  actionItem(session, 4);  // Menu: the exercise is written into the row, the turn goes on
  ASSERT_TRUE(session.waitFor("Exercice 4")) << session.screen();
  const pid_t pid = session.pid();
  session.closeTerminal();
  EXPECT_TRUE(waitForFile(folder.path / "Paul.trv", 2000));
  EXPECT_TRUE(waitForFile(folder.path / "Paul.res", 272));
  EXPECT_TRUE(processEnded(pid));
  std::ifstream work(folder.path / "Paul.trv", std::ios::binary);
  std::string keys(6, '\0');
  work.read(keys.data(), 6);
  EXPECT_EQ(keys, std::string("\0\x4D\r\r\0\x4D", 6));  // Right, Enter, Enter, Right...
}

TEST_F(ProgramEnd, EverySignalThatEndsTheProgramGivesTheTerminalBack) {
  const int signals[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS, SIGTRAP, SIGINT, SIGQUIT,
#ifdef SIGSTKFLT
                         SIGSTKFLT,
#endif
#ifdef SIGPWR
                         SIGPWR,
#endif
  };
  for (const int sig : signals) {
    SCOPED_TRACE(strsignal(sig));
    ObjetFolder folder;
    TmuxSession session(objet(folder.path));
    atPrompt(session);
    session.signal(sig);
    ASSERT_TRUE(session.waitForExit()) << session.screen();
    EXPECT_EQ(session.exitStatus(), 128 + sig);
    expectRestored(session);
  }
}

TEST_F(ProgramEnd, SigpipeAndSigxfszEndNothing) {
  ObjetFolder folder;
  TmuxSession session(objet(folder.path));
  atPrompt(session);
  session.signal(SIGPIPE);
  session.signal(SIGXFSZ);
  session.type("MAZU");
  session.send("Enter");
  ASSERT_TRUE(session.waitFor("Sauvegarde automatique : NON")) << session.screen();
  session.send("Up");  // from the first item to the last: Fin
  session.send("Enter");
  atPrompt(session);
  session.type("FIN");
  session.send("Enter");
  ASSERT_TRUE(session.waitForExit()) << session.screen();
  EXPECT_EQ(session.exitStatus(), 0);
  expectRestored(session);
}

TEST_F(ProgramEnd, AFileSizeLimitMakesSavesFailAndSaysSo) {
  ObjetFolder folder;
  std::ofstream(folder.path / "CLASSE.res", std::ios::binary) << std::string(272, '\0');
  SessionOptions options = objet(folder.path);
  options.fileSizeLimit = 0;
  TmuxSession session(options);
  atPrompt(session);
  startExercise(session, "marie");
  actionItem(session, 6);  // Fin: a row to save
  atPrompt(session);
  session.type("MAZU");
  session.send("Enter");
  ASSERT_TRUE(session.waitFor("Sauvegarde des résultats")) << session.screen();
  for (int i = 0; i < 4; ++i) session.send("Up");  // each move takes the menu's half-second tone
  session.send("Enter");  // Sauvegarde des résultats
  ASSERT_TRUE(session.waitFor("CLASSE.res")) << session.screen();
  session.send("Enter");
  ASSERT_TRUE(session.waitFor("CONFIRMER")) << session.screen();
  session.send("Enter");
  ASSERT_TRUE(session.waitFor("Erreur sur")) << session.screen();  // message box 1
  session.send("Space");
  ASSERT_TRUE(session.waitUntil([](const Screen& s) { return s.text().find("Erreur sur") == std::string::npos; }))
      << session.screen();
  for (int i = 0; i < 3; ++i) session.send("Down");
  session.send("Enter");  // Fin
  atPrompt(session);
  session.type("FIN");
  session.send("Enter");
  ASSERT_TRUE(session.waitForExit()) << session.screen();
  EXPECT_EQ(session.exitStatus(), 1);  // the results could not be saved at the end either
  expectRestored(session);
  EXPECT_TRUE(session.waitFor("exo-objet : les résultats des élèves n'ont pas pu être")) << session.screen();
  EXPECT_EQ(fileSize(folder.path / "CLASSE.res"), 272u);
  EXPECT_FALSE(fs::exists(folder.path / "Marie.res"));
  for (const auto& entry : fs::directory_iterator(folder.path)) {
    EXPECT_EQ(entry.path().filename().string().find(".exo-"), std::string::npos) << entry.path();
  }
}

}  // namespace
}  // namespace exo::e2e
