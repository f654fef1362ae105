// exo-classe started on the loopback for a test or a benchmark: a class
// folder of its own, a free port, a known access code; its log (standard
// error) read as it comes, so that a caller knows when it serves and what it
// said.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace exo::load {

// A folder of its own under the temporary folder, removed at the end.
struct TempFolder {
  explicit TempFolder(const std::string& what) {
    static std::atomic<int> counter{0};
    path = std::filesystem::temp_directory_path() /
           ("exo-" + what + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::filesystem::path path;
};

// A port of the loopback that nobody listens on now.
inline unsigned short freePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
    throw std::runtime_error("no free port on the loopback");
  }
  close(fd);
  return ntohs(a.sin_port);
}

class ClassServer {
 public:
  static constexpr const char* kCode = "LOAD24";

  // Starts `binary` (exo-classe) on 127.0.0.1 for the class folder `folder`,
  // with the options given; returns once it serves (false from serving() when
  // it ended first). The environment is this process's, with the access code
  // set and the settings that change what a seat does put to their defaults.
  ClassServer(const std::string& binary, const std::filesystem::path& folder, std::vector<std::string> options = {})
      : port_(freePort()) {
    std::vector<std::string> args = {binary, "--port", std::to_string(port_)};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(folder.string());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string v = *e;
      for (const char* drop : {"EXO_CODE_CLASSE=", "EXO_TEACHER_WORD=", "EXO_SON=", "NO_COLOR=", "EXO_PRINTER="}) {
        if (v.rfind(drop, 0) == 0) goto next;
      }
      env.push_back(v);
    next:;
    }
    env.push_back(std::string("EXO_CODE_CLASSE=") + kCode);
    env.push_back("EXO_PRINTER=" + (folder / "imprimante.txt").string());
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const int failed = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (failed != 0) {
      close(pipeFds[0]);
      throw std::runtime_error("cannot start " + binary);
    }
    reader_ = std::thread([this, fd = pipeFds[0]] { readLog(fd); });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return serving_ || logEnded_; });
  }

  ~ClassServer() {
    if (status_ < 0) {
      kill(pid_, SIGKILL);
      wait();
    }
    if (reader_.joinable()) reader_.join();
  }
  ClassServer(const ClassServer&) = delete;
  ClassServer& operator=(const ClassServer&) = delete;

  bool serving() const { return serving_; }
  unsigned short port() const { return port_; }
  pid_t pid() const { return pid_; }
  void signal(int sig) const { kill(pid_, sig); }
  // Waits for the server to end; its wait status.
  int wait() {
    if (status_ < 0) {
      int status = 0;
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      status_ = status;
      if (reader_.joinable()) reader_.join();
    }
    return status_;
  }
  std::string log() const {
    std::lock_guard lock(mutex_);
    return log_;
  }

 private:
  void readLog(int fd) {
    char bytes[4096];
    for (;;) {
      const ssize_t n = read(fd, bytes, sizeof bytes);
      if (n < 0 && errno == EINTR) continue;
      std::lock_guard lock(mutex_);
      if (n <= 0) {
        logEnded_ = true;
        changed_.notify_all();
        break;
      }
      log_.append(bytes, static_cast<std::size_t>(n));
      // The server prints the address to open once it listens.
      if (!serving_ && log_.find("pour arrêter le serveur") != std::string::npos) {
        serving_ = true;
        changed_.notify_all();
      }
    }
    close(fd);
  }

  unsigned short port_;
  pid_t pid_ = -1;
  int status_ = -1;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string log_;
  bool serving_ = false, logEnded_ = false;
};

}  // namespace exo::load
