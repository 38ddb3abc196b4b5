#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace KSVodoRoviv::platform {

double ElapsedMilliseconds() {
  using Milliseconds = std::chrono::duration<double, std::milli>;
  return Milliseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SleepMilliseconds(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::tm LocalTime(std::time_t when) {
  std::tm local{};
  // std::localtime shares one buffer between threads; both systems have a
  // form that fills the caller's.
#if defined(_WIN32)
  if (localtime_s(&local, &when) != 0) return std::tm{};
#else
  if (localtime_r(&when, &local) == nullptr) return std::tm{};
#endif
  return local;
}

}  // namespace KSVodoRoviv::platform
