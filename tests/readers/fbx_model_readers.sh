#!/usr/bin/env bash
# Opens the files of the model export with the outside readers. Blender
# builds a skinned rig with face shape keys and exports it as a user's model,
# with two twins written z up, with and without toes; the export keys a take
# onto them, onto the humanoid of the tool samples (from its binary and its
# ASCII file, and written in both forms), onto a rig without fingers, onto
# two persons at once and onto the z-up model of the tool samples. Then:
# - Blender puts every node that the matching found within 0.2 mm of where our
#   FBX layer puts it at every key, and finds the meshes skinned, with their
#   shape keys, and the face channels animated;
# - the rig without toes is keyed as its twin with toes: every node they
#   share within 0.2 mm at every key of the take;
# - in Blender every bone of an export onto a z-up model points, at the
#   initial-pose key, where it points in the model's own file, within 1 degree;
# - Assimp imports every file with one animation of one channel per keyed
#   node, and the meshes, materials and bones of the models;
# - FBX2glTF makes the nodes, the meshes and the animation;
# - three.js's FBXLoader replays every file of one person within 0.1 mm, in
#   both forms, and reads no value as NaN; its warnings are shown.
# A reader that is not installed is skipped, visibly (under CI=true it fails
# the check). With KINOSDK_RENDER_DIR set, Blender also renders the skinned
# rig in motion into that folder.
# Usage: fbx_model_readers.sh <build folder>
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$here/gltf_reader.bash"
tests="$build/bin/export_fbx_model_library_tests"
[ -x "$tests" ] || { echo "fbx_model_readers: $tests is missing" >&2; exit 1; }

samples=$(mktemp -d)
trap 'rm -rf "$samples"' EXIT
failed=0
fail() {
  echo "fbx_model_readers: FAILED $*"
  failed=$((failed + 1))
}

if command -v blender >/dev/null; then
  # The twins stand z up, facing -y: there a toe is what tells forward from
  # backward (y up, a rig facing +z comes out right without one).
  for twin in "" z-up "z-up no-toes"; do
    rig=blender_rig$(for word in $twin; do printf '_%s' "${word//-/}"; done)
    blender --background --factory-startup --python "$here/fbx_model_build_rig.py" -- \
      "$samples/${rig}_model.fbx" $twin >/dev/null 2>&1 || fail "Blender could not build $rig"
  done
fi
KINOSDK_READER_SAMPLES="$samples" "$tests" --gtest_filter='ModelReaderSamples.*' >/dev/null
ls "$samples"/*.joints >/dev/null 2>&1 || { echo "fbx_model_readers: no files were written" >&2; exit 1; }

# Nodes keyed in a file: the names its .joints file lists.
keyed_nodes() { awk 'NR > 1 { print $2 }' "$1" | sort -u | wc -l; }

if command -v blender >/dev/null; then
  for joints in "$samples"/*.joints; do
    name=$(basename "$joints" .joints)
    out=$(blender --background --factory-startup --python "$here/fbx_model_blender.py" -- \
      "$samples/$name.fbx" "$joints" 2>&1 | grep -E "^(ARMATURES|MISSING|WORST|MESH)" || true)
    persons=$(wc -l <"$samples/$name.models")
    grep -q "^ARMATURES $persons ANIMATED $persons$" <<<"$out" ||
      fail "Blender on $name: ${out%%$'\n'*} (want $persons animated armatures)"
    grep -q "^MISSING 0 " <<<"$out" || fail "Blender on $name: $(grep '^MISSING' <<<"$out")"
    worst=$(sed -n 's/^WORST //p' <<<"$out")
    python3 -c "import sys; sys.exit(0 if float('${worst:-inf}') < 2e-4 else 1)" ||
      fail "Blender on $name: a node lies $worst m from where it should"
    echo "fbx_model_readers: Blender on $name: largest node distance $worst m"
    if grep -q blender_rig_model "$samples/$name.models"; then
      grep -q "^MESH Body 416 SKINNED" <<<"$out" || fail "Blender on $name: the body is not skinned"
      # Weights are keyed as the take holds them; Blender reads the channel in percent.
      grep -qE "^MESH Face 8 SKINNED SHAPES jawOpen,eyeBlinkLeft ANIMATED jawOpen:31:" <<<"$out" ||
        fail "Blender on $name: the face shapes or their keys: $(grep '^MESH Face' <<<"$out")"
    fi
  done
  # The twin without toes: the take's keys as on the rig with toes (the
  # initial pose stands on the lowest foot joint it knows, so key 0 differs).
  if [ -e "$samples/blender_rig_zup_notoes.joints" ]; then
    step=$(python3 - "$samples/blender_rig_zup.joints" "$samples/blender_rig_zup_notoes.joints" <<'PY'
import sys
def keys(path):
    lines = open(path).read().split("\n")[1:]
    return {(int(k), n): (float(x), float(y), float(z))
            for k, n, x, y, z in (line.split() for line in lines if line) if int(k) > 0}
toed, toeless = keys(sys.argv[1]), keys(sys.argv[2])
shared = set(toed) & set(toeless)
print(len(shared), max(max(abs(a - b) for a, b in zip(toed[s], toeless[s])) for s in shared))
PY
)
    python3 -c "import sys; sys.exit(0 if float('${step#* }') < 0.02 else 1)" ||
      fail "the rig without toes is keyed otherwise than its twin: $step cm"
    echo "fbx_model_readers: the rig without toes against its twin: ${step%% *} keyed places, largest distance ${step#* } cm"
  fi
  for source in "$samples"/*.source; do
    name=$(basename "$source" .source)
    out=$(blender --background --factory-startup --python "$here/fbx_model_blender_axes.py" -- \
      "$(cat "$source")" "$samples/$name.fbx" 2>&1 | grep -E "^(BONES|WORST)" || true)
    read -r _ bones all <<<"$(grep '^BONES' <<<"$out")"
    read -r _ degrees bone <<<"$(grep '^WORST' <<<"$out")"
    [ -n "${bones:-}" ] && [ "$bones" -gt 0 ] && [ "$bones" = "$all" ] ||
      fail "Blender on $name: ${bones:-no} of ${all:-its} bones found"
    python3 -c "import sys; sys.exit(0 if float('${degrees:-inf}') < 1.0 else 1)" ||
      fail "Blender on $name: bone $bone points ${degrees:-?} degrees away from the model's file"
    echo "fbx_model_readers: Blender on $name: bones point as in the model's file within $degrees degrees"
  done
  if [ -n "${KINOSDK_RENDER_DIR:-}" ] && [ -e "$samples/blender_rig.fbx" ]; then
    mkdir -p "$KINOSDK_RENDER_DIR"
    blender --background --factory-startup --python "$here/fbx_model_render.py" -- \
      "$samples/blender_rig.fbx" "$KINOSDK_RENDER_DIR" >/dev/null 2>&1 ||
      fail "Blender could not render the skinned rig"
    echo "fbx_model_readers: rendered into $KINOSDK_RENDER_DIR"
  fi
else
  reader_unavailable fbx_model_readers Blender "blender is not installed" || failed=$((failed + 1))
fi

# Meshes, materials and bones as Assimp counts them in one file.
assimp_counts() {
  assimp info "$1" 2>/dev/null |
    awk -F: '/^(Meshes|Materials|Bones): +[0-9]+$/ { gsub(/ /, "", $2); printf "%s ", $2 }'
}
if command -v assimp >/dev/null; then
  for fbx in "$samples"/*.fbx; do
    name=$(basename "$fbx" .fbx)
    [ -e "$samples/$name.models" ] || continue
    if ! info=$(assimp info "$fbx" 2>&1); then
      fail "assimp cannot import $name"
      continue
    fi
    joints="$samples/${name%_ascii}.joints"
    want="1 $(keyed_nodes "$joints")"
    got="$(sed -n 's/^Animations: *//p' <<<"$info") $(sed -n 's/^Animation Channels: *//p' <<<"$info")"
    [ "$got" = "$want" ] || fail "assimp on $name: animations, channels $got (want $want)"
    have=$(assimp_counts "$fbx")
    expected=$(while read -r model; do assimp_counts "$model"; echo; done <"$samples/$name.models" |
      awk '{ m += $1; t += $2; b += $3 } END { printf "%d %d %d ", m, t, b }')
    [ "$have" = "$expected" ] ||
      fail "assimp on $name: meshes, materials, bones $have (the models have $expected)"
  done
  echo "fbx_model_readers: assimp done"
