/*
 * Serves the class over HTTP or HTTPS and runs each seat's program as a child process behind a
 * WebSocket. An accepted connection goes from Listener to HttpSession, which answers with pages or
 * hands its stream to a PageSession; that one attaches to a Seat, which relays messages between
 * the page and the process over a socket pair. One thread runs the handlers, so the state shared
 * through Server needs no lock. At a stop signal the seats are told to end, and the loop stops
 * once they are done and the pages are closed or out of time.
 */
#include "server/server.h"

#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "core/shell.h"
#include "engines/objet/objet.h"
#include "engines/phrase/phrase.h"
#include "engines/pronom/pronom.h"
#include "engines/sujet/sujet.h"
#include "platform/web/seat.h"
#include "platform/web/seat_protocol.h"
#include "server/class_folder.h"
#include "server/connection.h"
#include "server/page.h"
#include "server/requests.h"

namespace exo::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using web::EndReason;
using web::Message;
using web::MessageType;

namespace {

// Seat::start puts the socket on this number and seatMain uses it without being told, so both must
// keep to this constant.
constexpr int kSeatFd = 3;  // the seat's end of the socket pair, in the seat's process
// How long a seat told to end may take to save before it is killed.
constexpr auto kSaveTime = std::chrono::seconds(30);
// A tab that is being closed (or reloaded) comes back within this time, or its seat ends.
constexpr auto kLeavingTime = std::chrono::seconds(10);
// Bounds the TLS handshake, and then starts afresh for each request read on a connection that is
// kept alive.
constexpr auto kRequestTime = std::chrono::seconds(30);
// Wrong access codes from one address in a minute before it is refused for the rest of the minute.
constexpr int kWrongCodesPerMinute = 20;
// How long the pages have at the stop to get their last messages.
constexpr auto kClosingTime = std::chrono::seconds(5);
// The bytes of printouts kept for a page that is away (the rest are lost).
constexpr std::size_t kKeptPrintoutBytes = 1 << 20;
// A limit that bites again and again is told at most once in this time.
constexpr auto kLimitLogTime = std::chrono::seconds(10);
// A failed accept (no descriptor left) is tried again after this time.
constexpr auto kAcceptRetry = std::chrono::milliseconds(100);

// std::localtime returns a buffer shared by the whole process, which is fine as long as only the
// server's one thread logs.
void log(const std::string& line) {
  const std::time_t now = std::time(nullptr);
  char when[16];
  std::strftime(when, sizeof when, "%H:%M:%S", std::localtime(&now));
  std::fprintf(stderr, "exo-classe : %s %s\n", when, line.c_str());
  std::fflush(stderr);
}

// An asynchronous write needs its bytes to stay in place until it completes; the page's queue
// holds this pointer for that long.
std::shared_ptr<const std::string> shared(std::string bytes) {
  return std::make_shared<const std::string>(std::move(bytes));
}

std::string message(MessageType type, std::string_view payload = {}) {
  std::string out;
  web::appendMessage(out, type, payload);
  return out;
}

// The reason travels as a payload of one byte. The view on the local r is good enough, since
// message() builds its own string before returning.
std::string endedMessage(EndReason reason) {
  const char r = static_cast<char>(reason);
  return message(MessageType::kEnded, std::string_view(&r, 1));
}

std::string reasonText(EndReason reason) {
  switch (reason) {
    case EndReason::kFinished: return "fin du programme";
    case EndReason::kIdle: return "aucune touche depuis trop longtemps";
    case EndReason::kStopped: return "arrêt du serveur";
    case EndReason::kCrashed: return "le programme s'est arrêté sur une erreur";
    case EndReason::kTimedOut: return "connexion perdue, pas revenue à temps";
    default: return "fermée";
  }
}

// The page side of a seat, whatever its stream (plain or TLS).
class PageLink {
 public:
  virtual ~PageLink() = default;
  virtual void sendToPage(std::shared_ptr<const std::string> bytes) = 0;
  // Sends what is queued, then closes the WebSocket.
  virtual void closePage() = 0;
  // Cuts the connection at once, as a network that goes away does.
  virtual void cut() = 0;
};

// Seat and Server need each other: a seat reads the limits and reports its end, the server keeps
// the seats. The seat's methods that use the server are defined after both classes.
class Server;

// One connection counted by the server, from its accept to its close: the
// session that holds it (the HTTP one, then the page's WebSocket) ends, and
// the connection is no longer counted. The count outlives the server's
// object, since the sessions go with the io_context after it.
class ConnectionSlot {
 public:
  // To be made only after ConnectionCount::open has accepted the address, as Server::admit does,
  // because the destructor takes one connection off the count without asking.
  ConnectionSlot(std::shared_ptr<ConnectionCount> count, std::string address)
      : count_(std::move(count)), address_(std::move(address)) {}
  ~ConnectionSlot() { count_->close(address_); }
  // A copy would take the same connection off the count twice; the slot is moved from session to
  // session through its unique_ptr instead.
  ConnectionSlot(const ConnectionSlot&) = delete;
  ConnectionSlot& operator=(const ConnectionSlot&) = delete;

 private:
  std::shared_ptr<ConnectionCount> count_;
  std::string address_;
};
using Slot = std::unique_ptr<ConnectionSlot>;

// One seat: its process, the socket to it, the page attached to it.
class Seat : public std::enable_shared_from_this<Seat> {
 public:
  Seat(Server& server, net::io_context& io, int number, std::string program, std::string address)
      : server_(server), socket_(io), detachTimer_(io), idleTimer_(io), killTimer_(io), number_(number),
        program_(std::move(program)), address_(std::move(address)), token_(randomToken()) {}

