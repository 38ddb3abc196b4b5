/*
 * Finds the body and hand nodes of a skeleton by testing lower-cased node names against fixed
 * keyword tables. Both searches share one breadth-first loop, which takes a node from the queue
 * and hands it to the derived class's Classify. That method fills slots, raises the count of found
 * slots and decides whether the node's children join the queue. A subtree that is not queued is
 * lost to the search, so the order of the keyword tests matters as much as the keywords. The text
 * helpers at the end also serve callers outside.
 */
#include "export/fbx/node_matching.h"

#include <cctype>
#include <deque>
#include <span>

namespace KSVodoRoviv {

namespace {

// A short fixed list of keywords, so that the classification tables are constants.
class Keywords {
 public:
  // Words past this count are dropped without an error, so a longer keyword list needs a larger
  // capacity.
  static constexpr std::size_t kCapacity = 4;
  constexpr Keywords(std::initializer_list<std::string_view> words) {
    for (const std::string_view w : words) {
      if (count_ < kCapacity) words_[count_++] = w;
    }
  }
  // The span points into this object and is valid only while the object lives.
  constexpr std::span<const std::string_view> words() const { return {words_.data(), count_}; }

 private:
  std::array<std::string_view, kCapacity> words_{};
  std::size_t count_ = 0;
};

constexpr std::string_view kEndMarker = "end";

bool Contains(std::string_view lowerName, std::string_view keyword) {
  return lowerName.find(keyword) != std::string_view::npos;
}

bool ContainsAny(std::string_view lowerName, std::span<const std::string_view> keywords) {
  for (const std::string_view k : keywords) {
    if (Contains(lowerName, k)) return true;
  }
  return false;
}

// A child qualifies when its name holds a keyword and is no end marker.
fbx::Object* FirstQualifyingChild(const fbx::Scene& scene, const fbx::Object& node,
                                  std::span<const std::string_view> keywords) {
  for (fbx::Object* child : scene.Children(node)) {
    const std::string name = LowerCased(child->name);
    if (ContainsAny(name, keywords) && !Contains(name, kEndMarker)) return child;
  }
  return nullptr;
}

enum class Side { None, Right, Left };

// Markers are lower case because they are looked up in lower-cased names: "Thigh.R" becomes
// "thigh.r", holds ".r" and gives Right.
constexpr Keywords kRightMarkers = {"right", "rigth", "_r_", ".r"};
constexpr Keywords kLeftMarkers = {"left", "_l_", ".l"};

// "Right" markers win over "left" ones in a name that has both.
Side SideOf(std::string_view lowerName) {
  if (ContainsAny(lowerName, kRightMarkers.words())) return Side::Right;
  if (ContainsAny(lowerName, kLeftMarkers.words())) return Side::Left;
  return Side::None;
}

// What becomes of a classified node's children.
enum class ChildPolicy {
  Queue,            // always searched
  QueueWhenFilled,  // searched only when the node took its slot; else dropped with them
  Never,            // never searched (a hand's fingers)
};

// One body classification row. A row without side test fills `rightSlot`.
struct BodyRow {
  Keywords keywords;
  bool sideTest;
  Joint rightSlot;
  Joint leftSlot;
  ChildPolicy children;
  bool dropEndMarked;  // a name that also holds "end" is dropped with its subtree
};

// Tested in this order; the spine row (after the toes) is handled apart.
constexpr BodyRow kLimbRows[] = {
    {{"hip"}, false, Joint::Hips, Joint::Hips, ChildPolicy::QueueWhenFilled, false},
    {{"upleg", "upperleg", "thigh"},
     true,
     Joint::RightUpperLeg,
     Joint::LeftUpperLeg,
     ChildPolicy::Queue,
     false},
    {{"lowerleg", "leg", "calf"},
     true,
     Joint::RightLowerLeg,
     Joint::LeftLowerLeg,
     ChildPolicy::Queue,
     false},
    {{"foot"}, true, Joint::RightFoot, Joint::LeftFoot, ChildPolicy::Queue, false},
    {{"toe"}, true, Joint::RightToe, Joint::LeftToe, ChildPolicy::Queue, true},
};
constexpr Keywords kSpineKeywords = {"spine", "waist"};
// "waist" can start the chain, but only "spine" continues it: "waist" may lead to "spine01", then
// "spine02".
constexpr std::string_view kSpineChainKeyword = "spine";
constexpr Joint kSpineChain[] = {Joint::Spine, Joint::Spine1, Joint::Spine2, Joint::Spine3};
constexpr BodyRow kUpperRows[] = {
    {{"neck"}, false, Joint::Neck, Joint::Neck, ChildPolicy::Queue, false},
    {{"head"}, false, Joint::Head, Joint::Head, ChildPolicy::QueueWhenFilled, false},
    {{"shoulder", "clavicle"},
     true,
     Joint::RightShoulder,
     Joint::LeftShoulder,
     ChildPolicy::Queue,
     false},
    {{"lowerarm", "forearm"},
     true,
     Joint::RightLowerArm,
     Joint::LeftLowerArm,
     ChildPolicy::Queue,
     false},
    {{"upperarm", "uparm", "arm"},
     true,
     Joint::RightUpperArm,
     Joint::LeftUpperArm,
     ChildPolicy::Queue,
     false},
    {{"hand"}, true, Joint::RightHand, Joint::LeftHand, ChildPolicy::Never, false},
};

// A breadth-first search that classifies each node it takes from its queue
// and stops once its slots are counted full.
template <typename Search, std::size_t SlotCount>
class SlotSearch {
 public:
  SlotSearch(const fbx::Scene& scene, fbx::Object* start) : scene_(scene) {
    queue_.push_back(start);
  }

