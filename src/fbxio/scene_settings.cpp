/*
 * Reads and writes a scene's global settings and converts the scene to other units or axes. The
 * getters fall back to a default when a setting is missing or unusable, and the setters go through
 * SetSetting. ConvertUnits and ConvertAxes read the current setting, store the new one and hand
 * the difference, a signed permutation q and a factor, to ApplyToTopNodes. That rewrites the nodes
 * directly under the root, static properties and animation curves together, so the two must stay
 * in step. The old setting has to be read before it is overwritten, or the difference is lost.
 */
#include "fbxio/scene_settings.h"

#include <cmath>

#include "fbxio/animation.h"
#include "fbxio/fbx_time.h"
#include "fbxio/scene_nodes.h"
#include "fbxio/transform.h"

namespace KSVodoRoviv::fbx {

namespace {

constexpr int kXyzOrder = 0;  // pre-rotations are always X, Y, Z

std::int64_t SettingInteger(const Scene& scene, std::string_view name, std::int64_t fallback) {
  const Property* p = scene.globalSettings().Find(name);
  return p != nullptr && !p->values.empty() ? p->Integer() : fallback;
}

double SettingNumber(const Scene& scene, std::string_view name, double fallback) {
  const Property* p = scene.globalSettings().Find(name);
  const double v = p != nullptr && !p->values.empty() ? p->Number() : fallback;
  // A stored NaN or infinity counts as missing, so that it cannot spread into frame rates or scale
  // factors.
  return std::isfinite(v) ? v : fallback;
}

void SetSetting(Scene& scene, std::string_view name, std::string_view type, std::string_view label,
                Value value) {
  PropertyList& settings = scene.globalSettings();
  if (const Property* p = settings.Find(name)) {
    // p points at the entry that Set is about to change, so its type, label and flags are copied
    // first. An existing entry keeps them; the type and label arguments count only for a new one.
    const Property signature = *p;
    settings.Set(name, signature.type, signature.label, signature.flags, {std::move(value)});
  } else {
    settings.Set(name, type, label, "", {std::move(value)});
  }
}

Vec3 AxisVector(int axis, int sign) {
  Vec3 v;
  const double s = sign < 0 ? -1.0 : 1.0;
  if (axis == 0) v.x = s;
  if (axis == 1) v.y = s;
  if (axis == 2) v.z = s;
  return v;
}

// Columns: coord (right), up, front.
Mat3 Basis(const AxisSystem& a) {
  const Vec3 c = AxisVector(a.coord, a.coordSign), u = AxisVector(a.up, a.upSign),
             f = AxisVector(a.front, a.frontSign);
  Mat3 m;
  const Vec3 cols[3] = {c, u, f};
  for (int k = 0; k < 3; ++k) {
    m.m[0][k] = cols[k].x;
    m.m[1][k] = cols[k].y;
    m.m[2][k] = cols[k].z;
  }
  return m;
}

// For a signed permutation the terms are products of 0, 1 and -1, so the result is exactly 1 or
// -1, and -1 means that the matrix mirrors.
double Determinant(const Mat3& a) {
  const auto& m = a.m;
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Exact comparison is enough, because the matrices tested are built from 0, 1 and -1 without
// rounding.
bool IsIdentity(const Mat3& a) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      if (a.m[r][c] != (r == c ? 1.0 : 0.0)) return false;
    }
  }
  return true;
}

