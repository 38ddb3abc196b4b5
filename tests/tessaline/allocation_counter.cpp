#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
thread_local bool gCounting = false;
std::atomic<int> gAllocations{0};
}  // namespace

namespace testing_allocations {
void CountOnThisThread(bool on) { gCounting = on; }
int Count() { return gAllocations.load(); }
}  // namespace testing_allocations

void* operator new(std::size_t size) {
  if (gCounting) gAllocations.fetch_add(1);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
