#include "tessaline/line_batcher.h"

#include "platform/console.h"

namespace KSVodoRoviv {

void LineBatcher::Add(std::string_view line) {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    pending_.append(line);
    pending_.push_back('\n');
  }
  Flush();
}

void LineBatcher::Flush() {
  for (;;) {
    if (writing_.exchange(true, std::memory_order_acquire))
      return;  // the writer will see our lines
    std::string batch;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      batch.swap(pending_);
    }
    if (!batch.empty()) {
      batch.pop_back();  // PrintLine ends the last line itself
      platform::PrintLine(batch);
    }
    writing_.store(false, std::memory_order_release);
    const std::lock_guard<std::mutex> hold(lock_);
    if (pending_.empty()) return;  // else lines came in while writing: write them too
  }
}

}  // namespace KSVodoRoviv
