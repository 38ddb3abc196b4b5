#pragma once

// Counts the allocations made by threads that ask for it (the math test
// binary replaces the global operator new).
namespace KSVodoRoviv::testing {
void CountAllocationsOnThisThread(bool on);
int AllocationCount();
// While on, every allocation on this thread fails with std::bad_alloc.
void FailAllocationsOnThisThread(bool on);
}  // namespace KSVodoRoviv::testing
