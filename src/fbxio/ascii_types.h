#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "fbxio/document.h"

// The ASCII form writes no value types. The binary form needs them, so the
// reader gives each number the type that tools use for it in that place.
namespace KSVodoRoviv::fbx::ascii {

// Element type of an array record that tools always write with one type.
std::optional<ValueType> KnownArrayType(std::string_view recordName);

// Element type of an array record by its name, as tools write it.
ValueType ArrayTypeOf(std::string_view recordName, bool allIntegers, bool fitsInt32);

// Type of an integer-looking token at position `index` of a record.
// `parentName` is the name of the enclosing record ("" at the top level), and
// `propertyType` is the second value of a "P" record (its FBX type name).
ValueType IntegerTypeOf(std::string_view parentName, std::string_view recordName,
                        std::string_view propertyType, std::size_t index, bool fitsInt32);

// Whether the elements of an array record are written as the signed integers
// whose 32-bit patterns are the float32 elements, as tools write the words of
// curve attributes from 7.2 on (some of those words are integers packed into
// a float's bits, which decimals would not keep). Earlier versions write
// decimals.
bool HoldsFloatBits(std::string_view recordName, std::uint32_t version);

// Type of a token with a fraction or exponent.
ValueType RealTypeOf(std::string_view recordName, std::string_view propertyType);

// Class tags of object names: "Model" in "Model::Hips".
bool IsClassTag(std::string_view text);

// Records whose quoted values are base64 bytes.
bool HoldsRawText(std::string_view recordName);

}  // namespace KSVodoRoviv::fbx::ascii
