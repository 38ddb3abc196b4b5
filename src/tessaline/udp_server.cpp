#include "tessaline/udp_server.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <system_error>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/module_lifetime.h"
#include "tessaline/packet_framing.h"
#include "tessaline/thread_guard.h"

namespace KSVodoRoviv {

namespace {

constexpr int kReceiveWaitMilliseconds = 100;
constexpr int kPollMilliseconds = 1;
constexpr int kSettleMilliseconds = 150;  // between binding and serving

ClientKey KeyOf(const platform::Ipv4Endpoint& address) { return {address.address, address.port}; }

std::string WithCode(const char* text, int code) { return text + std::to_string(code); }

}  // namespace

UdpDataSend::~UdpDataSend() { StopAndWait(); }

bool UdpDataSend::OpenUdp(uint16_t port) {
  const std::lock_guard<std::mutex> control(controlLock_);
  StopAndWaitLocked();
  {
    const std::lock_guard<std::mutex> hold(clientLock_);
    clients_.clear();
  }
  platform::SocketOpenResult opened;
  {
    // Calls from other threads may be sending a skeleton or a disconnect request.
    const std::unique_lock<std::shared_mutex> hold(socketLock_);
    opened = socket_.Open(port);
  }
  switch (opened.failedStep) {
    case platform::SocketOpenStep::Startup:
      platform::PrintLine(WithCode("WSAStartup failed with error ", opened.error));
      return false;
    case platform::SocketOpenStep::Create:
      platform::PrintLine(WithCode("socket failed with error ", opened.error));
      return false;
    case platform::SocketOpenStep::Bind:
      platform::PrintLine(WithCode("bind failed with error ", opened.error));
      if (opened.closeError != 0)
        platform::PrintLine(WithCode("closesocket failed with error ", opened.closeError));
      return false;
    case platform::SocketOpenStep::Done:
      break;
  }
  boundPort_.store(socket_.LocalPort(), std::memory_order_release);
  platform::SleepMilliseconds(kSettleMilliseconds);
  platform::KeepModuleLoaded();
  running_.store(true, std::memory_order_release);
  try {
    receiver_ = std::thread(&UdpDataSend::ReceiveLoop, this);
  } catch (...) {
    running_.store(false, std::memory_order_release);
    CloseSocket();
    platform::PrintError("UdpOpen", "cannot start the receiving thread");
    return false;
  }
  return true;
}

void UdpDataSend::RequestStop() {
  running_.store(false, std::memory_order_release);
  relay_.WakeAll();
}

void UdpDataSend::StopAndWait() {
  const std::lock_guard<std::mutex> control(controlLock_);
  StopAndWaitLocked();
}

void UdpDataSend::StopAndWaitLocked() {
  RequestStop();
  if (receiver_.joinable()) receiver_.join();
  JoinSenders();  // a receiver that never ran leaves none, but be sure
  CloseSocket();
}

void UdpDataSend::CloseSocket() {
  const std::unique_lock<std::shared_mutex> hold(socketLock_);
  if (!socket_.IsOpen()) return;
  const int error = socket_.Close();
  boundPort_.store(0, std::memory_order_release);
  if (error != 0) platform::PrintLine(WithCode("closesocket failed with error ", error));
}

void UdpDataSend::ReceiveLoop() {
  RunGuarded("UdpOpen", "the server stopped", [this] {
    relay_.Start();
    ReceiveDatagrams();
  });
  running_.store(false, std::memory_order_release);
  RunGuarded("UdpClose", "stopping the server", [this] {
    relay_.WakeAll();
    // The socket outlives every sender that may still send on it.
    JoinSenders();
    relay_.Stop();
    senderLines_.Flush();
    CloseSocket();
  });
}

void UdpDataSend::ReceiveDatagrams() {
  const std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[packet::kMaxPacketBytes]);
  if (!buffer) {
    platform::PrintErrorNoThrow("UdpOpen", {"not enough memory for the receive buffer"});
    return;
  }
  while (running_.load(std::memory_order_acquire)) {
    platform::SleepMilliseconds(kPollMilliseconds);
    platform::Ipv4Endpoint from;
    const platform::ReceiveResult got =
        socket_.Receive(buffer.get(), packet::kMaxPacketBytes, &from, kReceiveWaitMilliseconds);
    if (got.status == platform::ReceiveStatus::Failed) {
      platform::PrintLine(WithCode("recvfrom failed with error: ", got.error));
      return;
    }
    // Oversized datagrams and reports of unreachable peers are dropped, and
    // so is a datagram whose handling runs out of memory.
    if (got.status == platform::ReceiveStatus::Datagram) {
      RunGuarded("UdpOpen", "a request was dropped",
                 [&] { HandleDatagram(from, buffer.get(), got.bytes); });
    }
  }
}

