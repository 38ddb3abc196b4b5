#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <new>
#include <optional>

#include "fbxio/anim_curve.h"
#include "fbxio/document_io.h"
#include "fbxio/scene.h"
#include "fbxio/scene_templates.h"
#include "platform/clock.h"

namespace KSVodoRoviv::fbx {

namespace {

Node Record(std::string name, std::vector<Value> values) {
  return Node{std::move(name), std::move(values), {}};
}

// Each "P" record holds name, type, label and flags, followed by the values. The first value is
// therefore at index 4, which SetActiveStack relies on.
Node PropertiesRecord(const PropertyList& list) {
  Node record;
  record.name = "Properties70";
  record.children.reserve(list.entries().size());
  for (const Property& p : list.entries()) {
    Node& entry = record.AddChild("P");
    entry.values.reserve(4 + p.values.size());
    entry.values = {Value::String(p.name), Value::String(p.type), Value::String(p.label),
                    Value::String(p.flags)};
    entry.values.insert(entry.values.end(), p.values.begin(), p.values.end());
  }
  return record;
}

Node NewHeaderExtension() {
  Node header{"FBXHeaderExtension", {}, {}};
  header.children.push_back(Record("FBXHeaderVersion", {Value::Int32(1003)}));
  header.children.push_back(Record("FBXVersion", {Value::Int32(kWriteVersion)}));
  header.children.push_back(Record("EncryptionType", {Value::Int32(0)}));
  Node stamp{"CreationTimeStamp", {}, {}};
  const std::time_t now = std::time(nullptr);
  const std::tm local = platform::LocalTime(now);
  stamp.children.push_back(Record("Version", {Value::Int32(1000)}));
  // std::tm counts years from 1900 and months from 0, so tm_mon 11 is written as 12.
  stamp.children.push_back(Record("Year", {Value::Int32(local.tm_year + 1900)}));
  stamp.children.push_back(Record("Month", {Value::Int32(local.tm_mon + 1)}));
  stamp.children.push_back(Record("Day", {Value::Int32(local.tm_mday)}));
  stamp.children.push_back(Record("Hour", {Value::Int32(local.tm_hour)}));
  stamp.children.push_back(Record("Minute", {Value::Int32(local.tm_min)}));
  stamp.children.push_back(Record("Second", {Value::Int32(local.tm_sec)}));
  // std::tm holds nothing finer than seconds.
  stamp.children.push_back(Record("Millisecond", {Value::Int32(0)}));
  header.children.push_back(std::move(stamp));
  header.children.push_back(Record("Creator", {Value::String("KinoSDK FBX 7.4")}));
  return header;
}

Node NewDocuments(ObjectId documentId, const std::string& name) {
  Node documents{"Documents", {}, {}};
  documents.children.push_back(Record("Count", {Value::Int32(1)}));
  Node document{
      "Document", {Value::Int64(documentId), Value::String(name), Value::String("Scene")}, {}};
  PropertyList props;
  props.Set("SourceObject", "object", "", "", {});
  // The entry is made with one value, which brings its record to five, because SetActiveStack
  // fills in an existing value and does not add one.
  props.Set("ActiveAnimStackName", "KString", "", "", {Value::String("")});
  document.children.push_back(PropertiesRecord(props));
  document.children.push_back(Record("RootNode", {Value::Int64(kRootNodeId)}));
  documents.children.push_back(std::move(document));
  return documents;
}

void SetActiveStack(Node& documents, const std::string& stackName) {
  for (Node& document : documents.children) {
    if (document.name != "Document") continue;
    Node* props = document.Child("Properties70");
    if (props == nullptr) continue;
    for (Node& p : props->children) {
      // A record with fewer than five values has no value to replace and is left alone, as is a
      // document without this property.
      if (p.values.size() >= 5 && p.values[0].AsText() == "ActiveAnimStackName") {
        p.values[4] = Value::String(stackName);
      }
    }
  }
}

// The first and last key time of all curves in a stack's layers.
std::optional<std::pair<std::int64_t, std::int64_t>> StackKeySpan(const Scene& scene,
                                                                  const Object& stack) {
  std::optional<std::pair<std::int64_t, std::int64_t>> span;
  for (const Object* layer : scene.Sources(stack.id, "AnimationLayer")) {
    for (const Object* node : scene.Sources(layer->id, "AnimationCurveNode")) {
      for (const auto& [curve, channel] : scene.PropertySources(node->id)) {
        // Curves without key data or with no keys have no first or last key and do not affect the
        // span.
        if (!curve->curve || curve->curve->keys.empty()) continue;
        // Taking the ends relies on the keys being sorted by time.
        const std::int64_t first = curve->curve->keys.front().time;
        const std::int64_t last = curve->curve->keys.back().time;
        // The first curve sets the span and later ones can only widen it: keys from 0 to 10 and
        // from 5 to 20 give 0 to 20. With no keys at all the result stays empty.
        span = span ? std::make_pair(std::min(span->first, first), std::max(span->second, last))
                    : std::make_pair(first, last);
      }
    }
  }
  return span;
}

Node ObjectRecord(const Object& object) {
  Node record;
  record.name = object.element;
  std::string fullName = object.name;
  if (!object.classTag.empty()) {
    fullName += kNameClassSeparator;
    fullName += object.classTag;
  }
  record.values = {Value::Int64(object.id), Value::String(std::move(fullName)),
                   Value::String(object.subclass)};
  // A copy, since EncodeCurve may change the records and the loop below moves them out, while the
  // object is const.
  std::vector<Node> records = object.records;
  // Only an edited curve is encoded again; an unedited one is written from the records it already
  // has.
  if (object.curve && object.curve->edited) EncodeCurve(*object.curve, records);
  bool propertiesWritten = false;
  record.children.reserve(records.size() + 1);
  for (Node& r : records) {
    // An empty Properties70 record only marks the place of the properties, whose content is in
    // object.properties. Writing them there keeps the order of the records. A second marker is
    // dropped, so the properties appear once.
    if (r.name == "Properties70" && r.values.empty() && r.children.empty()) {
      if (!propertiesWritten) record.children.push_back(PropertiesRecord(object.properties));
      propertiesWritten = true;
    } else {
      record.children.push_back(std::move(r));
    }
  }
  // Without a marker the properties go first, and an empty list is not written at all. The extra
  // place reserved above is for this record.
  if (!propertiesWritten && !object.properties.entries().empty()) {
    record.children.insert(record.children.begin(), PropertiesRecord(object.properties));
  }
  return record;
}

// The order is kind, child, child property, parent, parent property, with a property present only
// where the kind has a "P" on that side. An "OP" link to a translation reads "OP", child id,
// parent id, "Lcl Translation"; an "OO" link has just the two ids.
Node ConnectionRecord(const Connection& c) {
  Node record{"C", {Value::String(c.kind), Value::Int64(c.child)}, {}};
  if (c.kind == "PO" || c.kind == "PP") record.values.push_back(Value::String(c.childProperty));
  record.values.push_back(Value::Int64(c.parent));
  if (c.kind == "OP" || c.kind == "PP") record.values.push_back(Value::String(c.parentProperty));
  return record;
}

}  // namespace

// Clears `out` before filling it. When memory runs out it returns false with a message, and `out`
// may then hold part of the tree. Other exceptions pass through to the caller.
bool Scene::ToDocument(Document& out, std::string& error) const {
  try {
    out = Document{};
    out.version = kWriteVersion;
    const Node* header = nullptr;
    const Node* documents = nullptr;
    const Node* references = nullptr;
    // If a name occurs more than once, the last record is the one used. The loop at the end leaves
    // out these three names, so none of them is written twice.
    for (const Node& n : passthrough) {
      if (n.name == "FBXHeaderExtension") header = &n;
      if (n.name == "Documents") documents = &n;
      if (n.name == "References") references = &n;
    }
    out.nodes.push_back(header != nullptr ? *header : NewHeaderExtension());

    Node settings{"GlobalSettings", {}, {}};
    settings.children.push_back(Record("Version", {Value::Int32(1000)}));
    settings.children.push_back(PropertiesRecord(globalSettings_));
    out.nodes.push_back(std::move(settings));

    // A new document record takes an id above every object's; when those
    // reach the top of the range, the first one that no object uses.
    Node docs = documents != nullptr ? *documents : NewDocuments(UnusedId(1), sceneName);
    // This edits the copy, so the record in passthrough keeps its own stack name.
    SetActiveStack(docs, currentStackName);
    out.nodes.push_back(std::move(docs));
    out.nodes.push_back(references != nullptr ? *references : Node{"References", {}, {}});

    // Definitions: a count per element, in order of first appearance, and
    // the template each element's objects read their defaults from.
    std::vector<std::string> order;
    // The map is sorted by name, so the order of first appearance is kept in `order`. The object
    // stored with the count is the first of its element.
    std::map<std::string, std::pair<int, const Object*>> counts;
    for (const auto& object : objects_) {
      auto [it, added] = counts.try_emplace(object->element, 0, object.get());
      if (added) order.push_back(object->element);
      // Counting starts at 0 and includes the first object here, so three models end at 3.
      ++it->second.first;
    }
    Node definitions{"Definitions", {}, {}};
    definitions.children.push_back(Record("Version", {Value::Int32(100)}));
    // One more than the number of objects, for the GlobalSettings type that follows: five objects
    // give 6.
    definitions.children.push_back(
        Record("Count", {Value::Int32(static_cast<std::int32_t>(objects_.size() + 1))}));
    Node globalType{"ObjectType", {Value::String("GlobalSettings")}, {}};
    globalType.children.push_back(Record("Count", {Value::Int32(1)}));
    definitions.children.push_back(std::move(globalType));
    for (const std::string& element : order) {
      const auto& [count, first] = counts[element];
      Node type{"ObjectType", {Value::String(element)}, {}};
      type.children.push_back(Record("Count", {Value::Int32(count)}));
      const PropertyTemplate* chosen = nullptr;
      // A template the scene brought along wins over a built-in one, and is matched by element
      // alone.
      for (const PropertyTemplate& t : templates_->entries) {
        if (t.element == element) {
          chosen = &t;
          break;
        }
      }
      if (chosen == nullptr) {
        // Among the built-in templates the class must match too, and the first object decides it:
        // if the first NodeAttribute is a LimbNode, the FbxSkeleton template is taken. An object
        // without a template class matches none, and its type is written with a count only.
        const std::string_view templateClass = TemplateClassOf(*first);
        for (const PropertyTemplate& t : BuiltInTemplates()) {
          if (t.element == element && t.templateClass == templateClass) chosen = &t;
        }
      }
      if (chosen != nullptr) {
        Node t{"PropertyTemplate", {Value::String(chosen->templateClass)}, {}};
        t.children.push_back(PropertiesRecord(chosen->properties));
        type.children.push_back(std::move(t));
      }
      definitions.children.push_back(std::move(type));
    }
    out.nodes.push_back(std::move(definitions));

    // A stack without a time span of its own is written with the span of its
    // keys, so that readers play all of it.
    std::map<ObjectId, std::pair<std::int64_t, std::int64_t>> stackSpans;
    std::map<ObjectId, bool> spanFromKeys;
    for (const auto& object : objects_) {
      if (object->element != "AnimationStack") continue;
      const Property* start = object->Find("LocalStart");
      const Property* stop = object->Find("LocalStop");
      const std::int64_t a = start != nullptr ? start->Integer() : 0;
      const std::int64_t b = stop != nullptr ? stop->Integer() : 0;
      // Only a stop after the start counts as a span of its own. A stack at 0 and 0 with keys from
      // 10 to 50 is written as 10 to 50; without keys it keeps its own values.
      if (b > a) {
        stackSpans[object->id] = {a, b};
      } else if (const auto span = StackKeySpan(*this, *object)) {
        stackSpans[object->id] = *span;
        spanFromKeys[object->id] = true;
      } else {
        stackSpans[object->id] = {a, b};
      }
    }
    Node objects{"Objects", {}, {}};
    objects.children.reserve(objects_.size());
    for (const auto& object : objects_) {
      const auto span = stackSpans.find(object->id);
      // Only stacks whose span came from keys need changed properties. For other stacks the lookup
      // adds a false entry, which has the same meaning as none.
      if (span == stackSpans.end() || !spanFromKeys[object->id]) {
        objects.children.push_back(ObjectRecord(*object));
        continue;
      }
      // The span is set on a copy, so that saving does not give the stack in the scene a fixed
      // span, and keys added later still count in the next save.
      Object stack = *object;
      for (const char* name : {"LocalStart", "ReferenceStart"}) {
        stack.properties.Set(name, "KTime", "Time", "", {Value::Int64(span->second.first)});
      }
      for (const char* name : {"LocalStop", "ReferenceStop"}) {
        stack.properties.Set(name, "KTime", "Time", "", {Value::Int64(span->second.second)});
      }
      objects.children.push_back(ObjectRecord(stack));
    }
    // Records the scene holds without an Object of their own follow the known ones unchanged.
    for (const Node& other : otherObjectRecords) objects.children.push_back(other);
    out.nodes.push_back(std::move(objects));

    Node connections{"Connections", {}, {}};
    connections.children.reserve(connections_.size());
    for (const Connection& c : connections_) connections.children.push_back(ConnectionRecord(c));
    out.nodes.push_back(std::move(connections));

    Node takes{"Takes", {}, {}};
    takes.children.push_back(Record("Current", {Value::String(currentStackName)}));
    for (const auto& object : objects_) {
      if (object->element != "AnimationStack") continue;
      // The loop before the objects entered a span for each stack, so this lookup finds one. It
      // includes those taken from keys.
      const auto [spanStart, spanStop] = stackSpans[object->id];
      Node take{"Take", {Value::String(object->name)}, {}};
      std::string fileName = object->name;
      for (char& c : fileName) {
        // Blanks, slashes and colons are replaced in the file name only: "Walk: fast/1" gives
        // "Walk__fast_1.tak", while the take keeps the stack's name.
        if (c == ' ' || c == '/' || c == '\\' || c == ':') c = '_';
      }
      take.children.push_back(Record("FileName", {Value::String(fileName + ".tak")}));
      take.children.push_back(
          Record("LocalTime", {Value::Int64(spanStart), Value::Int64(spanStop)}));
      take.children.push_back(
          Record("ReferenceTime", {Value::Int64(spanStart), Value::Int64(spanStop)}));
      takes.children.push_back(std::move(take));
    }
    out.nodes.push_back(std::move(takes));

    for (const Node& n : passthrough) {
      if (n.name != "FBXHeaderExtension" && n.name != "Documents" && n.name != "References") {
        out.nodes.push_back(n);
      }
    }
    return true;
  } catch (const std::bad_alloc&) {
    error = "out of memory while writing the scene";
    return false;
  }
}

// The whole tree is built in memory first, so a failure there returns before SaveDocumentFile is
// called for the path.
bool Scene::Save(const std::string& utf8Path, DocumentFormat format, std::string& error) const {
  Document doc;
  if (!ToDocument(doc, error)) return false;
  return SaveDocumentFile(doc, utf8Path, format, error);
}

}  // namespace KSVodoRoviv::fbx
