#include "fbxio/scene_templates.h"

namespace KSVodoRoviv::fbx {

namespace {

// Whole numbers passed here are stored as doubles too, so {100} becomes a Float64 and not an
// integer value.
std::vector<Value> Numbers(std::initializer_list<double> values) {
  std::vector<Value> out;
  for (const double v : values) out.push_back(Value::Float64(v));
  return out;
}

std::vector<Value> Integer(std::int32_t v) { return {Value::Int32(v)}; }
// Ticks need 64 bits: the TimeSpanStop of a new scene, 46186158000, is far above the 32-bit limit
// of 2147483647.
std::vector<Value> Time(std::int64_t v) { return {Value::Int64(v)}; }

void Vector(PropertyList& p, std::string_view name, double x, double y, double z) {
  p.Set(name, "Vector3D", "Vector", "", Numbers({x, y, z}));
}

void Flag(PropertyList& p, std::string_view name, int v) {
  p.Set(name, "bool", "", "", Integer(v));
}

void Enum(PropertyList& p, std::string_view name, int v) {
  p.Set(name, "enum", "", "", Integer(v));
}

PropertyTemplate NodeTemplate() {
  PropertyTemplate t{"Model", "FbxNode", {}};
  PropertyList& p = t.properties;
  Enum(p, "QuaternionInterpolate", 0);
  Vector(p, "RotationOffset", 0, 0, 0);
  Vector(p, "RotationPivot", 0, 0, 0);
  Vector(p, "ScalingOffset", 0, 0, 0);
  Vector(p, "ScalingPivot", 0, 0, 0);
  Flag(p, "TranslationActive", 0);
  // Order 0 is the one scene_settings.cpp calls kXyzOrder; the two have to stay the same.
  Enum(p, "RotationOrder", 0);
  Flag(p, "RotationSpaceForLimitOnly", 0);
  Vector(p, "PreRotation", 0, 0, 0);
  Vector(p, "PostRotation", 0, 0, 0);
  // As the default is off, a node whose pre-rotation must count has to set this itself, as
  // ApplyToTopNode does.
  Flag(p, "RotationActive", 0);
  Flag(p, "ScalingActive", 0);
  Enum(p, "InheritType", 0);
  Vector(p, "GeometricTranslation", 0, 0, 0);
  Vector(p, "GeometricRotation", 0, 0, 0);
  Vector(p, "GeometricScaling", 1, 1, 1);
  p.Set("Show", "bool", "", "", Integer(1));
  p.Set("NegativePercentShapeSupport", "bool", "", "", Integer(1));
  p.Set("DefaultAttributeIndex", "int", "Integer", "", Integer(-1));
  Flag(p, "Freeze", 0);
  Flag(p, "LODBox", 0);
  // The flag "A" marks a property that can be animated. The scale has to start at 1, since 0 would
  // collapse the node.
  p.Set("Lcl Translation", "Lcl Translation", "", "A", Numbers({0, 0, 0}));
  p.Set("Lcl Rotation", "Lcl Rotation", "", "A", Numbers({0, 0, 0}));
  p.Set("Lcl Scaling", "Lcl Scaling", "", "A", Numbers({1, 1, 1}));
  // Visibility is stored as a double and can be animated, while Visibility Inheritance below is a
  // plain integer without the flag.
  p.Set("Visibility", "Visibility", "", "A", Numbers({1}));
  p.Set("Visibility Inheritance", "Visibility Inheritance", "", "", Integer(1));
  return t;
}

PropertyTemplate AttributeTemplate(std::string_view templateClass) {
  PropertyTemplate t{"NodeAttribute", std::string(templateClass), {}};
  t.properties.Set("Color", "ColorRGB", "Color", "", Numbers({0.8, 0.8, 0.8}));
  t.properties.Set("Size", "double", "Number", "", Numbers({100}));
  if (templateClass == "FbxSkeleton") {
    t.properties.Set("LimbLength", "double", "Number", "H", Numbers({1}));
  } else {
    // FbxNull is the only other class passed in at present; a class added later would get this
    // property as well unless it has a branch of its own.
    Enum(t.properties, "Look", 1);
  }
  return t;
}

PropertyTemplate StackTemplate() {
  PropertyTemplate t{"AnimationStack", "FbxAnimStack", {}};
  PropertyList& p = t.properties;
  p.Set("Description", "KString", "", "", {Value::String("")});
  p.Set("LocalStart", "KTime", "Time", "", Time(0));
  p.Set("LocalStop", "KTime", "Time", "", Time(0));
  p.Set("ReferenceStart", "KTime", "Time", "", Time(0));
  p.Set("ReferenceStop", "KTime", "Time", "", Time(0));
  return t;
}

PropertyTemplate LayerTemplate() {
  PropertyTemplate t{"AnimationLayer", "FbxAnimLayer", {}};
  PropertyList& p = t.properties;
  p.Set("Weight", "Number", "", "A", Numbers({100}));
  Flag(p, "Mute", 0);
  Flag(p, "Solo", 0);
  Flag(p, "Lock", 0);
  p.Set("Color", "ColorRGB", "Color", "", Numbers({0.8, 0.8, 0.8}));
  Enum(p, "BlendMode", 0);
  Enum(p, "RotationAccumulationMode", 0);
  Enum(p, "ScaleAccumulationMode", 0);
  // Time serves here only as the helper for a 64-bit value; the property is not a time.
  p.Set("BlendModeBypass", "ULongLong", "", "", Time(0));
  return t;
}

PropertyTemplate CurveNodeTemplate() {
  PropertyTemplate t{"AnimationCurveNode", "FbxAnimCurveNode", {}};
  // Just the compound parent "d" is declared. The values of channels such as "d|X" belong to the
  // individual curve node, where TransformVectorAnimation reads and writes them.
  t.properties.Set("d", "Compound", "", "", {});
  return t;
}

PropertyTemplate ChannelTemplate() {
  PropertyTemplate t{"Deformer", "FbxBlendShapeChannel", {}};
  t.properties.Set("DeformPercent", "Number", "", "A", Numbers({0}));
  return t;
}

bool IsSkeletonSubclass(std::string_view subclass) {
  return subclass == "LimbNode" || subclass == "Limb" || subclass == "Root" ||
         subclass == "Effector";
}

}  // namespace

// Decides by element first and by subclass only where one element covers several classes. The
// results are views of string literals, so they stay valid after the object is gone.
std::string_view TemplateClassOf(const Object& object) {
  const std::string_view e = object.element;
  if (e == "Model") return "FbxNode";
  if (e == "AnimationStack") return "FbxAnimStack";
  if (e == "AnimationLayer") return "FbxAnimLayer";
  if (e == "AnimationCurveNode") return "FbxAnimCurveNode";
  if (e == "NodeAttribute") {
    if (IsSkeletonSubclass(object.subclass)) return "FbxSkeleton";
    if (object.subclass == "Null") return "FbxNull";
    if (object.subclass == "Camera") return "FbxCamera";
    if (object.subclass == "Light") return "FbxLight";
    // An unknown subclass gets no class instead of a near match, so its object is not given
    // defaults of another kind.
    return "";
  }
  if (e == "Geometry") {
    if (object.subclass == "Mesh") return "FbxMesh";
    if (object.subclass == "Shape") return "FbxShape";
    if (object.subclass == "NurbsCurve") return "FbxNurbsCurve";
    return "";
  }
  if (e == "Deformer" && object.subclass == "BlendShapeChannel") return "FbxBlendShapeChannel";
  if (e == "Texture") return "FbxFileTexture";
  if (e == "Video") return "FbxVideo";
  if (e == "Material") {
    const Node* model = object.Record("ShadingModel");
    const std::string_view shading = model != nullptr ? model->First().AsText() : "";
    // Only the two spellings of Lambert are singled out; a missing ShadingModel record or another
    // name ends up as Phong.
    return shading == "lambert" || shading == "Lambert" ? "FbxSurfaceLambert" : "FbxSurfacePhong";
  }
  return "";
}

const std::vector<PropertyTemplate>& BuiltInTemplates() {
  static const std::vector<PropertyTemplate> templates = {NodeTemplate(),
                                                          AttributeTemplate("FbxSkeleton"),
                                                          AttributeTemplate("FbxNull"),
                                                          StackTemplate(),
                                                          LayerTemplate(),
                                                          CurveNodeTemplate(),
                                                          ChannelTemplate()};
  return templates;
}

PropertyList DefaultGlobalSettings() {
  PropertyList p;
  const auto axis = [&](std::string_view name, int v) {
    p.Set(name, "int", "Integer", "", Integer(v));
  };
  axis("UpAxis", 1);
  axis("UpAxisSign", 1);
  axis("FrontAxis", 2);
  axis("FrontAxisSign", 1);
  axis("CoordAxis", 0);
  axis("CoordAxisSign", 1);
  // The original axis and unit start out equal to the current ones. SetAxes and ConvertUnits
  // change only the current ones.
  axis("OriginalUpAxis", 1);
  axis("OriginalUpAxisSign", 1);
  p.Set("UnitScaleFactor", "double", "Number", "", Numbers({1}));
  p.Set("OriginalUnitScaleFactor", "double", "Number", "", Numbers({1}));
  p.Set("AmbientColor", "ColorRGB", "Color", "", Numbers({0, 0, 0}));
  p.Set("DefaultCamera", "KString", "", "", {Value::String("Producer Perspective")});
  // Stored explicitly, because TimeModeOf reads a scene without this setting as mode 0, not 6.
  Enum(p, "TimeMode", 6);
  Enum(p, "TimeProtocol", 2);
  Enum(p, "SnapOnFrameMode", 0);
  p.Set("TimeSpanStart", "KTime", "Time", "", Time(0));
  p.Set("TimeSpanStop", "KTime", "Time", "", Time(46186158000));
  // The same value that SetTimeMode stores when there is no custom rate.
  p.Set("CustomFrameRate", "double", "Number", "", Numbers({-1}));
  p.Set("TimeMarker", "Compound", "", "", {});
  p.Set("CurrentTimeMarker", "int", "Integer", "", Integer(-1));
  return p;
}

}  // namespace KSVodoRoviv::fbx
