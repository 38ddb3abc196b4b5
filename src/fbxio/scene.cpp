#include "fbxio/scene.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <unordered_set>

#include "fbxio/anim_curve.h"
#include "fbxio/document_io.h"
#include "fbxio/scene_templates.h"

namespace KSVodoRoviv::fbx {

namespace {

// Appended connections that the connection index lists by id without sorting
// them in, at the least: small scenes are never sorted while being built.
constexpr std::size_t kFewRecentConnections = 256;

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

double Property::Number(std::size_t index) const {
  return index < values.size() ? values[index].AsDouble() : 0.0;
}

std::int64_t Property::Integer(std::size_t index) const {
  return index < values.size() ? values[index].AsInt() : 0;
}

std::string_view Property::Text(std::size_t index) const {
  return index < values.size() ? values[index].AsText() : std::string_view();
}

std::size_t PropertyList::IndexOf(std::string_view name) const {
  if (entries_.size() < kIndexFrom) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].name == name) return i;
    }
    return entries_.size();
  }
  if (!indexed_) {
    index_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].name, i);
    indexed_ = true;
  }
  const auto it = index_.find(name);
  return it == index_.end() ? entries_.size() : it->second;
}

const Property* PropertyList::Find(std::string_view name) const {
  const std::size_t i = IndexOf(name);
  return i < entries_.size() ? &entries_[i] : nullptr;
}

Property* PropertyList::Find(std::string_view name) {
  const std::size_t i = IndexOf(name);
  return i < entries_.size() ? &entries_[i] : nullptr;
}

void PropertyList::Append(Property property) {
  if (indexed_) index_.emplace(property.name, entries_.size());
  entries_.push_back(std::move(property));
}

Property& PropertyList::Set(Property property) {
  const std::size_t i = IndexOf(property.name);
  if (i < entries_.size()) {
    entries_[i].values = std::move(property.values);
    return entries_[i];
  }
  if (indexed_) index_.emplace(property.name, entries_.size());
  entries_.push_back(std::move(property));
  return entries_.back();
}

Property& PropertyList::Set(std::string_view name, std::string_view type, std::string_view label,
                            std::string_view flags, std::vector<Value> values) {
  if (Property* p = Find(name)) {
    p->values = std::move(values);
    return *p;
  }
  return Set(Property{std::string(name), std::string(type), std::string(label), std::string(flags),
                      std::move(values)});
}

const Property* Object::Find(std::string_view propertyName) const {
  if (const Property* p = properties.Find(propertyName)) return p;
  return defaults != nullptr ? defaults->Find(propertyName) : nullptr;
}

const Node* Object::Record(std::string_view recordName) const {
  for (const Node& r : records) {
    if (r.name == recordName) return &r;
  }
  return nullptr;
}

Node* Object::Record(std::string_view recordName) {
  for (Node& r : records) {
    if (r.name == recordName) return &r;
  }
  return nullptr;
}

Scene::Scene() : Scene(FromFile{}) { globalSettings_ = DefaultGlobalSettings(); }

Scene::Scene(FromFile)
    : root_(std::make_unique<Object>()), templates_(std::make_unique<Templates>()) {
  root_->id = kRootNodeId;
  root_->element = "Model";
  root_->name = "RootNode";
  root_->classTag = "Model";
}

Scene::Scene(Scene&&) noexcept = default;
Scene& Scene::operator=(Scene&&) noexcept = default;
Scene::~Scene() = default;

const PropertyList* Scene::Template(std::string_view element,
                                    std::string_view templateClass) const {
  for (const PropertyTemplate& t : templates_->entries) {
    if (t.element == element && t.templateClass == templateClass) return &t.properties;
  }
  for (const PropertyTemplate& t : BuiltInTemplates()) {
    if (t.element == element && t.templateClass == templateClass) return &t.properties;
  }
  return nullptr;
}

void Scene::MergeTemplates(const Scene& other) {
  for (const PropertyTemplate& t : other.templates_->entries) {
    bool present = false;
    for (const PropertyTemplate& mine : templates_->entries) {
      present = present || (mine.element == t.element && mine.templateClass == t.templateClass);
    }
    if (!present) templates_->entries.push_back(t);
  }
}

const PropertyList* Scene::DefaultTemplateFor(const Object& object) const {
  const std::string templateClass = TemplateClassOf(object);
  return templateClass.empty() ? nullptr : Template(object.element, templateClass);
}

