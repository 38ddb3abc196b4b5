#include "doc_client/loopback_socket.h"

#include <random>

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace doc_client {

namespace {

#if defined(_WIN32)
using Native = SOCKET;
struct Startup {
  Startup() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
};
void CloseNative(Native s) { closesocket(s); }
bool Readable(Native s, int timeoutMilliseconds) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval timeout{timeoutMilliseconds / 1000, (timeoutMilliseconds % 1000) * 1000};
  return select(0, &set, nullptr, nullptr, &timeout) > 0;
}
#else
using Native = int;
struct Startup {
  Startup() {}
};
void CloseNative(Native s) { close(s); }
bool Readable(Native s, int timeoutMilliseconds) {
  pollfd entry{s, POLLIN, 0};
  return poll(&entry, 1, timeoutMilliseconds) > 0;
}
#endif

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

LoopbackSocket::LoopbackSocket() {
  [[maybe_unused]] static Startup startup;
  const Native s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in local = Loopback(0);
  if (bind(s, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
    CloseNative(s);
    return;
  }
  socklen_t size = sizeof(local);
  getsockname(s, reinterpret_cast<sockaddr*>(&local), &size);
  int bufferBytes = 4 << 20;  // many clients at a high rate
  setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bufferBytes),
             sizeof(bufferBytes));
  handle_ = static_cast<uintptr_t>(s);
  port_ = ntohs(local.sin_port);
  open_ = true;
}

LoopbackSocket::~LoopbackSocket() {
  if (open_) CloseNative(static_cast<Native>(handle_));
}

bool LoopbackSocket::SendTo(uint16_t port, const std::vector<uint8_t>& datagram) {
  const sockaddr_in to = Loopback(port);
  const auto sent = sendto(
      static_cast<Native>(handle_), reinterpret_cast<const char*>(datagram.data()),
      static_cast<int>(datagram.size()), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
  return sent >= 0 && static_cast<size_t>(sent) == datagram.size();
}

std::vector<uint8_t> LoopbackSocket::Receive(int timeoutMilliseconds) {
  std::vector<uint8_t> datagram;
  if (!open_ || !Readable(static_cast<Native>(handle_), timeoutMilliseconds)) return datagram;
  datagram.resize(65536);
  const auto n = recv(static_cast<Native>(handle_), reinterpret_cast<char*>(datagram.data()),
                      static_cast<int>(datagram.size()), 0);
  datagram.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return datagram;
}

void LoopbackSocket::Drain() {
  while (!Receive(0).empty()) {
  }
}

uint16_t FreeLoopbackPort() {
  // Below the ports that systems hand out to sockets bound to port 0 (from
  // 32768 on Linux, 49152 on Windows), so that a test which closes its server
  // and opens it again on the same port does not find it taken by another
  // process's client in between.
  constexpr uint16_t kFirst = 20000, kLast = 32767;
  constexpr int kTries = 64;
  [[maybe_unused]] static Startup startup;
  std::mt19937 pick(std::random_device{}());
  std::uniform_int_distribution<int> port(kFirst, kLast);
  for (int i = 0; i < kTries; ++i) {
    const auto candidate = static_cast<uint16_t>(port(pick));
    const Native s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in local = Loopback(candidate);
    const bool bound = bind(s, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0;
    CloseNative(s);
    if (bound) return candidate;
  }
  const LoopbackSocket probe;
  return probe.Port();
}

}  // namespace doc_client
