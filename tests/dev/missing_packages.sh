#!/usr/bin/env bash
# ./dev for a user without root and without sudo, on a machine that lacks the
# packages: it names the Debian packages to install and stops, having run
# nothing else.
# Usage: missing_packages.sh <project folder>
set -euo pipefail
project=${1:?project folder}
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT

# A PATH of the tools that dev uses before it installs anything, and no sudo;
# no package is installed and the user is not root.
for tool in bash dirname nproc grep; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
printf '#!/bin/sh\nexit 1\n' >"$bin/dpkg-query"
printf '#!/bin/sh\necho 1000\n' >"$bin/id"
chmod +x "$bin/dpkg-query" "$bin/id"

status=0
for command in demo test check bench; do
  output=$(PATH="$bin" "$bin/bash" "$project/dev" "$command" 2>&1) && code=0 || code=$?
  if [ "$code" -ne 1 ] || [[ "$output" != *"apt-get install cmake ninja-build"* ]]; then
    echo "./dev $command ended with $code, saying:"
    echo "$output"
    status=1
  fi
done
exit $status
