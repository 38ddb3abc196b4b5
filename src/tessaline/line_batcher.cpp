#include "tessaline/line_batcher.h"

#include "platform/console.h"

namespace KSVodoRoviv {

void LineBatcher::Add(std::string_view line) noexcept {
  try {
    const std::lock_guard<std::mutex> hold(lock_);
    pending_.reserve(pending_.size() + line.size() + 1);  // the only step that can fail
    pending_.append(line);
    pending_.push_back('\n');
  } catch (...) {
    return;  // out of memory: this line is lost
  }
  Flush();
}

void LineBatcher::Flush() noexcept {
  for (;;) {
    if (writing_.exchange(true, std::memory_order_acquire))
      return;  // the writer will see our lines
    try {
      std::string batch;
      {
        const std::lock_guard<std::mutex> hold(lock_);
        batch.swap(pending_);
      }
      if (!batch.empty()) {
        batch.pop_back();  // PrintLine ends the last line itself
        platform::PrintLine(batch);
      }
    } catch (...) {
      // Out of memory while converting: this batch is lost, the writing goes on.
    }
    writing_.store(false, std::memory_order_release);
    try {
      const std::lock_guard<std::mutex> hold(lock_);
      if (pending_.empty()) return;  // else lines came in while writing: write them too
    } catch (...) {
      return;
    }
  }
}

}  // namespace KSVodoRoviv