  // Needs a seat already owned by a shared_ptr, since the first read takes shared_from_this().
  // False means that no process runs and no handler is pending, so the seat can simply be dropped.
  bool start(const std::filesystem::path& classDir, bool autoSave);
  void attach(const std::shared_ptr<PageLink>& page);
  void detach(const PageLink* page, bool leaving);
  void key(const Message& key);
  void unknownMessage() { ++unknown_; }
  void hangUp(EndReason reason);
  void exited(int status);
  // The process goes on: the page's pending read fails, which leads to detach and the usual time
  // to come back.
  void cutPage() {
    if (auto page = page_.lock()) page->cut();
  }

  int number() const { return number_; }
  pid_t pid() const { return pid_; }
  const std::string& token() const { return token_; }
  const std::string& address() const { return address_; }
  const std::string& program() const { return program_; }
  const std::vector<std::string>& endLines() const { return endLines_; }
  std::string name() const { return "place " + std::to_string(number_) + " (" + program_ + ")"; }

 private:
  void readSeat();
  void fromSeat(std::string_view bytes);
  void writeSeat(std::string bytes);
  void writeNext();
  void armIdle();
  void finishIfDone();

  Server& server_;
  net::local::stream_protocol::socket socket_;
  net::steady_timer detachTimer_, idleTimer_, killTimer_;
  int number_;
  std::string program_, address_, token_;
  pid_t pid_ = -1;
  std::array<char, 8192> buffer_{};
  // A read can end in the middle of a message, so one decoder is fed every piece in order for the
  // whole life of the seat.
  web::MessageDecoder decoder_;
  // While writing_ is true the front string is the one being written: it stays there until the
  // write's handler pops it.
  std::deque<std::string> toSeat_;
  bool writing_ = false;
  // Weak, because the page's session owns the seat: two strong pointers would keep both alive for
  // ever.
  std::weak_ptr<PageLink> page_;
  std::vector<std::string> keptPrintouts_;
  std::size_t keptBytes_ = 0;
  std::vector<std::string> endLines_;
  Clock::time_point lastKey_ = Clock::now();
  KeyAllowance keys_{0, Clock::now()};  // set as the seat starts
  Clock::time_point lastRateLog_{};
  long long unknown_ = 0, dropped_ = 0;
  bool attached_ = false;  // a page came once: the next one comes back
  // hungUp_ means told to end, with nothing more written to it; socketClosed_ means its output is
  // read to the end; exited_ means its status is collected. done_ follows when the last two are
  // both true, in whichever order they came.
  bool hungUp_ = false, socketClosed_ = false, exited_ = false, done_ = false;
  EndReason reason_ = EndReason::kFinished;
  int status_ = 0;
};

class Server {
 public:
  // The configuration is kept by reference and must outlive the server.
  Server(const ServerConfig& config, net::io_context& io)
      : config_(config), io_(io), signals_(io), children_(io),
        connections_(std::make_shared<ConnectionCount>(config.options.limits.connections,
                                                       config.options.limits.connectionsPerAddress)),
        closing_(io) {}

  const ServerConfig& config() const { return config_; }
  const Limits& limits() const { return config_.options.limits; }
  bool stopping() const { return stopping_; }
  net::io_context& io() { return io_; }

  // The seat a page asks for: a new one (empty token) or the one it comes
  // back to. nullptr and the reason the page is told when there is none.
  std::shared_ptr<Seat> openSeat(const Reply& reply, const std::string& address, EndReason& refusal);
  void seatEnded(Seat& seat);
  // A connection accepted from `address`: counted while the slot lives, or
  // nullptr when a limit of connections refuses it (the log says so).
  Slot admit(const std::string& address);
  // Too many wrong codes from this address in the last minute.
  bool tooManyWrongCodes(const std::string& address);
  void wrongCode(const std::string& address);

  void watchSignals();
  // A page's WebSocket serving a seat, and its end: at the stop, the server
  // ends once every page has had its last messages and its closing.
  void pageOpened() { ++pages_; }
  // The count reaching zero stops the loop only after finish(); before that, a class with no page
  // open is an ordinary moment.
  void pageClosed() {
    if (--pages_ == 0 && finished_) io_.stop();
  }

 private:
  void reap();
  void stop(int sig);
  void finish();

  const ServerConfig& config_;
  net::io_context& io_;
  net::signal_set signals_, children_;
  // Holds a seat from its successful start to seatEnded, so a seat without a page, or one still
  // saving, keeps its place and counts in the limits.
  std::map<std::string, std::shared_ptr<Seat>> seats_;  // by token
  int nextNumber_ = 1;
  bool stopping_ = false;
  std::vector<std::string> lastLines_;  // the files written by the seats that ended at the stop
  // A window of one minute that opens at the first wrong code, not a sliding one.
  struct Tries {
    Clock::time_point since;
    int wrong = 0;
    bool logged = false;
  };
  std::map<std::string, Tries> wrongCodes_;
  std::shared_ptr<ConnectionCount> connections_;
  // One notice for each limit, so that a flood against one does not silence the first line about
  // the other.
  LimitNotice refusedAll_{kLimitLogTime}, refusedFromAddress_{kLimitLogTime};
  net::steady_timer closing_;
  int pages_ = 0;
  bool finished_ = false;
};

// ----- Seat -----

bool Seat::start(const std::filesystem::path& classDir, bool autoSave) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
  // Made before the fork, so that the child only has system calls left to do before execl. The
  // link /proc/self/exe leads to this same program, even if its path has changed since it was
  // started.
  const std::string self = "/proc/self/exe", folder = classDir.string(), save = autoSave ? "oui" : "non";
  pid_ = fork();
  if (pid_ < 0) {
    close(pair[0]);
    close(pair[1]);
    return false;
  }
  if (pid_ == 0) {
    // The seat's process: its socket as fd 3 and nothing else of the server's
    // (no listening socket, no page's connection), in a process group of its
    // own (Ctrl+C in the server's terminal reaches the server alone, which
    // ends the seats itself).
    dup2(pair[1], kSeatFd);
    close_range(kSeatFd + 1, ~0U, 0);
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, STDIN_FILENO);
    // The descriptor is closed once copied to the standard input, but not when it landed on 0 to
    // 3: closing a null opened as 0 would take away the input just set.
    if (null > kSeatFd) close(null);
    setpgid(0, 0);
    // The signal mask survives execl, unlike the handlers; a signal blocked here would stay
    // blocked in the program.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Five arguments in the order seatMain reads them: the program is argv[2], the folder argv[3]
    // and the word for saving argv[4]. A change here needs the same change there.
    execl(self.c_str(), "exo-classe", "--place", program_.c_str(), folder.c_str(), save.c_str(), nullptr);
    // _exit skips the exit handlers and the buffers inherited from the server. The status 127 is
    // above 1, so finishIfDone reports a crash.
    _exit(127);
  }
  // The server must not keep the seat's end: with a copy still open here, the read would never see
  // the end of the stream when the process ends.
  close(pair[1]);
  socket_.assign(net::local::stream_protocol(), pair[0]);
  keys_ = KeyAllowance(server_.limits().keysPerSecond, Clock::now());
  readSeat();
  // The time without a key counts from the making of the seat, so one that never gets a key ends
  // too.
  armIdle();
  return true;
}

