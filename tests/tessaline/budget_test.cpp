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
#include "instrumented.h"
#include "tessaline/tessaline.h"

namespace {

using Clock = std::chrono::steady_clock;
// The tests all use this instance, and each ends with CloseAll so that the next can call Initial
// on it again.
constexpr int32_t kIndex = 9;
constexpr int kSamples = 400;

// Sorts its own copy, so the caller can pass the same samples to Percentile99 later. values must
// not be empty; for an even count the upper of the two middle samples is returned, index 200 of
// 400.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Microseconds(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

// Returns 0 when five candidates were refused; callers must check for it before connecting.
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
  // 683 bytes is the size of a layout 3 packet, which the library is measured with, so both send
  // the same amount.
  const std::vector<uint8_t> datagram(683, 0x5A);
  std::mutex lock;
  std::condition_variable wake;
  // Requests are counted rather than flagged: the worker compares the count with what it has
  // served, so neither a spurious wake-up nor a notify that comes before the wait can mislead it.
  int requested = 0;
  bool stop = false;
  std::thread worker([&] {
    int served = 0;
    for (;;) {
      std::unique_lock<std::mutex> hold(lock);
      wake.wait(hold, [&] { return stop || requested != served; });
      if (stop) return;
      served = requested;
      // The send runs without the lock, so the measuring thread is not held up by it.
      hold.unlock();
      sender.SendTo(receiver.Port(), datagram);
    }
  });
  std::vector<double> delays;
  for (int i = 0; i < kSamples; ++i) {
    // Taken before the lock, so a sample covers the locking, the notify, the wake-up, the send and
    // the receive.
    const auto start = Clock::now();
    {
      const std::lock_guard<std::mutex> hold(lock);
      ++requested;
    }
    wake.notify_one();
    // A datagram that did not come in time gives no sample, as in the library's measurement.
    if (receiver.Receive(1000).empty()) continue;
    delays.push_back(Microseconds(Clock::now() - start));
    // Gives the worker time to go back to waiting, so that the next sample includes a real
    // wake-up.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  {
    // stop is set under the lock: otherwise the worker could test it, miss the notify and wait
    // forever, and join would not return.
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
  // Gives the server time to take in the connect, since frames fed earlier would not reach this
  // client.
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
  // More than 360 of the 400 frames must arrive, so the median cannot rest on a few lucky ones.
  ASSERT_GT(delays.size(), static_cast<size_t>(kSamples * 9 / 10));
  const double library = Median(delays);
  const double bare = BareWokenThreadMedian(client);
  std::printf("median delay: library %.1f us, bare woken thread %.1f us\n", library, bare);
  // The limit is relative, so it moves with the machine: a bare delay of 20 us allows the library
  // 80 us.
  EXPECT_LE(library, 4.0 * bare);
  CloseAll();
}

// Loopback clients, each read by a thread of its own that counts the frames
// reaching it until the server has gone quiet after Finish.
class ClientFleet {
 public:
  // Readers start while the vectors still grow. They hold pointers to the socket and the counter,
  // which stay valid because each is allocated on its own and only the owning pointers move.
  ClientFleet(uint16_t serverPort, int clients) : serverPort_(serverPort) {
    for (int c = 0; c < clients; ++c) {
      sockets_.push_back(std::make_unique<doc_client::LoopbackSocket>());
      counts_.push_back(std::make_unique<std::atomic<int>>(0));
      readers_.emplace_back(
          [this, socket = sockets_.back().get(), n = counts_.back().get()] { Read(*socket, *n); });
    }
  }
  // An ASSERT that fails leaves the test early, and destroying readers not yet joined would end
  // the process.
  ~ClientFleet() { Finish(); }
  ClientFleet(const ClientFleet&) = delete;
  ClientFleet& operator=(const ClientFleet&) = delete;

  // Clients [first, last) connect, or leave; then the server is given time
  // to start or end their senders.
  bool Join(size_t first, size_t last) { return SendEach(first, last, doc_client::MakeConnect(3)); }
  bool Leave(size_t first, size_t last) {
    return SendEach(first, last, doc_client::MakeDisconnect(false));
  }

  // May be called twice, as when a test calls it and the destructor follows: threads already
  // joined are skipped. Call it before judging the counts, because datagrams still on their way
  // are counted until it returns.
  void Finish() {
    feeding_ = false;
    for (std::thread& t : readers_) {
      if (t.joinable()) t.join();
    }
  }

  // Frames received by client c so far.
  int Count(size_t c) const { return counts_[c]->load(); }
  // Needs at least one client, since the search starts from client 0.
  int Fewest() const {
    int fewest = Count(0);
    for (size_t c = 1; c < counts_.size(); ++c) fewest = std::min(fewest, Count(c));
    return fewest;
  }

