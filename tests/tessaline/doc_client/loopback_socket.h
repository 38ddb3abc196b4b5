#pragma once

#include <cstdint>
#include <vector>

// The test client's own UDP socket on 127.0.0.1, independent of the library.
namespace doc_client {

class LoopbackSocket {
 public:
  LoopbackSocket();  // bound to a free loopback port
  ~LoopbackSocket();
  LoopbackSocket(const LoopbackSocket&) = delete;
  LoopbackSocket& operator=(const LoopbackSocket&) = delete;

  bool IsOpen() const { return open_; }
  uint16_t Port() const { return port_; }
  bool SendTo(uint16_t port, const std::vector<uint8_t>& datagram);
  // One datagram, or an empty vector after timeoutMilliseconds.
  std::vector<uint8_t> Receive(int timeoutMilliseconds);
  // Discards whatever has arrived.
  void Drain();

 private:
  uintptr_t handle_ = 0;
  bool open_ = false;
  uint16_t port_ = 0;
};

// A UDP port on loopback that nothing was bound to a moment ago.
uint16_t FreeLoopbackPort();

}  // namespace doc_client
