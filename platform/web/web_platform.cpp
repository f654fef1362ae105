#include "platform/web/web_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>

#include "platform/printout.h"

namespace exo::web {

namespace {

using Clock = std::chrono::steady_clock;

// The requests to end that a seat's process takes as a hangup: the program
// unwinds and saves. Faults of the program itself keep their default action
// (the process ends, the server tells the page).
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU};

// Unchanged cells between two changed ones that are sent rather than
// starting a new run: a run's header costs 3 bytes, a cell 2.
constexpr int kJoinGap = 1;
constexpr int kLongestRun = 255;
// A printout's part, within a message's payload.
constexpr std::size_t kPrintPart = kMaxPayload - 1;

volatile sig_atomic_t gEnding = 0;
int gSignalWrite = -1;

extern "C" void onSeatEndingSignal(int sig) {
  const int saved = errno;
  if (gEnding == 0) gEnding = sig;
  const unsigned char byte = static_cast<unsigned char>(sig);
  [[maybe_unused]] const ssize_t n = write(gSignalWrite, &byte, 1);
  errno = saved;
}

// A key of the page into the type-ahead; false when it does not fit.
bool typeInto(TypeAhead& keys, const TypedKey& key) {
  switch (key.kind) {
    case TypedKey::Kind::None: return true;
    case TypedKey::Kind::Key: return keys.key(key.first);
    case TypedKey::Kind::Extended: return keys.extendedKey(key.first);
    case TypedKey::Kind::TwoKeys: return keys.keys(key.first, key.second);
    case TypedKey::Kind::Refused: return keys.refusal();
  }
  return true;
}

int millisecondsUntil(Clock::time_point when) {
  const auto left = when - Clock::now();
  if (left <= Clock::duration::zero()) return -1;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

}  // namespace

WebPlatform::WebPlatform(const WebSeatOptions& options) : options_(options) {
  video_.fill(Cell{});
  if (options_.handleSignals && pipe2(signalPipe_, O_CLOEXEC | O_NONBLOCK) == 0) {
    gEnding = 0;
    gSignalWrite = signalPipe_[1];
    for (const int sig : kEndingSignals) {
      struct sigaction action {};
      action.sa_handler = onSeatEndingSignal;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESTART;
      sigaction(sig, &action, nullptr);
    }
  }
  // A write to a server that went away fails; it never ends the process.
  signal(SIGPIPE, SIG_IGN);
}

WebPlatform::~WebPlatform() {
  if (signalPipe_[0] >= 0) {
    for (const int sig : kEndingSignals) signal(sig, SIG_DFL);
    gSignalWrite = -1;
    close(signalPipe_[0]);
    close(signalPipe_[1]);
  }
}

void WebPlatform::setCursor(int column, int row) {
  cursorColumn_ = column;
  cursorRow_ = row;
}

void WebPlatform::send(std::string_view bytes) {
  while (!bytes.empty() && !gone_) {
    const ssize_t n = ::send(options_.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      gone_ = true;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void WebPlatform::appendCells(std::string& out) {
  std::string runs;
  const auto flush = [&] {
    if (runs.empty()) return;
    appendMessage(out, MessageType::kCells, runs);
    runs.clear();
  };
  constexpr int kCells = kScreenRows * kScreenColumns;
  int i = 0;
  while (i < kCells) {
    const auto changed = [&](int k) { return full_ || video_[static_cast<std::size_t>(k)] != shown_[static_cast<std::size_t>(k)]; };
    if (!changed(i)) {
      ++i;
      continue;
    }
    // A run from i to the last changed cell that no more than kJoinGap
    // unchanged cells part from the next.
    int end = i + 1;
    for (int k = i + 1; k < kCells && k - i < kLongestRun && k - end <= kJoinGap; ++k) {
      if (changed(k)) end = k + 1;
    }
    if (runs.size() + 3 + 2 * static_cast<std::size_t>(end - i) > kMaxPayload) flush();
    appendU16(runs, static_cast<unsigned>(i));
    runs += static_cast<char>(end - i);
    for (int k = i; k < end; ++k) {
      const Cell cell = video_[static_cast<std::size_t>(k)];
      runs += static_cast<char>(cell.ch);
      runs += static_cast<char>(cell.attr);
    }
    i = end;
  }
  flush();
  shown_ = video_;
}

void WebPlatform::present() {
  if (gone_) return;
  std::string out;
  if (full_) {
    const char display = options_.colour ? 1 : 0;
    appendMessage(out, MessageType::kDisplay, std::string_view(&display, 1));
  }
  appendCells(out);
  std::string cursor;
  cursor += static_cast<char>(std::clamp(cursorColumn_, 0, kScreenColumns - 1));
  cursor += static_cast<char>(std::clamp(cursorRow_, 0, kScreenRows - 1));
  cursor += static_cast<char>(shape_);
  if (full_ || cursor != shownCursor_) {
    appendMessage(out, MessageType::kCursor, cursor);
    shownCursor_ = cursor;
  }
  if (full_ || border_ != shownBorder_) {
    const char border = static_cast<char>(border_);
    appendMessage(out, MessageType::kBorder, std::string_view(&border, 1));
    shownBorder_ = border_;
  }
  full_ = false;
  send(out);
}

void WebPlatform::sendEndLine(std::string_view utf8Line) {
  std::string out;
  appendMessage(out, MessageType::kEndLine, utf8Line.substr(0, kMaxPayload));
  send(out);
}

// Input and waiting.

void WebPlatform::pump(int timeoutMs) {
  if (hungUp_ || gone_) throw EndRequest{SIGHUP};
  pollfd fds[2] = {{options_.fd, POLLIN, 0}, {signalPipe_[0], POLLIN, 0}};
  const nfds_t count = signalPipe_[0] >= 0 ? 2 : 1;
  const int n = poll(fds, count, timeoutMs);
  if (count == 2 && (n < 0 || fds[1].revents != 0)) {
    unsigned char bytes[64];
    while (read(signalPipe_[0], bytes, sizeof bytes) > 0) {
    }
    if (gEnding != 0) throw EndRequest{gEnding};
  }
  if (n > 0 && fds[0].revents != 0) readMessages();
}

void WebPlatform::readMessages() {
  char bytes[4096];
  const ssize_t n = read(options_.fd, bytes, sizeof bytes);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    hungUp_ = true;  // the server closed its side: a hangup (what the program tells as it ends still goes out)
    throw EndRequest{SIGHUP};
  }
  incoming_.clear();
  if (!decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(n)), incoming_)) {
    hungUp_ = true;  // the stream cannot be read any more
    throw EndRequest{SIGHUP};
  }
  for (const Message& message : incoming_) take(message);
}

void WebPlatform::take(const Message& message) {
  if (message.type == MessageType::kRedraw) {
    full_ = true;
    present();  // the program is waiting: the screen may be drawn
    waitingSent_ = false;  // a page that comes back is told again that the program waits
    return;
  }
  const std::optional<TypedKey> key = pageKey(message);
  if (!key) return;  // nothing else is meant for a seat
  waitingSent_ = false;  // a wait after this key is a new one, even for a key refused
  if (!typeInto(keys_, *key)) {
    // The type-ahead is full: the key is lost, and the bell says so at once.
    std::string out;
    appendMessage(out, MessageType::kBell);
    send(out);
  }
}

void WebPlatform::ringRefusals() {
  for (int n = keys_.takeRefusals(); n > 0; --n) bell();
}

uint8_t WebPlatform::rawKey() {
  present();
  for (;;) {
    ringRefusals();
    if (keys_.ready()) {
      waitingSent_ = false;
      return keys_.pop();
    }
    if (!waitingSent_) {
      std::string out;
      appendMessage(out, MessageType::kWaiting);
      send(out);
      waitingSent_ = true;
    }
    pump(-1);
  }
}

bool WebPlatform::keyWaiting() {
  present();
  pump(0);
  ringRefusals();
  return keys_.ready();
}

void WebPlatform::flushKeyboard() {
  // What the server has sent so far is taken first, then dropped.
  for (int reads = 0; reads < 64; ++reads) {
    pollfd fd{options_.fd, POLLIN, 0};
    if (hungUp_ || poll(&fd, 1, 0) <= 0 || fd.revents == 0) break;
    readMessages();
  }
  keys_.clear();
}

bool WebPlatform::waitForKey(unsigned milliseconds) {
  present();
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    ringRefusals();
    if (keys_.ready()) return true;
    const int left = millisecondsUntil(deadline);
    if (left < 0) return false;
    pump(left);
  }
}

