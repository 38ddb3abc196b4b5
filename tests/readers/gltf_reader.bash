# FBX2glTF for the FBX reader checks, which source this file (its name keeps
# it out of the checks that run on their own).

# Sets `gltf` to FBX2glTF: $FBX2GLTF, else the one on the PATH, else npm's
# package in the build folder below `root`, installed when npm is at hand.
# Empty when there is none.
find_fbx2gltf() {
  local root=$1
  local npm_gltf="$root/build/npm/node_modules/fbx2gltf/bin/Linux/FBX2glTF"
  gltf=${FBX2GLTF:-$(command -v FBX2glTF || true)}
  if [ -z "$gltf" ] && [ ! -e "$npm_gltf" ] && command -v npm >/dev/null; then
    npm install --silent --prefix "$root/build/npm" fbx2gltf >/dev/null 2>&1 || true
  fi
  if [ -z "$gltf" ] && [ -e "$npm_gltf" ]; then
    chmod +x "$npm_gltf"
    gltf=$npm_gltf
  fi
}

# Runs the Python code $2 with the JSON of the binary glTF file $1 as `doc`;
# prints "no output" when the file is missing.
glb_summary() {
  python3 - "$1" "$2" <<'PY'
import json, struct, sys
try:
    data = open(sys.argv[1], "rb").read()
except OSError:
    print("no output"); sys.exit()
# A 12-byte file header, then the JSON chunk: its length, its type, its text.
HEADER = 12
length = struct.unpack("<I", data[HEADER:HEADER + 4])[0]
doc = json.loads(data[HEADER + 8:HEADER + 8 + length])
exec(sys.argv[2])
PY
}
