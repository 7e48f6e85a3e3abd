#!/usr/bin/env bash
# Installs what is missing, builds the module and runs the whole road on the sample project:
# a file's outline, then submit_and_poll against a local service stand-in on 127.0.0.1.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
/usr/bin/python3 scripts/demo.py "$@"
