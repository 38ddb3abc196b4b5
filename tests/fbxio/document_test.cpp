/*
 * Drives the FBX reader and writer through their public calls and judges the result by comparing
 * document trees, stored bytes and error texts. The round-trip tests write a document in one form,
 * read it back and hand both trees to SameDocument, which descends through SameNode to SameValue.
 * Input that the project's own writers do not produce is built here byte by byte with
 * HandMadeBinary or as literal ASCII text. The damage tests feed cut or altered bytes and require
 * that a refusal leaves a reason in the error string. Random data comes from generators with fixed
 * seeds, so a failing trial can be repeated. Tests that need sample files skip themselves when the
 * samples are absent.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "fbxio/binary_format.h"
#include "fbxio/document_io.h"
#include "fbxio/samples.h"

namespace KSVodoRoviv::fbx {
namespace {

using testing::AssimpModelFolder;
using testing::FbxFilesIn;
using testing::SampleFolder;

// Equal trees. Across the two forms only the number types may differ (the
// ASCII form does not write them); `exactTypes` demands them equal too.
::testing::AssertionResult SameValue(const Value& a, const Value& b, bool exactTypes) {
  // Once through the ASCII form, 16-bit integers come back as 32-bit ones.
  const bool smallIntegers = (a.type() == ValueType::Int16 || a.type() == ValueType::Int32) &&
                             (b.type() == ValueType::Int16 || b.type() == ValueType::Int32);
  // The Int16/Int32 pair is let through even under `exactTypes`; other differing pairs, such as
  // Int32 against Int64 or Float32 against Float64, fail here before their numbers are looked at.
  if (exactTypes && a.type() != b.type() && !smallIntegers) {
    return ::testing::AssertionFailure() << "type " << char(a.type()) << " vs " << char(b.type());
  }
  // Settles the kind first, so that the branches below may look at `a` alone and still use the
  // same accessor on `b`.
  if (a.IsArray() != b.IsArray() || a.IsText() != b.IsText()) {
    return ::testing::AssertionFailure() << "kind differs";
  }
  if (a.IsText()) {
    if (a.AsText() == b.AsText()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "text \"" << a.AsText() << "\" vs \"" << b.AsText() << "\"";
  }
  if (a.IsArray()) {
    // Arrays are compared as doubles whatever their element type, which lets a float array match a
    // double array holding the same numbers. Reading also unpacks them, so a plain and a deflated
    // copy of one array count as equal. A NaN element would make two arrays differ, since NaN is
    // unequal to itself.
    std::vector<double> x, y;
    if (!a.ReadDoubles(x) || !b.ReadDoubles(y))
      return ::testing::AssertionFailure() << "unreadable";
    if (x == y) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "array of " << x.size() << " vs " << y.size();
  }
  // One Bool side is enough to compare both as truth values, because an ASCII number and a binary
  // flag may stand for the same thing. When the truth values differ, control falls through to the
  // failure at the end.
  if (a.type() == ValueType::Bool || b.type() == ValueType::Bool) {
    if (a.AsBool() == b.AsBool()) return ::testing::AssertionSuccess();
  } else if (a.AsDouble() == b.AsDouble() && a.AsInt() == b.AsInt()) {
    // Both views had to agree: two 64-bit ids above 2^53 can round to the same double, which the
    // integer view tells apart, while 2.5 and 2.25 need the double view.
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << a.AsDouble() << " vs " << b.AsDouble();
}

::testing::AssertionResult SameNode(const Node& a, const Node& b, bool exactTypes,
                                    const std::string& path) {
  if (a.name != b.name)
    return ::testing::AssertionFailure() << path << ": " << a.name << " vs " << b.name;
  // The path grows by one name per level, so a mismatch deep in the tree reports something like
  // "/Objects/Geometry value 2". SameDocument starts it with an empty string.
  const std::string here = path + "/" + a.name;
  // The counts must match before the loop, which indexes both vectors with the size of `a`.
  if (a.values.size() != b.values.size()) {
    return ::testing::AssertionFailure()
           << here << ": value count " << a.values.size() << " vs " << b.values.size();
  }
  for (std::size_t i = 0; i < a.values.size(); ++i) {
    auto r = SameValue(a.values[i], b.values[i], exactTypes);
    // Appends the place to the message that SameValue made. The child loop below returns its
    // result untouched, since the inner call has already named the full path.
    if (!r) return r << " at " << here << " value " << i;
  }
  if (a.children.size() != b.children.size()) {
    return ::testing::AssertionFailure() << here << ": child count";
  }
  for (std::size_t i = 0; i < a.children.size(); ++i) {
    // Children are compared by position, so the same records in another order count as a
    // difference.
    auto r = SameNode(a.children[i], b.children[i], exactTypes, here);
    if (!r) return r;
  }
  return ::testing::AssertionSuccess();
}

// Records that the writers put on their own or leave out.
bool WriterOwned(const std::string& name) {
  // Applied to top-level records alone: SameNode does not ask this function, so a "Creator" nested
  // inside another record is still compared.
  return name == "FileId" || name == "CreationTime" || name == "Creator";
}

::testing::AssertionResult SameDocument(const Document& a, const Document& b, bool exactTypes) {
  // Pointers to the remaining records are gathered from both sides first, so that records added by
  // a writer do not shift the pairing. With FileId in `b` only, the record after it still meets
  // its partner from `a`. The pointers are good as long as both documents live and stay unchanged.
  std::vector<const Node*> x, y;
  for (const Node& n : a.nodes)
    if (!WriterOwned(n.name)) x.push_back(&n);
  for (const Node& n : b.nodes)
    if (!WriterOwned(n.name)) y.push_back(&n);
  if (x.size() != y.size()) return ::testing::AssertionFailure() << "top-level record count";
  for (std::size_t i = 0; i < x.size(); ++i) {
    // The skip comes after the pairing, so the header still takes up one position on each side and
    // the records behind it stay aligned.
    if (x[i]->name == "FBXHeaderExtension") continue;  // the version inside is rewritten
    auto r = SameNode(*x[i], *y[i], exactTypes, "");
    if (!r) return r;
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::string> AllRealFiles() {
  std::vector<std::string> files = FbxFilesIn(SampleFolder());
  const std::string assimp = AssimpModelFolder();
  // The subfolder name is joined on only when a model folder is known; otherwise the result would
  // be "/embedded_ascii", a path at the root of the file system.
  for (const std::string& folder : {assimp, assimp.empty() ? assimp : assimp + "/embedded_ascii"}) {
    for (const std::string& f : FbxFilesIn(folder)) files.push_back(f);
  }
  return files;
}

TEST(FbxDocument, RealFilesSurviveBothForms) {
  const std::vector<std::string> files = AllRealFiles();
  if (files.empty()) GTEST_SKIP() << "no FBX samples: set KINOSDK_FBX_SAMPLES";
  int loaded = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    Document doc;
    std::string error;
    if (!LoadDocumentFile(path, doc, error)) {
      // Only FBX 6 files and one whose zero bytes were all turned into spaces
      // may refuse to load, and they must say why.
      const bool damaged = path.ends_with("transparentTest.fbx");
      // A damaged file is excused from the version message but not from giving some message, which
      // is why the next line checks for an empty error separately.
      EXPECT_TRUE(damaged || error.find("older than 7.0") != std::string::npos) << error;
      EXPECT_FALSE(error.empty());
      continue;
    }
    ++loaded;
    std::vector<std::uint8_t> binaryBytes;
    ASSERT_TRUE(WriteBinaryDocument(doc, binaryBytes, error)) << error;
    Document fromBinary;
    ASSERT_TRUE(ReadDocument(binaryBytes, fromBinary, error)) << error;
    // The written version is fixed by the writer and does not follow the source, so a 7.5 document
    // comes back with kWriteVersion.
    EXPECT_EQ(fromBinary.version, kWriteVersion);
    // Types are demanded only when the source was binary, because an ASCII source has types that
    // the reader had to infer. The values must agree in both cases.
    EXPECT_TRUE(SameDocument(doc, fromBinary, doc.format == DocumentFormat::Binary));

    std::string text;
    ASSERT_TRUE(WriteAsciiDocument(doc, text, error)) << error;
    Document fromAscii;
    ASSERT_TRUE(ReadDocument({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                             fromAscii, error))
        << error;
    EXPECT_EQ(fromAscii.format, DocumentFormat::Ascii);
    // Types are not demanded here; the way back to binary below tests them instead.
    EXPECT_TRUE(SameDocument(doc, fromAscii, false));
    // ASCII and back to binary gives the same bytes as going there at once:
    // the reader restores every type the binary form stores.
    std::vector<std::uint8_t> viaAscii;
    // Takes the tree that went through text and writes it as binary. Rereading this and comparing
    // with `fromBinary` under exact types shows whether the ASCII reader inferred the types that
    // the direct route kept.
    ASSERT_TRUE(WriteBinaryDocument(fromAscii, viaAscii, error)) << error;
    if (doc.format == DocumentFormat::Binary) {
      Document reread;
      ASSERT_TRUE(ReadDocument(viaAscii, reread, error)) << error;
      EXPECT_TRUE(SameDocument(fromBinary, reread, true));
    }
  }
  // Without this the test would pass if the reader refused each sample with an acceptable reason.
  EXPECT_GT(loaded, 0);
}

// A header extension naming `version` and an Objects record.
Document MinimalDocument(std::int32_t version) {
  Document doc;
  // The header is filled completely before the next emplace_back, which may move the nodes and
  // leave this reference dangling.
  Node& header = doc.nodes.emplace_back();
  header.name = "FBXHeaderExtension";
  header.AddChild("FBXVersion").values.push_back(Value::Int32(version));
  doc.nodes.emplace_back().name = "Objects";
  return doc;
}

// What strict readers check: magic, version, the identity triple after the
// header extension and the footer's fixed parts.
TEST(FbxDocument, BinaryWriterPutsTheCheckedIdentity) {
  // The document asks for 7500 while the checks below expect 7400 in the file header, in the
  // footer and in the FBXVersion record, so the writer must replace the version in three places.
  Document doc = MinimalDocument(7500);
  doc.nodes[1].AddChild("Empty");
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(WriteBinaryDocument(doc, bytes, error)) << error;

  // Keeps the offsets counted back from the end from running below zero, as they are unsigned.
  ASSERT_GT(bytes.size(), 200u);
  EXPECT_EQ(0, std::memcmp(bytes.data(), binary::kMagic.data(), binary::kMagic.size()));
  std::uint32_t version = 0;
  std::memcpy(&version, bytes.data() + binary::kMagic.size(), 4);
  EXPECT_EQ(version, 7400u);
  // Offsets are taken from the end of the file. The last 16 bytes are the closing magic, before
  // them lie kFooterZeros bytes, before those the 4-byte version, and before that 4 zero bytes.
  // The version is therefore at tail - kFooterZeros - 4, and the part that must start on a
  // multiple of 16 is 4 bytes earlier.
  const std::size_t tail = bytes.size() - 16;
  EXPECT_EQ(0, std::memcmp(bytes.data() + tail, binary::kClosingMagic.data(), 16));
  std::memcpy(&version, bytes.data() + tail - binary::kFooterZeros - 4, 4);
  EXPECT_EQ(version, 7400u);
  EXPECT_EQ((tail - binary::kFooterZeros - 8) % 16, 0u);

  Document back;
  ASSERT_TRUE(ReadDocument(bytes, back, error)) << error;
  // Five records are expected: the header extension, the three the writer inserts after it, and
  // Objects. The check also guards the indexing below.
  ASSERT_GE(back.nodes.size(), 5u);
  EXPECT_EQ(back.nodes[0].name, "FBXHeaderExtension");
  EXPECT_EQ(back.nodes[0].Child("FBXVersion")->First().AsInt(), 7400);
  EXPECT_EQ(back.nodes[1].name, "FileId");
  // The expected text is given with its length of 16, so a zero byte inside the id would be
  // compared like the others and not end the string.
  EXPECT_EQ(back.nodes[1].First().AsText(),
            std::string_view(reinterpret_cast<const char*>(binary::kFileId.data()), 16));
  EXPECT_EQ(back.nodes[2].name, "CreationTime");
  EXPECT_EQ(back.nodes[2].First().AsText(), binary::kCreationTime);
  EXPECT_EQ(back.nodes[3].name, "Creator");
  // The footer id follows the top-level null record, and zeros run from it
  // to the next 16-byte boundary, where the version part of the footer starts.
  const std::size_t versionPart = bytes.size() - 16 - binary::kFooterZeros - 8;
  // The id is looked for by content because its position depends on the length of the records
  // before it.
  const auto id =
      std::search(bytes.begin(), bytes.end(), binary::kFooterId.begin(), binary::kFooterId.end());
  ASSERT_NE(id, bytes.end());
  const std::size_t idEnd = static_cast<std::size_t>(id - bytes.begin()) + 16;
  // Rounds up to a multiple of 16: an id ending at 161 puts the version part at 176, while one
  // ending at 160 leaves it at 160 with no padding between.
  EXPECT_EQ(versionPart, (idEnd + 15) / 16 * 16);
  // The range runs 4 bytes into the version part to take in the zero word that stands before the
  // version.
  for (std::size_t at = idEnd; at < versionPart + 4; ++at) EXPECT_EQ(bytes[at], 0) << at;
  // Steps back over the 16 bytes of the id and one record header. A null record is a record header
  // made of zeros, with no name or values after it.
  const std::size_t nullRecord = idEnd - 16 - binary::RecordHeaderSize(kWriteVersion);
  for (std::size_t at = nullRecord; at < idEnd - 16; ++at) EXPECT_EQ(bytes[at], 0) << at;
}

// A record with children or without values closes with a null record; the
// reader demands it to end exactly at the record's end offset.
TEST(FbxDocument, NestedListsCloseWithNullRecords) {
  Document doc;
  Node& a = doc.nodes.emplace_back();
  a.name = "A";
  a.values.push_back(Value::Int32(1));
  Node& b = a.AddChild("B");
  // B is finished before D is added: the children lie in a vector, and its growth may move B and
  // leave the reference `b` dangling.
  b.AddChild("C").values.push_back(Value::String("x"));
  // D has neither values nor children and still closes with a null record, which makes it 27 bytes
  // long and not 14.
  a.AddChild("D");
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(WriteBinaryDocument(doc, bytes, error));
  // A: header 13, name 1, value 5; B: 13, 1, C (13, 1, value 6), null 13; D: 13, 1, null 13;
  // null 13.
  std::uint32_t endA = 0;
  const std::size_t at = binary::kHeaderSize;
  // End offsets are 4 bytes wide in the version written here. They count from the start of the
  // file, so the start of A is subtracted before comparing with its length.
  std::memcpy(&endA, bytes.data() + at, 4);
  // Adds up to 106 bytes: 19 for A's header, name and value, 47 for B with C inside it, 27 for D
  // and 13 for A's own null record. An Int32 value takes 5 bytes, a type code and 4 bytes of
  // number; the string "x" takes 6, a code, a 4-byte length and one character.
  const std::size_t expected = 13 + 1 + 5 + (13 + 1 + (13 + 1 + 6) + 13) + (13 + 1 + 13) + 13;
  EXPECT_EQ(endA - at, expected);
  Document back;
  ASSERT_TRUE(ReadDocument(bytes, back, error)) << error;
  ASSERT_EQ(back.nodes[0].children.size(), 2u);
  EXPECT_EQ(back.nodes[0].children[0].children[0].First().AsText(), "x");
}

// Values appended in place are the factories' values; a type that does not
// suit the argument falls back to the widest of its kind.
TEST(FbxDocument, AppendedValuesEqualTheFactories) {
  std::vector<Value> appended;
  // The flag is kept as its character: 'Y' must come back from RawChar as 'Y' and not merely as
  // true.
  Value::AppendInteger(appended, ValueType::Bool, 'Y');
  Value::AppendInteger(appended, ValueType::Bool, 0);
  Value::AppendInteger(appended, ValueType::UInt8, 200);
  Value::AppendInteger(appended, ValueType::Int16, -7);
  Value::AppendInteger(appended, ValueType::Int32, 1 << 30);
  Value::AppendInteger(appended, ValueType::Int64, std::int64_t{1} << 40);
  Value::AppendReal(appended, ValueType::Float32, static_cast<float>(0.1));
  Value::AppendReal(appended, ValueType::Float64, 0.1);
  Value::AppendText(appended, ValueType::String, "LimbNode");
  // The length is passed on its own, since a string made from the bare literal would end at its
  // leading zero byte.
  Value::AppendText(appended, ValueType::Raw, std::string("\0\xff", 2));
  // The next three calls ask for types that do not fit: integer 5 as String becomes Int64, 2.5 as
  // Int32 becomes Float64 without losing its fraction, and text as Float64 becomes String.
  Value::AppendInteger(appended, ValueType::String, 5);
  Value::AppendReal(appended, ValueType::Int32, 2.5);
  Value::AppendText(appended, ValueType::Float64, "text");
  // Listed in the order of the calls above, because the loop pairs the two vectors by index.
  const std::vector<Value> made = {
      Value::Char('Y'),      Value::Char(0),        Value::UInt8(200),
      Value::Int16(-7),      Value::Int32(1 << 30), Value::Int64(std::int64_t{1} << 40),
      Value::Float32(0.1f),  Value::Float64(0.1),   Value::String("LimbNode"),
      Value::Raw({0, 0xff}), Value::Int64(5),       Value::Float64(2.5),
      Value::String("text")};
  ASSERT_EQ(appended.size(), made.size());
  for (std::size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(appended[i].type(), made[i].type());
    EXPECT_EQ(appended[i].RawChar(), made[i].RawChar());
    EXPECT_EQ(appended[i].AsInt(), made[i].AsInt());
    // Compares bit patterns, so 0.0 against -0.0 would be caught, and so would a float that was
    // widened from a different rounding of 0.1.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(appended[i].AsDouble()),
              std::bit_cast<std::uint64_t>(made[i].AsDouble()));
    EXPECT_EQ(appended[i].AsText(), made[i].AsText());
  }
  std::vector<double> read;
  // Two doubles need 16 bytes, which is the size of the buffer; its zero bits read as 0.0 twice.
  Value::AppendPacked(appended, ValueType::Float64Array,
                      PackedArray::Own(2, PackedArray::kPlain, std::vector<std::uint8_t>(16, 0)));
  ASSERT_TRUE(appended.back().IsPacked());
  ASSERT_TRUE(appended.back().ReadDoubles(read));
  EXPECT_EQ(read, std::vector<double>(2, 0.0));
}

TEST(FbxDocument, ArraysStayPackedUntilRead) {
  std::vector<double> values(1000);
  // Multiples of 0.5 up to 499.5 are exact in binary floating point, so the comparison after
  // reading needs no tolerance.
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = 0.5 * static_cast<double>(i);
  Document doc;
  Node& n = doc.nodes.emplace_back();
  n.name = "Vertices";
  n.values.push_back(Value::Float64Array(values));
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(WriteBinaryDocument(doc, bytes, error));
  Document back;
  ASSERT_TRUE(ReadDocument(bytes, back, error));
  const Value& v = back.nodes[0].First();
  ASSERT_TRUE(v.IsPacked());
  EXPECT_EQ(v.packed()->encoding, 1u);  // large arrays are compressed
  // The element count is available while the value is still packed.
  EXPECT_EQ(v.ArraySize(), values.size());
  std::vector<double> read;
  ASSERT_TRUE(v.ReadDoubles(read));
  EXPECT_EQ(read, values);
  // Written again, the stored bytes travel unchanged.
  std::vector<std::uint8_t> again;
  ASSERT_TRUE(WriteBinaryDocument(back, again, error));
  // Equality covers the whole file, so the output may not depend on the time of writing, and the
  // array must keep its stored bytes.
  EXPECT_EQ(again, bytes);
}

// Arrays are deflated only when that makes them smaller, equal arrays share
// one deflation, and every array reads back as written whichever way it went.
TEST(FbxDocument, ArraysAreDeflatedOnlyWhenTheyShrink) {
  // The standard fixes the sequence of mt19937 for a given seed, so the arrays are the same on
  // each run.
  std::mt19937 random(7);
  const auto noise = [&](std::size_t n) {
    std::vector<std::int64_t> v(n);
    // Two 32-bit draws fill the upper and lower half. A single draw would leave four zero bytes in
    // each element, which deflate could squeeze out.
    for (auto& x : v) x = static_cast<std::int64_t>(random()) << 32 | random();
    return v;
  };
  std::vector<std::int64_t> ramp(40000);
  // The cast makes the product 64-bit: the last element is about 7.7e13, far beyond 32 bits. The
  // regular steps are what lets the ramp shrink.
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = 1924423250 * static_cast<std::int64_t>(i);
  const std::vector<std::int64_t> smallNoise = noise(1000);  // deflated whole, then kept plain
  // Pairs each array with the encoding expected in the file, 1 for deflated and 0 for plain. The
  // ramp appears at 0, 2 and 5 and `smallNoise` at 3 and 4, so repeats occur both side by side and
  // with other arrays between. Sizes run from 128 bytes, for 16 elements, to 320000 bytes.
  const struct {
    std::vector<std::int64_t> values;
    std::uint32_t encoding;
  } cases[] = {
      {ramp, 1},       {noise(40000), 0}, {ramp, 1},      {smallNoise, 0},
      {smallNoise, 0}, {ramp, 1},         {noise(16), 0}, {std::vector<std::int64_t>(5000, 3), 1},
  };
  Document doc;
  Node& curves = doc.nodes.emplace_back();
  curves.name = "Objects";
  for (const auto& c : cases)
    curves.AddChild("KeyTime").values.push_back(Value::Int64Array(c.values));
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(WriteBinaryDocument(doc, bytes, error)) << error;
  Document back;
  ASSERT_TRUE(ReadDocument(bytes, back, error)) << error;
  const std::vector<Node>& arrays = back.Find("Objects")->children;
  ASSERT_EQ(arrays.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Value& v = arrays[i].First();
    ASSERT_TRUE(v.IsPacked()) << "array " << i;
    // Checked before the array is read, from the stored form itself: the values alone would not
    // show whether it had been deflated.
    EXPECT_EQ(v.packed()->encoding, cases[i].encoding) << "array " << i;
    std::vector<std::int64_t> read;
    ASSERT_TRUE(v.ReadInt64s(read, &error)) << "array " << i << ": " << error;
    EXPECT_EQ(read, cases[i].values) << "array " << i;
  }
  // Copies out the stored bytes without unpacking them, so that repeats can be compared as they
  // lie in the file.
  const auto stored = [&](std::size_t i) {
    const PackedArray& p = *arrays[i].First().packed();
    return std::vector<std::uint8_t>(p.data, p.data + p.size);
  };
  // The first and last ramp must have the same stored bytes, and the line below wants them under
  // the 320000 bytes of the plain array.
  EXPECT_EQ(stored(0), stored(5));
  EXPECT_LT(stored(0).size(), ramp.size() * sizeof(std::int64_t));
}

// Gives the damage tests a small file with varied contents: an integer, strings, a repetitive
// array of 1600 bytes and a short one of 12. The arrays lie three levels down, as Objects,
// Geometry and the array's record, which is the depth the damage test walks to.
std::vector<std::uint8_t> SmallBinaryFile() {
  Document doc = MinimalDocument(7400);
  Node& geometry = doc.nodes[1].AddChild("Geometry");
  geometry.values = {
      Value::Int64(7),
      Value::String(std::string("g") + std::string(kNameClassSeparator) + "Geometry"),
      Value::String("Mesh")};
  std::vector<double> v(200, 1.25);
  geometry.AddChild("Vertices").values.push_back(Value::Float64Array(v));
  // In FBX the last corner of a polygon is stored as its bitwise complement, so -3 is ~2 and the
  // three numbers describe one triangle.
  geometry.AddChild("PolygonVertexIndex").values.push_back(Value::Int32Array({0, 1, -3}));
  std::vector<std::uint8_t> bytes;
  std::string error;
  WriteBinaryDocument(doc, bytes, error);
  return bytes;
}

// Damage of every kind ends in a refusal with a reason, never a crash.
TEST(FbxDocument, DamagedBinaryFilesFailWithAReason) {
  const std::vector<std::uint8_t> good = SmallBinaryFile();
  std::string error;
  Document doc;
  // The intact file has to load first, otherwise the refusals below would prove nothing about
  // damage.
  ASSERT_TRUE(ReadDocument(good, doc, error)) << error;
  // Starts with an empty file and stops 200 bytes before the end. A cut file is not required to
  // fail; the demand is that a failure gives its reason.
  for (std::size_t cut = 0; cut < good.size() - 200; ++cut) {
    std::vector<std::uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(cut));
    // Cleared for each cut, so a reason left by an earlier one cannot satisfy the check.
    error.clear();
    Document d;
    if (!ReadDocument(truncated, d, error)) {
      EXPECT_FALSE(error.empty());
    }
  }
  std::mt19937 random(7);
  for (int trial = 0; trial < 3000; ++trial) {
    std::vector<std::uint8_t> bad = good;
    // Changes up to three bytes anywhere in the file, the file header included. Positions may
    // coincide and a new byte may equal the old one, so a trial can leave less damage or none.
    for (int k = 0; k < 3; ++k) bad[random() % bad.size()] = static_cast<std::uint8_t>(random());
    Document d;
    error.clear();
    if (!ReadDocument(bad, d, error)) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    // A damaged file that still parses must not blow up when its arrays are read.
    for (const Node& top : d.nodes) {
      for (const Node& child : top.children) {
        for (const Node& leaf : child.children) {
          std::vector<double> values;
          // The result is ignored on purpose. Arrays are unpacked only on reading, so damage
          // inside one may not show until this call, which may fail but must return.
          leaf.First().ReadDoubles(values, &error);
        }
      }
    }
  }
}

// Hand-made records whose sizes contradict each other: each must be refused
// without reading a byte past the file.
TEST(FbxDocument, ContradictoryRecordSizesAreRefused) {
  // Builds a file of magic, version and a single record header with the given fields, in the order
  // end offset, value count, value bytes, name length. No check ties the fields together, which is
  // what lets the caller make them contradict each other.
  const auto record = [](std::uint32_t version, std::uint64_t end, std::uint64_t valueCount,
                         std::uint64_t valueBytes, std::uint8_t nameLength) {
    std::vector<std::uint8_t> bytes(binary::kMagic.begin(), binary::kMagic.end());
    const auto put = [&](auto v) {
      const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
      bytes.insert(bytes.end(), p, p + sizeof v);
    };
    put(version);
    for (const std::uint64_t field : {end, valueCount, valueBytes}) {
      // The three offsets and counts are 8 bytes wide from kFirstWideVersion on and 4 before, so a
      // header takes 25 or 13 bytes with its name length.
      if (version >= binary::kFirstWideVersion) {
        put(field);
      } else {
        put(static_cast<std::uint32_t>(field));
      }
    }
    bytes.push_back(nameLength);
    return bytes;  // the file ends with the record header
  };
  for (const std::uint32_t version : {7400u, 7500u}) {
    const std::uint64_t start = binary::kHeaderSize;
    const std::uint64_t headerEnd = start + binary::RecordHeaderSize(version);
    // End offsets inside the record's own header, with a name or values said
    // to follow: the sizes measured from the end would underflow.
    for (std::uint64_t end = start + 1; end < headerEnd; ++end) {
      // One case claims a name of 255 bytes and no values, the other 4000 bytes of values and no
      // name, so each size is contradicted by itself. Halving the byte count declares 2000 values
      // of 2 bytes, or none.
      for (const auto& [valueBytes, nameLength] :
           {std::pair<std::uint64_t, std::uint8_t>{0, 255}, {4000, 0}}) {
        const std::vector<std::uint8_t> bytes =
            record(version, end, valueBytes / 2, valueBytes, nameLength);
        Document doc;
        std::string error;
        EXPECT_FALSE(ReadDocument(bytes, doc, error)) << version << " end " << end;
        EXPECT_FALSE(error.empty());
      }
    }
  }
}

// Binary files as other writers make them, which ours does not: either byte
// order, and records whose end offset is 0.
class HandMadeBinary {
 public:
  HandMadeBinary(std::uint32_t version, bool bigEndian) : version_(version), big_(bigEndian) {
    bytes_.assign(binary::kMagic.begin(), binary::kMagic.end());
    // The byte-order mark lies inside the bytes copied from kMagic, so it is overwritten in place.
    // The version that follows is already written in the chosen order.
    bytes_[binary::kByteOrderAt] = bigEndian ? binary::kBigEndian : binary::kLittleEndian;
    Put(version);
  }

  // A record header, its name and `values` (made by the functions below);
  // children follow until End(). With `zeroEnd` the end offset stays 0 and
  // the record takes no children.
  void Begin(const std::string& name, const std::vector<std::vector<std::uint8_t>>& values,
             bool zeroEnd = false) {
    std::size_t valueBytes = 0;
    for (const auto& v : values) valueBytes += v.size();
    // Remembers where the end offset of this record lies, which is the first field of its header.
    // The offset is not known yet, so zero is written now and End() fills it in. Nested records
    // stack up here, the innermost last.
    open_.push_back(zeroEnd ? 0 : bytes_.size());
    PutOffset(0);
    PutOffset(values.size());
    // The byte count covers the encoded values with their type codes and lengths, not just their
    // contents.
    PutOffset(valueBytes);
    // One byte holds the length, so names may have at most 255 characters.
    bytes_.push_back(static_cast<std::uint8_t>(name.size()));
    bytes_.insert(bytes_.end(), name.begin(), name.end());
    for (const auto& v : values) bytes_.insert(bytes_.end(), v.begin(), v.end());
    // A record with end offset 0 needs no End(), so its entry is taken off again; left there, it
    // would be mistaken for the parent at the next End().
    if (zeroEnd) open_.pop_back();
  }
  void End() {
    // The null record is appended before the end is measured, because a record's end offset takes
    // in the null record that closes it. It is written for records without children too.
    bytes_.insert(bytes_.end(), binary::RecordHeaderSize(version_), 0);
    const std::size_t at = open_.back();
    open_.pop_back();
    std::vector<std::uint8_t> end = Encoded(static_cast<std::uint64_t>(bytes_.size()));
    // The replacement must have the width that PutOffset used for the placeholder. Eight bytes in
    // a narrow file would run over the value count next to it.
    if (version_ < binary::kFirstWideVersion) {
      end = Encoded(static_cast<std::uint32_t>(bytes_.size()));
    }
    std::copy(end.begin(), end.end(), bytes_.begin() + static_cast<long>(at));
  }
  std::vector<std::uint8_t> Finish() {
    // Closes the top-level list with a null record and writes no footer. It appends to the stored
    // bytes, so it is meant to be called once, after each open record has had its End().
    bytes_.insert(bytes_.end(), binary::RecordHeaderSize(version_), 0);
    return bytes_;
  }

  template <typename T>
  std::vector<std::uint8_t> Scalar(char code, T v) const {
    // The width in the file comes from the C++ type of `v` and not from the code, so callers spell
    // the type out: 'Y' needs an int16_t and 'L' an int64_t.
    std::vector<std::uint8_t> out = Encoded(v);
    out.insert(out.begin(), static_cast<std::uint8_t>(code));
    return out;
  }
  std::vector<std::uint8_t> Text(const std::string& text) const {
    // The length is a number and follows the byte order of the file; the characters are appended
    // as they are.
    std::vector<std::uint8_t> out = Scalar('S', static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    return out;
  }
  template <typename T>
  std::vector<std::uint8_t> Array(char code, const std::vector<T>& elements, bool deflate) const {
    std::vector<std::uint8_t> plain;
    for (const T& e : elements) {
      // Elements are encoded one at a time, so that a big-endian file reverses the bytes within
      // each element and keeps the elements in order. Deflating comes afterwards, on bytes already
      // in file order.
      const std::vector<std::uint8_t> b = Encoded(e);
      plain.insert(plain.end(), b.begin(), b.end());
    }
    if (deflate) {
      // compressBound gives the largest size the result can have. compress then sets `size` to the
      // length it used, and the buffer is cut to that.
      uLongf size = compressBound(static_cast<uLong>(plain.size()));
      std::vector<std::uint8_t> packed(size);
      compress(packed.data(), &size, plain.data(), static_cast<uLong>(plain.size()));
      packed.resize(size);
      plain = packed;
    }
    std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(code)};
    // Three words precede the data: element count, encoding and the number of bytes stored. Three
    // plain doubles give 3, 0 and 24; for a deflated array the last word is the length after
    // compression.
    for (const std::uint32_t word :
         {static_cast<std::uint32_t>(elements.size()), std::uint32_t{deflate ? 1u : 0u},
          static_cast<std::uint32_t>(plain.size())}) {
      const std::vector<std::uint8_t> b = Encoded(word);
      out.insert(out.end(), b.begin(), b.end());
    }
    out.insert(out.end(), plain.begin(), plain.end());
    return out;
  }

 private:
  template <typename T>
  std::vector<std::uint8_t> Encoded(T v) const {
    std::vector<std::uint8_t> out(sizeof v);
    std::memcpy(out.data(), &v, sizeof v);
    // Host order is taken as little-endian and turned round for the other. An int16 of -300, or
    // 0xFED4, comes out as D4 FE in a little-endian file and FE D4 in a big-endian one.
    if (big_) std::reverse(out.begin(), out.end());
    return out;
  }
  template <typename T>
  void Put(T v) {
    const std::vector<std::uint8_t> b = Encoded(v);
    bytes_.insert(bytes_.end(), b.begin(), b.end());
  }
  void PutOffset(std::uint64_t v) {
    if (version_ >= binary::kFirstWideVersion) {
      Put(v);
    } else {
      Put(static_cast<std::uint32_t>(v));
    }
  }

  std::uint32_t version_;
  bool big_;
  std::vector<std::uint8_t> bytes_;
  // Positions of the end offsets still to be filled in, one for each record begun and not yet
  // ended.
  std::vector<std::size_t> open_;
};

// Calls with the same version and different byte order describe the same content, which the test
// relies on when it compares the two. Several numbers are chosen to need their full width, so
// reading them too narrow or with bytes swapped would change them.
std::vector<std::uint8_t> OtherWritersFile(std::uint32_t version, bool bigEndian) {
  HandMadeBinary f(version, bigEndian);
  f.Begin("FBXHeaderExtension", {});
  f.Begin("FBXVersion", {f.Scalar('I', static_cast<std::int32_t>(version))});
  f.End();
  // Has end offset 0 and so no End(). SceneInfo follows it as a sibling, which shows whether the
  // reader finds the next record without an offset to jump to.
  f.Begin("Creator", {f.Text("a writer")}, true);
  f.Begin("SceneInfo", {f.Text("GlobalInfo"), f.Scalar('Y', std::int16_t{-300})});
  f.End();
  f.End();
  f.Begin("Objects", {});
  f.Begin("Geometry", {f.Scalar('L', std::int64_t{-123456789012}), f.Text("g"),
                       f.Scalar('Z', std::uint8_t{200}), f.Scalar('C', std::uint8_t{'T'}),
                       f.Scalar('F', 1.5f), f.Scalar('D', -2.25)});
  f.Begin("Vertices", {f.Array('d', std::vector<double>{0.5, -0.5, 1e300}, false)});
  f.End();
  f.Begin("PolygonVertexIndex", {f.Array('i', std::vector<std::int32_t>(64, -70000), true)});
  f.End();
  f.Begin("KeyTime", {f.Array('l', std::vector<std::int64_t>{1, -46186158000}, true)});
  // The three calls close KeyTime, Geometry and Objects, from the inside out.
  f.End();
  f.End();
  f.End();
  return f.Finish();
}

// Big-endian files, one-byte 'Z' values and childless records with end offset
// 0 read as the same document as their plain twins; damage to them is refused
// with a reason.
TEST(FbxDocument, OtherWritersBinaryFormsRead) {
  for (const std::uint32_t version : {7400u, 7500u}) {
    SCOPED_TRACE(version);
    Document little, big;
    std::string error;
    ASSERT_TRUE(ReadDocument(OtherWritersFile(version, false), little, error)) << error;
    const std::vector<std::uint8_t> bigBytes = OtherWritersFile(version, true);
    ASSERT_TRUE(ReadDocument(bigBytes, big, error)) << error;
    // Exact types are wanted here, since both files carry the same type codes and differ only in
    // byte order.
    EXPECT_TRUE(SameDocument(little, big, true));
    for (const Document* doc : {&little, &big}) {
      const Node& header = doc->nodes[0];
      // Three children mean that the record with end offset 0 was counted once and did not take
      // SceneInfo as its own child.
      ASSERT_EQ(header.children.size(), 3u);
      EXPECT_EQ(header.children[1].First().AsText(), "a writer");
      EXPECT_TRUE(header.children[1].children.empty());
      EXPECT_EQ(header.children[2].values[1].AsInt(), -300);
      const Node& geometry = doc->Find("Objects")->children[0];
      ASSERT_EQ(geometry.values.size(), 6u);
      EXPECT_EQ(geometry.values[0].AsInt(), -123456789012);
      EXPECT_EQ(geometry.values[2].type(), ValueType::UInt8);
      // 200 shows that the byte is read as unsigned; as a signed one it would be -56.
      EXPECT_EQ(geometry.values[2].AsInt(), 200);
      EXPECT_TRUE(geometry.values[3].AsBool());
      EXPECT_EQ(geometry.values[4].AsDouble(), 1.5);
      EXPECT_EQ(geometry.values[5].AsDouble(), -2.25);
      std::vector<double> vertices;
      ASSERT_TRUE(geometry.Child("Vertices")->First().ReadDoubles(vertices, &error)) << error;
      EXPECT_EQ(vertices, (std::vector<double>{0.5, -0.5, 1e300}));
      std::vector<std::int32_t> indices;
      ASSERT_TRUE(geometry.Child("PolygonVertexIndex")->First().ReadInt32s(indices, &error));
      EXPECT_EQ(indices, std::vector<std::int32_t>(64, -70000));
      std::vector<std::int64_t> times;
      ASSERT_TRUE(geometry.Child("KeyTime")->First().ReadInt64s(times, &error));
      EXPECT_EQ(times, (std::vector<std::int64_t>{1, -46186158000}));
      // Our binary writer gives the byte the 32-bit type that every reader knows.
      std::vector<std::uint8_t> written;
      ASSERT_TRUE(WriteBinaryDocument(*doc, written, error)) << error;
      Document fromBinary;
      ASSERT_TRUE(ReadDocument(written, fromBinary, error)) << error;
      const Value& byte = fromBinary.Find("Objects")->children[0].values[2];
      EXPECT_EQ(byte.type(), ValueType::Int32);
      EXPECT_EQ(byte.AsInt(), 200);
    }
    // Tries each length from the bare file header up to one byte short of the whole file. Some
    // cuts may still parse, so only the refusals are checked.
    for (std::size_t cut = binary::kHeaderSize; cut < bigBytes.size(); ++cut) {
      Document d;
      const std::vector<std::uint8_t> truncated(bigBytes.begin(),
                                                bigBytes.begin() + static_cast<long>(cut));
      error.clear();
      if (!ReadDocument(truncated, d, error)) {
        EXPECT_FALSE(error.empty()) << cut;
      }
    }
    std::mt19937 random(version);
    for (int trial = 0; trial < 2000; ++trial) {
      std::vector<std::uint8_t> bad = bigBytes;
      for (int k = 0; k < 3; ++k) {
        // Damage starts behind the file header, so magic, byte order and version stay intact and
        // each trial gets as far as the records.
        bad[binary::kHeaderSize + random() % (bad.size() - binary::kHeaderSize)] =
            static_cast<std::uint8_t>(random());
      }
      Document d;
      error.clear();
      if (!ReadDocument(bad, d, error)) {
        EXPECT_FALSE(error.empty());
        continue;
      }
      // The name itself may have been damaged, so a file that still parses need not contain an
      // Objects record.
      if (const Node* objects = d.Find("Objects"); objects != nullptr) {
        for (const Node& object : objects->children) {
          for (const Node& child : object.children) {
            std::vector<double> values;
            child.First().ReadDoubles(values, &error);
          }
        }
      }
    }
  }
  // A zero end offset without a name is no record.
  HandMadeBinary f(7400, false);
  // The record has one value but neither a name nor an end offset, which keeps it from being a
  // null record, whose counts are zero as well.
  f.Begin("", {f.Scalar('I', 1)}, true);
  Document doc;
  std::string error;
  EXPECT_FALSE(ReadDocument(f.Finish(), doc, error));
  EXPECT_NE(error.find("bad end offset"), std::string::npos) << error;
}

TEST(FbxDocument, ArrayClaimsAreBounded) {
  // A compressed array claiming a billion doubles from a few bytes.
  PackedArray packed;
  // 2^30 doubles would take 8 GiB, and 16 bytes are there to inflate. The claim has to be refused
  // rather than trusted with an allocation of that size.
  packed.count = 1u << 30;
  packed.encoding = 1;
  packed = PackedArray::Own(packed.count, packed.encoding, std::vector<std::uint8_t>(16, 0));
  const Value v = Value::Packed(ValueType::Float64Array, packed);
  std::vector<double> out;
  std::string error;
  EXPECT_FALSE(v.ReadDoubles(out, &error));
  EXPECT_FALSE(error.empty());
  // A valid stream that inflates to less than it claims.
  std::vector<std::uint8_t> bytes;
  Document doc;
  Node& n = doc.nodes.emplace_back();
  n.name = "A";
  n.values.push_back(Value::Float64Array(std::vector<double>(100, 2.0)));
  ASSERT_TRUE(WriteBinaryDocument(doc, bytes, error));
  Document back;
  ASSERT_TRUE(ReadDocument(bytes, back, error));
  PackedArray lying = *back.nodes[0].First().packed();
  // The stream holds 100 doubles, or 800 bytes, and the raised count asks for 808. Accepting it
  // would leave the last element without data.
  lying.count = 101;
  EXPECT_FALSE(Value::Packed(ValueType::Float64Array, lying).ReadDoubles(out, &error));
}

TEST(FbxDocument, DeepNestingIsRefused) {
  std::string text = "; FBX 7.4.0 project file\n";
  // As many braces are closed as opened, so the depth is the one thing wrong with the text. Each
  // level of the tree costs a level of recursion in code such as SameNode, which is why depth
  // needs a limit.
  for (int i = 0; i < 200; ++i) text += "A: {\n";
  for (int i = 0; i < 200; ++i) text += "}\n";
  Document doc;
  std::string error;
  EXPECT_FALSE(
      ReadDocument({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, doc, error));
  EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
}

TEST(FbxDocument, OldAndProtectedFilesAreNamed) {
  struct Case {
    std::string text;
    std::string reason;
  };
  // Each text has one fault and is paired with a part of the message it must cause: a version
  // before 7.0, a set encryption type, a record left open, an array with two of three declared
  // elements, and a file with nothing in it.
  const std::vector<Case> cases = {
      {"; FBX 6.1.0 project file\nFBXHeaderExtension: {\n FBXVersion: 6100\n}\n", "older than 7.0"},
      {"; FBX 7.4.0 project file\nFBXHeaderExtension: {\n FBXVersion: 7400\n EncryptionType: "
       "1\n}\n",
       "password-protected"},
      {"; FBX 7.4.0 project file\nObjects: {\n Model: 1, \"Model::a\" {\n", "ends inside"},
      {"; FBX 7.4.0 project file\nA: *3 {\n a: 1,2\n}\n", "declares 3"},
      {"", "no records"},
  };
  for (const Case& c : cases) {
    Document doc;
    std::string error;
    EXPECT_FALSE(ReadDocument({reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size()},
                              doc, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  std::vector<std::uint8_t> old(binary::kMagic.begin(), binary::kMagic.end());
  // The version in little-endian order: 0x17D4 is 6100.
  old.insert(old.end(), {0xd4, 0x17, 0, 0});  // 6100
  // Zeros give the file some length after its version, so that the version is what gets refused
  // and not a file that stops too early.
  old.resize(200, 0);
  Document doc;
  std::string error;
  EXPECT_FALSE(ReadDocument(old, doc, error));
  EXPECT_NE(error.find("older than 7.0"), std::string::npos) << error;
}

TEST(FbxDocument, AsciiNamesAndTypes) {
  const std::string text =
      "; FBX 7.5.0 project file\n"
      "Objects:  {\n"
      "\tModel: 12, \"Model::Hips\", \"LimbNode\" {\n"
      "\t\tProperties70:  {\n"
      "\t\t\tP: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",1,2,3.5\n"
      "\t\t\tP: \"RotationOrder\", \"enum\", \"\", \"\",4\n"
      "\t\t\tP: \"Start\", \"KTime\", \"Time\", \"\",46186158000\n"
      "\t\t\tP: \"Channels\", \"UByte\", \"\", \"\",2\n"
      "\t\t}\n"
      "\t\tShading: T\n"
      "\t\tName: \"say &quot;hi&quot;\"\n"
      "\t}\n"
      "\tAnimationCurve: 5, \"AnimCurve::\", \"\" {\n"
      "\t\tDefault: 0\n"
      "\t\tKeyTime: *2 {\n\t\t\ta: 0,1924423250\n\t\t} \n"
      "\t\tKeyValueFloat: *2 {\n\t\t\ta: 1,2\n\t\t} \n"
      "\t}\n"
      "\tVideo: 9, \"Video::v\", \"Clip\" {\n\t\tContent: ,\n \"aGVsbG8=\"\n\t}\n"
      "}\n"
      "Connections:  {\n\tC: \"OO\",12,0\n}\n";
  Document doc;
  std::string error;
  ASSERT_TRUE(
      ReadDocument({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, doc, error))
      << error;
  EXPECT_EQ(doc.version, 7500u);
  const Node& model = doc.nodes[0].children[0];
  // 12 would fit into 32 bits, yet it is an object id and must get the 64-bit type. The same goes
  // for the ids 12 and 0 in the connection below.
  EXPECT_EQ(model.values[0].type(), ValueType::Int64);
  // The ASCII "Model::Hips" is turned round on reading into name, separator and class, as the
  // binary form has it, so callers see one spelling whichever form was loaded.
  EXPECT_EQ(model.values[1].AsText(),
            std::string("Hips") + std::string(kNameClassSeparator) + "Model");
  const Node& props = *model.Child("Properties70");
  // Index 4 is the first value after the four strings of a property. It is written as a plain 1
  // here, so the Float64 must come from the property's declared type and not from how the number
  // looks. The enum, KTime and UByte lines check the same rule for other types.
  EXPECT_EQ(props.children[0].values[4].type(), ValueType::Float64);
  EXPECT_EQ(props.children[0].values[6].AsDouble(), 3.5);
  EXPECT_EQ(props.children[1].values[4].type(), ValueType::Int32);
  EXPECT_EQ(props.children[2].values[4].type(), ValueType::Int64);
  EXPECT_EQ(props.children[3].values[4].type(), ValueType::UInt8);
  EXPECT_EQ(model.Child("Shading")->First().type(), ValueType::Bool);
  EXPECT_EQ(model.Child("Name")->First().AsText(), "say \"hi\"");
  const Node& curve = doc.nodes[0].children[1];
  // The text is a bare 0, so the name of the record inside its curve must be what makes it a
  // double. KeyTime and KeyValueFloat likewise hold only whole numbers and get different element
  // types.
  EXPECT_EQ(curve.Child("Default")->First().type(), ValueType::Float64);
  EXPECT_EQ(curve.Child("KeyTime")->First().type(), ValueType::Int64Array);
  EXPECT_EQ(curve.Child("KeyValueFloat")->First().type(), ValueType::Float32Array);
  // Embedded content is base64 in the text and is handed out decoded.
  EXPECT_EQ(doc.nodes[0].children[2].Child("Content")->First().AsText(), "hello");
  const Node& c = doc.nodes[1].children[0];
  EXPECT_EQ(c.values[1].type(), ValueType::Int64);
  EXPECT_EQ(c.values[2].type(), ValueType::Int64);

  // And written out, the names go back to the ASCII form.
  std::string written;
  // Writing must undo the three conversions made on reading: the order of name and class, the
  // escaped quotes and the base64 content.
  ASSERT_TRUE(WriteAsciiDocument(doc, written, error));
  EXPECT_NE(written.find("\"Model::Hips\""), std::string::npos);
  EXPECT_NE(written.find("&quot;hi&quot;"), std::string::npos);
  EXPECT_NE(written.find("\"aGVsbG8=\""), std::string::npos);
}

// Returns a view and copies nothing, so the string must outlive its use. A temporary passed inside
// the call to ReadDocument qualifies, as it lives until that full expression ends.
std::span<const std::uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Gives the floats as raw 32-bit words, so NaN patterns can be compared with ==, which fails
// between NaN floats. EXPECT is used because ASSERT cannot return from a function that has a
// result.
std::vector<std::uint32_t> FloatBitsOf(const Value& v) {
  std::vector<float> floats;
  EXPECT_TRUE(v.ReadFloats(floats));
  std::vector<std::uint32_t> bits(floats.size());
  std::memcpy(bits.data(), floats.data(), floats.size() * sizeof(float));
  return bits;
}

// An ASCII file with one curve: the first line names `commentVersion`, the
// header `headerVersion` (none when 0), and the curve's attribute words are `words`.
std::string AsciiCurveFile(const std::string& commentVersion, int headerVersion,
                           const std::string& words) {
  std::string text = "; FBX " + commentVersion + " project file\n";
  if (headerVersion != 0) {
    text += "FBXHeaderExtension:  {\n\tFBXVersion: " + std::to_string(headerVersion) + "\n}\n";
  }
  // The array must declare its true length or the reader refuses it, so the commas are counted:
  // "0,2" has one and declares 2. `words` must hold at least one number.
  const std::size_t count = std::count(words.begin(), words.end(), ',') + 1;
  // Includes a comment line inside the curve that looks like an attribute record, which the reader
  // must pass over.
  text +=
      "Objects:  {\n\tAnimationCurve: 5, \"AnimCurve::\", \"\" {\n"
      "\t\tKeyValueFloat: *1 {\n\t\t\ta: 2\n\t\t} \n"
      "\t\t;KeyAttrDataFloat: RightSlope:2.71713\n"
      "\t\tKeyAttrDataFloat: *" +
      std::to_string(count) + " {\n\t\t\ta: " + words + "\n\t\t} \n\t}\n}\n";
  return text;
}

// From 7.2 on, the words of curve attributes are the integers of their bits;
// before, decimals. The version that decides is the header's, else the first
// line's. Decimals in a newer file are what our own earlier saves wrote.
TEST(FbxDocument, AsciiCurveAttributesFollowTheVersion) {
  const auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
  // The first two cases show the rule: the text "2" is the number 2.0 in a 7.1 file and the bit
  // pattern 2 in a 7.5 one. In the third the header's 7700 overrules a first line of 7.1.0; in the
  // fourth there is no header and 7.2.0 already counts as new. The last accepts words written
  // signed or unsigned: -1 is 0xFFFFFFFF and 4286578689 is 0xFF800001.
  const struct {
    std::string comment;
    int header;
    std::string words;
    std::vector<std::uint32_t> expected;
  } cases[] = {
      {"7.1.0", 7100, "0,2,4.099946e-31,-4.67487", {0, bits(2.0f), 0x0D050D05, bits(-4.67487f)}},
      {"7.5.0", 7500, "0,2,218434821,-1063937905", {0, 2, 0x0D050D05, 0xC095988F}},
      {"7.1.0", 7700, "2,218434821", {2, 0x0D050D05}},
      {"7.2.0", 0, "2,218434821", {2, 0x0D050D05}},
      {"7.4.0", 7400, "0.0,2.71713,4.099946e-31", {0, bits(2.71713f), bits(4.099946e-31f)}},
      {"7.5.0", 7500, "-1,4286578689", {0xFFFFFFFF, 0xFF800001}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    Document doc;
    std::string error;
    ASSERT_TRUE(ReadDocument(BytesOf(AsciiCurveFile(c.comment, c.header, c.words)), doc, error))
        << error;
    const Node& curve = doc.Find("Objects")->children[0];
    EXPECT_EQ(FloatBitsOf(curve.Child("KeyAttrDataFloat")->First()), c.expected);
    // Key values stay decimals in every version.
    EXPECT_EQ(FloatBitsOf(curve.Child("KeyValueFloat")->First()),
              std::vector<std::uint32_t>{bits(2.0f)});
  }
  Document doc;
  std::string error;
  // 4294967296 is 2^32, the first number too large for a 32-bit word.
  EXPECT_FALSE(ReadDocument(BytesOf(AsciiCurveFile("7.5.0", 7500, "0,4294967296")), doc, error));
  EXPECT_NE(error.find("4294967296, which is no 32-bit pattern"), std::string::npos) << error;
}

// The ASCII writer gives the attribute words as the integers of their bits
// (it writes 7.4), so every pattern, a NaN one too, comes back exactly.
TEST(FbxDocument, AsciiWriterKeepsCurveAttributeBits) {
  // Chosen so that a detour through decimal or double would show. 0xFF800001 is a signalling NaN,
  // which conversion to double commonly changes into a quiet one with another bit pattern.
  const std::vector<std::uint32_t> words = {0, 0x402DE581, 0x0D050D05, 0xFF800001, 0x7FC00000};
  std::vector<float> floats(words.size());
  std::memcpy(floats.data(), words.data(), words.size() * sizeof(float));
  Document doc = MinimalDocument(7500);
  Node& curve = doc.nodes[1].AddChild("AnimationCurve");
  curve.AddChild("KeyValueFloat").values.push_back(Value::Float32Array({2.5f}));
  curve.AddChild("KeyAttrDataFloat").values.push_back(Value::Float32Array(floats));
  std::string error;
  std::vector<std::uint8_t> binaryBytes;
  ASSERT_TRUE(WriteBinaryDocument(doc, binaryBytes, error)) << error;
  Document fromBinary;
  ASSERT_TRUE(ReadDocument(binaryBytes, fromBinary, error)) << error;
  // Writes once from arrays built in memory and once from arrays that came out of a binary file,
  // since the text must not depend on how the values are held.
  for (const Document* source : {&doc, &fromBinary}) {
    std::string text;
    ASSERT_TRUE(WriteAsciiDocument(*source, text, error)) << error;
    // Words with the top bit set come out as negative numbers: 0xFF800001 is written as -8388607.
    // The ordinary float array next to it keeps its decimal 2.5.
    EXPECT_NE(text.find("a: 0,1076749697,218434821,-8388607,2143289344\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("a: 2.5\n"), std::string::npos) << text;
    Document back;
    ASSERT_TRUE(ReadDocument(BytesOf(text), back, error)) << error;
    const Node& read = back.Find("Objects")->children[0];
    EXPECT_EQ(FloatBitsOf(read.Child("KeyAttrDataFloat")->First()), words);
  }
}

// Records are spaced as tools write them: text set off by ", ", numbers by
// "," alone, arrays and embedded bytes on lines of their own.
TEST(FbxDocument, AsciiWriterSpacesRecordsAsTools) {
  Document doc;
  Node& objects = doc.nodes.emplace_back();
  objects.name = "Objects";
  Node& model = objects.AddChild("Model");
  model.values = {Value::Int64(5), Value::String("a"), Value::String("Mesh")};
  Node& p = model.AddChild("Properties70").AddChild("P");
  p.values = {Value::String("Size"), Value::String("double"), Value::String("Number"),
              Value::String(""),     Value::Float64(1.5),     Value::Float64(-2.5),
              Value::Int32(3)};
  model.AddChild("KeyTime").values.push_back(Value::Int64Array({0, 7}));
  model.AddChild("Content").values.push_back(Value::Raw({'h', 'e', 'l', 'l', 'o'}));
  // `objects`, `model` and `p` are not used from here on, as adding a top-level record may move
  // the ones before it. `c` stays good because the node holding it is merely given its name
  // afterwards.
  Node& c = doc.nodes.emplace_back().AddChild("C");
  doc.nodes.back().name = "Connections";
  c.values = {Value::String("OP"), Value::Int64(1), Value::Int64(2), Value::String("d|X")};
  std::string text;
  std::string error;
  ASSERT_TRUE(WriteAsciiDocument(doc, text, error)) << error;
  // The fragments pin down the separators: a number follows its comma directly, even after text,
  // while text gets a space after the comma, even after numbers, as in 1,2, "d|X". A record
  // without values has two spaces before its brace, and the closing brace of an array is followed
  // by a space.
  for (const char* expected : {
           "Objects:  {\n\tModel: 5, \"a\", \"Mesh\" {\n\t\tProperties70:  {\n",
           "\t\t\tP: \"Size\", \"double\", \"Number\", \"\",1.5,-2.5,3\n",
           "\t\tKeyTime: *2 {\n\t\t\ta: 0,7\n\t\t} \n",
           "\t\tContent: ,\n \"aGVsbG8=\"\n",
           "Connections:  {\n\tC: \"OP\",1,2, \"d|X\"\n}\n",
       }) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nnot in\n" << text;
  }
}

// A tool's ASCII file holds the same curve attributes as its binary twin.
TEST(FbxDocument, AsciiCurveAttributesEqualTheBinaryTwins) {
  const std::string ascii =
      testing::AnimationSampleFolder() + "/maya_interpolation_modes_7500_ascii.fbx";
  const std::string binary = SampleFolder() + "/maya_interpolation_modes_7500_binary.fbx";
  if (!std::filesystem::exists(ascii) || !std::filesystem::exists(binary)) {
    GTEST_SKIP() << "no FBX samples: set KINOSDK_FBX_SAMPLES and KINOSDK_FBX_ANIMATION_SAMPLES";
  }
  // Collects one list of words per object that has the record, in file order. Comparing two
  // results therefore also compares the number and order of the curves.
  const auto attributes = [](const std::string& path) {
    Document doc;
    std::string error;
    EXPECT_TRUE(LoadDocumentFile(path, doc, error)) << error;
    std::vector<std::vector<std::uint32_t>> words;
    if (const Node* objects = doc.Find("Objects")) {
      for (const Node& object : objects->children) {
        if (const Node* data = object.Child("KeyAttrDataFloat")) {
          words.push_back(FloatBitsOf(data->First()));
        }
      }
    }
    return words;
  };
  const auto fromAscii = attributes(ascii);
  // Two empty lists would be equal, so at least one curve has to be found before the comparison
  // means anything.
  EXPECT_FALSE(fromAscii.empty());
  EXPECT_EQ(fromAscii, attributes(binary));
}

// A damaged ASCII file names the line of the fault, past strings that span
// lines and past comments.
TEST(FbxDocument, AsciiFaultsNameTheirLine) {
  const std::string head = "; FBX 7.4.0 project file\n; a comment\nA: \"two\nlines\"\n";
  const struct {
    std::string tail;
    std::string line;
  } cases[] = {
      {"B: 1x2\n", "line 5:"},
      {"B: {\n  C: 1\n}\n}\n", "line 8:"},
      {"B: *3 {\n  a: 1,2\n}\n", "line 7:"},
      {"B: \"open\n\n", "line 5:"},
  };
  for (const auto& c : cases) {
    const std::string text = head + c.tail;
    Document doc;
    std::string error;
    EXPECT_FALSE(ReadDocument({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                              doc, error));
    // A result of 0 from rfind with start 0 means that the message begins with the expected text.
    EXPECT_EQ(error.rfind(c.line, 0), 0u) << c.tail << " gave: " << error;
  }
}

TEST(FbxDocument, FailedSaveKeepsTheOldFile) {
  const std::string path = testing::TempPath("keep.fbx");
  {
    // The inner block closes the stream and so flushes it before the save is attempted.
    std::ofstream f(path, std::ios::binary);
    f << "old";
  }
  Document doc;
  Node& bad = doc.nodes.emplace_back();
  // A binary record stores its name length in one byte, so 300 characters cannot be written and
  // the save fails on the content, not on the path.
  bad.name = std::string(300, 'x');  // too long a name for the binary form
  std::string error;
  EXPECT_FALSE(SaveDocumentFile(doc, path, DocumentFormat::Binary, error));
  std::string content;
  {
    // Closed again before the next save: an open file cannot be replaced everywhere.
    std::ifstream f(path, std::ios::binary);
    content.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(content, "old");
  EXPECT_FALSE(SaveDocumentFile(doc, "/nonexistent-folder/x.fbx", DocumentFormat::Ascii, error));
  // With a valid name the document could be saved, so the failures that follow are due to the
  // folder alone.
  bad.name = "Ok";
  // A folder in the file's place stays, empty or not, with what it holds.
  const std::string folder = testing::TempPath("keep_folder.fbx");
  std::filesystem::create_directories(folder);
  EXPECT_FALSE(SaveDocumentFile(doc, folder, DocumentFormat::Binary, error));
  EXPECT_NE(error.find("is a folder, not a file"), std::string::npos) << error;
  // The unnamed stream is closed at the end of the statement, so the file is complete before the
  // next save. The folder was empty for the binary attempt and is not for the ASCII one.
  std::ofstream(folder + "/inside.txt") << "kept";
  EXPECT_FALSE(SaveDocumentFile(doc, folder, DocumentFormat::Ascii, error));
  EXPECT_TRUE(std::filesystem::exists(folder + "/inside.txt"));
  std::filesystem::remove_all(folder);
  // Uses the path of the first failed save again, to show that a good document does replace the
  // old file.
  ASSERT_TRUE(SaveDocumentFile(doc, path, DocumentFormat::Binary, error)) << error;
  Document back;
  ASSERT_TRUE(LoadDocumentFile(path, back, error)) << error;
  EXPECT_EQ(back.nodes[0].name, "Ok");
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace KSVodoRoviv::fbx
