#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "platform/udp_socket.h"
#include "tessaline/broadcast_packets.h"
#include "tessaline/frame_backlog.h"
#include "tessaline/frame_records.h"
#include "tessaline/frame_relay.h"
#include "tessaline/line_batcher.h"

namespace KSVodoRoviv {

// A connected client: the argument its sender thread works from.
struct struct_RecvInfo {
  platform::Ipv4Endpoint address;
  uint32_t format = 0;   // byte 4 of its connect packet (always 4)
  uint32_t modelId = 0;  // sub-code of its connect packet
};

// Clients are told apart by address, then port, both in network byte order.
struct ClientKey {
  uint32_t address = 0;
  uint16_t port = 0;
  // NOLINTNEXTLINE(modernize-use-nullptr): the lint misreads a defaulted comparison
  friend auto operator<=>(const ClientKey&, const ClientKey&) = default;
};

// The UDP frame server of one instance: one receiver thread answering connect,
// disconnect and skeleton requests, one sender thread per connected client.
class UdpDataSend {
 public:
  static constexpr int kMaxClients = 256;
  // Senders of clients that have just left end at their next poll; room for
  // them lets a client at the limit reconnect at once.
  static constexpr int kMaxSenderThreads = 2 * kMaxClients;

  UdpDataSend() = default;
  ~UdpDataSend();  // stops the server and waits for its threads
  UdpDataSend(const UdpDataSend&) = delete;
  UdpDataSend& operator=(const UdpDataSend&) = delete;

  // Binds the port (host byte order; 0 picks a free one) on every local IPv4
  // address and starts the receiver. A server still open or closing is first
  // stopped fully.
  bool OpenUdp(uint16_t port);
  // Clears the running flag; the threads end by themselves shortly after.
  void RequestStop();
  // Clears the running flag and waits until every thread of the server has ended.
  void StopAndWait();
  bool IsRunning() const { return running_.load(std::memory_order_acquire); }
  uint16_t BoundPort() const { return boundPort_.load(std::memory_order_acquire); }

  bool SendSkeleton(const platform::Ipv4Endpoint& to, uint8_t subCode,
                    const packet::SkeletonTables& skeleton);
  // False when the address does not parse; true without sending when closed.
  bool SendDisconnect(const char* ipv4, uint16_t port);

  void SetSkeleton(const packet::SkeletonTables& skeleton);
  // The frame's raw sensor values stay absent: callers feed none.
  void SetLatestFrame(const DecodedFrame& frame);
  // Copies frame n (counted from 1) when it is still held; false otherwise.
  bool CopyFedFrame(uint64_t n, BroadcastFrame& out) { return frames_.Copy(n, out); }
  // The number of frames fed so far.
  uint64_t FramesFed() const { return frames_.Count(); }
  void SetModelFrame(const ModelFrame& frame, int32_t modelId);
  void SetBroadcastMode(int32_t mode) { broadcastMode_.store(mode, std::memory_order_relaxed); }
  // At most kMaxModelIds ids; the changed flag is raised only when the count changes.
  void SetModelIds(int32_t count, const int32_t* ids);

  // One datagram as it arrived: the receiver's work, also reached by the fuzzer.
  void HandleDatagram(const platform::Ipv4Endpoint& from, uint8_t* bytes, int n);

  // Live sender threads, for tests.
  int SenderCount();

 private:
  struct ClientEntry {
    struct_RecvInfo record;
    uint64_t generation = 0;  // a reconnect after a disconnect is a new client
  };
  struct SenderSlot {
    std::thread thread;
    std::atomic<bool> finished{false};
  };
  struct ModelSlot {
    std::mutex lock;
    ModelFrame frame;
  };

  void ReceiveLoop();
  void ReceiveDatagrams();
  // False when no thread could be started for the client.
  bool StartSender(const struct_RecvInfo& client, uint64_t generation);
  // Removes the client of that connect, so that its next connect starts over.
  void ForgetClient(const ClientKey& key, uint64_t generation) noexcept;
  void ReapFinishedSenders();
  void JoinSenders();
  void CloseSocket();
  bool IsCurrentClient(const ClientKey& key, uint64_t generation);
  int SendTo(const platform::Ipv4Endpoint& to, const uint8_t* packet, int length);
  // Waits at most one poll for a new frame; returns the count to pass next time.
  uint64_t WaitForFrame(uint64_t seen);
  ModelSlot& FindModelSlot(int32_t modelId);
  void DumpPacket(const uint8_t* packet, int total);

  void SendLoopByModel(struct_RecvInfo client, uint64_t generation);
  void SendLoopGeneric(struct_RecvInfo client, uint64_t generation);

  void StopAndWaitLocked();  // under controlLock_

  std::mutex controlLock_;  // opening and stopping, from any thread
  platform::UdpSocket socket_;
  std::shared_mutex socketLock_;  // exclusive only to close; sends from caller threads share it
  std::atomic<bool> running_{false};
  std::atomic<uint16_t> boundPort_{0};
  std::thread receiver_;

  std::mutex clientLock_;
  std::map<ClientKey, ClientEntry> clients_;
  uint64_t nextGeneration_ = 1;

  std::mutex sendersLock_;
  std::list<SenderSlot> senders_;

  // Counters of the model-1 and mode-1 packets, of model 3 and of model 4.
  std::atomic<uint8_t> model1Sequence_{0};
  std::atomic<uint8_t> model3Sequence_{0};
  std::atomic<uint8_t> model4Sequence_{0};
  std::atomic<uint32_t> currentModelId_{0};

  std::mutex skeletonLock_;
  packet::SkeletonTables skeleton_;
  FrameBacklog frames_;

  std::mutex modelTableLock_;  // finding and creating entries of modelSlots_
  std::map<int32_t, std::unique_ptr<ModelSlot>> modelSlots_;

  // Wakes the senders when a frame arrives; runs while the receiver does.
  FrameRelay relay_;

  LineBatcher senderLines_;  // the senders' per-frame lines

  std::atomic<int32_t> broadcastMode_{0};
  std::atomic<int32_t> modelIdCount_{0};
  std::array<std::atomic<int32_t>, kMaxModelIds> modelIds_{};
  std::atomic<bool> modelIdsChanged_{false};
};

}  // namespace KSVodoRoviv
