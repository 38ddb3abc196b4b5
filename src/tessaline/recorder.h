#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "tessaline/kraw_format.h"
#include "tessaline/spsc_ring.h"

namespace KSVodoRoviv {

// The ".kraw" recorder of one instance. The feeding thread encodes each frame
// into a queue allocated at the start; the recording thread empties the queue
// into the file. Every frame taken between the start and the end is written
// once, whole and in order.
class DataRecordOn {
 public:
  // About a minute at 240 frames per second, for disks that stall.
  static constexpr size_t kQueueFrames = 16384;

  DataRecordOn() = default;
  ~DataRecordOn();
  DataRecordOn(const DataRecordOn&) = delete;
  DataRecordOn& operator=(const DataRecordOn&) = delete;

  // The path without extension, in the system code page, or UTF-8 when
  // sourceType is 1. T-pose positions in internal axes, metres.
  bool StartRecording(int32_t sourceType, const char* path, const double (*body)[3],
                      const double (*right)[3], const double (*left)[3]);
  void EndRecording();
  // Ends the recording and deletes the file of the latest one.
  void CancelRecording();

  bool IsRecording() const { return accepting_.load(std::memory_order_acquire); }

  // Feeding thread. Never waits for the disk; frames outside a recording are ignored.
  void TakeFrame(const kraw::BodyBlock& body, const kraw::HandBlock& right,
                 const kraw::HandBlock& left, const kraw::ExtraBlock& extra);

 private:
  void RecordLoop();
  void WriteQueuedFrames();
  bool WriteGroup(kraw::RecordGroup& group);
  void ReportWriteFailure() noexcept;
  void StopLocked();  // under controlLock_

  std::mutex controlLock_;  // start, end and cancel, from any thread
  std::mutex queueLock_;    // the feeder's push against the start and end of a recording
  std::atomic<bool> accepting_{false};
  std::atomic<bool> running_{false};
  std::atomic<uint64_t> dropped_{0};
  SpscRing<kraw::RecordGroup> queue_;
  std::thread writer_;
  std::FILE* file_ = nullptr;  // used by the recording thread only while it runs
  bool writeFailed_ = false;
  bool overflowReported_ = false;
  std::string filePath_;  // the file of the latest successful start, as opened
};

}  // namespace KSVodoRoviv
