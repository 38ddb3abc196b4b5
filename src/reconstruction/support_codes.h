// Per-frame support and contact codes, and the caller's contact flags.
#pragma once

#include <cstdint>

#include "kinovar/kinovar.h"

namespace KSVodoRoviv::reconstruction {

// Which contact bears the body in a frame (BodyFrame::supportCode).
struct SupportState {
  enum : uint32_t {
    None = 0,  // not labelled
    Held = 1,  // the caller's held flag was set
    RightFoot = 3,
    LeftFoot = 4,
    ThirdAndFourth = 5,  // third and fourth contact together
    Fourth = 6,
    Third = 7,
    TakeOff = 8,  // first airborne frame after a supported one
    Airborne = 9,
  };
};

// Which contacts touch in a frame (BodyFrame::supportSubCode).
struct SupportSubState {
  enum : uint32_t {
    HeldWithoutContact = 1,
    BothFeet = 2,
    RightFootOnly = 3,
    LeftFootOnly = 4,
    ThirdAndFourth = 5,  // with at most one foot
    Fourth = 6,          // without the third, with at most one foot
    Third = 7,           // without the fourth, with at most one foot
    NoContact = 9,
  };
};

inline bool IsAirborne(uint32_t code) {
  return code == SupportState::TakeOff || code == SupportState::Airborne;
}

// The five contact flag bytes of a frame as callers exchange them, in this order.
struct ZuptFlags {
  enum Index { Held, Left, Right, Third, Fourth, Count };
};

// The caller's flag arrays for a run of frames; element k belongs to frame start + k.
struct ZuptFlagArrays {
  const uint8_t* held;
  const uint8_t* left;
  const uint8_t* right;
  const uint8_t* third;
  const uint8_t* fourth;
};

// Labels frames start .. start + count - 1 from the caller's flags. Frames outside the
// take are skipped; a neighbour outside the take reads as unlabelled.
void ApplyZuptFlags(MotionData& md, int start, const ZuptFlagArrays& flags, int count);

// Writes the five flags of one frame; a frame outside the take leaves them untouched.
void DecodeZuptFlags(const MotionData& md, int frame, uint8_t flags[ZuptFlags::Count]);

// Sets the three contact fields of one frame as given, without any table.
void SetFrameSupport(MotionData& md, int frame, uint32_t code, uint32_t subCode, uint8_t airborne);

}  // namespace KSVodoRoviv::reconstruction
