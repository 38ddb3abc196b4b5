/*
 * Translates between the caller's five contact flags and the support code and sub-code stored in
 * each body frame. ApplyZuptFlags takes one reference code from the stored labels, then labels its
 * frames in ascending order, each one looking at the code just written for the frame before.
 * DecodeZuptFlags goes the other way through a table searched from the top. SetFrameSupport
 * bypasses both tables and writes the fields directly.
 */
#include "reconstruction/support_codes.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace KSVodoRoviv::reconstruction {
namespace {

// How the support code of a frame follows from its four contact flags when it is not held.
enum class CodeRule : uint8_t { Fixed, KeepBothFeet, PairWithoutFeet };

// Outcome of one combination of the four contact flags. The sub-code is stored under every rule,
// while the code is read only under Fixed; the other two rules derive theirs from neighbouring
// frames and leave a 0 here.
struct ContactRow {
  CodeRule rule;
  uint32_t code;  // for CodeRule::Fixed
  uint32_t subCode;
};

// Indexed by left * 8 + right * 4 + third * 2 + fourth.
constexpr std::array<ContactRow, 16> kContactTable = {{
    {CodeRule::Fixed, SupportState::Airborne, SupportSubState::NoContact},        // 0000
    {CodeRule::Fixed, SupportState::Fourth, SupportSubState::Fourth},             // 0001
    {CodeRule::Fixed, SupportState::Third, SupportSubState::Third},               // 0010
    {CodeRule::PairWithoutFeet, 0, SupportSubState::ThirdAndFourth},              // 0011
    {CodeRule::Fixed, SupportState::RightFoot, SupportSubState::RightFootOnly},   // 0100
    {CodeRule::Fixed, SupportState::RightFoot, SupportSubState::Fourth},          // 0101
    {CodeRule::Fixed, SupportState::RightFoot, SupportSubState::Third},           // 0110
    {CodeRule::Fixed, SupportState::RightFoot, SupportSubState::ThirdAndFourth},  // 0111
    {CodeRule::Fixed, SupportState::LeftFoot, SupportSubState::LeftFootOnly},     // 1000
    {CodeRule::Fixed, SupportState::LeftFoot, SupportSubState::Fourth},           // 1001
    {CodeRule::Fixed, SupportState::LeftFoot, SupportSubState::Third},            // 1010
    {CodeRule::Fixed, SupportState::LeftFoot, SupportSubState::ThirdAndFourth},   // 1011
    {CodeRule::KeepBothFeet, 0, SupportSubState::BothFeet},                       // 1100
    {CodeRule::Fixed, SupportState::Fourth, SupportSubState::BothFeet},           // 1101
    {CodeRule::Fixed, SupportState::Third, SupportSubState::BothFeet},            // 1110
    {CodeRule::Fixed, SupportState::ThirdAndFourth, SupportSubState::BothFeet},   // 1111
}};

// Guards the index into kContactTable: with flags of 0 or 1 it stays within 0 to 15, whereas a
// left flag of 2 would already give 16.
bool IsBinary(uint8_t flag) { return flag == 0 || flag == 1; }

// Checks the index only; whoever goes on to read md.body must have ruled out a null body first.
bool InTake(const MotionData& md, int frame) { return frame >= 0 && frame < md.frameCount; }

// A frame outside the take reads as unlabelled.
uint32_t CodeAt(const MotionData& md, int frame) {
  return InTake(md, frame) ? md.body[frame].supportCode : SupportState::None;
}

// Support passes from one foot to the other, or between the third and the fourth contact.
bool SwitchesContact(uint32_t previous, uint32_t current) {
  using S = SupportState;
  // Only swaps within the feet or within the third and fourth contact count. A change from a foot
  // to the third contact, for example, is not a switch.
  return (previous == S::RightFoot && current == S::LeftFoot) ||
         (previous == S::LeftFoot && current == S::RightFoot) ||
         (previous == S::Fourth && current == S::Third) ||
         (previous == S::Third && current == S::Fourth);
}

// The code a both-feet or a pair frame takes over from the run it continues.
uint32_t ReferenceCode(const MotionData& md, int start) {
  // At the start of the take there is no earlier frame, so the following one is consulted: frame 1
  // for a start of 0.
  if (start <= 0) return CodeAt(md, start + 1);
  const uint32_t previous = CodeAt(md, start - 1);
  const uint32_t current = CodeAt(md, start);
  // If frame start - 1 holds RightFoot and start holds LeftFoot, the result is RightFoot, so the
  // earlier contact lives on. Without such a switch the code already stored at start is used, even
  // if it is None.
  return SwitchesContact(previous, current) ? previous : current;
}

// The feet take precedence: left and third together give LeftFootOnly, and the third contact is
// not recorded. The third and fourth flags matter only when no foot case matches.
uint32_t HeldSubCode(uint8_t left, uint8_t right, uint8_t third, uint8_t fourth) {
  using S = SupportSubState;
  if (left == 1 && right == 1) return S::BothFeet;
  if (left == 1 && right == 0) return S::LeftFootOnly;
  if (left == 0 && right == 1) return S::RightFootOnly;
  if (third == 1 && fourth == 1) return S::ThirdAndFourth;
  if (third == 1 && fourth == 0) return S::Third;
  if (third == 0 && fourth == 1) return S::Fourth;
  return S::HeldWithoutContact;
}

void LabelFrame(MotionData& md, int frame, uint32_t reference, uint8_t held, uint8_t left,
                uint8_t right, uint8_t third, uint8_t fourth) {
  BodyFrame& f = md.body[frame];
  // Any held value other than 1 counts as not held. If a contact flag is then neither 0 nor 1, the
  // stored code and sub-code stay, but the take-off check and the airborne byte below still apply.
  if (held == 1) {
    f.supportCode = SupportState::Held;
    f.supportSubCode = HeldSubCode(left, right, third, fourth);
  } else if (IsBinary(left) && IsBinary(right) && IsBinary(third) && IsBinary(fourth)) {
    const ContactRow& row = kContactTable[left * 8 + right * 4 + third * 2 + fourth];
    // Within a run this is the label written one iteration earlier, not the one stored before the
    // call. For frame 0 it reads as None.
    const uint32_t before = CodeAt(md, frame - 1);
    switch (row.rule) {
      case CodeRule::Fixed:
        f.supportCode = row.code;
        break;
      case CodeRule::KeepBothFeet:
        if (frame == 0) {
          // Frame 1 has not been relabelled by this run yet, so its earlier code is copied.
          f.supportCode = CodeAt(md, 1);
        } else if (before == SupportState::RightFoot || before == SupportState::LeftFoot) {
          // With RightFoot before and a RightFoot reference, the frame stays on the right foot
          // although both feet touch. After any code other than a single foot, the frame keeps the
          // code it had.
          f.supportCode = reference;
        }
        break;
      case CodeRule::PairWithoutFeet:
        if (frame == 0) {
          if (f.supportCode != SupportState::Third) f.supportCode = SupportState::Fourth;
        } else {
          const bool continuesPair =
              before == SupportState::Fourth || before == SupportState::Third;
          // A pair that does not follow a Third or Fourth frame starts a new stretch and gets
          // Fourth.
          f.supportCode = continuesPair ? reference : uint32_t{SupportState::Fourth};
        }
        break;
    }
    f.supportSubCode = row.subCode;
  }
  // Only the first frame of a flight changes: after LeftFoot, two frames without contact become
  // TakeOff and Airborne, because TakeOff already counts as airborne for the second. Frame 0 has
  // no predecessor and stays Airborne.
  if (frame > 0 && f.supportCode == SupportState::Airborne && !IsAirborne(CodeAt(md, frame - 1))) {
    f.supportCode = SupportState::TakeOff;
  }
  f.airborne = IsAirborne(f.supportCode) ? 1 : 0;
}

// Flags of a frame by support code and sub-code; a sub-code the table does not name takes
// the code's default row.
struct DecodeRow {
  uint32_t code;
  uint32_t subCode;
  std::array<uint8_t, ZuptFlags::Count> flags;
};

// Matches whatever sub-code the frame holds. In kDecodeTable such a row has to stand after the
// specific rows of its code, since the first match ends the search.
constexpr uint32_t kAnySubCode = 0xFFFFFFFFu;

// Flags are in the order held, left, right, third, fourth. Left, right and third without held are
// labelled Third with BothFeet, and that row returns 0, 1, 1, 1, 0 again.
constexpr DecodeRow kDecodeTable[] = {
    {SupportState::Held, SupportSubState::BothFeet, {1, 1, 1, 0, 0}},
    {SupportState::Held, SupportSubState::RightFootOnly, {1, 0, 1, 0, 0}},
    {SupportState::Held, SupportSubState::LeftFootOnly, {1, 1, 0, 0, 0}},
    {SupportState::Held, SupportSubState::ThirdAndFourth, {1, 0, 0, 1, 1}},
    {SupportState::Held, SupportSubState::Fourth, {1, 0, 0, 0, 1}},
    {SupportState::Held, SupportSubState::Third, {1, 0, 0, 1, 0}},
    {SupportState::Held, kAnySubCode, {1, 0, 0, 0, 0}},
    {SupportState::LeftFoot, SupportSubState::BothFeet, {0, 1, 1, 0, 0}},
    {SupportState::LeftFoot, SupportSubState::ThirdAndFourth, {0, 1, 0, 1, 1}},
    {SupportState::LeftFoot, SupportSubState::Fourth, {0, 1, 0, 0, 1}},
    {SupportState::LeftFoot, SupportSubState::Third, {0, 1, 0, 1, 0}},
    {SupportState::LeftFoot, kAnySubCode, {0, 1, 0, 0, 0}},
    {SupportState::RightFoot, SupportSubState::BothFeet, {0, 1, 1, 0, 0}},
    {SupportState::RightFoot, SupportSubState::ThirdAndFourth, {0, 0, 1, 1, 1}},
    {SupportState::RightFoot, SupportSubState::Fourth, {0, 0, 1, 0, 1}},
    {SupportState::RightFoot, SupportSubState::Third, {0, 0, 1, 1, 0}},
    {SupportState::RightFoot, kAnySubCode, {0, 0, 1, 0, 0}},
    {SupportState::Third, SupportSubState::BothFeet, {0, 1, 1, 1, 0}},
    {SupportState::Third, SupportSubState::RightFootOnly, {0, 0, 1, 1, 0}},
    {SupportState::Third, SupportSubState::LeftFootOnly, {0, 1, 0, 1, 0}},
    {SupportState::Third, SupportSubState::ThirdAndFourth, {0, 0, 0, 1, 1}},
    {SupportState::Third, kAnySubCode, {0, 0, 0, 1, 0}},
    {SupportState::Fourth, SupportSubState::BothFeet, {0, 1, 1, 0, 1}},
    {SupportState::Fourth, SupportSubState::RightFootOnly, {0, 0, 1, 0, 1}},
    {SupportState::Fourth, SupportSubState::LeftFootOnly, {0, 1, 0, 0, 1}},
    {SupportState::Fourth, SupportSubState::ThirdAndFourth, {0, 0, 0, 1, 1}},
    {SupportState::Fourth, kAnySubCode, {0, 0, 0, 0, 1}},
    {SupportState::ThirdAndFourth, SupportSubState::BothFeet, {0, 1, 1, 1, 1}},
    {SupportState::TakeOff, kAnySubCode, {0, 0, 0, 0, 0}},
    {SupportState::Airborne, kAnySubCode, {0, 0, 0, 0, 0}},
};

// Reported for a code that has no row at all, such as None: held set and no contact.
constexpr std::array<uint8_t, ZuptFlags::Count> kUnlabelledFlags = {1, 0, 0, 0, 0};

}  // namespace

