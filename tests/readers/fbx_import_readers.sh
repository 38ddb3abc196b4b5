#!/usr/bin/env bash
# The FBX import on takes that Blender animated and exported: Blender builds
# the skinned rig with face shapes (and its twin without toes), animates it
# and writes where every bone stands at every frame; the extraction's
# records, by forward kinematics, put every joint that the matching found
# within 0.2 mm of Blender's bones, in the system's axes, and the jaw's
# shape-key curve comes through. Skipped, visibly, without Blender (under
# CI=true that fails the check). Usage: fbx_import_readers.sh <build folder>
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/gltf_reader.bash"
tests="$build/bin/export_fbx_import_tests"
[ -x "$tests" ] || { echo "fbx_import_readers: $tests is missing" >&2; exit 1; }
if ! command -v blender >/dev/null; then
  reader_unavailable fbx_import_readers Blender "blender is not installed"
  exit
fi

samples=$(mktemp -d)
trap 'rm -rf "$samples"' EXIT
for twin in "" no-toes; do
  blender --background --factory-startup --python "$here/fbx_import_blender_take.py" -- \
    "$here/fbx_model_build_rig.py" "$samples/blender_take${twin:+_$twin}.fbx" $twin >/dev/null 2>&1 ||
    { echo "fbx_import_readers: FAILED Blender could not make its take ${twin:-}"; exit 1; }
done
rm -f "$samples"/*.model.fbx
if KINOSDK_IMPORT_READER_SAMPLES="$samples" "$tests" \
  --gtest_filter='SampleExtraction.BlendersTakesReproduceBlendersJoints' >"$samples/log" 2>&1; then
  echo "fbx_import_readers: $(grep -o "checked [0-9]* of Blender.s takes" "$samples/log"), each within 0.2 mm"
else
  tail -30 "$samples/log"
  echo "fbx_import_readers: FAILED the extraction of Blender's take"
  exit 1
fi
