// exo-classe's server: HTTP and WebSocket (Boost.Beast on Asio, one thread),
// one process per seat. The server holds each page's WebSocket and relays the
// seat's messages (platform/web/seat_protocol.h) between the page and the
// seat's process, over a socket pair; the seat never touches the network.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "server/options.h"

namespace exo::server {

struct ServerConfig {
  Options options;
  std::string code;                 // the class's access code
  std::filesystem::path classDir;   // the class folder
  std::vector<std::string> notes;   // read at start (the folder made...)
};

// Serves until SIGINT, SIGTERM or SIGHUP; then every seat ends through the
// hangup path (saving), and the last lines name each file written. Returns
// the exit status: 1 when the address cannot be served (a French message says
// why), 0 otherwise.
int serve(const ServerConfig& config);

// The seat's process: the hidden mode of exo-classe that the server starts
// for each seat (--place PROGRAMME DOSSIER oui|non, the socket as fd 3).
int seatMain(int argc, char** argv);

}  // namespace exo::server
