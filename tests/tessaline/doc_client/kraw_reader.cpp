/*
 * Loads a whole recording into memory and decodes it in place: first a header of fixed size, then
 * groups of 1036 bytes, one per frame. Each group is a body block, a right and a left hand block
 * and an extra block, and each must be unscrambled before its fields are read. Numbers are
 * little-endian and are returned as the integers in the file, without scaling. A file that cannot
 * be opened or is shorter than the header gives no result.
 */
#include "doc_client/kraw_reader.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace doc_client {

namespace {

constexpr size_t kHeader = 11892;
constexpr size_t kBody = 432;
constexpr size_t kHand = 252;
constexpr size_t kExtra = 100;
constexpr size_t kGroup = kBody + 2 * kHand + kExtra;

// Byte i of a block xor (((i + 0x35) * i + addend) * 0x6B) mod 256, i mod 256.
void Unscramble(uint8_t* block, size_t size, unsigned addend) {
  for (size_t n = 0; n < size; ++n) {
    // The key repeats every 256 bytes and depends on the position within the block, not within the
    // file. With addend 0x11 the first key byte is 0x11 * 0x6B = 0x71B, cut to 0x1B.
    const unsigned i = n & 0xFF;
    const unsigned a = (i + 0x35) & 0xFF;
    const unsigned b = (a * i + addend) & 0xFF;
    block[n] = static_cast<uint8_t>(block[n] ^ ((b * 0x6B) & 0xFF));
  }
}

// The bytes 0x10 0x27 give 0x2710, or 10000.
int16_t I16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
int32_t I32(const uint8_t* p) {
  // Widened to unsigned first, because a top byte of 0x80 or more shifted by 24 does not fit a
  // signed int.
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 |
                              static_cast<uint32_t>(p[3]) << 24);
}
// Ends at the first zero byte, or at the field width when the text fills the field.
std::string Text(const uint8_t* p, size_t field) {
  return std::string(reinterpret_cast<const char*>(p),
                     strnlen(reinterpret_cast<const char*>(p), field));
}

void ReadQuaternions(const uint8_t* p, std::array<int16_t, 4>* out, size_t nodes) {
  for (size_t n = 0; n < nodes; ++n) {
    for (size_t c = 0; c < 4; ++c) out[n][c] = I16(p + 2 * (4 * n + c));
  }
}

}  // namespace

std::optional<KrawFile> ReadKraw(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  // A file of exactly the header size is accepted and has no frames.
  if (bytes.size() < kHeader) return std::nullopt;
  KrawFile file;
  uint8_t* h = bytes.data();
  Unscramble(h, kHeader, 0x11);
  file.version = Text(h, 64);
  file.axis = Text(h + 256, 256);
  file.skeletonText = Text(h + 512, 10240);
  for (size_t n = 0; n < 63; ++n) {
    for (size_t c = 0; c < 3; ++c) file.tposeMillimetres[n][c] = I32(h + 10880 + 12 * n + 4 * c);
  }
  const size_t body = bytes.size() - kHeader;
  // An incomplete last group is reported here and not decoded: one group plus 10 bytes gives one
  // frame and true.
  file.trailingBytes = body % kGroup != 0;
  for (size_t g = 0; g < body / kGroup; ++g) {
    uint8_t* p = h + kHeader + g * kGroup;
    // Four separate calls, because the key starts again at index 0 in each block and the addend
    // differs between kinds.
    Unscramble(p, kBody, 0x47);
    Unscramble(p + kBody, kHand, 0x83);
    Unscramble(p + kBody + kHand, kHand, 0x83);
    Unscramble(p + kBody + 2 * kHand, kExtra, 0xC5);
    KrawFrame f;
    f.frameIndexLow = p[0];
    f.battery = p[1];
    f.frequency = p[2];
    std::memcpy(f.bodyWords.data(), p + 3, 23);
    ReadQuaternions(p + 26, f.bodyQuaternions.data(), 23);
    std::memcpy(f.bodyRawFlags.data(), p + 210, 23);
    for (size_t k = 0; k < 5; ++k) {
      // All five slots are read whether used or not: 5 * 36 bytes from offset 236 end at 416,
      // where the root position starts.
      for (size_t v = 0; v < 9; ++v) f.bodyRawValues[k][v] = I32(p + 236 + 36 * k + 4 * v);
    }
    for (size_t c = 0; c < 3; ++c) f.rootMillimetres[c] = I32(p + 416 + 4 * c);
    f.auxWord = static_cast<uint32_t>(I32(p + 428));
    for (size_t hand = 0; hand < 2; ++hand) {
      // The right hand block starts at offset 432 of the group, the left at 684.
      const uint8_t* r = p + kBody + hand * kHand;
      f.handFrameIndexLow[hand] = r[0];
      ReadQuaternions(r + 24, f.handQuaternions[hand].data(), 20);
      for (size_t c = 0; c < 3; ++c) f.wristMillimetres[hand][c] = I32(r + 240 + 4 * c);
    }
    const uint8_t* e = p + kBody + 2 * kHand;
    f.extraFrameIndexLow = e[0];
    f.faceFlag0 = e[3];
    f.faceFlag1 = e[4];
    std::memcpy(f.faceValues.data(), e + 5, 78);
    for (size_t k = 0; k < 8; ++k) f.handExtra[k] = I16(e + 84 + 2 * k);
    file.frames.push_back(f);
  }
  return file;
}

}  // namespace doc_client
