// Exports of the motion-data files and the streaming writer.

#include "kinovar/export_arguments.h"
#include "kinovar/export_guard.h"
#include "kinovar/kinovar.h"
#include "kinovar/library_state.h"
#include "motiondata/motion_file_reader.h"
#include "motiondata/motion_file_saver.h"
#include "motiondata/motion_stream.h"
#include "platform/console.h"
#include "platform/paths.h"

using namespace KSVodoRoviv;

namespace {

// All four arguments have the same type, so a swapped pair would still compile. Keep the order
// body, right, left, face at each call.
PartFlags Flags(std::uint8_t body, std::uint8_t right, std::uint8_t left, std::uint8_t face) {
  return {body, right, left, face};
}

}  // namespace

extern "C" {

// The record comes by value, so path is the only pointer to check here.
KINOVAR_API void SaveMD(MotionData md, const char* path) {
  GuardedCall("SaveMD", [&] {
    // The check has to come before Utf8ToLocalPath, so that a null path is never converted. The
    // other exports with a path keep the same order.
    if (!ArgumentsGiven("SaveMD", {{path, "path"}})) return;
    SaveMotionFile(Library().motion, md, platform::Utf8ToLocalPath(path), "SaveMD");
  });
}

KINOVAR_API void SaveMDMult(MotionData* persons, const char* path, uint32_t count) {
  GuardedCall("SaveMDMult", [&] {
    // Both pointers are required whatever the count is, so null persons are refused even for a
    // count of 0.
    if (!ArgumentsGiven("SaveMDMult", {{persons, "persons"}, {path, "path"}})) return;
    // The worker takes a signed int. Without this limit a count of 2147483648 would turn negative
    // in the cast below; 2147483647 still passes.
    if (count > static_cast<uint32_t>(INT32_MAX)) {
      return platform::PrintError("SaveMDMult", "count is out of range");
    }
    SaveMotionFileMulti(Library().motion, persons, static_cast<int>(count),
                        platform::Utf8ToLocalPath(path), "SaveMDMult");
  });
}

KINOVAR_API void GetLoadMDCount(const char* path, uint32_t* count) {
  GuardedCall("GetLoadMDCount", [&] {
    if (!ArgumentsGiven("GetLoadMDCount", {{path, "path"}, {count, "count"}})) return;
    ReadPersonCount(Library().motion, platform::Utf8ToLocalPath(path), count, "GetLoadMDCount");
  });
}

KINOVAR_API void LoadMD(const char* path, MotionData* md) {
  GuardedCall("LoadMD", [&] {
    if (!ArgumentsGiven("LoadMD", {{path, "path"}, {md, "md"}})) return;
    LoadMotionFile(Library().motion, platform::Utf8ToLocalPath(path), md, "LoadMD");
  });
}

// No array length is passed along, so the caller must provide room for as many records as the file
// holds. GetLoadMDCount reads that number beforehand.
KINOVAR_API void LoadMDMult(const char* path, MotionData* persons) {
  GuardedCall("LoadMDMult", [&] {
    if (!ArgumentsGiven("LoadMDMult", {{path, "path"}, {persons, "persons"}})) return;
    LoadMotionFileMulti(Library().motion, platform::Utf8ToLocalPath(path), persons, "LoadMDMult");
  });
}

// Only the pointers are checked. The frequency and the four flags reach the worker as they were
// given.
KINOVAR_API void WriteMDFileHead(const char* path, double* body, double* rightHand,
                                 double* leftHand, double frequency, uint8_t bodyFlag,
                                 uint8_t rightFlag, uint8_t leftFlag, uint8_t faceFlag) {
  GuardedCall("WriteMDFileHead", [&] {
    if (!ArgumentsGiven(
            "WriteMDFileHead",
            {{path, "path"}, {body, "body"}, {rightHand, "rightHand"}, {leftHand, "leftHand"}})) {
      return;
    }
    WriteFileHeader(Library().motion, platform::Utf8ToLocalPath(path), body, rightHand, leftHand,
                    frequency, Flags(bodyFlag, rightFlag, leftFlag, faceFlag), "WriteMDFileHead");
  });
}

KINOVAR_API void WriteMDFileHeadMult(const char* path, MotionData* persons, double frequency,
                                     uint8_t bodyFlag, uint8_t rightFlag, uint8_t leftFlag,
                                     uint8_t faceFlag, int count) {
  GuardedCall("WriteMDFileHeadMult", [&] {
    // A negative count is reported before any pointer is looked at.
    if (count < 0) return platform::PrintError("WriteMDFileHeadMult", "count is negative");
    if (!ArgumentsGiven("WriteMDFileHeadMult", {{path, "path"}})) return;
    // Persons are needed only when there are some: a count of 0 with null persons still reaches
    // the worker, while a count of 2 with null persons is refused.
    if (count > 0 && !ArgumentsGiven("WriteMDFileHeadMult", {{persons, "persons"}})) return;
    WriteFileHeaderMulti(Library().motion, platform::Utf8ToLocalPath(path), persons, count,
                         frequency, Flags(bodyFlag, rightFlag, leftFlag, faceFlag),
                         "WriteMDFileHeadMult");
  });
}

// No path is given here: the stream to append to has to come from the shared motion state, which
// the header exports also pass to their workers. The frames come by value, so there are no
// pointers to check.
KINOVAR_API void AppendFrameData(BodyFrame body, HandFrame right, HandFrame left, FaceFrame face) {
  GuardedCall("AppendFrameData", [&] {
    AppendFrameRecords(Library().motion, body, right, left, face, "AppendFrameData");
  });
}

KINOVAR_API void AppendFrameData_(MotionData* md) {
  GuardedCall("AppendFrameData_", [&] {
    if (!ArgumentsGiven("AppendFrameData_", {{md, "md"}})) return;
    // Uses the same worker as AppendFrameData_Mult, with md treated as an array of one record.
    AppendFirstFrames(Library().motion, md, 1, "AppendFrameData_");
  });
}

KINOVAR_API void AppendFrameData_Mult(MotionData* persons, int count) {
  GuardedCall("AppendFrameData_Mult", [&] {
    // Nothing to append is not an error: a count of 0 or below ends silently, even with null
    // persons, whereas WriteMDFileHeadMult reports a negative count.
    if (count < 1) return;
    if (!ArgumentsGiven("AppendFrameData_Mult", {{persons, "persons"}})) return;
    AppendFirstFrames(Library().motion, persons, count, "AppendFrameData_Mult");
  });
}

KINOVAR_API void CloseMDFile(void) {
  GuardedCall("CloseMDFile", [&] { CloseStream(Library().motion, "CloseMDFile"); });
}

}  // extern "C"