// Each read starts the next, and self keeps the seat alive meanwhile. Reading goes on after
// hangUp, which is how the last printouts and the lines about saved files still arrive. An error
// or the end of the stream breaks the chain.
void Seat::readSeat() {
  socket_.async_read_some(net::buffer(buffer_), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
    if (ec) {
      self->socketClosed_ = true;
      self->finishIfDone();
      return;
    }
    self->fromSeat(std::string_view(self->buffer_.data(), n));
    self->readSeat();
  });
}

// End lines stay here for the log; everything else goes to the page, joined into one frame for
// each read. With no page attached only printouts are kept: the other messages are dropped, since
// attach asks for a redraw when a page comes back.
void Seat::fromSeat(std::string_view bytes) {
  std::vector<Message> messages;
  if (!decoder_.feed(bytes, messages)) {
    hangUp(EndReason::kCrashed);  // a seat that sends what is no message is not to be trusted
    return;
  }
  std::string toPage;
  const auto page = page_.lock();
  for (const Message& m : messages) {
    if (m.type == MessageType::kEndLine) {
      endLines_.push_back(m.payload);
      continue;
    }
    std::string bytesOut = message(m.type, m.payload);
    if (page) {
      toPage += bytesOut;
    } else if (m.type == MessageType::kPrint && keptBytes_ + bytesOut.size() <= kKeptPrintoutBytes) {
      // The limit is tested message by message: with 1,048,000 bytes kept, one of 600 bytes is
      // lost as it would pass 1,048,576, but a following one of 500 still fits.
      keptBytes_ += bytesOut.size();
      keptPrintouts_.push_back(std::move(bytesOut));  // the page gets it when it comes back
    }
  }
  if (page && !toPage.empty()) page->sendToPage(shared(std::move(toPage)));
}

// After hangUp the sending side is shut, so a late key or redraw is dropped without a word.
void Seat::writeSeat(std::string bytes) {
  if (hungUp_ || socketClosed_) return;
  toSeat_.push_back(std::move(bytes));
  // A single chain of writes runs at a time; two at once could mix their bytes in the stream. When
  // one is under way, its handler takes up the new message.
  if (!writing_) writeNext();
}

void Seat::writeNext() {
  if (toSeat_.empty()) {
    writing_ = false;
    return;
  }
  writing_ = true;
  net::async_write(socket_, net::buffer(toSeat_.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
    self->toSeat_.pop_front();
    // What was queued is lost, but the seat does not end here: that is left to the reading side
    // and to the process's exit.
    if (ec) {
      self->toSeat_.clear();
      self->writing_ = false;
      return;
    }
    self->writeNext();
  });
}

// Serves a first page and one that comes back. The order matters: the token goes first, so that
// the tab can ask for this seat again, then the printouts kept while no page was there, then the
// redraw.
void Seat::attach(const std::shared_ptr<PageLink>& page) {
  const bool again = attached_;
  attached_ = true;
  // The newest page wins and the older one is closed. When the read of the older one ends later,
  // detach finds another page attached and leaves the seat alone.
  if (auto old = page_.lock()) old->closePage();
  detachTimer_.cancel();
  page_ = page;
  page->sendToPage(shared(message(MessageType::kSeat, token_)));
  std::string kept;
  for (std::string& p : keptPrintouts_) kept += p;
  keptPrintouts_.clear();
  keptBytes_ = 0;
  if (!kept.empty()) page->sendToPage(shared(std::move(kept)));
  if (again) {
    log(name() + " reprise par " + address_ + ".");
    writeSeat(message(MessageType::kRedraw));
  }
}

void Seat::detach(const PageLink* page, bool leaving) {
  // Only the page now attached can start the countdown; a replaced one, or a seat already
  // finished, changes nothing.
  if (page_.lock().get() != page || done_) return;
  page_.reset();
  // A seat told to end already has its kill timer; losing its page adds no other deadline.
  if (hungUp_) return;
  // Leaving can only shorten the wait: with a reprise of 120 s a closed tab has 10 s to come back,
  // with a reprise of 5 s it keeps 5.
  const auto wait = leaving ? std::min<std::chrono::seconds>(server_.config().options.reprise, kLeavingTime)
                            : server_.config().options.reprise;
  if (wait.count() == 0) {
    hangUp(EndReason::kTimedOut);
    return;
  }
  log(name() + " : connexion perdue" + (leaving ? " (onglet fermé)" : "") + ", place gardée " +
      std::to_string(wait.count()) + " s.");
  detachTimer_.expires_after(wait);
  detachTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
    // A timer that expired just before attach cancelled it still calls this handler without an
    // error, hence the second look at the page.
    if (!ec && self->page_.expired()) self->hangUp(EndReason::kTimedOut);
  });
}

