#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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
  if (exactTypes && a.type() != b.type() && !smallIntegers) {
    return ::testing::AssertionFailure() << "type " << char(a.type()) << " vs " << char(b.type());
  }
  if (a.IsArray() != b.IsArray() || a.IsText() != b.IsText()) {
    return ::testing::AssertionFailure() << "kind differs";
  }
  if (a.IsText()) {
    if (a.AsText() == b.AsText()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "text \"" << a.AsText() << "\" vs \"" << b.AsText() << "\"";
  }
  if (a.IsArray()) {
    std::vector<double> x, y;
    if (!a.ReadDoubles(x) || !b.ReadDoubles(y))
      return ::testing::AssertionFailure() << "unreadable";
    if (x == y) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "array of " << x.size() << " vs " << y.size();
  }
  if (a.type() == ValueType::Bool || b.type() == ValueType::Bool) {
    if (a.AsBool() == b.AsBool()) return ::testing::AssertionSuccess();
  } else if (a.AsDouble() == b.AsDouble() && a.AsInt() == b.AsInt()) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << a.AsDouble() << " vs " << b.AsDouble();
}

::testing::AssertionResult SameNode(const Node& a, const Node& b, bool exactTypes,
                                    const std::string& path) {
  if (a.name != b.name)
    return ::testing::AssertionFailure() << path << ": " << a.name << " vs " << b.name;
  const std::string here = path + "/" + a.name;
  if (a.values.size() != b.values.size()) {
    return ::testing::AssertionFailure()
           << here << ": value count " << a.values.size() << " vs " << b.values.size();
  }
  for (std::size_t i = 0; i < a.values.size(); ++i) {
    auto r = SameValue(a.values[i], b.values[i], exactTypes);
    if (!r) return r << " at " << here << " value " << i;
  }
  if (a.children.size() != b.children.size()) {
    return ::testing::AssertionFailure() << here << ": child count";
  }
  for (std::size_t i = 0; i < a.children.size(); ++i) {
    auto r = SameNode(a.children[i], b.children[i], exactTypes, here);
    if (!r) return r;
  }
  return ::testing::AssertionSuccess();
}

// Records that the writers put on their own or leave out.
bool WriterOwned(const std::string& name) {
  return name == "FileId" || name == "CreationTime" || name == "Creator";
}

::testing::AssertionResult SameDocument(const Document& a, const Document& b, bool exactTypes) {
  std::vector<const Node*> x, y;
  for (const Node& n : a.nodes)
    if (!WriterOwned(n.name)) x.push_back(&n);
  for (const Node& n : b.nodes)
    if (!WriterOwned(n.name)) y.push_back(&n);
  if (x.size() != y.size()) return ::testing::AssertionFailure() << "top-level record count";
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i]->name == "FBXHeaderExtension") continue;  // the version inside is rewritten
    auto r = SameNode(*x[i], *y[i], exactTypes, "");
    if (!r) return r;
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::string> AllRealFiles() {
  std::vector<std::string> files = FbxFilesIn(SampleFolder());
  const std::string assimp = AssimpModelFolder();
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
      EXPECT_TRUE(damaged || error.find("older than 7.0") != std::string::npos) << error;
      EXPECT_FALSE(error.empty());
      continue;
    }
    ++loaded;
    std::vector<std::uint8_t> binaryBytes;
    ASSERT_TRUE(WriteBinaryDocument(doc, binaryBytes, error)) << error;
    Document fromBinary;
    ASSERT_TRUE(ReadDocument(binaryBytes, fromBinary, error)) << error;
    EXPECT_EQ(fromBinary.version, kWriteVersion);
    EXPECT_TRUE(SameDocument(doc, fromBinary, doc.format == DocumentFormat::Binary));

    std::string text;
    ASSERT_TRUE(WriteAsciiDocument(doc, text, error)) << error;
    Document fromAscii;
    ASSERT_TRUE(ReadDocument({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                             fromAscii, error))
        << error;
    EXPECT_EQ(fromAscii.format, DocumentFormat::Ascii);
    EXPECT_TRUE(SameDocument(doc, fromAscii, false));
    // ASCII and back to binary gives the same bytes as going there at once:
    // the reader restores every type the binary form stores.
    std::vector<std::uint8_t> viaAscii;
    ASSERT_TRUE(WriteBinaryDocument(fromAscii, viaAscii, error)) << error;
    if (doc.format == DocumentFormat::Binary) {
      Document reread;
      ASSERT_TRUE(ReadDocument(viaAscii, reread, error)) << error;
      EXPECT_TRUE(SameDocument(fromBinary, reread, true));
    }
  }
  EXPECT_GT(loaded, 0);
}

