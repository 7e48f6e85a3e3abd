#!/usr/bin/env bash
# Builds the module (and the tests) into a build folder: scripts/build.sh [DIR [CMAKE ARGS...]]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
