#pragma once

#include <string>
#include <vector>

#include "fbxio/scene.h"
#include "kinovar/kinovar.h"
#include "math/vec3.h"

namespace KSVodoRoviv::testing {

// A humanoid model built with our FBX layer, laid out as tools save them: a
// rig node ("Armature") that turns z up into y up and may scale its metres
// to centimetres, below it Hips, three spine joints, neck, head, shoulders,
// arms, legs, hands with or without fingers, and a face mesh with blend-shape
// channels. One forearm turns in its own order with pre- and post-rotation.
struct TestRigOptions {
  bool fingers = true;
  double rigScale = 100.0;  // the rig node's scale; its children stand in metres
  bool faceMesh = true;
  // A twist node between the left upper arm and the forearm that the
  // matching does not take.
  bool twistNode = true;
  // Without the rig node's turn the model stands z up, facing -y.
  bool zUp = false;
  // The file says so: its global settings declare z up, front -y.
  bool declaresZUp = false;
};

fbx::Scene BuildTestRig(const TestRigOptions& options = {});
bool SaveTestRig(const std::string& path, const TestRigOptions& options = {});

// The channel names of the rig's face mesh ("Face" mesh): they link to these
// face channels.
inline constexpr const char* kRigFaceChannels[] = {"Face.jawOpen", "Face.eyeBlinkLeft"};
inline constexpr int kRigFaceChannelIndex[] = {24, 8};

// What a model export did to a model, measured on the written file with our
// own FBX layer, the model turned into the file's axes: for every node that
// the matching found, at every key, the
// angle between its global orientation and "the take's rotation of its
// slot, applied to its initial orientation"; the distance of the Hips from
// the take's root; and the face keys.
struct ModelExportCheck {
  bool loaded = false;
  std::string error;
  int keyedNodes = 0;
  int keys = 0;  // keys per curve, the initial pose included
  double worstDegrees = 0.0;
  double worstRootCm = 0.0;
  // The largest step between two keys of a keyed node's rotation curve, in degrees.
  double largestAngleStep = 0.0;
  // Every key of every channel curve of the person's face meshes, as
  // (face channel, weight) pairs in key order, when a face channel is asked for.
  std::vector<double> faceKeys;
};

// `person`: which "Reference" node of the file, in order. `framesBetween`:
// the step setting the export ran with. `faceChannel` >= 0: collect the keys
// of the channel linked to that face channel.
ModelExportCheck CheckModelExport(const std::string& modelPath, const std::string& outputPath,
                                  const MotionData& take, int person = 0,
                                  unsigned framesBetween = 0, int faceChannel = -1);

}  // namespace KSVodoRoviv::testing