  std::array<fbx::Object*, SlotCount> Run() {
    // The count, not the slots themselves, ends the loop. A chain is counted in full at its first
    // node, so the search can stop with some slots still null.
    while (!queue_.empty() && found_ < static_cast<int>(SlotCount)) {
      fbx::Object* node = queue_.front();
      queue_.pop_front();
      // Static dispatch: Search is the derived class itself, so Classify needs no virtual call but
      // must be accessible from here.
      static_cast<Search*>(this)->Classify(*node);
    }
    return slots_;
  }

 protected:
  void QueueChildren(const fbx::Object& node) {
    for (fbx::Object* child : scene_.Children(node)) queue_.push_back(child);
  }

  const fbx::Scene& scene_;
  std::array<fbx::Object*, SlotCount> slots_{};
  int found_ = 0;

 private:
  std::deque<fbx::Object*> queue_;
};

class BodySearch : public SlotSearch<BodySearch, kBodyJointCount> {
 public:
  using SlotSearch::SlotSearch;

  // The first row with a matching keyword decides alone. "LeftUpLeg" holds both "upleg" and "leg";
  // the upper-leg row stands first, so the node does not land in the lower-leg slot.
  void Classify(fbx::Object& node) {
    const std::string name = LowerCased(node.name);
    for (const BodyRow& row : kLimbRows) {
      if (ContainsAny(name, row.keywords.words())) return ApplyRow(row, name, node);
    }
    if (ContainsAny(name, kSpineKeywords.words())) return FollowSpine(node);
    // The same order rule holds here: "leftforearm" also contains "arm" and must meet the forearm
    // row before the upper-arm row.
    for (const BodyRow& row : kUpperRows) {
      if (ContainsAny(name, row.keywords.words())) return ApplyRow(row, name, node);
    }
    // A node that matches nothing is only passed through, so helper nodes between joints do not
    // cut the search.
    QueueChildren(node);
  }

 private:
  void ApplyRow(const BodyRow& row, std::string_view name, fbx::Object& node) {
    // Returning before Fill keeps a name such as "lefttoe_end" from taking the toe slot.
    if (row.dropEndMarked && Contains(name, kEndMarker)) return;
    bool filled = false;
    if (!row.sideTest) {
      // A sided row whose name shows no side fills nothing, yet under the Queue policy its
      // children are still searched.
      filled = Fill(row.rightSlot, node);
    } else if (const Side side = SideOf(name); side != Side::None) {
      filled = Fill(side == Side::Right ? row.rightSlot : row.leftSlot, node);
    }
    const bool queue = row.children == ChildPolicy::Queue ||
                       (row.children == ChildPolicy::QueueWhenFilled && filled);
    if (queue) QueueChildren(node);
  }

  // The spine counts as four slots whether or not the chain reaches all of
  // them; below it only the chain's own nodes lead on.
  void FollowSpine(fbx::Object& node) {
    // A further spine-named node ends its branch here. This also stops chain nodes that come back
    // through the queue as children of the link above them, so their children are not queued
    // twice.
    if (Slot(Joint::Spine) != nullptr) return;
    // Counting all four at once lets a short chain still complete the search: with three spine
    // nodes, 4 plus the 19 other slots makes 23.
    found_ += static_cast<int>(std::size(kSpineChain));
    Slot(Joint::Spine) = &node;
    for (std::size_t i = 1; i < std::size(kSpineChain); ++i) {
      fbx::Object* next = FindChildByKeyword(scene_, *Slot(kSpineChain[i - 1]), kSpineChainKeyword);
      // Stopping at the first gap keeps the slot read in the next round non-null.
      if (next == nullptr) break;
      Slot(kSpineChain[i]) = next;
    }
    for (std::size_t i = 1; i < std::size(kSpineChain); ++i) {
      if (fbx::Object* link = Slot(kSpineChain[i])) QueueChildren(*link);
    }
  }

  bool Fill(Joint slot, fbx::Object& node) {
    // The first node to arrive keeps the slot, and each slot is counted once.
    if (Slot(slot) != nullptr) return false;
    Slot(slot) = &node;
    ++found_;
    return true;
  }

