#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>

#include "tessaline/axis_conversion.h"
#include "tessaline/broadcast_packets.h"
#include "tessaline/frame_records.h"
#include "tessaline/recorder.h"
#include "tessaline/udp_server.h"

namespace KSVodoRoviv {

// One numbered live-sharing channel: T-pose, axis conversion, recorder, server.
class VodoRovivInstance {
 public:
  VodoRovivInstance() = default;
  VodoRovivInstance(const VodoRovivInstance&) = delete;
  VodoRovivInstance& operator=(const VodoRovivInstance&) = delete;

  // Validates the T-pose (caller's axes), detects the axis case, stores the
  // converted T-pose and hands it to the server. Absent hands read as zeros.
  bool InitialTpose(int32_t coordMode, const float (*body)[3], const float (*right)[3],
                    const float (*left)[3]);
  // Sets the mode without a T-pose; the axis case stays.
  void InitialWithoutTpose(int32_t coordMode);
  bool IsInitialized() const { return initialized_; }

  // The feeding thread's pipelines; one thread at a time per instance.
  void InputFrame(const MocapFrame& frame, const PosiParams* params);
  void InputFramePlus(const MocapFramePlus& frame);

  void SetModelIds(int32_t count, const int32_t* ids);
  bool SendAcceptConnect(const char* ipv4, uint16_t port);
  bool StartRecording(int32_t sourceType, const char* path);

  // Ends the recording and the server and waits for all their threads.
  void Shutdown();

  DataRecordOn& Recorder() { return recorder_; }
  UdpDataSend& Server() { return server_; }
  const AxisConvention& Convention() const { return convention_; }
  const packet::SkeletonTables& Tpose() const { return tpose_; }

 private:
  void FeedRecorder(const DecodedFrame& decoded, const PosiParams* params);
  void FeedBroadcast(const DecodedFrame& decoded);
  // Modes other than 1 and 2 convert like 0, and are stored as 0 once met.
  const AxisConvention& ConversionConvention();

  AxisConvention convention_;
  packet::SkeletonTables tpose_;
  bool initialized_ = false;
  DecodedFrame decodedFrame_;
  std::map<int32_t, ModelFrame> modelFrames_;
  // Set from any thread while the feeding thread reads them.
  std::atomic<int32_t> modelIdCount_{0};
  std::array<std::atomic<int32_t>, kMaxModelIds> modelIds_{};
  DataRecordOn recorder_;
  UdpDataSend server_;
};

}  // namespace KSVodoRoviv
