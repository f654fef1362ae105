// exo-classe measured, and beside it in the same run the same moves through
// shellinabox (Debian's `shellinabox`) running the terminal program exo-objet:
// the way a school would otherwise put a terminal program in a browser.
//
// For each: the page's weight (what a browser loads before the first screen),
// the bytes on the wire (TCP payload both ways, as the kernel counts it) for
// the first screen, for a move to a new screen (the first name typed, Enter:
// the pupil's menu) and for a highlight move in the pupil's menu (the right
// arrow), the time from a key to the screen's change reaching the client
// (p50, p99) at 1 seat and at 60 seats at once, and the memory a seat costs
// (the proportional set size of the seat's processes and the server's
// growth, from /proc).
//
// A move at exo-classe waits for the seat to say it waits for a key; at
// shellinabox, which says no such thing, for the menu tone's time (0.5 s)
// and a margin after the screen changed. The shellinabox client sends the
// headers its page's script sets and no more (a browser adds its own, some
// hundred bytes a request): its bytes are a floor.
//
//   classe_bench [--moves N] [--class-moves N] [--seats N]
// Needs the build's exo-classe and exo-objet, and shellinaboxd (tools/setup test).
#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>  // before Asio, whose awaitable.hpp of Boost 1.74 needs it

#include <algorithm>
#include <atomic>
#include <barrier>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/tcp_bytes.h"
#include "core/cp437.h"
#include "platform/web/seat_protocol.h"
#include "tests/load/class_server.h"

namespace exo::bench {
namespace {

namespace fs = std::filesystem;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using web::Message;
using web::MessageType;

constexpr auto kToneMargin = std::chrono::milliseconds(800);  // the menu tone's 0.5 s and a margin
constexpr auto kQuiet = std::chrono::milliseconds(1000);      // no more output: the screen is whole
constexpr const char* kName = "Léa";

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// ----- What a run gives -----

struct SeatFigures {
  std::vector<double> moveMs;          // key to screen change, each highlight move
  std::vector<uint64_t> moveBytes;     // bytes of each highlight move
  uint64_t firstScreenBytes = 0;       // the seat opened, up to the first-name prompt
  uint64_t newScreenBytes = 0;         // Enter after the first name: the pupil's menu
  std::string failure;
};

struct RunFigures {
  std::vector<SeatFigures> seats;
  double memoryPerSeatKiB = 0;    // the seats' processes and the server's growth, per seat
  double seatProcessKiB = 0;      // exo-classe: one seat's process alone
  double serverShareKiB = 0;      // exo-classe: the server's growth, per seat
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

// ----- Memory, from /proc -----

// A field of a process's memory (Pss: its proportional set size,
// Anonymous: what it holds of its own), in KiB (0 when it is gone).
long memoryKiB(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long value = 0;
  while (in >> key) {
    if (key == field) {
      in >> value;
      return value;
    }
    in.ignore(1 << 20, '\n');
  }
  return 0;
}
long pssKiB(pid_t pid) { return memoryKiB(pid, "Pss:"); }

pid_t parentOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), {});
  const std::size_t close = all.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(all.substr(close + 2));
  char state;
  pid_t parent = 0;
  rest >> state >> parent;
  return parent;
}

// Every process under root, root left out.
std::vector<pid_t> descendants(pid_t root) {
  std::vector<std::pair<pid_t, pid_t>> all;
  if (DIR* d = opendir("/proc")) {
    while (dirent* e = readdir(d)) {
      const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
      if (pid > 0) all.emplace_back(pid, parentOf(pid));
    }
    closedir(d);
  }
  std::vector<pid_t> out{root};
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (const auto& [pid, parent] : all) {
      if (parent == out[i]) out.push_back(pid);
    }
  }
  out.erase(out.begin());
  return out;
}

long treePssKiB(pid_t root) {
  long total = pssKiB(root);
  for (const pid_t p : descendants(root)) total += pssKiB(p);
  return total;
}

// ----- exo-classe's seats -----