void Seat::key(const Message& key) {
  const int rate = server_.limits().keysPerSecond;
  const auto now = Clock::now();
  if (!keys_.take(now)) {
    // A dropped key does not touch lastKey_, so only the keys that reach the program put off the
    // idle end.
    ++dropped_;
    if (now - lastRateLog_ > std::chrono::seconds(10)) {
      log("limite atteinte : " + name() + " reçoit plus de " + std::to_string(rate) +
          " touches par seconde ; les touches en trop sont ignorées.");
      lastRateLog_ = now;
    }
    return;
  }
  lastKey_ = now;
  // The message is built again from its type and payload, so the seat receives the server's
  // framing and not the page's raw bytes.
  writeSeat(message(key.type, key.payload));
}

// The timer is not moved at each key. It fires at the time the last known key allowed and looks
// again: with a limit of 600 s and keys at 0 and 400, it fires at 600, finds 200 s elapsed and is
// set for 1000.
void Seat::armIdle() {
  idleTimer_.expires_at(lastKey_ + server_.limits().idle);
  idleTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (ec || self->hungUp_) return;
    if (Clock::now() - self->lastKey_ >= self->server_.limits().idle) {
      log("limite atteinte : " + self->name() + " est restée sans touche " +
          std::to_string(self->server_.limits().idle.count()) + " s.");
      self->hangUp(EndReason::kIdle);
    } else {
      self->armIdle();
    }
  });
}

void Seat::hangUp(EndReason reason) {
  // The first reason stays: a seat already ending for want of keys is not renamed by a stop that
  // comes later.
  if (hungUp_ || done_) return;
  hungUp_ = true;
  reason_ = reason;
  // The seat reads the end of its input as a hangup: it saves, tells what it
  // saved and ends. One that takes too long is killed.
  beast::error_code ignored;
  // Only the sending side is shut. The receiving side must stay open for what the seat tells while
  // it saves.
  socket_.shutdown(net::socket_base::shutdown_send, ignored);
  killTimer_.expires_after(kSaveTime);
  killTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
    // While exited_ is false the process has not been collected by reap, so its number cannot have
    // passed to another process.
    if (!ec && !self->exited_ && self->pid_ > 0) kill(self->pid_, SIGKILL);
  });
}

void Seat::exited(int status) {
  exited_ = true;
  status_ = status;
  finishIfDone();
}

// Waits for both the exit status and the end of the stream, which come in either order. Acting on
// the exit alone could lose end lines not yet read; acting on the stream alone would leave the
// status unknown.
void Seat::finishIfDone() {
  if (done_ || !exited_ || !socketClosed_) return;
  done_ = true;
  // Each pending timer holds the seat through self; without the cancels a finished seat would stay
  // in memory until the last one expired.
  detachTimer_.cancel();
  idleTimer_.cancel();
  killTimer_.cancel();
  beast::error_code ignored;
  socket_.close(ignored);
  // Ended alone (FIN) or told to; a signal or an unexpected status is a failure of the program.
  const bool failed = WIFSIGNALED(status_) || (WIFEXITED(status_) && WEXITSTATUS(status_) > 1);
  EndReason reason = hungUp_ ? reason_ : EndReason::kFinished;
  // A failure hides the reason the seat was told: one killed for saving too long at a stop is
  // reported as crashed, with its signal.
  if (failed) reason = EndReason::kCrashed;
  std::string line = name() + " terminée (" + reasonText(reason);
  if (WIFSIGNALED(status_)) line += ", signal " + std::to_string(WTERMSIG(status_));
  line += ")";
  if (unknown_ > 0) line += " ; messages inconnus ignorés : " + std::to_string(unknown_);
  if (dropped_ > 0) line += " ; touches ignorées : " + std::to_string(dropped_);
  log(line + ".");
  for (const std::string& l : endLines_) log(program_ + " (place " + std::to_string(number_) + ") : " + l);
  // The reason is queued before the closing, and closePage lets the queue empty first, so the page
  // hears why it ends.
  if (auto page = page_.lock()) {
    page->sendToPage(shared(endedMessage(reason)));
    page->closePage();
  }
  // Must stay last: the server gives up its pointer here, and the seat may be destroyed when the
  // call returns.
  server_.seatEnded(*this);
}

// ----- Server -----

std::shared_ptr<Seat> Server::openSeat(const Reply& reply, const std::string& address, EndReason& refusal) {
  if (stopping_) {
    refusal = EndReason::kStopped;
    return nullptr;
  }
  // A tab that comes back passes no limit, as its seat is already counted. The token must go with
  // the same program; otherwise the answer is the same as for a token nobody has.
  if (!reply.token.empty()) {
    const auto found = seats_.find(reply.token);
    if (found != seats_.end() && found->second->program() == reply.program) return found->second;
    refusal = EndReason::kUnknown;
    return nullptr;
  }
  if (static_cast<int>(seats_.size()) >= limits().seats) {
    log("refusé : " + address + " : toutes les places sont prises (" + std::to_string(limits().seats) + ").");
    refusal = EndReason::kRefused;
    return nullptr;
  }
  int fromAddress = 0;
  // Counts the seats by the address that opened them, those waiting for their page included.
  for (const auto& [token, seat] : seats_) fromAddress += seat->address() == address ? 1 : 0;
  if (fromAddress >= limits().seatsPerAddress) {
    log("refusé : " + address + " a déjà " + std::to_string(fromAddress) + " places ouvertes (limite " +
        std::to_string(limits().seatsPerAddress) + " par adresse).");
    refusal = EndReason::kRefused;
    return nullptr;
  }
  auto seat = std::make_shared<Seat>(*this, io_, nextNumber_++, reply.program, address);
  if (!seat->start(config_.classDir, config_.options.autoSave)) {
    log("refusé : " + address + " : la place n'a pas pu être ouverte (processus).");
    refusal = EndReason::kRefused;
    return nullptr;
  }
  // Entered only once its process runs. An exit as quick as this cannot be missed, because reap
  // runs on the same thread, after the current handler.
  seats_[seat->token()] = seat;
  log(seat->name() + " ouverte pour " + address + ".");
  return seat;
}

