// The connections exo-classe holds open at once, in all and from each client
// address, counted from the accept whatever the socket becomes: idle ones
// that never send a byte, a slow one that sends half a request, a seat's
// WebSocket. Raw sockets of the loopback against the real server; one over
// a limit gets a 503 and the close at once, and the log says so.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/load/class_server.h"

namespace exo::load {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kBound = std::chrono::seconds(30);  // a step that takes longer is a failure

// A socket of the loopback from `from` to the server, connected.
class Raw {
 public:
  Raw(const char* from, unsigned short port) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, from, &a.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                 connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  }
  ~Raw() { close(); }
  Raw(const Raw&) = delete;
  Raw& operator=(const Raw&) = delete;

  bool connected() const { return connected_; }
  void send(const std::string& bytes) { [[maybe_unused]] const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // What the server sends until `done` says it is whole, it closes, or the bound passes.
  template <class Done>
  std::string readUntil(Done done) {
    std::string in;
    const auto deadline = Clock::now() + kBound;
    while (!done(in)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd p{fd_, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
      char bytes[4096];
      const ssize_t n = recv(fd_, bytes, sizeof bytes, 0);
      if (n <= 0) break;
      in.append(bytes, static_cast<std::size_t>(n));
    }
    return in;
  }
  std::string readToClose() {
    return readUntil([](const std::string&) { return false; });
  }
  std::string readHeader() {
    return readUntil([](const std::string& in) { return in.find("\r\n\r\n") != std::string::npos; });
  }

 private:
  int fd_;
  bool connected_ = false;
};

std::string request(unsigned short port, const std::string& target, const std::string& more = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + more + "\r\n";
}

// The start page asked for on a kept-alive connection: its status line.
std::string startPage(Raw& raw, unsigned short port) {
  raw.send(request(port, std::string("/?code=") + ClassServer::kCode));
  const std::string header = raw.readHeader();
  return header.substr(0, header.find("\r\n"));
}

bool refused(const std::string& answer) {
  return answer.rfind("HTTP/1.1 503", 0) == 0 && answer.find("Trop de connexions ouvertes") != std::string::npos;
}

TEST(ClassConnections, ConnectionsOpenAtOnceAreBoundedInAllAndByAddressWhateverTheyBecome) {
  TempFolder classDir("connections");
  ClassServer server(EXO_CLASSE, classDir.path, {"--connexions", "5", "--connexions-par-adresse", "2"});
  ASSERT_TRUE(server.serving()) << server.log();
  const unsigned short port = server.port();

  // Two idle sockets from one address (the server takes them in their
  // order: both are counted before the third): the third is refused.
  Raw idle1("127.0.0.2", port), idle2("127.0.0.2", port);
  Raw third("127.0.0.2", port);
  ASSERT_TRUE(idle1.connected() && idle2.connected() && third.connected());
  const std::string answer = third.readToClose();
  EXPECT_TRUE(refused(answer)) << answer;
  EXPECT_NE(answer.find("Retry-After: 5"), std::string::npos) << answer;

  // A seat's WebSocket counts as well, and a slow socket with half a request.
  Raw seat("127.0.0.3", port);
  seat.send(request(port, std::string("/place?code=") + ClassServer::kCode + "&programme=exo-objet",
                    "Origin: http://127.0.0.1:" + std::to_string(port) +
                        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"));
  EXPECT_EQ(seat.readHeader().rfind("HTTP/1.1 101", 0), 0u);
  Raw slow("127.0.0.3", port);
  slow.send("GET /?code=");
  Raw thirdOfSeat("127.0.0.3", port);
  EXPECT_TRUE(refused(thirdOfSeat.readToClose()));

  // Four open; a fifth from a new address is served and kept alive, a sixth refused.
  Raw fifth("127.0.0.4", port);
  EXPECT_EQ(startPage(fifth, port), "HTTP/1.1 200 OK");
  Raw sixth("127.0.0.5", port);
  EXPECT_TRUE(refused(sixth.readToClose()));

  // An idle socket closed by its client is no longer counted: a new one is
  // served once the server has seen the close (each try before is refused).
  idle1.close();
  std::string served;
  for (const auto deadline = Clock::now() + kBound; Clock::now() < deadline && served.empty();) {
    Raw again("127.0.0.5", port);
    const std::string status = startPage(again, port);
    if (status.rfind("HTTP/1.1 503", 0) != 0) served = status;
  }
  EXPECT_EQ(served, "HTTP/1.1 200 OK");

  // A line for each limit as it first bites.
  seat.close();  // the page gone: the server need not wait for its closing at the stop
  server.signal(SIGTERM);
  const int status = server.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string log = server.log();
  EXPECT_NE(log.find("limite atteinte : 127.0.0.2 a déjà 2 connexions ouvertes (limite 2 par adresse) ; connexion refusée."),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("limite atteinte : 5 connexions ouvertes ; connexion de 127.0.0.5 refusée."), std::string::npos)
      << log;
  EXPECT_NE(log.find("place 1 (exo-objet) ouverte pour 127.0.0.3."), std::string::npos) << log;
}

}  // namespace
}  // namespace exo::load
