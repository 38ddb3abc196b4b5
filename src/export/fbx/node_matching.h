#pragma once

#include <array>
#include <string>
#include <string_view>

#include "fbxio/scene.h"
#include "math/skeleton_tables.h"

// Skeleton nodes of FBX files from other tools, found by keywords in their
// lower-cased names: no configured names are used. A node tree is searched
// breadth first, children in order; the first node that qualifies for a slot
// wins it, and finger and spine chains are followed from child to child.
namespace KSVodoRoviv {

// Body slots in Joint order and hand slots in HandJoint order; null where
// nothing was found.
using BodyNodes = std::array<fbx::Object*, kBodyJointCount>;
using HandNodes = std::array<fbx::Object*, kHandJointCount>;

// Byte-wise lower case under the process's locale (plain ASCII names change
// only in "A" to "Z").
std::string LowerCased(std::string_view text);

// The text with every space (0x20) removed; tabs and other bytes stay.
std::string StripSpaces(std::string_view text);

// Whether `pattern` occurs in `name` once both have lost their spaces and are
// lower-cased. An empty pattern occurs in every name.
bool NameContainsLoose(std::string_view name, std::string_view pattern);

// How NameMatches normalises both texts before it compares them.
enum NameMatchMode : int {
  kMatchAsWritten = 0,  // any mode other than the two below
  kMatchLowerCase = 2,
  kMatchLooseLowerCase = 3,  // spaces removed, then lower-cased
};

// Whether the name ends with the pattern: the first occurrence of the
// pattern starts at (name length - pattern length). A pattern that also
// occurs earlier does not match, and an empty pattern matches only an empty
// name. A name shorter than the pattern never matches.
bool NameMatches(std::string_view name, std::string_view pattern, int mode);

// The first child of `node`, in child order, whose lower-cased name contains
// the keyword and not "end". The keyword is lower case already.
fbx::Object* FindChildByKeyword(const fbx::Scene& scene, const fbx::Object& node,
                                std::string_view keyword);

// The 23 body slots of the skeleton below `start` (start included). Hand
// nodes end the search along their branch: fingers are FindHandNodes'.
BodyNodes FindBodyNodes(const fbx::Scene& scene, fbx::Object* start);

// The 20 slots of one hand below its hand node (included). No side test: all
// below the node belongs to its hand.
HandNodes FindHandNodes(const fbx::Scene& scene, fbx::Object* hand);

}  // namespace KSVodoRoviv
