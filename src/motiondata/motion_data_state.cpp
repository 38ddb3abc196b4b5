#include "motiondata/motion_data_state.h"

#include <algorithm>

#include "math/skeleton_tables.h"

namespace KSVodoRoviv {

MotionDataState::MotionDataState() {
  for (std::size_t j = 0; j < bodyParents.size(); ++j) {
    bodyParents[j] = std::max(kBodyParents[j], 0);
  }
  for (std::size_t j = 0; j < handParents.size(); ++j) {
    handParents[j] = std::max(kHandParents[j], 0);
  }
  for (auto& slot : progress_) slot.store(0.0, std::memory_order_relaxed);
}

double MotionDataState::TakeProgress(int slot) {
  if (slot < 0 || slot >= kProgressSlotCount) return 0.0;
  double value = progress_[slot].load(std::memory_order_relaxed);
  if (value == 1.0) {
    // Exactly one reader sees the finished value.
    if (!progress_[slot].compare_exchange_strong(value, 0.0)) return value;
  }
  return value;
}

bool EndsWithIgnoreCase(std::string_view name, std::string_view suffix) {
  if (suffix.size() > name.size()) return false;
  const auto lower = [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  };
  const std::string_view tail = name.substr(name.size() - suffix.size());
  return std::equal(tail.begin(), tail.end(), suffix.begin(),
                    [&](char a, char b) { return lower(a) == lower(b); });
}

}  // namespace KSVodoRoviv
