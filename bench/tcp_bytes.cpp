// The bytes a TCP connection carried, as the kernel counts them: what the
// peer acknowledged of what was sent, and what was received. Its own file:
// the kernel's header of these counts and the C library's TCP header clash.
#include "bench/tcp_bytes.h"

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace exo::bench {

TcpBytes tcpBytes(int fd) {
  tcp_info info{};
  socklen_t size = sizeof info;
  if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return {};
  return {info.tcpi_bytes_acked, info.tcpi_bytes_received};
}

}  // namespace exo::bench