// A header extension naming `version` and an Objects record.
Document MinimalDocument(std::int32_t version) {
  Document doc;
  Node& header = doc.nodes.emplace_back();
  header.name = "FBXHeaderExtension";
  header.AddChild("FBXVersion").values.push_back(Value::Int32(version));
  doc.nodes.emplace_back().name = "Objects";
  return doc;
}

// What strict readers check: magic, version, the identity triple after the
// header extension and the footer's fixed parts.
TEST(FbxDocument, BinaryWriterPutsTheCheckedIdentity) {
  Document doc = MinimalDocument(7500);
  doc.nodes[1].AddChild("Empty");
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(WriteBinaryDocument(doc, bytes, error)) << error;

  ASSERT_GT(bytes.size(), 200u);
  EXPECT_EQ(0, std::memcmp(bytes.data(), binary::kMagic.data(), binary::kMagic.size()));
  std::uint32_t version = 0;
  std::memcpy(&version, bytes.data() + binary::kMagic.size(), 4);
  EXPECT_EQ(version, 7400u);
  const std::size_t tail = bytes.size() - 16;
  EXPECT_EQ(0, std::memcmp(bytes.data() + tail, binary::kClosingMagic.data(), 16));
  std::memcpy(&version, bytes.data() + tail - binary::kFooterZeros - 4, 4);
  EXPECT_EQ(version, 7400u);
  EXPECT_EQ((tail - binary::kFooterZeros - 8) % 16, 0u);

  Document back;
  ASSERT_TRUE(ReadDocument(bytes, back, error)) << error;
  ASSERT_GE(back.nodes.size(), 5u);
  EXPECT_EQ(back.nodes[0].name, "FBXHeaderExtension");
  EXPECT_EQ(back.nodes[0].Child("FBXVersion")->First().AsInt(), 7400);
  EXPECT_EQ(back.nodes[1].name, "FileId");
  EXPECT_EQ(back.nodes[1].First().AsText(),
            std::string_view(reinterpret_cast<const char*>(binary::kFileId.data()), 16));
  EXPECT_EQ(back.nodes[2].name, "CreationTime");
  EXPECT_EQ(back.nodes[2].First().AsText(), binary::kCreationTime);
  EXPECT_EQ(back.nodes[3].name, "Creator");
  // The footer id follows the top-level null record, and zeros run from it
  // to the next 16-byte boundary, where the version part of the footer starts.
  const std::size_t versionPart = bytes.size() - 16 - binary::kFooterZeros - 8;
  const auto id =
      std::search(bytes.begin(), bytes.end(), binary::kFooterId.begin(), binary::kFooterId.end());
  ASSERT_NE(id, bytes.end());
  const std::size_t idEnd = static_cast<std::size_t>(id - bytes.begin()) + 16;
  EXPECT_EQ(versionPart, (idEnd + 15) / 16 * 16);
  for (std::size_t at = idEnd; at < versionPart + 4; ++at) EXPECT_EQ(bytes[at], 0) << at;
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
  b.AddChild("C").values.push_back(Value::String("x"));
  a.AddChild("D");
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(WriteBinaryDocument(doc, bytes, error));
  // A: header 13, name 1, value 5; B: 13, 1, C (13, 1, value 6), null 13; D: 13, 1, null 13;
  // null 13.
  std::uint32_t endA = 0;
  const std::size_t at = binary::kHeaderSize;
  std::memcpy(&endA, bytes.data() + at, 4);
  const std::size_t expected = 13 + 1 + 5 + (13 + 1 + (13 + 1 + 6) + 13) + (13 + 1 + 13) + 13;
  EXPECT_EQ(endA - at, expected);
  Document back;
  ASSERT_TRUE(ReadDocument(bytes, back, error)) << error;
  ASSERT_EQ(back.nodes[0].children.size(), 2u);
  EXPECT_EQ(back.nodes[0].children[0].children[0].First().AsText(), "x");
}