void Server::seatEnded(Seat& seat) {
  const auto found = seats_.find(seat.token());
  if (found == seats_.end()) return;
  // The map may hold the last pointer to the seat, whose lines are still read below.
  const std::shared_ptr<Seat> keep = found->second;
  seats_.erase(found);
  if (stopping_) {
    for (const std::string& line : seat.endLines()) {
      lastLines_.push_back(seat.program() + " (place " + std::to_string(seat.number()) + ") : " + line);
    }
    // The last seat to end is what finishes a stop.
    if (seats_.empty()) finish();
  }
}

Slot Server::admit(const std::string& address) {
  const ConnectionCount::Refusal refusal = connections_->open(address);
  if (refusal == ConnectionCount::Refusal::kNone) return std::make_unique<ConnectionSlot>(connections_, address);
  const std::optional<long> untold =
      (refusal == ConnectionCount::Refusal::kAll ? refusedAll_ : refusedFromAddress_).bite(Clock::now());
  // The connection is refused all the same; only the line in the log is held back, and counted for
  // the next one.
  if (!untold) return nullptr;
  std::string line = refusal == ConnectionCount::Refusal::kAll
                         ? "limite atteinte : " + std::to_string(limits().connections) +
                               " connexions ouvertes ; connexion de " + address + " refusée"
                         : "limite atteinte : " + address + " a déjà " + std::to_string(connections_->from(address)) +
                               " connexions ouvertes (limite " + std::to_string(limits().connectionsPerAddress) +
                               " par adresse) ; connexion refusée";
  if (*untold > 0) line += " (et " + std::to_string(*untold) + " autres depuis la ligne précédente)";
  log(line + ".");
  return nullptr;
}

// Twenty wrong codes in the first 40 seconds block the address until more than 60 seconds have
// passed since the first. Then the entry is dropped and counting starts again from nothing.
bool Server::tooManyWrongCodes(const std::string& address) {
  const auto found = wrongCodes_.find(address);
  if (found == wrongCodes_.end()) return false;
  Tries& t = found->second;
  if (Clock::now() - t.since > std::chrono::minutes(1)) {
    wrongCodes_.erase(found);
    return false;
  }
  if (t.wrong < kWrongCodesPerMinute) return false;
  if (!t.logged) {
    log("limite atteinte : " + address + " a donné " + std::to_string(kWrongCodesPerMinute) +
        " codes d'accès faux en une minute ; ses demandes sont refusées jusqu'à la fin de la minute.");
    t.logged = true;
  }
  return true;
}

// Relies on tooManyWrongCodes having been called just before for the same address: that call
// removes a window that is over, and only a fresh entry, with wrong at 0, gets a new start time.
void Server::wrongCode(const std::string& address) {
  Tries& t = wrongCodes_[address];
  if (t.wrong == 0) t.since = Clock::now();
  ++t.wrong;
  if (wrongCodes_.size() > 10000) wrongCodes_.clear();  // bounded, whoever knocks
}

void Server::watchSignals() {
  signals_.add(SIGINT);
  signals_.add(SIGTERM);
  signals_.add(SIGHUP);
  signals_.add(SIGUSR1);
  // The handler outlives this call: it is kept in a shared holder.
  auto holder = std::make_shared<std::function<void(beast::error_code, int)>>();
  *holder = [this, holder](beast::error_code ec, int sig) {
    if (ec) return;
    if (sig == SIGUSR1) {
      log("connexions des pages coupées (SIGUSR1).");
      for (const auto& [token, seat] : seats_) seat->cutPage();
    } else {
      stop(sig);
    }
    // A wait serves one signal only, so the handler sets the next one itself; without this line a
    // second Ctrl+C would go unheard.
    signals_.async_wait(*holder);
  };
  signals_.async_wait(*holder);
  children_.add(SIGCHLD);
  auto reaper = std::make_shared<std::function<void(beast::error_code, int)>>();
  *reaper = [this, reaper](beast::error_code ec, int) {
    if (ec) return;
    reap();
    children_.async_wait(*reaper);
  };
  children_.async_wait(*reaper);
}

// Several children ending close together may give a single SIGCHLD, so the loop collects until
// waitpid has nothing ready (0) or no child is left (-1).
void Server::reap() {
  for (;;) {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid <= 0) return;
    for (const auto& [token, seat] : seats_) {
      if (seat->pid() == pid) {
        seat->exited(status);
        // exited may lead to seatEnded, which erases this entry from seats_; the loop must not
        // take another step after that.
        break;
      }
    }
  }
}

void Server::stop(int sig) {
  if (stopping_) {
    // A second SIGINT or SIGTERM cuts the saving short; a second SIGHUP does not.
    if (sig == SIGHUP) return;
    log("arrêt immédiat demandé : les places qui enregistrent encore sont arrêtées.");
    for (const auto& [token, seat] : seats_) kill(seat->pid(), SIGKILL);
    return;
  }
  stopping_ = true;
  log("arrêt demandé : chaque place se termine en enregistrant le travail des élèves.");
  // With no seat open, seatEnded will not be called to finish the stop, so it is done at once.
  if (seats_.empty()) return finish();
  // The copy keeps the seats alive and the loop valid even if one of them leaves seats_ meanwhile.
  const auto all = seats_;
  for (const auto& [token, seat] : all) seat->hangUp(EndReason::kStopped);
}

