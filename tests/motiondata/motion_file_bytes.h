/*
 * Builds motion-data files in memory from small integer seeds and checks loaded takes against the
 * same seeds. VersionedFile and LegacyFile write the header and then the records of each frame
 * through Writer, scrambling every record on its own. ExpectTake recomputes the stored integers
 * from person, frame and part, divides them by the version's scale and compares. Each record
 * builder therefore has an Expect partner, and a change to a field's order, width or word index
 * has to be made in both.
 */
#pragma once

// Motion-data files laid out byte by byte from the format's description, with
// a scrambler that runs the four passes one after the other. Nothing here uses
// the library's encoder, so the readers are tested against an independent
// picture of the format.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "kinovar/kinovar.h"

namespace KSVodoRoviv::file_bytes {

using Bytes = std::vector<std::uint8_t>;

// Stands unscrambled at the front of versioned files; legacy files go without it.
inline constexpr std::array<std::uint8_t, 16> kSignature = {
    0xE3, 0xF5, 0x8C, 0x23, 0x26, 0x42, 0xD6, 0x41, 0xD0, 0x3E, 0xED, 0x59, 0x32, 0x40, 0x9D, 0x79};

// The scrambler, pass by pass.
inline Bytes ScrambleByPasses(const Bytes& in) {
  // Each table holds the numbers 0 to 7 once, so a pass moves bytes or bits without losing any.
  constexpr int kBlock1[8] = {3, 6, 0, 5, 7, 1, 4, 2};
  constexpr int kBits1[8] = {5, 2, 7, 0, 6, 3, 1, 4};
  constexpr int kBlock2[8] = {6, 4, 7, 1, 0, 2, 5, 3};
  constexpr int kBits2[8] = {2, 7, 4, 6, 1, 0, 3, 5};
  const auto blockPass = [](const Bytes& a, const int* p) {
    Bytes out = a;
    // Starts from a copy because a tail shorter than eight bytes stays in place: of 380 bytes, the
    // last four are not moved.
    for (std::size_t k = 0; k + 8 <= a.size(); k += 8) {
      for (int j = 0; j < 8; ++j) out[k + j] = a[k + p[j]];
    }
    return out;
  };
  const auto bitPass = [](const Bytes& a, const int* p) {
    Bytes out(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      int v = 0;
      // Bit j of the result is bit p[j] of the source; with kBits1, 0x20 becomes 0x01.
      for (int j = 0; j < 8; ++j) v |= ((a[i] >> p[j]) & 1) << j;
      out[i] = static_cast<std::uint8_t>(v);
    }
    return out;
  };
  // Runs from the inside out. Swapping the two block tables, or the two bit tables, would give
  // other bytes.
  return bitPass(blockPass(bitPass(blockPass(in, kBlock1), kBits1), kBlock2), kBits2);
}

// Collects a file or a record from front to back.
struct Writer {
  Bytes bytes;
  // Two's complement in `width` big-endian bytes.
  void Int(std::int64_t value, int width) {
    // Unsigned shifts keep the two's complement pattern: -40 in two bytes gives FF D8. Bytes above
    // the width are dropped without notice, so the value has to fit.
    const auto u = static_cast<std::uint64_t>(value);
    for (int j = width - 1; j >= 0; --j) bytes.push_back(static_cast<std::uint8_t>(u >> (8 * j)));
  }
  void Append(const Bytes& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
};

// Versions 0 and 2 store reference positions and root velocity in three bytes, the others in two,
// and several scales differ along with them.
inline bool LongForm(int version) { return version == 0 || version == 2; }

// Stored integers of a record, derived from a seed so that every field of
// every frame differs.
inline std::int64_t QuatWord(int seed, int k) { return (seed * 31 + k * 7) % 20001 - 10000; }
// Starts at -40, so negative values are covered too. It goes into two bytes: seed + k up to 10,935
// gives 32,765, which still fits.
inline std::int64_t SmallWord(int seed, int k) { return (seed + k) * 3 - 40; }
// Goes into three bytes, which seeds up to 8388 do not overflow.
inline std::int64_t WideWord(int seed, int k) { return seed * 1000 + k - 500; }
inline std::uint32_t Stamp(int seed) { return static_cast<std::uint32_t>(seed) * 20u; }

// 189 reference coordinates, 23 body joints and 20 for each hand with three values each, then the
// frequency in tenths. This makes 380 bytes in the short form and 569 in the long one.
inline Bytes HeaderRecord(int version, int seed, int frequencyTenths) {
  Writer w;
  const int width = LongForm(version) ? 3 : 2;
  for (int k = 0; k < 189; ++k) w.Int(SmallWord(seed, k), width);
  w.Int(frequencyTenths, 2);
  return w.bytes;
}

inline void ExpectHeader(const MotionData& md, int version, int seed, int frequencyTenths) {
  const double scale = LongForm(version) ? 100000.0 : 1000.0;
  for (int k = 0; k < 189; ++k) {
    // Splits the flat index over three arrays: 0 to 68 body, 69 to 128 right hand, 129 to 188 left
    // hand.
    const double* value = k < 69    ? &md.bodyRefPos[0][0] + k
                          : k < 129 ? &md.rightHandRefPos[0][0] + (k - 69)
                                    : &md.leftHandRefPos[0][0] + (k - 129);
    // A failed ASSERT leaves this function only; the calling check goes on.
    ASSERT_DOUBLE_EQ(*value, SmallWord(seed, k) / scale) << "header value " << k;
  }
  EXPECT_DOUBLE_EQ(md.frequency, frequencyTenths / 10.0);
}

// The length depends on the version alone: 291 bytes for 0, 288 for 1 and the legacy form, 345 for
// 2, 346 from 3 on.
inline Bytes BodyRecord(int version, int seed) {
  const bool wide = LongForm(version);
  Writer w;
  for (int k = 0; k < 92; ++k) w.Int(QuatWord(seed, k), 2);
  for (int k = 0; k < 3; ++k) w.Int(WideWord(seed, k), 3);
  for (int k = 0; k < 42; ++k) w.Int(SmallWord(seed, k), 2);
  // The two contact flags are always opposite, so a reader that swaps the feet is caught.
  w.Int(seed % 2, 1);
  w.Int(1 - seed % 2, 1);
  for (int k = 0; k < 3; ++k)
    w.Int(wide ? WideWord(seed, k + 10) : SmallWord(seed, k + 50), wide ? 3 : 2);
  w.Int(3 + seed % 7, 1);
  w.Int(2, 1);
  w.Int(seed % 2 ? 5 : 0, 1);  // any non-zero airborne byte reads as 1
  if (version >= 2) {
    // Like the airborne byte, a 7 here is expected back as 1.
    w.Int(seed % 2 ? 7 : 0, 1);
    w.Int(1, 1);
    w.Int(0, 1);
    // The offsets 20 and 100 keep these words apart from the root and segment words of the same
    // seed.
    for (int k = 0; k < 9; ++k) w.Int(WideWord(seed, k + 20), 3);
    for (int k = 0; k < 12; ++k) w.Int(QuatWord(seed, k + 100), 2);
  }
  if (version >= 3) w.Int(Stamp(seed), 4);
  return w.bytes;
}

inline void ExpectBody(const BodyFrame& b, int version, int seed) {
  const bool wide = LongForm(version);
  for (int k = 0; k < 92; ++k) {
    ASSERT_DOUBLE_EQ(b.segmentQuat[k / 4][k % 4], QuatWord(seed, k) / 10000.0) << k;
  }
  // The record holds the root's position alone, so the other joints are not compared here.
  for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(b.jointPos[0][k], WideWord(seed, k) / 100000.0);
  for (int k = 0; k < 21; ++k) {
    // The blocks lie one after the other, 21 words each. In the long form they have different
    // scales, 1000 and 400; in the short form both use 300.
    EXPECT_DOUBLE_EQ(b.storedBlockA[k / 3][k % 3], SmallWord(seed, k) / (wide ? 1000.0 : 300.0));
    EXPECT_DOUBLE_EQ(b.storedBlockB[k / 3][k % 3],
                     SmallWord(seed, k + 21) / (wide ? 400.0 : 300.0));
  }
  EXPECT_EQ(b.rightFootContact, seed % 2);
  EXPECT_EQ(b.leftFootContact, 1 - seed % 2);
  for (int k = 0; k < 3; ++k) {
    EXPECT_DOUBLE_EQ(b.rootVelocity[k],
                     wide ? WideWord(seed, k + 10) / 100000.0 : SmallWord(seed, k + 50) / 1000.0);
  }
  EXPECT_EQ(b.supportCode, 3u + seed % 7);
  EXPECT_EQ(b.supportSubCode, 2u);
  EXPECT_EQ(b.airborne, seed % 2);
  if (version >= 2) {
    EXPECT_EQ(b.extraFlags[0], seed % 2);
    EXPECT_EQ(b.extraFlags[1], 1);
    for (int k = 0; k < 9; ++k) {
      EXPECT_DOUBLE_EQ(b.extraVectors[k / 3][k % 3], WideWord(seed, k + 20) / 100000.0);
    }
    for (int k = 0; k < 12; ++k) {
      EXPECT_DOUBLE_EQ(b.extraQuats[k / 4][k % 4], QuatWord(seed, k + 100) / 10000.0);
    }
  } else {
    // Older versions do not store these fields, so they must come out as zero.
    EXPECT_EQ(b.extraFlags[1], 0);
    EXPECT_EQ(b.extraQuats[1][2], 0.0);
  }
  EXPECT_EQ(b.timestamp, version >= 3 ? Stamp(seed) : 0u);
}

// 20 joint rotations, the wrist and two short vectors; version 2 adds a flag, a vector and a
// rotation, version 3 the time stamp.
inline Bytes HandRecord(int version, int seed) {
  Writer w;
  for (int k = 0; k < 80; ++k) w.Int(QuatWord(seed, k), 2);
  for (int k = 0; k < 3; ++k) w.Int(WideWord(seed, k), 3);
  for (int k = 0; k < 6; ++k) w.Int(SmallWord(seed, k), 2);
  if (version >= 2) {
    w.Int(seed % 2 ? 9 : 0, 1);
    for (int k = 0; k < 3; ++k) w.Int(WideWord(seed, k + 5), 3);
    for (int k = 0; k < 4; ++k) w.Int(QuatWord(seed, k + 90), 2);
  }
  if (version >= 3) w.Int(Stamp(seed), 4);
  return w.bytes;
}

// The wrist is refreshed from the body after a load, so it is checked only
// for takes without body.
inline void ExpectHand(const HandFrame& h, int version, int seed, bool checkWrist) {
  const bool wide = LongForm(version);
  for (int k = 0; k < 80; ++k) {
    ASSERT_DOUBLE_EQ(h.jointQuat[k / 4][k % 4], QuatWord(seed, k) / 10000.0) << k;
  }
  if (checkWrist) {
    for (int k = 0; k < 3; ++k) {
      // The wrist takes three bytes in all versions, but the short form counts 50,000 to the unit.
      EXPECT_DOUBLE_EQ(h.wristPos[k], WideWord(seed, k) / (wide ? 100000.0 : 50000.0));
    }
  }
  for (int k = 0; k < 3; ++k) {
    EXPECT_DOUBLE_EQ(h.storedVectorA[k], SmallWord(seed, k) / (wide ? 1000.0 : 300.0));
    EXPECT_DOUBLE_EQ(h.storedVectorB[k], SmallWord(seed, k + 3) / (wide ? 400.0 : 300.0));
  }
  EXPECT_EQ(h.handFlag, version >= 2 ? seed % 2 : 0);
  // One component stands for the whole field: word 6 is component 1, as the vector was written
  // from word 5 on.
  EXPECT_DOUBLE_EQ(h.extraVector[1], version >= 2 ? WideWord(seed, 6) / 100000.0 : 0.0);
  EXPECT_DOUBLE_EQ(h.extraQuat[3], version >= 2 ? QuatWord(seed, 93) / 10000.0 : 0.0);
  EXPECT_EQ(h.timestamp, version >= 3 ? Stamp(seed) : 0u);
}

inline Bytes FaceRecord(int version, int seed) {
  Writer w;
  // 52 weights followed by one rotation, whose words continue the count at 52; ExpectFace adds the
  // same 52.
  for (int k = 0; k < 56; ++k) w.Int(k < 52 ? SmallWord(seed, k) : QuatWord(seed, k), 2);
  if (version >= 1) {
    for (int k = 0; k < 26; ++k) w.Int(SmallWord(seed, k + 60), 2);
  }
  if (version >= 3) w.Int(Stamp(seed), 4);
  return w.bytes;
}

inline void ExpectFace(const FaceFrame& f, int version, int seed) {
  for (int k = 0; k < 52; ++k) ASSERT_DOUBLE_EQ(f.weights[k], SmallWord(seed, k) / 100.0) << k;
  for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(f.extraQuat[k], QuatWord(seed, k + 52) / 10000.0);
  for (int k = 0; k < 26; ++k) {
    EXPECT_DOUBLE_EQ(f.extraValues[k], version >= 1 ? SmallWord(seed, k + 60) / 100.0 : 0.0);
  }
  EXPECT_EQ(f.timestamp, version >= 3 ? Stamp(seed) : 0u);
}

// Part p of person q in frame i; person 0's frame 0 body has stamp 0, so the
// loaders do not put these takes on a time grid.
inline int Seed(int person, int frame, int part) { return person * 1000 + frame * 10 + part; }

// Describes a file to build. The defaults give a version 4 file with one person, three frames and
// the body alone.
struct FileSpec {
  int version = 4;
  // In order: body, right hand, left hand, face.
  std::array<std::uint8_t, 4> flags{1, 0, 0, 0};
  int persons = 1;
  int frames = 3;
  bool multiPerson = false;  // the ".mdm" form (version 4 on)
  int frequencyTenths = 600;
  // Values that differ from the version's own, to build damaged files.
  int headerLength = -1;
  int bodySize = -1;
  int personCount = -1;
};

inline Bytes FrameRecords(const FileSpec& layout, int person, int frame) {
  Writer w;
  // A part is written only when its flag is exactly 1. Scrambling each record separately restarts
  // the blocks of eight at its first byte.
  if (layout.flags[0] == 1)
    w.Append(ScrambleByPasses(BodyRecord(layout.version, Seed(person, frame, 0))));
  if (layout.flags[1] == 1)
    w.Append(ScrambleByPasses(HandRecord(layout.version, Seed(person, frame, 1))));
  if (layout.flags[2] == 1)
    w.Append(ScrambleByPasses(HandRecord(layout.version, Seed(person, frame, 2))));
  if (layout.flags[3] == 1)
    w.Append(ScrambleByPasses(FaceRecord(layout.version, Seed(person, frame, 3))));
  return w.bytes;
}

// Signature, version, flags, person count (multi-person form), headers, three record sizes, then
// the frames. No frame count is written.
inline Bytes VersionedFile(const FileSpec& layout) {
  Writer w;
  w.Append(Bytes(kSignature.begin(), kSignature.end()));
  w.Int(layout.version, 3);
  for (std::uint8_t flag : layout.flags) w.Int(flag, 1);
  const auto header = [&](int person) {
    const Bytes record = HeaderRecord(layout.version, person * 7 + 1, layout.frequencyTenths);
    // An override changes the stated length but not the record that follows, so the two disagree.
    w.Int(layout.headerLength >= 0 ? layout.headerLength : static_cast<int>(record.size()), 3);
    w.Append(ScrambleByPasses(record));
  };
  if (layout.multiPerson) {
    w.Int(layout.personCount >= 0 ? layout.personCount : layout.persons, 3);
    for (int p = 0; p < layout.persons; ++p) header(p);
  } else {
    header(0);
  }
  // Seed 0 serves just to measure the record. Sizes are written for absent parts as well.
  const int body = static_cast<int>(BodyRecord(layout.version, 0).size());
  w.Int(layout.bodySize >= 0 ? layout.bodySize : body, 3);
  w.Int(static_cast<int>(HandRecord(layout.version, 0).size()), 3);
  w.Int(static_cast<int>(FaceRecord(layout.version, 0).size()), 3);
  for (int i = 0; i < layout.frames; ++i) {
    // Persons alternate within a frame: all records of frame 0 come before those of frame 1.
    for (int p = 0; p < (layout.multiPerson ? layout.persons : 1); ++p)
      w.Append(FrameRecords(layout, p, i));
  }
  return w.bytes;
}

// The legacy form opens with the scrambled header, followed by plain flags and the frames, without
// version or lengths.
inline Bytes LegacyFile(std::array<std::uint8_t, 4> flags, int frames) {
  FileSpec layout;
  // -1 is below each version test in the record builders, which selects the short form without
  // extras or time stamps.
  layout.version = -1;
  layout.flags = flags;
  Writer w;
  w.Append(ScrambleByPasses(HeaderRecord(-1, 1, 600)));
  for (std::uint8_t flag : flags) w.Int(flag, 1);
  for (int i = 0; i < frames; ++i) w.Append(FrameRecords(layout, 0, i));
  return w.bytes;
}

// Checks person `person` of a take read from a file built by VersionedFile or LegacyFile.
inline void ExpectTake(const MotionData& md, const FileSpec& layout, int person) {
  ExpectHeader(md, layout.version, person * 7 + 1, layout.frequencyTenths);
  // Has to hold before the loop below, which indexes the arrays up to layout.frames.
  ASSERT_EQ(md.frameCount, layout.frames);
  ASSERT_EQ(md.body != nullptr, layout.flags[0] == 1);
  ASSERT_EQ(md.rightHand != nullptr, layout.flags[1] == 1);
  ASSERT_EQ(md.leftHand != nullptr, layout.flags[2] == 1);
  // Versioned files always give a face array, zero frames when none was stored.
  ASSERT_EQ(md.face != nullptr, layout.flags[3] == 1 || layout.version >= 0);
  for (int i = 0; i < layout.frames; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    if (md.body) ExpectBody(md.body[i], layout.version, Seed(person, i, 0));
    if (md.rightHand) ExpectHand(md.rightHand[i], layout.version, Seed(person, i, 1), !md.body);
    if (md.leftHand) ExpectHand(md.leftHand[i], layout.version, Seed(person, i, 2), !md.body);
    if (md.face && layout.flags[3] == 1) ExpectFace(md.face[i], layout.version, Seed(person, i, 3));
    if (md.face && layout.flags[3] != 1) {
      EXPECT_EQ(md.face[i].weights[0], 0.0);
    }
  }
}

}  // namespace KSVodoRoviv::file_bytes
