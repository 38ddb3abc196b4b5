// The shared library over loopback, as a host and its clients see it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api_fixtures.h"
#include "doc_client/kraw_reader.h"
#include "doc_client/live_protocol_client.h"
#include "doc_client/loopback_socket.h"
#include "tessaline/tessaline.h"
#include "test_files.h"
#include "wait_until.h"

namespace {

constexpr int32_t kIndex = 40;

// Opens the instance's server on a free port; retries if another process took it.
uint16_t OpenOnFreePort(int32_t index) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    const uint16_t port = doc_client::FreeLoopbackPort();
    if (UdpOpen(port, index)) return port;
  }
  // Zero stands for failure after five tries; SetUp asserts against it.
  return 0;
}

// Gives each test an instance at kIndex with a T-pose and an open server. TearDown closes every
// instance, so one that a test adds at another index goes too.
class LiveApi : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Initial(2, tpose.body, tpose.right, tpose.left, kIndex));
    port = OpenOnFreePort(kIndex);
    ASSERT_NE(port, 0);
  }
  void TearDown() override { CloseAll(); }

  // The next packet of the command, decoded; skips replies of other kinds.
  std::optional<doc_client::Packet> Next(doc_client::LoopbackSocket& client, uint8_t command,
                                         int ms = 2000) {
    // Waits in slices of 50 ms, so the call may overrun its deadline by one slice. Packets of
    // other commands are consumed, not kept: a test that wants two kinds must ask for them in the
    // order they arrive.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::vector<uint8_t> datagram = client.Receive(50);
      // The length is checked first because bytes 5 and 6 are read next.
      if (datagram.size() < 9 || datagram[6] != command) continue;
      return doc_client::ParsePacket(datagram,
                                     doc_client::IsScrambledKind(datagram[6], datagram[5]));
    }
    return std::nullopt;
  }

  // Feeds frames until the client has one of the layout.
  std::optional<doc_client::LiveFrame> FeedUntil(doc_client::LoopbackSocket& client,
                                                 uint8_t layout) {
    // Each try feeds a new index, since a repeated one is not sent, and waits up to 20 ms, so a
    // silent server fails after about four seconds. Frames still in an older layout are skipped,
    // which lets a test call this right after a connect that changes the layout.
    for (int i = 0; i < 200; ++i) {
      InputMocapData(MakeFrame(nextFrame++).get(), kIndex);
      const auto packet = Next(client, 0xA2, 20);
      if (!packet) continue;
      const auto frame = doc_client::DecodeLiveFrame(*packet);
      if (frame && frame->layout == layout) return frame;
    }
    return std::nullopt;
  }

  TposeInput tpose;
  uint16_t port = 0;
  // The next index to feed; the last one fed by FeedUntil is therefore nextFrame - 1.
  uint32_t nextFrame = 1;
};

TEST_F(LiveApi, SkeletonRepliesCarryTheTposeInInternalAxes) {
  doc_client::LoopbackSocket client;
  ASSERT_TRUE(client.SendTo(port, doc_client::MakeSkeletonRequest(6)));
  const auto packet = Next(client, 0xA0);
  ASSERT_TRUE(packet);
  EXPECT_EQ(packet->subCode, 6);
  const auto reply = doc_client::DecodeSkeletonReply(*packet);
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->peerCheckHolds);
  // z up, facing +y: x is mirrored, millimetres.
  EXPECT_EQ(reply->nodesMillimetres[10][0], -625);
  // Node 10 stands at 0.0625 * 10 = 0.625 m in x and 1 + 0.03125 * 10 = 1.3125 m in z.
  EXPECT_EQ(reply->nodesMillimetres[10][2], 1312);  // 1.3125 m, truncated
  // The right hand follows the 23 body nodes. Its node 2 is at -0.75 - 2 * 0.015625 = -0.78125 m,
  // which is mirrored and truncated to 781.
  EXPECT_EQ(reply->nodesMillimetres[23 + 2][0], 781);

  // Sent on the host's call, without a request from the client; the subcode tells it from the
  // skeleton reply above.
  ASSERT_TRUE(Udp_SendAcceptConnect("127.0.0.1", client.Port(), kIndex));
  const auto accepted = Next(client, 0xA0);
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->subCode, 1);
  EXPECT_FALSE(Udp_SendAcceptConnect("not an address", client.Port(), kIndex));
}

