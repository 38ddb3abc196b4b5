/*
 * Holds the tables that define the byte format of each record kind. A row gives the coding, the
 * member's place in the struct, the element count, the byte widths and scales for the short and
 * then the long form, and the lowest version that has the field. Rows stand in file order without
 * padding, so moving, resizing or removing one changes the format of existing files. As a check,
 * the long header takes 189 * 3 + 2 = 569 bytes and the short one 189 * 2 + 2 = 380.
 */
#include "motiondata/record_layout.h"

#include <array>
#include <climits>
#include <cstddef>

#include "kinovar/kinovar.h"

namespace KSVodoRoviv {

namespace {

// Lower than any version number, so these fields are present even for the negative versions of the
// legacy form.
constexpr int kAlways = INT_MIN;

// Scales: quaternions 1e4, positions 1e5 (0.01 mm), header positions 1e3 in
// the short form; face weights 1e2, frequency 1e1.
constexpr std::array kHeaderLayout = {
    FieldSpec{FieldCoding::Scaled, offsetof(MotionData, bodyRefPos), 69, 2, 3, 1000, 100000,
              kAlways},
    FieldSpec{FieldCoding::Scaled, offsetof(MotionData, rightHandRefPos), 60, 2, 3, 1000, 100000,
              kAlways},
    FieldSpec{FieldCoding::Scaled, offsetof(MotionData, leftHandRefPos), 60, 2, 3, 1000, 100000,
              kAlways},
    FieldSpec{FieldCoding::Scaled, offsetof(MotionData, frequency), 1, 2, 2, 10, 10, kAlways},
};

// Only the root of jointPos is stored; the other joints and the contact points
// come from forward kinematics after a load.
constexpr std::array kBodyLayout = {
    FieldSpec{FieldCoding::Scaled, offsetof(BodyFrame, segmentQuat), 92, 2, 2, 10000, 10000,
              kAlways},
    FieldSpec{FieldCoding::Scaled, offsetof(BodyFrame, jointPos), 3, 3, 3, 100000, 100000, kAlways},
    FieldSpec{FieldCoding::Scaled, offsetof(BodyFrame, storedBlockA), 21, 2, 2, 300, 1000, kAlways},
    FieldSpec{FieldCoding::Scaled, offsetof(BodyFrame, storedBlockB), 21, 2, 2, 300, 400, kAlways},
    FieldSpec{FieldCoding::ContactByte, offsetof(BodyFrame, rightFootContact), 1, 1, 1, 1, 1,
              kAlways},
    FieldSpec{FieldCoding::ContactByte, offsetof(BodyFrame, leftFootContact), 1, 1, 1, 1, 1,
              kAlways},
    FieldSpec{FieldCoding::Scaled, offsetof(BodyFrame, rootVelocity), 3, 2, 3, 1000, 100000,
              kAlways},
    FieldSpec{FieldCoding::CodeByte, offsetof(BodyFrame, supportCode), 1, 1, 1, 1, 1, kAlways},
    FieldSpec{FieldCoding::CodeByte, offsetof(BodyFrame, supportSubCode), 1, 1, 1, 1, 1, kAlways},
    FieldSpec{FieldCoding::FlagByte, offsetof(BodyFrame, airborne), 1, 1, 1, 1, 1, kAlways},
    FieldSpec{FieldCoding::FlagByte, offsetof(BodyFrame, extraFlags), 3, 1, 1, 1, 1, 2},
    FieldSpec{FieldCoding::Scaled, offsetof(BodyFrame, extraVectors), 9, 3, 3, 100000, 100000, 2},
    FieldSpec{FieldCoding::Scaled, offsetof(BodyFrame, extraQuats), 12, 2, 2, 10000, 10000, 2},
    FieldSpec{FieldCoding::Timestamp, offsetof(BodyFrame, timestamp), 1, 4, 4, 1, 1, 3},
};

// The 80 quaternion values are 20 joints of four. A version 4 record takes 203 bytes: 181 for the
// first four rows, 18 for the three that start at version 2, and 4 for the timestamp. The wrist
// position has the same width in both forms but half the scale in the short one, so it reaches
// twice as far at half the resolution.
constexpr std::array kHandLayout = {
    FieldSpec{FieldCoding::Scaled, offsetof(HandFrame, jointQuat), 80, 2, 2, 10000, 10000, kAlways},
    FieldSpec{FieldCoding::Scaled, offsetof(HandFrame, wristPos), 3, 3, 3, 50000, 100000, kAlways},
    FieldSpec{FieldCoding::Scaled, offsetof(HandFrame, storedVectorA), 3, 2, 2, 300, 1000, kAlways},
    FieldSpec{FieldCoding::Scaled, offsetof(HandFrame, storedVectorB), 3, 2, 2, 300, 400, kAlways},
    FieldSpec{FieldCoding::FlagByte, offsetof(HandFrame, handFlag), 1, 1, 1, 1, 1, 2},
    FieldSpec{FieldCoding::Scaled, offsetof(HandFrame, extraVector), 3, 3, 3, 100000, 100000, 2},
    FieldSpec{FieldCoding::Scaled, offsetof(HandFrame, extraQuat), 4, 2, 2, 10000, 10000, 2},
    FieldSpec{FieldCoding::Timestamp, offsetof(HandFrame, timestamp), 1, 4, 4, 1, 1, 3},
};

// Both forms use the same widths and scales here, so only the version thresholds change the
// length: 112 bytes at version 0, 164 from version 1 and 168 from version 3.
constexpr std::array kFaceLayout = {
    FieldSpec{FieldCoding::Scaled, offsetof(FaceFrame, weights), 52, 2, 2, 100, 100, kAlways},
    FieldSpec{FieldCoding::Scaled, offsetof(FaceFrame, extraQuat), 4, 2, 2, 10000, 10000, kAlways},
    FieldSpec{FieldCoding::Scaled, offsetof(FaceFrame, extraValues), 26, 2, 2, 100, 100, 1},
    FieldSpec{FieldCoding::Timestamp, offsetof(FaceFrame, timestamp), 1, 4, 4, 1, 1, 3},
};

}  // namespace

// The tables have static storage, so the returned spans stay valid while the program runs and can
// be kept without copying.
std::span<const FieldSpec> HeaderLayout() { return kHeaderLayout; }
std::span<const FieldSpec> BodyLayout() { return kBodyLayout; }
std::span<const FieldSpec> HandLayout() { return kHandLayout; }
std::span<const FieldSpec> FaceLayout() { return kFaceLayout; }

}  // namespace KSVodoRoviv
