#pragma once

// A reader of ".kraw" recordings written from their documentation alone.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace doc_client {

struct KrawFrame {
  uint8_t frameIndexLow = 0;
  uint8_t battery = 0;
  uint8_t frequency = 0;
  std::array<uint8_t, 23> bodyWords{};
  std::array<std::array<int16_t, 4>, 23> bodyQuaternions{};  // units of 1e-4
  std::array<uint8_t, 23> bodyRawFlags{};
  std::array<std::array<int32_t, 9>, 5> bodyRawValues{};  // flagged nodes in order, units of 1e-3
  std::array<int32_t, 3> rootMillimetres{};
  uint32_t auxWord = 0;
  std::array<std::array<std::array<int16_t, 4>, 20>, 2> handQuaternions{};  // right, left
  std::array<std::array<int32_t, 3>, 2> wristMillimetres{};
  std::array<uint8_t, 2> handFrameIndexLow{};
  uint8_t extraFrameIndexLow = 0;
  uint8_t faceFlag0 = 0;
  uint8_t faceFlag1 = 0;
  std::array<uint8_t, 78> faceValues{};
  std::array<int16_t, 8> handExtra{};  // units of 1e-4
};

struct KrawFile {
  std::string version;
  std::string axis;
  std::string skeletonText;
  std::array<std::array<int32_t, 3>, 63> tposeMillimetres{};
  std::vector<KrawFrame> frames;
  bool trailingBytes = false;  // a size that is not the header plus whole groups
};

std::optional<KrawFile> ReadKraw(const std::string& path);

}  // namespace doc_client
