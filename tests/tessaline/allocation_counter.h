#pragma once

// Counts the allocations made by threads that ask for it (the test binary
// replaces the global operator new).
namespace testing_allocations {
void CountOnThisThread(bool on);
int Count();
}  // namespace testing_allocations
