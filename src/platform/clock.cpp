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

}  // namespace KSVodoRoviv::platform
