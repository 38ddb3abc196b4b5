#include <algorithm>
#include <new>
#include <unordered_map>

#include "fbxio/anim_curve.h"
#include "fbxio/document_io.h"
#include "fbxio/scene.h"
#include "fbxio/scene_templates.h"

namespace KSVodoRoviv::fbx {

namespace {

// "Hips\0\1Model" splits into name and class tag.
void SplitName(std::string_view full, std::string& name, std::string& classTag) {
  const std::size_t sep = full.find(kNameClassSeparator);
  if (sep == std::string_view::npos) {
    name.assign(full);
    classTag.clear();
    return;
  }
  name.assign(full.substr(0, sep));
  classTag.assign(full.substr(sep + kNameClassSeparator.size()));
}

// Moves the "P" entries of a Properties70 record (not needed afterwards) into a
// list. Entries are built where they end up: a file has thousands of them.
void TakeProperties(Node& record, PropertyList& out) {
  std::vector<Property>& entries = out.entries();  // drops the name index, if any
  entries.reserve(entries.size() + record.children.size());
  for (Node& p : record.children) {
    if (p.name != "P" || p.values.size() < 4) continue;
    Property& property = entries.emplace_back();
    property.name = p.values[0].TakeText();
    property.type = p.values[1].TakeText();
    property.label = p.values[2].TakeText();
    property.flags = p.values[3].TakeText();
    p.values.erase(p.values.begin(), p.values.begin() + 4);
    property.values = std::move(p.values);
  }
}

// Top-level records that the scene rebuilds on save.
bool RebuiltOnSave(std::string_view name) {
  return name == "Objects" || name == "Connections" || name == "Definitions" || name == "Takes" ||
         name == "GlobalSettings" || name == "FileId" || name == "CreationTime" ||
         name == "Creator";
}

}  // namespace

bool Scene::Load(const std::string& utf8Path, Scene& out, std::string& error,
                 const SceneLimits& limits, bool* opened) {
  Document doc;
  if (!LoadDocumentFile(utf8Path, doc, error, limits.document, opened)) return false;
  return FromDocument(std::move(doc), out, error, limits);
}

namespace {

// One "C" record: kind, child, the child's property for "PO" and "PP", parent,
// and the parent's property for "OP" and "PP". False when it is too short.
bool ParseConnection(const Node& record, Connection& out) {
  if (record.name != "C" || record.values.size() < 3) return false;
  out.kind = record.values[0].AsText();
  std::size_t i = 1;
  out.child = record.values[i++].AsInt();
  if (out.kind == "PO" || out.kind == "PP") out.childProperty = record.values[i++].AsText();
  if (i >= record.values.size()) return false;
  out.parent = record.values[i++].AsInt();
  if ((out.kind == "OP" || out.kind == "PP") && i < record.values.size()) {
    out.parentProperty = record.values[i].AsText();
  }
  return true;
}

// A node must not be its own ancestor, as evaluation walks up the parents.
// Each node is walked once.
bool NoNodeIsItsOwnAncestor(const Scene& scene, std::string& error) {
  enum class Walk { NotYet, AncestorsBeingWalked, Done };
  std::unordered_map<ObjectId, Walk> state;
  state.reserve(scene.objects().size() + 1);
  std::vector<const Object*> path;
  for (const auto& object : scene.objects()) {
    if (object->element != "Model") continue;
    path.clear();
    const Object* n = object.get();
    while (n != nullptr && state[n->id] == Walk::NotYet) {
      state[n->id] = Walk::AncestorsBeingWalked;
      path.push_back(n);
      n = scene.Parent(*n);
    }
    if (n != nullptr && state[n->id] == Walk::AncestorsBeingWalked) {
      error = "node \"" + n->name + "\" is its own ancestor";
      return false;
    }
    for (const Object* p : path) state[p->id] = Walk::Done;
  }
  return true;
}

}  // namespace

struct Scene::FileReader {
  static void TakeTemplates(Node& definitions, Scene& scene) {
    for (Node& type : definitions.children) {
      if (type.name != "ObjectType") continue;
      for (Node& t : type.children) {
        if (t.name != "PropertyTemplate") continue;
        PropertyTemplate entry{
            std::string(type.First().AsText()), std::string(t.First().AsText()), {}};
        if (Node* props = t.Child("Properties70")) TakeProperties(*props, entry.properties);
        scene.templates_->entries.push_back(std::move(entry));
      }
    }
  }

