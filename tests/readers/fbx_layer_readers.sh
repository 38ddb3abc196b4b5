#!/usr/bin/env bash
# The FBX layer's own outside-reader check (files loaded and written again,
# and a skeleton built from scratch). Usage: fbx_layer_readers.sh <build folder>
set -euo pipefail
exec bash "$(dirname "$0")/../fbxio/readers_check.sh" "$@"
