/*
 * Decides which value type a record of the ASCII form gets by comparing names with fixed tables.
 * Array types come from the record name first and from the look of the elements second. The type
 * of a single integer depends on the enclosing record, the record, the property type and the
 * position, tested from special cases down to a general fallback by width. Nothing here keeps
 * state, so the functions can be called in any order. The ASCII writer uses the float-bits rule
 * too, so a change to it alters the text written.
 */
#include "fbxio/ascii_types.h"

#include <algorithm>
#include <array>

namespace KSVodoRoviv::fbx::ascii {

namespace {

// The match is exact and case-sensitive, and its time grows with the table. N is deduced from the
// argument, so tables of different lengths share this one search.
template <std::size_t N>
bool OneOf(std::string_view name, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The count in the type has to follow the list: one that is too small does not compile, and one
// that is too large leaves empty names at the end, which an empty record name would then match.
constexpr std::array<std::string_view, 26> kRealArrays = {"Vertices",
                                                          "Normals",
                                                          "NormalsW",
                                                          "Binormals",
                                                          "BinormalsW",
                                                          "Tangents",
                                                          "TangentsW",
                                                          "UV",
                                                          "Colors",
                                                          "Weights",
                                                          "Transform",
                                                          "TransformLink",
                                                          "TransformAssociateModel",
                                                          "Matrix",
                                                          "FullWeights",
                                                          "Points",
                                                          "KnotVector",
                                                          "KnotVectorU",
                                                          "KnotVectorV",
                                                          "EdgeCrease",
                                                          "VertexCrease",
                                                          "Smoothness",
                                                          "Holes",
                                                          "Curves",
                                                          "Materials_Weights",
                                                          "BlendWeights"};
constexpr std::array<std::string_view, 15> kInt32Arrays = {
    "PolygonVertexIndex", "Edges",           "Materials", "UVIndex",        "NormalsIndex",
    "ColorIndex",         "Indexes",         "Smoothing", "BinormalsIndex", "TangentsIndex",
    "KeyAttrFlags",       "KeyAttrRefCount", "TextureId", "Visibility",     "PolygonGroup"};
constexpr std::array<std::string_view, 2> kFloatArrays = {"KeyValueFloat", "KeyAttrDataFloat"};
constexpr std::array<std::string_view, 1> kInt64Arrays = {"KeyTime"};

constexpr std::array<std::string_view, 4> kTimeTypes = {"KTime", "ULongLong", "LongLong", "Long"};
constexpr std::array<std::string_view, 8> kIntegerTypes = {
    "int", "Integer", "enum", "Enum", "bool", "Bool", "Visibility Inheritance", "Short"};
constexpr std::array<std::string_view, 4> kIdRecords = {"Node", "LocalTime", "ReferenceTime",
                                                        "RootNode"};
constexpr std::array<std::string_view, 7> kRealRecords = {
    "Default",        "DeformPercent", "Link_DeformAcuracy", "ModelUVTranslation",
    "ModelUVScaling", "Weight",        "AudioColor"};

}  // namespace

std::optional<ValueType> KnownArrayType(std::string_view recordName) {
  // No name stands in two of these tables, so the order of the tests does not matter now; a name
  // added to a second table would get the type that is tested first.
  if (OneOf(recordName, kRealArrays)) return ValueType::Float64Array;
  if (OneOf(recordName, kInt32Arrays)) return ValueType::Int32Array;
  if (OneOf(recordName, kFloatArrays)) return ValueType::Float32Array;
  if (OneOf(recordName, kInt64Arrays)) return ValueType::Int64Array;
  if (recordName == "ImageData") return ValueType::CharArray;
  return std::nullopt;
}

ValueType ArrayTypeOf(std::string_view recordName, bool allIntegers, bool fitsInt32) {
  // A known name wins over both flags: Vertices given as 0,1,0 is still Float64Array. For an
  // unlisted name, 1,2,3 gives Int32Array, 1,5000000000 gives Int64Array and 1,2.5 gives
  // Float64Array.
  if (const auto known = KnownArrayType(recordName)) return *known;
  if (!allIntegers) return ValueType::Float64Array;
  return fitsInt32 ? ValueType::Int32Array : ValueType::Int64Array;
}

ValueType IntegerTypeOf(std::string_view parentName, std::string_view recordName,
                        std::string_view propertyType, std::size_t index, bool fitsInt32) {
  // This branch returns in every case, so the rules by enclosing record and record name further
  // down never see a property.
  if (recordName == "P") {
    if (OneOf(propertyType, kTimeTypes)) return ValueType::Int64;
    // The width follows the value here, so a Short becomes Int32 too, while the time types above
    // give Int64 even for 0.
    if (OneOf(propertyType, kIntegerTypes)) return fitsInt32 ? ValueType::Int32 : ValueType::Int64;
    // Numbers of every other property type (double, Vector3D, Lcl ..., Color, Number,
    // user types) are stored as doubles.
    return ValueType::Float64;
  }
  // Ids take 64 bits whatever their size, so 12 and 5000000000 get one type. Later integers of the
  // same record fall through to the rules below.
  if (parentName == "Objects" && index == 0) return ValueType::Int64;  // object id
  if (recordName == "C" && index > 0) return ValueType::Int64;         // connected ids
  if (OneOf(recordName, kIdRecords)) return ValueType::Int64;
  if (parentName == "Documents" && recordName == "Document" && index == 0) return ValueType::Int64;
  // A whole number such as 1 in Weight looks like an integer but is kept as a real, so this test
  // has to come before the fallback by width.
  if (OneOf(recordName, kRealRecords)) return ValueType::Float64;
  return fitsInt32 ? ValueType::Int32 : ValueType::Int64;
}

ValueType RealTypeOf(std::string_view, std::string_view) { return ValueType::Float64; }

bool HoldsFloatBits(std::string_view recordName, std::uint32_t version) {
  constexpr std::uint32_t kFirstFloatBitsVersion = 7200;
  // Both conditions must hold: KeyAttrDataFloat holds bits at 7400 but decimals at 7100, and
  // KeyValueFloat, though also a Float32Array, holds decimals at every version.
  return version >= kFirstFloatBitsVersion && recordName == "KeyAttrDataFloat";
}

bool HoldsRawText(std::string_view recordName) { return recordName == "Content"; }

bool IsClassTag(std::string_view text) {
  static constexpr std::array<std::string_view, 30> kTags = {
      "Model",          "Geometry",         "Material",      "Texture",
      "Video",          "Deformer",         "SubDeformer",   "NodeAttribute",
      "Pose",           "AnimStack",        "AnimLayer",     "AnimCurveNode",
      "AnimCurve",      "SceneInfo",        "Constraint",    "Implementation",
      "BindingTable",   "Character",        "CharacterPose", "ControlSet",
      "ControlSetPlug", "Folder",           "Collection",    "CollectionExclusive",
      "SelectionSet",   "SelectionNode",    "Container",     "DisplayLayer",
      "LayeredTexture", "ProceduralTexture"};
  // The whole text must equal a tag: "Model" matches, "Model::Hips" does not.
  return OneOf(text, kTags);
}

}  // namespace KSVodoRoviv::fbx::ascii
