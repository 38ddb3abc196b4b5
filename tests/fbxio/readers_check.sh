#!/usr/bin/env bash
# Outside readers on files the FBX layer writes: every sample loaded and
# written again in both forms must look the same to Assimp (and to Blender,
# which reads the binary form), and a skeleton built from scratch must come
# with its nodes and animation.  Usage: readers_check.sh <build folder>
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/tests/readers/gltf_reader.bash"
samples=${KINOSDK_FBX_SAMPLES:-}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failures=0

command -v assimp > /dev/null || { echo "fbx outside readers: assimp is missing" >&2; exit 1; }

summary() {
  assimp info "$1" 2>&1 | grep -E "^(Meshes|Faces|Vertices|Bones|Animations|Animation Channels|Nodes|Materials|Textures)" | tr -s ' '
}

# Files of the same name in different folders get written apart.
name_of() {
  local base
  base=$(basename "$1")
  echo "$(printf '%s' "$1" | cksum | cut -d' ' -f1)_${base%.*}"
}

files=()
[ -n "$samples" ] && files+=("$samples"/*.fbx)
if [ -d /usr/share/assimp/models/FBX ]; then
  while IFS= read -r f; do files+=("$f"); done < <(find /usr/share/assimp/models/FBX -iname '*.fbx' | sort)
fi
for f in "${files[@]}"; do
  name=$(name_of "$f")
  # Files that do not load are refused with a reason by the loader's own tests.
  "$build/bin/fbx_resave" "$f" "$out/$name.binary.fbx" binary 2>/dev/null || continue
  "$build/bin/fbx_resave" "$f" "$out/$name.ascii.fbx" ascii
  for form in binary ascii; do
    if [ "$(summary "$f")" != "$(summary "$out/$name.$form.fbx")" ]; then
      echo "assimp sees $name differently after writing it in the $form form"
      failures=$((failures + 1))
    fi
  done
  if command -v blender > /dev/null && [ -n "$samples" ] && [[ "$f" == "$samples"/* ]] && [[ "$name" == *binary* ]]; then
    a=$(blender -b --python "$here/blender_summary.py" -- "$f" 2>&1 | grep -E "^(ARMATURE|MESH|OBJECT|ACTIONS|IMAGES)")
    b=$(blender -b --python "$here/blender_summary.py" -- "$out/$name.binary.fbx" 2>&1 | grep -E "^(ARMATURE|MESH|OBJECT|ACTIONS|IMAGES)")
    if [ "$a" != "$b" ]; then
      echo "Blender sees $name differently after writing it"
      failures=$((failures + 1))
    fi
  fi
done

for form in binary ascii; do
  "$build/bin/fbx_write_fixture" "$out/fixture.$form.fbx" "$form"
  s=$(summary "$out/fixture.$form.fbx")
  if ! grep -q "Animation Channels: 3" <<< "$s" || ! grep -q "Nodes: " <<< "$s"; then
    echo "assimp finds no animation in the built skeleton ($form)"
    failures=$((failures + 1))
  fi
done
command -v blender > /dev/null || echo "fbx outside readers: Blender skipped, not installed"
if command -v blender > /dev/null; then
  if ! blender -b --python "$here/blender_summary.py" -- "$out/fixture.binary.fbx" 2>&1 |
      grep -q "^ARMATURE Reference 3"; then
    echo "Blender finds no skeleton in the built scene"
    failures=$((failures + 1))
  fi
fi

# FBX2glTF reads through the vendor's own library, the strictest reader: from
# a file it distrusts it makes an empty scene, so count nodes and animations.
find_fbx2gltf "$root"
[ -n "$gltf" ] || echo "fbx outside readers: FBX2glTF skipped, not at hand"
if [ -n "$gltf" ]; then
  gltf_summary() {
    rm -f "$out/gltf.glb"
    "$gltf" -i "$1" -o "$out/gltf" --binary > /dev/null 2>&1 || true
    glb_summary "$out/gltf.glb" '
meshes = doc.get("meshes", [])
print("nodes", len(doc.get("nodes", [])), "meshes", len(meshes), "skins", len(doc.get("skins", [])),
      "materials", len(doc.get("materials", [])), "textures", len(doc.get("textures", [])),
      "targets", sum(len(p.get("targets", [])) for m in meshes for p in m["primitives"]),
      "animations", [(a.get("name"), len(a["channels"])) for a in doc.get("animations", [])])'
  }
  for f in "${files[@]}"; do
    name=$(name_of "$f")
    [ -e "$out/$name.binary.fbx" ] || continue
    a=$(gltf_summary "$f")
    for form in binary ascii; do
      if [ "$a" != "$(gltf_summary "$out/$name.$form.fbx")" ]; then
        echo "FBX2glTF sees $name differently after writing it in the $form form"
        failures=$((failures + 1))
      fi
    done
  done
  for form in binary ascii; do
    if ! gltf_summary "$out/fixture.$form.fbx" | grep -q "nodes 5 .*animations \[('Take', 4)\]"; then
      echo "FBX2glTF finds no animated skeleton in the built scene ($form)"
      failures=$((failures + 1))
    fi
  done
fi

echo "fbx outside readers: $failures failed"
[ "$failures" -eq 0 ]