void Server::finish() {
  if (lastLines_.empty()) {
    log("serveur arrêté ; aucun fichier n'était à enregistrer.");
  } else {
    log("serveur arrêté ; fichiers enregistrés à l'arrêt :");
    for (const std::string& line : lastLines_) std::fprintf(stderr, "exo-classe : %s\n", line.c_str());
  }
  std::fflush(stderr);
  finished_ = true;
  // Pages still open may have their last message on the way. The last pageClosed stops the loop,
  // or the timer does when a page does not answer the closing.
  if (pages_ == 0) return io_.stop();
  closing_.expires_after(kClosingTime);
  closing_.async_wait([this](beast::error_code ec) {
    if (!ec) io_.stop();
  });
}

// ----- Pages and requests -----

template <class Stream>
class PageSession : public PageLink, public std::enable_shared_from_this<PageSession<Stream>> {
 public:
  PageSession(Server& server, Stream&& stream, std::string address, Slot slot)
      : server_(server), ws_(std::move(stream)), address_(std::move(address)), slot_(std::move(slot)) {}

  void run(http::request<http::string_body> request, Reply reply) {
    // These settings bring an idle timeout with pings, so a page whose network vanished without a
    // word still ends in a read error, and its seat is detached.
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.read_message_max(server_.limits().frameBytes);
    ws_.binary(true);
    // The seat is opened only once the handshake is done; an upgrade that fails starts no process.
    ws_.async_accept(request, [self = this->shared_from_this(), reply](beast::error_code ec) {
      if (ec) return;
      EndReason refusal = EndReason::kRefused;
      self->seat_ = self->server_.openSeat(reply, self->address_, refusal);
      if (!self->seat_) {
        // A refusal after the handshake is told as an ended message, then the socket closes. This
        // page is neither counted nor read: the end of read() calls pageClosed, which must answer
        // a pageOpened.
        self->sendToPage(shared(endedMessage(refusal)));
        self->closePage();
        return;
      }
      self->seat_->attach(self);
      self->server_.pageOpened();
      self->read();
    });
  }

  void sendToPage(std::shared_ptr<const std::string> bytes) override {
    if (closed_) return;
    queue_.push_back(std::move(bytes));
    // A WebSocket stream takes one write at a time. A size of 1 means that nothing was under way;
    // otherwise the handler of the current write goes on with the queue.
    if (queue_.size() == 1) write();
  }

  // With messages still queued the closing is left to write(), which does it after the last one.
  void closePage() override {
    closing_ = true;
    if (queue_.empty()) close();
  }

  // No closing frame is sent: the pending read fails as on a lost network, and the seat is then
  // kept for its page.
  void cut() override {
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

 private:
  void read() {
    ws_.async_read(buffer_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) {
        self->server_.pageClosed();
        if (self->seat_) self->seat_->detach(self.get(), self->leaving_);
        if (ec == websocket::error::message_too_big) {
          log("limite atteinte : " + self->address_ + " a envoyé un message de plus de " +
              std::to_string(self->server_.limits().frameBytes) + " octets ; connexion fermée.");
        }
        return;
      }
      self->take();
      self->read();
    });
  }

  // A frame from the page: whole messages; a key goes to the seat, Leave says
  // the tab is closing, anything else is dropped and counted.
  void take() {
    const PageFrame frame = pageFrame(beast::buffers_to_string(buffer_.data()), ws_.got_binary());
    // The next read adds to this buffer, so a frame left in it would be taken twice.
    buffer_.consume(buffer_.size());
    if (!seat_) return;
    for (int i = 0; i < frame.unknown; ++i) seat_->unknownMessage();
    for (const Message& key : frame.keys) seat_->key(key);
    // A frame that says nothing about leaving keeps the last word received, which read() passes to
    // detach when the connection ends.
    if (frame.leaving) leaving_ = *frame.leaving;
  }

  void write() {
    ws_.async_write(net::buffer(*queue_.front()), [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
      self->queue_.pop_front();
      if (ec) {
        self->queue_.clear();
        // Later messages are dropped. The seat is detached by the reading side alone, so this
        // handler leaves it untouched.
        self->closed_ = true;
        return;
      }
      if (!self->queue_.empty()) self->write();
      else if (self->closing_) self->close();
    });
  }

  void close() {
    // closePage can come twice, from a newer page and from the end of the seat; the stream must be
    // closed once.
    if (closed_) return;
    closed_ = true;
    ws_.async_close(websocket::close_code::normal, [self = this->shared_from_this()](beast::error_code) {});
  }

  Server& server_;
  websocket::stream<Stream> ws_;
  std::string address_;
  beast::flat_buffer buffer_;
  std::deque<std::shared_ptr<const std::string>> queue_;
  std::shared_ptr<Seat> seat_;
  bool leaving_ = false, closing_ = false, closed_ = false;
  Slot slot_;
};

template <class Stream>
class HttpSession : public std::enable_shared_from_this<HttpSession<Stream>> {
 public:
  HttpSession(Server& server, Stream&& stream, std::string address, bool tls, Slot slot)
      : server_(server), stream_(std::move(stream)), address_(std::move(address)), tls_(tls), slot_(std::move(slot)) {}