TEST(FbxDocument, ArraysStayPackedUntilRead) {
  std::vector<double> values(1000);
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
  EXPECT_EQ(v.ArraySize(), values.size());
  std::vector<double> read;
  ASSERT_TRUE(v.ReadDoubles(read));
  EXPECT_EQ(read, values);
  // Written again, the stored bytes travel unchanged.
  std::vector<std::uint8_t> again;
  ASSERT_TRUE(WriteBinaryDocument(back, again, error));
  EXPECT_EQ(again, bytes);
}

// Arrays are deflated only when that makes them smaller, equal arrays share
// one deflation, and every array reads back as written whichever way it went.
TEST(FbxDocument, ArraysAreDeflatedOnlyWhenTheyShrink) {
  std::mt19937 random(7);
  const auto noise = [&](std::size_t n) {
    std::vector<std::int64_t> v(n);
    for (auto& x : v) x = static_cast<std::int64_t>(random()) << 32 | random();
    return v;
  };
  std::vector<std::int64_t> ramp(40000);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = 1924423250 * static_cast<std::int64_t>(i);
  const std::vector<std::int64_t> smallNoise = noise(1000);  // deflated whole, then kept plain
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
    EXPECT_EQ(v.packed()->encoding, cases[i].encoding) << "array " << i;
    std::vector<std::int64_t> read;
    ASSERT_TRUE(v.ReadInt64s(read, &error)) << "array " << i << ": " << error;
    EXPECT_EQ(read, cases[i].values) << "array " << i;
  }
  const auto stored = [&](std::size_t i) {
    const PackedArray& p = *arrays[i].First().packed();
    return std::vector<std::uint8_t>(p.data, p.data + p.size);
  };
  EXPECT_EQ(stored(0), stored(5));
  EXPECT_LT(stored(0).size(), ramp.size() * sizeof(std::int64_t));
}

std::vector<std::uint8_t> SmallBinaryFile() {
  Document doc = MinimalDocument(7400);
  Node& geometry = doc.nodes[1].AddChild("Geometry");
  geometry.values = {
      Value::Int64(7),
      Value::String(std::string("g") + std::string(kNameClassSeparator) + "Geometry"),
      Value::String("Mesh")};
  std::vector<double> v(200, 1.25);
  geometry.AddChild("Vertices").values.push_back(Value::Float64Array(v));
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
  ASSERT_TRUE(ReadDocument(good, doc, error)) << error;
  for (std::size_t cut = 0; cut < good.size() - 200; ++cut) {
    std::vector<std::uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(cut));
    error.clear();
    Document d;
    if (!ReadDocument(truncated, d, error)) {
      EXPECT_FALSE(error.empty());
    }
  }
  std::mt19937 random(7);
  for (int trial = 0; trial < 3000; ++trial) {
    std::vector<std::uint8_t> bad = good;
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
          leaf.First().ReadDoubles(values, &error);
        }
      }
    }
  }
}

