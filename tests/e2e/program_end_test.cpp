// How exo-objet ends in a real terminal: a request to stop or the terminal
// going away saves the pupils' results and work, also while the printer waits
// on a job and when a second request follows the first, and the printer's
// commands are ended with the program; a save that fails with the terminal
// gone is rescued and told to the system log; every signal that ends it
// gives the terminal back, SIGPIPE and SIGXFSZ end nothing, and a file size
// limit makes a save fail with message box 1.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

// The number a printer command wrote into a file, once it is there.
pid_t pidWritten(const fs::path& file) {
  const auto deadline = std::chrono::steady_clock::now() + kDefaultTimeout;
  for (;;) {
    std::ifstream in(file);
    pid_t pid = 0;
    if (in >> pid && pid > 0) return pid;
    if (std::chrono::steady_clock::now() >= deadline) return 0;
    std::this_thread::sleep_for(20ms);
  }
}

// A pupil's row, then the teacher prints the results table.
void rowThenPrintTheResults(TmuxSession& session) {
  ASSERT_TRUE(session.waitFor("Veuillez écrire votre prénom")) << session.screen();
  ASSERT_TRUE(session.openFirstExercise("marie")) << session.screen();
  for (int i = 1; i < 6; ++i) session.send("Right");
  session.send("Enter");  // Fin: the row is written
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

// The window closed, then the session logged out, while the printer waits on
// a command that never ends (or that ignores SIGTERM): the second request
// ends nothing at once; the job is abandoned, the results are saved, the
// command's process group is ended, and the program ends by the first signal.
TEST_F(ProgramEnd, AHangupThenAStopRequestWhileThePrinterWaitsStillSaveAndEndThePrinter) {
  for (const std::string command : {"echo $$ > imprimante.pid; exec sleep 1000",
                                    "trap '' TERM; sleep 1000 & echo $! > imprimante.pid; wait"}) {
    SCOPED_TRACE(command);
    ObjetFolder folder;
    SessionOptions options = objet(folder.path);
    std::ofstream(folder.path / "imprimante.sh") << "cd '" << folder.path.string() << "'\n" << command << "\n";
    options.environment = {{"EXO_PRINTER", "|sh '" + (folder.path / "imprimante.sh").string() + "'"}};
    TmuxSession session(options);
    rowThenPrintTheResults(session);
    const pid_t printer = pidWritten(folder.path / "imprimante.pid");
    ASSERT_GT(printer, 0) << session.screen();  // the program waits on the job
    session.signal(SIGHUP);
    session.signal(SIGTERM);
    ASSERT_TRUE(session.waitForExit()) << session.screen();
    EXPECT_EQ(session.exitStatus(), 128 + SIGHUP) << session.screen();
    expectRestored(session);
    EXPECT_EQ(fileSize(folder.path / "Marie.res"), 272u);
    EXPECT_TRUE(session.waitFor("exo-objet : résultats des élèves enregistrés")) << session.screen();
    EXPECT_TRUE(processEnded(printer));
  }
}

// A printer command that leaves a job in the background: the printout is
// taken, and the background job ends with the program.
TEST_F(ProgramEnd, APrinterCommandsBackgroundJobEndsWithTheProgram) {
  ObjetFolder folder;
  SessionOptions options = objet(folder.path);
  std::ofstream(folder.path / "imprimante.sh") << "cd '" << folder.path.string() << "'\n"
                                               << "sleep 1000 & echo $! > imprimante.pid; cat > /dev/null\n";
  options.environment = {{"EXO_PRINTER", "|sh '" + (folder.path / "imprimante.sh").string() + "'"}};
  TmuxSession session(options);
  rowThenPrintTheResults(session);
  const pid_t background = pidWritten(folder.path / "imprimante.pid");
  ASSERT_GT(background, 0) << session.screen();
  ASSERT_TRUE(session.waitUntil([](const Screen& s) { return s.text().find("Imprimer le tableau") == std::string::npos; }))
      << session.screen();  // the print menu closed: the job was taken
  EXPECT_EQ(session.screen().find("Erreur sur"), std::string::npos) << session.screen();
  EXPECT_EQ(::kill(background, 0), 0);
  session.send("Right");  // from item 7 to item 14: "Fin"
  session.send("Enter");
  atPrompt(session);
  session.type("FIN");
  session.send("Enter");
  ASSERT_TRUE(session.waitForExit()) << session.screen();
  EXPECT_EQ(session.exitStatus(), 0);
  EXPECT_TRUE(processEnded(background));
}

// The system log as a program in a mount namespace of its own sees it: its
// /dev holds only the null device and a socket of the test's, which takes the
// datagrams that syslog(3) sends. None where such a namespace cannot be made.
class PrivateLog {
 public:
  PrivateLog() {
    std::string pattern = (fs::temp_directory_path() / "exo-e2e-log-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    dir_ = pattern;
    fs::create_directory(dir_ / "dev");
    std::ofstream(dir_ / "dev" / "null");
    socket_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (dir_ / "dev" / "log").string();
    if (socket_ < 0 || path.size() >= sizeof address.sun_path) return;
    path.copy(address.sun_path, path.size());
    if (::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return;
    usable_ = runCommand({"unshare", "-rm", "sh", "-c", mountScript() + " && exec true"}).status == 0;
  }
  ~PrivateLog() {
    if (socket_ >= 0) ::close(socket_);
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  bool usable() const { return usable_; }
  // The program started through unshare, with its /dev replaced.
  void wrap(SessionOptions& options) const {
    std::vector<std::string> arguments = {"-rm", "sh", "-c", mountScript() + " && exec \"$0\" \"$@\"",
                                          options.program.string()};
    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
    options.arguments = arguments;
    options.program = "/usr/bin/unshare";
  }
  // The messages received so far.
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n <= 0) break;
      out.emplace_back(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  std::string mountScript() const {
    const std::string dev = (dir_ / "dev").string();
    return "mount --bind /dev/null '" + dev + "/null' && mount --bind '" + dev + "' /dev";
  }
  fs::path dir_;
  int socket_ = -1;
  bool usable_ = false;
};

// The window closed after the class folder went away: the results cannot be
// saved and nobody sees the line that says so, so the results go to the
// rescue folder, and the end lines to the system log.
TEST_F(ProgramEnd, AWindowClosedOnAFolderThatIsGoneRescuesTheResultsAndLogsTheEndLines) {
  ObjetFolder folder;
  ObjetFolder state;
  PrivateLog log;
  SessionOptions options = objet(folder.path);
  options.environment = {{"XDG_STATE_HOME", state.path.string()}};
  if (log.usable()) log.wrap(options);
  TmuxSession session(options);
  atPrompt(session);
  startExercise(session, "marie");
  actionItem(session, 6);  // Fin: the row is written
  atPrompt(session);
  const pid_t pid = session.pid();
  fs::remove_all(folder.path);
  session.closeTerminal();
  EXPECT_TRUE(processEnded(pid));
  const fs::path rescue = state.path / "exo-grammaire" / "secours";
  ASSERT_TRUE(fs::is_directory(rescue));
  std::vector<fs::path> runs;
  for (const auto& entry : fs::directory_iterator(rescue)) runs.push_back(entry.path());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(waitForFile(runs[0] / "Marie.res", 272));
  if (!log.usable()) GTEST_SKIP() << "no mount namespace for a private system log: the log is not checked";
  std::vector<std::string> messages;
  ASSERT_TRUE(session.waitUntil([&](const Screen&) {
    for (std::string& m : log.messages()) messages.push_back(std::move(m));
    return messages.size() >= 2;
  })) << "messages: " << messages.size();
  const std::string tag = "exo-objet[" + std::to_string(pid) + "]: ";
  EXPECT_NE(messages[0].find(tag + "les résultats des élèves n'ont pas pu être enregistrés dans " +
                             folder.path.string() + " (le dossier n'existe pas)."),
            std::string::npos)
      << messages[0];
  EXPECT_NE(messages[1].find(tag + "résultats des élèves mis à l'abri dans " + (runs[0] / "Marie.res").string()),
            std::string::npos)
      << messages[1];
  EXPECT_EQ(messages[0].rfind("<11>", 0), 0u) << messages[0];  // the user's facility, an error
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
