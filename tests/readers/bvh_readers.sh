#!/usr/bin/env bash
# Opens the BVH files of the export with the outside readers, from one set of
# samples. Assimp: every file imports with one animation that drives each
# joint of its tree. Blender: every file gives an armature with one bone per
# joint, an animation over all of its lines, and each joint of each frame
# where the take has it. A reader that is not installed is skipped, visibly
# (under CI=true that fails the check).
# Usage: bvh_readers.sh <build folder>
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/gltf_reader.bash"
tests="$build/bin/export_library_tests"
have_assimp=0 have_blender=0 status=0
command -v assimp >/dev/null && have_assimp=1
command -v blender >/dev/null && have_blender=1
[ "$have_assimp" -eq 1 ] || reader_unavailable bvh_readers assimp "assimp-utils is not installed" || status=1
[ "$have_blender" -eq 1 ] || reader_unavailable bvh_readers Blender "blender is not installed" || status=1
[ $((have_assimp + have_blender)) -gt 0 ] || exit "$status"
[ -x "$tests" ] || { echo "bvh_readers: $tests is missing" >&2; exit 1; }

samples=$(mktemp -d)
trap 'rm -rf "$samples"' EXIT
KINOSDK_READER_SAMPLES="$samples" "$tests" --gtest_filter='ReaderSamples.*' >/dev/null
ls "$samples"/*.bvh >/dev/null 2>&1 || { echo "bvh_readers: no files were written" >&2; exit 1; }

# Joints (animated nodes) and all nodes (joints and End Sites) of each tree.
expect() {
  case "$1" in
    *_body.bvh) echo "23 28" ;;
    *naming1*_hands.bvh) echo "53 66" ;;
    *_hands.bvh) echo "61 74" ;;
  esac
}

check_assimp() {
  local checked=0 failed=0 file joints nodes info got_animations got_channels got_nodes
  for file in "$samples"/*.bvh; do
    read -r joints nodes <<<"$(expect "$file")"
    checked=$((checked + 1))
    if ! info=$(assimp info "$file" 2>&1); then
      echo "bvh_assimp: FAILED to import $(basename "$file")"
      failed=$((failed + 1))
      continue
    fi
    got_animations=$(sed -n 's/^Animations: *//p' <<<"$info")
    got_channels=$(sed -n 's/^Animation Channels: *//p' <<<"$info")
    got_nodes=$(sed -n 's/^Nodes: *//p' <<<"$info")
    if [ "$got_animations" != 1 ] || [ "$got_channels" != "$joints" ] || [ "$got_nodes" != "$nodes" ]; then
      echo "bvh_assimp: FAILED $(basename "$file"): animations $got_animations," \
        "channels $got_channels (want $joints), nodes $got_nodes (want $nodes)"
      failed=$((failed + 1))
    fi
  done
  echo "bvh_assimp: $((checked - failed)) passed, $failed failed"
  [ "$failed" -eq 0 ]
}

check_blender() {
  local output summary result=0
  # Blender prints its own progress; keep the script's lines and its errors.
  output=$(cd "$samples" && blender --background --factory-startup --python-exit-code 1 \
    --python "$here/bvh_blender.py" -- "$samples" 2>&1) || result=$?
  grep -E '^bvh_blender: |Error|Traceback' <<<"$output" || true
  [ "$result" -eq 0 ] || { echo "bvh_blender: blender ended with status $result" >&2; return 1; }
  summary=$(grep -E '^bvh_blender: [0-9]+ passed, [0-9]+ failed$' <<<"$output" | tail -n 1)
  [ -n "$summary" ] || { echo "bvh_blender: no result from blender" >&2; return 1; }
  [[ "$summary" == *" 0 failed" ]]
}

if [ "$have_assimp" -eq 1 ]; then check_assimp || status=1; fi
if [ "$have_blender" -eq 1 ]; then check_blender || status=1; fi
exit "$status"
