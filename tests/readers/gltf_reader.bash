# Outside readers that come from npm (FBX2glTF, three.js), for
# the FBX reader checks, which source this file (its name keeps it out of the
# checks that run on their own). Each package is installed once, into the
# build folder below the source tree; nothing lands in the tree itself.

# Makes sure the npm package $2 is in the build folder below the source tree
# $1. npm's own words are shown when the install fails. The readers step of
# ./dev installs the packages before its checks run and sets
# KINOSDK_NPM_READERS_TRIED, so that a failed install is not tried again by
# every check; a check run by hand installs what it misses.
npm_reader() {
  local root=$1 package=$2 dir="$1/build/npm" log
  [ -e "$dir/node_modules/$package/package.json" ] && return 0
  [ -z "${KINOSDK_NPM_READERS_TRIED:-}" ] || return 1
  command -v npm >/dev/null || return 1
  mkdir -p "$dir"
  if ! log=$(npm install --no-audit --no-fund --prefix "$dir" "$package" 2>&1); then
    echo "npm could not install $package:" >&2
    tail -n 20 <<<"$log" >&2
    return 1
  fi
}

# A reader that cannot be had ($2, for the reason $3): check $1 skips it and
# says so, but under CI (CI=true) every reader must run: the line says
# FAILED and the call returns 1.
reader_unavailable() {
  if [ "${CI:-}" = true ]; then
    echo "$1: FAILED $2 cannot run, $3 (under CI every outside reader must run)"
    return 1
  fi
  echo "$1: $2 skipped, $3"
}

# Sets `gltf` to FBX2glTF: $FBX2GLTF, else the one on the PATH, else npm's
# package in the build folder below `root`. Empty when there is none, with
# the reason in `gltf_missing`.
find_fbx2gltf() {
  local root=$1
  local npm_gltf="$root/build/npm/node_modules/fbx2gltf/bin/Linux/FBX2glTF"
  gltf=${FBX2GLTF:-$(command -v FBX2glTF || true)}
  gltf_missing=""
  [ -n "$gltf" ] && return 0
  if ! command -v npm >/dev/null && [ ! -e "$npm_gltf" ]; then
    gltf_missing="neither FBX2GLTF, FBX2glTF nor npm is at hand"
    return 0
  fi
  if npm_reader "$root" fbx2gltf && [ -e "$npm_gltf" ]; then
    # The package ships its binary without the right to run it.
    chmod +x "$npm_gltf"
    gltf=$npm_gltf
  else
    gltf_missing="npm's fbx2gltf could not be installed into $root/build/npm"
  fi
}

# Sets `threejs` to the npm folder that holds three.js, for node to load its
# FBXLoader from. Empty when node or the package cannot be had, with the
# reason in `threejs_missing`.
find_threejs() {
  local root=$1
  threejs="" threejs_missing=""
  if ! command -v node >/dev/null; then
    threejs_missing="node is not installed"
  elif npm_reader "$root" three; then
    threejs="$root/build/npm"
  elif command -v npm >/dev/null; then
    threejs_missing="npm's three could not be installed into $root/build/npm"
  else
    threejs_missing="npm is not installed"
  fi
}

# Runs three.js's FBXLoader on the FBX file $1 against the joints file $2
# in centimetres (tests/readers/fbx_threejs.mjs): a line "<check>: three.js
# on NAME: ..." and the loader's warnings; returns 1 unless every listed node
# lies within $4 cm of its place and no value reads NaN. $3 is the check's
# name for the lines.
threejs_replay() {
  local fbx=$1 joints=$2 check=$3 tolerance=$4 out worst nan
  out=$(node "$(dirname "${BASH_SOURCE[0]}")/fbx_threejs.mjs" "$threejs" "$fbx" "$joints" 2>&1) || true
  sed -n "s/^WARN /$check:   FBXLoader warns: /p" <<<"$out" | sort -u
  if grep -q '^ERROR ' <<<"$out" || ! grep -q '^WORST ' <<<"$out"; then
    echo "$check: FAILED three.js cannot read $(basename "$fbx"): $(grep -v '^WARN ' <<<"$out" | head -3)"
    return 1
  fi
  worst=$(sed -n 's/^WORST //p' <<<"$out")
  nan=$(sed -n 's/^NAN //p' <<<"$out")
  echo "$check: three.js on $(basename "$fbx"): $nan values read NaN, largest distance ${worst/ / cm }"
  [ "$nan" = 0 ] || { echo "$check: FAILED three.js reads NaN in $(basename "$fbx")"; return 1; }
  python3 -c "import sys; sys.exit(0 if float('${worst%% *}') < $tolerance else 1)" ||
    { echo "$check: FAILED three.js on $(basename "$fbx"): a node lies ${worst/ / cm } from its place"; return 1; }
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
