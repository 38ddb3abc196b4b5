#pragma once

#include <string>
#include <string_view>

#include "kinovar/kinovar.h"
#include "motiondata/motion_data_state.h"
#include "motiondata/motion_file_format.h"

namespace KSVodoRoviv {

// The streaming writer: one header call opens the state's stream file and
// writes the header, each append writes one frame, the close ends the file.
// Every record is flushed as soon as it is written, so the file always loads
// with all of its complete frames. The stream keeps the parts and persons its
// header announced. A stream that cannot be opened or written prints one
// error line under the export's name; appends to a closed stream do nothing.

// body holds 23 x 3 reference positions, rightHand and leftHand 20 x 3 each.
void WriteFileHeader(MotionDataState& state, std::string localPath, const double* body,
                     const double* rightHand, const double* leftHand, double frequency,
                     const PartFlags& flags, std::string_view exportName);

// The persons' reference positions with one frequency for all.
void WriteFileHeaderMulti(MotionDataState& state, std::string localPath, const MotionData* persons,
                          int count, double frequency, const PartFlags& flags,
                          std::string_view exportName);

// One frame of a single-person stream. Frames whose timestamp is 0 are stamped
// with the milliseconds since the library was loaded.
void AppendFrameRecords(MotionDataState& state, const BodyFrame& body, const HandFrame& rightHand,
                        const HandFrame& leftHand, const FaceFrame& face,
                        std::string_view exportName);

// Frame 0 of each person's parts (zero frames for absent parts), persons in
// order; count must be the person count of the header.
void AppendFirstFrames(MotionDataState& state, const MotionData* persons, int count,
                       std::string_view exportName);

void CloseStream(MotionDataState& state, std::string_view exportName);

}  // namespace KSVodoRoviv
