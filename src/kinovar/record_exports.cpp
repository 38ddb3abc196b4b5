// Exports of the take records and the progress slots.

#include "kinovar/export_arguments.h"
#include "kinovar/export_guard.h"
#include "kinovar/kinovar.h"
#include "kinovar/library_state.h"
#include "motiondata/records.h"
#include "platform/console.h"

using namespace KSVodoRoviv;

extern "C" {

KINOVAR_API void CopyMD(MotionData* dst, MotionData src) {
  GuardedCall("CopyMD", [&] {
    if (!ArgumentGiven("CopyMD", dst, "dst")) return;
    // Here &src points at this call's own copy of the record. A false result shows only as a
    // message, since the export returns nothing.
    if (!CopyMotionData(dst, &src)) platform::PrintError("CopyMD", "out of memory");
  });
}

KINOVAR_API void DeleteMD(MotionData* md) {
  GuardedCall("DeleteMD", [&] {
    if (!ArgumentGiven("DeleteMD", md, "md")) return;
    FreeMotionData(md);
  });
}

KINOVAR_API void DeleteMDMuti(MotionData* records, int count) {
  GuardedCall("DeleteMDMuti", [&] {
    // A count of 0 or below needs no array: the loop is skipped, yet the closing line is still
    // printed.
    if (count > 0 && !ArgumentGiven("DeleteMDMuti", records, "records")) return;
    for (int i = 0; i < count; ++i) FreeMotionData(&records[i]);
    platform::PrintLine("释放资源完成");
  });
}

// The slot number is not checked here but goes straight to TakeProgress.
KINOVAR_API double GetProgress(int slot) {
  return GuardedCall("GetProgress", 0.0, [&] { return Library().motion.TakeProgress(slot); });
}

}  // extern "C"
