#!/usr/bin/env bash
# The whole test suite against an AddressSanitizer + UndefinedBehaviorSanitizer build of the
# module, in build-sanitize/. The interpreter is not instrumented, so CTest preloads the
# sanitizer runtime for the Python tests and turns leak detection off.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build-sanitize -DVYR_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)"
