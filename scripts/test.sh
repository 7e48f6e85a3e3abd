#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (GoogleTest and pytest) through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
ctest --test-dir build --output-on-failure -j "$(nproc)"
