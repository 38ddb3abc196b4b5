#pragma once

#include <cstdint>

namespace KSVodoRoviv::platform {

// An IPv4 address and UDP port, both in network byte order as they stand in a
// socket address, so that they can be compared and used as keys unchanged.
struct Ipv4Endpoint {
  uint32_t address = 0;
  uint16_t port = 0;

  friend bool operator==(const Ipv4Endpoint&, const Ipv4Endpoint&) = default;
};

// Parses dotted IPv4 text ("127.0.0.1"); false when it is not one. The port is
// given in host byte order.
bool ParseIpv4(const char* text, uint16_t hostPort, Ipv4Endpoint* out);

uint16_t HostPort(const Ipv4Endpoint& endpoint);

// The step of opening a socket that failed, with the system's error code.
enum class SocketOpenStep { Done, Startup, Create, Bind };
struct SocketOpenResult {
  SocketOpenStep failedStep = SocketOpenStep::Done;
  int error = 0;       // of the failed step
  int closeError = 0;  // closing the socket after a failed bind, 0 when it closed
};

enum class ReceiveStatus {
  Datagram,         // `bytes` bytes were received
  Nothing,          // the wait ended without a datagram
  Oversized,        // a datagram larger than the buffer arrived and was discarded
  ConnectionReset,  // a report of an earlier send that could not be delivered
  Failed,           // any other error, in `error`
};
struct ReceiveResult {
  ReceiveStatus status = ReceiveStatus::Nothing;
  int bytes = 0;
  int error = 0;
};

// One bound IPv4 UDP socket. Socket services (Windows Sockets 2.2) are started
// by Open and released by Close, once for every socket. Receive is meant for
// one thread; SendTo may be called from several threads at once.
class UdpSocket {
 public:
  UdpSocket() = default;
  ~UdpSocket();
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // Binds every local address (anyLocal) or loopback only, on the port in host
  // byte order (0 picks a free one).
  SocketOpenResult Open(uint16_t hostPort, bool anyLocal = true);
  bool IsOpen() const { return open_; }
  uint16_t LocalPort() const;  // host byte order, 0 when closed

  // Waits at most timeoutMilliseconds for a datagram and reads it.
  ReceiveResult Receive(uint8_t* buffer, int capacity, Ipv4Endpoint* from, int timeoutMilliseconds);

  // Bytes sent, or -1 with the system's error code in *error.
  int SendTo(const Ipv4Endpoint& to, const uint8_t* data, int length, int* error);

  // 0, or the error code of closing the socket; services are released either way.
  int Close();

 private:
  uintptr_t handle_ = 0;
  bool open_ = false;
};

}  // namespace KSVodoRoviv::platform
