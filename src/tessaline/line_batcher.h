#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

namespace KSVodoRoviv {

// Console lines from many sender threads, written in batches: a thread adds
// its line without waiting for the console, and whichever thread finds no
// write in progress writes everything pending at once. No line is lost and
// each thread's lines keep their order. Neither call throws: a line that
// finds no memory is lost, and the lines after it still go out.
class LineBatcher {
 public:
  void Add(std::string_view line) noexcept;
  // Writes what is pending; also called once the writers have ended.
  void Flush() noexcept;

 private:
  std::mutex lock_;  // guards pending_ only, never held while writing
  std::string pending_;
  std::atomic<bool> writing_{false};
};

}  // namespace KSVodoRoviv