void WebPlatform::playTone(unsigned frequency, double seconds) {
  present();
  const auto length = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  const auto deadline = Clock::now() + length;
  if (options_.sound) {
    std::string payload;
    appendU16(payload, std::min(frequency, 0xFFFFu));
    appendU16(payload, static_cast<unsigned>(std::clamp(std::lround(seconds * 1000), 0L, 0xFFFFL)));
    std::string out;
    appendMessage(out, MessageType::kTone, payload);
    send(out);
  }
  // The tone takes its time here as at the terminal; keys typed meanwhile wait.
  for (;;) {
    const int left = millisecondsUntil(deadline);
    if (left < 0) break;
    pump(left);
  }
}

void WebPlatform::bell() {
  present();
  std::string out;
  appendMessage(out, MessageType::kBell);
  send(out);
}

bool WebPlatform::printJob(std::string_view cp437Bytes) {
  if (gone_) return false;
  const std::string text = printoutText(cp437Bytes);
  std::string out;
  std::size_t at = 0;
  do {
    const std::string_view part = std::string_view(text).substr(at, kPrintPart);
    at += part.size();
    std::string payload(1, at >= text.size() ? '\1' : '\0');
    payload += part;
    appendMessage(out, MessageType::kPrint, payload);
  } while (at < text.size());
  send(out);
  return !gone_;
}

}  // namespace exo::web
