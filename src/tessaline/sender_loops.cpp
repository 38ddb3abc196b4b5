// The sender threads of the frame server: one per connected client, in the
// broadcast mode that was set when the client connected.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"
#include "tessaline/model_frame_encoding.h"
#include "tessaline/packet_framing.h"
#include "tessaline/udp_server.h"

namespace KSVodoRoviv {

namespace {

constexpr double kGatherWindowMilliseconds = 8.0;
constexpr uint8_t kGenericSubCode = 1;

ClientKey KeyOf(const platform::Ipv4Endpoint& address) { return {address.address, address.port}; }

// A console line with one number, formatted without allocating.
class NumberLine {
 public:
  NumberLine(const char* format, int value) {
    const int n = std::snprintf(text_, sizeof(text_), format, value);
    length_ = n > 0 ? static_cast<size_t>(n) : 0;
  }
  std::string_view View() const { return {text_, length_}; }

 private:
  char text_[48];
  size_t length_ = 0;
};

// The frames a mode-1 sender gathers into its next packet.
class GatheredPacket {
 public:
  bool IsEmpty() const { return index_.frameCount == 0; }
  int DataLength() const { return end_; }

  // False when the frame does not fit beside the ones gathered already.
  bool TryAdd(int32_t modelId, const uint8_t* encoded, int length) {
    if (index_.frameCount >= packet::kMaxFramesPerPacket ||
        end_ + length > packet::kMaxPayloadBytes) {
      return false;
    }
    const size_t k = static_cast<size_t>(index_.frameCount++);
    index_.frameModelIds[k] = modelId;
    index_.frameOffsets[k] = end_;
    index_.frameLengths[k] = static_cast<int16_t>(length);
    std::copy(encoded, encoded + length, payload_ + end_);
    end_ += length;
    return true;
  }

  void SetModelId(int k, int32_t id) { index_.modelIds[k] = id; }

  // Index block in front of the frames; the payload of the next packet.
  const uint8_t* Seal(int32_t modelIdCount) {
    index_.modelIdCount = modelIdCount;
    packet::WriteIndexBlock(index_, payload_);
    return payload_;
  }

  // The model-id list is kept: entries beyond a shorter count keep their ids.
  void Clear() {
    index_.frameCount = 0;
    for (int k = 0; k < packet::kMaxFramesPerPacket; ++k) {
      index_.frameModelIds[k] = index_.frameOffsets[k] = index_.frameLengths[k] = 0;
    }
    end_ = packet::kIndexBlockBytes;
  }

 private:
  packet::IndexBlock index_;
  int end_ = packet::kIndexBlockBytes;
  uint8_t payload_[packet::kMaxPayloadBytes] = {};
};

}  // namespace

void UdpDataSend::SendLoopByModel(struct_RecvInfo client, uint64_t generation) {
  if (!IsRunning()) return;
  const ClientKey key = KeyOf(client.address);
  auto local = std::make_unique<BroadcastFrame>();
  uint8_t buffer[packet::kModel1BaseBytes + packet::kRawNodeBytes * kTessBodyNodes];
  int handled = 0;
  uint64_t seen = 0;
  // A client that connects gets the newest frame first, then every later one.
  const uint64_t fed = FramesFed();
  uint64_t sent = fed > 0 ? fed - 1 : 0;
  for (;;) {
    seen = WaitForFrame(seen);
    for (;;) {
      if (!IsCurrentClient(key, generation)) return;
      const uint64_t newest = FramesFed();
      if (newest <= sent) break;
      // A sender far behind skips to the oldest frame still held.
      sent = std::max(sent + 1, FrameBacklog::OldestHeld(newest));
      if (!CopyFedFrame(sent, *local)) continue;
      ++handled;
      client.modelId = currentModelId_.load(std::memory_order_relaxed);
      int total = 0;
      switch (static_cast<packet::FrameLayout>(client.modelId)) {
        case packet::FrameLayout::RootAndRaw:
          total = packet::BuildModel1Packet(*local, model1Sequence_.fetch_add(1), buffer);
          break;
        case packet::FrameLayout::Root:
          total = packet::BuildModel3Packet(*local, model3Sequence_.fetch_add(1), buffer);
          break;
        case packet::FrameLayout::AllPositions:
          total = packet::BuildModel4Packet(*local, model4Sequence_.fetch_add(1), buffer);
          break;
      }
      if (total > 0) SendTo(client.address, buffer, total);
      // After the send, and batched: the performer's frames must not wait for the console.
      senderLines_.Add(NumberLine("count is %d ", handled).View());
    }
    if (!IsRunning()) return;
  }
}

void UdpDataSend::SendLoopGeneric(struct_RecvInfo client, uint64_t generation) {
  const ClientKey key = KeyOf(client.address);
  auto gathered = std::make_unique<GatheredPacket>();
  auto wire = std::make_unique<uint8_t[]>(packet::kMaxPacketBytes);
  auto encoded = std::make_unique<uint8_t[]>(packet::kMaxEncodedModelFrameBytes);
  std::map<int32_t, ModelFrame> cache;
  bool changed = false;
  double lastIdle = platform::ElapsedMilliseconds();
  uint64_t seen = 0;

  const auto send = [&] {
    const int32_t count = modelIdCount_.load(std::memory_order_acquire);
    for (int k = 0; k < count; ++k)
      gathered->SetModelId(k, modelIds_[static_cast<size_t>(k)].load());
    const int dataLength = gathered->DataLength();
    senderLines_.Add(NumberLine("dataLen is %d", dataLength).View());
    const int total = dataLength + packet::kFrameBytes;
    packet::WriteHeader(wire.get(), model1Sequence_.fetch_add(1), total, kGenericSubCode,
                        packet::kLiveData);
    const uint8_t* payload = gathered->Seal(count);
    std::copy(payload, payload + dataLength, wire.get() + packet::kHeaderBytes);
    packet::FinishPacket(wire.get(), total, true);
    SendTo(client.address, wire.get(), total);
    changed = false;
    gathered->Clear();
  };

  if (!IsRunning()) return;
  for (;;) {
    seen = WaitForFrame(seen);
    if (!IsCurrentClient(key, generation)) return;

    const int32_t count = modelIdCount_.load(std::memory_order_acquire);
    for (int k = 0; k < count; ++k) {
      const int32_t id = modelIds_[static_cast<size_t>(k)].load(std::memory_order_relaxed);
      gathered->SetModelId(k, id);
      ModelSlot& slot = FindModelSlot(id);
      ModelFrame& cached = cache[id];
      {
        const std::lock_guard<std::mutex> hold(slot.lock);
        if (slot.frame.frameIndex == cached.frameIndex) continue;
        cached = slot.frame;
      }
      const int length = packet::EncodeModelFrame(cached, encoded.get());
      const int32_t modelId = static_cast<int32_t>(cached.modelId);
      if (!gathered->TryAdd(modelId, encoded.get(), length)) {
        send();  // full: what is gathered goes now, the frame starts the next packet
        gathered->TryAdd(modelId, encoded.get(), length);
      }
    }
    if (modelIdsChanged_.exchange(false, std::memory_order_acq_rel)) changed = true;

    const double now = platform::ElapsedMilliseconds();
    if (now - lastIdle > kGatherWindowMilliseconds) {
      if (!gathered->IsEmpty()) {
        send();
      } else {
        lastIdle = now;
      }
    }
    if (changed) send();
    if (!IsRunning()) return;
  }
}

}  // namespace KSVodoRoviv
