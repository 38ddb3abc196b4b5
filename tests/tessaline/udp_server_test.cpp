#include "tessaline/udp_server.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "doc_client/live_protocol_client.h"
#include "doc_client/loopback_socket.h"
#include "platform/udp_socket.h"
#include "support/allocation_control.h"
#include "tessaline/packet_framing.h"
#include "wait_until.h"

namespace KSVodoRoviv {
namespace {

platform::Ipv4Endpoint Loopback(uint16_t port) {
  platform::Ipv4Endpoint e;
  platform::ParseIpv4("127.0.0.1", port, &e);
  return e;
}

void Deliver(UdpDataSend& server, const platform::Ipv4Endpoint& from,
             std::vector<uint8_t> datagram) {
  server.HandleDatagram(from, datagram.data(), static_cast<int>(datagram.size()));
}

class UdpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.OpenUdp(0));
    port = server.BoundPort();
    ASSERT_NE(port, 0);
  }
  UdpDataSend server;
  uint16_t port = 0;
};

TEST_F(UdpServerTest, OneSenderPerClientEvenAcrossAQuickReconnect) {
  doc_client::LoopbackSocket client;
  ASSERT_TRUE(client.SendTo(port, doc_client::MakeConnect(3)));
  ASSERT_TRUE(WaitUntil([&] { return server.SenderCount() == 1; }));
  ASSERT_TRUE(client.SendTo(port, doc_client::MakeConnect(3)));  // known: no second sender
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(client.SendTo(port, doc_client::MakeDisconnect(false)));
    ASSERT_TRUE(client.SendTo(port, doc_client::MakeConnect(3)));
  }
  // The server handles datagrams in the order they come: once it answers a
  // request sent after the burst, it has handled the whole burst.
  ASSERT_TRUE(client.SendTo(port, doc_client::MakeSkeletonRequest(1)));
  ASSERT_TRUE(WaitUntil([&] {
    const auto reply = doc_client::ParsePacket(client.Receive(100), false);
    return reply && reply->command == packet::kSkeleton;
  }));
  EXPECT_TRUE(WaitUntil([&] { return server.SenderCount() == 1; }));

  // Frames reach the client once each.
  client.Drain();
  DecodedFrame frame;
  frame.frameIndex = 77;
  server.SetLatestFrame(frame);
  const std::vector<uint8_t> datagram = client.Receive(2000);
  ASSERT_FALSE(datagram.empty());
  const auto packet = doc_client::ParsePacket(datagram, false);
  ASSERT_TRUE(packet);
  EXPECT_EQ(doc_client::DecodeLiveFrame(*packet)->frameIndexLow, 77);
  EXPECT_TRUE(client.Receive(100).empty());
}

TEST_F(UdpServerTest, ABurstOfFramesReachesTheClientWhole) {
  doc_client::LoopbackSocket client;
  ASSERT_TRUE(client.SendTo(port, doc_client::MakeConnect(4)));
  ASSERT_TRUE(WaitUntil([&] { return server.SenderCount() == 1; }));
  DecodedFrame frame;
  frame.frameIndex = 100;  // the sender is serving once this arrives
  server.SetLatestFrame(frame);
  ASSERT_FALSE(client.Receive(2000).empty());
  // Faster than any sender wakes; the second burst fills the whole backlog.
  uint32_t first = 1;
  for (const uint32_t burst : {uint32_t{10}, static_cast<uint32_t>(FrameBacklog::kFrames)}) {
    for (uint32_t i = first; i < first + burst; ++i) {
      frame.frameIndex = i;
      server.SetLatestFrame(frame);
    }
    for (uint32_t i = first; i < first + burst; ++i) {
      const auto packet = doc_client::ParsePacket(client.Receive(2000), false);
      ASSERT_TRUE(packet) << i;
      EXPECT_EQ(doc_client::DecodeLiveFrame(*packet)->frameIndexLow, i);
    }
    first += burst;
  }
}

TEST_F(UdpServerTest, ConnectsBeyondTheLimitAreIgnored) {
  for (int i = 0; i < UdpDataSend::kMaxClients + 20; ++i) {
    Deliver(server, Loopback(static_cast<uint16_t>(20000 + i)), doc_client::MakeConnect(7));
  }
  EXPECT_EQ(server.SenderCount(), UdpDataSend::kMaxClients);
  server.StopAndWait();
  EXPECT_EQ(server.SenderCount(), 0);
}

TEST_F(UdpServerTest, AtTheLimitAReconnectIsServedAndIgnoredConnectsChangeNothing) {
  std::vector<std::unique_ptr<doc_client::LoopbackSocket>> clients;
  for (int i = 0; i < UdpDataSend::kMaxClients; ++i) {
    clients.push_back(std::make_unique<doc_client::LoopbackSocket>());
    Deliver(server, Loopback(clients.back()->Port()), doc_client::MakeConnect(3));
  }
  ASSERT_EQ(server.SenderCount(), UdpDataSend::kMaxClients);
  // Leaving and coming back at once, while the old sender has not noticed yet.
  for (int i = 0; i < 8; ++i) {
    const platform::Ipv4Endpoint from = Loopback(clients[static_cast<size_t>(i)]->Port());
    Deliver(server, from, doc_client::MakeDisconnect(false));
    Deliver(server, from, doc_client::MakeConnect(3));
  }
  EXPECT_TRUE(WaitUntil([&] { return server.SenderCount() == UdpDataSend::kMaxClients; }));

  // One client too many asks for layout 4: ignored, so everyone keeps layout 3.
  doc_client::LoopbackSocket extra;
  Deliver(server, Loopback(extra.Port()), doc_client::MakeConnect(4));
  DecodedFrame frame;
  frame.frameIndex = 12;
  server.SetLatestFrame(frame);
  for (const size_t k : {size_t{0}, size_t{7}, clients.size() - 1}) {
    const auto packet = doc_client::ParsePacket(clients[k]->Receive(2000), false);
    ASSERT_TRUE(packet) << k;
    EXPECT_EQ(packet->subCode, 3) << k;
  }
  EXPECT_TRUE(extra.Receive(100).empty());
}

