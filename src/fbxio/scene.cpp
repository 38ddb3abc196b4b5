/*
 * Keeps a scene's objects in an owning list, a map from id to object, and an ordered connection
 * list searched through an index of positions. Adopt and Release keep the list and the map in
 * step, while RemoveConnections closes gaps and invalidates the index. Queries collect positions
 * by child or parent, then resolve ids through Find and skip those without an object. The node
 * tree is not stored: Parent and Children derive it from the connections between Model objects.
 */
#include "fbxio/scene.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

#include "fbxio/scene_templates.h"

namespace KSVodoRoviv::fbx {

Scene::Scene() : Scene(FromFile{}) { globalSettings_ = DefaultGlobalSettings(); }

// The root lives outside objects_ and byId_, so it is never listed or released with the other
// objects.
Scene::Scene(FromFile)
    : root_(std::make_unique<Object>()), templates_(std::make_unique<Templates>()) {
  root_->id = kRootNodeId;
  root_->element = "Model";
  root_->name = "RootNode";
  root_->classTag = "Model";
}

// Moving a scene keeps the pointers in byId_ valid, because the objects sit on the heap and only
// their owners move.
Scene::Scene(Scene&&) noexcept = default;
Scene& Scene::operator=(Scene&&) noexcept = default;
Scene::~Scene() = default;

// The scene's own templates come first, so a definition there hides the built-in one for the same
// element and class. The result points at the stored entry, not at a copy.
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
    // The search includes entries added by this very call, so a template listed twice in `other`
    // is taken once.
    for (const PropertyTemplate& mine : templates_->entries) {
      present = present || (mine.element == t.element && mine.templateClass == t.templateClass);
    }
    if (!present) templates_->entries.push_back(t);
  }
}

const PropertyList* Scene::DefaultTemplateFor(const Object& object) const {
  const std::string_view templateClass = TemplateClassOf(object);
  return templateClass.empty() ? nullptr : Template(object.element, templateClass);
}

Object* Scene::Find(ObjectId id) { return const_cast<Object*>(std::as_const(*this).Find(id)); }

const Object* Scene::Find(ObjectId id) const {
  if (id == kRootNodeId) return root_.get();
  const auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

// The counter moves past each id it hands out, so two calls in a row differ even before the first
// id is entered in byId_.
ObjectId Scene::NewId() {
  while (byId_.count(nextId_) != 0 || nextId_ == kRootNodeId) ++nextId_;
  return nextId_++;
}

ObjectId Scene::UnusedId(ObjectId room) const {
  ObjectId maxId = 0;
  for (const auto& object : objects_) maxId = std::max(maxId, object->id);
  // Written as a subtraction because maxId + room could overflow. With a largest id of 1000007 and
  // enough room the result is 1000008. `room` must be at least 1 for maxId + 1 to fit.
  if (maxId <= std::numeric_limits<ObjectId>::max() - room) return maxId + 1;
  ObjectId id = kFirstNewId;
  while (byId_.count(id) != 0 || id == kRootNodeId) ++id;
  return id;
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

// Keeps the object's id unless it is the root's or already taken, so callers should read the id
// from the returned reference. The reference survives growth of objects_, which holds pointers.
// `object` must not be null.
Object& Scene::Adopt(std::unique_ptr<Object> object) {
  if (object->id == kRootNodeId || byId_.count(object->id) != 0) object->id = NewId();
  // An object from another scene still points at that scene's templates, so the lookup is repeated
  // here.
  object->defaults = DefaultTemplateFor(*object);
  Object& ref = *object;
  byId_[ref.id] = &ref;
  objects_.push_back(std::move(object));
  return ref;
}

// Searches in order and returns null for an unknown id, and for the root, which is not in the
// list. The released object keeps its `defaults` pointer, possibly into this scene's templates,
// until Adopt sets it anew.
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

// Closes the gaps in one pass: of five connections with positions {1, 3} removed, 0, 2 and 4 move
// to slots 0, 1 and 2. Positions must not repeat, since `next` would stick at the second copy and
// later ones would stay.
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
  // Connections behind the first gap have moved, so the positions held by the index no longer fit.
  index_.Invalidate();
}

// The root, templates, global settings and id counter stay, so ids made later continue from where
// they were.
std::vector<std::unique_ptr<Object>> Scene::ReleaseAll() {
  std::vector<std::unique_ptr<Object>> out = std::move(objects_);
  objects_.clear();
  byId_.clear();
  connections_.clear();
  index_.Invalidate();
  return out;
}

// The index picks appended connections up at the next query.
void Scene::AddConnection(Connection c) { connections_.push_back(std::move(c)); }

void Scene::RetargetConnection(ObjectId child, ObjectId parent, std::string_view fromProperty,
                               std::string_view toProperty) {
  for (const std::uint32_t i : ByChild(child)) {
    Connection& c = connections_[i];
    if (c.parent == parent && c.kind == "OP" && c.parentProperty == fromProperty) {
      // Only the property name changes; position, child and parent stay, so the index needs no
      // invalidation.
      c.parentProperty = std::string(toProperty);
    }
  }
}

// Neither id is checked and an equal connection is not looked for, so repeated calls add repeated
// entries.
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

// The queries of a const scene hand out its objects to change: the scene
// owns them, and guards only how they are connected.
Object* Mutable(const Scene& scene, ObjectId id) { return const_cast<Object*>(scene.Find(id)); }

}  // namespace

