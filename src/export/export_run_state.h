#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "kinovar/kinovar.h"

namespace KSVodoRoviv {

// Stage codes of ExportProgress.
enum class ExportStage : std::uint8_t {
  Started = 0,
  Preparing = 1,
  Working = 2,
  Failed = 3,  // also cancelled (FBX kinds) and refused as busy
  Finished = 4,
};

// Every FBX operation's fraction stays at or below this while it works: only
// its finish hands out 1.0, which ends the reporting of its progress.
inline constexpr float kFractionCap = 0.99f;

// A working fraction of an FBX operation, held at or below kFractionCap.
inline float CappedFraction(double fraction) {
  return std::min(kFractionCap, static_cast<float>(fraction));
}

// The same, never below floor: what the operation showed before it began working.
inline float CappedFraction(double fraction, float floor) {
  return std::max(floor, CappedFraction(fraction));
}

// How a CSV or BVH export ended, for the export to report.
enum class ExportOutcome {
  Finished,
  Cancelled,    // ends like a finished export; the file holds the lines written so far
  NoFrames,     // no file is made
  BadArgument,  // a frequency that gives no frame time; no file is made
  OpenFailed,   // the file could not be made
  WriteFailed,  // bytes did not reach the file, e.g. a full disk
};

// What one kind of export or import shares with the caller's polling thread.
// The working thread publishes stage and fraction; a second thread reads them
// and clears the run flag to cancel. Nothing here takes a lock.
//
// Stage, fraction and the report flag sit in one atomic word, so a poller
// always sees a stage with the fraction published together with it, and the
// report flag is cleared only if nothing was published in the meantime.
// The busy flag is not the run flag: a cancel clears the run flag at once,
// while the kind stays busy until its worker has returned.
class ExportRunState {
 public:
  // --- caller's second thread ---

  void Cancel() { run_.store(false, std::memory_order_release); }

  // Stage and fraction as they stand (CSV and BVH kinds).
  ExportProgress Peek() const;

  // FBX kinds: {0, 0.0} while the report flag is clear; otherwise stage and
  // fraction, and the report flag is cleared once a fraction of exactly 1.0
  // has been handed out.
  ExportProgress Report();

  // --- working thread ---

  // CSV and BVH kinds: no claim, the run flag is simply set.
  void SetRunning() { run_.store(true, std::memory_order_release); }
  bool Running() const { return run_.load(std::memory_order_acquire); }

  void Publish(ExportStage stage, float fraction);
  void PublishFraction(float fraction);
  // A new stage with the fraction as it stands (a failure where it happened).
  void PublishStage(ExportStage stage);

  // FBX kinds: claims the kind for one operation. Refused while another
  // operation of the kind has not returned: then the stage becomes Failed and
  // the running operation's fraction, report flag and run flag stay.
  // A successful claim sets the run flag, and the report flag when asked.
  bool TryClaim(bool report);
  // Claims the kind for an operation that publishes nothing (loading the
  // model export's settings, choosing the import's stack). A refusal leaves
  // the running operation and its progress as they are.
  bool TryClaimQuietly();
  // Ends a claimed operation: clears the run flag, then frees the kind.
  void Release();

  bool ReportFlag() const;
  // Whether an operation of the kind holds its claim (it may be winding down
  // after a cancel, with the run flag already clear).
  bool Busy() const { return busy_.load(std::memory_order_acquire); }

 private:
  static constexpr int kStageShift = 32;
  static constexpr std::uint64_t kFractionMask = 0xFFFFFFFFu;
  static constexpr std::uint64_t kStageMask = std::uint64_t{0xFF} << kStageShift;
  static constexpr std::uint64_t kReportBit = std::uint64_t{1} << 40;
  template <typename Change>
  void Update(Change change);
  static std::uint64_t Pack(ExportStage stage, float fraction, bool report);
  static ExportProgress Unpack(std::uint64_t word);

  std::atomic<std::uint64_t> word_{0};  // fraction bits 0..31, stage 32..39, report 40
  std::atomic<bool> run_{false};
  std::atomic<bool> busy_{false};
};

// The last stage of a CSV or BVH export: Finished with 1.0 after a finish or
// a cancel, Failed with 1.0 otherwise.
void PublishOutcome(ExportRunState& run, ExportOutcome outcome);

// Holds a claim for the life of one operation, so that every way out releases it.
class ExportClaim {
 public:
  // Chooses TryClaimQuietly: the claim of an operation that publishes nothing.
  struct Quiet {};

  ExportClaim(ExportRunState& state, bool report)
      : state_(state), claimed_(state.TryClaim(report)) {}
  ExportClaim(ExportRunState& state, Quiet) : state_(state), claimed_(state.TryClaimQuietly()) {}
  ExportClaim(const ExportClaim&) = delete;
  ExportClaim& operator=(const ExportClaim&) = delete;
  ~ExportClaim() {
    if (claimed_) state_.Release();
  }
  bool claimed() const { return claimed_; }

 private:
  ExportRunState& state_;
  bool claimed_;
};

}  // namespace KSVodoRoviv
