#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

namespace KSVodoRoviv::testing {

// A BVH file read back the way animation tools read one: the joint tree with
// offsets and channels, the motion lines, and forward kinematics that gives
// every named joint's world position in each line.
class BvhReplay {
 public:
  // Returns false (with error() set) when the text is not a well-formed file.
  bool Parse(const std::string& text);
  const std::string& error() const { return error_; }

  int declaredFrames() const { return declaredFrames_; }
  double frameTime() const { return frameTime_; }
  int lineCount() const { return static_cast<int>(lines_.size()); }
  int channelCount() const { return channelCount_; }
  const std::vector<std::string>& jointNames() const { return jointNames_; }

  // World positions of every joint (not the End Sites) in one line, converted
  // back to the take's axes: metres, z up.
  std::map<std::string, std::array<double, 3>> Positions(int line) const;

 private:
  struct Node {
    std::string name;
    int parent = -1;
    std::array<double, 3> offset{};
    std::vector<std::string> channels;
    int firstChannel = 0;
    bool endSite = false;
  };

  std::vector<Node> nodes_;
  std::vector<std::string> jointNames_;
  std::vector<std::vector<double>> lines_;
  int declaredFrames_ = 0;
  double frameTime_ = 0.0;
  int channelCount_ = 0;
  std::string error_;
};

}  // namespace KSVodoRoviv::testing
