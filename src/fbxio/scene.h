#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fbxio/connection_index.h"
#include "fbxio/document.h"

// An FBX scene: objects, their ordered connections and their properties, over
// a document whose other records pass through untouched.
namespace KSVodoRoviv::fbx {

struct CurveData;

// One "P" entry: name, FBX type, label, flags, then the values.
struct Property {
  std::string name;
  std::string type;
  std::string label;
  std::string flags;
  std::vector<Value> values;

  double Number(std::size_t index = 0) const;
  std::int64_t Integer(std::size_t index = 0) const;
  std::string_view Text(std::size_t index = 0) const;
};

class PropertyList {
 public:
  const Property* Find(std::string_view name) const;
  Property* Find(std::string_view name);
  // Adds the entry or replaces the values of the one of that name.
  Property& Set(std::string_view name, std::string_view type, std::string_view label,
                std::string_view flags, std::vector<Value> values);
  Property& Set(Property property);
  // Appends without looking for an entry of the same name (loading: a list
  // that names a property twice keeps the first for lookups).
  void Append(Property property);
  const std::vector<Property>& entries() const { return entries_; }
  std::vector<Property>& entries() {
    indexed_ = false;  // names may change
    return entries_;
  }

 private:
  // Short lists are searched in order; long ones (templates) get an index
  // when first searched, looked up by string_view without building a string.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  static constexpr std::size_t kIndexFrom = 16;
  std::size_t IndexOf(std::string_view name) const;
  std::vector<Property> entries_;
  mutable std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> index_;
  mutable bool indexed_ = false;
};

// One object record: "Model: id, "Hips\0\1Model", "LimbNode" { ... }".
struct Object {
  ObjectId id = 0;
  std::string element;   // record name: Model, NodeAttribute, Geometry, Deformer, ...
  std::string name;      // the object's own name
  std::string classTag;  // the class written after the name: Model, AnimCurve, ...
  std::string subclass;  // third value: LimbNode, Mesh, BlendShape, ...
  PropertyList properties;
  const PropertyList* defaults = nullptr;  // the template of its type, if any
  std::vector<Node> records;               // every other child record, in file order
  std::shared_ptr<CurveData> curve;        // decoded keys of an AnimationCurve

  // Own value, else the template's, else null.
  const Property* Find(std::string_view propertyName) const;
  const Node* Record(std::string_view recordName) const;
  Node* Record(std::string_view recordName);
};

struct SceneLimits {
  DocumentLimits document;
  std::size_t maxObjects = 1u << 22;
  std::size_t maxCurveKeys = 1u << 24;  // keys of one curve
};

class Scene {
 public:
  Scene();
  Scene(Scene&&) noexcept;
  Scene& operator=(Scene&&) noexcept;
  ~Scene();

  // Load and save. Paths are UTF-8; failures return false with a reason, and
  // leave `out` as it was. `opened`, when given, tells a file that could not
  // be read from one whose content was refused.
  static bool Load(const std::string& utf8Path, Scene& out, std::string& error,
                   const SceneLimits& limits = {}, bool* opened = nullptr);
  static bool FromDocument(Document doc, Scene& out, std::string& error,
                           const SceneLimits& limits = {});
  bool Save(const std::string& utf8Path, DocumentFormat format, std::string& error) const;
  bool ToDocument(Document& out, std::string& error) const;

  // Objects, in file order. The root node (id 0) is not among them.
  const std::vector<std::unique_ptr<Object>>& objects() const { return objects_; }
  Object* Find(ObjectId id);
  const Object* Find(ObjectId id) const;
  Object& RootNode() { return *root_; }
  const Object& RootNode() const { return *root_; }
  // A new object with an id no other object has. The template of its
  // element comes from the scene's definitions or the built-in set.
  Object& Create(std::string_view element, std::string_view classTag, std::string_view subclass,
                 std::string_view name);
  // Takes an object from another scene (its connections do not come along).
  Object& Adopt(std::unique_ptr<Object> object);
  std::unique_ptr<Object> Release(ObjectId id);
  // Takes every object out, leaving the scene without objects or connections.
  std::vector<std::unique_ptr<Object>> ReleaseAll();