Object* Scene::Find(ObjectId id) {
  if (id == kRootNodeId) return root_.get();
  const auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

const Object* Scene::Find(ObjectId id) const {
  if (id == kRootNodeId) return root_.get();
  const auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

ObjectId Scene::NewId() {
  while (byId_.count(nextId_) != 0 || nextId_ == kRootNodeId) ++nextId_;
  return nextId_++;
}

Object& Scene::Create(std::string_view element, std::string_view classTag,
                      std::string_view subclass, std::string_view name) {
  auto object = std::make_unique<Object>();
  object->id = NewId();
  object->element = std::string(element);
  object->classTag = std::string(classTag);
  object->subclass = std::string(subclass);
  object->name = std::string(name);
  object->defaults = DefaultTemplateFor(*object);
  return Adopt(std::move(object));
}

Object& Scene::Adopt(std::unique_ptr<Object> object) {
  if (object->id == kRootNodeId || byId_.count(object->id) != 0) object->id = NewId();
  object->defaults = DefaultTemplateFor(*object);
  Object& ref = *object;
  byId_[ref.id] = &ref;
  objects_.push_back(std::move(object));
  return ref;
}

std::unique_ptr<Object> Scene::Release(ObjectId id) {
  for (auto it = objects_.begin(); it != objects_.end(); ++it) {
    if ((*it)->id != id) continue;
    std::unique_ptr<Object> object = std::move(*it);
    objects_.erase(it);
    byId_.erase(id);
    DisconnectAll(id);
    return object;
  }
  return nullptr;
}

void Scene::BuildConnectionIndex() const {
  const auto build = [&](ConnectionIndex& index, auto key) {
    std::vector<std::uint32_t> order(connections_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
      return key(connections_[x]) < key(connections_[y]);
    });
    index.ids.resize(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) index.ids[i] = key(connections_[order[i]]);
    index.connections = std::move(order);
    index.recent.clear();
  };
  build(byChild_, [](const Connection& c) { return c.child; });
  build(byParent_, [](const Connection& c) { return c.parent; });
  sortedCount_ = indexedCount_ = connections_.size();
  indexValid_ = true;
  ++indexBuilds_;
}

void Scene::UpdateConnectionIndex() const {
  const bool fewRecent = indexValid_ && connections_.size() - sortedCount_ <=
                                            std::max(sortedCount_, kFewRecentConnections);
  if (!fewRecent) {
    BuildConnectionIndex();
    return;
  }
  for (; indexedCount_ < connections_.size(); ++indexedCount_) {
    const Connection& c = connections_[indexedCount_];
    const auto position = static_cast<std::uint32_t>(indexedCount_);
    byChild_.recent[c.child].push_back(position);
    byParent_.recent[c.parent].push_back(position);
  }
}

namespace {

std::span<const std::uint32_t> SortedRun(const std::vector<ObjectId>& ids,
                                         const std::vector<std::uint32_t>& connections,
                                         ObjectId id) {
  const auto range = std::equal_range(ids.begin(), ids.end(), id);
  return {connections.data() + (range.first - ids.begin()),
          static_cast<std::size_t>(range.second - range.first)};
}

std::span<const std::uint32_t> RecentRun(
    const std::unordered_map<ObjectId, std::vector<std::uint32_t>>& recent, ObjectId id) {
  const auto it = recent.find(id);
  return it == recent.end() ? std::span<const std::uint32_t>() : std::span(it->second);
}

}  // namespace

Scene::IndexRange Scene::ByChild(ObjectId id) const {
  UpdateConnectionIndex();
  return {SortedRun(byChild_.ids, byChild_.connections, id), RecentRun(byChild_.recent, id)};
}

Scene::IndexRange Scene::ByParent(ObjectId id) const {
  UpdateConnectionIndex();
  return {SortedRun(byParent_.ids, byParent_.connections, id), RecentRun(byParent_.recent, id)};
}

void Scene::RemoveConnections(const std::vector<std::uint32_t>& positions) {
  if (positions.empty()) return;
  std::size_t next = 0;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < connections_.size(); ++i) {
    if (next < positions.size() && positions[next] == i) {
      ++next;
      continue;
    }
    if (kept != i) connections_[kept] = std::move(connections_[i]);
    ++kept;
  }
  connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(kept), connections_.end());
  ConnectionsChanged();
}

std::vector<std::unique_ptr<Object>> Scene::ReleaseAll() {
  std::vector<std::unique_ptr<Object>> out = std::move(objects_);
  objects_.clear();
  byId_.clear();
  connections_.clear();
  ConnectionsChanged();
  return out;
}

// The index picks appended connections up at the next query.
void Scene::AddConnection(Connection c) { connections_.push_back(std::move(c)); }

void Scene::RetargetConnection(ObjectId child, ObjectId parent, std::string_view fromProperty,
                               std::string_view toProperty) {
  for (const std::uint32_t i : ByChild(child)) {
    Connection& c = connections_[i];
    if (c.parent == parent && c.kind == "OP" && c.parentProperty == fromProperty) {
      c.parentProperty = std::string(toProperty);
    }
  }
}

void Scene::Connect(ObjectId child, ObjectId parent) {
  AddConnection(Connection{"OO", child, parent, "", ""});
}

void Scene::ConnectToProperty(ObjectId child, ObjectId parent, std::string_view property) {
  AddConnection(Connection{"OP", child, parent, "", std::string(property)});
}

