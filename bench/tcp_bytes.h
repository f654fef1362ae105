// The bytes a TCP connection carried both ways (its payload, headers of TCP
// and IP left out), read from the kernel.
#pragma once

#include <cstdint>

namespace exo::bench {

struct TcpBytes {
  uint64_t sent = 0;      // sent and acknowledged by the peer
  uint64_t received = 0;
  uint64_t total() const { return sent + received; }
};

TcpBytes tcpBytes(int fd);

}  // namespace exo::bench