  // Connections, in order.
  const std::vector<Connection>& connections() const { return connections_; }
  void Connect(ObjectId child, ObjectId parent);
  void ConnectToProperty(ObjectId child, ObjectId parent, std::string_view property);
  void AddConnection(Connection c);
  // Renames the property an object-to-property connection leads to.
  void RetargetConnection(ObjectId child, ObjectId parent, std::string_view fromProperty,
                          std::string_view toProperty);
  // Removes the object-to-object connections from child to parent.
  void Disconnect(ObjectId child, ObjectId parent);
  // Removes every connection with this child, or with this parent.
  void DisconnectChild(ObjectId child);
  void DisconnectParent(ObjectId parent);
  void DisconnectAll(ObjectId id);
  // The objects connected below `parent` (object to object, or to the named
  // property when `property` is not empty), in connection order.
  std::vector<Object*> Sources(ObjectId parent, std::string_view element = {},
                               std::string_view property = {}) const;
  // The objects `child` is connected to (object to object), in order.
  std::vector<Object*> Destinations(ObjectId child, std::string_view element = {}) const;
  // Objects connected to some property of `parent`: (object, property) pairs.
  std::vector<std::pair<Object*, std::string>> PropertySources(ObjectId parent) const;
  // Object-to-property destinations: (object, property name) pairs.
  std::vector<std::pair<Object*, std::string>> PropertyDestinations(ObjectId child) const;

  // Node tree over the Model objects. A node has at most one parent; the
  // first connection names it.
  Object* Parent(const Object& node) const;
  std::vector<Object*> Children(const Object& node) const;
  // Moves child under parent, after its last child. Refuses a move that would
  // make a cycle.
  bool AttachChild(Object& parent, Object& child);

  // How often the connection index has been built from scratch: a scene
  // built one connection at a time does so a logarithmic number of times.
  std::size_t connectionIndexBuilds() const { return index_.builds(); }

  // Takes over the templates of another scene that this one lacks.
  void MergeTemplates(const Scene& other);

  PropertyList& globalSettings() { return globalSettings_; }
  const PropertyList& globalSettings() const { return globalSettings_; }
  // The scene's own name, written into files that get a new document record.
  std::string sceneName = "Scene";
  // The stack whose animation a viewer plays first ("" for none).
  std::string currentStackName;

  // Property templates by element name and template class.
  const PropertyList* Template(std::string_view element, std::string_view templateClass) const;

  // Everything else of the document, passed through: header extension,
  // Documents, References and records we do not know.
  std::vector<Node> passthrough;
  // Records in Objects that are no objects of this format; written back as read.
  std::vector<Node> otherObjectRecords;
  std::uint32_t sourceVersion = 7400;

 private:
  struct Templates;
  // The steps of FromDocument.
  struct FileReader;
  // A scene whose global settings come from a file: no defaults are built.
  struct FromFile {};
  explicit Scene(FromFile);
  const PropertyList* DefaultTemplateFor(const Object& object) const;
  ObjectId NewId();
  // An id that no object has: the one above the largest when at least `room`
  // ids are left above that, else the first free one from kFirstNewId on.
  ObjectId UnusedId(ObjectId room) const;

  ConnectionIndex::Range ByChild(ObjectId id) const { return index_.ByChild(connections_, id); }
  ConnectionIndex::Range ByParent(ObjectId id) const { return index_.ByParent(connections_, id); }
  // Removes the connections at these positions (ascending), keeping the
  // order of the others.
  void RemoveConnections(const std::vector<std::uint32_t>& positions);
  mutable ConnectionIndex index_;

  std::unique_ptr<Object> root_;
  std::vector<std::unique_ptr<Object>> objects_;
  std::unordered_map<ObjectId, Object*> byId_;
  std::vector<Connection> connections_;
  PropertyList globalSettings_;
  std::unique_ptr<Templates> templates_;
  // New objects take ids from here on, or past the largest id a file holds.
  static constexpr ObjectId kFirstNewId = 1000000;
  ObjectId nextId_ = kFirstNewId;
};

}  // namespace KSVodoRoviv::fbx