void ApplyZuptFlags(MotionData& md, int start, const ZuptFlagArrays& flags, int count) {
  if (md.body == nullptr || count < 1) return;
  // Must be read before the loop, which overwrites the code at start. The whole run shares this
  // one value.
  const uint32_t reference = ReferenceCode(md, start);
  // The run's frames inside the take, in 64 bits: a start near the top of int
  // would overflow start + k.
  const int64_t begin = std::max<int64_t>(start, 0);
  const int64_t end = std::min<int64_t>(int64_t{start} + count, md.frameCount);
  for (int64_t frame = begin; frame < end; ++frame) {
    // The offset counts from the unclamped start, so flags stay paired with their frames. With
    // start = -3 and count = 5, frames 0 and 1 take elements 3 and 4.
    const int64_t k = frame - start;
    LabelFrame(md, static_cast<int>(frame), reference, flags.held[k], flags.left[k], flags.right[k],
               flags.third[k], flags.fourth[k]);
  }
}

void DecodeZuptFlags(const MotionData& md, int frame, uint8_t flags[ZuptFlags::Count]) {
  if (md.body == nullptr || !InTake(md, frame)) return;
  const BodyFrame& f = md.body[frame];
  const std::array<uint8_t, ZuptFlags::Count>* found = nullptr;
  bool codeKnown = false;
  for (const DecodeRow& row : kDecodeTable) {
    if (row.code != f.supportCode) continue;
    // Tells a known code with an unlisted sub-code from an unknown code; the two misses end
    // differently below.
    codeKnown = true;
    if (row.subCode == f.supportSubCode || row.subCode == kAnySubCode) {
      found = &row.flags;
      break;
    }
  }
  // Code 5 with a sub-code other than 2 has no row: the caller's bytes stay as they were.
  if (codeKnown && found == nullptr) return;
  const auto& result = codeKnown ? *found : kUnlabelledFlags;
  for (int i = 0; i < ZuptFlags::Count; ++i) flags[i] = result[i];
}

// The airborne byte is stored as passed and not derived from the code, unlike in LabelFrame.
// FillAirborneVelocity and RebuildRootTranslation go by the code, so changing the byte alone does
// not affect them.
void SetFrameSupport(MotionData& md, int frame, uint32_t code, uint32_t subCode, uint8_t airborne) {
  if (md.body == nullptr || md.frameCount < 1 || !InTake(md, frame)) return;
  BodyFrame& f = md.body[frame];
  f.supportCode = code;
  f.supportSubCode = subCode;
  f.airborne = airborne;
}

}  // namespace KSVodoRoviv::reconstruction
