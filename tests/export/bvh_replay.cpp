/*
 * Reads BVH text word by word into a flat list of nodes, then replays one motion line through it.
 * Nodes are kept in file order, so a parent precedes its children, and each node remembers where
 * its channels begin in a line. Positions relies on both to place the joints in one forward pass.
 * Parse adds to the members without resetting them, so an object takes one text.
 */
#include "export/bvh_replay.h"

#include <sstream>

#include "math/quat.h"
#include "math/rotation.h"

namespace KSVodoRoviv::testing {

bool BvhReplay::Parse(const std::string& text) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  std::string word;
  const auto fail = [this](const std::string& why) {
    error_ = why;
    return false;
  };
  if (!(in >> word) || word != "HIERARCHY") return fail("no HIERARCHY");
  std::vector<int> open;  // nodes whose block is open
  // Index of the node just declared until its brace opens, otherwise -1, so a brace that follows
  // no declaration is refused.
  int pendingParent = -1;
  while (in >> word) {
    if (word == "ROOT" || word == "JOINT" || word == "End") {
      Node node;
      node.parent = open.empty() ? -1 : open.back();
      if (word == "End") {
        in >> word;  // "Site"
        node.endSite = true;
        node.name = "End Site";
      } else {
        in >> node.name;
        jointNames_.push_back(node.name);
      }
      // Only a node without a parent may be ROOT: JOINT at the top level fails, and so does ROOT
      // inside a block.
      if ((word == "ROOT") != (node.parent < 0) && !node.endSite) return fail("misplaced ROOT");
      nodes_.push_back(node);
      pendingParent = static_cast<int>(nodes_.size()) - 1;
    } else if (word == "{") {
      if (pendingParent < 0) return fail("block without a node");
      open.push_back(pendingParent);
      pendingParent = -1;
    } else if (word == "}") {
      if (open.empty()) return fail("unbalanced braces");
      open.pop_back();
    } else if (word == "OFFSET") {
      if (open.empty()) return fail("OFFSET outside a block");
      Node& node = nodes_[open.back()];
      in >> node.offset[0] >> node.offset[1] >> node.offset[2];
    } else if (word == "CHANNELS") {
      if (open.empty()) return fail("CHANNELS outside a block");
      Node& node = nodes_[open.back()];
      int count = 0;
      in >> count;
      // Values in a motion line follow the CHANNELS order of the file: after a root with 6
      // channels, a joint with 3 starts at index 6 and the total becomes 9.
      node.firstChannel = channelCount_;
      for (int c = 0; c < count; ++c) {
        in >> word;
        node.channels.push_back(word);
      }
      channelCount_ += count;
    } else if (word == "MOTION") {
      break;
    } else {
      return fail("unexpected word " + word);
    }
  }
  if (!open.empty()) return fail("unclosed block");
  if (!(in >> word) || word != "Frames:" || !(in >> declaredFrames_)) return fail("no Frames:");
  if (!(in >> word) || word != "Frame" || !(in >> word) || word != "Time:" || !(in >> frameTime_)) {
    return fail("no Frame Time:");
  }
  std::string line;
  // Reading the frame time stops before its line end; without this call that remainder would be
  // taken for a motion line.
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream values(line);
    values.imbue(std::locale::classic());
    std::vector<double> row;
    double v = 0.0;
    while (values >> v) row.push_back(v);
    // Longer lines fail too. The number of lines is not compared with declaredFrames_; a caller
    // can do that through lineCount().
    if (static_cast<int>(row.size()) != channelCount_) return fail("short motion line");
    lines_.push_back(std::move(row));
  }
  return true;
}

std::map<std::string, std::array<double, 3>> BvhReplay::Positions(int line) const {
  const std::vector<double>& values = lines_.at(static_cast<std::size_t>(line));
  std::vector<Quat> global(nodes_.size());
  std::vector<Vec3> position(nodes_.size());
  std::map<std::string, std::array<double, 3>> out;
  for (std::size_t n = 0; n < nodes_.size(); ++n) {
    const Node& node = nodes_[n];
    // Turns multiply on the right, so channels Zrotation, Xrotation, Yrotation give Z * X * Y, and
    // Y acts on a vector first.
    Quat local = kIdentityQuat;
    Vec3 translation;
    bool translated = false;
    for (std::size_t c = 0; c < node.channels.size(); ++c) {
      const std::string& channel = node.channels[c];
      const double v = values[static_cast<std::size_t>(node.firstChannel) + c];
      const double radians = DegreesToRadians(v);
      if (channel == "Xposition") translation.x = v, translated = true;
      if (channel == "Yposition") translation.y = v, translated = true;
      if (channel == "Zposition") translation.z = v, translated = true;
      // Channels are listed outermost first.
      if (channel == "Xrotation") local = Multiply(local, AxisRotationX(radians));
      if (channel == "Yrotation") local = Multiply(local, AxisRotationY(radians));
      if (channel == "Zrotation") local = Multiply(local, AxisRotationZ(radians));
    }
    const Vec3 offset{node.offset[0], node.offset[1], node.offset[2]};
    if (node.parent < 0) {
      // The root's position channels place it in the world.
      position[n] = translated ? translation : offset;
      global[n] = local;
    } else {
      // The joint's own turn does not move it, only its descendants, so the offset is rotated by
      // the parent's orientation alone.
      position[n] = position[node.parent] + Rotate(global[node.parent], offset);
      global[n] = Multiply(global[node.parent], local);
    }
    if (!node.endSite) {
      // File axes (centimetres, y up) back to the take's (metres, z up).
      const Vec3& p = position[n];
      // A file point (-100, 170, 50) becomes (1.0, 0.5, 1.7).
      out[node.name] = {-p.x / 100.0, p.z / 100.0, p.y / 100.0};
    }
  }
  return out;
}

}  // namespace KSVodoRoviv::testing
