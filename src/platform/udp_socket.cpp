/*
 * Carries IPv4 datagrams over Winsock or POSIX sockets behind one interface. Small per-system
 * helpers hide the handle type, the source of error codes and their meaning, so the socket methods
 * are largely shared. Open must succeed before Receive or SendTo does any work; Close, which Open
 * and the destructor also run, returns the object to its unopened state. Endpoints stay in network
 * byte order, and ports are converted only where a host-order number enters or leaves.
 */
#include "platform/udp_socket.h"

#include <cstring>

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace KSVodoRoviv::platform {

namespace {

#if defined(_WIN32)
using NativeSocket = SOCKET;
constexpr NativeSocket kNoSocket = INVALID_SOCKET;
int LastError() { return WSAGetLastError(); }
int CloseNative(NativeSocket s) { return closesocket(s) == 0 ? 0 : WSAGetLastError(); }
bool IsReset(int error) { return error == WSAECONNRESET; }
bool IsOversized(int error) { return error == WSAEMSGSIZE; }
// These codes report no lasting fault, so Receive turns them into Nothing and the caller can
// simply call again.
bool IsTransient(int error) { return error == WSAEINTR || error == WSAEWOULDBLOCK; }
#else
using NativeSocket = int;
constexpr NativeSocket kNoSocket = -1;
int LastError() { return errno; }
int CloseNative(NativeSocket s) { return close(s) == 0 ? 0 : errno; }
// An unconnected socket can still hear of an unreachable peer (ICMP errors).
bool IsReset(int error) { return error == ECONNRESET || error == ECONNREFUSED; }
bool IsOversized(int error) { return error == EMSGSIZE; }
bool IsTransient(int error) { return error == EINTR || error == EAGAIN || error == EWOULDBLOCK; }
#endif

NativeSocket Native(uintptr_t handle) { return static_cast<NativeSocket>(handle); }

sockaddr_in ToSockaddr(const Ipv4Endpoint& endpoint) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Both fields are already in network byte order; a further htons here would swap the port.
  address.sin_port = endpoint.port;
  address.sin_addr.s_addr = endpoint.address;
  return address;
}

// Waits until the socket is readable; false on a time-out or a failed wait.
bool WaitReadable(NativeSocket s, int timeoutMilliseconds, int* error) {
#if defined(_WIN32)
  fd_set readSet;
  FD_ZERO(&readSet);
  FD_SET(s, &readSet);
  // Splits the wait into seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
  timeval timeout{timeoutMilliseconds / 1000, (timeoutMilliseconds % 1000) * 1000};
  // Winsock ignores the first argument, so 0 serves.
  const int ready = select(0, &readSet, nullptr, nullptr, &timeout);
#else
  pollfd entry{s, POLLIN, 0};
  const int ready = poll(&entry, 1, timeoutMilliseconds);
#endif
  *error = ready < 0 ? LastError() : 0;
  // poll also gives a positive count when only an error is pending; the recvmsg that follows then
  // reports that error.
  return ready > 0;
}

}  // namespace

bool ParseIpv4(const char* text, uint16_t hostPort, Ipv4Endpoint* out) {
  if (text == nullptr || out == nullptr) return false;
  in_addr parsed{};
  // Only 1 means success; on any other result *out is left untouched.
  if (inet_pton(AF_INET, text, &parsed) != 1) return false;
  out->address = parsed.s_addr;
  out->port = htons(hostPort);
  return true;
}

uint16_t HostPort(const Ipv4Endpoint& endpoint) { return ntohs(endpoint.port); }

UdpSocket::~UdpSocket() { Close(); }

SocketOpenResult UdpSocket::Open(uint16_t hostPort, bool anyLocal) {
  // Reopening drops the earlier socket first, which on Windows also balances its WSAStartup.
  Close();
  SocketOpenResult result;
#if defined(_WIN32)
  WSADATA data;
  const int started = WSAStartup(MAKEWORD(2, 2), &data);
  // A failed WSAStartup must not be matched by WSACleanup, so this return skips it.
  if (started != 0) return {SocketOpenStep::Startup, started, 0};
#endif
  const NativeSocket s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == kNoSocket) {
    // The error code is read before WSACleanup, since a later socket call may overwrite it.
    result = {SocketOpenStep::Create, LastError(), 0};
#if defined(_WIN32)
    WSACleanup();
#endif
    return result;
  }
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(hostPort);
  local.sin_addr.s_addr = htonl(anyLocal ? INADDR_ANY : INADDR_LOOPBACK);
  if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
    result.failedStep = SocketOpenStep::Bind;
    // Read before the socket is closed, so that the bind error and the close error are kept apart.
    result.error = LastError();
    result.closeError = CloseNative(s);
