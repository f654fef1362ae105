// A terminal platform on a pseudo-terminal, for the tests and the benchmark:
// what the platform writes is read back from the master side, and keys are
// typed into it.
#pragma once

#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "platform/terminal/terminal_platform.h"

namespace exo {

class PtyTerminal {
 public:
  // A terminal of 80 x 25 (or of the given rows) that is not asked to grow
  // unless askForSize.
  explicit PtyTerminal(const std::string& term = "tmux-256color", TerminalOptions options = {},
                       int rows = kScreenRows, bool askForSize = false) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = kScreenColumns;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
    tcgetattr(slave_, &before_);
    reader_ = std::thread([this] { readLoop(); });
    options.inputFd = slave_;
    options.outputFd = slave_;
    options.term = term;
    options.handleSignals = false;
    options.askForSize = askForSize;
    std::string error;
    platform_ = TerminalPlatform::open(options, error);
    if (!platform_) throw std::runtime_error(error);
  }
  ~PtyTerminal() {
    platform_.reset();
    close(slave_);  // the reader sees the end
    reader_.join();
    close(master_);
  }

  TerminalPlatform& platform() { return *platform_; }
  void closePlatform() { platform_.reset(); }
  int slave() const { return slave_; }
  const termios& settingsBefore() const { return before_; }

  // Everything the terminal received since the last call.
  std::string output() {
    static constexpr std::string_view kMarker = "\033_exo-sync\033\\";
    if (write(slave_, kMarker.data(), kMarker.size()) != static_cast<ssize_t>(kMarker.size())) {
      throw std::runtime_error("write");
    }
    std::unique_lock lock(mutex_);
    std::size_t at;
    arrived_.wait(lock, [&] { return (at = received_.find(kMarker)) != std::string::npos || ended_; });
    if (at == std::string::npos) return std::exchange(received_, {});
    std::string out = received_.substr(0, at);
    received_.erase(0, at + kMarker.size());
    return out;
  }

  // Bytes typed on the terminal's keyboard.
  void type(std::string_view bytes) {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("write");
    }
  }

 private:
  void readLoop() {
    char buffer[8192];
    for (;;) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      std::lock_guard lock(mutex_);
      received_.append(buffer, static_cast<std::size_t>(n));
      arrived_.notify_all();
    }
    std::lock_guard lock(mutex_);
    ended_ = true;
    arrived_.notify_all();
  }

  int master_ = -1, slave_ = -1;
  termios before_{};
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string received_;
  bool ended_ = false;
  std::unique_ptr<TerminalPlatform> platform_;
};

}  // namespace exo
