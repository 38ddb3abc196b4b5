#pragma once

namespace KSVodoRoviv::platform {

// Keeps the shared library that holds this code mapped until the process ends.
// A library that starts threads calls it first: on Windows its clean-up runs
// under the loader lock, where no thread can be joined, so unloading it while
// its threads run could only hang or crash. Elsewhere unloading runs the
// clean-up normally and this does nothing.
void KeepModuleLoaded();

// True while the process is ending (its other threads already stopped by the
// system, as on Windows). Clean-up then must not wait for threads nor take
// locks that those threads may have held.
bool ProcessIsExiting();

}  // namespace KSVodoRoviv::platform
