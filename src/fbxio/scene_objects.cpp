/*
 * Looks up and changes the properties and records of an object. Property lookups by name go
 * through IndexOf, which reports a missing name as the size of the list; reads on an object fall
 * back from its own list to its template.
 */
#include "fbxio/scene.h"

namespace KSVodoRoviv::fbx {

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
  // Built on the first lookup in a list this long, even a const one, and kept up to date by Append
  // and Set afterwards.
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
  // Goes before push_back: the size is then still the new entry's position, and the name has not
  // been moved away yet. No search for an equal name is made here.
  if (indexed_) index_.emplace(property.name, entries_.size());
  entries_.push_back(std::move(property));
}

Property& PropertyList::Set(Property property) {
  const std::size_t i = IndexOf(property.name);
  if (i < entries_.size()) {
    // Type, label and flags of the argument are ignored for a name already in the list.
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
  // An own property hides the template's whole entry, even when its own values are empty.
  if (const Property* p = properties.Find(propertyName)) return p;
  return defaults != nullptr ? defaults->Find(propertyName) : nullptr;
}

const Node* Object::Record(std::string_view recordName) const {
  return FirstNamed(records, recordName);
}

Node* Object::Record(std::string_view recordName) { return FirstNamed(records, recordName); }

}  // namespace KSVodoRoviv::fbx