void UdpDataSend::HandleDatagram(const platform::Ipv4Endpoint& from, uint8_t* bytes, int n) {
  const int total = packet::AcceptDatagram(bytes, n);
  if (total == 0) return;
  DumpPacket(bytes, total);
  const ClientKey key = KeyOf(from);
  switch (bytes[6]) {
    case packet::kLiveData: {
      if (!packet::VerifyPeerCheck(bytes, total)) return;
      platform::PrintLine("进入新线程判断");
      const struct_RecvInfo record{from, bytes[4], bytes[5]};
      uint64_t generation = 0;
      {
        const std::lock_guard<std::mutex> hold(clientLock_);
        const auto known = clients_.find(key);
        if (known != clients_.end()) {
          currentModelId_.store(bytes[5], std::memory_order_relaxed);
          platform::PrintLine("已存在线程");
          known->second.record = record;
          return;
        }
        // A connect beyond the limit is ignored: it does not choose the layout either.
        if (clients_.size() >= static_cast<size_t>(kMaxClients)) return;
        generation = nextGeneration_++;
        clients_.emplace(key, ClientEntry{record, generation});
        currentModelId_.store(bytes[5], std::memory_order_relaxed);
      }
      bool started = false;
      RunGuarded("UdpOpen", "a client was not served", [&] {
        platform::PrintLine(
            "====== IsNewSockAddr port: " + std::to_string(platform::HostPort(from)) + " ======");
        started = StartSender(record, generation);
      });
      if (!started) ForgetClient(key, generation);
      return;
    }
    case packet::kDisconnect: {
      platform::PrintLine("收到断开指令");
      if (bytes[5] == packet::kAskAcknowledge) {
        bytes[5] = packet::kAcknowledged;
        packet::ScramblePacket(bytes, total);
        bytes[total - 1] = packet::PacketChecksum(bytes, total - 1);
        SendTo(from, bytes, total);
      }
      const std::lock_guard<std::mutex> hold(clientLock_);
      clients_.erase(key);
      return;
    }
    case packet::kSkeleton: {
      if (!packet::VerifyPeerCheck(bytes, total)) return;
      packet::SkeletonTables copy;
      {
        const std::lock_guard<std::mutex> hold(skeletonLock_);
        copy = skeleton_;
      }
      SendSkeleton(from, bytes[5], copy);
      return;
    }
    default:
      return;
  }
}

void UdpDataSend::DumpPacket(const uint8_t* packet, int total) {
  // The peer-check block of a request would give the key away.
  int hiddenFrom = total;
  if ((packet[6] == packet::kLiveData || packet[6] == packet::kSkeleton) &&
      total > packet::kFrameBytes) {
    hiddenFrom = std::max(packet::kHeaderBytes, total - 2 - packet::kPeerCheckBytes);
  }
  std::string line;
  line.reserve(static_cast<size_t>(total) * 3);
  char hex[4];
  for (int i = 0; i < total; ++i) {
    const bool hidden = i >= hiddenFrom && i < total - 2;
    std::snprintf(hex, sizeof(hex), "%x ", hidden ? 0u : static_cast<unsigned>(packet[i]));
    line += hex;
  }
  platform::PrintLine(line);
}

bool UdpDataSend::StartSender(const struct_RecvInfo& client, uint64_t generation) {
  const int32_t mode = broadcastMode_.load(std::memory_order_relaxed);
  if (mode != 0 && mode != 1) return true;  // stored as a client, served nothing
  const std::lock_guard<std::mutex> hold(sendersLock_);
  ReapFinishedSenders();
  if (senders_.size() >= static_cast<size_t>(kMaxSenderThreads)) return false;
  SenderSlot& slot = senders_.emplace_back();
  try {
    slot.thread = std::thread([this, client, generation, mode, &slot] {
      const bool ended = RunGuarded("UdpOpen", "a client's sending thread stopped", [&] {
        if (mode == 0) {
          SendLoopByModel(client, generation);
        } else {
          SendLoopGeneric(client, generation);
        }
      });
      if (!ended) ForgetClient(KeyOf(client.address), generation);
      slot.finished.store(true, std::memory_order_release);
    });
  } catch (...) {
    senders_.pop_back();
    platform::PrintErrorNoThrow("UdpOpen", {"cannot start a sending thread"});
    return false;
  }
  return true;
}

