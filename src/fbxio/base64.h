#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace KSVodoRoviv::fbx {

std::string EncodeBase64(std::string_view bytes);
// Appends the bytes of `text` to out; false when it is not base64.
// Whitespace is skipped.
bool DecodeBase64(std::string_view text, std::vector<std::uint8_t>& out);

}  // namespace KSVodoRoviv::fbx
