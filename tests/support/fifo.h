#pragma once

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <future>
#include <string>

namespace KSVodoRoviv::testing {

// Runs call on a thread of its own and tells whether it returned within a few
// seconds. A call that blocks on the FIFO (opening it, reading or writing
// it) is then released, by opening the FIFO's other end and draining it, so
// that a regression fails its test instead of hanging the suite.
template <typename Call>
bool ReturnsAtOnce(Call&& call, const std::string& fifo) {
  std::signal(SIGPIPE, SIG_IGN);  // a released writer may write into a closed FIFO
  auto done = std::async(std::launch::async, std::forward<Call>(call));
  if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return true;
  while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    const int end = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    if (end < 0) continue;
    char sink[4096];
    while (read(end, sink, sizeof sink) > 0) {
    }
    close(end);
  }
  return false;
}

}  // namespace KSVodoRoviv::testing
#endif