TEST_F(LiveApi, InitialPlusKeepsAnInstancesTposeAndGivesANewOneZeros) {
  const auto skeleton = [&](uint16_t at) {
    doc_client::LoopbackSocket client;
    EXPECT_TRUE(client.SendTo(at, doc_client::MakeSkeletonRequest(6)));
    const auto packet = Next(client, 0xA0);
    return packet ? doc_client::DecodeSkeletonReply(*packet) : std::nullopt;
  };
  ASSERT_TRUE(InitialPlus(1, kIndex));
  // The reply still shows the T-pose given in SetUp, although InitialPlus passed none.
  auto kept = skeleton(port);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->nodesMillimetres[10][0], -625);

  constexpr int32_t kNewIndex = kIndex + 1;
  ASSERT_TRUE(InitialPlus(2, kNewIndex));
  // The new instance needs a server of its own before it can be asked for its skeleton.
  const uint16_t newPort = OpenOnFreePort(kNewIndex);
  ASSERT_NE(newPort, 0);
  auto zeros = skeleton(newPort);
  ASSERT_TRUE(zeros);
  for (const auto& node : zeros->nodesMillimetres) EXPECT_EQ(node, (std::array<int16_t, 3>{}));
}

TEST_F(LiveApi, ModeZeroFollowsTheLatestConnectsLayout) {
  doc_client::LoopbackSocket first;
  doc_client::LoopbackSocket second;
  ASSERT_TRUE(first.SendTo(port, doc_client::MakeConnect(3)));
  auto frame = FeedUntil(first, 3);
  ASSERT_TRUE(frame);
  // Quaternion parts travel times 10000, so 1.0 becomes 10000 and the -0.5 below becomes 5000 once
  // its sign is flipped.
  EXPECT_EQ(frame->bodyQuaternions[0][0], 10000);
  EXPECT_EQ(frame->rightQuaternions[3][2], 5000);  // y mirrored
  // 99.7 is truncated, not rounded to 100, and the negative weight next to it comes out as 0.
  EXPECT_EQ(frame->faceValues[1], 99);
  EXPECT_EQ(frame->faceValues[2], 0);
  EXPECT_EQ(frame->frequencyLow, 240);

  ASSERT_TRUE(second.SendTo(port, doc_client::MakeConnect(4)));
  EXPECT_TRUE(FeedUntil(first, 4));  // the first client follows the newest connect
  frame = FeedUntil(second, 4);
  ASSERT_TRUE(frame);
  // The right hand's -0.75 m, mirrored and in millimetres.
  EXPECT_EQ(frame->rightMillimetres[0][0], 750);

  ASSERT_TRUE(second.SendTo(port, doc_client::MakeConnect(1)));
  frame = FeedUntil(second, 1);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->rawMask, 0u);

  // A repeated frame index is not sent again. Frames still in flight arrive first.
  while (Next(second, 0xA2, 50)) {
  }
  // The index FeedUntil fed last. The loop above has emptied the socket, so a packet seen now
  // could only come from this call.
  InputMocapData(MakeFrame(nextFrame - 1).get(), kIndex);
  EXPECT_FALSE(Next(second, 0xA2, 200));

  // Disconnecting with an acknowledgement ends the client's frames.
  ASSERT_TRUE(second.SendTo(port, doc_client::MakeDisconnect(true)));
  const auto ack = Next(second, 0xA1);
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->subCode, 12);
  // Lets frames sent before the disconnect arrive, so that Drain removes them and they are not
  // taken for new ones.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  second.Drain();
  // These indices are all new, so the silence cannot come from the rule on repeats.
  for (int i = 0; i < 20; ++i) InputMocapData(MakeFrame(nextFrame++).get(), kIndex);
  EXPECT_FALSE(Next(second, 0xA2, 200));

  // The server asks a client to leave.
  ASSERT_TRUE(UdpRemove("127.0.0.1", first.Port(), kIndex));
  const auto request = Next(first, 0xA1);
  ASSERT_TRUE(request);
  // 11 asks the client to leave, where 12 above acknowledged the client's own disconnect.
  EXPECT_EQ(request->subCode, 11);
  EXPECT_FALSE(UdpRemove("300.1.2.3", first.Port(), kIndex));
}