// The animation of a vector property turned by the signed permutation q and
// scaled by `factor`: output channel k takes input channel j where q[k][j] != 0.
void TransformVectorAnimation(Scene& scene, Object& node, std::string_view property, const Mat3& q,
                              double factor) {
  static constexpr std::string_view kChannels[] = {"d|X", "d|Y", "d|Z"};
  for (Object* curveNode : scene.Sources(node.id, "AnimationCurveNode", property)) {
    // A layer that multiplies the scale below it takes the factor from there.
    if (property == "Lcl Scaling" && MultipliesScaleBelow(scene, *curveNode)) continue;
    double defaults[3] = {0.0, 0.0, 0.0};
    for (int j = 0; j < 3; ++j) {
      if (const Property* d = curveNode->properties.Find(kChannels[j])) defaults[j] = d->Number();
    }
    // Which output channel each input channel goes to, with its sign.
    int target[3] = {0, 1, 2};
    double sign[3] = {1.0, 1.0, 1.0};
    // Turning the default axes into kZUpRightHanded gives a q with 1 at [0][0], -1 at [1][2] and 1
    // at [2][1]: Y goes to Z unchanged, and Z goes to Y negated.
    for (int k = 0; k < 3; ++k) {
      for (int j = 0; j < 3; ++j) {
        if (q.m[k][j] != 0.0) {
          target[j] = k;
          sign[j] = q.m[k][j];
        }
      }
    }
    // Renamed in two steps, so that a channel moved onto another's name is not moved twice.
    const auto curves = scene.PropertySources(curveNode->id);
    for (const auto& [curve, channel] : curves) {
      for (int j = 0; j < 3; ++j) {
        if (channel != kChannels[j]) continue;
        // The keys are scaled in this first pass, where the old channel name still tells which
        // sign belongs to them.
        ScaleCurve(KeysOf(*curve), sign[j] * factor);
        scene.RetargetConnection(curve->id, curveNode->id, channel,
                                 "~" + std::string(kChannels[target[j]]));
      }
    }
    // Fetched again, because `curves` still holds the old channel names. Here "~d|Z" becomes
    // "d|Z".
    for (const auto& [curve, channel] : scene.PropertySources(curveNode->id)) {
      if (!channel.empty() && channel[0] == '~') {
        scene.RetargetConnection(curve->id, curveNode->id, channel, channel.substr(1));
      }
    }
    // The defaults were all read before this loop, since a turned value may land on a channel that
    // is itself still an input. With the q above and factor 1, (1, 2, 3) becomes (1, -3, 2).
    for (int j = 0; j < 3; ++j) {
      curveNode->properties.Set(kChannels[target[j]], "Number", "", "A",
                                {Value::Float64(defaults[j] * sign[j] * factor)});
    }
  }
}

void ScaleScaling(Scene& scene, Object& node, double factor) {
  SetVectorProperty(node, "Lcl Scaling",
                    VectorProperty(node, "Lcl Scaling", {1.0, 1.0, 1.0}) * factor, "Lcl Scaling",
                    "", "A");
  Mat3 identity;
  // Only the diagonal is set, so this relies on a new Mat3 being zero elsewhere.
  for (int i = 0; i < 3; ++i) identity.m[i][i] = 1.0;
  TransformVectorAnimation(scene, node, "Lcl Scaling", identity, factor);
}

// Nodes that ignore their parent's own scale must take the factor themselves,
// and pass the need on to their own such children.
void CompensateScaleIgnoringChildren(Scene& scene, const Object& top, double factor) {
  std::vector<const Object*> pending{&top};
  while (!pending.empty()) {
    const Object* parent = pending.back();
    pending.pop_back();
    for (Object* child : scene.Children(*parent)) {
      // A child of another inherit type gets the factor through its parent, so the walk ends there
      // and its subtree stays as it is.
      if (static_cast<InheritType>(IntegerProperty(*child, "InheritType")) != InheritType::Rrs) {
        continue;
      }
      ScaleScaling(scene, *child, factor);
      pending.push_back(child);
    }
  }
}

