#include "support/allocation_control.h"

#include <atomic>
#include <cstdlib>
#include <new>

// In a file of its own, so that no inlined container code meets these definitions.
namespace {

thread_local bool gCounting = false;
thread_local bool gFailingHere = false;
thread_local bool gSpared = false;
std::atomic<int> gAllocations{0};
std::atomic<long> gSkipsLeft{0};
std::atomic<int> gFailuresLeft{0};
std::atomic<std::size_t> gFailingSize{0};

bool TakeArmedFailure(std::size_t size) {
  if (gSpared || gFailuresLeft.load(std::memory_order_acquire) <= 0) return false;
  const std::size_t wanted = gFailingSize.load(std::memory_order_relaxed);
  if (wanted != 0 && wanted != size) return false;
  if (gSkipsLeft.fetch_sub(1) > 0) return false;
  int left = gFailuresLeft.load(std::memory_order_acquire);
  while (left > 0) {
    if (gFailuresLeft.compare_exchange_weak(left, left - 1)) return true;
  }
  return false;
}

}  // namespace

namespace KSVodoRoviv::testing {

void CountAllocationsOnThisThread(bool on) { gCounting = on; }
int AllocationCount() { return gAllocations.load(); }
void FailAllocationsOnThisThread(bool on) { gFailingHere = on; }

void ArmAllocationFailures(long skip, int count, std::size_t size, bool spareThisThread) {
  gSpared = spareThisThread;
  gFailingSize.store(size, std::memory_order_relaxed);
  gSkipsLeft.store(skip, std::memory_order_relaxed);
  gFailuresLeft.store(count, std::memory_order_release);
}

int AllocationFailuresPending() { return gFailuresLeft.load(); }

void DisarmAllocationFailures() {
  gFailuresLeft.store(0);
  gSpared = false;
}

}  // namespace KSVodoRoviv::testing

void* operator new(std::size_t size) {
  if (gCounting) gAllocations.fetch_add(1);
  if (gFailingHere || TakeArmedFailure(size)) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// Arrays too, also where a sanitizer's runtime would not pass them on.
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The standard library takes temporary buffers (stable_sort) from the nothrow
// form and hands them back through the replaced delete, so it must come from here too.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
