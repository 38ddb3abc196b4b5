#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

#include "motiondata/file_writer.h"

namespace KSVodoRoviv {

// The 16 bytes that open every versioned motion-data file.
inline constexpr std::array<std::uint8_t, 16> kMotionFileSignature = {
    0xE3, 0xF5, 0x8C, 0x23, 0x26, 0x42, 0xD6, 0x41, 0xD0, 0x3E, 0xED, 0x59, 0x32, 0x40, 0x9D, 0x79};

inline constexpr std::int32_t kMotionFileWriteVersion = 4;
// readVersion after a legacy (unsigned) file, and before any file was read.
inline constexpr std::int32_t kLegacyVersion = -1;

// Progress slots read by GetProgress.
enum class ProgressSlot : int {
  FrequencyChange = 0,
  Cut = 1,
  Rebuild = 2,
  Retarget = 3,
  Save = 4,
  Load = 5,
  LoopJoin = 6,
};
inline constexpr int kProgressSlotCount = 100;

// Angles (x, y, z degrees) accumulated by single-frame pose edits: body by
// joint, each hand by hand index.
struct EulerAccumulators {
  double body[23][3];
  double rightHand[23][3];
  double leftHand[23][3];
};

// Parts of a take in their fixed order.
enum class Part : int { Body = 0, RightHand = 1, LeftHand = 2, Face = 3 };
inline constexpr int kPartCount = 4;

// The process-wide state of the offline library. Only the progress slots are
// touched by a second caller thread; they are atomics. (The CSV export's run
// state sits beside this object, with the other exports'.)
class MotionDataState {
 public:
  MotionDataState();

  std::array<std::uint8_t, 16> signature = kMotionFileSignature;
  std::int32_t writeVersion = kMotionFileWriteVersion;
  std::int32_t readVersion = kLegacyVersion;
  // The parent tables with the root as its own parent.
  std::array<std::int32_t, 23> bodyParents{};
  std::array<std::int32_t, 20> handParents{};
  EulerAccumulators poseAngles{};
  FileWriter streamFile;
  // Body, right hand, left hand, face: non-zero when the part is written.
  std::array<std::uint8_t, kPartCount> partFlags{};
  // What the open stream's header announced. The stream writes these parts for
  // this many persons, whatever a save or export does to partFlags meanwhile.
  std::array<std::uint8_t, kPartCount> streamParts{};
  std::int32_t streamPersons = 0;
  // A failing stream prints one error line, not one for every frame.
  bool streamFailureReported = false;

  void SetProgress(ProgressSlot slot, double value) {
    progress_[static_cast<int>(slot)].store(value, std::memory_order_relaxed);
  }
  double PeekProgress(ProgressSlot slot) const {
    return progress_[static_cast<int>(slot)].load(std::memory_order_relaxed);
  }
  // The value of a slot; a slot that has reached 1.0 reads back 0.0 afterwards.
  // Slots outside the table read 0.0.
  double TakeProgress(int slot);

 private:
  std::array<std::atomic<double>, kProgressSlotCount> progress_{};
};

// Holds a progress slot for the life of one operation: 0.0 when it starts,
// 1.0 when it ends, however it ends.
class ProgressScope {
 public:
  ProgressScope(MotionDataState& state, ProgressSlot slot) : state_(state), slot_(slot) {
    state_.SetProgress(slot_, 0.0);
  }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;
  ~ProgressScope() { state_.SetProgress(slot_, 1.0); }
  void Set(double value) { state_.SetProgress(slot_, value); }
  // Step i of n done so far.
  void Step(std::int64_t i, std::int64_t n) {
    Set(static_cast<double>(i) / static_cast<double>(n));
  }

 private:
  MotionDataState& state_;
  ProgressSlot slot_;
};

// True when name ends with suffix, ASCII letters compared without regard to case.
bool EndsWithIgnoreCase(std::string_view name, std::string_view suffix);

}  // namespace KSVodoRoviv