class ClasseSeat {
 public:
  ClasseSeat(net::io_context& io, unsigned short port, int index) : ws_(io) {
    auto& socket = ws_.next_layer();
    socket.open(tcp::v4());
    // Four seats an address, as the server allows.
    socket.bind(tcp::endpoint(net::ip::make_address_v4(0x7F000000u + 10u + static_cast<unsigned>(index / 4)), 0));
    socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    const std::string host = "127.0.0.1:" + std::to_string(port);
    ws_.set_option(websocket::stream_base::decorator(
        [host](websocket::request_type& r) { r.set(http::field::origin, "http://" + host); }));
    ws_.handshake(host, std::string("/place?code=") + load::ClassServer::kCode + "&programme=exo-objet");
    ws_.binary(true);
  }
  uint64_t bytes() { return tcpBytes(ws_.next_layer().native_handle()).total(); }
  void send(const Message& m) {
    std::string out;
    web::appendMessage(out, m.type, m.payload);
    ws_.write(net::buffer(out));
  }
  // Reads until the seat waits for a key; the time the first cells came.
  Clock::time_point untilWaiting() {
    Clock::time_point cells{};
    for (;;) {
      beast::flat_buffer b;
      ws_.read(b);
      const std::string bytes = beast::buffers_to_string(b.data());
      web::MessageDecoder decoder;
      std::vector<Message> messages;
      decoder.feed(bytes, messages);
      for (const Message& m : messages) {
        if (m.type == MessageType::kCells && cells == Clock::time_point{}) cells = Clock::now();
        if (m.type == MessageType::kWaiting) return cells;
        if (m.type == MessageType::kEnded) throw std::runtime_error("the seat ended");
      }
    }
  }

 private:
  websocket::stream<tcp::socket> ws_;
};

// One seat's moves: the first screen, the first name and Enter, then the highlight moves.
void playClasse(unsigned short port, int index, int moves, std::barrier<>& ready, SeatFigures& f) {
  try {
    net::io_context io;
    const auto opened = std::make_unique<ClasseSeat>(io, port, index);
    ClasseSeat& seat = *opened;
    const uint64_t start = seat.bytes();
    seat.untilWaiting();
    f.firstScreenBytes = seat.bytes() - start;
    for (std::size_t i = 0; i < std::strlen(kName);) {
      seat.send(web::characterMessage(decodeUtf8(kName, i)));
      seat.untilWaiting();
    }
    const uint64_t before = seat.bytes();
    seat.send(web::keyMessage(web::NamedKey::kEnter));
    seat.untilWaiting();
    f.newScreenBytes = seat.bytes() - before;
    ready.arrive_and_wait();  // every seat at the pupil's menu: the memory is read, the moves start together
    ready.arrive_and_wait();
    for (int m = 0; m < moves; ++m) {
      const uint64_t b = seat.bytes();
      const auto sent = Clock::now();
      seat.send(web::keyMessage(web::NamedKey::kRight));
      const auto changed = seat.untilWaiting();
      f.moveMs.push_back(ms(changed - sent));
      f.moveBytes.push_back(seat.bytes() - b);
    }
  } catch (const std::exception& e) {
    f.failure = e.what();
    ready.arrive_and_drop();
  }
}

using load::TempFolder;

// The bytes of one GET as a browser asks for it, whole response included.
uint64_t getBytes(unsigned short port, const std::string& target) {
  net::io_context io;
  tcp::socket socket(io);
  socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  http::request<http::empty_body> request(http::verb::get, target, 11);
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  request.set(http::field::accept_encoding, "gzip, deflate");
  http::write(socket, request);
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  http::read(socket, buffer, response);
  if (response.result_int() != 200) throw std::runtime_error(target + ": status " + std::to_string(response.result_int()));
  return tcpBytes(socket.native_handle()).received;
}