void Scene::Disconnect(ObjectId child, ObjectId parent) {
  // All positions are collected before the first connection moves, since the index range describes
  // the list as it was.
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
  // Both lists are gathered before removing anything, because a removal would shift the positions
  // in the other. An object connected to itself appears in both: {2, 5} and {5, 7} unite to {2, 5,
  // 7}, without the repeat RemoveConnections cannot take.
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
    // An empty `property` asks for plain object connections, so those leading to a property are
    // skipped rather than all being accepted.
    if (property.empty() ? !c.parentProperty.empty() : c.parentProperty != property) continue;
    Object* o = Mutable(*this, c.child);
    if (o != nullptr && (element.empty() || o->element == element)) out.push_back(o);
  }
  return out;
}

std::vector<Object*> Scene::Destinations(ObjectId child, std::string_view element) const {
  std::vector<Object*> out;
  for (const std::uint32_t i : ByChild(child)) {
    const Connection& c = connections_[i];
    if (c.kind != "OO") continue;
    Object* o = Mutable(*this, c.parent);
    if (o != nullptr && (element.empty() || o->element == element)) out.push_back(o);
  }
  return out;
}

namespace {

// Object-to-property connections among `positions`: the object at the `end`
// of each, with the property.
template <typename Range>
std::vector<std::pair<Object*, std::string>> PropertyLinks(const Scene& scene,
                                                           const Range& positions,
                                                           ObjectId Connection::*end) {
  std::vector<std::pair<Object*, std::string>> out;
  for (const std::uint32_t i : positions) {
    const Connection& c = scene.connections()[i];
    if (c.kind != "OP") continue;
    if (Object* o = Mutable(scene, c.*end)) out.emplace_back(o, c.parentProperty);
  }
  return out;
}

}  // namespace

std::vector<std::pair<Object*, std::string>> Scene::PropertySources(ObjectId parent) const {
  // The range is chosen by one end of the connection and the member pointer names the other, which
  // is the object returned.
  return PropertyLinks(*this, ByParent(parent), &Connection::child);
}

std::vector<std::pair<Object*, std::string>> Scene::PropertyDestinations(ObjectId child) const {
  return PropertyLinks(*this, ByChild(child), &Connection::parent);
}

// Top-level nodes give the root node, which is itself a Model; null means the root or a node
// without a Model parent. Connections to other kinds of object are passed over.
Object* Scene::Parent(const Object& node) const {
  if (node.id == kRootNodeId) return nullptr;
  for (const std::uint32_t i : ByChild(node.id)) {
    const Connection& c = connections_[i];
    if (c.kind != "OO") continue;
    Object* o = Mutable(*this, c.parent);
    if (o != nullptr && o->element == "Model") return o;
  }
  return nullptr;
}

// Candidates are confirmed by comparing addresses with Parent's result, so `node` must be the
// scene's own object and not a copy.
std::vector<Object*> Scene::Children(const Object& node) const {
  std::vector<Object*> out;
  for (const std::uint32_t i : ByParent(node.id)) {
    const Connection& c = connections_[i];
    if (c.kind != "OO") continue;
    Object* o = Mutable(*this, c.child);
    // A node listed under two parents belongs to the first.
    if (o != nullptr && o->element == "Model" && Parent(*o) == &node) out.push_back(o);
  }
  return out;
}

bool Scene::AttachChild(Object& parent, Object& child) {
  if (child.element != "Model" || parent.element != "Model" || child.id == kRootNodeId) {
    return false;
  }
  // The walk starts at `parent` itself, so attaching a node to itself is refused too. With A above
  // B above C, moving A under C walks C, B, A and stops there, before any connection has changed.
  for (const Object* p = &parent; p != nullptr; p = Parent(*p)) {
    if (p == &child) return false;
  }
  // Only links to Model parents are cut; the child's connections to properties and to other kinds
  // of object remain.
  RemoveConnections(Matching(connections_, ByChild(child.id), [&](const Connection& c) {
    const Object* o = c.kind == "OO" ? Find(c.parent) : nullptr;
    return o != nullptr && o->element == "Model";
  }));
  Connect(child.id, parent.id);
  return true;
}

}  // namespace KSVodoRoviv::fbx