TEST_F(UdpServerTest, ThreadsThatRunOutOfMemoryEndNoProcess) {
  // The receiver loses that request and goes on.
  doc_client::LoopbackSocket first;
  ASSERT_TRUE(first.SendTo(port, doc_client::MakeSkeletonRequest(1)));
  ASSERT_FALSE(first.Receive(2000).empty());  // the receiver has its buffer
  KSVodoRoviv::testing::ArmAllocationFailures(0, 1, 0, true);
  ASSERT_TRUE(first.SendTo(port, doc_client::MakeConnect(3)));
  ASSERT_TRUE(WaitUntil([] { return KSVodoRoviv::testing::AllocationFailuresPending() == 0; }));
  EXPECT_TRUE(server.IsRunning());
  EXPECT_EQ(server.SenderCount(), 0);

  // A sender that cannot start ends alone; its client's next connect is served.
  struct Case {
    int32_t mode;
    size_t failingSize;  // the first buffer each kind of sender allocates for itself
  };
  for (const Case c : {Case{0, sizeof(BroadcastFrame)}, Case{1, packet::kMaxPacketBytes}}) {
    server.SetBroadcastMode(c.mode);
    doc_client::LoopbackSocket client;
    KSVodoRoviv::testing::ArmAllocationFailures(0, 1, c.failingSize, true);
    ASSERT_TRUE(client.SendTo(port, doc_client::MakeConnect(3)));
    ASSERT_TRUE(WaitUntil([&] {
      return KSVodoRoviv::testing::AllocationFailuresPending() == 0 && server.SenderCount() == 0;
    })) << c.mode;
    ASSERT_TRUE(client.SendTo(port, doc_client::MakeConnect(3)));
    ASSERT_TRUE(WaitUntil([&] { return server.SenderCount() == 1; })) << c.mode;
    if (c.mode == 0) {
      DecodedFrame frame;
      frame.frameIndex = 5;
      server.SetLatestFrame(frame);
    } else {
      const int32_t ids[] = {2};
      server.SetModelIds(1, ids);  // a new count: a packet at once
    }
    EXPECT_FALSE(client.Receive(2000).empty()) << c.mode;
    ASSERT_TRUE(client.SendTo(port, doc_client::MakeDisconnect(false)));
    ASSERT_TRUE(WaitUntil([&] { return server.SenderCount() == 0; })) << c.mode;
  }
  KSVodoRoviv::testing::DisarmAllocationFailures();
}

TEST_F(UdpServerTest, OversizedDatagramsAndFailedSendsDoNotStopTheServer) {
  doc_client::LoopbackSocket client;
  std::vector<uint8_t> huge(30000, 0xFA);
  ASSERT_TRUE(client.SendTo(port, huge));
  // A reply that cannot be sent (a broadcast address without permission) costs that reply only.
  platform::Ipv4Endpoint broadcast;
  ASSERT_TRUE(platform::ParseIpv4("255.255.255.255", 9, &broadcast));
  Deliver(server, broadcast, doc_client::MakeSkeletonRequest(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(server.IsRunning());

  ASSERT_TRUE(client.SendTo(port, doc_client::MakeSkeletonRequest(5)));
  const auto reply = doc_client::ParsePacket(client.Receive(2000), true);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->subCode, 5);
  EXPECT_TRUE(doc_client::DecodeSkeletonReply(*reply)->peerCheckHolds);
}

TEST_F(UdpServerTest, RequestsWithoutAValidPeerCheckAreIgnored) {
  doc_client::LoopbackSocket client;
  ASSERT_TRUE(client.SendTo(port, doc_client::MakeSkeletonRequest(5, {9, 9, 9, 9})));
  ASSERT_TRUE(client.SendTo(port, doc_client::MakeConnect(3, {9, 9, 9, 9})));
  EXPECT_TRUE(client.Receive(300).empty());
  EXPECT_EQ(server.SenderCount(), 0);

  // A disconnect needs none, and one from a stranger is acknowledged all the same.
  ASSERT_TRUE(client.SendTo(port, doc_client::MakeDisconnect(true)));
  const auto ack = doc_client::ParsePacket(client.Receive(2000), true);
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->command, 0xA1);
  EXPECT_EQ(ack->subCode, 12);
}

TEST_F(UdpServerTest, ReopeningStopsTheEarlierServerFully) {
  doc_client::LoopbackSocket client;
  ASSERT_TRUE(client.SendTo(port, doc_client::MakeConnect(3)));
  ASSERT_TRUE(WaitUntil([&] { return server.SenderCount() == 1; }));
  ASSERT_TRUE(server.OpenUdp(0));
  EXPECT_EQ(server.SenderCount(), 0);  // the old client table is gone with its senders
  EXPECT_TRUE(server.IsRunning());
  server.RequestStop();
  EXPECT_TRUE(WaitUntil([&] { return server.BoundPort() == 0; }));
}

}  // namespace
}  // namespace KSVodoRoviv