  void run() {
    // A plain stream has no handshake and no such method, hence the choice at compile time.
    if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
      read();
    } else {
      beast::get_lowest_layer(stream_).expires_after(kRequestTime);
      stream_.async_handshake(ssl::stream_base::server, [self = this->shared_from_this()](beast::error_code ec) {
        if (!ec) self->read();
      });
    }
  }

 private:
  void read() {
    // A parser serves a single message, so each request of a kept connection gets a new one. The
    // buffer is kept, as it may already hold the start of the next request.
    parser_.emplace();
    parser_->header_limit(kRequestHeaderBytes);
    parser_->body_limit(kRequestBodyBytes);
    beast::get_lowest_layer(stream_).expires_after(kRequestTime);
    http::async_read(stream_, buffer_, *parser_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
      // On an error or a timeout nothing more is started: the last pointer to the session goes,
      // the socket closes and the slot is given back.
      if (!ec) self->answer();
    });
  }

  void answer() {
    http::request<http::string_body> request = parser_->release();
    const Request view = requestOf(request, tls_);
    // Comes before the code is looked at, so during a block even the right code gets 429, and
    // these requests add nothing to the count.
    if (server_.tooManyWrongCodes(address_)) return respond(request, 429, refusalPage(429), "text/html; charset=utf-8", false);
    Reply reply = handleRequest(view, server_.config().code);
    if (reply.route == Route::kRefused) {
      // The count depends on the wording in handleRequest: a missing and a wrong code both begin
      // with "code", while a foreign origin is also a 403 but is not counted. Rewording those
      // reasons would change what is counted.
      if (reply.status == 403 && reply.refusal.rfind("code", 0) == 0) server_.wrongCode(address_);
      log("refusé : " + address_ + " : " + reply.refusal + ".");
      return respond(request, reply.status, reply.body, reply.contentType, false);
    }
    if (reply.route == Route::kSeatSocket) {
      // The WebSocket has its own timeouts; the deadline of the HTTP request would cut a page in
      // full use.
      beast::get_lowest_layer(stream_).expires_never();
      // The stream and the slot move together, so the connection stays counted once while this
      // session ends.
      std::make_shared<PageSession<Stream>>(server_, std::move(stream_), address_, std::move(slot_))
          ->run(std::move(request), reply);
      return;
    }
    respond(request, 200, reply.body, reply.contentType, request.keep_alive());
  }

  void respond(const http::request<http::string_body>& request, unsigned status, const std::string& body,
               const std::string& type, bool keepAlive) {
    // The response must live until it is written, so the handler holds it too.
    auto response = std::make_shared<HttpResponse>(answerOf(request, status, body, type, keepAlive));
    http::async_write(stream_, *response, [self = this->shared_from_this(), response](beast::error_code ec, std::size_t) {
      if (ec) return;
      if (response->keep_alive()) {
        self->read();
      } else {
        beast::error_code ignored;
        // Tells the client that nothing more comes. No further operation is started, so the
        // session then ends and closes the socket.
        beast::get_lowest_layer(self->stream_).socket().shutdown(tcp::socket::shutdown_send, ignored);
      }
    });
  }

  Server& server_;
  Stream stream_;
  std::string address_;
  bool tls_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  Slot slot_;
};

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(Server& server, net::io_context& io, ssl::context* tls)
      : server_(server), io_(io), acceptor_(io), retry_(io), tls_(tls), busy_(busyAnswer()) {}

  // False and a French message when the address cannot be served.
  bool open(const tcp::endpoint& endpoint, std::string& error) {
    beast::error_code ec;
    acceptor_.open(endpoint.protocol(), ec);
    // Lets the server start again on the same port while connections of an earlier run are still
    // winding down. Each step runs only if those before it worked, so ec holds the first failure.
    if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
    if (!ec) return true;
    const std::string where = endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
    if (ec == net::error::address_in_use) error = "le port " + std::to_string(endpoint.port()) + " est déjà pris par un autre programme (choisissez-en un autre avec --port).";
    else if (ec == boost::system::errc::address_not_available) error = "l'adresse " + endpoint.address().to_string() + " n'est pas une adresse de cette machine.";
    else if (ec == net::error::access_denied) error = "le port " + std::to_string(endpoint.port()) + " est réservé (un port sous 1024 demande des droits d'administrateur).";
    else error = "impossible de servir " + where + " : " + ec.message() + ".";
    return false;
  }

  void accept() {
    acceptor_.async_accept(net::make_strand(io_), [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
      // Returning without a new accept ends the chain; the socket just received closes as it goes
      // out of scope.
      if (self->server_.stopping()) return;
      if (ec) {
        // Out of descriptors, or the client gone already: tried again in a moment rather than at once.
        self->retry_.expires_after(kAcceptRetry);
        self->retry_.async_wait([self](beast::error_code e) {
          if (!e) self->accept();
        });
        return;
      }
      beast::error_code ignored;
      // A client already gone gives an error and a default address instead of an exception.
      const std::string address = socket.remote_endpoint(ignored).address().to_string();
      // The limits are checked before a TLS stream or a session is made for the connection.
      Slot slot = self->server_.admit(address);
      if (!slot) {
        self->refuse(socket);
      } else if (self->tls_) {
        std::make_shared<HttpSession<beast::ssl_stream<beast::tcp_stream>>>(
            self->server_, beast::ssl_stream<beast::tcp_stream>(beast::tcp_stream(std::move(socket)), *self->tls_),
            address, true, std::move(slot))
            ->run();
      } else {
        std::make_shared<HttpSession<beast::tcp_stream>>(self->server_, beast::tcp_stream(std::move(socket)), address,
                                                         false, std::move(slot))
            ->run();
      }
      self->accept();
    });
  }

  void close() {
    beast::error_code ignored;
    acceptor_.close(ignored);
    retry_.cancel();
  }

 private:
  // A connection over the limits: a plain one gets the 503 at once (it fits
  // the new socket's buffer: nothing waits for it); a TLS one is closed
  // before its handshake, which would cost more than the refusal.
  void refuse(tcp::socket& socket) {
    beast::error_code ignored;
    if (!tls_) {
      // Without this a client whose buffer is full could hold up the one thread that serves
      // everyone.
      socket.non_blocking(true, ignored);
      socket.write_some(net::buffer(busy_), ignored);
    }
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
  }

  Server& server_;
  net::io_context& io_;
  tcp::acceptor acceptor_;
  net::steady_timer retry_;
  ssl::context* tls_;
  const std::string busy_;
};

// Room among the open files for every connection and seat the limits allow
// (the soft limit raised as far as the hard one lets it).
void makeRoomForConnections(const Limits& limits) {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0) return;
  // For 200 connections and 40 seats this asks for 304.
  const rlim_t wanted = static_cast<rlim_t>(limits.connections) + static_cast<rlim_t>(limits.seats) + 64;
  if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < wanted) {
    // With a hard limit of 256, those 304 become 256. The soft limit is never lowered, as it
    // cannot be above the hard one.
    files.rlim_cur = files.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, files.rlim_max);
    setrlimit(RLIMIT_NOFILE, &files);
  }
}

