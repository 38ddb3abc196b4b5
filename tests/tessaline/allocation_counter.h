#pragma once

#include <cstddef>

// Counts the allocations made by threads that ask for it, and makes chosen
// allocations of other threads fail (the test binary replaces the global
// operator new).
namespace testing_allocations {
void CountOnThisThread(bool on);
int Count();

// The next `count` allocations of `size` bytes (of any size when 0) made by
// threads other than the calling one throw std::bad_alloc.
void FailOnOtherThreads(int count, std::size_t size = 0);
// Failures armed and not yet met.
int FailuresPending();
void StopFailing();
}  // namespace testing_allocations