template <class Play>
void playAll(int seats, RunFigures& out, Play play, const std::function<void()>& atTheMenu) {
  out.seats.assign(static_cast<std::size_t>(seats), {});
  std::barrier<> ready(seats + 1);
  std::vector<std::thread> threads;
  for (int i = 0; i < seats; ++i) threads.emplace_back([&, i] { play(i, ready, out.seats[static_cast<std::size_t>(i)]); });
  ready.arrive_and_wait();
  atTheMenu();
  ready.arrive_and_wait();
  for (std::thread& t : threads) t.join();
}

RunFigures runClasse(int seats, int moves, uint64_t* startPage, uint64_t* seatPage) {
  TempFolder folder("bench-classe");
  load::ClassServer server(EXO_CLASSE, folder.path);
  if (!server.serving()) throw std::runtime_error("exo-classe did not start:\n" + server.log());
  const std::string code = load::ClassServer::kCode;
  if (startPage) *startPage = getBytes(server.port(), "/?code=" + code);
  if (seatPage) *seatPage = getBytes(server.port(), "/exo-objet?code=" + code);
  const long base = pssKiB(server.pid()), baseOwn = memoryKiB(server.pid(), "Anonymous:");
  RunFigures out;
  playAll(
      seats, out, [&](int i, std::barrier<>& ready, SeatFigures& f) { playClasse(server.port(), i, moves, ready, f); },
      [&] {
        const std::vector<pid_t> seatProcesses = descendants(server.pid());
        long seatsKiB = 0;
        for (const pid_t p : seatProcesses) seatsKiB += pssKiB(p);
        const long serverKiB = pssKiB(server.pid());
        out.seatProcessKiB = seatProcesses.empty() ? 0 : static_cast<double>(seatsKiB) / static_cast<double>(seatProcesses.size());
        // The server's Pss falls as seats share its pages: its share is what it holds of its own.
        out.serverShareKiB = static_cast<double>(memoryKiB(server.pid(), "Anonymous:") - baseOwn) / seats;
        out.memoryPerSeatKiB = static_cast<double>(seatsKiB + serverKiB - base) / seats;
      });
  server.signal(SIGTERM);
  server.wait();
  return out;
}

// ----- shellinabox's seats -----

// shellinaboxd on the loopback, serving the terminal program in a folder of exo-objet's files.
class Shellinabox {
 public:
  Shellinabox(const fs::path& folder) : port_(load::freePort()) {
    for (int e = 1; e <= 4; ++e) {
      const std::string name = "ZABCOB" + std::to_string(e) + ".EXO";
      fs::copy_file(fs::path(EXO_DEFAULTS_DIR) / name, folder / name);
    }
    const std::string service = "/:root:root:" + folder.string() + ":" + EXO_OBJET;
    std::vector<std::string> args = {"shellinaboxd", "-t", "-q", "--localhost-only", "--disable-ssl-menu",
                                     "-p", std::to_string(port_), "-s", service};
    if (getuid() != 0) args[8] = "/:" + std::to_string(getuid()) + ":" + std::to_string(getgid()) + ":" + folder.string() + ":" + EXO_OBJET;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "shellinaboxd", nullptr, nullptr, argv.data(), environ) != 0) {
      throw std::runtime_error("shellinaboxd cannot be started (tools/setup test installs it)");
    }
    // It serves once its port answers.
    for (int tries = 0;; ++tries) {
      net::io_context io;
      tcp::socket s(io);
      beast::error_code ec;
      s.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port_), ec);
      if (!ec) break;
      if (tries > 200) throw std::runtime_error("shellinaboxd does not answer");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~Shellinabox() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  unsigned short port() const { return port_; }
  pid_t pid() const { return pid_; }

 private:
  unsigned short port_;
  pid_t pid_ = -1;
};

std::string formEncoded(std::string_view s) {
  std::string out;
  for (const char c : s) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.') {
      out += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      out += hex;
    }
  }
  return out;
}

std::string hexKeys(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(c));
    out += hex;
  }
  return out;
}

