/*
 * Replaces the global operator new and delete of the test binary, so that the plain, sized and
 * array forms pass a counter and a failure switch on their way to malloc and free. A thread opts
 * in to counting for itself, but the total is shared and not reset here, so a caller compares
 * Count() before and after.
 */
#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
thread_local bool gCounting = false;
thread_local bool gSpared = false;  // the thread that arms failures
std::atomic<int> gAllocations{0};
std::atomic<int> gFailuresLeft{0};
std::atomic<std::size_t> gFailingSize{0};

bool TakeFailure(std::size_t size) {
  if (gSpared) return false;
  int left = gFailuresLeft.load(std::memory_order_acquire);
  while (left > 0) {
    const std::size_t wanted = gFailingSize.load(std::memory_order_relaxed);
    if (wanted != 0 && wanted != size) return false;
    // A failed exchange reloads left, so threads racing for the last armed failure cannot both
    // take it.
    if (gFailuresLeft.compare_exchange_weak(left, left - 1)) return true;
  }
  return false;
}
}  // namespace

namespace testing_allocations {
void CountOnThisThread(bool on) { gCounting = on; }
int Count() { return gAllocations.load(); }

void FailOnOtherThreads(int count, std::size_t size) {
  gSpared = true;
  gFailingSize.store(size, std::memory_order_relaxed);
  // Stored last with release: a thread that sees the new count also sees its size.
  gFailuresLeft.store(count, std::memory_order_release);
}
int FailuresPending() { return gFailuresLeft.load(); }
void StopFailing() { gFailuresLeft.store(0); }
}  // namespace testing_allocations

void* operator new(std::size_t size) {
  if (gCounting) gAllocations.fetch_add(1);
  if (TakeFailure(size)) throw std::bad_alloc();
  // malloc(0) may return null, which would read as out of memory.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// Arrays too, also where a sanitizer's runtime would not pass them on.
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
