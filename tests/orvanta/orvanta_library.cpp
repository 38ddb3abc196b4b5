/*
 * Loads the library under test at run time and looks up its functions by name, so the tests go
 * through the real exports. The constructor fills calls_ and records what went wrong in missing_
 * instead of throwing. The handle is kept until destruction, and the pointers in calls_ must not
 * be used after that.
 */
#include "orvanta/orvanta_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace orvanta_test {
namespace {

#if defined(_WIN32)
void* Open(const char* path) { return reinterpret_cast<void*>(LoadLibraryA(path)); }
void* Find(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void Shut(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
#else
// RTLD_NOW makes an unresolved symbol fail the load itself and not a later call in the middle of a
// test.
void* Open(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
void* Find(void* handle, const char* name) { return dlsym(handle, name); }
void Shut(void* handle) { dlclose(handle); }
#endif

template <typename Fn>
void Resolve(void* handle, const char* name, Fn& slot, std::string& missing) {
  slot = reinterpret_cast<Fn>(Find(handle, name));
  // Lookup goes on after a failure, so the text lists every absent name, as in "missing export A,
  // B".
  if (slot == nullptr) missing += std::string(missing.empty() ? "missing export " : ", ") + name;
}

}  // namespace

OrvantaLibrary::OrvantaLibrary() {
  handle_ = Open(ORVANTA_LIBRARY_PATH);
  if (handle_ == nullptr) {
    missing_ = std::string("cannot load ") + ORVANTA_LIBRARY_PATH;
    return;
  }
// The macro takes the export's name and the slot from one word, so the two cannot drift apart.
#define ORVANTA_RESOLVE(name) Resolve(handle_, #name, calls_.name, missing_)
  ORVANTA_RESOLVE(InitialAllVRCalibration);
  ORVANTA_RESOLVE(InitialAllVRCalibrationV2);
  ORVANTA_RESOLVE(GetAllVRCalibrationData);
  ORVANTA_RESOLVE(GetAllRTracker);
  ORVANTA_RESOLVE(GetAllLTracker);
  ORVANTA_RESOLVE(GetAllVRGlasses);
  ORVANTA_RESOLVE(GetAllGlove);
  ORVANTA_RESOLVE(ResetAllVRCalibration);
  ORVANTA_RESOLVE(InitialRHand);
  ORVANTA_RESOLVE(InitialLHand);
  ORVANTA_RESOLVE(GetCalculationDataRHand);
  ORVANTA_RESOLVE(GetCalculationDataLHand);
  ORVANTA_RESOLVE(InitialDoubleCalibration);
  ORVANTA_RESOLVE(GetDoubleHandCalibrationData);
  ORVANTA_RESOLVE(ResetDoubleHandCalibration);
  ORVANTA_RESOLVE(Close);
#undef ORVANTA_RESOLVE
}

OrvantaLibrary::~OrvantaLibrary() {
  if (handle_ != nullptr) Shut(handle_);
}

}  // namespace orvanta_test
