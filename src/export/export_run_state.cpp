/*
 * Keeps stage, fraction and report flag in one atomic 64-bit word, so a reader decodes one
 * consistent snapshot from a single load. The publishing methods go through Update, which rebuilds
 * the word from its latest value and so keeps the fields they do not change. Claims use a separate
 * busy flag, taken before the run flag is set and freed after it is cleared.
 */
#include "export/export_run_state.h"

#include <bit>

namespace KSVodoRoviv {

// Working at 0.5 with the report flag set packs to 0x1023F000000: report bit 40, stage 2, then the
// float's own bits.
std::uint64_t ExportRunState::Pack(ExportStage stage, float fraction, bool report) {
  return std::uint64_t{std::bit_cast<std::uint32_t>(fraction)} |
         (std::uint64_t{static_cast<std::uint8_t>(stage)} << kStageShift) |
         (report ? kReportBit : 0);
}

ExportProgress ExportRunState::Unpack(std::uint64_t word) {
  ExportProgress progress;
  progress.stage = static_cast<std::int32_t>((word & kStageMask) >> kStageShift);
  progress.fraction = std::bit_cast<float>(static_cast<std::uint32_t>(word));
  return progress;
}

ExportProgress ExportRunState::Peek() const {
  return Unpack(word_.load(std::memory_order_acquire));
}

ExportProgress ExportRunState::Report() {
  std::uint64_t word = word_.load(std::memory_order_acquire);
  if ((word & kReportBit) == 0) return ExportProgress{0, 0.0f};
  const ExportProgress progress = Unpack(word);
  if (progress.fraction == 1.0f) {
    // Fails only when the worker published again; the next poll shows that.
    word_.compare_exchange_strong(word, word & ~kReportBit, std::memory_order_acq_rel);
  }
  return progress;
}

template <typename Change>
void ExportRunState::Update(Change change) {
  std::uint64_t word = word_.load(std::memory_order_relaxed);
  // A failed exchange reloads word, so change runs again on the fresh value; it may run several
  // times and must have no side effects.
  while (!word_.compare_exchange_weak(word, change(word), std::memory_order_acq_rel)) {
  }
}

void ExportRunState::Publish(ExportStage stage, float fraction) {
  Update([&](std::uint64_t word) { return Pack(stage, fraction, (word & kReportBit) != 0); });
}

void ExportRunState::PublishFraction(float fraction) {
  Update([&](std::uint64_t word) {
    return (word & ~kFractionMask) | std::bit_cast<std::uint32_t>(fraction);
  });
}

void ExportRunState::PublishStage(ExportStage stage) {
  const std::uint64_t stageBits = Pack(stage, 0.0f, false);
  Update([&](std::uint64_t word) { return (word & ~kStageMask) | stageBits; });
}

bool ExportRunState::TryClaim(bool report) {
  if (busy_.exchange(true, std::memory_order_acq_rel)) {
    PublishStage(ExportStage::Failed);
    return false;
  }
  run_.store(true, std::memory_order_release);
  if (report) word_.fetch_or(kReportBit, std::memory_order_acq_rel);
  return true;
}

bool ExportRunState::TryClaimQuietly() { return !busy_.exchange(true, std::memory_order_acq_rel); }

void ExportRunState::Release() {
  // The run flag goes first: were the kind freed before, a new claim could set its run flag and
  // have it cleared here.
  run_.store(false, std::memory_order_release);
  busy_.store(false, std::memory_order_release);
}

bool ExportRunState::ReportFlag() const {
  return (word_.load(std::memory_order_acquire) & kReportBit) != 0;
}

void PublishOutcome(ExportRunState& run, ExportOutcome outcome) {
  const bool finished = outcome == ExportOutcome::Finished || outcome == ExportOutcome::Cancelled;
  run.Publish(finished ? ExportStage::Finished : ExportStage::Failed, 1.0f);
}

}  // namespace KSVodoRoviv
