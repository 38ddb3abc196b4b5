#pragma once

#include <array>
#include <string_view>

#include "fbxio/document.h"

// The file writers this layer offers, by index: 0 binary, 1 ASCII, both FBX 7.4.
namespace KSVodoRoviv::fbx {

struct WriterInfo {
  DocumentFormat format;
  std::string_view description;
};

inline constexpr std::array<WriterInfo, 2> kWriters = {{
    {DocumentFormat::Binary, "FBX binary (*.fbx)"},
    {DocumentFormat::Ascii, "FBX ascii (*.fbx)"},
}};
inline constexpr int kNativeWriter = 0;

}  // namespace KSVodoRoviv::fbx