// Hand-made records whose sizes contradict each other: each must be refused
// without reading a byte past the file.
TEST(FbxDocument, ContradictoryRecordSizesAreRefused) {
  const auto record = [](std::uint32_t version, std::uint64_t end, std::uint64_t valueCount,
                         std::uint64_t valueBytes, std::uint8_t nameLength) {
    std::vector<std::uint8_t> bytes(binary::kMagic.begin(), binary::kMagic.end());
    const auto put = [&](auto v) {
      const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
      bytes.insert(bytes.end(), p, p + sizeof v);
    };
    put(version);
    for (const std::uint64_t field : {end, valueCount, valueBytes}) {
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

TEST(FbxDocument, ArrayClaimsAreBounded) {
  // A compressed array claiming a billion doubles from a few bytes.
  PackedArray packed;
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
  lying.count = 101;
  EXPECT_FALSE(Value::Packed(ValueType::Float64Array, lying).ReadDoubles(out, &error));
}

TEST(FbxDocument, DeepNestingIsRefused) {
  std::string text = "; FBX 7.4.0 project file\n";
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
  old.insert(old.end(), {0xd4, 0x17, 0, 0});  // 6100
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
  EXPECT_EQ(model.values[0].type(), ValueType::Int64);
  EXPECT_EQ(model.values[1].AsText(),
            std::string("Hips") + std::string(kNameClassSeparator) + "Model");
  const Node& props = *model.Child("Properties70");
  EXPECT_EQ(props.children[0].values[4].type(), ValueType::Float64);
  EXPECT_EQ(props.children[0].values[6].AsDouble(), 3.5);
  EXPECT_EQ(props.children[1].values[4].type(), ValueType::Int32);
  EXPECT_EQ(props.children[2].values[4].type(), ValueType::Int64);
  EXPECT_EQ(model.Child("Shading")->First().type(), ValueType::Bool);
  EXPECT_EQ(model.Child("Name")->First().AsText(), "say \"hi\"");
  const Node& curve = doc.nodes[0].children[1];
  EXPECT_EQ(curve.Child("Default")->First().type(), ValueType::Float64);
  EXPECT_EQ(curve.Child("KeyTime")->First().type(), ValueType::Int64Array);
  EXPECT_EQ(curve.Child("KeyValueFloat")->First().type(), ValueType::Float32Array);
  EXPECT_EQ(doc.nodes[0].children[2].Child("Content")->First().AsText(), "hello");
  const Node& c = doc.nodes[1].children[0];
  EXPECT_EQ(c.values[1].type(), ValueType::Int64);
  EXPECT_EQ(c.values[2].type(), ValueType::Int64);

  // And written out, the names go back to the ASCII form.
  std::string written;
  ASSERT_TRUE(WriteAsciiDocument(doc, written, error));
  EXPECT_NE(written.find("\"Model::Hips\""), std::string::npos);
  EXPECT_NE(written.find("&quot;hi&quot;"), std::string::npos);
  EXPECT_NE(written.find("\"aGVsbG8=\""), std::string::npos);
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
    EXPECT_EQ(error.rfind(c.line, 0), 0u) << c.tail << " gave: " << error;
  }
}

TEST(FbxDocument, FailedSaveKeepsTheOldFile) {
  const std::string path = testing::TempPath("keep.fbx");
  {
    std::ofstream f(path, std::ios::binary);
    f << "old";
  }
  Document doc;
  Node& bad = doc.nodes.emplace_back();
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
  bad.name = "Ok";
  // A folder in the file's place stays, empty or not, with what it holds.
  const std::string folder = testing::TempPath("keep_folder.fbx");
  std::filesystem::create_directories(folder);
  EXPECT_FALSE(SaveDocumentFile(doc, folder, DocumentFormat::Binary, error));
  EXPECT_NE(error.find("is a folder, not a file"), std::string::npos) << error;
  std::ofstream(folder + "/inside.txt") << "kept";
  EXPECT_FALSE(SaveDocumentFile(doc, folder, DocumentFormat::Ascii, error));
  EXPECT_TRUE(std::filesystem::exists(folder + "/inside.txt"));
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(SaveDocumentFile(doc, path, DocumentFormat::Binary, error)) << error;
  Document back;
  ASSERT_TRUE(LoadDocumentFile(path, back, error)) << error;
  EXPECT_EQ(back.nodes[0].name, "Ok");
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace KSVodoRoviv::fbx