TEST_F(LiveApi, ModeOneServesTheListedModels) {
  SetBroadcastMode(1, kIndex);
  doc_client::LoopbackSocket client;
  ASSERT_TRUE(client.SendTo(port, doc_client::MakeConnect(1)));
  // The connect has no reply to wait for here, and the index block goes out as soon as the list is
  // set, so the server gets time to take the client in first.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  const int32_t ids[] = {7, 9};
  SetBroadcastModelId(2, ids, kIndex);  // the count changed: an index block at once
  auto packet = Next(client, 0xA2);
  ASSERT_TRUE(packet);
  auto decoded = doc_client::DecodeModelPacket(*packet);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->dataLength, 183);
  EXPECT_EQ(decoded->modelIdCount, 2);
  EXPECT_EQ(decoded->modelIds[1], 9);

  // Were model 8 served, its id would fail the check in the loop below.
  InputMocapDataPlus(MakeFramePlus(8, 1).get(), kIndex);  // not listed
  InputMocapDataPlus(MakeFramePlus(7, 1).get(), kIndex);
  InputMocapDataPlus(MakeFramePlus(9, 1).get(), kIndex);
  std::vector<doc_client::ModelFrameOnWire> frames;
  // The two frames may share a packet or come in separate ones, so they are gathered until both
  // are there.
  ASSERT_TRUE(WaitUntil([&] {
    if (auto p = Next(client, 0xA2, 50)) {
      if (auto d = doc_client::DecodeModelPacket(*p))
        frames.insert(frames.end(), d->frames.begin(), d->frames.end());
    }
    return frames.size() >= 2;
  }));
  ASSERT_EQ(frames.size(), 2u);
  for (const auto& f : frames) {
    EXPECT_TRUE(f.modelId == 7 || f.modelId == 9);
    EXPECT_EQ(f.encodedLength, 17 + 846 + 174);
    // 1.5 m in steps of 1e-5 m is 150000, with the sign turned by the mirroring.
    EXPECT_EQ(f.bodyPositions[0], -150000);  // z up facing +y: x mirrored, 1e-5 m
    // Face values are in hundredths here: 12.0 becomes 1200.
    EXPECT_EQ(f.faceValues[0], 1200);
  }
  EXPECT_FALSE(Next(client, 0xA2, 100));  // nothing new, nothing sent
}

TEST_F(LiveApi, AClosedServerFallsSilentAndOpensAgainOnItsPort) {
  doc_client::LoopbackSocket client;
  ASSERT_TRUE(client.SendTo(port, doc_client::MakeConnect(1)));
  // Proves that frames were flowing, so that the silence after closing means something.
  ASSERT_TRUE(FeedUntil(client, 1));

  // The threads end at their next wait: a request can still be answered for
  // a tenth of a second. Frames in flight arrive meanwhile.
  UdpClose(kIndex);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  client.Drain();
  for (int i = 0; i < 20; ++i) InputMocapData(MakeFrame(nextFrame++).get(), kIndex);
  ASSERT_TRUE(client.SendTo(port, doc_client::MakeSkeletonRequest(6)));
  EXPECT_TRUE(UdpRemove("127.0.0.1", client.Port(), kIndex));  // nothing to send it with
  EXPECT_TRUE(client.Receive(200).empty());

  // Closing again is harmless; opening waits for the closing server's threads.
  UdpClose(kIndex);
  ASSERT_TRUE(UdpOpen(port, kIndex));
  // The client connects anew, and frames on the same port show that the reopened server works.
  ASSERT_TRUE(client.SendTo(port, doc_client::MakeConnect(1)));
  EXPECT_TRUE(FeedUntil(client, 1));
}

