#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "fbxio/scene.h"

// Property templates: the defaults that an object's own properties override.
// Files carry them in their definitions; the built-in ones stand in where a
// file has none, and go into the files we write for the objects we create.
namespace KSVodoRoviv::fbx {

struct PropertyTemplate {
  std::string element;        // "Model"
  std::string templateClass;  // "FbxNode"
  PropertyList properties;
};

// A scene's own templates keep stable addresses: objects point at them.
struct Scene::Templates {
  std::deque<PropertyTemplate> entries;
};

// The template class an object's properties come from ("" when none).
std::string_view TemplateClassOf(const Object& object);

// Templates for the classes this layer evaluates or creates.
const std::vector<PropertyTemplate>& BuiltInTemplates();

// Global settings of a new scene: Y up, centimetres, 30 frames per second.
PropertyList DefaultGlobalSettings();

}  // namespace KSVodoRoviv::fbx