// A JSON string's value after "key":"..., unescaped.
std::string jsonString(const std::string& json, const std::string& key) {
  const std::string start = "\"" + key + "\":\"";
  std::size_t i = json.find(start);
  if (i == std::string::npos) return {};
  std::string out;
  for (i += start.size(); i < json.size() && json[i] != '"'; ++i) {
    if (json[i] != '\\' || i + 1 >= json.size()) {
      out += json[i];
      continue;
    }
    const char e = json[++i];
    if (e == 'n') out += '\n';
    else if (e == 'r') out += '\r';
    else if (e == 't') out += '\t';
    else if (e == 'b') out += '\b';
    else if (e == 'f') out += '\f';
    else if (e == 'u' && i + 4 < json.size()) {
      const unsigned cp = static_cast<unsigned>(std::stoul(json.substr(i + 1, 4), nullptr, 16));
      i += 4;
      if (cp < 0x100) out += static_cast<char>(cp);  // shellinabox sends each byte of the output as a character
      else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
      } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
      }
    } else out += e;
  }
  return out;
}

// One keep-alive connection to shellinaboxd for the page script's POSTs;
// a new one when the server closed it, the bytes of every one counted.
class Poster {
 public:
  explicit Poster(unsigned short port) : port_(port), socket_(io_) {}
  std::string post(const std::string& body) {
    for (int attempt = 0;; ++attempt) {
      try {
        if (!socket_.is_open()) socket_.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port_));
        http::request<http::string_body> request(http::verb::post, "/?", 11);
        request.set(http::field::host, "127.0.0.1:" + std::to_string(port_));
        request.set(http::field::cache_control, "no-cache");
        request.set(http::field::content_type, "application/x-www-form-urlencoded; charset=utf-8");
        request.body() = body;
        request.prepare_payload();
        http::write(socket_, request);
        http::response<http::string_body> response;
        http::read(socket_, buffer_, response);
        if (!response.keep_alive()) reconnect();
        return response.body();
      } catch (const beast::system_error&) {
        if (closing_ || attempt > 3) throw;
        reconnect();
      }
    }
  }
  uint64_t bytes() {
    std::lock_guard lock(mutex_);
    return done_ + (socket_.is_open() ? tcpBytes(socket_.native_handle()).total() : 0);
  }
  void close() {
    closing_ = true;
    beast::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
  }

 private:
  void reconnect() {
    std::lock_guard lock(mutex_);
    done_ += tcpBytes(socket_.native_handle()).total();
    beast::error_code ignored;
    socket_.close(ignored);
    buffer_.clear();
  }
  unsigned short port_;
  net::io_context io_;
  tcp::socket socket_;
  beast::flat_buffer buffer_;
  std::mutex mutex_;
  uint64_t done_ = 0;
  std::atomic<bool> closing_ = false;
};

// A shellinabox page: the long poll that brings the terminal's output, and the keys' POSTs.
class ShellSeat {
 public:
  explicit ShellSeat(unsigned short port) : poll_(port), keys_(port) {
    const std::string root = "http://127.0.0.1:" + std::to_string(port) + "/";
    const std::string first = poll_.post("width=80&height=25&rooturl=" + formEncoded(root));
    session_ = jsonString(first, "session");
    if (session_.empty()) throw std::runtime_error("shellinabox gave no session");
    take(jsonString(first, "data"));
    poller_ = std::thread([this] {
      try {
        while (!stop_) take(jsonString(poll_.post("width=80&height=25&session=" + formEncoded(session_)), "data"));
      } catch (const std::exception&) {
      }
    });
  }
  ~ShellSeat() {
    stop_ = true;
    poll_.close();
    poller_.join();
  }
  uint64_t bytes() { return poll_.bytes() + keys_.bytes(); }
  void send(std::string_view keys) { keys_.post("width=80&height=25&session=" + formEncoded(session_) + "&keys=" + hexKeys(keys)); }
  // The time the first output after `since` came.
  Clock::time_point outputAfter(Clock::time_point since) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(30), [&] { return last_ > since; })) throw std::runtime_error("no output");
    return firstAfter(since);
  }
  // Waits for text in the output, then for the output to stop.
  void untilQuietAfter(const std::string& text) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(30), [&] { return output_.find(text) != std::string::npos; })) {
      throw std::runtime_error("\"" + text + "\" never came");
    }
    while (Clock::now() - last_ < kQuiet) changed_.wait_for(lock, kQuiet - (Clock::now() - last_));
  }
  void untilQuiet(Clock::time_point since) {
    outputAfter(since);
    std::unique_lock lock(mutex_);
    while (Clock::now() - last_ < kQuiet) changed_.wait_for(lock, kQuiet - (Clock::now() - last_));
  }

 private:
  void take(const std::string& data) {
    if (data.empty()) return;
    std::lock_guard lock(mutex_);
    output_ += data;
    last_ = Clock::now();
    arrivals_.push_back(last_);
    changed_.notify_all();
  }
  Clock::time_point firstAfter(Clock::time_point since) const {
    for (const auto t : arrivals_) {
      if (t > since) return t;
    }
    return last_;
  }

  Poster poll_, keys_;
  std::string session_;
  std::thread poller_;
  std::atomic<bool> stop_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string output_;
  Clock::time_point last_{};
  std::vector<Clock::time_point> arrivals_;
};

