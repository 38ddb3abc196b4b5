#pragma once

#include <cstddef>

// Test binaries that link kv_test_allocations replace the global operator new
// with one that can count allocations and make them fail on demand, so that
// tests can prove a path allocates nothing or survives running out of memory.
namespace KSVodoRoviv::testing {

// Counting, per thread.
void CountAllocationsOnThisThread(bool on);
int AllocationCount();

// While on, every allocation on this thread fails with std::bad_alloc.
void FailAllocationsOnThisThread(bool on);

// After `skip` further allocations (of `size` bytes only, when size is not 0),
// the next `count` fail, on any thread but, when spareThisThread, the caller's.
void ArmAllocationFailures(long skip, int count, std::size_t size = 0,
                           bool spareThisThread = false);
// Failures armed and not yet struck; DisarmAllocationFailures drops them.
int AllocationFailuresPending();
void DisarmAllocationFailures();

}  // namespace KSVodoRoviv::testing