#if defined(_WIN32)
    WSACleanup();
#endif
    return result;
  }
  // The handle is recorded only after bind succeeds, so each failure above leaves the object
  // closed and Close has nothing to release twice.
  handle_ = static_cast<uintptr_t>(s);
  open_ = true;
  return result;
}

uint16_t UdpSocket::LocalPort() const {
  if (!open_) return 0;
  sockaddr_in local{};
  socklen_t size = sizeof(local);
  // Asking the system, not remembering the argument, yields the real port when Open was given 0.
  if (getsockname(Native(handle_), reinterpret_cast<sockaddr*>(&local), &size) != 0) return 0;
  return ntohs(local.sin_port);
}

ReceiveResult UdpSocket::Receive(uint8_t* buffer, int capacity, Ipv4Endpoint* from,
                                 int timeoutMilliseconds) {
  ReceiveResult result;
  // A closed socket or an unusable buffer gives Nothing at once, without waiting out the time.
  if (!open_ || buffer == nullptr || capacity <= 0) return result;
  const NativeSocket s = Native(handle_);
  int error = 0;
  if (!WaitReadable(s, timeoutMilliseconds, &error)) {
    // An interrupted wait also counts as Nothing, so the call may return before the time is up.
    if (error != 0 && !IsTransient(error)) result = {ReceiveStatus::Failed, 0, error};
    return result;
  }
  sockaddr_in sender{};
#if defined(_WIN32)
  int senderSize = sizeof(sender);
  const int n = recvfrom(s, reinterpret_cast<char*>(buffer), capacity, 0,
                         reinterpret_cast<sockaddr*>(&sender), &senderSize);
  const bool truncated = false;  // Windows reports a cut datagram as WSAEMSGSIZE
#else
  iovec part{buffer, static_cast<size_t>(capacity)};
  msghdr message{};
  message.msg_name = &sender;
  message.msg_namelen = sizeof(sender);
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  const int n = static_cast<int>(recvmsg(s, &message, 0));
  // POSIX cuts a datagram to the buffer and flags it; without this test the cut part would pass
  // for a whole datagram.
  const bool truncated = n >= 0 && (message.msg_flags & MSG_TRUNC) != 0;
#endif
  // Zero is not an error: an empty datagram is valid and comes back as Datagram with 0 bytes.
  if (n < 0) {
    error = LastError();
    if (IsReset(error)) return {ReceiveStatus::ConnectionReset, 0, error};
    if (IsOversized(error)) return {ReceiveStatus::Oversized, 0, error};
    if (IsTransient(error)) return result;
    return {ReceiveStatus::Failed, 0, error};
  }
  // The buffer already holds the start of the datagram here, though the result reports 0 bytes.
  if (truncated) return {ReceiveStatus::Oversized, 0, 0};
  if (from != nullptr) {
    from->address = sender.sin_addr.s_addr;
    from->port = sender.sin_port;
  }
  return {ReceiveStatus::Datagram, n, 0};
}

int UdpSocket::SendTo(const Ipv4Endpoint& to, const uint8_t* data, int length, int* error) {
  int ignored = 0;
  // Pointing at a local lets the code below write the error without testing for null again.
  if (error == nullptr) error = &ignored;
  *error = 0;
  // Returning -1 with *error still 0 tells a refused call from a failure of the system. An empty
  // datagram may come with null data.
  if (!open_ || length < 0 || (length > 0 && data == nullptr)) return -1;
  const sockaddr_in address = ToSockaddr(to);
#if defined(_WIN32)
  const int sent = sendto(Native(handle_), reinterpret_cast<const char*>(data), length, 0,
                          reinterpret_cast<const sockaddr*>(&address), sizeof(address));
#else
  const int sent =
      static_cast<int>(sendto(Native(handle_), data, static_cast<size_t>(length), MSG_NOSIGNAL,
                              reinterpret_cast<const sockaddr*>(&address), sizeof(address)));
#endif
  if (sent < 0) {
    *error = LastError();
    return -1;
  }
  return sent;
}

int UdpSocket::Close() {
  if (!open_) return 0;
  // Cleared before closing, so a failed close is not tried again on a handle that may by then
  // belong to something else.
  open_ = false;
  // The code is kept before WSACleanup can disturb it.
  const int error = CloseNative(Native(handle_));
  handle_ = 0;
#if defined(_WIN32)
  WSACleanup();
#endif
  return error;
}

}  // namespace KSVodoRoviv::platform