void playShell(unsigned short port, int moves, std::barrier<>& ready, SeatFigures& f) {
  try {
    const uint64_t start = 0;
    ShellSeat seat(port);
    seat.untilQuietAfter("nom :");
    f.firstScreenBytes = seat.bytes() - start;
    const auto typed = Clock::now();
    seat.send(kName);
    seat.untilQuiet(typed);
    const uint64_t before = seat.bytes();
    const auto entered = Clock::now();
    seat.send("\r");
    seat.untilQuiet(entered);
    f.newScreenBytes = seat.bytes() - before;
    ready.arrive_and_wait();
    ready.arrive_and_wait();
    for (int m = 0; m < moves; ++m) {
      const uint64_t b = seat.bytes();
      const auto sent = Clock::now();
      seat.send("\x1b[C");
      const auto changed = seat.outputAfter(sent);
      f.moveMs.push_back(ms(changed - sent));
      std::this_thread::sleep_until(changed + kToneMargin);
      f.moveBytes.push_back(seat.bytes() - b);
    }
  } catch (const std::exception& e) {
    f.failure = e.what();
    ready.arrive_and_drop();
  }
}

RunFigures runShell(int seats, int moves, uint64_t* pageBytes) {
  TempFolder folder("bench-shellinabox");
  Shellinabox server(folder.path);
  if (pageBytes) {
    *pageBytes = getBytes(server.port(), "/") + getBytes(server.port(), "/ShellInABox.js") +
                 getBytes(server.port(), "/styles.css");
  }
  const long base = treePssKiB(server.pid());
  RunFigures out;
  playAll(
      seats, out, [&](int, std::barrier<>& ready, SeatFigures& f) { playShell(server.port(), moves, ready, f); },
      [&] { out.memoryPerSeatKiB = static_cast<double>(treePssKiB(server.pid()) - base) / seats; });
  return out;
}

// ----- The report -----

struct Summary {
  double p50 = 0, p99 = 0, moveBytes = 0, firstScreen = 0, newScreen = 0;
  std::size_t moves = 0, failed = 0;
};

Summary summarise(const RunFigures& run) {
  Summary s;
  std::vector<double> times;
  double bytes = 0, first = 0, screen = 0;
  std::size_t seats = 0;
  for (const SeatFigures& f : run.seats) {
    if (!f.failure.empty()) {
      ++s.failed;
      std::fprintf(stderr, "a seat failed: %s\n", f.failure.c_str());
      continue;
    }
    ++seats;
    times.insert(times.end(), f.moveMs.begin(), f.moveMs.end());
    for (const uint64_t b : f.moveBytes) bytes += static_cast<double>(b);
    first += static_cast<double>(f.firstScreenBytes);
    screen += static_cast<double>(f.newScreenBytes);
  }
  s.moves = times.size();
  s.p50 = percentile(times, 0.50);
  s.p99 = percentile(times, 0.99);
  s.moveBytes = times.empty() ? 0 : bytes / static_cast<double>(times.size());
  s.firstScreen = seats ? first / static_cast<double>(seats) : 0;
  s.newScreen = seats ? screen / static_cast<double>(seats) : 0;
  return s;
}