void UdpDataSend::ForgetClient(const ClientKey& key, uint64_t generation) noexcept {
  try {
    const std::lock_guard<std::mutex> hold(clientLock_);
    const auto found = clients_.find(key);
    if (found != clients_.end() && found->second.generation == generation) clients_.erase(found);
  } catch (...) {
    // The lock could not be taken: the client stays, unserved, until it leaves.
  }
}

void UdpDataSend::ReapFinishedSenders() {
  for (auto it = senders_.begin(); it != senders_.end();) {
    if (it->finished.load(std::memory_order_acquire)) {
      it->thread.join();
      it = senders_.erase(it);
    } else {
      ++it;
    }
  }
}

void UdpDataSend::JoinSenders() {
  const std::lock_guard<std::mutex> hold(sendersLock_);
  for (SenderSlot& slot : senders_) {
    if (slot.thread.joinable()) slot.thread.join();
  }
  senders_.clear();
}

int UdpDataSend::SenderCount() {
  const std::lock_guard<std::mutex> hold(sendersLock_);
  int live = 0;
  for (const SenderSlot& slot : senders_)
    live += slot.finished.load(std::memory_order_acquire) ? 0 : 1;
  return live;
}

bool UdpDataSend::IsCurrentClient(const ClientKey& key, uint64_t generation) {
  const std::lock_guard<std::mutex> hold(clientLock_);
  const auto found = clients_.find(key);
  return found != clients_.end() && found->second.generation == generation;
}

int UdpDataSend::SendTo(const platform::Ipv4Endpoint& to, const uint8_t* packet, int length) {
  int error = 0;
  const int sent = socket_.SendTo(to, packet, length, &error);
  // One failed send costs that packet only; the server goes on.
  if (sent < 0) platform::PrintLine(WithCode("sendto failed with error: ", error));
  return sent;
}

bool UdpDataSend::SendSkeleton(const platform::Ipv4Endpoint& to, uint8_t subCode,
                               const packet::SkeletonTables& skeleton) {
  uint8_t reply[packet::kSkeletonReplyBytes];
  const int total = packet::BuildSkeletonReply(
      subCode, broadcastMode_.load(std::memory_order_relaxed), skeleton, reply);
  const std::shared_lock<std::shared_mutex> hold(socketLock_);
  if (!socket_.IsOpen()) return false;
  return SendTo(to, reply, total) > 0;
}

bool UdpDataSend::SendDisconnect(const char* ipv4, uint16_t port) {
  if (!IsRunning()) return true;
  platform::Ipv4Endpoint to;
  if (!platform::ParseIpv4(ipv4, port, &to)) return false;
  uint8_t request[packet::kDisconnectRequestBytes];
  const int total = packet::BuildDisconnectRequest(request);
  const std::shared_lock<std::shared_mutex> hold(socketLock_);
  if (!socket_.IsOpen()) return true;
  return SendTo(to, request, total) > 0;
}

void UdpDataSend::SetSkeleton(const packet::SkeletonTables& skeleton) {
  const std::lock_guard<std::mutex> hold(skeletonLock_);
  skeleton_ = skeleton;
}

void UdpDataSend::SetLatestFrame(const DecodedFrame& frame) {
  frames_.Add(frame);
  relay_.Ring();
}

UdpDataSend::ModelSlot& UdpDataSend::FindModelSlot(int32_t modelId) {
  const std::lock_guard<std::mutex> hold(modelTableLock_);
  std::unique_ptr<ModelSlot>& slot = modelSlots_[modelId];
  if (!slot) slot = std::make_unique<ModelSlot>();
  return *slot;
}

void UdpDataSend::SetModelFrame(const ModelFrame& frame, int32_t modelId) {
  ModelSlot& slot = FindModelSlot(modelId);
  {
    const std::lock_guard<std::mutex> hold(slot.lock);
    slot.frame = frame;
  }
  relay_.Ring();
}

void UdpDataSend::SetModelIds(int32_t count, const int32_t* ids) {
  const int32_t stored = std::min(count, kMaxModelIds);
  const bool changed = modelIdCount_.load(std::memory_order_relaxed) != stored;
  for (int32_t k = 0; k < stored; ++k)
    modelIds_[static_cast<size_t>(k)].store(ids[k], std::memory_order_relaxed);
  modelIdCount_.store(stored, std::memory_order_release);
  // Raised last, so that the packet it forces carries the new list.
  if (changed) modelIdsChanged_.store(true, std::memory_order_release);
}

uint64_t UdpDataSend::WaitForFrame(uint64_t seen) {
  return relay_.Wait(seen, std::chrono::milliseconds(kPollMilliseconds));
}

}  // namespace KSVodoRoviv
