#!/usr/bin/env bash
# Opens the BVH files of the export with Assimp: every file must import with
# one animation that drives each joint of its tree.
# Usage: bvh_assimp.sh <build folder>
set -euo pipefail
build=${1:?build folder}
tests="$build/bin/export_library_tests"
if ! command -v assimp >/dev/null; then
  echo "bvh_assimp: skipped, assimp is not installed"
  exit 0
fi
[ -x "$tests" ] || { echo "bvh_assimp: $tests is missing" >&2; exit 1; }

samples=$(mktemp -d)
trap 'rm -rf "$samples"' EXIT
KINOSDK_READER_SAMPLES="$samples" "$tests" --gtest_filter='ReaderSamples.*' >/dev/null

# Joints (animated nodes) and all nodes (joints and End Sites) of each tree.
expect() {
  case "$1" in
    *_body.bvh) echo "23 28" ;;
    *naming1*_hands.bvh) echo "53 66" ;;
    *_hands.bvh) echo "61 74" ;;
  esac
}

checked=0
failed=0
for file in "$samples"/*.bvh; do
  read -r joints nodes <<<"$(expect "$file")"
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
  checked=$((checked + 1))
done
[ "$checked" -gt 0 ] || { echo "bvh_assimp: no files were written" >&2; exit 1; }
echo "bvh_assimp: $((checked - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