  static bool TakeObjects(Node& objects, Scene& scene, const SceneLimits& limits,
                          std::string& error) {
    if (objects.children.size() > limits.maxObjects) {
      error = "file holds too many objects";
      return false;
    }
    // Room for every object at once: a scene of thousands grows no table twice.
    scene.objects_.reserve(scene.objects_.size() + objects.children.size());
    scene.byId_.reserve(scene.byId_.size() + objects.children.size());
    for (Node& record : objects.children) {
      if (record.values.size() < 2 || !record.values[0].IsNumber()) {
        scene.otherObjectRecords.push_back(std::move(record));
        continue;
      }
      if (!TakeObject(record, scene, limits, error)) return false;
    }
    return true;
  }

  static bool TakeObject(Node& record, Scene& scene, const SceneLimits& limits,
                         std::string& error) {
    auto object = std::make_unique<Object>();
    object->id = record.values[0].AsInt();
    object->element = std::move(record.name);
    SplitName(record.values[1].AsText(), object->name, object->classTag);
    if (record.values.size() > 2) object->subclass = record.values[2].TakeText();
    // Claimed before the object is complete: a failure below fails the whole
    // load, and the scene with its table is dropped.
    if (object->id == kRootNodeId || !scene.byId_.try_emplace(object->id, object.get()).second) {
      error = "two objects share the id " + std::to_string(object->id);
      return false;
    }
    object->records = std::move(record.children);
    for (Node& child : object->records) {
      if (child.name == "Properties70" && object->properties.entries().empty()) {
        TakeProperties(child, object->properties);
        // Where the properties stood among the records, for writing them back there.
        child = Node{"Properties70", {}, {}};
      }
    }
    if (object->element == "AnimationCurve") {
      object->curve = std::make_shared<CurveData>();
      if (!DecodeCurve(object->records, *object->curve, error, limits.maxCurveKeys)) {
        error = "curve " + std::to_string(object->id) + ": " + error;
        return false;
      }
    }
    object->defaults = scene.DefaultTemplateFor(*object);
    scene.objects_.push_back(std::move(object));
    return true;
  }

  // Connections to objects the file does not hold, and of an object to
  // itself, lead nowhere and are dropped.
  static void ReadConnections(const Node& connections, Scene& scene) {
    scene.connections_.reserve(scene.connections_.size() + connections.children.size());
    for (const Node& record : connections.children) {
      // Read where it is kept, and dropped again when it leads nowhere.
      Connection& c = scene.connections_.emplace_back();
      if (!ParseConnection(record, c) || c.child == c.parent || scene.Find(c.child) == nullptr ||
          scene.Find(c.parent) == nullptr) {
        scene.connections_.pop_back();
      }
    }
    scene.index_.Invalidate();
  }

  // New objects take ids above the file's. A file whose ids come near the
  // top of the range leaves no room there: new ids then start low, and NewId
  // passes over those that the file uses.
  static ObjectId FirstNewId(const Scene& scene) {
    constexpr ObjectId kRoomAbove = ObjectId{1} << 32;
    return std::max(scene.UnusedId(kRoomAbove), kFirstNewId);
  }
};

bool Scene::FromDocument(Document doc, Scene& out, std::string& error, const SceneLimits& limits) {
  try {
    Scene scene{FromFile{}};
    scene.sourceVersion = doc.version;
    if (Node* definitions = doc.Find("Definitions")) FileReader::TakeTemplates(*definitions, scene);
    if (Node* settings = doc.Find("GlobalSettings")) {
      if (Node* props = settings->Child("Properties70")) {
        TakeProperties(*props, scene.globalSettings_);
      }
    } else {
      scene.globalSettings_ = DefaultGlobalSettings();
    }
    if (Node* objects = doc.Find("Objects")) {
      if (!FileReader::TakeObjects(*objects, scene, limits, error)) return false;
    }
    if (const Node* connections = doc.Find("Connections")) {
      FileReader::ReadConnections(*connections, scene);
    }
    if (!NoNodeIsItsOwnAncestor(scene, error)) return false;
    if (const Node* takes = doc.Find("Takes")) {
      if (const Node* current = takes->Child("Current")) {
        scene.currentStackName = current->First().AsText();
      }
    }
    for (Node& node : doc.nodes) {
      if (!RebuiltOnSave(node.name)) scene.passthrough.push_back(std::move(node));
    }
    scene.nextId_ = FileReader::FirstNewId(scene);
    out = std::move(scene);
    return true;
  } catch (const std::bad_alloc&) {
    error = "out of memory while reading the scene";
    return false;
  }
}

}  // namespace KSVodoRoviv::fbx
