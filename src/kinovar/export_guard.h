#pragma once

#include <exception>
#include <new>
#include <utility>

#include "platform/console.h"

namespace KSVodoRoviv {

// Runs the body of an exported call so that no exception leaves it. A failure
// prints one "Error(<export>): <reason>" line and yields the call's own
// failure result.
template <typename Result, typename Body>
Result GuardedCall(const char* exportName, Result failure, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (const std::bad_alloc&) {
    platform::PrintError(exportName, "out of memory");
  } catch (const std::exception& e) {
    platform::PrintError(exportName, e.what());
  } catch (...) {
    platform::PrintError(exportName, "unexpected failure");
  }
  return failure;
}

template <typename Body>
void GuardedCall(const char* exportName, Body&& body) noexcept {
  GuardedCall(exportName, 0, [&] {
    std::forward<Body>(body)();
    return 0;
  });
}

}  // namespace KSVodoRoviv
