#!/usr/bin/env bash
# Installs what is missing, builds the module and runs it on the sample project.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
/usr/bin/python3 scripts/demo.py "$@"