namespace {

// Positions in `connections` of those in `range` that `match` accepts, ascending.
template <typename Range, typename Match>
std::vector<std::uint32_t> Matching(const std::vector<Connection>& connections, const Range& range,
                                    Match&& match) {
  std::vector<std::uint32_t> out;
  for (const std::uint32_t i : range) {
    if (match(connections[i])) out.push_back(i);
  }
  return out;
}

bool Any(const Connection&) { return true; }

}  // namespace

void Scene::Disconnect(ObjectId child, ObjectId parent) {
  RemoveConnections(Matching(connections_, ByChild(child), [&](const Connection& c) {
    return c.kind == "OO" && c.parent == parent;
  }));
}

void Scene::DisconnectChild(ObjectId child) {
  RemoveConnections(Matching(connections_, ByChild(child), Any));
}

void Scene::DisconnectParent(ObjectId parent) {
  RemoveConnections(Matching(connections_, ByParent(parent), Any));
}

void Scene::DisconnectAll(ObjectId id) {
  const std::vector<std::uint32_t> asChild = Matching(connections_, ByChild(id), Any);
  const std::vector<std::uint32_t> asParent = Matching(connections_, ByParent(id), Any);
  std::vector<std::uint32_t> both;
  std::set_union(asChild.begin(), asChild.end(), asParent.begin(), asParent.end(),
                 std::back_inserter(both));
  RemoveConnections(both);
}

std::vector<Object*> Scene::Sources(ObjectId parent, std::string_view element,
                                    std::string_view property) const {
  std::vector<Object*> out;
  for (const std::uint32_t i : ByParent(parent)) {
    const Connection& c = connections_[i];
    if (!c.childProperty.empty()) continue;
    if (property.empty() ? !c.parentProperty.empty() : c.parentProperty != property) continue;
    Object* o = const_cast<Scene*>(this)->Find(c.child);
    if (o != nullptr && (element.empty() || o->element == element)) out.push_back(o);
  }
  return out;
}

std::vector<Object*> Scene::Destinations(ObjectId child, std::string_view element) const {
  std::vector<Object*> out;
  for (const std::uint32_t i : ByChild(child)) {
    const Connection& c = connections_[i];
    if (c.kind != "OO") continue;
    Object* o = const_cast<Scene*>(this)->Find(c.parent);
    if (o != nullptr && (element.empty() || o->element == element)) out.push_back(o);
  }
  return out;
}

std::vector<std::pair<Object*, std::string>> Scene::PropertySources(ObjectId parent) const {
  std::vector<std::pair<Object*, std::string>> out;
  for (const std::uint32_t i : ByParent(parent)) {
    const Connection& c = connections_[i];
    if (c.kind != "OP") continue;
    if (Object* o = const_cast<Scene*>(this)->Find(c.child)) out.emplace_back(o, c.parentProperty);
  }
  return out;
}

std::vector<std::pair<Object*, std::string>> Scene::PropertyDestinations(ObjectId child) const {
  std::vector<std::pair<Object*, std::string>> out;
  for (const std::uint32_t i : ByChild(child)) {
    const Connection& c = connections_[i];
    if (c.kind != "OP") continue;
    if (Object* o = const_cast<Scene*>(this)->Find(c.parent)) out.emplace_back(o, c.parentProperty);
  }
  return out;
}

Object* Scene::Parent(const Object& node) const {
  if (node.id == kRootNodeId) return nullptr;
  for (const std::uint32_t i : ByChild(node.id)) {
    const Connection& c = connections_[i];
    if (c.kind != "OO") continue;
    Object* o = const_cast<Scene*>(this)->Find(c.parent);
    if (o != nullptr && o->element == "Model") return o;
  }
  return nullptr;
}

std::vector<Object*> Scene::Children(const Object& node) const {
  std::vector<Object*> out;
  for (const std::uint32_t i : ByParent(node.id)) {
    const Connection& c = connections_[i];
    if (c.kind != "OO") continue;
    Object* o = const_cast<Scene*>(this)->Find(c.child);
    // A node listed under two parents belongs to the first.
    if (o != nullptr && o->element == "Model" && Parent(*o) == &node) out.push_back(o);
  }
  return out;
}

bool Scene::AttachChild(Object& parent, Object& child) {
  if (child.element != "Model" || parent.element != "Model" || child.id == kRootNodeId) {
    return false;
  }
  for (const Object* p = &parent; p != nullptr; p = Parent(*p)) {
    if (p == &child) return false;
  }
  RemoveConnections(Matching(connections_, ByChild(child.id), [&](const Connection& c) {
    const Object* o = c.kind == "OO" ? Find(c.parent) : nullptr;
    return o != nullptr && o->element == "Model";
  }));
  Connect(child.id, parent.id);
  return true;
}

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

bool Scene::Save(const std::string& utf8Path, DocumentFormat format, std::string& error) const {
  Document doc;
  if (!ToDocument(doc, error)) return false;
  return SaveDocumentFile(doc, utf8Path, format, error);
}

}  // namespace KSVodoRoviv::fbx
