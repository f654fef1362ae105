// The command line and the limits of exo-classe.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace exo::server {

// What the server bounds, each with its default; a French line of the log
// says when one bites.
struct Limits {
  int seats = 60;                  // seats open at once
  int seatsPerAddress = 4;         // seats opened from one client address
  // Connections open at once (HTTP and WebSocket, a seat's or not): a
  // browser keeps up to 6 to a server, and a seat's page one more.
  int connections = 256;
  int connectionsPerAddress = 16;
  std::size_t frameBytes = 1024;   // the largest WebSocket message a page may send
  int keysPerSecond = 30;          // keys a seat takes in a second (a key held down sends about 25)
  std::chrono::seconds idle{2 * 60 * 60};  // a seat without a key for this long ends (and saves)
};

// The most connections a setting may allow (the server raises its limit of
// open files to hold them and the seats).
inline constexpr int kMostConnections = 4096;

struct Options {
  std::string address = "127.0.0.1";
  unsigned short port = 8080;
  std::chrono::seconds reprise{120};  // a seat whose connection was lost waits this long for it
  bool autoSave = true;               // "Sauvegarde automatique" on at every seat's start
  std::string certificate, key;       // both set: HTTPS and WSS
  std::string folder;                 // the class folder; empty: as exo-lancer finds it
  Limits limits;
  bool help = false;
};

// The options, or nullopt with a French message in error.
std::optional<Options> parseOptions(const std::vector<std::string>& arguments, std::string& error);

extern const char* const kUsage;

}  // namespace exo::server