// local' = factor * q * local for a node at the top of the tree, written back
// into its transform properties (see transform.h for the parts).
void ApplyToTopNode(Scene& scene, Object& node, const Mat3& q, double factor) {
  const Vec3 t = VectorProperty(node, "Lcl Translation");
  const Vec3 roff = VectorProperty(node, "RotationOffset");
  const Vec3 rp = VectorProperty(node, "RotationPivot");
  const Vec3 soff = VectorProperty(node, "ScalingOffset");
  const Vec3 sp = VectorProperty(node, "ScalingPivot");
  const Vec3 rpNew = (q * rp) * factor;
  SetVectorProperty(node, "Lcl Translation", (q * t) * factor, "Lcl Translation", "", "A");
  TransformVectorAnimation(scene, node, "Lcl Translation", q, factor);
  // Zero stays zero under q and the factor, so nothing is written and the node gains no needless
  // properties. The same holds for the pivots and the scaling offset below.
  if (roff.x != 0.0 || roff.y != 0.0 || roff.z != 0.0) {
    SetVectorProperty(node, "RotationOffset", (q * roff) * factor);
  }
  if (rp.x != 0.0 || rp.y != 0.0 || rp.z != 0.0 || sp.x != 0.0 || sp.y != 0.0 || sp.z != 0.0 ||
      soff.x != 0.0 || soff.y != 0.0 || soff.z != 0.0) {
    SetVectorProperty(node, "RotationPivot", rpNew);
    // ScalingPivot keeps its value, as it is subtracted before the scale, and the scale takes the
    // factor. The new offset makes up the rest: sp + offset - rpNew must equal factor * (sp + soff
    // - rp). With rp and soff 0, sp.x 1 and factor 100, the offset's x is 100 - 1 = 99.
    SetVectorProperty(node, "ScalingOffset",
                      rpNew - rp * factor + soff * factor + sp * factor - sp);
  }
  if (!IsIdentity(q)) {
    // Tools ignore the pre- and post-rotation and the order of a node whose
    // rotation space does not apply; made to apply, it keeps turning the
    // same way.
    Mat3 pre;
    for (int i = 0; i < 3; ++i) pre.m[i][i] = 1.0;
    if (RotationSpaceApplies(node)) {
      pre = EulerDegreesToMatrix(VectorProperty(node, "PreRotation"), kXyzOrder);
    } else {
      SetVectorProperty(node, "PostRotation", {});
      SetIntegerProperty(node, "RotationOrder", kXyzOrder, "enum", "");
      SetIntegerProperty(node, "RotationActive", 1, "bool", "");
      SetIntegerProperty(node, "RotationSpaceForLimitOnly", 0, "bool", "");
    }
    // q goes in front of the pre-rotation, outside the animated rotation, so the keys of Lcl
    // Rotation need no change.
    SetVectorProperty(node, "PreRotation", MatrixToEulerDegrees(q * pre, kXyzOrder));
  }
  if (factor != 1.0) {
    ScaleScaling(scene, node, factor);
    CompensateScaleIgnoringChildren(scene, node, factor);
  }
}

void ApplyToTopNodes(Scene& scene, const Mat3& q, double factor) {
  // Deeper nodes follow through their parents; turning them here as well would apply q twice.
  for (Object* node : scene.Children(scene.RootNode())) ApplyToTopNode(scene, *node, q, factor);
}

}  // namespace

int TimeModeOf(const Scene& scene) {
  return static_cast<int>(SettingInteger(scene, "TimeMode", 0));
}

double SceneFrameRate(const Scene& scene) {
  return FrameRateOf(TimeModeOf(scene), SettingNumber(scene, "CustomFrameRate", -1.0));
}

void SetTimeMode(Scene& scene, int mode, double customRate) {
  SetSetting(scene, "TimeMode", "enum", "", Value::Int32(mode));
  // Written even when the caller gives no rate, so that one left from an earlier mode does not
  // survive.
  SetSetting(scene, "CustomFrameRate", "double", "Number",
             Value::Float64(std::isfinite(customRate) ? customRate : -1.0));
}

std::pair<std::int64_t, std::int64_t> TimeSpanOf(const Scene& scene) {
  return {SettingInteger(scene, "TimeSpanStart", 0), SettingInteger(scene, "TimeSpanStop", 0)};
}

