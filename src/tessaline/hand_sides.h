#pragma once

#include "math/skeleton_names.h"
#include "math/skeleton_tables.h"

namespace KSVodoRoviv {

// Where each hand hangs on the body: its wrist is hand slot 0 and the body
// slot given here. index is the hand's place in every (right, left) pair.
struct HandAttachment {
  HandSide side;
  int index;
  int bodyNode;
};
inline constexpr HandAttachment kHandAttachments[2] = {
    {HandSide::Right, 0, Index(Joint::RightHand)}, {HandSide::Left, 1, Index(Joint::LeftHand)}};

}  // namespace KSVodoRoviv