 private:
  // Stops at the first send that fails, leaving the later clients of the range without the
  // datagram. An empty range sends nothing and still waits.
  bool SendEach(size_t first, size_t last, const std::vector<uint8_t>& datagram) {
    for (size_t c = first; c < last; ++c) {
      if (!sockets_[c]->SendTo(serverPort_, datagram)) return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return true;
  }

  void Read(doc_client::LoopbackSocket& socket, std::atomic<int>& count) {
    auto quietSince = Clock::now();
    // After feeding ends, each arrival restarts the 300 ms, so a backlog is counted to its end.
    // The short receive timeout lets the loop notice the change of feeding_ even when nothing
    // comes.
    while (feeding_ || Clock::now() - quietSince < std::chrono::milliseconds(300)) {
      if (socket.Receive(20).empty()) continue;
      quietSince = Clock::now();
      ++count;
    }
  }

  uint16_t serverPort_;
  std::atomic<bool> feeding_{true};
  std::vector<std::unique_ptr<doc_client::LoopbackSocket>> sockets_;
  std::vector<std::unique_ptr<std::atomic<int>>> counts_;
  std::vector<std::thread> readers_;
};

constexpr int kRate = 240;

// Feeds `frames` frames at the performer's rate, numbered on from *next; the
// duration of each call in microseconds.
std::vector<double> FeedAtRate(int frames, uint32_t* next) {
  auto frame = MakeFrame(0);
  std::vector<double> calls;
  calls.reserve(static_cast<size_t>(frames));
  const auto start = Clock::now();
  for (int i = 1; i <= frames; ++i) {
    // Each deadline is computed from the start, so rounding does not add up: adding 4166 us per
    // frame would run 160 us short every second. A late frame is followed by a shorter sleep. The
    // long long factor matters because 1,000,000 * 2400 does not fit in 32 bits.
    std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * i / kRate));
    frame->frameIndex = (*next)++;
    const auto before = Clock::now();
    InputMocapData(frame.get(), kIndex);
    calls.push_back(Microseconds(Clock::now() - before));
  }
  return calls;
}

double Percentile99(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // For 2880 samples this is index 2851, so 28 samples may lie above the result. values must not
  // be empty.
  return values[values.size() * 99 / 100];
}

TEST(TessalineBudget, ThirtyTwoClientsAt240HzGetTheirFrames) {
  if (kInstrumented) GTEST_SKIP() << "timing budgets are not measured under a sanitizer";
  constexpr size_t kClients = 32;
  constexpr int kSeconds = 10;
  const TposeInput tpose;
  ASSERT_TRUE(Initial(2, tpose.body, tpose.right, tpose.left, kIndex));
  const uint16_t port = OpenOnFreePort();
  ASSERT_NE(port, 0);
  ClientFleet clients(port, kClients);
  ASSERT_TRUE(clients.Join(0, kClients));

  const int frames = kRate * kSeconds;
  uint32_t next = 1;
  FeedAtRate(frames, &next);
  // Must come before Fewest, so that the last frames are included.
  clients.Finish();
  const int worst = clients.Fewest();
  std::printf("frames fed %d, fewest received by a client %d\n", frames, worst);
  // 2400 frames are fed and 2397 required, so each client may miss three.
  EXPECT_GE(worst, frames * 999 / 1000);
  CloseAll();
}

// The performer's capture thread pays for the frame, never for the audience.
// One client and 32 take turns, so that both see the same machine.
TEST(TessalineBudget, AFeedCostsTheSameWithThirtyTwoClientsAsWithOne) {
  if (kInstrumented) GTEST_SKIP() << "timing budgets are not measured under a sanitizer";
  constexpr size_t kClients = 32;
  constexpr int kRounds = 4;
  constexpr int kFramesPerTurn = kRate * 3;
  const TposeInput tpose;
  ASSERT_TRUE(Initial(2, tpose.body, tpose.right, tpose.left, kIndex));
  const uint16_t port = OpenOnFreePort();
  ASSERT_NE(port, 0);
  ClientFleet clients(port, kClients);

  uint32_t next = 1;
  std::vector<double> one;
  std::vector<double> many;
  // Client 0 joins once and stays for both kinds of turn; the other 31 come and go in each round.
  ASSERT_TRUE(clients.Join(0, 1));
  for (int round = 0; round < kRounds; ++round) {
    const std::vector<double> alone = FeedAtRate(kFramesPerTurn, &next);
    one.insert(one.end(), alone.begin(), alone.end());
    ASSERT_TRUE(clients.Join(1, kClients));
    const std::vector<double> crowded = FeedAtRate(kFramesPerTurn, &next);
    many.insert(many.end(), crowded.begin(), crowded.end());
    ASSERT_TRUE(clients.Leave(1, kClients));
  }
  clients.Finish();
  // Served all along: a feed that woke nobody would be cheap for the wrong reason.
  const int crowdedFrames = kRounds * kFramesPerTurn;
  // Client 0 sees both kinds of turn, 2 * 2880 frames, and must get 5754 of them; the others see
  // just the crowded ones and must get 2877.
  EXPECT_GE(clients.Count(0), 2 * crowdedFrames * 999 / 1000);
  EXPECT_GE(clients.Fewest(), crowdedFrames * 999 / 1000);

  const double medianOne = Median(one);
  const double medianMany = Median(many);
  const double tailOne = Percentile99(one);
  const double tailMany = Percentile99(many);
  std::printf(
      "feed call, 1 client: median %.1f us, 99th percentile %.1f us; %zu clients: median %.1f us "
      "(%.2f x), 99th percentile %.1f us (%.2f x)\n",
      medianOne, tailOne, kClients, medianMany, medianMany / medianOne, tailMany,
      tailMany / tailOne);
  // Work done per client inside the call would push the ratio toward 32, far past this limit.
  EXPECT_LE(medianMany, 2.0 * medianOne);
  EXPECT_LE(tailMany, 2.0 * tailOne);
  CloseAll();
}

}  // namespace