else
  reader_unavailable fbx_model_readers assimp "assimp-utils is not installed" || failed=$((failed + 1))
fi

# FBX2glTF reads through the vendor's library, the strictest reader: from a
# file it distrusts it makes an empty scene and still succeeds, so count the
# nodes, meshes and the animation's channels in what it writes.
find_fbx2gltf "$root"
gltf_summary() {
  rm -f "$samples/out.glb"
  "$gltf" -i "$1" -o "$samples/out" --binary >/dev/null 2>&1 || true
  glb_summary "$samples/out.glb" '
nodes = [n.get("name", "") for n in doc.get("nodes", [])]
animations = [(a.get("name"), len(a["channels"])) for a in doc.get("animations", [])]
moving = bool(animations) and animations[0][0] == "KESTOR_Animation_Stack" and animations[0][1] > 0
print(len(doc.get("meshes", [])), any("Hips" in n for n in nodes), len(animations), moving)'
}
if [ -n "$gltf" ]; then
  for fbx in "$samples"/*.fbx; do
    name=$(basename "$fbx" .fbx)
    [ -e "$samples/$name.models" ] || continue
    meshes=$(while read -r model; do gltf_summary "$model" | cut -d' ' -f1; done <"$samples/$name.models" |
      awk '{ m += $1 } END { print m }')
    got=$(gltf_summary "$fbx")
    [ "$got" = "$meshes True 1 True" ] ||
      fail "FBX2glTF on $name: meshes, Hips, animations, animated: $got (want $meshes True 1 True)"
  done
  echo "fbx_model_readers: FBX2glTF done"
else
  reader_unavailable fbx_model_readers FBX2glTF "$gltf_missing" || failed=$((failed + 1))
fi

find_threejs "$root"
if [ -n "$threejs" ]; then
  for fbx in "$samples"/*.fbx; do
    name=$(basename "$fbx" .fbx)
    [ -e "$samples/$name.models" ] && [ "$(wc -l <"$samples/$name.models")" = 1 ] || continue
    # A model that three.js cannot read itself says nothing about the export.
    model=$(cat "$samples/$name.models")
    if node "$here/fbx_threejs.mjs" "$threejs" "$model" /dev/null | grep -q '^ERROR '; then
      echo "fbx_model_readers: three.js on $name skipped, it cannot read the model $(basename "$model")"
      continue
    fi
    threejs_replay "$fbx" "$samples/${name%_ascii}.joints" fbx_model_readers 0.01 ||
      failed=$((failed + 1))
  done
else
  reader_unavailable fbx_model_readers three.js "$threejs_missing" || failed=$((failed + 1))
fi

echo "fbx_model_readers: $failed failed"
[ "$failed" -eq 0 ]
