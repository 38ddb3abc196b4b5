#include "platform/module_lifetime.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace KSVodoRoviv::platform {

void KeepModuleLoaded() {
#if defined(_WIN32)
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCWSTR>(&KeepModuleLoaded), &self);
#endif
}

bool ProcessIsExiting() {
#if defined(_WIN32)
  using ShutdownQuery = BOOLEAN(WINAPI*)();
  static const auto query = reinterpret_cast<ShutdownQuery>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlDllShutdownInProgress")));
  return query != nullptr && query() != 0;
#else
  return false;
#endif
}

}  // namespace KSVodoRoviv::platform