// One line of the table; shell < 0: shellinabox has no such figure.
void row(const std::string& what, double classe, double shell, int decimals = 0) {
  if (shell < 0) {
    std::printf("| %-44s | %10.*f | %11s | %6s |\n", what.c_str(), decimals, classe, "", "");
  } else {
    std::printf("| %-44s | %10.*f | %11.*f | %6.3f |\n", what.c_str(), decimals, classe, decimals, shell,
                shell > 0 ? classe / shell : 0.0);
  }
}

int run(int argc, char** argv) {
  int moves = 60, classMoves = 20, seats = 60;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const int v = std::atoi(argv[i + 1]);
    if (a == "--moves") moves = v;
    else if (a == "--class-moves") classMoves = v;
    else if (a == "--seats") seats = v;
  }
  std::fprintf(stderr, "exo-classe, 1 seat, %d moves...\n", moves);
  uint64_t startPage = 0, seatPage = 0, shellPage = 0;
  const RunFigures classe1 = runClasse(1, moves, &startPage, &seatPage);
  std::fprintf(stderr, "shellinabox, 1 seat, %d moves...\n", moves);
  const RunFigures shell1 = runShell(1, moves, &shellPage);
  std::fprintf(stderr, "exo-classe, %d seats, %d moves each...\n", seats, classMoves);
  const RunFigures classeN = runClasse(seats, classMoves, nullptr, nullptr);
  std::fprintf(stderr, "shellinabox, %d seats, %d moves each...\n", seats, classMoves);
  const RunFigures shellN = runShell(seats, classMoves, nullptr);

  const Summary c1 = summarise(classe1), s1 = summarise(shell1), cN = summarise(classeN), sN = summarise(shellN);
  std::printf("| %-44s | %10s | %11s | %6s |\n", "", "exo-classe", "shellinabox", "ratio");
  std::printf("|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(12, '-').c_str(), std::string(13, '-').c_str(),
              std::string(8, '-').c_str());
  row("page's weight (bytes)", static_cast<double>(seatPage), static_cast<double>(shellPage));
  row("start page (bytes)", static_cast<double>(startPage), -1);
  row("first screen, the seat opened (bytes)", c1.firstScreen, s1.firstScreen);
  row("a new screen: Enter after the name (bytes)", c1.newScreen, s1.newScreen);
  row("a highlight move (bytes)", c1.moveBytes, s1.moveBytes);
  row("key to screen, 1 seat, p50 (ms)", c1.p50, s1.p50, 2);
  row("key to screen, 1 seat, p99 (ms)", c1.p99, s1.p99, 2);
  const std::string nSeats = std::to_string(seats) + " seats";
  row("key to screen, " + nSeats + ", p50 (ms)", cN.p50, sN.p50, 2);
  row("key to screen, " + nSeats + ", p99 (ms)", cN.p99, sN.p99, 2);
  row("a highlight move, " + nSeats + " (bytes)", cN.moveBytes, sN.moveBytes);
  row("memory per seat, " + nSeats + " (KiB)", classeN.memoryPerSeatKiB, shellN.memoryPerSeatKiB);
  row("  a seat's process, Pss (KiB)", classeN.seatProcessKiB, -1);
  row("  the server's own memory, per seat (KiB)", classeN.serverShareKiB, -1);
  std::printf("moves measured: exo-classe %zu + %zu, shellinabox %zu + %zu; seats failed: %zu %zu %zu %zu\n", c1.moves, cN.moves,
              s1.moves, sN.moves, c1.failed, s1.failed, cN.failed, sN.failed);
  return c1.failed + s1.failed + cN.failed + sN.failed == 0 ? 0 : 1;
}

}  // namespace
}  // namespace exo::bench

int main(int argc, char** argv) {
  try {
    return exo::bench::run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "classe_bench: %s\n", e.what());
    return 1;
  }
}
