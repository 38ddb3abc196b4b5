#include "kinovar/library_state.h"

namespace KSVodoRoviv {

namespace {
// Built at load, after the runtime's own objects; members in declaration order.
LibraryState gLibrary;
}  // namespace

LibraryState& Library() { return gLibrary; }

}  // namespace KSVodoRoviv
