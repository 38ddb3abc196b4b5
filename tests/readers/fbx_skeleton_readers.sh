#!/usr/bin/env bash
# Opens the skeleton FBX files of the export with the outside readers:
# Assimp and FBX2glTF read both forms with their animation, Blender (binary
# form only) builds the armature, plays the action over every key and puts
# every joint within 0.1 mm of the take, and three.js's FBXLoader does the
# same from both forms, reading no value as NaN. A reader that is not
# installed is skipped, visibly (under CI=true it fails the check).
# Usage: fbx_skeleton_readers.sh <build folder>
set -euo pipefail
build=${1:?build folder}
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/readers/gltf_reader.bash"
tests="$build/bin/export_fbx_library_tests"
[ -x "$tests" ] || { echo "fbx_skeleton_readers: $tests is missing" >&2; exit 1; }

samples=$(mktemp -d)
trap 'rm -rf "$samples"' EXIT
KINOSDK_READER_SAMPLES="$samples" "$tests" --gtest_filter='ReaderSamples.*' >/dev/null
ls "$samples"/*.fbx >/dev/null 2>&1 || { echo "fbx_skeleton_readers: no files were written" >&2; exit 1; }

failed=0
fail() {
  echo "fbx_skeleton_readers: FAILED $*"
  failed=$((failed + 1))
}

# 23 body joints and 19 of each hand, all animated, below one reference root.
joints=61
nodes=$((joints + 2))  # and the reference root, and the reader's own root

if command -v assimp >/dev/null; then
  for file in "$samples"/*.fbx; do
    if ! info=$(assimp info "$file" 2>&1); then
      fail "assimp cannot import $(basename "$file")"
      continue
    fi
    got="$(sed -n 's/^Nodes: *//p' <<<"$info") $(sed -n 's/^Animations: *//p' <<<"$info")"
    got="$got $(sed -n 's/^Animation Channels: *//p' <<<"$info")"
    [ "$got" = "$nodes 1 $joints" ] ||
      fail "assimp on $(basename "$file"): nodes, animations, channels $got (want $nodes 1 $joints)"
  done
  echo "fbx_skeleton_readers: assimp done"
else
  reader_unavailable fbx_skeleton_readers assimp "assimp-utils is not installed" || failed=$((failed + 1))
fi

# FBX2glTF reads through the vendor's library, the strictest reader: from a
# file it distrusts it makes an empty scene and still succeeds, so count the
# nodes and the animation's channels in what it writes.
find_fbx2gltf "$root"
if [ -n "$gltf" ]; then
  for file in "$samples"/*.fbx; do
    rm -f "$samples/out.glb"
    "$gltf" -i "$file" -o "$samples/out" --binary >/dev/null 2>&1 || true
    got=$(glb_summary "$samples/out.glb" '
names = [n.get("name") for n in doc.get("nodes", [])]
animations = [(a.get("name"), len(a["channels"])) for a in doc.get("animations", [])]
moving = animations and animations[0][0] == "KESTOR_Animation_Stack" and animations[0][1] > 0
print(len(names), "Hips" in names, len(animations), bool(moving))')
    [ "$got" = "$nodes True 1 True" ] ||
      fail "FBX2glTF on $(basename "$file"): nodes, Hips, animations, animated: $got"
  done
  echo "fbx_skeleton_readers: FBX2glTF done"
else
  reader_unavailable fbx_skeleton_readers FBX2glTF "$gltf_missing" || failed=$((failed + 1))
fi

# three.js in plain node, both forms; the joints files are in centimetres.
find_threejs "$root"
if [ -n "$threejs" ]; then
  for file in "$samples"/*_binary.fbx "$samples"/*_ascii.fbx; do
    name=$(basename "$file" .fbx)
    threejs_replay "$file" "$samples/${name%_*}.joints" fbx_skeleton_readers 0.01 ||
      failed=$((failed + 1))
  done
else
  reader_unavailable fbx_skeleton_readers three.js "$threejs_missing" || failed=$((failed + 1))
fi

if command -v blender >/dev/null; then
  script="$samples/check.py"
  cat >"$script" <<'PY'
import bpy, sys
fbx, joints = sys.argv[sys.argv.index("--") + 1:]
bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.import_scene.fbx(filepath=fbx)
armatures = [o for o in bpy.context.scene.objects if o.type == "ARMATURE"]
lines = open(joints).read().split("\n")
frames = int(lines[0].split()[1])
expected = {}
for line in lines[1:]:
    if line:
        f, name, x, y, z = line.split()
        # The file's centimetres, y up, as Blender's metres, z up; its key k at frame k + 1.
        expected.setdefault(int(f) + 1, []).append((name, (float(x) / 100, -float(z) / 100, float(y) / 100)))
arm = armatures[0] if len(armatures) == 1 else None
action = arm.animation_data.action if arm and arm.animation_data else None
print("ARMATURE", len(armatures), len(arm.data.bones) if arm else 0)
got = tuple(int(v) for v in action.frame_range) if action else None
print("RANGE", "ok" if got == (1, frames + 1) else "%s, want %s" % (got, (1, frames + 1)))
worst = 0.0
if arm:
    scene = bpy.context.scene
    for frame in sorted(expected):
        scene.frame_set(frame)
        for name, p in expected[frame]:
            bone = arm.pose.bones.get(name)
            if bone is None:
                worst = float("inf"); continue
            at = arm.matrix_world @ bone.head
            worst = max(worst, max(abs(at[i] - p[i]) for i in range(3)))
print("WORST", worst)
PY
  for joints_file in "$samples"/*.joints; do
    name=$(basename "$joints_file" .joints)
    out=$(blender --background --factory-startup --python "$script" -- \
      "$samples/${name}_binary.fbx" "$joints_file" 2>&1 | grep -E "^(ARMATURE|RANGE|WORST)" || true)
    grep -q "^ARMATURE 1 $joints$" <<<"$out" || fail "Blender on $name: armature ${out%%$'\n'*}"
    range=$(sed -n 's/^RANGE //p' <<<"$out")
    [ "$range" = ok ] || fail "Blender on $name: action range $range"
    worst=$(sed -n 's/^WORST //p' <<<"$out")
    python3 -c "import sys; sys.exit(0 if float('$worst' or 'inf') < 1e-4 else 1)" ||
      fail "Blender on $name: a joint lies $worst m from the take"
    echo "fbx_skeleton_readers: Blender on $name: largest joint distance $worst m"
  done
else
  reader_unavailable fbx_skeleton_readers Blender "blender is not installed" || failed=$((failed + 1))
fi

echo "fbx_skeleton_readers: $failed failed"
[ "$failed" -eq 0 ]
