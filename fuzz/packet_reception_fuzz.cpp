// libFuzzer target: any datagram from any loopback port reaching a running
// server. Replies and frames go to loopback ports only.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/udp_socket.h"
#include "tessaline/packet_framing.h"
#include "tessaline/udp_server.h"

namespace {

// Stopped, with its threads joined, when the fuzzing process ends.
struct FuzzedServer {
  KSVodoRoviv::UdpDataSend server;
  FuzzedServer() {
    server.OpenUdp(0);
    KSVodoRoviv::DecodedFrame frame;
    frame.frameIndex = 1;
    server.SetLatestFrame(frame);
  }
};

KSVodoRoviv::UdpDataSend& Server() {
  static FuzzedServer fuzzed;
  return fuzzed.server;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  KSVodoRoviv::UdpDataSend& server = Server();
  // The first bytes choose the sender's port and the broadcast mode.
  KSVodoRoviv::platform::Ipv4Endpoint from;
  KSVodoRoviv::platform::ParseIpv4(
      "127.0.0.1", static_cast<uint16_t>(40000 + (data[0] << 8 | data[1]) % 20000), &from);
  server.SetBroadcastMode(data[2] % 3);
  const size_t n = std::min<size_t>(size - 3, KSVodoRoviv::packet::kMaxPacketBytes);
  std::vector<uint8_t> datagram(data + 3, data + 3 + n);
  server.HandleDatagram(from, datagram.data(), static_cast<int>(datagram.size()));
  return 0;
}