TEST_F(LiveApi, RecordingsHoldEveryFrameInInternalAxes) {
  // Declared first, so the folder and the recording in it are removed even when an assertion ends
  // the test early.
  const ScratchFolder folder("api_recording");
  const std::string path = folder.File("take");
  InputMocapData(MakeFrame(500).get(), kIndex);  // before the start: not recorded
  ASSERT_TRUE(StartRecord(0, path.c_str(), kIndex));
  PosiParams params{};
  params.enable = 1;
  params.word0 = 0x11;
  params.value = 2.5;
  InputMocapDataWithPosiParams(MakeFrame(1).get(), &params, kIndex);
  HandsAdditionalData extra{};
  extra.group[0].value = 2;
  extra.group[1].vector[2] = 0.5f;
  auto withExtra = MakeFrame(2);
  InputMocapDataWithHandsAdditionalData(withExtra.get(), &extra, kIndex);
  // The extra data is written into the caller's own frame as well, which is why this frame is kept
  // in a variable.
  EXPECT_EQ(withExtra->handExtra[0].value, 2.0f);
  InputMocapDataWithPosiParams(MakeFrame(1000).get(), nullptr, kIndex);  // no parameters: no frame
  // Indices 1 and 2 above and these 298 make the 300 frames expected below; the skipped frame and
  // the repeat would each raise that count.
  for (uint32_t i = 3; i <= 300; ++i) InputMocapData(MakeFrame(i).get(), kIndex);
  InputMocapData(MakeFrame(300).get(), kIndex);  // a repeat
  EndRecord(kIndex);

  const auto file = doc_client::ReadKraw(path + ".kraw");
  ASSERT_TRUE(file);
  EXPECT_FALSE(file->trailingBytes);
  ASSERT_EQ(file->frames.size(), 300u);
  EXPECT_EQ(file->version, "<VERSION><v1.0.0>");
  EXPECT_EQ(file->tposeMillimetres[10][0], -625);
  const doc_client::KrawFrame& first = file->frames[0];
  EXPECT_EQ(first.bodyWords[0], 0x11);
  EXPECT_EQ(first.bodyWords[2], 1);
  EXPECT_EQ(first.bodyRawFlags[0], 1);
  EXPECT_EQ(first.bodyRawFlags[22], 1);
  // 2.5 is stored in thousandths.
  EXPECT_EQ(first.bodyRawValues[0][0], 2500);
  EXPECT_EQ(file->frames[1].handExtra[0], 20000);
  // Stored times 10000: group 1's vector[2] of 0.5 lands in slot 7 as 5000.
  EXPECT_EQ(file->frames[1].handExtra[7], 5000);
  // Frame 2 came without parameters, so nothing of frame 1's may carry over.
  EXPECT_EQ(file->frames[1].bodyRawFlags[0], 0);
  for (size_t i = 0; i < file->frames.size(); ++i) {
    // Only the low byte is compared: frame 256 reads as 0.
    ASSERT_EQ(file->frames[i].frameIndexLow, static_cast<uint8_t>(i + 1));
    // Follows MakeFrame's cycle of eight: index 3 is 1.5 m, mirrored to -1500, and index 8 is 0.
    ASSERT_EQ(file->frames[i].rootMillimetres[0], -500 * static_cast<int32_t>((i + 1) % 8)) << i;
    ASSERT_EQ(file->frames[i].frequency, 240);
  }

  CancelRecord(kIndex);  // after the end: deletes that file
  EXPECT_FALSE(std::filesystem::exists(path + ".kraw"));
  EXPECT_FALSE(StartRecord(0, "", kIndex));
}

}  // namespace
