#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

namespace KSVodoRoviv {

// Console lines from many sender threads, written in batches: a thread adds
// its line without waiting for the console, and whichever thread finds no
// write in progress writes everything pending at once. No line is lost and
// each thread's lines keep their order.
class LineBatcher {
 public:
  void Add(std::string_view line);
  // Writes what is pending; also called once the writers have ended.
  void Flush();

 private:
  std::mutex lock_;  // guards pending_ only, never held while writing
  std::string pending_;
  std::atomic<bool> writing_{false};
};

}  // namespace KSVodoRoviv
