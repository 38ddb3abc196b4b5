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

// Moves the "P" entries of a Properties70 record (not needed afterwards) into a list.
void TakeProperties(Node& record, PropertyList& out) {
  out.entries().reserve(out.entries().size() + record.children.size());
  for (Node& p : record.children) {
    if (p.name != "P" || p.values.size() < 4) continue;
    Property property{p.values[0].TakeText(),
                      p.values[1].TakeText(),
                      p.values[2].TakeText(),
                      p.values[3].TakeText(),
                      {}};
    p.values.erase(p.values.begin(), p.values.begin() + 4);
    property.values = std::move(p.values);
    out.Append(std::move(property));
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

bool Scene::FromDocument(Document doc, Scene& out, std::string& error, const SceneLimits& limits) {
  try {
    Scene scene{FromFile{}};
    scene.sourceVersion = doc.version;
    if (Node* definitions = doc.Find("Definitions")) {
      for (Node& type : definitions->children) {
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
    if (Node* settings = doc.Find("GlobalSettings")) {
      if (Node* props = settings->Child("Properties70")) {
        TakeProperties(*props, scene.globalSettings_);
      }
    } else {
      scene.globalSettings_ = DefaultGlobalSettings();
    }
    if (Node* objects = doc.Find("Objects")) {
      if (objects->children.size() > limits.maxObjects) {
        error = "file holds too many objects";
        return false;
      }
      for (Node& record : objects->children) {
        if (record.values.size() < 2 || !record.values[0].IsNumber()) {
          scene.otherObjectRecords.push_back(std::move(record));
          continue;
        }
        auto object = std::make_unique<Object>();
        object->id = record.values[0].AsInt();
        object->element = record.name;
        SplitName(record.values[1].AsText(), object->name, object->classTag);
        if (record.values.size() > 2) object->subclass = record.values[2].AsText();
        if (object->id == kRootNodeId || scene.byId_.count(object->id) != 0) {
          error = "two objects share the id " + std::to_string(object->id);
          return false;
        }
        for (Node& child : record.children) {
          if (child.name == "Properties70" && object->properties.entries().empty()) {
            TakeProperties(child, object->properties);
            // Where the properties stood among the records, for writing them back there.
            object->records.push_back(Node{"Properties70", {}, {}});
          } else {
            object->records.push_back(std::move(child));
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
        scene.byId_[object->id] = object.get();
        scene.objects_.push_back(std::move(object));
      }
    }
    if (const Node* connections = doc.Find("Connections")) {
      for (const Node& c : connections->children) {
        if (c.name != "C" || c.values.size() < 3) continue;
        Connection conn;
        conn.kind = c.values[0].AsText();
        std::size_t i = 1;
        conn.child = c.values[i++].AsInt();
        if (conn.kind == "PO" || conn.kind == "PP") conn.childProperty = c.values[i++].AsText();
        if (i >= c.values.size()) continue;
        conn.parent = c.values[i++].AsInt();
        if ((conn.kind == "OP" || conn.kind == "PP") && i < c.values.size()) {
          conn.parentProperty = c.values[i].AsText();
        }
        // Connections to objects the file does not hold lead nowhere.
        if (scene.Find(conn.child) == nullptr || scene.Find(conn.parent) == nullptr) continue;
        if (conn.child == conn.parent) continue;
        scene.connections_.push_back(std::move(conn));
      }
      scene.ConnectionsChanged();
    }
    // A node must not be its own ancestor; evaluation walks up the parents.
    // Each node is walked once: 1 while its ancestors are being walked, 2 after.
    std::unordered_map<ObjectId, int> state;
    state.reserve(scene.objects_.size() + 1);
    for (const auto& object : scene.objects_) {
      if (object->element != "Model") continue;
      std::vector<const Object*> path;
      const Object* n = object.get();
      while (n != nullptr && state[n->id] == 0) {
        state[n->id] = 1;
        path.push_back(n);
        n = scene.Parent(*n);
      }
      if (n != nullptr && state[n->id] == 1) {
        error = "node \"" + n->name + "\" is its own ancestor";
        return false;
      }
      for (const Object* p : path) state[p->id] = 2;
    }
    if (const Node* takes = doc.Find("Takes")) {
      if (const Node* current = takes->Child("Current")) {
        scene.currentStackName = current->First().AsText();
      }
    }
    for (Node& node : doc.nodes) {
      if (!RebuiltOnSave(node.name)) scene.passthrough.push_back(std::move(node));
    }
    ObjectId maxId = 0;
    for (const auto& object : scene.objects_) maxId = std::max(maxId, object->id);
    scene.nextId_ = std::max<ObjectId>(maxId + 1, 1000000);
    out = std::move(scene);
    return true;
  } catch (const std::bad_alloc&) {
    error = "out of memory while reading the scene";
    return false;
  }
}

}  // namespace KSVodoRoviv::fbx
