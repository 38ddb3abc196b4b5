// Feeding, connecting, disconnecting, recording and closing at once; meant to
// run under the thread sanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "api_fixtures.h"
#include "doc_client/live_protocol_client.h"
#include "doc_client/loopback_socket.h"
#include "tessaline/tessaline.h"
#include "test_files.h"

namespace {

// The first instance takes the recordings and the mode changes, the second is closed and reopened;
// both are fed, asked for skeletons and given new model ids.
constexpr int32_t kIndexes[] = {3, 4};
constexpr auto kRunTime = std::chrono::milliseconds(1500);

TEST(TessalineStress, EverythingAtOnceThenCloseAll) {
  const ScratchFolder folder("stress");
  const TposeInput tpose;
  std::vector<uint16_t> ports;
  for (const int32_t index : kIndexes) {
    ASSERT_TRUE(Initial(2, tpose.body, tpose.right, tpose.left, index));
    uint16_t port = 0;
    // port stays 0 until UdpOpen accepts a candidate, so 0 means none yet, and five refusals end
    // the test below.
    for (int attempt = 0; attempt < 5 && port == 0; ++attempt) {
      const uint16_t candidate = doc_client::FreeLoopbackPort();
      if (UdpOpen(candidate, index)) port = candidate;
    }
    ASSERT_NE(port, 0);
    ports.push_back(port);
  }
  SetBroadcastMode(1, kIndexes[1]);

  // No ASSERT may follow once threads run: returning with a joinable std::thread in the vector
  // calls std::terminate.
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (const int32_t index : kIndexes) {
    // index is copied because the loop variable ends with its iteration; the locals taken by
    // reference live until the joins below.
    threads.emplace_back([&, index] {  // one feeder per instance
      auto frame = MakeFrame(0);
      uint32_t i = 0;
      while (!stop) {
        frame->frameIndex = ++i;
        InputMocapData(frame.get(), index);
        // The temporary frame lives until the end of this statement, so its pointer is valid just
        // for the call.
        InputMocapDataPlus(MakeFramePlus(7, i).get(), index);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
    });
  }
  threads.emplace_back([&] {  // clients coming and going
    std::vector<std::unique_ptr<doc_client::LoopbackSocket>> clients;
    for (int c = 0; c < 6; ++c) clients.push_back(std::make_unique<doc_client::LoopbackSocket>());
    uint8_t layout = 1;
    while (!stop) {
      for (size_t c = 0; c < clients.size(); ++c) {
        // Clients 0, 2 and 4 talk to the first port, 1, 3 and 5 to the second, so the disconnects
        // below all reach the first server.
        const uint16_t port = ports[c % ports.size()];
        clients[c]->SendTo(port, doc_client::MakeConnect(layout));
        clients[c]->SendTo(port, doc_client::MakeSkeletonRequest(2));
        if (c % 2 == 0) clients[c]->SendTo(port, doc_client::MakeDisconnect(true));
        clients[c]->Drain();
      }
      layout = layout == 1 ? 3 : layout == 3 ? 4 : 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  });
  threads.emplace_back([&] {  // recordings starting and ending
    int take = 0;
    while (!stop) {
      const std::string path = folder.File("take" + std::to_string(take++ % 3));
      StartRecord(0, path.c_str(), kIndexes[0]);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      // take has already been raised: round one starts take0 and leaves it running, round two
      // starts take1 over it and then ends.
      if (take % 2 == 0) EndRecord(kIndexes[0]);
    }
  });
  for (int reopener = 0; reopener < 2; ++reopener) {
    threads.emplace_back([&] {  // one server closed and opened again, from two threads
      while (!stop) {
        // Either thread may close a closed server or open an open one, so the results are ignored.
        UdpClose(kIndexes[1]);
        UdpOpen(ports[1], kIndexes[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  threads.emplace_back([&] {  // settings and server control
    const int32_t ids[] = {7, 8, 9};
    int round = 0;
    while (!stop) {
      // The count runs 1, 2, 3 and so never exceeds the ids array.
      SetBroadcastModelId(1 + round % 3, ids, kIndexes[0]);
      SetBroadcastModelId(1 + round % 3, ids, kIndexes[1]);
      SetBroadcastMode(round % 2, kIndexes[0]);
      Udp_SendAcceptConnect("127.0.0.1", 9, kIndexes[1]);
      UdpRemove("127.0.0.1", 9, kIndexes[1]);
      ++round;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });

  std::this_thread::sleep_for(kRunTime);
  stop = true;
  // With the threads joined, the calls below run alone. Each reopener finishes its round, so the
  // last call on that server is an open.
  for (std::thread& t : threads) t.join();
  // Servers still serving, a recording still running: CloseAll ends them all.
  StartRecord(0, folder.File("last").c_str(), kIndexes[1]);
  CloseAll();
  EXPECT_FALSE(UdpRemove("127.0.0.1", 9, kIndexes[0]));
  EXPECT_TRUE(std::filesystem::exists(folder.File("last.kraw")));
}

}  // namespace
