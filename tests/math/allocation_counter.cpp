#include "math/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// In a file of its own, so that no inlined container code meets these
// definitions.
namespace {
thread_local bool gCounting = false;
thread_local bool gFailing = false;
std::atomic<int> gAllocations{0};
}  // namespace

namespace KSVodoRoviv::testing {
void CountAllocationsOnThisThread(bool on) { gCounting = on; }
int AllocationCount() { return gAllocations.load(); }
void FailAllocationsOnThisThread(bool on) { gFailing = on; }
}  // namespace KSVodoRoviv::testing

void* operator new(std::size_t size) {
  if (gCounting) gAllocations.fetch_add(1);
  if (gFailing) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
