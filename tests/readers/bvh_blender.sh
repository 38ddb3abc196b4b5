#!/usr/bin/env bash
# Imports the BVH files of the export into Blender: every file must give an
# armature with one bone per joint, an animation over all of its lines, and
# each joint of each frame where the take has it.
# Usage: bvh_blender.sh <build folder>
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
tests="$build/bin/export_library_tests"
if ! command -v blender >/dev/null; then
  echo "bvh_blender: skipped, blender is not installed"
  exit 0
fi
[ -x "$tests" ] || { echo "bvh_blender: $tests is missing" >&2; exit 1; }

samples=$(mktemp -d)
trap 'rm -rf "$samples"' EXIT
KINOSDK_READER_SAMPLES="$samples" "$tests" --gtest_filter='ReaderSamples.*' >/dev/null
ls "$samples"/*.bvh >/dev/null 2>&1 || { echo "bvh_blender: no files were written" >&2; exit 1; }

# Blender prints its own progress; keep the script's lines and its errors.
status=0
output=$(cd "$samples" && blender --background --factory-startup --python-exit-code 1 \
  --python "$here/bvh_blender.py" -- "$samples" 2>&1) || status=$?
grep -E '^bvh_blender: |Error|Traceback' <<<"$output" || true
[ "$status" -eq 0 ] || { echo "bvh_blender: blender ended with status $status" >&2; exit 1; }
summary=$(grep -E '^bvh_blender: [0-9]+ passed, [0-9]+ failed$' <<<"$output" | tail -n 1)
[ -n "$summary" ] || { echo "bvh_blender: no result from blender" >&2; exit 1; }
[[ "$summary" == *" 0 failed" ]]
