#pragma once

#include <exception>
#include <new>
#include <string_view>

#include "platform/console.h"

namespace KSVodoRoviv {

// Runs (part of) the body of a thread the library started. Whatever it throws
// ends that part with one line "Error(<exportName>): <what>: <reason>" instead
// of ending the host process. True when the body returned normally.
template <typename Body>
bool RunGuarded(std::string_view exportName, std::string_view what, Body&& body) noexcept {
  try {
    body();
    return true;
  } catch (const std::bad_alloc&) {
    platform::PrintErrorNoThrow(exportName, {what, ": out of memory"});
  } catch (const std::exception& e) {
    platform::PrintErrorNoThrow(exportName, {what, ": ", e.what()});
  } catch (...) {
    platform::PrintErrorNoThrow(exportName, {what, ": unexpected failure"});
  }
  return false;
}

}  // namespace KSVodoRoviv
