#pragma once

#include <array>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "fbxio/scene.h"
#include "kinovar/kinovar.h"
#include "math/skeleton_tables.h"
#include "math/vec3.h"

namespace KSVodoRoviv::testing {

// A skeleton FBX file read back with our own FBX layer: the nodes of one
// person found below its reference root, and where forward kinematics of
// the file's animation puts them.
class FbxReadBack {
 public:
  bool Load(const std::string& path);
  const std::string& error() const { return error_; }
  const fbx::Scene& scene() const { return scene_; }

  // The reference roots, in file order.
  std::vector<const fbx::Object*> ReferenceRoots() const;
  // The node named `name` below a reference root; null when missing.
  const fbx::Object* FindJoint(const fbx::Object& root, std::string_view name) const;
  // A node's world position in the file's axes and units at a time in ticks
  // of the first stack.
  Vec3 WorldPosition(const fbx::Object& node, std::int64_t ticks) const;

 private:
  fbx::Scene scene_;
  std::string error_;
};

// An ASCII file's text without the lines that tell when it was written, so
// that two exports of the same take compare equal.
inline std::string WithoutTimes(const std::string& text) {
  static const std::regex kTimeLine(
      "[^\n]*(Creation|Year|Month|Day|Hour|Minute|Second|Millisecond)[^\n]*\n");
  return std::regex_replace(text, kTimeLine, "");
}

// The take's metres and axes in the file's centimetres and axes.
Vec3 InFileAxes(const double metres[3]);

// Positions of the 23 body joints and both hands' 20 joints of a frame, as
// the take's own forward kinematics gives them; hands without a track are
// carried rigidly by the body's wrist.
struct TakePose {
  std::array<Vec3, kBodyJointCount> body;
  std::array<std::array<Vec3, kHandJointCount>, 2> hands;
};
TakePose TakePoseOf(const MotionData& md, int frame);

// The largest distance, in centimetres, between the joints of a person of
// the file and the take's, at every `step`th frame; joints compared by name.
double LargestJointError(const FbxReadBack& file, const fbx::Object& root, const MotionData& md,
                         double keyRate, int step = 1);

}  // namespace KSVodoRoviv::testing
