// The delay and the delivery a performer sees, against what the machine can do.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "api_fixtures.h"
#include "doc_client/live_protocol_client.h"
#include "doc_client/loopback_socket.h"
#include "tessaline/tessaline.h"

namespace {

// Sanitizers slow the library many times over, and the floor it is held to far less.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kInstrumented = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kInstrumented = true;
#else
constexpr bool kInstrumented = false;
#endif
#else
constexpr bool kInstrumented = false;
#endif

using Clock = std::chrono::steady_clock;
constexpr int32_t kIndex = 9;
constexpr int kSamples = 400;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Microseconds(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

uint16_t OpenOnFreePort() {
  for (int attempt = 0; attempt < 5; ++attempt) {
    const uint16_t port = doc_client::FreeLoopbackPort();
    if (UdpOpen(port, kIndex)) return port;
  }
  return 0;
}

// The floor: a thread woken through a condition variable sends the datagram.
double BareWokenThreadMedian(doc_client::LoopbackSocket& receiver) {
  doc_client::LoopbackSocket sender;
  const std::vector<uint8_t> datagram(683, 0x5A);
  std::mutex lock;
  std::condition_variable wake;
  int requested = 0;
  bool stop = false;
  std::thread worker([&] {
    int served = 0;
    for (;;) {
      std::unique_lock<std::mutex> hold(lock);
      wake.wait(hold, [&] { return stop || requested != served; });
      if (stop) return;
      served = requested;
      hold.unlock();
      sender.SendTo(receiver.Port(), datagram);
    }
  });
  std::vector<double> delays;
  for (int i = 0; i < kSamples; ++i) {
    const auto start = Clock::now();
    {
      const std::lock_guard<std::mutex> hold(lock);
      ++requested;
    }
    wake.notify_one();
    if (receiver.Receive(1000).empty()) continue;
    delays.push_back(Microseconds(Clock::now() - start));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  {
    const std::lock_guard<std::mutex> hold(lock);
    stop = true;
  }
  wake.notify_one();
  worker.join();
  return Median(delays);
}

TEST(TessalineBudget, ModeZeroDelayIsNearAWokenThreadsSend) {
  if (kInstrumented) GTEST_SKIP() << "timing budgets are not measured under a sanitizer";
  const TposeInput tpose;
  ASSERT_TRUE(Initial(2, tpose.body, tpose.right, tpose.left, kIndex));
  const uint16_t port = OpenOnFreePort();
  ASSERT_NE(port, 0);
  doc_client::LoopbackSocket client;
  ASSERT_TRUE(client.SendTo(port, doc_client::MakeConnect(3)));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  auto frame = MakeFrame(0);
  std::vector<double> delays;
  for (int i = 1; i <= kSamples; ++i) {
    frame->frameIndex = static_cast<uint32_t>(i);
    const auto start = Clock::now();
    InputMocapData(frame.get(), kIndex);
    if (client.Receive(1000).empty()) continue;
    delays.push_back(Microseconds(Clock::now() - start));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_GT(delays.size(), static_cast<size_t>(kSamples * 9 / 10));
  const double library = Median(delays);
  const double bare = BareWokenThreadMedian(client);
  std::printf("median delay: library %.1f us, bare woken thread %.1f us\n", library, bare);
  EXPECT_LE(library, 4.0 * bare);
  CloseAll();
}

TEST(TessalineBudget, ThirtyTwoClientsAt240HzGetTheirFrames) {
  if (kInstrumented) GTEST_SKIP() << "timing budgets are not measured under a sanitizer";
  constexpr int kClients = 32;
  constexpr int kRate = 240;
  constexpr int kSeconds = 10;
  const TposeInput tpose;
  ASSERT_TRUE(Initial(2, tpose.body, tpose.right, tpose.left, kIndex));
  const uint16_t port = OpenOnFreePort();
  ASSERT_NE(port, 0);

  std::vector<std::unique_ptr<doc_client::LoopbackSocket>> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.push_back(std::make_unique<doc_client::LoopbackSocket>());
    ASSERT_TRUE(clients.back()->SendTo(port, doc_client::MakeConnect(3)));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  std::atomic<bool> feeding{true};
  std::vector<std::vector<bool>> seen(kClients, std::vector<bool>(256 * 64, false));
  std::vector<int> counts(kClients, 0);
  std::vector<std::thread> readers;
  for (int c = 0; c < kClients; ++c) {
    readers.emplace_back([&, c] {
      auto quietSince = Clock::now();
      while (feeding || Clock::now() - quietSince < std::chrono::milliseconds(300)) {
        const std::vector<uint8_t> datagram = clients[static_cast<size_t>(c)]->Receive(20);
        if (datagram.empty()) continue;
        quietSince = Clock::now();
        ++counts[static_cast<size_t>(c)];
      }
    });
  }
  auto frame = MakeFrame(0);
  const int frames = kRate * kSeconds;
  const auto start = Clock::now();
  for (int i = 1; i <= frames; ++i) {
    std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * i / kRate));
    frame->frameIndex = static_cast<uint32_t>(i);
    InputMocapData(frame.get(), kIndex);
  }
  feeding = false;
  for (std::thread& t : readers) t.join();
  const int worst = *std::min_element(counts.begin(), counts.end());
  std::printf("frames fed %d, fewest received by a client %d\n", frames, worst);
  EXPECT_GE(worst, frames * 999 / 1000);
  CloseAll();
}

}  // namespace