// The addresses a pupil may open: the one served, or every address of this
// machine's interfaces when it serves them all.
std::vector<std::string> servedAddresses(const net::ip::address& address) {
  std::vector<std::string> out;
  if (!address.is_unspecified()) {
    // An IPv6 address needs brackets in a link, or its colons would run into the port.
    out.push_back(address.is_v6() ? "[" + address.to_string() + "]" : address.to_string());
    return out;
  }
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) == 0) {
    for (ifaddrs* i = list; i; i = i->ifa_next) {
      // An interface may have no address at all, hence the null test; only IPv4 addresses are
      // listed.
      if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
      const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
      const net::ip::address_v4 a(ntohl(in->sin_addr.s_addr));
      if (!a.is_loopback()) out.push_back(a.to_string());
    }
    freeifaddrs(list);
  }
  if (out.empty()) out.push_back("127.0.0.1");
  return out;
}

}  // namespace

// Returns 1 with a message when the address, the certificate, the key or the port will not do,
// before anything is served, and 0 after an orderly stop.
int serve(const ServerConfig& config) {
  const Options& options = config.options;
  beast::error_code ec;
  const net::ip::address address = net::ip::make_address(options.address, ec);
  if (ec) {
    std::fprintf(stderr, "exo-classe : l'adresse « %s » n'est pas une adresse IP (par exemple 0.0.0.0 ou 192.168.1.20).\n",
                 options.address.c_str());
    return 1;
  }
  // The listener keeps a bare pointer to this context, so it is declared before the loop and
  // outlives it. Left null, the server speaks plain HTTP.
  std::unique_ptr<ssl::context> tls;
  if (!options.certificate.empty()) {
    tls = std::make_unique<ssl::context>(ssl::context::tls_server);
    tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                     ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
    tls->use_certificate_chain_file(options.certificate, ec);
    if (ec) {
      std::fprintf(stderr, "exo-classe : le certificat %s ne peut pas être lu (%s).\n", options.certificate.c_str(), ec.message().c_str());
      return 1;
    }
    tls->use_private_key_file(options.key, ssl::context::pem, ec);
    if (ec) {
      std::fprintf(stderr, "exo-classe : la clé %s ne peut pas être lue (%s).\n", options.key.c_str(), ec.message().c_str());
      return 1;
    }
  }
  makeRoomForConnections(options.limits);
  // The loop is run by one thread, and Server, Seat and the sessions count on it: running it from
  // a second one would need locks or strands around their shared state.
  net::io_context io{1};
  Server server(config, io);
  auto listener = std::make_shared<Listener>(server, io, tls.get());
  std::string error;
  if (!listener->open(tcp::endpoint(address, options.port), error)) {
    std::fprintf(stderr, "exo-classe : %s\n", error.c_str());
    return 1;
  }
  // Before the first accept, so that no seat's process can end while SIGCHLD is still unwatched.
  server.watchSignals();
  listener->accept();

  const std::string scheme = tls ? "https" : "http";
  for (const std::string& note : config.notes) std::fprintf(stderr, "exo-classe : %s\n", note.c_str());
  std::fprintf(stderr, "exo-classe : dossier de la classe : %s\n", config.classDir.c_str());
  std::fprintf(stderr, "exo-classe : code d'accès de la classe : %s\n", config.code.c_str());
  for (const std::string& a : servedAddresses(address)) {
    std::fprintf(stderr, "exo-classe : les élèves ouvrent %s://%s:%u/?code=%s\n", scheme.c_str(), a.c_str(),
                 static_cast<unsigned>(options.port), config.code.c_str());
  }
  if (address.is_loopback()) {
    std::fprintf(stderr, "exo-classe : (cette adresse ne sert que cette machine ; --adresse 0.0.0.0 sert le réseau de la classe)\n");
  }
  std::fprintf(stderr, "exo-classe : pour arrêter le serveur : Ctrl+C (le travail des élèves est enregistré).\n");
  std::fflush(stderr);
  // Blocks until finish(), or the last page to close after it, stops the loop.
  io.run();
  listener->close();
  return 0;
}

// Runs in the process started by Seat::start. It returns 2 for arguments it does not know, which
// the server reports as a crash, and 1 when the folder cannot be used, after telling why.
int seatMain(int argc, char** argv) {
  if (argc != 5) return 2;
  const std::string program = argv[2];
  const std::filesystem::path classDir = argv[3];
  const bool autoSave = std::string_view(argv[4]) == "oui";
  EngineFactory make = nullptr;
  if (program == "exo-objet") make = objet::makeEngine;
  else if (program == "exo-phrase") make = phrase::makeEngine;
  else if (program == "exo-pronom") make = pronom::makeEngine;
  else if (program == "exo-sujet") make = sujet::makeEngine;
  if (make == nullptr) return 2;
  std::string error;
  // The folder is completed first, then becomes the working directory of the program. A failed
  // chdir leaves error empty, which is why a message is made for it below.
  if (!completeProgramFolder(classDir, program, error) ||
      chdir((classDir / programFolder(program)).c_str()) != 0) {
    if (error.empty()) error = "le dossier " + (classDir / programFolder(program)).string() + " ne peut pas être ouvert.";
    std::string line;
    // Sent as an end line, so the server logs the reason beside the end of this seat.
    web::appendMessage(line, MessageType::kEndLine, error);
    [[maybe_unused]] const ssize_t n = write(kSeatFd, line.data(), line.size());
    std::fprintf(stderr, "exo-classe : %s\n", error.c_str());
    return 1;
  }
  return web::runAtWebSeat(kSeatFd, make, autoSave, programMain);
}

}  // namespace exo::server