  fbx::Object*& Slot(Joint j) { return slots_[Index(j)]; }
};

// One finger: detected by its own keywords, followed by its chain keywords.
struct FingerRow {
  // Detection is narrower than the chain keywords: "finger10" starts the index finger, while
  // "finger11" and "finger12" only continue it through "finger1".
  Keywords detection;
  HandJoint first;
  int count;
  Keywords chain;
};

constexpr FingerRow kFingerRows[] = {
    {{"thumb", "finger00"}, HandJoint::ThumbFinger, 3, {"thumb", "finger0"}},
    {{"index", "finger10", "palm.01"}, HandJoint::IndexFinger, 4, {"index", "finger1", "palm.01"}},
    {{"middle", "mid", "finger20", "palm.02"},
     HandJoint::MiddleFinger,
     4,
     {"middle", "mid", "finger2", "palm.02"}},
    {{"ring", "finger30", "palm.03"}, HandJoint::RingFinger, 4, {"ring", "finger3", "palm.03"}},
    {{"pinky", "finger40", "palm.04"}, HandJoint::PinkyFinger, 4, {"pinky", "finger4", "palm.04"}},
};
constexpr Keywords kHandKeywords = {"hand"};

class HandSearch : public SlotSearch<HandSearch, kHandJointCount> {
 public:
  using SlotSearch::SlotSearch;

  void Classify(fbx::Object& node) {
    const std::string name = LowerCased(node.name);
    // Fingers are tested before the hand because their names often contain it: "lefthandindex1"
    // must start the index finger, not take the wrist slot.
    for (const FingerRow& row : kFingerRows) {
      if (ContainsAny(name, row.detection.words())) return FollowFinger(row, node);
    }
    if (ContainsAny(name, kHandKeywords.words())) {
      fbx::Object*& wrist = slots_[Index(HandJoint::Hand)];
      // A second hand-named node is dropped with its subtree.
      if (wrist != nullptr) return;
      wrist = &node;
      ++found_;
    }
    QueueChildren(node);
  }

 private:
  // A finger counts fully however far its chain goes; its subtree is reached
  // only through the chain.
  void FollowFinger(const FingerRow& row, fbx::Object& node) {
    const int first = Index(row.first);
    if (slots_[first] != nullptr) return;
    // The counts of the five rows, 3 + 4 * 4, and the wrist add up to the 20 slots that end the
    // search.
    found_ += row.count;
    slots_[first] = &node;
    // Relies on a finger's joints having consecutive HandJoint indexes.
    for (int k = first + 1; k < first + row.count; ++k) {
      fbx::Object* next = FirstQualifyingChild(scene_, *slots_[k - 1], row.chain.words());
      if (next == nullptr) break;
      slots_[k] = next;
    }
  }
};

std::string Normalised(std::string_view text, int mode) {
  switch (mode) {
    case kMatchLowerCase:
      return LowerCased(text);
    case kMatchLooseLowerCase:
      return LowerCased(StripSpaces(text));
    default:
      return std::string(text);
  }
}

}  // namespace

std::string LowerCased(std::string_view text) {
  std::string lower(text);
  // std::tolower is undefined for negative values other than EOF, so bytes above 127 go through
  // unsigned char first.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string StripSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c != ' ') out.push_back(c);
  }
  return out;
}

bool NameContainsLoose(std::string_view name, std::string_view pattern) {
  // The temporary strings live until the end of the full expression, so the views passed to
  // Contains stay valid.
  return Contains(LowerCased(StripSpaces(name)), LowerCased(StripSpaces(pattern)));
}

bool NameMatches(std::string_view name, std::string_view pattern, int mode) {
  if (name.size() < pattern.size()) return false;
  const std::string n = Normalised(name, mode);
  const std::string p = Normalised(pattern, mode);
  // Removing spaces can leave the name shorter than the pattern: "a  b" against "abc" becomes 2
  // against 3 characters. Without this test the unsigned subtraction below would wrap to the value
  // of npos, and a failed find would count as a match.
  if (n.size() < p.size()) return false;
  // For "left_arm" and "arm", find gives 5 and 8 - 3 is 5, so the name matches.
  return n.find(p) == n.size() - p.size();
}

fbx::Object* FindChildByKeyword(const fbx::Scene& scene, const fbx::Object& node,
                                std::string_view keyword) {
  // Views the by-value parameter as a list of one, which lasts for the whole call.
  return FirstQualifyingChild(scene, node, std::span<const std::string_view>(&keyword, 1));
}

BodyNodes FindBodyNodes(const fbx::Scene& scene, fbx::Object* start) {
  // The search dereferences each queued node, so a null start must be answered here, with all
  // slots null.
  if (start == nullptr) return BodyNodes{};
  return BodySearch(scene, start).Run();
}

HandNodes FindHandNodes(const fbx::Scene& scene, fbx::Object* hand) {
  if (hand == nullptr) return HandNodes{};
  return HandSearch(scene, hand).Run();
}

}  // namespace KSVodoRoviv
