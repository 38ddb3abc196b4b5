#pragma once

#include "motiondata/motion_data_state.h"

namespace KSVodoRoviv {

// The process-wide objects of the offline library, built when it is loaded and
// destroyed in reverse order when it is unloaded. Only the exported functions
// reach them; workers get what they need as arguments.
struct LibraryState {
  MotionDataState motion;
};

LibraryState& Library();

}  // namespace KSVodoRoviv