void SetTimeSpan(Scene& scene, std::int64_t startTicks, std::int64_t stopTicks) {
  SetSetting(scene, "TimeSpanStart", "KTime", "Time", Value::Int64(startTicks));
  SetSetting(scene, "TimeSpanStop", "KTime", "Time", Value::Int64(stopTicks));
}

double UnitScaleFactor(const Scene& scene) {
  const double f = SettingNumber(scene, "UnitScaleFactor", 1.0);
  // Zero and negative values read as 1, which keeps the division in ConvertUnits meaningful.
  return f > 0.0 ? f : 1.0;
}

AxisSystem AxesOf(const Scene& scene) {
  AxisSystem a;
  const auto axis = [&](std::string_view name, int fallback) {
    const std::int64_t v = SettingInteger(scene, name, fallback);
    // An index outside 0 to 2 is replaced for this axis alone, and the fallback may then collide
    // with a stored axis: UpAxis 2 without a FrontAxis gives 2 for both, so the whole default
    // system is returned.
    return v >= 0 && v <= 2 ? static_cast<int>(v) : fallback;
  };
  const auto sign = [&](std::string_view name) {
    return SettingInteger(scene, name, 1) < 0 ? -1 : 1;
  };
  a.up = axis("UpAxis", 1);
  a.upSign = sign("UpAxisSign");
  a.front = axis("FrontAxis", 2);
  a.frontSign = sign("FrontAxisSign");
  a.coord = axis("CoordAxis", 0);
  a.coordSign = sign("CoordAxisSign");
  // Three different axes or the file's claim is worthless.
  if (a.up == a.front || a.up == a.coord || a.front == a.coord) return AxisSystem{};
  return a;
}

void ConvertUnits(Scene& scene, double targetUnitScaleFactor) {
  // The negated test also turns away NaN, for which > 0 is false. The scene is then left
  // unchanged.
  if (!(targetUnitScaleFactor > 0.0) || !std::isfinite(targetUnitScaleFactor)) return;
  // From metres (100) to centimetres (1) the factor is 100, so a translation of 2 becomes 200.
  const double factor = UnitScaleFactor(scene) / targetUnitScaleFactor;
  SetSetting(scene, "UnitScaleFactor", "double", "Number", Value::Float64(targetUnitScaleFactor));
  if (factor == 1.0) return;
  Mat3 identity;
  for (int i = 0; i < 3; ++i) identity.m[i][i] = 1.0;
  ApplyToTopNodes(scene, identity, factor);
}

void ConvertAxes(Scene& scene, const AxisSystem& requested) {
  const AxisSystem source = AxesOf(scene);
  AxisSystem target = requested;
  // The transpose undoes the source basis, whose columns are perpendicular unit vectors. From the
  // default axes to kZUpRightHanded, q sends (0, 1, 0) to (0, 0, 1).
  Mat3 q = Basis(target) * Transposed(Basis(source));
  // A change of handedness would mirror the scene; keep up and front and
  // turn instead, as a rotation can, with the side axis reversed.
  if (Determinant(q) < 0.0) {
    // Reversing one column flips the determinant's sign. Z up, front +Y and X right gives -1
    // against the default axes; with coordSign -1 it gives 1.
    target.coordSign = -target.coordSign;
    q = Basis(target) * Transposed(Basis(source));
  }
  // The target stored is the one after any reversal, so that the settings match what is done to
  // the nodes.
  SetAxes(scene, target);
  if (!IsIdentity(q)) ApplyToTopNodes(scene, q, 1.0);
}

void SetAxes(Scene& scene, const AxisSystem& axes) {
  const auto set = [&](std::string_view name, int v) {
    SetSetting(scene, name, "int", "Integer", Value::Int32(v));
  };
  set("UpAxis", axes.up);
  set("UpAxisSign", axes.upSign);
  set("FrontAxis", axes.front);
  set("FrontAxisSign", axes.frontSign);
  set("CoordAxis", axes.coord);
  set("CoordAxisSign", axes.coordSign);
}

}  // namespace KSVodoRoviv::fbx
